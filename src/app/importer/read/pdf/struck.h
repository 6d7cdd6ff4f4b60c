#pragma once

// Words a drawn line strikes through, as a shop prints an old price struck above the price paid:
// what the page shows as no longer meant.

#include "app/importer/read/pdf/layout.h"
#include "app/importer/read/pdf/pdf_file.h"

namespace malvek::pdf {

// The page without the words a horizontal line strikes through and without those lines. A line
// strikes words when it runs through the middle of their height over each of them from end to
// end, and no further past the first and last of them than their height: a table's rule runs
// between lines of words, not through them. The words looked at are spent from `budget`.
PdfPage without_struck(const PdfPage& page, FinderBudget& budget);

}  // namespace malvek::pdf
