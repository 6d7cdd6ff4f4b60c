/*
 * Reads the goods rows of one table into lines with quantity, unit, prices and sums, and attaches
 * a doubt wherever a figure or word could not be settled. A TableReader serves one table: read
 * runs a fixed list of passes over a shared TablePassing, and read_rows among them walks the rows.
 * For each row it aligns the current cells, mends words that strayed into other columns, and lets
 * read_row choose between a full line, an unread one and none. The current row lives in members
 * (cur_, shift_, undecided_count_), so the helpers that take no row are valid only while that row
 * is being handled.
 */
#include "app/importer/recognise/table_reader.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/importer/recognise/figures.h"
#include "app/importer/recognise/trace.h"
#include "app/importer/recognise/vocabulary.h"

namespace malvek {

namespace {

const QString DEFAULT_UNIT = QStringLiteral("шт");

const QString RETURN_DOUBT = QStringLiteral(
    "Возврат или количество с минусом — это не приход: строка не отмечена. Отметьте её, только если товар пришёл.");

const QString NUMBER_UNREAD = QStringLiteral("Число не прочитано: %1");
const QString NUMBER_TWO_WAYS = QStringLiteral("Число «%1» можно прочесть как %2 и как %3 — проверьте");
// Must go on beginning with TWO_WAYS_START: line() knows this doubt by that prefix and drops it
// once the sum has settled the reading.
const QString TWO_WAYS_START = QStringLiteral("Число «");
const QString NOT_COMPUTED = QStringLiteral("Формула в ячейке %1 записана без значения — проверьте число");
const QString FORMULA = QStringLiteral("формула %1");
// Spells out the default unit, so it has to change together with DEFAULT_UNIT.
const QString UNIT_UNREAD = QStringLiteral("Единица измерения не прочитана — указана «шт», проверьте");

}  // namespace

TableReader::TableReader(const Roles& roles, std::optional<bool> vat_in_price, const TableContext& ctx)
    : TableColumns(roles, ctx), tracer_(ctx.tracer), stated_(ctx.stated), vat_in_price_(vat_in_price), form_(ctx.form),
      unsure_commas_(ctx.unsure_commas), before_(ctx.before) {
    // Keyed by row and looked up with equal_range, since one row can hold several such formulas.
    if (ctx.uncomputed)
        for (const UncomputedCell& u : *ctx.uncomputed) uncomputed_.emplace(u.row, u);
}

// The table is only borrowed through rows_, so it has to outlive the call.
TableRead TableReader::read(const Table& rows, int start) {
    rows_ = &rows;
    start_ = start;
    TablePassing t;
    // The start is held between 0 and the number of rows, or the unsigned subtraction would wrap:
    // with 10 rows and a start of 12 it reserves 10 - 10 = 0.
    t.read.lines.reserve(rows.size() - std::min<std::size_t>(rows.size(), std::size_t(std::max(start, 0))));
    using Pass = void (TableReader::*)(TablePassing&);
    // The order matters. Spill columns come before read_rows, which mends each row by them; the
    // passes after it work on the lines and facts it leaves in TablePassing.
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
    // The result is a member of a local, which is not moved on return by itself; without std::move
    // all the lines would be copied.
    return std::move(t.read);
}

void TableReader::read_rows(TablePassing& t) {
    TableRead& out = t.read;
    const Table& rows = *rows_;
    std::size_t i = static_cast<std::size_t>(std::max(start_, 0));
    find_label_columns();
    for (; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (is_empty(row)) continue;
        // A label holds for the rows below until another is written: a blank cell leaves the last
        // one standing.
        for (std::size_t k = 0; k < label_columns_.size(); ++k)
            if (const QString& c = cell(row, label_columns_[k]); !c.isEmpty()) labels_[k] = c;
        // The flag is taken and cleared at once, so only the next non-empty row after a heading
        // counts as under it. Empty rows are skipped above and do not use it up.
        const bool under_heading = after_heading_;
        after_heading_ = false;
        align_current(row);
        if (const Totals kind = totals(row, cur_); kind != Totals::none) {
            // a subtotal of one part (a warehouse, a page) when goods follow it
            if (kind == Totals::whole || !goods_follow(rows, i + 1)) {
                // Leaving the loop here keeps i on the totals row, which becomes end_: the goods
                // end before it.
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
        // Done only after the checks for totals, numbering and headings, which therefore see the
        // cells as aligned, and before the first look at the name, which may itself be mended
        // here.
        mend_spilled_words(row);
        if (get(Role::name).isEmpty()) continue;
        // a sum carried over between pages, a group's title merged across the columns
        if (is_carried(get(Role::name)) || (is_merged(static_cast<int>(i)) && get(Role::article).isEmpty() &&
                                              get(Role::code).isEmpty() && get(Role::unit).isEmpty())) {
            if (looks_like_line()) ++out.not_goods;
            continue;
        }
        // read_row adds one line at most, and note_uncomputed adds one only if read_row added
        // none. Comparing with this size thus tells whether the row gave a line, and since each
        // such row also gets one entry in t.facts, the lines and facts run in step.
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
    // The totals row that stopped the reading, or the size of the table if none did.
    end_ = i;
}

std::vector<std::optional<Decimal>> TableReader::real_count_values(const Row& row) const {
    std::vector<std::optional<Decimal>> out;
    for (const CountColumn& c : counts_) {
        if (!is_real_count(c.kind)) continue;
        const auto rs = quantity_readings(cell(row, c.column + shift_), form_);
        // A count that cannot be used still takes its place as an empty value, so that position n
        // means the same count column in every row.
        out.push_back(rs.empty() || !is_quantity(rs.front().value) ? std::nullopt : std::optional(rs.front().value));
    }
    return out;
}

// Must be called while the row is still the current one, as nearly all of it comes from the
// current cells and from undecided_count_, which read_row has just set.
RowFacts TableReader::facts_of(const Row& row, const ParsedLine& l, int section) const {
    RowFacts f;
    if (undecided_count_) f.counts = real_count_values(row);
    // A line left out or with an unread quantity carries 0 in qty, or a number not to be counted,
    // so the fact stays empty.
    if (l.unread_qty.isEmpty() && !l.left_out) f.qty = l.qty;
    f.sum = l.sum_gross ? l.sum_gross : l.sum_net;
    f.priced = !get(Role::price).isEmpty() || !get(Role::price_gross).isEmpty();
    f.marked = !get(Role::article).isEmpty() || !get(Role::code).isEmpty() || !get(Role::unit).isEmpty();
    // Bare means nothing written in any sum or price cell, the candidate price columns included; a
    // dash there does not count as written.
    f.bare = !f.priced && !is_written(get(Role::sum)) && !is_written(get(Role::sum_net)) &&
             !is_written(get(Role::sum_gross));
    for (Role r : {Role::price, Role::price_gross})
        for (int c : candidates_[index(r)]) f.bare = f.bare && !is_written(cell(row, c + shift_));
    f.section = section;
    const QString& article = get(Role::article).isEmpty() ? get(Role::code) : get(Role::article);
    // True only if the line's article is the one from the article cell, or from the code cell
    // where that is empty, compared by search key. An article taken out of the name leaves it
    // false, and the check for a cut article is then not made.
    f.column_article = !l.article.isEmpty() && article_search_key(article) == article_search_key(l.article);
    if (f.column_article) f.article_cut = article_cut_from_name(l);
    return f;
}

// Gives one line or none. The cases are tried in order and each returns: a return, a count from
// another column, an unreadable quantity, one out of range, one that is not positive, and last the
// ordinary line.
void TableReader::read_row(TablePassing& t, const Row& row) {
    std::vector<ParsedLine>& out = t.read.lines;
    // Cleared for every row, or facts_of would take the doubt of an earlier row for this one's.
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
        // With this quantity 0, another count 4 and a price of 25, a sum of 100 confirms the 4 and
        // makes a line. With a sum column that 4 × 25 does not match, the row gives no line and is
        // only counted in zero_qty. If the other columns count nothing either, the row goes on
        // below as usual.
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
    // Comes before the filter below, which would drop such a reading too, and the line would then
    // not say that the number is out of range.
    if (!is_quantity(qs.front().value)) {
        out.push_back(unread(qty_cell, NUMBER_OUT.arg(qty_cell)));
        return;
    }
    // After this every reading left is above zero, which line() relies on when it divides a sum by
    // the quantity.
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

// Called for rows with no quantity written. If the name is that of a charge, the first sum above
// zero is recorded, gross before the unmarked one before net; a gross sum of 0 passes the turn to
// the next.
void TableReader::note_charge_row(std::vector<StatedFigure>& charges) const {
    if (!found(words::CHARGE_NAME, lowered(get(Role::name)))) return;
    for (Role r : {Role::sum_gross, Role::sum, Role::sum_net})
        if (const auto v = number(r).value; v && *v > Decimal(0)) {
            charges.push_back({StatedFigure::Kind::charge, *v, squeeze_ws(trim(get(Role::name)))});
            return;
        }
}

void TableReader::note_uncomputed(std::size_t row, std::vector<ParsedLine>& out, std::size_t before) const {
    const auto [from, to] = uncomputed_.equal_range(static_cast<int>(row));
    for (auto it = from; it != to; ++it) {
        const UncomputedCell& u = it->second;
        // The formula's column is counted in the row as it stands, the header's without the shift,
        // hence the addition. Formulas in columns of no role are passed over.
        const bool read = std::any_of(header_.begin(), header_.end(), [&](const auto& e) { return e.second + shift_ == u.col; });
        if (!read) continue;
        if (out.size() == before) {
            // Only a quantity without its value brings back a row that gave no line. The line
            // added here makes the list longer than `before`, so further formulas of the row put
            // their doubts on it and do not add another.
            if (!has(Role::qty) || u.col != col_[index(Role::qty)] + shift_) continue;
            out.push_back(unread(FORMULA.arg(u.name), {}));
        }
        const QString doubt = NOT_COMPUTED.arg(u.name);
        if (!out.back().doubts.contains(doubt)) out.back().doubts << doubt;
    }
}

// Works on two outputs: the English reading is appended to qs after the first, and the cell's text
// is returned as a sign that there are two. Empty text means qs is unchanged.
QString TableReader::second_reading(const QString& cell, std::vector<Reading>& qs) const {
    if (!unsure_commas_ || number_shape(trim(cell)) != NumberShape::either) return {};
    if (const auto v = read_number(cell, NumberForm::english)) {
        qs.push_back({*v, qs.front().unit});
        return cell;
    }
    return {};
}

// Appends what the other count columns say, and last the pack's size times the packs. Blank,
// unreadable, out-of-range and non-positive cells are passed over, so every reading added is above
// zero.
void TableReader::other_counts(const Row& row, std::vector<Reading>& out) const {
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
        // The quantity column has already been read by the caller, so it is not added again, yet
        // it may serve as the number of packs just above.
        if (c.column == col_[index(Role::qty)]) continue;
        out.push_back({rs.front().value, pack_size_ ? c.unit : QString()});
    }
    // A size of 12 with 3 packs adds 36, with no unit named. A size of 1 would only repeat the
    // number of packs.
    if (size && packs && *size > Decimal(1) && is_quantity(*size * *packs)) out.push_back({*size * *packs, {}});
}

// One match is enough: any of the quantities times any candidate price against any sum of the row.
// Without a sum other than zero nothing can be confirmed and the answer is false.
bool TableReader::confirmed(const Row& row, const std::vector<Reading>& qs) const {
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

void TableReader::note_prices(TablePassing& t, const Row& row) const {
    for (Role r : {Role::price, Role::price_gross})
        for (int c : candidates_[index(r)]) {
            t.prices_written = true;
            // One readable price in the whole table settles the matter, so later cells are no
            // longer parsed.
            if (!t.prices_read && figure(cell(row, c + shift_)).value) t.prices_read = true;
        }
}

ParsedLine TableReader::unread(const QString& qty_cell, const QString& doubt) const {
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

// Takes the place of a cell in the row, shift included; callers holding a header column add shift_
// first.
std::optional<Role> TableReader::role_at(int j) const {
    for (const auto& [r, c] : header_)
        if (c + shift_ == j) return r;
    return std::nullopt;
}

// «масляный» and «авто-» are words; «X» is too short, and «OC90» has digits.
bool TableReader::is_word(QStringView w) {
    return w.size() >= 2 && std::all_of(w.begin(), w.end(), [](QChar c) { return c.isLetter() || c == u'-'; }) &&
           w.front().isLetter();
}

// Changes only the current cells in cur_, never the row. The spilled columns go first, so the
// steps after them see names and quantities already made whole.
void TableReader::mend_spilled_words(const Row& row) {
    take_spilled_columns(row);
    for (Role r : {Role::article, Role::code})
        if (const int c = split_head_[index(r)]; c >= 0) {
            const QString& head = cell(row, c + shift_);
            // The split-off column holds the front of the value: «OC» there and «90» here give «OC
            // 90». trim covers an empty value.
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
            // All of it must hold before anything moves: words in front, something after them, a
            // name or brand on the left, and a rest that reads as a number. «масляный 2» beside a
            // name sends «масляный» there and keeps «2»; a unit word in front stops the count at k
            // = 0, and the cell stays whole.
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
        // Only a cell starting with a small letter or a digit looks like the tail of a name; one
        // starting with a capital is left alone.
        if (cell.isEmpty() || !(cell.front().isLower() || cell.front().isDigit())) continue;
        // no article writes Cyrillic: the words up to the last that does are the name's
        const QStringList tokens = split_ws(cell);
        qsizetype k = 0;
        // The last word is never examined, so something always stays in the cell. «для 2108
        // масляный OC90» sets k to 1 and then to 3: three words go to the name, the figure between
        // them included, and «OC90» remains.
        for (qsizetype i = 0; i + 1 < tokens.size(); ++i)
            if (std::any_of(tokens[i].begin(), tokens[i].end(), [](QChar c) { return is_cyrillic(c); })) k = i + 1;
        if (k == 0) continue;
        name = trim(name + u' ' + QStringList(tokens.mid(0, k)).join(u' '));
        cell = QStringList(tokens.mid(k)).join(u' ');
    }
    // of no role, and of no header or before a name that starts in lower case
    const QString& before = cell(row, name_at - 1);
    const int before_col = name_at - 1 - shift_;
    // headerless_ is counted by header columns, and it is consulted only for a row that is not
    // shifted.
    const bool headerless = shift_ == 0 && before_col >= 0 && std::size_t(before_col) < headerless_.size() &&
                            headerless_[std::size_t(before_col)];
    // The column before the name gives its text only if it starts with a Cyrillic capital and has
    // no role: «Фильтр» before «масляный OC 90» becomes one name. Spill columns are excluded
    // because take_spilled_columns has joined them already, and the words would come twice.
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

// The steps build on each other: a unit is sought in the other unit columns first and only then at
// the start of the next cell, and the row number comes last, when the text beside it has its final
// form.
void TableReader::take_spilled_columns(const Row& row) {
    for (const SpillColumn& s : spills_) {
        const QString& words = cell(row, s.column + shift_);
        // A spill is stored by header columns, so its target is shifted like the cell itself.
        // Where no role is found there, the words are left for note_unread_words.
        const auto r = role_at(s.into + shift_);
        if (words.isEmpty() || !r) continue;
        QString& value = cur_[index(*r)];
        value = s.after ? joined_lines(value, words) : joined_lines(words, value);
    }
    // Cut only if the table has no column for the other of the two fields, whose current cell
    // would otherwise be overwritten.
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
                // Both cells change together: the unit gets its word, and the neighbour keeps a
                // bare figure that can be read as a number.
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
    // Cleared before the row's own number is known, so a row without one breaks the run. After a
    // 1, a blank number beside «2W 914/2» becomes 2, but the next row with a blank number has no
    // previous one and its text is not cut.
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
    // The upper bound keeps the next number, previous plus one, far from overflow.
    if (const long long n = trim(num).toLongLong(&whole); whole && n >= 0 && n < 1000000000) last_num_ = n;
}

// Needs the row's shift and the finished line, so it runs after read_row and before the next row
// is aligned.
void TableReader::note_unread_words(const Row& row, ParsedLine& l) const {
    // each cell comes once, and no other doubt names a word unread
    for (const QString& c : unread_cells(row, shift_, header_, header_texts_, spills_, col_[index(Role::name)]))
        l.doubts << unread_words_doubt(c);
}

// An empty cell, a dash or plain words give no value and no doubt; a text with digits that cannot
// be read gives a doubt alone, as does one out of range. An unsure comma gives both, the value in
// the document's own form and a doubt showing the English reading beside it.
TableReader::Figure TableReader::figure(const QString& text) const {
    if (text.isEmpty()) return {};
    const auto v = read_amount(text, form_);
    if (!v) return {std::nullopt, has_digit(text) && is_written(text) ? NUMBER_UNREAD.arg(text) : QString()};
    if (!is_amount(*v)) return {std::nullopt, NUMBER_OUT.arg(text)};
    if (unsure_commas_ && number_shape(trim(text)) == NumberShape::either)
        if (const auto e = read_number(text, NumberForm::english))
            return {v, NUMBER_TWO_WAYS.arg(trim(text), fmt_num(*v), fmt_num(*e))};
    return {v};
}

TableReader::Figure TableReader::number(Role r) const { return figure(get(r)); }

// Fills what does not depend on the quantity, which is left at 0 for line() to replace and for
// unread() to keep.
ParsedLine TableReader::base_line() const {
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
    // Compared by search key, so a code that is the same article written differently is not listed
    // a second time.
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

// Readings of the quantity's own cell come first in qs, those of other columns after them. Each is
// tried against the prices and sums, and the first that agrees fixes both the quantity and the
// price column; if none does, the first reading stands.
ParsedLine TableReader::line(const Row& row, std::vector<Reading> qs, const QString& two_ways, bool own) {
    // Marks where the own readings end. With `own` false it is 0, and whichever reading is chosen
    // counts as another column's.
    const std::size_t own_readings = own ? qs.size() : 0;
    if (own && counts_.size() > 1) other_counts(row, qs);
    const Figure s_any = number(Role::sum), s_net = number(Role::sum_net), s_gross = number(Role::sum_gross);
    std::vector<Decimal> sums;
    for (const Figure* f : {&s_any, &s_net, &s_gross})
        if (f->value) sums.push_back(*f->value);

    std::size_t q_at = 0;
    std::optional<Figure> price, price_g;
    bool decided = false;
    // With readings 5 and 60, a price of 10 and a sum of 600, 5 × 10 = 50 fails and 60 × 10 = 600
    // sets q_at to 1. The order of the loops is the order of preference: earlier readings, then
    // the unmarked price before the gross one, then the earlier candidate column.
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
        // The unit of the quantity's own column is used if the table has a pack size, and
        // otherwise only where neither the quantity's cell nor the unit column names a unit.
        if (c && !c->unit.isEmpty() && (pack_size_ || (q.unit.isEmpty() && unit_of_column().isEmpty()))) l.unit = c->unit;
    }
    if (!decided && own && real_counts() > 1) {
        QStringList seen;
        // Values are compared as printed, with a dash for none: 4 and 4 leave one text and no
        // doubt, 4 and a dash leave two and raise it.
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
    // Without a confirmed candidate the price falls back to the current cell of its role, which
    // also brings along that cell's doubt.
    if (!price) price = number(Role::price);
    if (!price_g) price_g = number(Role::price_gross);
    if (!decided && own_readings > 1 && !two_ways.isEmpty())
        l.doubts << NUMBER_TWO_WAYS.arg(trim(two_ways), fmt_num(qs[0].value), fmt_num(qs[1].value));

    // A bill with a discount column charges its sum, not the price before the discount.
    bool charged = false;
    // Only where no price times quantity met a sum. For 4 pieces at 100 with a sum of 360, 400
    // does not agree, so the price becomes 360 / 4 = 90.
    if (!decided && discount_ && (price->value || price_g->value)) {
        // The price counts as net when a gross price is read beside it, or the table has a column
        // for the VAT or for the gross sum; the net sum is then preferred for the division.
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
    // A unit price obtained by division may not multiply back to the sum exactly, and these flags
    // mark it so.
    l.net_rounded = p.net_quotient || charged;
    l.gross_rounded = p.gross_quotient || charged;
    // the line's own sums, for the review to hold quantity × price against
    l.sum_net = s_net.value;
    l.sum_gross = s_gross.value;
    if (s_any.value) {
        // Comparing with false holds only if the flag is set and false; an unknown one does not
        // match. An unmarked sum goes to the side its price is on, or to both when prices are
        // known to carry no VAT, and never replaces a sum from a column of its own.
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

// When the price was given for a number of units, that number leaves the unit as well: «100 шт»
// becomes «шт».
void TableReader::price_per_units(ParsedLine& l) const {
    if (prices_for_units(l, per_units_, get(Role::unit), get(Role::name)))
        l.unit = unit(QString()).remove(QRegularExpression(QStringLiteral("^\\d+\\s*")));
}

// Gives an empty text when the cell names no unit, which callers take as leave to look elsewhere.
QString TableReader::unit_of_column() const {
    QString u = get(Role::unit);
    if (u.contains(u'\n')) {
        // A unit wrapped in a narrow column is put together without spaces, and a hyphen at a
        // line's end is dropped: «компл-» over «ект» gives «комплект».
        QStringList parts = u.split(u'\n');
        for (QString& p : parts) {
            p = trim(p);
            if (p.endsWith(u'-')) p.chop(1);
        }
        u = parts.join(QString());
    }
    u = trim(u);
    // Digits alone are a unit's code and are looked up in the table of codes; an unknown one gives
    // nothing, so that the number is never shown as a unit.
    if (!u.isEmpty() && std::all_of(u.begin(), u.end(), [](QChar c) { return c.isDigit(); })) {
        for (const auto& [code, name] : words::UNIT_CODES)
            if (u == QStringView(code)) return QString::fromUtf16(name);
        return {};
    }
    while (u.endsWith(u'.')) u.chop(1);
    return std::any_of(u.begin(), u.end(), [](QChar c) { return c.isLetter(); }) ? u : QString();
}

// The unit column comes before the unit written with the quantity, and the default comes last. The
// result is in lower case without end points, and is never empty.
QString TableReader::unit(const QString& qty_unit) const {
    QString u = unit_of_column();
    if (u.isEmpty()) u = qty_unit;
    if (u.isEmpty()) u = DEFAULT_UNIT;
    u = trim(u);
    while (u.endsWith(u'.')) u.chop(1);
    u = u.toLower();
    return u.isEmpty() ? DEFAULT_UNIT : u;
}

// Brings together the parsed figures and the raw cells of the current row. PriceCells and
// PriceTerms are filled by position, so a field added or moved there must be matched here.
Prices TableReader::prices_of(const std::optional<Decimal>& qty_read, const Figure& price_f, const Figure& price_g_f,
                              const Figure& s_any_f, const Figure& s_net_f, const Figure& s_gross_f) const {
    const PriceCells cells{get(Role::vat_rate), get(Role::vat_sum), get(Role::sum), get(Role::sum_net), get(Role::sum_gross),
                           get(Role::qty)};
    const PriceTerms terms{vat_in_price_, form_, per_units_, discount_, has(Role::vat_sum), has(Role::sum_gross)};
    return line_prices(qty_read, price_f, price_g_f, s_any_f, s_net_f, s_gross_f, cells, terms);
}

bool is_return(const ParsedLine& line) { return line.left_out && line.aside == ParsedLine::Aside::returned; }

// For callers that want the lines alone: an empty context is passed, and totals, charges and
// counts are dropped.
std::vector<ParsedLine> parse_table(const Table& rows, const Roles& roles, int start, std::optional<bool> vat_in_price) {
    return read_goods_table(rows, roles, start, vat_in_price, {}).lines;
}

TableRead read_goods_table(const Table& rows, const Roles& roles, int start, std::optional<bool> vat_in_price,
                           const TableContext& context) {
    // A new reader for every table, because labels, the last row number and the shift are carried
    // from row to row and must not reach the next table.
    return TableReader(roles, vat_in_price, context).read(rows, start);
}

}  // namespace malvek
