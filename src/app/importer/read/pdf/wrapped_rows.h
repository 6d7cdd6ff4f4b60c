#pragma once

// Rows of a table drawn without lines whose long texts wrap inside their cells: the lines of one
// cell and the cells beside it set in the middle of the row's height are one row, as a person
// reads them.

#include <vector>

#include "app/importer/read/pdf/layout.h"

namespace malvek::pdf {

// A text of the table as its alignment reads it, and whether it is a figure.
struct PlacedText {
    Box box{};
    bool figure = false;
};

// The tops of the rows, of `tops` (the tops of its lines of texts, top to bottom), once each goods
// line (figures in two columns or more) or header line (texts in more than half of the columns)
// takes the lines right above and below it whose texts stand only in columns it and the lines it
// took leave empty, each no further from it than one and a half of its height a line, narrower
// than it and nearer it than any other such line: a cell's wrapped lines, the line's other cells in
// the middle of them. A line with a text outside the columns (`lefts`, the last one ending at
// `right`) is a paragraph, never a cell's. Each text is looked at once, and each line a few times
// for each column.
std::vector<double> wrapped_rows(const std::vector<double>& tops, const std::vector<PlacedText>& texts,
                                 const std::vector<double>& lefts, double right);

}  // namespace malvek::pdf
