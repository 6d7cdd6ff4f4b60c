#include "app/importer/recognise/parse_internals.h"
#include "app/importer/recognise/vocabulary.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/importer/recognise/columns.h"
#include "app/importer/recognise/figures.h"
#include "app/importer/recognise/line_prices.h"
#include "app/importer/recognise/row_words.h"
#include "app/importer/recognise/trace.h"

namespace malvek {

namespace {


constexpr std::array<int, 5> SHIFTS = {0, -1, 1, -2, 2};

const QString DEFAULT_UNIT = QStringLiteral("шт");



bool says_return(const QString& cell) {
    for (qsizetype at = cell.indexOf(words::RETURN_WORD, 0, Qt::CaseInsensitive); at >= 0;
         at = cell.indexOf(words::RETURN_WORD, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + words::RETURN_WORD.size();
        if ((at == 0 || !cell[at - 1].isLetter()) && (end == cell.size() || !cell[end].isLetter())) return true;
    }
    return false;
}
const QString RETURN_DOUBT = QStringLiteral(
    "Возврат или количество с минусом — это не приход: строка не отмечена. Отметьте её, только если товар пришёл.");
const QString PRICE_UNREAD = QStringLiteral("Цена в документе пуста или не читается — впишите цену");
const QString COUNTS_DIFFER = QStringLiteral("Количество: колонки документа расходятся (%1), сумма не подтверждает ни одну — проверьте");


// Rows after a table's end looked at for its further totals («В том числе НДС», «Всего к оплате»).
constexpr int TOTALS_AFTER_END = 6;

const QString NUMBER_UNREAD = QStringLiteral("Число не прочитано: %1");
const QString NUMBER_TWO_WAYS = QStringLiteral("Число «%1» можно прочесть как %2 и как %3 — проверьте");
const QString TWO_WAYS_START = QStringLiteral("Число «");
const QString NOT_COMPUTED = QStringLiteral("Формула в ячейке %1 записана без значения — проверьте число");
const QString FORMULA = QStringLiteral("формула %1");
const QString UNIT_UNREAD = QStringLiteral("Единица измерения не прочитана — указана «шт», проверьте");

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

public:
    TableReader(const Roles& roles, std::optional<bool> vat_in_price, const TableContext& ctx)
        : TableColumns(roles, ctx), tracer_(ctx.tracer), stated_(ctx.stated), vat_in_price_(vat_in_price), form_(ctx.form),
          unsure_commas_(ctx.unsure_commas), before_(ctx.before) {
        if (ctx.uncomputed)
            for (const UncomputedCell& u : *ctx.uncomputed) uncomputed_.emplace(u.row, u);
    }

    // The passes over the table, in their order: each works on what those before it left.
    TableRead read(const Table& rows, int start) {
        rows_ = &rows;
        start_ = start;
        TablePassing t;
        t.read.lines.reserve(rows.size() - std::min<std::size_t>(rows.size(), std::size_t(std::max(start, 0))));
        using Pass = void (TableReader::*)(TablePassing&);
        static const std::pair<const char*, Pass> passes[] = {
            {"table: columns whose words continue a neighbour's field", &TableReader::spills},
            // each row read also accounts for its words: a word that lands in no field is named on its line
            {"lines: goods rows under the header", &TableReader::read_rows},
            {"structure: groups and subtotals", &TableReader::groups},
            {"structure: a kit's components", &TableReader::components},
            // services first: their names write no article, and do not tell where the goods' do
            {"structure: services", &TableReader::services},
            {"lines: row numbers before the names", &TableReader::row_numbers},
            {"doubts: an article the name may have lost", &TableReader::articles_cut},
            {"doubts: a price column that gave no price", &TableReader::prices_unread},
            {"structure: totals rows under the table", &TableReader::totals_below},
            {"figures: rows of one figure under the goods, known by their arithmetic", &TableReader::figures_below},
            {"structure: sections", &TableReader::sections},
            {"structure: deposits", &TableReader::deposits},
            {"figures: the column that counts the goods", &TableReader::counts_by_total},
        };
        for (const auto& [name, pass] : passes) {
            (this->*pass)(t);
            if (tracer_) tracer_->lines(QString::fromLatin1(name), t.read.lines);
        }
        return std::move(t.read);
    }

private:
    // Each goods row to a line, until the totals row that ends the table; the rows that are no
    // goods (numbering, headings, sums carried over, a group's merged title) are passed over.
    void read_rows(TablePassing& t) {
        TableRead& out = t.read;
        const Table& rows = *rows_;
        std::size_t i = static_cast<std::size_t>(std::max(start_, 0));
        find_label_columns();
        for (; i < rows.size(); ++i) {
            const Row& row = rows[i];
            if (is_empty(row)) continue;
            for (std::size_t k = 0; k < label_columns_.size(); ++k)
                if (const QString& c = cell(row, label_columns_[k]); !c.isEmpty()) labels_[k] = c;
            const bool under_heading = after_heading_;
            after_heading_ = false;
            align_current(row);
            if (const Totals kind = totals(row, cur_); kind != Totals::none) {
                // a subtotal of one part (a warehouse, a page) when goods follow it
                if (kind == Totals::whole || !goods_follow(rows, i + 1)) {
                    figures_of(row, out.totals);
                    break;
                }
                t.subtotals = true;
                continue;
            }
            if (is_numbering_row(row)) {
                if (looks_like_line() && holds_letter_column(row)) ++out.not_goods;
                continue;
            }
            if (const QString h = heading_of(row, static_cast<int>(i)); !h.isEmpty()) {
                open_section(t, h);
                after_heading_ = true;
                continue;
            }
            mend_spilled_words(row);
            if (get(Role::name).isEmpty()) continue;
            // a sum carried over between pages, a group's title merged across the columns
            if (is_carried(get(Role::name)) || (is_merged(static_cast<int>(i)) && get(Role::article).isEmpty() &&
                                                  get(Role::code).isEmpty() && get(Role::unit).isEmpty())) {
                if (looks_like_line()) ++out.not_goods;
                continue;
            }
            const std::size_t before = out.lines.size();
            read_row(t, row);
            if (!uncomputed_.empty()) note_uncomputed(i, out.lines, before);
            if (out.lines.size() > before) {
                t.last_line_row = i;
                note_unread_words(row, out.lines.back());
                t.facts.push_back(facts_of(row, out.lines.back(), static_cast<int>(t.headings.size()) - 1));
                t.facts.back().under_heading = under_heading;
            }
        }
        end_ = i;
    }

    void spills(TablePassing&) { spills_ = spill_columns(*rows_, start_, header_, header_texts_); }
    void groups(TablePassing& t) { t.read.not_goods += leave_out_groups(t.read.lines, t.facts); }
    void components(TablePassing& t) { t.read.components = leave_out_components(t.read.lines, t.facts, before_, &t.read.end); }
    void services(TablePassing& t) { t.read.services = leave_out_services(t.read.lines); }
    void row_numbers(TablePassing& t) { drop_row_numbers(t.read.lines); }
    void articles_cut(TablePassing& t) { doubt_articles_cut(t.read.lines, t.facts); }
    void deposits(TablePassing& t) { t.read.deposits = leave_out_deposits(t.read.lines); }

    // a price column none of whose cells gave a price
    void prices_unread(TablePassing& t) {
        if (t.prices_written && !t.prices_read)
            for (ParsedLine& l : t.read.lines)
                if (!l.doubts.contains(PRICE_UNREAD)) l.doubts << PRICE_UNREAD;
    }

    // «В том числе НДС», «Всего к оплате» in rows of their own under the one that ended the table
    void totals_below(TablePassing& t) {
        TableRead& out = t.read;
        const Table& rows = *rows_;
        int looked = 0;
        for (std::size_t i = end_ + 1; i < rows.size() && looked < TOTALS_AFTER_END; ++i) {
            const Row& row = rows[i];
            if (is_empty(row)) continue;
            ++looked;
            align_current(row);
            if (!get(Role::name).isEmpty() && !found(words::TOTALS_NAME, lowered(trim(get(Role::name))))) continue;
            if (!names_total_row(row_text(row))) continue;
            figures_of(row, out.totals);
        }
    }

    // Rows under the last goods line that hold one amount under a sum column and no goods, in words
    // no totals' rule knows («Стоимость товаров:», «Плюс НДС 22 %:»): a figure the lines' sum is, a
    // known rate of it, or it with that rate on top, is the table's total, its VAT or its payable.
    // A discount or a charge says so by its words, and so does a VAT the words state elsewhere.
    void figures_below(TablePassing& t) {
        TableRead& out = t.read;
        if (out.lines.empty() || !t.last_line_row) return;
        // where the words state the VAT, they name the figures about it
        const auto vat = [](const TotalFigure& f) { return f.kind == TotalKind::vat; };
        if (std::any_of(out.totals.begin(), out.totals.end(), vat) || std::any_of(stated_.begin(), stated_.end(), vat)) return;
        Decimal sum, slack;
        for (const ParsedLine& l : out.lines) {
            if (l.left_out) continue;
            const auto own = l.sum_net ? l.sum_net : l.sum_gross;
            if (!own) return;
            sum += *own;
            slack += line_slack(l.qty, false);
        }
        if (sum <= Decimal(0)) return;
        const Table& rows = *rows_;
        const std::size_t to = std::min(rows.size(), end_ + 1 + TOTALS_AFTER_END);
        for (std::size_t i = *t.last_line_row + 1; i < to; ++i) {
            const Row& row = rows[i];
            if (is_empty(row)) continue;
            align_current(row);
            if (!get(Role::name).isEmpty() || is_written(get(Role::qty))) continue;
            // a discount or a charge may be a rate of the goods' sum too: its words say which it is
            const QString text = row_text(row);
            if (found(words::DISCOUNT_WORDS, text) || found(words::CHARGE_WORDS, text)) continue;
            std::optional<Decimal> figure;
            int figures = 0;
            for (Role r : {Role::sum_gross, Role::sum_net, Role::sum, Role::vat_sum})
                if (const auto v = number(r).value; v && *v > Decimal(0)) figure = v, ++figures;
            if (figures != 1 || std::any_of(out.totals.begin(), out.totals.end(), [&](const TotalFigure& f) { return f.value == *figure; }))
                continue;
            std::optional<TotalKind> kind;
            if ((*figure - sum).copy_abs() <= slack) kind = TotalKind::plain;
            for (int rate : VAT_RATES) {
                if (kind) break;
                const Decimal k = Decimal(rate) * PER_CENT;
                if ((money(sum * k) - *figure).copy_abs() <= slack) kind = TotalKind::vat;
                else if ((money(sum * (Decimal(1) + k)) - *figure).copy_abs() <= slack) kind = TotalKind::gross;
            }
            if (kind) out.totals.push_back({*figure, *kind});
        }
    }

    void sections(TablePassing& t) {
        TableRead& out = t.read;
        if (t.headings.size() <= 1) return;
        // the payable total is the last one the table or, without one there, the text states
        std::vector<TotalFigure> figures;
        for (const std::vector<TotalFigure>* from : {&std::as_const(out.totals), &stated_}) {
            const auto last = std::find_if(from->rbegin(), from->rend(),
                                           [](const TotalFigure& f) { return f.kind != TotalKind::vat; });
            if (last == from->rend()) continue;
            figures.push_back(*last);
            for (const TotalFigure& f : *from)
                if (f.kind == TotalKind::vat) figures.push_back(f);
            break;
        }
        out.other_sections = mark_sections(out.lines, t.facts, t.headings, figures, t.subtotals);
    }

    enum class Totals { none, part, whole };

    // A name cell that carries a sum over between pages; most cells hold none of the words.
    static bool is_carried(const QString& name) {
        const QStringView v(name);
        if (!v.contains(u"ерен", Qt::CaseInsensitive) && !v.contains(u"родолж", Qt::CaseInsensitive) &&
            !v.contains(u"дыдущ", Qt::CaseInsensitive) &&
            !v.contains(u"ледующ", Qt::CaseInsensitive))
            return false;
        return found(words::CARRIED, lowered(trim(name)));
    }

    // The row being read would have been a line: a name and a quantity written.
    bool looks_like_line() const { return !get(Role::name).isEmpty() && is_written(get(Role::qty)); }

    // A numbering row with a capital letter over a column («А Б 1 2»), of which the rule's own
    // test knows only «А».
    static bool holds_letter_column(const Row& row) {
        return std::any_of(row.begin(), row.end(), [](const QString& c) {
            return !c.isEmpty() && c[0].unicode() >= 0x411 && c[0].unicode() <= 0x42F;
        });
    }

    // What each column that counts the goods says in the row, in the order of counts_.
    std::vector<std::optional<Decimal>> real_count_values(const Row& row) const {
        std::vector<std::optional<Decimal>> out;
        for (const CountColumn& c : counts_) {
            if (!is_real_count(c.kind)) continue;
            const auto rs = quantity_readings(cell(row, c.column + shift_), form_);
            out.push_back(rs.empty() || !is_quantity(rs.front().value) ? std::nullopt : std::optional(rs.front().value));
        }
        return out;
    }

    // `section`: the table's section the row stands in, by its headings so far.
    RowFacts facts_of(const Row& row, const ParsedLine& l, int section) const {
        RowFacts f;
        if (undecided_count_) f.counts = real_count_values(row);
        if (l.unread_qty.isEmpty() && !l.left_out) f.qty = l.qty;
        f.sum = l.sum_gross ? l.sum_gross : l.sum_net;
        f.priced = !get(Role::price).isEmpty() || !get(Role::price_gross).isEmpty();
        f.marked = !get(Role::article).isEmpty() || !get(Role::code).isEmpty() || !get(Role::unit).isEmpty();
        f.bare = !f.priced && !is_written(get(Role::sum)) && !is_written(get(Role::sum_net)) &&
                 !is_written(get(Role::sum_gross));
        for (Role r : {Role::price, Role::price_gross})
            for (int c : candidates_[index(r)]) f.bare = f.bare && !is_written(cell(row, c + shift_));
        f.section = section;
        const QString& article = get(Role::article).isEmpty() ? get(Role::code) : get(Role::article);
        f.column_article = !l.article.isEmpty() && article_search_key(article) == article_search_key(l.article);
        if (f.column_article) f.article_cut = article_cut_from_name(l);
        return f;
    }

    // A row that heads a section of the table: one text alone, with letters, spanning the columns
    // or standing in the name column or before it, and no figure. Empty for any other row.
    QString heading_of(const Row& row, int at) const {
        if (!has(Role::name)) return {};
        const QString* text = nullptr;
        int column = -1;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (row[c].isEmpty()) continue;
            if (text) return {};
            text = &row[c];
            column = static_cast<int>(c);
        }
        if (!text || (column > col_[index(Role::name)] + shift_ && !is_merged(at))) return {};
        if (std::count_if(text->begin(), text->end(), [](QChar c) { return c.isLetter(); }) < 3) return {};
        if (is_carried(*text) || is_numbering_row(row)) return {};
        // a heading begins with a word in a capital, or is a label («в том числе:»); a name
        // wrapped onto a row of its own goes on in small letters or with its code («W 712/75»)
        const QString h = squeeze_ws(trim(*text));
        const auto first = std::find_if(h.begin(), h.end(), [](QChar c) { return c.isLetterOrNumber(); });
        if (first == h.end()) return {};
        const auto word_end = std::find_if(first, h.end(), [](QChar c) { return is_space(c.unicode()); });
        const bool word = std::distance(first, word_end) >= 2 &&
                          std::none_of(first, word_end, [](QChar c) { return c.isDigit(); });
        if (!h.endsWith(u':') && !(first->isUpper() && word)) return {};
        if (is_code_note(h)) return {};
        return h;
    }

