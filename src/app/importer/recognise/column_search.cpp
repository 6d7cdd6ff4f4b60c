#include "app/importer/recognise/column_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "app/base/text.h"
#include "app/importer/recognise/vocabulary.h"

namespace malvek {

namespace {

// The goods rows a reading is first held against: one that fails on most of them goes before the
// rest of the table is looked at.
constexpr std::size_t SAMPLE_ROWS = 400;
// Figure columns a table is searched over, and readings kept of it.
constexpr std::size_t FIGURE_COLUMNS_MOST = 14;
constexpr std::size_t KEPT_MOST = 300;
// «Most rows»: so many per cent of them.
constexpr int MOST = 60;
// Rows right above a goods table found by its figures whose words are its header.
constexpr int HEADER_ROWS_ABOVE = 3;

constexpr double NONE = std::numeric_limits<double>::quiet_NaN();

bool is_figure_role(Role r) {
    return r == Role::qty || r == Role::price || r == Role::price_gross || r == Role::sum || r == Role::sum_net ||
           r == Role::sum_gross || r == Role::vat_sum || r == Role::vat_rate;
}
bool is_price_role(Role r) { return r == Role::price || r == Role::price_gross; }
bool is_sum_role(Role r) { return r == Role::sum || r == Role::sum_net || r == Role::sum_gross; }

// A line's figures agree as the reader holds them: a kopeck, and half a kopeck a unit.
bool agree(double product, double sum, double qty) {
    return std::fabs(product - sum) <= 0.0101 + 0.005 * std::fabs(qty);
}
bool near(double a, double b) { return std::fabs(a - b) <= 0.0101 + 1e-9 * std::fabs(b); }

bool has_figure(const QString& cell) {
    return std::any_of(cell.begin(), cell.end(), [](QChar c) { return c.isDigit(); });
}
// The letters a name is written in: Cyrillic and Latin ones. A font's glyphs read as other
// letters («œƒ…Ž») are no name.
int letters(const QString& cell) {
    return static_cast<int>(std::count_if(cell.begin(), cell.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0x410 && u <= 0x44F) || u == 0x401 || u == 0x451;
    }));
}

// A text of words: a third of what it writes or more is letters of a name's alphabets.
bool is_words(const QString& cell) {
    const int n = letters(cell);
    const auto written = std::count_if(cell.begin(), cell.end(), [](QChar c) { return !c.isSpace(); });
    return n >= 3 && n * 3 >= written;
}

// A row that ends a table's goods: its totals, its sum in words.
bool ends_goods(const Row& row) {
    const QString t = lowered(row_line(row));
    return found(words::TOTALS_ROW, t) || t.contains(QStringLiteral("к оплате"));
}

// The table's figures by column over its goods rows.
struct Grid {
    std::vector<int> rows;               // the goods rows, by index in the table
    std::vector<int> cols;               // the figure columns
    std::vector<std::vector<double>> v;  // by figure column, then goods row; NaN where none
    std::vector<bool> kopecks;           // by figure column: every cell written with two decimals, as money is
    std::vector<double> after;           // the amounts of the rows that close the goods
    NumberForm form = NumberForm::usual;

    double at(std::size_t k, std::size_t i) const { return v[k][i]; }
    static bool has(double x) { return !std::isnan(x); }
    std::size_t index_of(int column) const {
        return static_cast<std::size_t>(std::find(cols.begin(), cols.end(), column) - cols.begin());
    }
};

NumberForm form_of(const Table& rows, const std::vector<int>& goods) {
    NumberVote vote;
    for (std::size_t i = 0; i < goods.size() && i < SAMPLE_ROWS; ++i)
        for (const QString& c : rows[std::size_t(goods[i])])
            if (!c.isEmpty() && has_figure(c)) vote.add(c);
    return vote.form();
}

double value_of(const QString& cell, NumberForm form) {
    if (cell.isEmpty() || !has_figure(cell) || cell.size() > 40) return NONE;
    const auto v = read_amount(cell, form);
    if (!v || !v->is_finite() || !is_amount(*v)) return NONE;
    return v->to_double();
}

