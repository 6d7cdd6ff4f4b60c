#pragma once

class QWidget;

namespace malvek::ui {

// A field inside a scrolling page turns its value by the wheel only once it has the focus; a
// wheel over it before that scrolls the page, so scrolling past it never changes it.
void wheel_only_when_focused(QWidget* field);

}  // namespace malvek::ui