    // Columns of no role left of the names whose words stand on the first row of a group of goods
    // and nowhere under it («Отгрузка», «Возврат» in a cell merged down the group, which the file
    // gives its first row alone): each such word is the group's, down to the next.
    void find_label_columns() {
        if (!has(Role::name)) return;
        const Table& rows = *rows_;
        const std::size_t from = std::size_t(std::max(start_, 0)), to = std::min(rows.size(), from + 400);
        for (int c = 0; c < col_[index(Role::name)]; ++c) {
            if (std::any_of(header_.begin(), header_.end(), [&](const auto& e) { return e.second == c; })) continue;
            int written = 0, named = 0;
            bool words_only = true;
            for (std::size_t i = from; i < to && words_only; ++i) {
                const QString& t = cell(rows[i], c);
                if (!cell(rows[i], col_[index(Role::name)]).isEmpty()) ++named;
                if (t.isEmpty()) continue;
                ++written;
                words_only = !has_digit(t) && std::count_if(t.begin(), t.end(), [](QChar ch) { return ch.isLetter(); }) >= 3;
            }
            if (words_only && written > 0 && written * 2 <= named) label_columns_.push_back(c);
        }
        labels_.assign(label_columns_.size(), QString());
    }

    // A row that writes a code (a serial number, «S/N: ST140-0098812») and hardly a word beside it:
    // a note on the goods line above, which a section's heading, named in words, is not.
    static bool is_code_note(const QString& text) {
        int words = 0;
        bool code = false;
        for (const QString& t : split_ws(text)) {
            const bool digit = std::any_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
            const auto letters = std::count_if(t.begin(), t.end(), [](QChar c) { return c.isLetter(); });
            if (digit && letters > 0 && t.size() >= 5) code = true;
            else if (!digit) words += static_cast<int>(letters);
        }
        return code && words < 6;
    }

