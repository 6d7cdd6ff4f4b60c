#pragma once

// Every word a goods row prints, held against the fields of its line: a text cut over two columns
// goes back to the field it continues, and a word that lands in no field is named on the line.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "app/importer/recognise/parse_internals.h"

namespace malvek {

// A column of a goods table holding no field of its own, whose words continue a neighbour's: one
// without a header, or whose header goes on in small letters from the neighbour's (a header cut by
// the grid, «Код» | «товара»). `into` is the neighbour's column; `after`, the words stand after its
// text (a name run over its column's right edge), else before it.
struct SpillColumn {
    int column = 0;
    int into = 0;
    bool after = true;
};

// The spill columns of a table whose header columns are `header` (each role's column) and whose
// merged header texts are `texts`, by its goods rows from `start` on. A column goes to the text
// field beside it (name, article, code, brand) that is empty where it is written, the most often;
// of two alike, the name's, else the one on its left. A column of bare numbers goes to an article
// or a code only, and one of the rows' numbers nowhere; a header naming a code or an article alone
// keeps its column.
std::vector<SpillColumn> spill_columns(const Table& rows, int start, const std::vector<std::pair<Role, int>>& header,
                                       const std::vector<QString>& texts);

// Two texts of one cell cut in two, joined line by line: a wrapped name cut by a column's edge
// keeps its lines in order.
QString joined_lines(const QString& first, const QString& second);

// A row's number printed so close to the next column's text that the two read as one word («2W
// 914/2» for row 2 and «W 914/2»): the text without it, where the number column is empty in the
// row and `cell` begins with the number that follows `previous`, a letter next. `previous` is the
// number the row before wrote in the column: where it wrote none, the table's numbering shows no
// number here, and an article that begins with a figure («1K0129620D») stays whole.
std::optional<QString> without_glued_number(const QString& cell, std::optional<long long> previous);

// A name run over its column's edge into the next one by the last digits of its article («…, арт.
// 3000 951» | «094 SACHS»): the name with them and what is left of the next cell; none where the
// next cell does not begin with bare numbers before a word, or the name does not end in a figure.
std::optional<std::pair<QString, QString>> digits_run_over(const QString& name, const QString& next);

// A header cell naming two columns in one, an article and a brand («Кат. номер Производитель»).
bool heads_article_and_brand(const QString& header);
// A cell under such a header: the article, and the brand's words in capitals after it («7530
// LIQUI MOLY»); none where it does not hold both.
std::optional<std::pair<QString, QString>> article_then_brand(const QString& cell);

// A unit of measure set past its column's edge at the start of the next one's figure («компл
// 2 890,00»): the unit and the figure; none for any other cell.
std::optional<std::pair<QString, QString>> unit_then_figure(const QString& cell);

// The columns of no role in `roles` whose headers name `role` too (a form's two unit columns): where
// the one read is empty in a row, the other's unit is the line's.
std::vector<int> columns_naming(const std::vector<QString>& texts, Role role, const Roles& roles);

// What the review says of a word of the row that landed in no field of its line.
QString unread_words_doubt(const QString& cell);

// The cells of a row (after its shift) whose words no field took: written cells in columns of no
// role, no header and no spill, or beyond the header; a bare number before the name column is
// the row's own number, one beside the unit the unit's code, and a copy of another cell of the
// row that cell's: all set aside. A text the row writes twice comes once. `name_column` is the
// name's column without the shift.
QStringList unread_cells(const Row& row, int shift, const std::vector<std::pair<Role, int>>& header,
                         const std::vector<QString>& texts, const std::vector<SpillColumn>& spills, int name_column);

}  // namespace malvek
