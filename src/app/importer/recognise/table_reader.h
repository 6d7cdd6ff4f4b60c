#pragma once

// One goods table's rows read under its header, by a list of passes (`TableReader::read`): the rows
// read to lines in rows.cpp, what a row is (goods, a heading, a totals row, a return) in row_kinds.cpp,
// the passes over the lines after the rows in table_passes.cpp.

#include <QString>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "app/importer/recognise/columns.h"
#include "app/importer/recognise/line_prices.h"
#include "app/importer/recognise/parse_internals.h"
#include "app/importer/recognise/row_words.h"

namespace malvek {

// What the passes over one table hand each other: the table as read so far, and what its rows told
// of its lines and sections.
struct TablePassing {
    TableRead read;
    std::vector<RowFacts> facts{};             // of each line read, in order
    std::vector<QString> headings{QString()};  // of the table's sections, the first one's often none
    bool subtotals = false;                    // a part of the table closes with a subtotal of its own
    bool prices_written = false, prices_read = false;  // a price column in the rows, and a price read from it
    std::optional<std::size_t> last_line_row{};        // the row of the last goods line read
};

// Reads one table's rows under one header.
class TableReader : private TableColumns {
    using Values = std::array<QString, ROLES>;  // a row's cells by role, after its shift
    using Figure = CellFigure;
    enum class Totals { none, part, whole };
    static inline const QString COUNTS_DIFFER = QStringLiteral("Количество: колонки документа расходятся (%1), сумма не подтверждает ни одну — проверьте");

public:
    TableReader(const Roles& roles, std::optional<bool> vat_in_price, const TableContext& ctx);
    // The passes over the table, in their order: each works on what those before it left.
    TableRead read(const Table& rows, int start);

private:
    // ---- the rows read to lines (rows.cpp) ----

    // Each goods row to a line, until the totals row that ends the table; the rows that are no
    // goods (numbering, headings, sums carried over, a group's merged title) are passed over.
    void read_rows(TablePassing& t);

    // The row being read would have been a line: a name and a quantity written.
    bool looks_like_line() const { return !get(Role::name).isEmpty() && is_written(get(Role::qty)); }

    // What each column that counts the goods says in the row, in the order of counts_.
    std::vector<std::optional<Decimal>> real_count_values(const Row& row) const;

    // `section`: the table's section the row stands in, by its headings so far.
    RowFacts facts_of(const Row& row, const ParsedLine& l, int section) const;

    void read_row(TablePassing& t, const Row& row);

    // A row of no quantity that bills a delivery or a service as a sum («Организация доставки
    // груза» … 600,00): no goods, but a charge the totals count.
    void note_charge_row(std::vector<StatedFigure>& charges) const;

    // A goods row with a formula the file keeps without its value, in a column read: its line says
    // so, and a quantity that is such a formula leaves a line to complete.
    void note_uncomputed(std::size_t row, std::vector<ParsedLine>& out, std::size_t before) const;

    // The decimal-comma reading of «1,500» beside its thousands one, where the document does not
    // tell which it writes; empty otherwise.
    QString second_reading(const QString& cell, std::vector<Reading>& qs) const;

    // The readings of the other columns that count the goods, each with the pack's unit where it
    // counts packs; and the pieces, packs × the pack's size.
    void other_counts(const Row& row, std::vector<Reading>& out) const;

    // Whether one of the readings times a price gives one of the line's sums.
    bool confirmed(const Row& row, const std::vector<Reading>& qs) const;

    // Whether the table's price columns are written in this row, and read.
    void note_prices(TablePassing& t, const Row& row) const;

    ParsedLine unread(const QString& qty_cell, const QString& doubt) const;

    // The role of the row's cell `j` under the current shift; none for a column of no role.
    std::optional<Role> role_at(int j) const;

    static bool is_word(QStringView w);

    static bool is_cyrillic(QChar c) { return c.unicode() >= 0x400 && c.unicode() < 0x500; }

    // A text's words set past its column's edge stand at the start of the next column's cell: a
    // name's last words before the code («подкрылка RKC-8912»), a name's or brand's before the
    // quantity («газомасляный 2»); or a name's first word in a column of no role just before it,
    // the name's own cell then starting in lower case. They go back to the text they continue.
    void mend_spilled_words(const Row& row);

    // The words of columns that hold no field of their own go to the field they continue; a row's
    // number glued to the next column's text comes off it.
    void take_spilled_columns(const Row& row);

    // A word of the row that landed in no field of its line is named on it.
    void note_unread_words(const Row& row, ParsedLine& l) const;

    // Text that means something: not only dashes, dots or crosses.
    static bool is_written(const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
    }

    static bool has_digit(const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    }

    static const QString& cell(const Row& row, int j) {
        static const QString none;
        return j >= 0 && j < static_cast<int>(row.size()) ? row[j] : none;
    }

    // The row's value under the role after its shift; empty when it has none.
    const QString& get(Role r) const { return cur_[index(r)]; }

    // A money cell read within the store's bounds.
    Figure figure(const QString& text) const;

    Figure number(Role r) const;
    ParsedLine base_line() const;

    // The line of a goods row: of its quantity's readings and its price columns, those whose
    // product gives the line's own sum.
    // `own`: the readings are the quantity cell's, and the other count columns are read too.
    ParsedLine line(const Row& row, std::vector<Reading> qs, const QString& two_ways, bool own = true);

    // A price stated for several units: the price of one, and a unit «100 шт» without its number.
    void price_per_units(ParsedLine& l) const;