// A column counting the rows (1, 2, 3 …, rising throughout): no figure of the goods.
bool counts_rows(const std::vector<double>& v) {
    int steps = 0, filled = 0;
    double last = NONE;
    for (double x : v) {
        if (!Grid::has(x)) continue;
        ++filled;
        if (Grid::has(last) && !(x > last)) return false;
        if (Grid::has(last) && near(x, last + 1)) ++steps;
        last = x;
    }
    return filled >= 2 && steps * 10 >= (filled - 1) * 8;
}

// The figures of `goods` (rows of the table) in every column that holds one on a third of them or
// more, but for those of `skip`.
Grid grid_of(const Table& rows, std::vector<int> goods, const std::set<int>& skip, std::size_t width) {
    Grid g;
    g.rows = std::move(goods);
    g.form = form_of(rows, g.rows);
    const std::size_t n = std::min(g.rows.size(), SAMPLE_ROWS);
    for (std::size_t c = 0; c < width && g.cols.size() < FIGURE_COLUMNS_MOST; ++c) {
        if (skip.count(int(c))) continue;
        std::size_t filled = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Row& row = rows[std::size_t(g.rows[i])];
            if (c < row.size() && has_figure(row[c])) ++filled;
        }
        // a kit's parts or a group's rows may leave a price column empty on many rows
        if (filled == 0 || filled * 3 < n) continue;
        std::vector<double> col(g.rows.size(), NONE);
        for (std::size_t i = 0; i < g.rows.size(); ++i) {
            const Row& row = rows[std::size_t(g.rows[i])];
            if (c < row.size()) col[i] = value_of(row[c], g.form);
        }
        bool kopecks = true;
        for (std::size_t i = 0; i < n && kopecks; ++i) {
            const Row& row = rows[std::size_t(g.rows[i])];
            if (c >= row.size() || !Grid::has(col[i])) continue;
            const QString t = trim(row[c]);
            static const QRegularExpression money = rx(QStringLiteral("\\d[.,]\\d\\d(?:\\s*(?:руб|р\\.|₽).*)?$"));
            kopecks = found(money, t);
        }
        // row numbers are written without kopecks
        if (!kopecks && counts_rows(col)) continue;
        g.cols.push_back(int(c));
        g.v.push_back(std::move(col));
        g.kopecks.push_back(kopecks);
    }
    return g;
}

// The amounts in the rows under the goods, up to a few: the table's totals.
void amounts_after(const Table& rows, std::size_t from, Grid& g) {
    for (std::size_t i = from; i < rows.size() && i < from + 8; ++i)
        for (const QString& c : rows[i]) {
            const double x = value_of(c, g.form);
            if (Grid::has(x) && x > 0) g.after.push_back(x);
        }
}

// quantity × price = sum on a row
struct Triple {
    std::size_t q, p, s;  // figure columns
    int rows = 0;
};

bool triple_holds(const Grid& g, std::size_t q, std::size_t p, std::size_t s, std::size_t i) {
    const double a = g.at(q, i), b = g.at(p, i), c = g.at(s, i);
    // a sum of 0 (goods not shipped) explains no reading
    return Grid::has(a) && Grid::has(b) && Grid::has(c) && a > 0 && b > 0 && c > 0 && agree(a * b, c, a);
}

// Of the goods rows `count` holds on, enough for most.
bool most(int count, std::size_t of) { return count > 0 && std::size_t(count) * 100 >= of * std::size_t(MOST); }

// A known rate's ratio between two figures of a row: gross = net × (1 + rate).
bool rate_apart(double net, double gross) {
    if (!(net > 0) || !(gross > 0)) return false;
    for (int r : VAT_RATES)
        if (std::fabs(net * (1 + r / 100.0) - gross) <= 0.0101 + 0.00001 * gross) return true;
    return false;
}
// The VAT of a row: a known rate of the net sum, its share of the gross one, or their difference.
bool vat_of(double vat, double net_or_gross, std::optional<double> other) {
    if (!Grid::has(vat) || !Grid::has(net_or_gross)) return false;
    if (other && Grid::has(*other) && near(std::fabs(*other - net_or_gross), vat)) return true;
    if (vat == 0) return true;
    for (int r : VAT_RATES) {
        const double k = r / 100.0;
        if (std::fabs(net_or_gross * k - vat) <= 0.0101 || std::fabs(net_or_gross * k / (1 + k) - vat) <= 0.0101) return true;
    }
    return false;
}