    // A heading opens a section once goods stand under the one before; headings one over another
    // give the last one's words.
    static void open_section(TablePassing& t, const QString& heading) {
        if (!t.facts.empty() && t.facts.back().section == static_cast<int>(t.headings.size()) - 1) t.headings.push_back(heading);
        else t.headings.back() = heading;
    }

    // Where no line's own sum told which column counts the goods, the table's total does: the
    // column whose counts times the prices give it. Else the best column counts, and a line it
    // gives 0 is not goods.
    void counts_by_total(TablePassing& t) {
        TableRead& out = t.read;
        const std::vector<RowFacts>& facts = t.facts;
        const std::size_t n = std::min(out.lines.size(), facts.size());
        if (real_counts() < 2 || std::none_of(facts.begin(), facts.begin() + static_cast<std::ptrdiff_t>(n),
                                              [](const RowFacts& f) { return !f.counts.empty(); }))
            return;
        std::vector<TotalFigure> totals = out.totals;
        totals.insert(totals.end(), stated_.begin(), stated_.end());
        const auto count_of = [&](std::size_t i, int k) {
            return facts[i].counts.empty() ? out.lines[i].qty : facts[i].counts[std::size_t(k)].value_or(Decimal(0));
        };
        const Decimal slack = line_slack(Decimal(static_cast<long long>(n)), true);
        const auto gives_total = [&](int k) {
            for (bool with_vat : {true, false}) {
                Decimal s;
                for (std::size_t i = 0; i < n; ++i) {
                    const ParsedLine& l = out.lines[i];
                    if (l.unread_qty.isEmpty() && !l.left_out) s += money(count_of(i, k) * l.price(with_vat));
                }
                for (const TotalFigure& f : totals)
                    if ((f.kind == TotalKind::plain || f.kind == (with_vat ? TotalKind::gross : TotalKind::net)) &&
                        (f.value - s).copy_abs() <= slack)
                        return true;
            }
            return false;
        };
        int chosen = -1;  // none: the document's total does not tell
        for (int k = 0; k < real_counts() && !totals.empty(); ++k) {
            if (!gives_total(k)) continue;
            if (chosen >= 0) {
                chosen = -1;  // two columns give it
                break;
            }
            chosen = k;
        }
        std::size_t w = 0;
        for (std::size_t i = 0; i < out.lines.size(); ++i) {
            ParsedLine& l = out.lines[i];
            if (i < n && !facts[i].counts.empty()) {
                const Decimal q = count_of(i, std::max(chosen, 0));
                if (q <= Decimal(0)) {
                    ++out.zero_qty;
                    continue;
                }
                l.qty = q;
                if (chosen >= 0) l.doubts.removeIf([](const QString& d) { return d.startsWith(COUNTS_DIFFER.left(12)); });
            }
            if (w != i) out.lines[w] = std::move(out.lines[i]);
            ++w;
        }
        out.lines.resize(w);
    }