    // The unit column's as a narrow column shows it: a word wrapped over lines («ком-» «пл»)
    // is one, and a code of the classifier alone is its unit; empty when it says none.
    QString unit_of_column() const;

    // The unit column's, else the one written after the quantity («2,5 л.»), else "шт".
    QString unit(const QString& qty_unit) const;

    Prices prices_of(const std::optional<Decimal>& qty_read, const Figure& price_f, const Figure& price_g_f,
                     const Figure& s_any_f, const Figure& s_net_f, const Figure& s_gross_f) const;

    // ---- the passes over the lines read, after the rows (table_passes.cpp) ----

    void spills(TablePassing&);
    void groups(TablePassing& t);
    void components(TablePassing& t);
    void services(TablePassing& t);
    void row_numbers(TablePassing& t);
    void articles_cut(TablePassing& t);
    void deposits(TablePassing& t);

    // a price column none of whose cells gave a price
    void prices_unread(TablePassing& t);

    // «В том числе НДС», «Всего к оплате» in rows of their own under the one that ended the table
    void totals_below(TablePassing& t);

    // Rows under the last goods line that hold one amount under a sum column and no goods, in words
    // no totals' rule knows («Стоимость товаров:», «Плюс НДС 22 %:»): a figure the lines' sum is, a
    // known rate of it, or it with that rate on top, is the table's total, its VAT or its payable.
    // A discount or a charge says so by its words, and so does a VAT the words state elsewhere.
    void figures_below(TablePassing& t);

    void sections(TablePassing& t);

    // Where no line's own sum told which column counts the goods, the table's total does: the
    // column whose counts times the prices give it. Else the best column counts, and a line it
    // gives 0 is not goods.
    void counts_by_total(TablePassing& t);

    // ---- what a row is: goods, a heading, a totals row, a return; and its shift (row_kinds.cpp) ----

    // A name cell that carries a sum over between pages; most cells hold none of the words.
    static bool is_carried(const QString& name);

    // A numbering row with a capital letter over a column («А Б 1 2»), of which the rule's own
    // test knows only «А».
    static bool holds_letter_column(const Row& row);

    // A row that heads a section of the table: one text alone, with letters, spanning the columns
    // or standing in the name column or before it, and no figure. Empty for any other row.
    QString heading_of(const Row& row, int at) const;

    // Columns of no role left of the names whose words stand on the first row of a group of goods
    // and nowhere under it («Отгрузка», «Возврат» in a cell merged down the group, which the file
    // gives its first row alone): each such word is the group's, down to the next.
    void find_label_columns();

    // A row that writes a code (a serial number, «S/N: ST140-0098812») and hardly a word beside it:
    // a note on the goods line above, which a section's heading, named in words, is not.
    static bool is_code_note(const QString& text);

    // A heading opens a section once goods stand under the one before; headings one over another
    // give the last one's words.
    static void open_section(TablePassing& t, const QString& heading);

    static bool is_empty(const Row& row) {
        return std::all_of(row.begin(), row.end(), [](const QString& c) { return c.isEmpty(); });
    }

    static QString row_text(const Row& row);

    // A minus before a number, in any of the forms typesetting gives it, or a sum in brackets.
    static bool written_negative(const QString& text);

    // A line that gives goods back: a minus in its quantity or its sum, or «Возврат» in the row.
    bool is_return(const Row& row, const QString& qty_cell) const;

    // Whether a goods row comes before the end of the table or the document's last totals row.
    // Worked out once for every row from the table's end up: a long run of subtotals is looked
    // through once, not again from each of them.
    bool goods_follow(const Table& rows, std::size_t from);

    // A row one of whose cells is a quantity header: the header again, or its second storey.
    static bool is_header_row(const Row& row);

    int hits(const Row& row, int d) const;

    // A row of an unruled PDF may stand a column or two off its header: take the shift under which
    // most header columns have a value. A row already whole where it stands keeps its place, so
    // that columns of dashes cannot pull a sound row aside.
    int shift_of(const Row& row) const;

    // The row being read: its values and its shift.
    void align_current(const Row& row);

    void align(const Row& row, Values& values) const;

    // A totals row: the rule's words with nothing under the name column, or a name cell that is
    // itself «Итого» or «Всего».
    Totals totals(const Row& row, const Values& values) const;

    // The figures of a totals row under the sum columns; a row of one figure says by its words
    // what it is («В том числе НДС», «Всего к оплате»).
    void figures_of(const Row& row, std::vector<TotalFigure>& out) const;

    const Table* rows_ = nullptr;  // the table being read, from its header's first data row
    int start_ = 0;
    std::size_t end_ = 0;  // the row that ends its goods: its totals row, or its end
    std::vector<int> label_columns_{};  // columns whose word stands for a group of rows under it
    std::vector<QString> labels_{};     // their words over the row being read
    PassTracer* tracer_;   // none where no trace is kept
    std::multimap<int, UncomputedCell> uncomputed_;  // by row
    Values cur_{};
    int shift_ = 0;
    const std::vector<TotalFigure>& stated_;  // the totals the document's text states
    bool after_heading_ = false;                // the row read last was a heading
    bool undecided_count_ = false;  // the line read last: its count columns differ and no sum chose
    std::vector<SpillColumn> spills_{};  // columns whose words continue a neighbour's field
    std::optional<long long> last_num_{};  // the number the row read last wrote in its column
    std::vector<bool> follow_{};  // by row: a goods row comes before the document's last totals row
    std::optional<bool> vat_in_price_;
    NumberForm form_;
    bool unsure_commas_;
    TableEnd before_;  // how the table this one continues ends
};

}  // namespace malvek