class Search {
public:
    Search(const Grid& g, const std::vector<std::optional<Role>>& words, const std::vector<Decimal>& stated)
        : g_(g), words_(words) {
        std::set<long long> seen;
        const auto add = [&](double x) {
            if (x > 0 && seen.insert(std::llround(x * 100)).second) stated_.push_back(x);
        };
        for (const Decimal& d : stated) add(d.to_double());
        for (double x : g.after) add(x);
    }

    std::vector<ColumnReading> run() {
        std::vector<Triple> triples = screened();
        std::vector<ColumnReading> out;
        for (const Triple& t : triples) {
            ColumnReading base = reading_of(t);
            push(out, base);
            ColumnReading full = base;
            if (widened(full, t, triples)) push(out, full);
            families(out, t);
            if (out.size() >= KEPT_MOST) break;
        }
        for (ColumnReading& r : out) score(r);
        std::stable_sort(out.begin(), out.end(), better);
        return out;
    }

    // The header's own reading, held against the same figures: a row is explained where any of its
    // counts times any of its prices gives any of its sums, as the reader chooses among them.
    ColumnReading header_reading(const Roles& roles, const std::vector<QString>& texts) {
        ColumnReading h;
        std::vector<std::size_t> qs, ps, ss;
        for (const auto& [c, r] : roles) {
            const std::size_t k = g_.index_of(c);
            if (k >= g_.cols.size()) continue;
            h.roles[c] = r;
        }
        for (std::size_t k = 0; k < g_.cols.size(); ++k) {
            const int c = g_.cols[k];
            const auto own = roles.find(c);
            const Role w = (c < int(texts.size()) ? role_of_cell(texts[std::size_t(c)]) : std::nullopt).value_or(Role::num);
            const auto is = [&](auto pred) { return (own != roles.end() && pred(own->second)) || pred(w); };
            if (is([](Role r) { return r == Role::qty; }) ||
                (c < int(texts.size()) && found(words::PACKS_HEADER, header_words(texts[std::size_t(c)]))))
                qs.push_back(k);
            if (is(is_price_role)) ps.push_back(k);
            if (is(is_sum_role)) ss.push_back(k);
        }
        for (std::size_t i = 0; i < g_.rows.size(); ++i) {
            bool ok = false;
            for (std::size_t q : qs)
                for (std::size_t p : ps)
                    for (std::size_t s : ss)
                        ok = ok || (q != p && triple_holds(g_, q, p, s, i));
            if (ok) ++h.rows;
        }
        score_figures(h);
        h.left = left_columns(h);
        return h;
    }

private:
    static void push(std::vector<ColumnReading>& out, const ColumnReading& r) {
        if (std::none_of(out.begin(), out.end(), [&](const ColumnReading& o) { return o.roles == r.roles; })) out.push_back(r);
    }

    // Every quantity, price and sum of three columns that holds on most of the first rows, then
    // counted over them all.
    std::vector<Triple> screened() const {
        const std::size_t n = std::min(g_.rows.size(), SAMPLE_ROWS), m = g_.cols.size();
        std::vector<Triple> out;
        for (std::size_t q = 0; q < m; ++q)
            for (std::size_t p = 0; p < m; ++p)
                for (std::size_t s = 0; s < m; ++s) {
                    if (q == p || q == s || p == s) continue;
                    // a column the header names the VAT's (its rate, its amount) is never the goods'
                    if (is_vat(q) || is_vat(p) || is_vat(s)) continue;
                    // of the rows that write all three (a kit's parts write no price)
                    int hits = 0;
                    std::size_t filled = 0;
                    const auto look = [&](std::size_t i) {
                        if (Grid::has(g_.at(q, i)) && Grid::has(g_.at(p, i)) && Grid::has(g_.at(s, i))) ++filled;
                        if (triple_holds(g_, q, p, s, i)) ++hits;
                    };
                    for (std::size_t i = 0; i < n; ++i) look(i);
                    if (!most(hits, filled) || filled * 3 < n) continue;
                    for (std::size_t i = n; i < g_.rows.size(); ++i) look(i);
                    if (most(hits, filled)) out.push_back({q, p, s, hits});
                }
        return out;
    }

