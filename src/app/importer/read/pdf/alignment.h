#pragma once

// Columns and rows inferred from how the words of a page line up, for tables drawn without lines
// or with lines between their rows only.

#include <optional>
#include <utility>
#include <vector>

#include "app/importer/read/pdf/layout.h"

namespace malvek::pdf {

// How a block of words lines up in columns.
struct TextColumns {
    std::vector<double> lefts{};     // where each column begins, left to right
    double right = 0;                // where the last one ends
    Box span{};                      // where the columns' texts reach
    Box all{};                       // where any text reaches
    std::vector<double> row_tops{};  // the tops of the rows of texts, top to bottom
    std::vector<std::pair<double, double>> cores{};  // across: where each column's texts surely lie
    std::optional<double> values_top{};              // where the first value stands
};

// The words of a line that stand no further apart than kPhraseGap make one text, except that a
// number lining up with at least kMinColumnWords others by its right edge or its decimal point, in
// a run at least half as long as the longest run of whole texts, is a text of its own (a column's
// value standing close to its neighbour's). Columns: among the runs
// of at least kMinColumnWords texts whose left edges, right edges or centres agree within kAlign,
// and those numbers' runs, the largest runs whose areas do not overlap. A column begins at the left
// of its texts, or further left where a text of the columns' height (a header's word) stands over
// its strip alone or nearer it than the strip on its left, but never inside that strip. Rows begin
// at the tops of each row of texts (tops within kAlign), a goods or header line taking the lines
// its cells wrap onto above and below it (wrapped_rows.h). None when no column is found. Each
// comparison of a run or a text with the columns kept is spent from `budget`.
// `bare`: no rule parts the rows (the words' own table, not a band between rules), so that a
// header's lines, which line up among themselves, make no column unless it reaches the line of the
// first value, a paragraph at the margin right above the header is none of it, and the lines of a
// header right above the first value's row, each text over one column at most, are one row; and
// two lines whose numbers line up in pairs in three columns or more (two goods rows) give a
// column's values in each pair, and a text of the header's line right above the values, over no
// column, standing over texts of two lines or more that stand over none either, is a column with
// them.
std::optional<TextColumns> text_columns(const std::vector<Word>& words, FinderBudget& budget, bool bare = false);

// Ruling lines for the words' columns and rows: a vertical line where each column begins and one
// where the last ends, reaching from the highest of the columns' texts to the lowest; a horizontal
// line along the top of each row, and one under the lowest of the columns' texts, across all
// texts. The lines still want normalise(). `shown`, when given, receives the words as the table
// shows them: a header's text above the values standing across a column's start is one text, in
// the first column whose strip it stands over (a group's «Цена за ед.» over two columns), or in
// the one strip it stands over. A header over two storeys, its lines right above the values, each
// close over the next, narrow and no field among them, is cut as header_band() cuts one between
// rules, a group's name one cell over its own columns, where it finds a group.
Rulings alignment_rulings(const std::vector<Word>& words, FinderBudget& budget, std::vector<Word>* shown = nullptr);

}  // namespace malvek::pdf
