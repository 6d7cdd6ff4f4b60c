#include "app/importer/parse_internals.h"

#include <algorithm>
#include <array>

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

// Reads one table's rows under one header.
class TableReader {
    static constexpr std::size_t ROLES = static_cast<std::size_t>(Role::num) + 1;
    using Values = std::array<QString, ROLES>;  // a row's cells by role, after its shift

public:
    TableReader(const Roles& roles, std::optional<bool> vat_in_price) : vat_in_price_(vat_in_price) {
        col_.fill(-1);
        for (const auto& [c, r] : roles) {
            col_[index(r)] = c;
            header_.push_back({r, c});
        }
    }

    std::vector<ParsedLine> read(const Table& rows, int start) {
        std::vector<ParsedLine> out;
        out.reserve(rows.size() - std::min<std::size_t>(rows.size(), std::size_t(std::max(start, 0))));
        for (std::size_t i = static_cast<std::size_t>(std::max(start, 0)); i < rows.size(); ++i) {
            const Row& row = rows[i];
            if (is_empty(row)) continue;
            align(row, cur_);
            if (const Totals t = totals(row, cur_); t != Totals::none) {
                // a subtotal of one part (a warehouse, a page) when goods follow it
                if (t == Totals::whole || !goods_follow(rows, i + 1)) break;
                continue;
            }
            if (_is_numbering_row(row)) continue;
            if (get(Role::name).isEmpty()) continue;
            QString qty_unit;
            const auto qty = read_amount(get(Role::qty), &qty_unit);
            if (qty) {
                if (*qty > Decimal(0)) out.push_back(line(*qty, qty_unit));
                continue;
            }
            // A quantity that cannot be read is shown to the user, never dropped: unless the row
            // is a header repeated over the next part or page.
            if (is_written(get(Role::qty)) && !is_header_row(row)) {
                ParsedLine l = line(Decimal(0), {});
                l.unread_qty = get(Role::qty);
                out.push_back(std::move(l));
            }
        }
        return out;
    }

private:
    enum class Totals { none, part, whole };

    static bool is_empty(const Row& row) {
        return std::all_of(row.begin(), row.end(), [](const QString& c) { return c.isEmpty(); });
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
            const auto qty = read_amount(v[index(Role::qty)]);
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
            const auto q = _num(cell(row, col_[index(Role::qty)]));
            if (q && *q > Decimal(0)) return 0;
        }
        int best = 0, best_hits = -1;
        for (int d : SHIFTS) {
            const int h = hits(row, d);
            if (h > best_hits) best = d, best_hits = h;
        }
        return best;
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
        QStringList parts;
        for (const QString& c : row)
            if (!c.isEmpty()) parts << c;
        const QString text = lowered(parts.join(u' '));
        if (name.isEmpty() && !found(TOTALS_ROW, text)) return Totals::none;
        return text.contains(WHOLE_TOTAL) ? Totals::whole : Totals::part;
    }

    static std::size_t index(Role r) { return static_cast<std::size_t>(r); }
    bool has(Role r) const { return col_[index(r)] >= 0; }
    // The row's value under the role after its shift; empty when it has none.
    const QString& get(Role r) const { return cur_[index(r)]; }

    std::optional<Decimal> number(Role r) const { return read_amount(get(r)); }

    // A rate is a percentage: anything outside 0..100 is a misreading («20/120» reads as 20120, and
    // −100 would divide by zero).
    static std::optional<Decimal> sane_rate(std::optional<Decimal> r) {
        if (r && (*r < Decimal(0) || *r > Decimal(100))) return std::nullopt;
        return r;
    }

    ParsedLine line(const Decimal& qty, const QString& qty_unit) const {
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
        l.qty = qty;
        l.unit = unit(qty_unit);
        prices(qty, l);
        l.raw_name = name_cell.contains(u'\n') ? QString(name_cell).replace(u'\n', u' ') : name_cell;
        return l;
    }

    // The unit column's, else the one written after the quantity («2,5 л.»), else "шт".
    QString unit(const QString& qty_unit) const {
        QString u = get(Role::unit);
        if (u.isEmpty()) u = qty_unit;
        if (u.isEmpty()) u = DEFAULT_UNIT;
        u = trim(u);
        while (u.endsWith(u'.')) u.chop(1);
        u = u.toLower();
        return u.isEmpty() ? DEFAULT_UNIT : u;
    }

    void prices(const Decimal& qty, ParsedLine& l) const {
        const auto price = number(Role::price);
        const auto price_g = number(Role::price_gross);
        const auto s_net = number(Role::sum_net);
        const auto s_gross = number(Role::sum_gross);
        const auto s_any = number(Role::sum);
        auto rate = sane_rate(number(Role::vat_rate));
        // A bill may print the rate («20%») in its «НДС» column: that is the rate, not an amount.
        const bool rate_in_vat_column = trim(get(Role::vat_sum)).endsWith(u'%');
        if (rate_in_vat_column && !rate) rate = sane_rate(number(Role::vat_sum));
        const bool vat_amount_column = has(Role::vat_sum) && !rate_in_vat_column;

        // Each quotient is taken only when no later step replaces it.
        std::optional<Decimal> net, gross;
        if (price_g) gross = price_g;
        else if (s_gross) gross = *s_gross / qty;
        const bool price_is_net = price && (gross || vat_amount_column || has(Role::sum_gross));
        if (s_net && !price_is_net) net = *s_net / qty;
        if (price) {
            if (price_is_net) {
                net = price;
            } else if (vat_in_price_ == false) {
                net = price;
                gross = price;
            } else {
                gross = price;
            }
        }
        if (!gross && !net && s_any) gross = *s_any / qty;
        if (!net && gross && rate && !rate->is_zero()) net = *gross / (Decimal(1) + *rate * PER_CENT);
        if (!gross && net && rate) gross = *net * (Decimal(1) + *rate * PER_CENT);
        if (net) l.price_net = money(*net);
        if (gross) l.price_gross = money(*gross);
    }

    std::vector<std::pair<Role, int>> header_;  // the roles with their columns, left to right
    std::array<int, ROLES> col_{};              // column of each role, -1 for none
    Values cur_{};
    std::optional<bool> vat_in_price_;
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
    return TableReader(roles, vat_in_price).read(rows, start);
}

}  // namespace malvek