    std::optional<Role> word(std::size_t k) const { return words_[k]; }
    bool is_vat(std::size_t k) const { return words_[k] == Role::vat_rate || words_[k] == Role::vat_sum; }

    // The role of a price or a sum as its header's words give its kind.
    Role price_kind(std::size_t k) const {
        const Role w = word(k).value_or(Role::num);
        return w == Role::price_gross || w == Role::sum_gross ? Role::price_gross : Role::price;
    }
    Role sum_kind(std::size_t k) const {
        const Role w = word(k).value_or(Role::num);
        if (w == Role::sum_gross || w == Role::price_gross) return Role::sum_gross;
        if (w == Role::sum_net) return Role::sum_net;
        return Role::sum;
    }

    ColumnReading reading_of(const Triple& t) const {
        ColumnReading r;
        r.roles[g_.cols[t.q]] = Role::qty;
        r.roles[g_.cols[t.p]] = price_kind(t.p);
        r.roles[g_.cols[t.s]] = sum_kind(t.s);
        r.rows = t.rows;
        return r;
    }

    bool taken(const ColumnReading& r, std::size_t k) const { return r.roles.count(g_.cols[k]) > 0; }

    int rows_where(auto pred) const {
        int n = 0;
        for (std::size_t i = 0; i < g_.rows.size(); ++i)
            if (pred(i)) ++n;
        return n;
    }

    // The reading with the figures beside its price and sum: the same goods' price and sum with VAT
    // a known rate apart, or a sum alone so; the VAT of each row.
    bool widened(ColumnReading& r, const Triple& t, const std::vector<Triple>& triples) const {
        bool more = false;
        const std::size_t all = g_.rows.size();
        for (const Triple& o : triples) {
            if (o.q != t.q || o.p == t.p || o.s == t.s || o.p == t.s || o.s == t.p) continue;
            if (!most(rows_where([&](std::size_t i) { return rate_apart(g_.at(t.s, i), g_.at(o.s, i)); }), all)) continue;
            r.roles[g_.cols[t.p]] = Role::price;
            r.roles[g_.cols[t.s]] = Role::sum_net;
            r.roles[g_.cols[o.p]] = Role::price_gross;
            r.roles[g_.cols[o.s]] = Role::sum_gross;
            more = true;
            break;
        }
        std::optional<std::size_t> net = t.s, gross;
        if (!more)
            for (std::size_t k = 0; k < g_.cols.size(); ++k) {
                if (taken(r, k)) continue;
                if (most(rows_where([&](std::size_t i) { return rate_apart(g_.at(t.s, i), g_.at(k, i)); }), all)) {
                    r.roles[g_.cols[t.p]] = Role::price;
                    r.roles[g_.cols[t.s]] = Role::sum_net;
                    r.roles[g_.cols[k]] = Role::sum_gross;
                    gross = k;
                    more = true;
                    break;
                }
                if (most(rows_where([&](std::size_t i) { return rate_apart(g_.at(k, i), g_.at(t.s, i)); }), all)) {
                    r.roles[g_.cols[t.p]] = Role::price_gross;
                    r.roles[g_.cols[t.s]] = Role::sum_gross;
                    r.roles[g_.cols[k]] = Role::sum_net;
                    net = k, gross = t.s;
                    more = true;
                    break;
                }
            }
        for (std::size_t k = 0; k < g_.cols.size(); ++k) {
            if (taken(r, k) || word(k) == Role::vat_rate) continue;
            const int held = rows_where([&](std::size_t i) {
                const std::optional<double> other = gross ? std::optional(g_.at(*gross, i)) : std::nullopt;
                return vat_of(g_.at(k, i), g_.at(*net, i), other) && g_.at(k, i) < g_.at(*net, i);
            });
            // a column of zeros is no VAT found by its figures
            const int zero = rows_where([&](std::size_t i) { return g_.at(k, i) == 0; });
            if (most(held, all) && held > zero) {
                r.roles[g_.cols[k]] = Role::vat_sum;
                more = true;
                break;
            }
        }
        return more;
    }

