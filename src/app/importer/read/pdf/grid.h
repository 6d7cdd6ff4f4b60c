#pragma once

// Tables from ruling lines, drawn or inferred.

#include <vector>

#include "app/importer/read/pdf/layout.h"
#include "app/importer/reading.h"

namespace malvek::pdf {

// Lines that meet (within kCross) form one table. The positions of its lines cut it into a grid;
// grid squares join where no line parts them, and every joined area closed on all four sides is a
// cell, placed at its top-left square. A table's rows and columns are those where some cell
// starts; a position without a cell of its own (inside a merged area) is absent. A cell holds the
// words whose centres lie inside it, read as its text (cell_text). `rulings` comes from
// normalise(); tables come top to bottom, then left to right. The squares laid out and the steps of
// finding which lines meet are spent from `budget`. `spans`, when given, receives each table's cells
// wider than one of its columns, `areas`, when given, where each table stands, and `open_feet`
// whether each left its last row open: its column lines running on past its last rule to one end,
// the left and right edges among them, as a table broken by the page's foot leaves it. That end
// closes the row.
std::vector<PdfTable> grid_tables(const Rulings& rulings, const std::vector<Word>& words, FinderBudget& budget,
                                  std::vector<std::vector<CellSpan>>* spans = nullptr, std::vector<Box>* areas = nullptr,
                                  std::vector<char>* open_feet = nullptr);

}  // namespace malvek::pdf
