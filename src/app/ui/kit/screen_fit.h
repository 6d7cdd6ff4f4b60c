#pragma once

#include <QSize>

class QWidget;

namespace malvek::ui {

// Gives a window its designed size where the free area of the screen it opens on (the parent's
// screen for a dialog) has room for it, frame and all; else as much as that area leaves, never
// below the window's minimum size. A window of its own that does not fit opens at the area's
// top left corner; a dialog is centred on its parent, within the area, by Qt. A height of 0
// leaves the height to the window's layout.
void fit_to_screen(QWidget* window, QSize design);

// What the free area of the screen the window opens on leaves inside its frame.
QSize screen_room(const QWidget* window);

}  // namespace malvek::ui