    // Another family of money beside the price and sum (another currency): a column of sums the
    // same factor apart from the line's sum on most rows; its sums alone, with the quantity, are a
    // reading of their own.
    void families(std::vector<ColumnReading>& out, const Triple& t) const {
        const std::size_t all = g_.rows.size();
        for (std::size_t k = 0; k < g_.cols.size(); ++k) {
            if (k == t.q || k == t.p || k == t.s) continue;
            double factor = NONE;
            const int held = rows_where([&](std::size_t i) {
                const double a = g_.at(t.s, i), b = g_.at(k, i);
                if (!Grid::has(a) || !Grid::has(b) || !(a > 0)) return false;
                if (std::isnan(factor)) factor = b / a;
                return std::fabs(a * factor - b) <= 0.0101 + 0.0005 * b;
            });
            if (!most(held, all) || std::isnan(factor) || std::fabs(factor - 1) < 0.3 || rate_apart(1, factor) ||
                rate_apart(factor, 1))
                continue;
            ColumnReading r;
            r.roles[g_.cols[t.q]] = Role::qty;
            r.roles[g_.cols[k]] = sum_kind(k);
            r.rows = t.rows;
            push(out, r);
        }
    }

    // Of the columns a reading gives a role, the sums; and what they give the document.
    void score_figures(ColumnReading& r) const {
        std::vector<double> sums;
        double net = 0, gross = 0, plain = 0, vat = 0;
        bool has_net = false, has_gross = false, has_plain = false, has_vat = false;
        for (const auto& [c, role] : r.roles) {
            const std::size_t k = g_.index_of(c);
            if (k >= g_.cols.size()) continue;
            double total = 0;
            for (double x : g_.v[k])
                if (Grid::has(x)) total += x;
            switch (role) {
            case Role::sum_net: net = total, has_net = true; break;
            case Role::sum_gross: gross = total, has_gross = true; break;
            case Role::sum: plain = total, has_plain = true; break;
            case Role::vat_sum: vat = total, has_vat = true; break;
            default: break;
            }
        }
        std::vector<double> made;
        for (const auto& [has, v] : {std::pair{has_net, net}, {has_gross, gross}, {has_plain, plain}}) {
            if (!has) continue;
            made.push_back(v);
            for (int rate : VAT_RATES) {
                const double k = rate / 100.0;
                made.push_back(v * k), made.push_back(v * (1 + k)), made.push_back(v * k / (1 + k));
            }
        }
        if (has_vat) {
            made.push_back(vat);
            for (const auto& [has, v] : {std::pair{has_net, net}, {has_plain, plain}})
                if (has) made.push_back(v + vat), made.push_back(v - vat);
        }
        r.figures = 0;
        r.unexplained.clear();
        for (double f : stated_) {
            const bool explained = std::any_of(made.begin(), made.end(), [&](double m) { return std::fabs(m - f) <= 0.0151; });
            if (explained) ++r.figures;
            else r.unexplained << QString::number(f, 'f', 2);
        }
    }

    // The figure columns filled on most rows that the reading leaves without a role.
    int left_columns(const ColumnReading& r) const {
        int n = 0;
        for (std::size_t k = 0; k < g_.cols.size(); ++k) {
            if (taken(r, k)) continue;
            const int filled = rows_where([&](std::size_t i) { return Grid::has(g_.at(k, i)) && g_.at(k, i) != 0; });
            if (most(filled, g_.rows.size())) ++n;
        }
        return n;
    }