    static bool is_empty(const Row& row) {
        return std::all_of(row.begin(), row.end(), [](const QString& c) { return c.isEmpty(); });
    }

    static QString row_text(const Row& row) {
        QStringList parts;
        for (const QString& c : row)
            if (!c.isEmpty()) parts << c;
        return lowered(parts.join(u' '));
    }

    // A minus before a number, in any of the forms typesetting gives it, or a sum in brackets.
    static bool written_negative(const QString& text) {
        qsizetype a = 0, b = text.size();
        while (a < b && is_space(text[a].unicode())) ++a;
        while (b > a && is_space(text[b - 1].unicode())) --b;
        if (b - a < 2) return false;
        const char16_t c = text[a].unicode();
        const bool minus = c == u'-' || c == 0x2212 || c == 0x2012 || c == 0x2013 || c == 0x2014 || c == 0xFE63 || c == 0xFF0D;
        if (minus) {
            for (qsizetype k = a + 1; k < b; ++k) {
                if (text[k].isDigit()) return true;
                if (!is_space(text[k].unicode())) return false;
            }
            return false;
        }
        return c == u'(' && text[b - 1] == u')' && text[a + 1].isDigit();
    }

    // A line that gives goods back: a minus in its quantity or its sum, or «Возврат» in the row.
    bool is_return(const Row& row, const QString& qty_cell) const {
        if (written_negative(qty_cell)) return true;
        for (Role r : {Role::sum, Role::sum_net, Role::sum_gross})
            if (written_negative(get(r))) return true;
        if (std::any_of(labels_.begin(), labels_.end(), [](const QString& l) { return says_return(l); })) return true;
        return std::any_of(row.begin(), row.end(), [](const QString& c) {
            return c.size() >= words::RETURN_WORD.size() && (c.contains(u"озврат") || c.contains(u"ОЗВРАТ")) && says_return(c);
        });
    }

    void read_row(TablePassing& t, const Row& row) {
        std::vector<ParsedLine>& out = t.read.lines;
        undecided_count_ = false;
        const QString& qty_cell = get(Role::qty);
        note_prices(t, row);
        // shown for the user to see, left out of the receipt unless ticked
        if (is_written(qty_cell) && is_return(row, qty_cell)) {
            ParsedLine l = unread(qty_cell, RETURN_DOUBT);
            l.left_out = true;
            l.aside = ParsedLine::Aside::returned;
            out.push_back(std::move(l));
            return;
        }
        std::vector<Reading> qs = quantity_readings(qty_cell, form_);
        // another column counts the goods where this one is empty or 0: the line's sum decides
        if (real_counts() > 1 && !std::any_of(qs.begin(), qs.end(), [](const Reading& q) { return q.value > Decimal(0); })) {
            std::vector<Reading> others;
            other_counts(row, others);
            if (!others.empty()) {
                if (confirmed(row, others)) {
                    out.push_back(line(row, others, {}, false));
                } else if (!has(Role::sum) && !has(Role::sum_net) && !has(Role::sum_gross)) {
                    // no sum of its own: the document's total tells which count is the line's
                    out.push_back(line(row, others, {}, false));
                    undecided_count_ = true;
                } else {
                    ++t.read.zero_qty;  // ordered, not delivered
                }
                return;
            }
        }
        QString two_ways;
        if (qs.size() == 1) two_ways = second_reading(qty_cell, qs);
        if (qs.empty()) {
            // A quantity that cannot be read is shown to the user, never dropped: unless the row
            // is a header repeated over the next part or page.
            if (is_written(qty_cell) && !is_header_row(row)) out.push_back(unread(qty_cell, {}));
            else if (!is_written(qty_cell)) note_charge_row(t.read.charges);
            return;
        }
        if (!is_quantity(qs.front().value)) {
            out.push_back(unread(qty_cell, NUMBER_OUT.arg(qty_cell)));
            return;
        }
        qs.erase(std::remove_if(qs.begin(), qs.end(),
                                [](const Reading& q) { return !is_quantity(q.value) || q.value <= Decimal(0); }),
                 qs.end());
        // no quantity (0, or a minus): shown for the user to complete, never dropped
        if (qs.empty()) {
            if (!is_header_row(row)) out.push_back(unread(qty_cell, {}));
            return;
        }
        out.push_back(line(row, qs, two_ways));
    }

    // A row of no quantity that bills a delivery or a service as a sum («Организация доставки
    // груза» … 600,00): no goods, but a charge the totals count.
    void note_charge_row(std::vector<StatedFigure>& charges) const {
        if (!found(words::CHARGE_NAME, lowered(get(Role::name)))) return;
        for (Role r : {Role::sum_gross, Role::sum, Role::sum_net})
            if (const auto v = number(r).value; v && *v > Decimal(0)) {
                charges.push_back({StatedFigure::Kind::charge, *v, squeeze_ws(trim(get(Role::name)))});
                return;
            }
    }

