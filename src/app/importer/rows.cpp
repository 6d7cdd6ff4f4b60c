#include "app/importer/parse_internals.h"

#include <algorithm>
#include <array>
#include <map>

#include "app/base/money.h"
#include "app/base/text.h"

namespace malvek {

namespace {

// _prices_include_vat, on the lower-cased text
const QRegularExpression NO_VAT = rx(QStringLiteral("без (налога|ндс)|ндс не облагается|не облагается ндс|без учета ндс"));
const QRegularExpression VAT_AMOUNT = rx(QStringLiteral("в том числе ндс|в т\\.\\s?ч\\.? ндс|сумма ндс"));
const QRegularExpression VAT_INCLUDED = rx(QStringLiteral(
    "в том числе\\s*(?:\\n\\s*)?(?:[\\d\\s.,]+\\s*)?ндс|в т\\.\\s?ч\\.?\\s*ндс|в том числе ндс|включая ндс"));

// _doc_vat_rate, on the lower-cased text
const QRegularExpression TOTAL = rx(QStringLiteral("итого[:\\s]*([\\d ]+(?:[.,]\\d{1,2})?)"));
const std::array<QRegularExpression, 3> TOTAL_VAT = {
    rx(QStringLiteral("в том числе\\s*ндс[^\\d\\n]{0,15}?(?:\\d{1,2}\\s*%[^\\d\\n]{0,5})?([\\d ]+[.,]\\d{2})")),
    rx(QStringLiteral("в том числе\\s*\\n?\\s*([\\d ]+[.,]\\d{2})\\s*\\n?\\s*ндс")),
    rx(QStringLiteral("в т\\.\\s?ч\\.?\\s*ндс[^\\d]{0,10}([\\d ]+[.,]\\d{2})")),
};
const std::array<int, 6> KNOWN_RATES = {5, 7, 10, 18, 20, 22};
// A totals line that states the rate beside НДС, before or after the amount: «В т.ч. НДС (20%):
// 1 234,00», «Сумма НДС: 1 234,00 (20 %)».
const QRegularExpression STATED_RATE = rx(QStringLiteral("ндс[^\\n]*?(?<![\\d.,])(\\d{1,2})\\s*%"));
const QRegularExpression LINE_AMOUNT = rx(QStringLiteral("\\d[.,]\\d{2}(?!\\d)"));

std::optional<Decimal> known_rate(const Decimal& rate) {
    for (int r : KNOWN_RATES)
        if (rate == Decimal(r)) return Decimal(r);
    return std::nullopt;
}

// The first rate a totals line states, when it is one of the known rates.
std::optional<Decimal> stated_rate(const QString& lowered_text) {
    if (!lowered_text.contains(u'%')) return std::nullopt;
    for (QStringView line : QStringView(lowered_text).split(u'\n')) {
        if (!line.contains(u'%') || !line.contains(QStringLiteral("ндс"))) continue;
        const QString l = line.toString();
        const auto m = STATED_RATE.match(l);
        if (!m.hasMatch() || !found(LINE_AMOUNT, l)) continue;
        if (const auto v = _num(m.captured(1)))
            if (const auto r = known_rate(*v)) return r;
    }
    return std::nullopt;
}

// _parse_table: a totals row, on its lower-cased non-empty cells; one that holds «всего» is the
// document's last, the others may be subtotals of a part.
const QRegularExpression TOTALS_ROW = rx(QStringLiteral("всего к оплате|^итого|^всего|итого:|всего:|всего наименований"));
const QRegularExpression TOTALS_NAME = rx(QStringLiteral("^(?:итого|всего)(?![а-яё])"));
const QString WHOLE_TOTAL = QStringLiteral("всего");

constexpr std::array<int, 5> SHIFTS = {0, -1, 1, -2, 2};

const QString DEFAULT_UNIT = QStringLiteral("шт");
// A rate in percent times this is its fraction, exactly: one multiplication in place of a division.
const Decimal PER_CENT = Decimal::from_parts(false, 1, -2);

// A discount column («Скидка», «Скидка, %», «Сумма скидки»): never a price or the line's sum.
// «Цена со скидкой» and «Сумма с учетом скидки» are the figures after it.
const QRegularExpression DISCOUNT = rx(QStringLiteral("скидк"));
const QRegularExpression AFTER_DISCOUNT = rx(QStringLiteral("со скидк|с учетом скидк|после скидк|за вычетом скидк"));

// What one figure of a totals row stands for, by the row's words.
const QRegularExpression VAT_WORDS = rx(QStringLiteral("в том числе ндс|в т\\.\\s?ч\\.?\\s*ндс|сумма ндс|итого ндс|^ндс|сумма налога"));
const QRegularExpression PAYABLE_WORDS = rx(QStringLiteral("к оплате|с ндс|с учетом ндс"));
const QRegularExpression NET_WORDS = rx(QStringLiteral("без ндс|без налога|без учета ндс"));
const QRegularExpression TOTAL_WORDS = rx(QStringLiteral("итог|всего|к оплате|ндс"));
// Rows after a table's end looked at for its further totals («В том числе НДС», «Всего к оплате»).
constexpr int TOTALS_AFTER_END = 6;

const QString NUMBER_OUT = QStringLiteral("Число вне допустимого: %1");
const QString NUMBER_UNREAD = QStringLiteral("Число не прочитано: %1");
const QString NUMBER_TWO_WAYS = QStringLiteral("Число «%1» можно прочесть как %2 и как %3 — проверьте");
const QString TWO_WAYS_START = QStringLiteral("Число «");
const QString NOT_COMPUTED = QStringLiteral("Формула в ячейке %1 записана без значения — проверьте число");
const QString FORMULA = QStringLiteral("формула %1");
const QString UNIT_UNREAD = QStringLiteral("Единица измерения не прочитана — указана «шт», проверьте");
// Units by their codes in the national classifier, for a unit column that holds only the code.
const std::array<std::pair<const char16_t*, const char16_t*>, 12> UNIT_CODES = {{
    {u"796", u"шт"}, {u"839", u"компл"}, {u"112", u"л"}, {u"111", u"мл"}, {u"778", u"уп"}, {u"166", u"кг"},
    {u"163", u"г"}, {u"006", u"м"}, {u"715", u"пар"}, {u"055", u"м2"}, {u"113", u"м3"}, {u"625", u"лист"},
}};

// A line's figures agree when they differ by no more than a kopeck and half a kopeck a unit: the
// document's unit price is itself rounded to kopecks.
bool agree(const Decimal& a, const Decimal& b, const Decimal& qty) {
    return (a - b).copy_abs() <= line_slack(qty, true);
}

// Reads one table's rows under one header.
class TableReader {
    static constexpr std::size_t ROLES = static_cast<std::size_t>(Role::num) + 1;
    using Values = std::array<QString, ROLES>;  // a row's cells by role, after its shift