    void score(ColumnReading& r) const {
        score_figures(r);
        r.left = left_columns(r);
        r.prior = 0;
        for (const auto& [c, role] : r.roles) {
            const std::size_t k = g_.index_of(c);
            const Role w = word(k).value_or(Role::num);
            if (w == Role::num) continue;
            const bool same = w == role || (is_price_role(w) && is_price_role(role)) || (is_sum_role(w) && is_sum_role(role));
            r.prior += same ? 2 : is_figure_role(w) ? -2 : 0;
        }
        for (const auto& [c, role] : r.roles) {
            if (role != Role::qty) continue;
            const std::size_t k = g_.index_of(c);
            const bool whole = std::all_of(g_.v[k].begin(), g_.v[k].end(), [](double x) { return !Grid::has(x) || x == std::floor(x); });
            // goods are counted in whole units more often than priced in whole roubles
            if (whole) r.prior += 2;
            // and written as counts, not with the kopecks money is written with
            if (g_.kopecks[k]) r.prior -= 2;
            // the quantity stands left of the price
            for (const auto& [pc, pr] : r.roles)
                if (is_price_role(pr) && pc > c) ++r.prior;
        }
    }

    static bool better(const ColumnReading& a, const ColumnReading& b) {
        if (a.figures != b.figures) return a.figures > b.figures;
        if (a.rows != b.rows) return a.rows > b.rows;
        if (a.left != b.left) return a.left < b.left;
        return a.prior > b.prior;
    }

    const Grid& g_;
    const std::vector<std::optional<Role>>& words_;
    std::vector<double> stated_;
};

std::vector<std::optional<Role>> words_of(const Grid& g, const std::vector<QString>& texts) {
    std::vector<std::optional<Role>> out;
    for (int c : g.cols) out.push_back(std::size_t(c) < texts.size() ? role_of_cell(texts[std::size_t(c)]) : std::nullopt);
    return out;
}

// The roles of the table: the reading's on its columns, the header's words on the others, each
// figure role of the header that the reading gives elsewhere gone.
Roles roles_with(const Roles& header, const ColumnReading& reading) {
    Roles out;
    for (const auto& [c, r] : header) {
        if (reading.roles.count(c)) continue;
        if (is_figure_role(r) && r != Role::vat_rate &&
            (r != Role::vat_sum || std::any_of(reading.roles.begin(), reading.roles.end(), [](const auto& e) { return e.second == Role::vat_sum; })))
            continue;
        out[c] = r;
    }
    for (const auto& [c, r] : reading.roles) out[c] = r;
    return out;
}

bool goods_row(const Row& row) {
    int figures = 0;
    bool text = false;
    for (const QString& c : row) {
        if (c.isEmpty()) continue;
        if (is_words(c)) text = true;
        else if (has_figure(c)) ++figures;
    }
    return text && figures >= 2;
}

const QString COUNT_TWO_WAYS = QStringLiteral(
    "Количество и цену можно прочесть двояко: количество в колонке %1 или в колонке %2 — проверьте");

int qty_column(const ColumnReading& r) {
    for (const auto& [c, role] : r.roles)
        if (role == Role::qty) return c;
    return -1;
}

QString two_ways(const std::vector<ColumnReading>& kept) {
    if (kept.size() < 2) return {};
    const ColumnReading &a = kept[0], &b = kept[1];
    if (a.figures != b.figures || a.rows != b.rows || a.left != b.left || a.prior - b.prior > 1) return {};
    const int qa = qty_column(a), qb = qty_column(b);
    if (qa < 0 || qb < 0 || qa == qb) return {};
    return COUNT_TWO_WAYS.arg(qa + 1).arg(qb + 1);
}