    // A goods row with a formula the file keeps without its value, in a column read: its line says
    // so, and a quantity that is such a formula leaves a line to complete.
    void note_uncomputed(std::size_t row, std::vector<ParsedLine>& out, std::size_t before) const {
        const auto [from, to] = uncomputed_.equal_range(static_cast<int>(row));
        for (auto it = from; it != to; ++it) {
            const UncomputedCell& u = it->second;
            const bool read = std::any_of(header_.begin(), header_.end(), [&](const auto& e) { return e.second + shift_ == u.col; });
            if (!read) continue;
            if (out.size() == before) {
                if (!has(Role::qty) || u.col != col_[index(Role::qty)] + shift_) continue;
                out.push_back(unread(FORMULA.arg(u.name), {}));
            }
            const QString doubt = NOT_COMPUTED.arg(u.name);
            if (!out.back().doubts.contains(doubt)) out.back().doubts << doubt;
        }
    }

    // The decimal-comma reading of «1,500» beside its thousands one, where the document does not
    // tell which it writes; empty otherwise.
    QString second_reading(const QString& cell, std::vector<Reading>& qs) const {
        if (!unsure_commas_ || number_shape(trim(cell)) != NumberShape::either) return {};
        if (const auto v = read_number(cell, NumberForm::english)) {
            qs.push_back({*v, qs.front().unit});
            return cell;
        }
        return {};
    }

    // The readings of the other columns that count the goods, each with the pack's unit where it
    // counts packs; and the pieces, packs × the pack's size.
    void other_counts(const Row& row, std::vector<Reading>& out) const {
        std::optional<Decimal> size, packs;
        for (const CountColumn& c : counts_) {
            const QString& text = cell(row, c.column + shift_);
            const auto rs = quantity_readings(text, form_);
            if (rs.empty() || !is_quantity(rs.front().value) || rs.front().value <= Decimal(0)) continue;
            if (c.kind == Count::pack_size) {
                if (!size) size = rs.front().value;
                continue;
            }
            if (!packs) packs = rs.front().value;
            if (c.column == col_[index(Role::qty)]) continue;
            out.push_back({rs.front().value, pack_size_ ? c.unit : QString()});
        }
        if (size && packs && *size > Decimal(1) && is_quantity(*size * *packs)) out.push_back({*size * *packs, {}});
    }

    // Whether one of the readings times a price gives one of the line's sums.
    bool confirmed(const Row& row, const std::vector<Reading>& qs) const {
        std::vector<Decimal> sums;
        for (Role r : {Role::sum, Role::sum_net, Role::sum_gross})
            if (const auto v = number(r).value; v && !v->is_zero()) sums.push_back(*v);
        for (const Reading& q : qs)
            for (Role r : {Role::price, Role::price_gross})
                for (int c : candidates_[index(r)])
                    if (const auto p = figure(cell(row, c + shift_)).value)
                        if (std::any_of(sums.begin(), sums.end(), [&](const Decimal& s) { return figures_agree(q.value * *p, s, q.value); }))
                            return true;
        return false;
    }

    // Whether the table's price columns are written in this row, and read.
    void note_prices(TablePassing& t, const Row& row) const {
        for (Role r : {Role::price, Role::price_gross})
            for (int c : candidates_[index(r)]) {
                t.prices_written = true;
                if (!t.prices_read && figure(cell(row, c + shift_)).value) t.prices_read = true;
            }
    }

    ParsedLine unread(const QString& qty_cell, const QString& doubt) const {
        ParsedLine l = base_line();
        l.unread_qty = qty_cell;
        if (!doubt.isEmpty()) l.doubts << doubt;
        // without a quantity only the unit prices say anything
        const Prices p = prices_of(std::nullopt, number(Role::price), number(Role::price_gross), {}, {}, {});
        if (p.net && is_amount(*p.net)) l.price_net = money(*p.net);
        if (p.gross && is_amount(*p.gross)) l.price_gross = money(*p.gross);
        for (const QString& d : p.doubts)
            if (!l.doubts.contains(d)) l.doubts << d;
        return l;
    }

    // The role of the row's cell `j` under the current shift; none for a column of no role.
    std::optional<Role> role_at(int j) const {
        for (const auto& [r, c] : header_)
            if (c + shift_ == j) return r;
        return std::nullopt;
    }

    static bool is_word(QStringView w) {
        return w.size() >= 2 && std::all_of(w.begin(), w.end(), [](QChar c) { return c.isLetter() || c == u'-'; }) &&
               w.front().isLetter();
    }
    static bool is_cyrillic(QChar c) { return c.unicode() >= 0x400 && c.unicode() < 0x500; }

    // A text's words set past its column's edge stand at the start of the next column's cell: a
    // name's last words before the code («подкрылка RKC-8912»), a name's or brand's before the
    // quantity («газомасляный 2»); or a name's first word in a column of no role just before it,
    // the name's own cell then starting in lower case. They go back to the text they continue.
    void mend_spilled_words(const Row& row) {
        take_spilled_columns(row);
        for (Role r : {Role::article, Role::code})
            if (const int c = split_head_[index(r)]; c >= 0) {
                const QString& head = cell(row, c + shift_);
                QString& value = cur_[index(r)];
                if (!head.isEmpty()) value = trim(head + u' ' + value);
            }
        if (!has(Role::name)) return;
        const int name_at = col_[index(Role::name)] + shift_;
        QString& name = cur_[index(Role::name)];
        if (has(Role::qty)) {
            QString& qty = cur_[index(Role::qty)];
            if (!qty.isEmpty() && qty.front().isLetter()) {
                const QStringList tokens = split_ws(qty);
                qsizetype k = 0;
                while (k < tokens.size() && is_word(tokens[k]) && !found(words::UNIT_WORD_WHOLE, tokens[k])) ++k;
                const QString rest = QStringList(tokens.mid(k)).join(u' ');
                const auto left = role_at(col_[index(Role::qty)] + shift_ - 1);
                if (k > 0 && k < tokens.size() && (left == Role::name || left == Role::brand) && read_amount(rest, form_)) {
                    QString& to = cur_[index(*left)];
                    to = trim(to + u' ' + QStringList(tokens.mid(0, k)).join(u' '));
                    qty = rest;
                }
            }
        }
        for (Role r : {Role::article, Role::code}) {
            if (!has(r) || col_[index(r)] + shift_ != name_at + 1 || name.isEmpty()) continue;
            QString& cell = cur_[index(r)];
            if (cell.isEmpty() || !(cell.front().isLower() || cell.front().isDigit())) continue;
            // no article writes Cyrillic: the words up to the last that does are the name's
            const QStringList tokens = split_ws(cell);
            qsizetype k = 0;
            for (qsizetype i = 0; i + 1 < tokens.size(); ++i)
                if (std::any_of(tokens[i].begin(), tokens[i].end(), [](QChar c) { return is_cyrillic(c); })) k = i + 1;
            if (k == 0) continue;
            name = trim(name + u' ' + QStringList(tokens.mid(0, k)).join(u' '));
            cell = QStringList(tokens.mid(k)).join(u' ');
        }
        // of no role, and of no header or before a name that starts in lower case
        const QString& before = cell(row, name_at - 1);
        const int before_col = name_at - 1 - shift_;
        const bool headerless = shift_ == 0 && before_col >= 0 && std::size_t(before_col) < headerless_.size() &&
                                headerless_[std::size_t(before_col)];
        if (name_at > 0 && !name.isEmpty() && !before.isEmpty() && before.front().isUpper() && is_cyrillic(before.front()) &&
            (name.front().isLower() || headerless) && !role_at(name_at - 1) &&
            std::none_of(spills_.begin(), spills_.end(), [&](const SpillColumn& s) { return s.column == before_col; })) {
            const QStringList a = before.split(u'\n'), b = name.split(u'\n');
            QStringList lines;
            for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
                lines << trim((i < a.size() ? a[i] : QString()) + u' ' + (i < b.size() ? b[i] : QString()));
            name = lines.join(u'\n');
        }
    }

