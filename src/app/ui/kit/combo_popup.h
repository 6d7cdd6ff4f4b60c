#pragma once

class QComboBox;

namespace malvek::ui {

// Makes the box's drop-down list as wide as its longest entry, within the screen, however narrow
// the box itself is: an entry is never cut in the list. Follows the box's entries as they change.
void fit_popup_to_entries(QComboBox* box);

}  // namespace malvek::ui