ColumnChoice choose(const Grid& g, const std::vector<QString>& texts, const Roles* header, const std::vector<Decimal>& stated) {
    ColumnChoice out;
    out.rows = static_cast<int>(g.rows.size());
    if (g.cols.size() < 2 || g.rows.empty()) return out;
    const std::vector<std::optional<Role>> w = words_of(g, texts);
    Search search(g, w, stated);
    out.kept = search.run();
    if (out.kept.empty()) return out;
    const ColumnReading& best = out.kept.front();
    out.doubt = two_ways(out.kept);
    if (!header) {
        out.roles = best.roles;
        return out;
    }
    // a reading the header's words speak against more than for is not taken over them
    if (best.prior < 0) return out;
    // the header's own reading stands unless another explains more of the figures the document
    // states, or as many and more of the rows
    const ColumnReading own = search.header_reading(*header, texts);
    if (own.figures > best.figures || (own.figures == best.figures && own.rows >= best.rows)) return out;
    out.roles = roles_with(*header, best);
    // a column the header took for the VAT that the reading does not: its rates, where it writes them
    for (const auto& [c, r] : *header) {
        const std::size_t k = g.index_of(c);
        if (r != Role::vat_sum || out.roles->count(c) || k >= g.cols.size()) continue;
        const bool rates = std::all_of(g.v[k].begin(), g.v[k].end(), [](double x) {
            return !Grid::has(x) || x == 0 || std::any_of(VAT_RATES.begin(), VAT_RATES.end(), [&](int rate) { return x == rate; });
        });
        if (rates && std::none_of(out.roles->begin(), out.roles->end(), [](const auto& e) { return e.second == Role::vat_rate; }))
            (*out.roles)[c] = Role::vat_rate;
    }
    return out;
}

}  // namespace

QString ColumnReading::text() const {
    QStringList parts;
    for (const auto& [c, r] : roles) parts << role_name(r) + u'@' + QString::number(c);
    QString t = parts.join(u' ') + QStringLiteral(": rows %1, figures %2, left %3, prior %4").arg(rows).arg(figures).arg(left).arg(prior);
    if (!unexplained.isEmpty()) t += QStringLiteral(", unexplained ") + unexplained.join(QStringLiteral(" "));
    return t;
}

QStringList ColumnChoice::trace() const {
    QStringList out;
    for (std::size_t k = 0; k < kept.size() && k < 8; ++k) out << kept[k].text();
    return out;
}

ColumnChoice choose_columns(const Table& rows, const MergedHeader& header, const std::vector<Decimal>& stated) {
    std::set<int> words;  // columns the header names as no figure
    for (const auto& [c, r] : header.roles)
        if (!is_figure_role(r)) words.insert(c);
    std::vector<int> goods;
    std::size_t i = std::size_t(std::max(header.start, 0));
    for (; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (ends_goods(row)) break;
        if (goods_row(row)) goods.push_back(int(i));
    }
    Grid g = grid_of(rows, std::move(goods), words, header.texts.size());
    amounts_after(rows, i, g);
    return choose(g, header.texts, &header.roles, stated);
}