    // A number cell as read: its value, or why it has none.
    struct Figure {
        std::optional<Decimal> value;
        QString doubt{};  // the cell could not be taken: out of bounds, unreadable, two ways
    };

public:
    TableReader(const Roles& roles, std::optional<bool> vat_in_price, const TableContext& ctx)
        : vat_in_price_(vat_in_price), form_(ctx.form), unsure_commas_(ctx.unsure_commas) {
        col_.fill(-1);
        if (ctx.uncomputed)
            for (const UncomputedCell& u : *ctx.uncomputed) uncomputed_.emplace(u.row, u);
        Roles own = roles;
        // every column that could be a price, and the discount columns that never are
        for (std::size_t c = 0; c < ctx.header_texts.size(); ++c) {
            const QString& text = ctx.header_texts[c];
            if (text.isEmpty()) continue;
            const QString h = _h(text);
            const auto r = role_of_cell(text);
            const bool discount = found(DISCOUNT, h) && !found(AFTER_DISCOUNT, h);
            const int column = static_cast<int>(c);
            if (discount) {
                discount_ = true;
                const auto it = own.find(column);
                if (it != own.end() && is_money_role(it->second)) own.erase(it);
                continue;
            }
            if (r == Role::price || r == Role::price_gross) candidates_[index(*r)].push_back(column);
        }
        // a money role a discount column held goes to the next column of that role
        for (std::size_t c = 0; c < ctx.header_texts.size(); ++c) {
            const auto r = role_of_cell(ctx.header_texts[c]);
            if (!r || !is_money_role(*r) || own.count(static_cast<int>(c))) continue;
            const bool held = std::any_of(own.begin(), own.end(), [&](const auto& e) { return e.second == *r; });
            const QString h = _h(ctx.header_texts[c]);
            if (!held && !(found(DISCOUNT, h) && !found(AFTER_DISCOUNT, h))) own[static_cast<int>(c)] = *r;
        }
        for (const auto& [c, r] : own) {
            col_[index(r)] = c;
            header_.push_back({r, c});
        }
        for (Role r : {Role::price, Role::price_gross}) {
            auto& list = candidates_[index(r)];
            // the header's own column first: it is the reading when no sum decides
            if (has(r)) {
                list.erase(std::remove(list.begin(), list.end(), col_[index(r)]), list.end());
                list.insert(list.begin(), col_[index(r)]);
            }
        }
    }

