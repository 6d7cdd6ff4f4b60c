#pragma once

// The box that shows how long work goes on while the program cannot answer otherwise.

#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace malvek::ui {

// A modal progress box over `parent` in the program's colours (a busy bar while its maximum is
// 0), with the button ОТМЕНА when the work can be stopped. It is not shown yet.
std::unique_ptr<QProgressDialog> progress_box(QWidget* parent, const QString& title, const QString& text,
                                              bool can_cancel);

// Tells how far work has come (total 0 while not known); false once the user pressed ОТМЕНА.
using ProgressReporter = std::function<bool(int done, int total)>;

// Runs work on a worker (app/base/worker.h), with nothing of the store's (it opens what it needs itself),
// while the window answers and a progress box over parent shows how far it has come; returns
// once work has ended. An exception of work is thrown here. Whether the user let it run (false
// after ОТМЕНА, whatever work made of it).
bool run_with_progress(QWidget* parent, const QString& title, const QString& text, bool can_cancel,
                       const std::function<void(const ProgressReporter& report_progress)>& work);

}  // namespace malvek::ui