    // The words of columns that hold no field of their own go to the field they continue; a row's
    // number glued to the next column's text comes off it.
    void take_spilled_columns(const Row& row) {
        for (const SpillColumn& s : spills_) {
            const QString& words = cell(row, s.column + shift_);
            const auto r = role_at(s.into + shift_);
            if (words.isEmpty() || !r) continue;
            QString& value = cur_[index(*r)];
            value = s.after ? joined_lines(value, words) : joined_lines(words, value);
        }
        if (two_headed_ && !has(two_headed_ == Role::article ? Role::brand : Role::article))
            if (const auto ab = article_then_brand(cur_[index(*two_headed_)])) {
                cur_[index(Role::article)] = ab->first;
                cur_[index(Role::brand)] = ab->second;
            }
        if (has(Role::unit) && get(Role::unit).isEmpty())
            for (int c : other_units_)
                if (const QString& u = cell(row, c + shift_); found(words::UNIT_WORD_WHOLE, trim(u).remove(u'.'))) {
                    cur_[index(Role::unit)] = u;
                    break;
                }
        if (has(Role::unit) && get(Role::unit).isEmpty())
            if (const auto r = role_at(col_[index(Role::unit)] + shift_ + 1))
                if (const auto uf = unit_then_figure(cur_[index(*r)])) {
                    cur_[index(Role::unit)] = uf->first;
                    cur_[index(*r)] = uf->second;
                }
        if (has(Role::name) && has(Role::brand) && col_[index(Role::brand)] == col_[index(Role::name)] + 1)
            if (const auto over = digits_run_over(get(Role::name), get(Role::brand))) {
                cur_[index(Role::name)] = over->first;
                cur_[index(Role::brand)] = over->second;
            }
        if (!has(Role::num)) return;
        QString& num = cur_[index(Role::num)];
        const std::optional<long long> previous = last_num_;
        last_num_.reset();
        if (num.isEmpty()) {
            if (const auto r = role_at(col_[index(Role::num)] + shift_ + 1); r && r != Role::num)
                if (const auto rest = without_glued_number(cur_[index(*r)], previous)) {
                    cur_[index(*r)] = *rest;
                    num = QString::number(*previous + 1);
                }
            return;  // a number taken off a text is no step of the column's own run
        }
        bool whole = false;
        if (const long long n = trim(num).toLongLong(&whole); whole && n >= 0 && n < 1000000000) last_num_ = n;
    }

    // A word of the row that landed in no field of its line is named on it.
    void note_unread_words(const Row& row, ParsedLine& l) const {
        // each cell comes once, and no other doubt names a word unread
        for (const QString& c : unread_cells(row, shift_, header_, header_texts_, spills_, col_[index(Role::name)]))
            l.doubts << unread_words_doubt(c);
    }

    // Whether a goods row comes before the end of the table or the document's last totals row.
    // Worked out once for every row from the table's end up: a long run of subtotals is looked
    // through once, not again from each of them.
    bool goods_follow(const Table& rows, std::size_t from) {
        if (follow_.empty()) {
            follow_.assign(rows.size() + 1, false);
            Values v;
            for (std::size_t i = rows.size(); i-- > from;) {
                const Row& row = rows[i];
                bool goods = follow_[i + 1];
                if (!is_empty(row)) {
                    align(row, v);
                    if (const Totals t = totals(row, v); t != Totals::none) {
                        if (t == Totals::whole) goods = false;
                    } else {
                        const auto qty = read_amount(v[index(Role::qty)], form_);
                        if (qty && *qty > Decimal(0) && !v[index(Role::name)].isEmpty() && !is_numbering_row(row))
                            goods = true;
                    }
                }
                follow_[i] = goods;
            }
        }
        return from < follow_.size() && follow_[from];
    }

    // A row one of whose cells is a quantity header: the header again, or its second storey.
    static bool is_header_row(const Row& row) {
        return std::any_of(row.begin(), row.end(),
                           [](const QString& c) { return !c.isEmpty() && role_of_cell(c) == Role::qty; });
    }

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

    int hits(const Row& row, int d) const {
        int n = 0;
        for (const auto& [r, j] : header_)
            if (!cell(row, j + d).isEmpty()) ++n;
        return n;
    }

    // A row of an unruled PDF may stand a column or two off its header: take the shift under which
    // most header columns have a value. A row already whole where it stands keeps its place, so
    // that columns of dashes cannot pull a sound row aside.
    int shift_of(const Row& row) const {
        if (has(Role::name) && has(Role::qty) && !cell(row, col_[index(Role::name)]).isEmpty()) {
            const auto q = read_number(cell(row, col_[index(Role::qty)]), form_);
            if (q && *q > Decimal(0)) return 0;
        }
        int best = 0, best_hits = -1;
        for (int d : SHIFTS) {
            const int h = hits(row, d);
            if (h > best_hits) best = d, best_hits = h;
        }
        return best;
    }