std::optional<FoundByFigures> goods_table_by_figures(const Table& rows, const std::vector<CellSpan>& spans,
                                                     const std::vector<Decimal>& stated) {
    std::size_t width = 0;
    for (const Row& r : rows) width = std::max(width, r.size());
    std::vector<int> goods;
    std::size_t i = 0;
    for (; i < rows.size(); ++i) {
        if (!goods.empty() && ends_goods(rows[i])) break;
        if (goods_row(rows[i])) goods.push_back(int(i));
    }
    if (goods.empty()) return std::nullopt;
    Grid g = grid_of(rows, goods, {}, width);
    amounts_after(rows, i, g);
    const std::vector<QString> no_words(width);
    ColumnChoice choice = choose(g, no_words, nullptr, stated);
    if (!choice.roles) return std::nullopt;
    const ColumnReading& best = choice.kept.front();
    // the goods begin at the first row the reading explains
    int qty = -1, price = -1, sum = -1;
    for (const auto& [c, r] : best.roles) {
        if (r == Role::qty) qty = c;
        else if (is_price_role(r)) price = price < 0 ? c : price;
        else if (is_sum_role(r)) sum = sum < 0 ? c : sum;
    }
    if (qty < 0 || sum < 0) return std::nullopt;
    std::optional<int> first;
    int explained = 0;
    for (std::size_t k = 0; k < g.rows.size(); ++k) {
        const std::size_t q = g.index_of(qty), s = g.index_of(sum);
        const bool holds = price >= 0 ? triple_holds(g, q, g.index_of(price), s, k) : Grid::has(g.at(q, k)) && Grid::has(g.at(s, k));
        if (!holds) continue;
        if (!first) first = g.rows[k];
        ++explained;
    }
    // one row multiplying out is a coincidence as likely as a table
    if (!first || explained < 2) return std::nullopt;
    // the words right above it are its header, over a group's heading or the row numbering its
    // columns
    int top = *first, bottom = *first;  // the header's rows, [top, bottom)
    for (int up = *first - 1; up >= 0 && bottom - up <= HEADER_ROWS_ABOVE; --up) {
        const Row& row = rows[std::size_t(up)];
        const auto texts = std::count_if(row.begin(), row.end(), [](const QString& c) { return !c.isEmpty(); });
        if (texts == 0) break;
        if (is_numbering_row(row)) {
            if (top == bottom) bottom = up;
            top = up;
            continue;
        }
        const bool words_only = std::none_of(row.begin(), row.end(), [](const QString& c) { return read_amount(c, NumberForm::usual).has_value(); }) &&
                                std::count_if(row.begin(), row.end(), [](const QString& c) { return letters(c) >= 2; }) >= 2;
        if (!words_only) {
            if (top == bottom && letters(row_line(row)) > 0) {
                bottom = top = up;  // a group's heading or row between the header and its goods
                continue;
            }
            break;
        }
        if (top == bottom) bottom = up + 1;
        top = up;
    }
    MergedHeader merged;
    if (top < bottom) {
        const Table head(rows.begin() + top, rows.begin() + bottom);
        std::vector<CellSpan> own;
        for (const CellSpan& s : spans)
            if (s.row >= top && s.row < bottom) own.push_back({s.row - top, s.col, s.cols});
        merged = merge_header(head, 0, own);
    }
    merged.texts.resize(width);
    merged.start = top < bottom ? bottom : *first;
    // the name: the header's name column, else the column that writes most on the goods rows
    const auto named = std::find_if(merged.roles.begin(), merged.roles.end(), [](const auto& e) { return e.second == Role::name; });
    int name_col = named != merged.roles.end() ? named->first : -1;
    if (name_col < 0) {
        qsizetype most_written = 0;
        for (std::size_t c = 0; c < width; ++c) {
            if (best.roles.count(int(c))) continue;
            qsizetype n = 0;
            for (int r : g.rows)
                if (c < rows[std::size_t(r)].size())
                    for (QChar ch : rows[std::size_t(r)][c]) n += !ch.isSpace() && !ch.isDigit();
            if (n > most_written) most_written = n, name_col = int(c);
        }
        if (name_col < 0) return std::nullopt;
        for (auto it = merged.roles.begin(); it != merged.roles.end();)
            it = it->first == name_col ? merged.roles.erase(it) : std::next(it);
        merged.roles[name_col] = Role::name;
    }
    // a header naming more than the name over it («№ Код товара Наименование»): the reader set
    // several columns in one, which only a tab between them parts
    if (const auto said = role_of_cell(merged.texts[std::size_t(name_col)]); said && *said != Role::name) {
        const int tabbed = static_cast<int>(std::count_if(g.rows.begin(), g.rows.end(), [&](int r) {
            const Row& row = rows[std::size_t(r)];
            return std::size_t(name_col) < row.size() && row[std::size_t(name_col)].contains(u'\t');
        }));
        if (!most(tabbed, g.rows.size())) return std::nullopt;
    }
    // names written in words on most of its rows: a text layer of glyph codes is no goods table
    const int worded = static_cast<int>(std::count_if(g.rows.begin(), g.rows.end(), [&](int r) {
        const Row& row = rows[std::size_t(r)];
        return std::size_t(name_col) < row.size() && is_words(row[std::size_t(name_col)]);
    }));
    if (!most(worded, g.rows.size())) return std::nullopt;
    // the header's words, now known, make the readings' roles likely
    ColumnChoice named_choice = choose(g, merged.texts, nullptr, stated);
    if (named_choice.roles) choice = std::move(named_choice);
    merged.roles = roles_with(merged.roles, choice.kept.front());
    FoundByFigures out{std::move(merged), std::move(choice)};
    out.choice.roles = out.header.roles;
    return out;
}

}  // namespace malvek
