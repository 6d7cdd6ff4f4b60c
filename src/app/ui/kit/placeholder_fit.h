#pragma once

#include <QStringList>

class QLineEdit;

namespace malvek::ui {

// Keeps a line edit's hint readable in the field's own face: while the field is too narrow for
// its placeholder, the longest of the shorter hints that fits is shown instead, and the last one,
// cut with "…", where none fits; the full one comes back as the field widens.
void fit_placeholder(QLineEdit* edit, const QStringList& shorter);

}  // namespace malvek::ui