    // The row being read: its values and its shift.
    void align_current(const Row& row) {
        shift_ = shift_of(row);
        align(row, cur_);
    }
    void align(const Row& row, Values& values) const {
        const int d = shift_of(row);
        for (QString& v : values) v.clear();
        for (const auto& [r, j] : header_) values[index(r)] = cell(row, j + d);
    }

    // A totals row: the rule's words with nothing under the name column, or a name cell that is
    // itself «Итого» or «Всего».
    Totals totals(const Row& row, const Values& values) const {
        // every alternative holds «итого» or «всего», so a cell of the row holds a г
        const bool worded =
            std::any_of(row.begin(), row.end(), [](const QString& c) { return c.contains(u'г') || c.contains(u'Г'); });
        // the document's sum in words («… на сумму: Семь тысяч рублей 85 копеек») closes its goods,
        // whatever column its words and kopecks fall in
        if (std::any_of(row.begin(), row.end(), [](const QString& c) { return c.contains(QStringLiteral("рубл"), Qt::CaseInsensitive); }) &&
            amount_in_words(row_text(row)))
            return Totals::whole;
        if (!worded) return Totals::none;
        const QString& name = values[index(Role::name)];
        if (!name.isEmpty() && !found(words::TOTALS_NAME, lowered(trim(name)))) return Totals::none;
        const QString text = row_text(row);
        if (name.isEmpty() && !found(words::TOTALS_ROW, text)) return Totals::none;
        return text.contains(words::WHOLE_TOTAL) ? Totals::whole : Totals::part;
    }

    // The figures of a totals row under the sum columns; a row of one figure says by its words
    // what it is («В том числе НДС», «Всего к оплате»).
    void figures_of(const Row& row, std::vector<TotalFigure>& out) const {
        std::vector<TotalFigure> got;
        for (const auto& [r, kind] : {std::pair{Role::sum_gross, TotalKind::gross}, {Role::sum_net, TotalKind::net},
                                      {Role::sum, TotalKind::plain}, {Role::vat_sum, TotalKind::vat}}) {
            // a rate («22%:») standing in a sum's column names the figure beside it
            QString cell = trim(get(r));
            while (cell.endsWith(u':')) cell.chop(1);
            if (cell.endsWith(u'%')) continue;
            // so does a label's number («Включая НДС (22%):» over the VAT column): it is no money
            if (cell.contains(u'%') || money_amounts(cell, form_).empty()) continue;
            const auto v = read_amount(get(r), form_);
            if (v && is_amount(*v) && !v->is_zero()) got.push_back({*v, kind});
        }
        if (got.size() == 1) {
            if (const TotalKind k = total_kind(row_text(row)); k != TotalKind::plain) got.front().kind = k;
        }
        out.insert(out.end(), got.begin(), got.end());
    }

    // The row's value under the role after its shift; empty when it has none.
    const QString& get(Role r) const { return cur_[index(r)]; }

    // A money cell read within the store's bounds.
    Figure figure(const QString& text) const {
        if (text.isEmpty()) return {};
        const auto v = read_amount(text, form_);
        if (!v) return {std::nullopt, has_digit(text) && is_written(text) ? NUMBER_UNREAD.arg(text) : QString()};
        if (!is_amount(*v)) return {std::nullopt, NUMBER_OUT.arg(text)};
        if (unsure_commas_ && number_shape(trim(text)) == NumberShape::either)
            if (const auto e = read_number(text, NumberForm::english))
                return {v, NUMBER_TWO_WAYS.arg(trim(text), fmt_num(*v), fmt_num(*e))};
        return {v};
    }
    Figure number(Role r) const { return figure(get(r)); }

    ParsedLine base_line() const {
        QString name_cell = get(Role::name);
        QString article_value = get(Role::article);
        // one column of the article and the name, as its header names them: a tab parts them
        if (name_holds_article_ && article_value.isEmpty())
            if (const qsizetype tab = name_cell.indexOf(u'\t'); tab > 0) {
                article_value = trim(name_cell.left(tab));
                name_cell = trim(name_cell.mid(tab + 1));
            }
        QString code = without_text_mark(trim(get(Role::code)));
        code.remove(u'\n');
        // the code serves as the article where the row has none, and as one more beside it
        NameParts parts = split_name(name_cell, article_value.isEmpty() ? get(Role::code) : article_value, get(Role::brand), false);
        if (!article_value.isEmpty() && !code.isEmpty() && article_search_key(code) != article_search_key(parts.article)) parts.alt_articles << code;

        ParsedLine l{parts.name};
        l.article = parts.article;
        l.alt_articles = parts.alt_articles;
        l.brand = parts.brand;
        l.qty = Decimal(0);
        l.unit = unit({});
        l.raw_name = name_cell.contains(u'\n') ? QString(name_cell).replace(u'\n', u' ') : name_cell;
        return l;
    }

