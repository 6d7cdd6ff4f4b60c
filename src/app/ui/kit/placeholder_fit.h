#pragma once

class QLineEdit;

namespace malvek::ui {

// Keeps a line edit's placeholder whole: while the field is too narrow for it, the field's
// font steps down by half points, to 9 pt at the least, and back up as the field widens.
void fit_placeholder(QLineEdit* edit);

}  // namespace malvek::ui
