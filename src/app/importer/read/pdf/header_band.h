#pragma once

// The header of a table ruled between its rows only, or drawn without lines: where its columns'
// edges stand and how its band parts into the cells a person sees.

#include <QString>

#include <vector>

#include "app/importer/read/pdf/layout.h"

namespace malvek::pdf {

// A figure as a cell holds it: digits with points, commas or spaces between thousands.
bool is_figure(const QString& t);

// Two words of one text: a word space apart.
bool close_words(const Word& a, const Word& b);

// Two words of a figure whose thousands stand apart: up to three digits, then three more and the
// decimals, a space between.
bool thousands(const Word& a, const Word& b);

// A line's texts as a person reads them, across: words a word space apart are one text, a figure
// only with its thousands (a count set right beside its unit is two).
struct LineText {
    double x0, x1;
    bool figure;
};
std::vector<LineText> line_texts(const std::vector<const Word*>& line);

// The columns' edges `xs` of a table ruled between rows, from `from` to `to`, its header the band
// from `top` to `values` and its values below down to `bottom`, mended as a person reads the
// columns: a line numbering the columns under the header parts a column holding two of its numbers
// across the widest gap its values leave between them; an edge through a figure whose thousands
// stand apart moves beside it, and one through texts that all begin where every text left of it
// begins (a cell's lines) goes; an edge through a header's text (a word or the space between two)
// moves to the text's other end, never into the values beside: the text belongs to the column
// holding values where only one of the two does, else to the one its middle stands over. A text
// over headers of its own in both columns, its middle between theirs, is a group's header over
// both and keeps the edge.
void mend_header_edges(const std::vector<Word>& words, double from, double to, double top, double values, double bottom,
                       std::vector<double>& xs);

// The words of a band making one text on one line, no figure among them, across an edge of `xs`.
bool heading(const std::vector<Word>& band, const std::vector<double>& xs);

// The lines that cut the header band of a table ruled between rows, from `top` to `bottom`, its
// columns' edges `xs`, into the cells a person sees, added to `out`: a line over the numbering of
// the columns, when the band ends with one, and under each group's header, a text standing across
// some of the columns' edges (or, narrower, in the middle over the names of two, or centred over
// the middle one's of three standing on one line) over texts of its own in two of those columns or
// more (a «Сумма» over «руб.» and «коп.»), alone over them, from the group's first column to its
// last; the edges it stands across reach up to that line only, so that the group is one cell. Cells
// standing over both storeys stay whole, but for the group's own columns. False, adding nothing, where
// the band shows two storeys but no group to part them: it is then read line by line.
bool header_band(const std::vector<Word>& band, double from, const std::vector<double>& xs, double to, double top,
                 double bottom, Rulings& out);

}  // namespace malvek::pdf