    // The line of a goods row: of its quantity's readings and its price columns, those whose
    // product gives the line's own sum.
    // `own`: the readings are the quantity cell's, and the other count columns are read too.
    ParsedLine line(const Row& row, std::vector<Reading> qs, const QString& two_ways, bool own = true) {
        const std::size_t own_readings = own ? qs.size() : 0;
        if (own && counts_.size() > 1) other_counts(row, qs);
        const Figure s_any = number(Role::sum), s_net = number(Role::sum_net), s_gross = number(Role::sum_gross);
        std::vector<Decimal> sums;
        for (const Figure* f : {&s_any, &s_net, &s_gross})
            if (f->value) sums.push_back(*f->value);

        std::size_t q_at = 0;
        std::optional<Figure> price, price_g;
        bool decided = false;
        for (std::size_t k = 0; k < qs.size() && !decided && !sums.empty(); ++k) {
            for (Role r : {Role::price, Role::price_gross}) {
                for (int c : candidates_[index(r)]) {
                    const Figure f = figure(cell(row, c + shift_));
                    if (!f.value) continue;
                    const Decimal product = qs[k].value * *f.value;
                    if (!std::any_of(sums.begin(), sums.end(), [&](const Decimal& s) { return figures_agree(product, s, qs[k].value); }))
                        continue;
                    q_at = k;
                    (r == Role::price ? price : price_g) = f;
                    decided = true;
                    break;
                }
                if (decided) break;
            }
        }
        // of two readings of the quantity alone, the one the sum gives with the price
        const Reading& q = qs[q_at];
        ParsedLine l = base_line();
        l.qty = q.value;
        l.unit = unit(q.unit);
        if (q_at >= own_readings && !q.unit.isEmpty()) {
            l.unit = q.unit;  // packs counted beside the pack's size
        } else if (q_at < own_readings) {
            // a count of packs: the pack is the unit beside the pack's size, or where nothing else
            // names one
            const CountColumn* c = count_at(col_[index(Role::qty)]);
            if (c && !c->unit.isEmpty() && (pack_size_ || (q.unit.isEmpty() && unit_of_column().isEmpty()))) l.unit = c->unit;
        }
        if (!decided && own && real_counts() > 1) {
            QStringList seen;
            for (const auto& v : real_count_values(row)) {
                const QString t = v ? fmt_num(*v) : QStringLiteral("—");
                if (!seen.contains(t)) seen << t;
            }
            if (seen.size() > 1) {
                l.doubts << COUNTS_DIFFER.arg(seen.join(QStringLiteral(" / ")));
                undecided_count_ = true;
            }
        }
        // a unit column whose cell gave none: the default unit stands, and the line says so
        if (has(Role::unit) && q.unit.isEmpty() && unit_of_column().isEmpty() && l.unit == unit(q.unit))
            l.doubts << UNIT_UNREAD;
        if (!price) price = number(Role::price);
        if (!price_g) price_g = number(Role::price_gross);
        if (!decided && own_readings > 1 && !two_ways.isEmpty())
            l.doubts << NUMBER_TWO_WAYS.arg(trim(two_ways), fmt_num(qs[0].value), fmt_num(qs[1].value));

        // A bill with a discount column charges its sum, not the price before the discount.
        bool charged = false;
        if (!decided && discount_ && (price->value || price_g->value)) {
            const bool net_price = price->value && (price_g->value || has(Role::vat_sum) || has(Role::sum_gross));
            std::optional<Decimal> s;
            if (price->value) s = net_price ? (s_net.value ? s_net.value : s_any.value) : (s_any.value ? s_any.value : s_gross.value);
            else s = s_gross.value ? s_gross.value : s_any.value;
            if (s) {
                (price->value ? price : price_g) = Figure{*s / q.value};
                charged = true;
            }
        }

        Prices p = prices_of(q.value, *price, *price_g, s_any, s_net, s_gross);
        for (const Figure* f : std::initializer_list<const Figure*>{&*price, &*price_g, &s_any, &s_net, &s_gross}) {
            // a reading the line's sum confirms is no doubt
            if (f->doubt.isEmpty() || l.doubts.contains(f->doubt)) continue;
            if (decided && f->doubt.startsWith(TWO_WAYS_START)) continue;
            l.doubts << f->doubt;
        }
        for (const QString& d : p.doubts)
            if (!l.doubts.contains(d)) l.doubts << d;
        if (p.net) l.price_net = money(*p.net);
        if (p.gross) l.price_gross = money(*p.gross);
        l.net_rounded = p.net_quotient || charged;
        l.gross_rounded = p.gross_quotient || charged;
        // the line's own sums, for the review to hold quantity × price against
        l.sum_net = s_net.value;
        l.sum_gross = s_gross.value;
        if (s_any.value) {
            if (p.price_is_net || vat_in_price_ == false) {
                if (!l.sum_net) l.sum_net = s_any.value;
            }
            if (!p.price_is_net || vat_in_price_ == false) {
                if (!l.sum_gross) l.sum_gross = s_any.value;
            }
        }
        l.vat_rate = p.rate;
        price_per_units(l);
        return l;
    }

    // A price stated for several units: the price of one, and a unit «100 шт» without its number.
    void price_per_units(ParsedLine& l) const {
        if (prices_for_units(l, per_units_, get(Role::unit), get(Role::name)))
            l.unit = unit(QString()).remove(QRegularExpression(QStringLiteral("^\\d+\\s*")));
    }

    // The unit column's as a narrow column shows it: a word wrapped over lines («ком-» «пл»)
    // is one, and a code of the classifier alone is its unit; empty when it says none.
    QString unit_of_column() const {
        QString u = get(Role::unit);
        if (u.contains(u'\n')) {
            QStringList parts = u.split(u'\n');
            for (QString& p : parts) {
                p = trim(p);
                if (p.endsWith(u'-')) p.chop(1);
            }
            u = parts.join(QString());
        }
        u = trim(u);
        if (!u.isEmpty() && std::all_of(u.begin(), u.end(), [](QChar c) { return c.isDigit(); })) {
            for (const auto& [code, name] : words::UNIT_CODES)
                if (u == QStringView(code)) return QString::fromUtf16(name);
            return {};
        }
        while (u.endsWith(u'.')) u.chop(1);
        return std::any_of(u.begin(), u.end(), [](QChar c) { return c.isLetter(); }) ? u : QString();
    }

    // The unit column's, else the one written after the quantity («2,5 л.»), else "шт".
    QString unit(const QString& qty_unit) const {
        QString u = unit_of_column();
        if (u.isEmpty()) u = qty_unit;
        if (u.isEmpty()) u = DEFAULT_UNIT;
        u = trim(u);
        while (u.endsWith(u'.')) u.chop(1);
        u = u.toLower();
        return u.isEmpty() ? DEFAULT_UNIT : u;
    }

    Prices prices_of(const std::optional<Decimal>& qty_read, const Figure& price_f, const Figure& price_g_f,
                     const Figure& s_any_f, const Figure& s_net_f, const Figure& s_gross_f) const {
        const PriceCells cells{get(Role::vat_rate), get(Role::vat_sum), get(Role::sum), get(Role::sum_net), get(Role::sum_gross),
                               get(Role::qty)};
        const PriceTerms terms{vat_in_price_, form_, per_units_, discount_, has(Role::vat_sum), has(Role::sum_gross)};
        return line_prices(qty_read, price_f, price_g_f, s_any_f, s_net_f, s_gross_f, cells, terms);
    }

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

}  // namespace

bool is_return(const ParsedLine& line) { return line.left_out && line.aside == ParsedLine::Aside::returned; }

std::vector<ParsedLine> parse_table(const Table& rows, const Roles& roles, int start, std::optional<bool> vat_in_price) {
    return read_goods_table(rows, roles, start, vat_in_price, {}).lines;
}

TableRead read_goods_table(const Table& rows, const Roles& roles, int start, std::optional<bool> vat_in_price,
                           const TableContext& context) {
    return TableReader(roles, vat_in_price, context).read(rows, start);
}

}  // namespace malvek
