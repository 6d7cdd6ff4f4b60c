#pragma once

// The box that shows how long work goes on while the program cannot answer otherwise.

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

namespace malvek::ui {

// A modal progress box over `parent` in the program's colours (a busy bar while its maximum is
// 0), with the button ОТМЕНА when the work can be stopped. It is not shown yet.
std::unique_ptr<QProgressDialog> progress_box(QWidget* parent, const QString& title, const QString& text,
                                              bool can_cancel);

}  // namespace malvek::ui