    TableRead read(const Table& rows, int start) {
        TableRead out;
        out.lines.reserve(rows.size() - std::min<std::size_t>(rows.size(), std::size_t(std::max(start, 0))));
        std::size_t i = static_cast<std::size_t>(std::max(start, 0));
        for (; i < rows.size(); ++i) {
            const Row& row = rows[i];
            if (is_empty(row)) continue;
            align_current(row);
            if (const Totals t = totals(row, cur_); t != Totals::none) {
                // a subtotal of one part (a warehouse, a page) when goods follow it
                if (t == Totals::whole || !goods_follow(rows, i + 1)) {
                    figures_of(row, out.totals);
                    break;
                }
                continue;
            }
            if (_is_numbering_row(row)) continue;
            if (get(Role::name).isEmpty()) continue;
            const std::size_t before = out.lines.size();
            read_row(row, out.lines);
            if (!uncomputed_.empty()) note_uncomputed(i, out.lines, before);
        }
        // «В том числе НДС», «Всего к оплате» in rows of their own under the one that ended the table
        int looked = 0;
        for (++i; i < rows.size() && looked < TOTALS_AFTER_END; ++i) {
            const Row& row = rows[i];
            if (is_empty(row)) continue;
            ++looked;
            align_current(row);
            if (!get(Role::name).isEmpty() && !found(TOTALS_NAME, lowered(trim(get(Role::name))))) continue;
            if (!found(TOTAL_WORDS, row_text(row))) continue;
            figures_of(row, out.totals);
        }
        return out;
    }

private:
    enum class Totals { none, part, whole };

