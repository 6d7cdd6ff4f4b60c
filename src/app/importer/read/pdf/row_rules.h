#pragma once

// Tables ruled between their rows only, as spreadsheets print cells with top and bottom borders:
// the lines give the rows, the columns come from the header's lines or from how the text lines up.

#include <vector>

#include "app/importer/read/pdf/layout.h"

namespace malvek::pdf {

// Horizontal lines of one extent (their ends within kSnap), at least three of them, stand over
// bands, one band between each two. When more than half of the bands are crossed by no line inside
// the extent, those bare bands get lines where the other bands' inner lines stand (a header drawn
// in boxes over rows drawn with rules between them), or, where no band has any, at the columns the
// bands' words line up in (text_columns), when they line up in two or more; and lines at both ends
// of the extent. A bare band whose words stand on several lines in two or more columns is several
// rows, unless one line alone holds figures in two columns or more (a goods row whose long texts
// wrap in their cells): it gets a line along the top of each of its text lines but those that a
// goods or header line takes as its cells' wrapped lines (wrapped_rows.h). `rulings` comes from
// normalise(); the result does too, and is `rulings` itself where nothing was added. The work is
// spent from `budget`.
Rulings complete_row_rulings(const Rulings& rulings, const std::vector<Word>& words, FinderBudget& budget);

}  // namespace malvek::pdf
