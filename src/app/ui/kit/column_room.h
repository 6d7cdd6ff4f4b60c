#pragma once

#include <QList>

class QTableView;

namespace malvek::ui {

// What a stretching column must keep room for: its title alone (its cells end in "…"), or its
// title and its cells too.
enum class Room { Title, Contents };

// On a table narrower than its design the stretching column would fall below what it needs; the
// donor columns give up width for it, in the order given, each down to its own title and cells,
// never below. At the design's width nothing changes. The table owns what this sets up.
void keep_column_room(QTableView* table, int stretch, const QList<int>& donors, Room room);

}  // namespace malvek::ui