    static bool is_money_role(Role r) {
        return r == Role::price || r == Role::price_gross || r == Role::sum || r == Role::sum_net ||
               r == Role::sum_gross;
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

    void read_row(const Row& row, std::vector<ParsedLine>& out) {
        const QString& qty_cell = get(Role::qty);
        std::vector<Reading> qs = quantity_readings(qty_cell, form_);
        QString two_ways;
        if (qs.size() == 1) two_ways = second_reading(qty_cell, qs);
        if (qs.empty()) {
            // A quantity that cannot be read is shown to the user, never dropped: unless the row
            // is a header repeated over the next part or page.
            if (is_written(qty_cell) && !is_header_row(row)) out.push_back(unread(qty_cell, {}));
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
        if (const auto v = _num(cell, NumberForm::english)) {
            qs.push_back({*v, qs.front().unit});
            return cell;
        }
        return {};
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

    // Whether a goods row comes before the end of the table or the document's last totals row.
    bool goods_follow(const Table& rows, std::size_t from) const {
        Values v;
        for (std::size_t i = from; i < rows.size(); ++i) {
            const Row& row = rows[i];
            if (is_empty(row)) continue;
            align(row, v);
            if (const Totals t = totals(row, v); t != Totals::none) {
                if (t == Totals::whole) return false;
                continue;
            }
            const auto qty = read_amount(v[index(Role::qty)], form_);
            if (qty && *qty > Decimal(0) && !v[index(Role::name)].isEmpty() && !_is_numbering_row(row)) return true;
        }
        return false;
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
            const auto q = _num(cell(row, col_[index(Role::qty)]), form_);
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
        if (!worded) return Totals::none;
        const QString& name = values[index(Role::name)];
        if (!name.isEmpty() && !found(TOTALS_NAME, lowered(trim(name)))) return Totals::none;
        const QString text = row_text(row);
        if (name.isEmpty() && !found(TOTALS_ROW, text)) return Totals::none;
        return text.contains(WHOLE_TOTAL) ? Totals::whole : Totals::part;
    }

    // The figures of a totals row under the sum columns; a row of one figure says by its words
    // what it is («В том числе НДС», «Всего к оплате»).
    void figures_of(const Row& row, std::vector<TotalFigure>& out) const {
        std::vector<TotalFigure> got;
        for (const auto& [r, kind] : {std::pair{Role::sum_gross, TotalKind::gross}, {Role::sum_net, TotalKind::net},
                                      {Role::sum, TotalKind::plain}, {Role::vat_sum, TotalKind::vat}}) {
            const auto v = read_amount(get(r), form_);
            if (v && is_amount(*v) && !v->is_zero()) got.push_back({*v, kind});
        }
        if (got.size() == 1) {
            const QString text = row_text(row);
            if (found(VAT_WORDS, text)) got.front().kind = TotalKind::vat;
            else if (found(NET_WORDS, text)) got.front().kind = TotalKind::net;
            else if (found(PAYABLE_WORDS, text)) got.front().kind = TotalKind::gross;
        }
        out.insert(out.end(), got.begin(), got.end());
    }

    static std::size_t index(Role r) { return static_cast<std::size_t>(r); }
    bool has(Role r) const { return col_[index(r)] >= 0; }
    // The row's value under the role after its shift; empty when it has none.
    const QString& get(Role r) const { return cur_[index(r)]; }

    // A money cell read within the store's bounds.
    Figure figure(const QString& text) const {
        if (text.isEmpty()) return {};
        const auto v = read_amount(text, form_);
        if (!v) return {std::nullopt, has_digit(text) && is_written(text) ? NUMBER_UNREAD.arg(text) : QString()};
        if (!is_amount(*v)) return {std::nullopt, NUMBER_OUT.arg(text)};
        if (unsure_commas_ && number_shape(trim(text)) == NumberShape::either)
            if (const auto e = _num(text, NumberForm::english))
                return {v, NUMBER_TWO_WAYS.arg(trim(text), fmt_num(*v), fmt_num(*e))};
        return {v};
    }
    Figure number(Role r) const { return figure(get(r)); }

    // A rate is a percentage: a fraction below 1 (a percent-formatted 0.2) is that many per cent,
    // and anything outside 0..100 is a misreading («20/120», and −100 would divide by zero).
    static std::optional<Decimal> sane_rate(std::optional<Decimal> r) {
        if (!r) return r;
        if (*r > Decimal(0) && *r < Decimal(1)) r = *r * Decimal(100);
        if (*r < Decimal(0) || *r > Decimal(100)) return std::nullopt;
        return r;
    }

    ParsedLine base_line() const {
        const QString name_cell = get(Role::name);
        const QString article_value = get(Role::article);
        QString code = get(Role::code);
        code.remove(u'\n');
        NameParts parts = split_name(name_cell, article_value.isEmpty() ? get(Role::code) : article_value,
                                     get(Role::brand));
        if (!article_value.isEmpty() && !code.isEmpty() && _n(code) != _n(parts.article)) parts.alt_articles << code;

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
    ParsedLine line(const Row& row, const std::vector<Reading>& qs, const QString& two_ways) {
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
                    if (!std::any_of(sums.begin(), sums.end(), [&](const Decimal& s) { return agree(product, s, qs[k].value); }))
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
        if (has(Role::unit) && q.unit.isEmpty() && unit_of_column().isEmpty()) l.doubts << UNIT_UNREAD;
        if (!price) price = number(Role::price);
        if (!price_g) price_g = number(Role::price_gross);
        if (!decided && qs.size() > 1 && !two_ways.isEmpty())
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
        return l;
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
            for (const auto& [code, name] : UNIT_CODES)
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

    struct Prices {
        std::optional<Decimal> net, gross;
        bool net_quotient = false, gross_quotient = false;  // rounded from a division
        bool price_is_net = false;
        QStringList doubts{};
    };

    // The unit prices without and with VAT; `qty` is none for a line whose quantity is not read,
    // and the sums then say nothing.
    Prices prices_of(const std::optional<Decimal>& qty_read, const Figure& price_f, const Figure& price_g_f,
                     const Figure& s_any_f, const Figure& s_net_f, const Figure& s_gross_f) const {
        const Decimal qty = qty_read ? *qty_read : Decimal(1);
        const auto price = price_f.value;
        const auto price_g = price_g_f.value;
        const auto s_net = s_net_f.value;
        const auto s_gross = s_gross_f.value;
        const auto s_any = s_any_f.value;
        auto rate = sane_rate(read_amount(get(Role::vat_rate), form_));
        // A bill may print the rate («20%») in its «НДС» column: that is the rate, not an amount.
        const bool rate_in_vat_column = trim(get(Role::vat_sum)).endsWith(u'%');
        if (rate_in_vat_column && !rate) rate = sane_rate(read_amount(get(Role::vat_sum), form_));
        const bool vat_amount_column = has(Role::vat_sum) && !rate_in_vat_column;
        std::optional<Decimal> vat_amount;
        if (vat_amount_column)
            if (const auto v = read_amount(get(Role::vat_sum), form_); v && is_amount(*v)) vat_amount = v;

        Prices p;
        // Each quotient is taken only when no later step replaces it.
        std::optional<Decimal>& net = p.net;
        std::optional<Decimal>& gross = p.gross;
        if (price_g) gross = price_g;
        else if (s_gross) gross = *s_gross / qty, p.gross_quotient = true;
        p.price_is_net = price && (gross || vat_amount_column || has(Role::sum_gross));
        if (s_net && !p.price_is_net) net = *s_net / qty, p.net_quotient = true;
        if (price) {
            if (p.price_is_net) {
                net = price;
            } else if (vat_in_price_ == false) {
                net = price;
                gross = price;
                p.gross_quotient = false;
            } else {
                gross = price;
                p.gross_quotient = false;
            }
        }
        if (!gross && !net && s_any) gross = *s_any / qty, p.gross_quotient = true;
        // A rate is used only where the line's VAT agrees with it.
        const auto rate_agrees = [&](const Decimal& n, const Decimal& g) {
            return !vat_amount || !qty_read || agree(qty * (g - n), *vat_amount, qty);
        };
        if (!net && gross && rate && !rate->is_zero()) {
            const Decimal n = *gross / (Decimal(1) + *rate * PER_CENT);
            if (rate_agrees(n, *gross)) net = n, p.net_quotient = true;
        }
        if (!gross && net && rate) {
            const Decimal g = *net * (Decimal(1) + *rate * PER_CENT);
            if (rate_agrees(*net, g)) gross = g, p.gross_quotient = true;
        }
        // a quotient beyond any amount (a tiny quantity beside its sum) is no price
        for (auto* v : {&net, &gross})
            if (*v && !is_amount(money_bounded(**v))) {
                const QString& text = s_gross ? get(Role::sum_gross) : (s_net ? get(Role::sum_net) : get(Role::sum));
                p.doubts << NUMBER_OUT.arg(text.isEmpty() ? get(Role::qty) : text);
                v->reset();
            }
        return p;
    }

    // A value to hold against the bounds: beyond 10^26 money() itself refuses it.
    static Decimal money_bounded(const Decimal& v) {
        return v.copy_abs() >= Decimal::from_parts(false, 1, 15) ? v : money(v);
    }

    std::multimap<int, UncomputedCell> uncomputed_;  // by row
    std::vector<std::pair<Role, int>> header_;  // the roles with their columns, left to right
    std::array<int, ROLES> col_{};              // column of each role, -1 for none
    std::array<std::vector<int>, ROLES> candidates_{};  // every column a price role could be read from
    Values cur_{};
    int shift_ = 0;
    bool discount_ = false;
    std::optional<bool> vat_in_price_;
    NumberForm form_;
    bool unsure_commas_;
};

}  // namespace

std::optional<bool> _prices_include_vat(const QString& text) {
    const QString t = lowered(text);
    if (found(NO_VAT, t) && !found(VAT_AMOUNT, t)) return false;
    if (found(VAT_INCLUDED, t)) return true;
    return std::nullopt;
}

std::optional<Decimal> _doc_vat_rate(const QString& text) {
    const QString t = lowered(text).replace(QChar(0x00A0), u' ');
    if (const auto r = stated_rate(t)) return r;
    const auto total_m = TOTAL.match(t);
    if (!total_m.hasMatch()) return std::nullopt;
    QRegularExpressionMatch vat_m;
    for (const QRegularExpression& re : TOTAL_VAT)
        if ((vat_m = re.match(t)).hasMatch()) break;
    if (!vat_m.hasMatch()) return std::nullopt;
    const auto total = _num(total_m.captured(1));
    const auto vat = _num(vat_m.captured(1));
    if (!total || total->is_zero() || !vat || vat->is_zero() || *vat >= *total) return std::nullopt;
    return known_rate((*vat / (*total - *vat) * Decimal(100)).to_integral(Rounding::HalfEven));
}

std::vector<ParsedLine> _parse_table(const Table& rows, const Roles& roles, int start, std::optional<bool> vat_in_price) {
    return read_goods_table(rows, roles, start, vat_in_price, {}).lines;
}

TableRead read_goods_table(const Table& rows, const Roles& roles, int start, std::optional<bool> vat_in_price,
                           const TableContext& context) {
    return TableReader(roles, vat_in_price, context).read(rows, start);
}

}  // namespace malvek
