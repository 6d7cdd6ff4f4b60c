#pragma once

class QApplication;

namespace malvek::ui {

// No combo box, spin box or date field of the application turns its value by the wheel, focused or
// not: it changes only by what the user picks or types, and a wheel over it scrolls the page or the
// table under it. An open list or calendar is a window of its own and scrolls as ever. Once, on the
// application, before its first widget.
void guard_fields_from_wheel(QApplication& app);

}  // namespace malvek::ui
