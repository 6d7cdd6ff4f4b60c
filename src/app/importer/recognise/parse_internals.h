#pragma once

// The document parser's inner pieces, shared by its files and reached by its tests.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "app/base/decimal.h"
#include "app/importer/read/readers.h"
#include "app/importer/records.h"

namespace malvek {

class PassTracer;

// Patterns are written as in the documents' rules: \s and \S mean the program's white space (the
// no-break space and U+001C..U+001F included), \d any decimal digit, \b and case-folding count
// Cyrillic letters, ^ only the start of the text.
QRegularExpression rx(const QString& pattern, bool ignore_case = false);
// The same pattern, matching only the whole text.
QRegularExpression rx_whole(const QString& pattern, bool ignore_case = false);
// A match that must begin at the start of the text.
QRegularExpressionMatch match_at_start(const QRegularExpression& re, const QString& text);
bool found(const QRegularExpression& re, const QString& text);
// Lower case as QString::toLower gives it, letter by letter where one letter lowers to one, without
// the general mapping's copies: rows and whole texts are lowered several times each.
QString lowered(const QString& text);
// One letter lowered (not İ, not half of a pair); Latin and Cyrillic capitals without a table look-up.
inline char16_t lower_letter(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
    if (c >= 0x410 && c <= 0x42F) return char16_t(c + 0x20);
    if (c >= 0x430 && c <= 0x45F) return c;
    return static_cast<char16_t>(QChar::toLower(c));
}
// Every run of white space as one space (the pattern "\\s+" replaced by " ").
QString squeeze_ws(const QString& text);

// ---- goods table header ----

enum class Role { name, article, code, qty, unit, brand, price, price_gross, vat_rate, vat_sum, sum, sum_net, sum_gross, num };
QString role_name(Role r);

using RowRoles = std::map<int, std::optional<Role>>;  // every cell of a header row
using Roles = std::map<int, Role>;                     // only columns with a role, each role once

struct HeaderRow {
    int index = 0;
    RowRoles roles{};
};

struct MergedHeader {
    Roles roles{};
    int start = 0;  // the first data row
    // The merged header text of every column, also of those whose role another column took: the
    // goods rows choose among columns of one role by the line's sums.
    std::vector<QString> texts{};
};

QString header_words(const QString& text);
// The role of a header cell as it stands: column_role of its header text.
std::optional<Role> role_of_cell(const QString& cell);
std::optional<Decimal> read_number(const QString& text);
// A quantity or an amount as people write them: read_number, also when a unit of measure or the rouble
// follows the number («2,5 л.», «1 015,00 руб.»); `unit`, when given, receives such a unit.
std::optional<Decimal> read_amount(const QString& text, QString* unit = nullptr);
bool is_numbering_row(const Row& row);
std::optional<HeaderRow> find_header(const Table& rows);
// `spans` are the table's cells wider than one column, as its reader gave them: a group header's
// words go to every column it covers that has a header of its own below it.
MergedHeader merge_header(const Table& rows, int start, const std::vector<CellSpan>& spans = {});

// The rules' character classes and the hand-written tests that stand for them in hot loops; the tests
// check that both agree.
extern const QRegularExpression NOT_NUMBER_CHAR;  // [^\d.\-], in read_number
bool is_number_char(char32_t c);
extern const QRegularExpression KEY_JUNK;  // [\s\-_./\\], in article_search_key
bool is_key_junk(char32_t c);

// ---- numbers (numbers.cpp) ----

// How a document writes its numbers: the usual form with a decimal comma («1 234,50»), the
// English one, a comma grouping thousands before a decimal point («2,408.33»), or points grouping
// thousands before a decimal comma («6.315,00», «2.000» is two thousand). Roubles and kopecks
// parted by a dash («1 480-00») read in the usual and the dotted form.
enum class NumberForm { usual, english, dotted };
// The same readers in the document's form. An exponent form («1,5E+03») is that number; a word or
// a sign inside a number («1/2», «1 уп. (10 шт)») leaves none.
std::optional<Decimal> read_number(const QString& text, NumberForm form);
std::optional<Decimal> read_amount(const QString& text, NumberForm form, QString* unit = nullptr);

// One reading of a quantity cell, with the unit written beside it.
struct Reading {
    Decimal value;
    QString unit{};
};
// A quantity cell's readings, most likely first: one, or for «1 уп. (10 шт)» the packs and the
// pieces; none when it holds no number.
std::vector<Reading> quantity_readings(const QString& text, NumberForm form);

// Within the store's bounds: a quantity below 10^9 that keeps a thousandth, an amount below 10^15
// that keeps a kopeck (zero is both).
bool is_quantity(const Decimal& v);
bool is_amount(const Decimal& v);

// What a cell tells of the document's form: «2,408.33» English, «1,5» or «1 234,50» usual,
// «1,500» either, «6.315,00» or «1.234.567» dotted, «1500», «2.000» or «2408.33» neither (plain),
// and a text no number at all (other).
enum class NumberShape { other, plain, usual, english, either, dotted };
NumberShape number_shape(QStringView cell);

// The document's form from the cells of its goods columns, given one by one: English or dotted
// only when every cell that tells agrees, the usual form otherwise.
class NumberVote {
public:
    void add(QStringView cell);
    NumberForm form() const;
    // No cell tells a decimal comma from a thousands one: «1,500» may be 1.5 or 1500.
    bool unsure_commas() const;

private:
    int english_ = 0, usual_ = 0, either_ = 0, dotted_ = 0;
    int decimal_points_ = 0;  // «185.00», «2.5»: a point that groups nothing
};

// An amount as the text of a totals line writes it, in the document's form.
const QRegularExpression& amount_pattern(NumberForm form);
// An amount of money a line of text writes, with its sign, and where it stands.
struct MoneyAmount {
    Decimal value;
    qsizetype at = 0, end = 0;
};
// The amounts of money a line writes, in order: every amount of amount_pattern that is no rate
// («20 %»), no count («5 шт», «наименований 4»), no date or time («16.12.2026», «16 декабря»,
// «2026 г.», «09:41»), no number or clause («№ 15», «п. 4.2»), no party's code («ИНН …») and
// no part of a document's code («ПЛ-2219», «15/2024»); the kopecks of a sum in words are none.
std::vector<MoneyAmount> money_amounts(const QString& line, NumberForm form);

// ---- goods name cell ----

struct NameParts {
    QString name;
    QString article{};
    QStringList alt_articles{};
    QString brand{};
};

QString article_search_key(const QString& text);
// Appends the article key of `text` to `key`: the key of glued texts is their keys glued.
void append_key(QString& key, QStringView text);
// `brand_by_comma`: what stands before the name's first comma is a brand whatever it is written
// like. A goods table's names are split without it: there a comma parts a brand only where the
// row's brand is that text, or the text is written as brands are («BOSCH, 0986452041 Колодки»).
NameParts split_name(const QString& name_cell, const QString& article_cell = {}, const QString& brand_cell = {},
                     bool brand_by_comma = true);
// A cell written as text with the spreadsheet's text marker («'0451103316»): the value after it. An
// apostrophe that a second one closes is a quote of the name («'Sport' коврики»).
QString without_text_mark(const QString& cell);
// The numbers of the rows written before the names («1 Фильтр», «2 Свеча» counting up), as a PDF
// reads a narrow number column into the name's: taken off when most of the names begin so.
void drop_row_numbers(std::vector<ParsedLine>& lines);
// Whether the name cell printed the line's article as one of its words that the name no longer
// holds, and whether it stood beside a brand there.
enum class ArticleCut { none, beside_brand, alone };
ArticleCut article_cut_from_name(const ParsedLine& line);

// ---- the document's totals and VAT wording (totals.cpp) ----

std::optional<bool> vat_in_prices_by_words(const QString& text);
std::optional<Decimal> vat_rate_by_words(const QString& text);
// The totals state the VAT as none where its amount stands («В том числе НДС: Без НДС», «Сумма
// НДС: —») and nowhere as an amount: the prices carry no VAT.
bool vat_stated_as_none(const QString& text);
// The VAT rates the tax knows, in per cent.
inline constexpr std::array<int, 6> VAT_RATES = {5, 7, 10, 18, 20, 22};
// The rate when it is one of VAT_RATES.
std::optional<Decimal> as_known_rate(const Decimal& rate);

// A figure of a document's totals: with VAT, without, either (a plain «Итого»), or the VAT itself.
enum class TotalKind { gross, net, plain, vat };
struct TotalFigure {
    Decimal value;
    TotalKind kind;
    std::optional<int> table{};  // the goods table whose totals row states it (ParsedLine::table)
};
// The figures of a document its lines are held against: a document states a few, and a page's total
// each page. Of more, the last ones are kept: the document's own totals end it.
inline constexpr std::size_t FIGURES_MOST = 64;
template <class Figure>
void keep_last_figures(std::vector<Figure>& figures) {
    if (figures.size() > FIGURES_MOST) figures.erase(figures.begin(), figures.end() - static_cast<std::ptrdiff_t>(FIGURES_MOST));
}
// The amount a lower-cased line writes in words («… тысяч триста шесть рублей 40 копеек»); none
// where it writes no such sum.
std::optional<Decimal> amount_in_words(const QString& lowered_line);

// ---- the figures a document's text states besides its lines (text_figures.cpp) ----

// A sum written in two columns or words, roubles and kopecks («18 306 руб. 40 коп.»), as one
// amount («18 306,40»); the line unchanged where it writes none.
QString kopecks_joined(const QString& line);
// One figure the text states, and what its words say it is among the totals.
struct TextFigure {
    StatedFigure figure;
    TotalKind said = TotalKind::plain;
    bool in_words = false;  // the sum written in words
};
// The figures the text states, line by line (totals, VAT, discounts, charges, payments, the count of
// lines, the sum in words), read once by one vocabulary for both the tables' and the account's use.
// `split_kopecks`: a table writes its money in two columns, and a line's last two numbers are one.
std::vector<TextFigure> text_figures(const QString& text, NumberForm form, bool split_kopecks = false);
// The totals and VAT among them, written in digits, each of the kind its words say («Итого:
// 7 775,00», «В т.ч. НДС (20%): 1 295,83»): the last FIGURES_MOST of them.
std::vector<TotalFigure> totals_of(const std::vector<TextFigure>& figures);
// The figures of the text, and those of the tables' totals rows it does not state, each value once.
std::vector<StatedFigure> stated_figures(const std::vector<TextFigure>& text, const std::vector<TotalFigure>& table_totals);

// ---- the lines' reading held against those figures (figures.cpp) ----

// Net prices whose VAT the document adds on top, however it words it: when the lines leave a stated
// figure unexplained and gross prices of net × (1 + a known rate) explain every one, the lines take
// them, whatever the words say.
// `words_say_within`: the document's words put the VAT within the prices, which keeps them so
// where that reading explains the figures too.
void vat_on_top_if_explained(std::vector<ParsedLine>& lines, const std::vector<StatedFigure>& stated, bool words_say_within);

// ---- copies of one document in a file (copies.cpp) ----

// One goods table as its copies are looked for.
struct CopyTable {
    const std::vector<ParsedLine>* lines = nullptr;
    // The number and date of its own document, where its part of the text gives them («417 от
    // 12.03.2024»); empty elsewhere.
    QString number_and_date{};
    // Its document's kind as its title names it («счет на оплату», «товарная накладная»), in small
    // letters; empty where the number and date are.
    QString kind{};
    bool agrees_with_own_total = false;
    bool kept = true;
};
struct OwnDocument {
    QString kind;
    QString number_and_date;
};
// The kind, number and date the part of the text that holds table `table` (its page, its sheet)
// gives its document; where the reader cannot tell the part, those the tables from `after` up to
// it give (a Word file's paragraphs since the goods table before); empty where they give none.
OwnDocument own_document(const DocContent& content, std::size_t table, std::size_t after);
// Copies of a printed document side by side (the supplier's and the buyer's): the kept tables fall,
// at their own ends, into two or more runs of one document's lines. All but the first run are no
// longer kept; whether there were copies.
bool keep_one_printed_copy(std::vector<CopyTable>& tables);
// Sheets holding one document twice (a bill and its waybill): of two, the one whose lines agree
// with its own total is kept. The tables no longer kept, in the order they were left out.
std::vector<std::size_t> keep_one_sheet_copy(std::vector<CopyTable>& tables);

// ---- goods rows and prices ----

std::vector<ParsedLine> parse_table(const Table& rows, const Roles& roles, int start, std::optional<bool> vat_in_price);
// A line left out as a return: a minus in its quantity or sum, or «Возврат» in its row.
bool is_return(const ParsedLine& line);
// How a table's goods end, for the rows its continuation on the next page begins with: a kit's
// parts may go on there.
enum class TableEnd { other, goods, parts };
// What the reading of a table knows of the document beyond its header.
struct TableContext {
    std::vector<QString> header_texts{};  // the merged header's text of every column
    NumberForm form = NumberForm::usual;
    // The document writes no decimal comma nor English number: «1,500» may be 1.5 or 1500.
    bool unsure_commas = false;
    std::vector<CellSpan> spans{};  // the table's cells wider than one column
    std::vector<TotalFigure> stated{};  // the totals the document's text states
    // The table's cells whose formulas have no value (TableInfo::uncomputed); none when it has none.
    const std::vector<UncomputedCell>* uncomputed = nullptr;
    TableEnd before = TableEnd::other;  // how the table this one continues ends
    PassTracer* tracer = nullptr;       // where a trace of the passes is kept; none mostly
};
struct TableRead {
    std::vector<ParsedLine> lines;
    std::vector<TotalFigure> totals;  // the figures of the totals rows that end the table
    int not_goods = 0;  // rows read as goods before that are groups, subtotals or carried-over sums
    int zero_qty = 0;   // lines whose quantity the document gives as 0 beside another count
    int components = 0;      // rows that make up the line above them: a kit's parts
    int other_sections = 0;  // lines under a heading of a section other than the delivery, left out
    int services = 0;        // lines of a service among the goods, left out
    TableEnd end = TableEnd::other;
    int deposits = 0;        // lines of a deposit for containers, left out
    std::vector<StatedFigure> charges{};  // rows of no quantity that bill a delivery or a service
};
// What a goods line's row tells of it as one of a group's goods or as the group's own row.
struct RowFacts {
    std::optional<Decimal> qty, sum;  // none for a line whose quantity is not read
    bool priced = false;              // a unit price of its own
    bool marked = false;              // an article, a code or a unit
    // where no sum of its own told which column counts the goods: what each of them says
    std::vector<std::optional<Decimal>> counts{};
    bool bare = false;  // neither a price nor a sum written
    int section = 0;    // under which of the table's headings, in order; 0 before the first
    bool under_heading = false;  // right under a heading row
    bool column_article = false;  // the line's article is the one its row's article or code column gives
    ArticleCut article_cut = ArticleCut::none;  // the name cell printed it as a word the name lost
};
// Leaves out the lines whose quantity and sum are those of the lines below them (a group's title)
// or above them (a subtotal without words), and that lack the unit price or the article and unit
// the goods carry; `facts`, one a line, is kept in step. Gives how many were left out.
int leave_out_groups(std::vector<ParsedLine>& lines, std::vector<RowFacts>& facts);
// Takes out the lines marked in `dropped` (and their facts), keeping the others in order; how many went.
int drop_rows(std::vector<ParsedLine>& lines, std::vector<RowFacts>& facts, const std::vector<bool>& dropped);
// The lines whose name lost the article its column gives, not written beside a brand, carry a
// doubt where most of the table's names do not print their article: there it may be the name's own
// word (a size, a type).
void doubt_articles_cut(std::vector<ParsedLine>& lines, const std::vector<RowFacts>& facts);

// ---- the structure of a goods table (structure.cpp) ----

// Leaves out the rows under a line that carry neither a price nor a sum where the table's goods
// carry one: the parts of a kit, under a heading of their own («в том числе:», «состав:»), marked
// as items («– ремень») or two and more. A heading right over such parts opens no section of its
// own. Rows a continued table begins with go on from the one it continues (`before`). Gives how
// many were left out, and how the lines end in `end`; `facts` is kept in step.
int leave_out_components(std::vector<ParsedLine>& lines, std::vector<RowFacts>& facts, TableEnd before = TableEnd::other,
                         TableEnd* end = nullptr);
// Leaves out the rows among goods whose unit is a service's («усл», «усл. ед.», as the forms name
// the unit of code 876): the delivery's charges (its transport, its packing), not goods to
// receive. Gives how many were left out.
int leave_out_services(std::vector<ParsedLine>& lines);
bool is_service(const ParsedLine& line);
// Leaves out the lines among goods whose own words are a deposit for containers to be returned:
// the payable counts them, the stock does not. Gives how many were left out.
int leave_out_deposits(std::vector<ParsedLine>& lines);
bool is_deposit(const ParsedLine& line);
// Of the sections a table's headings open (`headings`, by section, the first one's often empty),
// the delivery is the one the payable total (`figures`, with the VAT stated beside it) confirms,
// alone or less the others; else the one without a heading of its own; else the one carrying most
// of the lines' sum. Sections closed by subtotals of their own (`subtotals`: a warehouse's, a
// page's) are parts of one delivery when the total counts them all. The lines of the others are
// left out with their heading as the doubt. Gives how many lines were.
int mark_sections(std::vector<ParsedLine>& lines, const std::vector<RowFacts>& facts,
                  const std::vector<QString>& headings, const std::vector<TotalFigure>& figures, bool subtotals);
// The doubt of a line that mark_sections left out, naming its section; none for any other line.
std::optional<QString> other_section_of(const ParsedLine& line);
// The lines left out as a return or as goods of another section that the document's figures take
// back from what it charges: explained only with them taken off (shipped less returned, less what
// was taken from the buyer in part payment), they are no receipt and no line to tick. They go from
// `lines` into `stated` as credits; gives how many of each kind went.
struct TakenBack {
    int returns = 0, sections = 0;
};
TakenBack take_out_credits(std::vector<ParsedLine>& lines, std::vector<StatedFigure>& stated);
// A correction of an earlier delivery by its columns or rows: figures before and after the change
// side by side («было» / «стало», «до изменения» / «после изменения»), or rows of increase and
// decrease, whatever its title says.
bool corrects_by_structure(const Table& rows, const std::vector<QString>& header_texts, int start);

// A goods table printed wider than its page, its further columns on the next page beside the same
// rows (names and quantities on one, prices on the other, neither a goods table alone): the content
// with each such pair read as one table side by side; none where the document has no such pair.
std::optional<DocContent> tables_joined_across_pages(const DocContent& content);

// Goods written as blocks of lines with no table (a web shop's item cards, a fiscal receipt's
// items), each known by a line of its quantity times its price whose sum, on that line or alone
// just below it, they give: a goods table of a header row and a row an item, with the name (on the
// item's line before its quantity, else its numbered lines above), the article and brand of a
// card's «BRAND · Артикул: …» line, the unit, price, sum and, where each item's VAT below it is the
// rate's share of its sum, the rate and prices with VAT. Empty where the text holds no such item.
Table item_blocks_table(const QString& text);

// parse_table with the whole header and the document's number form, and the table's totals.
TableRead read_goods_table(const Table& rows, const Roles& roles, int start, std::optional<bool> vat_in_price,
                           const TableContext& context);

// ---- the goods tables planned (table_plan.cpp) ----

// One goods table as it will be read.
struct Planned {
    const Table* table;
    std::size_t index;  // in the content's tables
    Roles roles;
    std::vector<QString> texts;
    int start = 0;
    std::vector<CellSpan> spans{};
    std::shared_ptr<const Table> joined{};  // the table with its kopecks joined to its roubles
    bool continued = false;  // the one before goes on in it, under that one's header
    QStringList readings{};  // of its figure columns, those the figures kept, best first
    QString doubt{};         // of each of its lines: its figures read two ways alike
    bool by_figures = false;  // found by its rows' arithmetic, no header naming its columns
};
// The content's goods tables as they will be read: each under its header, a table that goes on
// under the one before's header, and one whose rows' arithmetic makes it a goods table.
std::vector<Planned> plan_tables(const DocContent& content);
// A money column parted in two, roubles and kopecks («Сумма» over «руб.» and «коп.»): the kopeck
// column's cells go after the roubles' as their decimals, and the kopeck column is no column.
bool join_kopecks(Planned& p);
// The column of units beside the quantity that no header word names: most goods rows write a unit
// there and nothing else; none where two columns are such.
void name_unit_column(const Table& table, Roles& roles, int start, int columns);
// The amounts the document's text states (totals, VAT, the payable, the sum in words), which the
// readings of a table's figure columns are held against.
std::vector<Decimal> stated_amounts(const QString& text);
// The item blocks of the text (cards, a receipt's items) as a goods table of their own, which no
// table of the file is.
std::optional<Planned> planned_item_blocks(const DocContent& content);

// ---- supplier and title ----

QString short_org_name(const QString& name);
QString normal_date(const QString& text);
// The seller the text names, never one it names as the buyer nor the workshop itself (`own_name`,
// the settings' name of the workshop); empty when it names none.
QString find_supplier(const QString& text, const QString& own_name = {});
QString find_doc_title(const QString& text);
// The title from the sheet or page that holds the goods table (`goods_table`, an index into the
// content's tables), before the rest of the document's text; in the letters of the title the file
// states where in_stated_letters says so.
QString find_doc_title(const DocContent& content, std::optional<std::size_t> goods_table);
// The title with its kind (the words before its number) in the letters of the title the file
// states, where the page prints that kind in capitals only and it reads, letter case and spacing
// aside, as the same words as the start of the stated title: the capitals were the page's style.
// Any other title comes back as it is.
QString in_stated_letters(const QString& title, const QString& stated);

}  // namespace malvek
