#pragma once

class QAbstractItemView;

namespace malvek::ui {

// Stores what is being typed in the view's open cell, as Enter would, and closes its editor;
// true when a cell was open. A command that reads the table calls it first: a shortcut, a
// default button or the window's close acts while the focus is still in the cell, so the
// cell has not stored its text yet. A text the cell refuses is refused as it is on Enter.
// Widgets set into cells are left alone: they store what they show by themselves.
bool commit_open_cell(QAbstractItemView* view);

}  // namespace malvek::ui
