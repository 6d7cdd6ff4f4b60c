#pragma once

// Ruling lines inferred from how the words of a page line up, for tables drawn without lines.

#include <vector>

#include "app/importer/pdf/layout.h"

namespace malvek::pdf {

// The words of a line that stand no further apart than kPhraseGap line up as one text. Column
// boundaries: among the runs of at least kMinColumnWords texts whose left edges, right edges or
// centres agree within kAlign, the largest runs whose areas do not overlap, each giving
// a vertical line at its left, and one more at the right of the rightmost; they reach from the
// highest of these texts to the lowest. Row boundaries: a horizontal line along the tops of each
// row of texts (tops within kAlign) and one under the lowest, across all of them. The
// lines still want normalise(). Each comparison of a run with the columns kept is spent from
// `budget`.
Rulings alignment_rulings(const std::vector<Word>& words, FinderBudget& budget);

}  // namespace malvek::pdf
