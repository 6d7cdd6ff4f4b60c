#include "app/importer/recognise/figures.h"

#include <algorithm>
#include <array>
#include <map>
#include <QSet>
#include <utility>

#include "app/base/money.h"
#include "app/importer/recognise/parse_internals.h"

namespace malvek {

namespace {

using Kind = StatedFigure::Kind;

// A share in per cent a figure's words give: «(предоплата 50 %)».
const QRegularExpression PERCENT_OF = rx(QStringLiteral("(?<![\\d.,])(\\d{1,3})\\s*%"));

// Figures held against each other; a document states a few, and a page's total each page.
constexpr std::size_t PAIRED_MOST = 24;
constexpr int ROUNDS = 3;
// Charges held against a total in any combination; a document states one or two.
constexpr std::size_t CHARGES_COMBINED = 4;

}  // namespace

void vat_on_top_if_explained(std::vector<ParsedLine>& lines, const std::vector<StatedFigure>& stated, bool words_say_within) {
    if (lines.empty() || std::none_of(stated.begin(), stated.end(), [](const StatedFigure& f) { return f.kind == Kind::vat; }))
        return;
    // lines that give both prices, or a rate of their own, say their VAT themselves
    for (const ParsedLine& l : lines)
        if (l.vat_rate || (l.price_net && l.price_gross && *l.price_net != *l.price_gross)) return;
    // a reading whose prices are one column taken as both already explains a VAT stated on top of
    // them when the totals are net + VAT = payable; the lines' own prices with VAT are still the
    // net ones with it on top
    const bool one_price = std::all_of(lines.begin(), lines.end(), [](const ParsedLine& l) {
        return l.left_out || !l.price_net || !l.price_gross || *l.price_net == *l.price_gross;
    });
    const std::size_t left_now = unexplained(stated, sums_of(lines)).size();
    if ((!one_price || words_say_within) && left_now == 0) return;
    // the rate the VAT's own words name first: another may explain the figures only by chance
    std::vector<int> rates(VAT_RATES.begin(), VAT_RATES.end());
    std::stable_partition(rates.begin(), rates.end(), [&](int r) {
        const QRegularExpression named(QStringLiteral("(?<!\\d)%1\\s*%").arg(r));
        return std::any_of(stated.begin(), stated.end(),
                           [&](const StatedFigure& f) { return f.kind == Kind::vat && f.label.contains(named); });
    });
    for (int r : rates) {
        const Decimal factor = Decimal(1) + Decimal(r) / Decimal(100);
        std::vector<ParsedLine> on_top = lines;
        for (ParsedLine& l : on_top) {
            if (!l.price_net && !l.price_gross) continue;
            if (!l.price_net) l.price_net = l.price_gross, l.net_rounded = l.gross_rounded;
            l.price_gross = money(*l.price_net * factor);
            l.gross_rounded = true;
            if (!l.sum_net) l.sum_net = l.sum_gross;
            l.sum_gross.reset();
        }
        // on top where it explains every VAT stated and more of the figures than the reading had
        // (a document may state one the lines never explain: a count of lines it got wrong)
        const std::vector<StatedFigure> left = unexplained(stated, sums_of(on_top));
        if (std::any_of(left.begin(), left.end(), [](const StatedFigure& f) { return f.kind == Kind::vat; })) continue;
        if (left.size() < left_now || (left.empty() && one_price && !words_say_within)) {
            lines = std::move(on_top);
            return;
        }
    }
}

namespace {

// ---- the arithmetic ----

bool near(const Decimal& a, const Decimal& b, const Decimal& slack) { return (a - b).copy_abs() <= slack; }

// An amount in whole kopecks; the store's amounts stay far below the bound.
long long kopecks_of(const Decimal& v) {
    static const Decimal bound = Decimal::from_parts(false, 1, 17);
    const Decimal k = (v * Decimal(100)).to_integral(Rounding::HalfEven);
    if (k.copy_abs() >= bound) return k.is_signed() ? -100000000000000000LL : 100000000000000000LL;
    return k.to_long_long();
}

// An amount with its kopecks always written: «12 300,00».
QString with_kopecks(const Decimal& v) {
    QString s = fmt_money(v);
    if (!s.contains(u',')) s += QStringLiteral(",00");
    return s;
}

class Explainer {
public:
    Explainer(const std::vector<StatedFigure>& stated, const LinesSums& sums) : stated_(stated), sums_(sums) {
        for (const LineSums& l : sums.lines) {
            net_ += l.net;
            gross_ += l.gross;
            slack_ += l.slack;
            if (l.rate) by_rate_[l.rate->to_string()] += l.gross - l.net;
        }
        slack_ += Decimal::from_parts(false, 1, -2);
        vat_slack_ = slack_ + line_slack(Decimal(static_cast<long long>(sums.lines.size())), true);
        both_ = sums.has_net && sums.has_gross && gross_ != net_;
        // VAT is added on top of net prices only, and held within gross ones only
        if (sums.has_net || !sums.has_gross) bases_.push_back({net_, true});
        if (sums.has_gross && !(sums.has_net && gross_ == net_)) bases_.push_back({gross_, false});
        // a total may count the credits less: what was shipped less what was taken back
        for (const LineSums& c : sums.credits) {
            credit_net_ += c.net;
            credit_gross_ += c.gross;
            slack_ += c.slack;
        }
        credits_ = sums.credits.size();
        for (const StatedFigure& f : stated)
            if (f.kind == Kind::credit) {
                credit_gross_ += f.value;
                credit_net_ += f.net.value_or(f.value);
                ++credits_;
            }
        if (credits_ > 0)
            for (std::size_t b = 0, n = bases_.size(); b < n; ++b)
                bases_.push_back({bases_[b].first - (bases_[b].second ? credit_net_ : credit_gross_), bases_[b].second});
        for (const StatedFigure& f : stated) {
            // a discount is taken off however it is written, with its minus or without
            if (f.kind == Kind::discount) discounts_ += f.value.copy_abs();
            if (f.kind == Kind::charge) charge_values_.push_back(f.value), charge_nets_.push_back(f.net.value_or(f.value));
        }
        charge_sums_ = charge_sums(charge_values_);
        charge_net_sums_ = charge_sums(charge_nets_);  // the same combinations, in the same order
        for (std::size_t i = 0; i < stated.size(); ++i)
            if (stated[i].kind == Kind::vat) vats_.push_back(i);
        // lines of one rate put the same rate on the charges their total holds
        if (both_)
            for (int r : VAT_RATES)
                if (near(gross_ - net_, money(net_ * Decimal(r) / Decimal(100)), vat_slack_)) {
                    lines_rate_ = Decimal(r);
                    break;
                }
        done_.assign(stated.size(), false);
        side_.assign(stated.size(), Side::unknown);
    }

    std::vector<StatedFigure> run() {
        for (std::size_t i = 0; i < stated_.size(); ++i) {
            const StatedFigure& f = stated_[i];
            // the goods counted, or the goods and what was taken back
            if (f.kind == Kind::count)
                done_[i] = f.value == Decimal(static_cast<long long>(sums_.lines.size())) ||
                           (credits_ > 0 && f.value == Decimal(static_cast<long long>(sums_.lines.size() + credits_)));
            else if (f.kind == Kind::total && by_own_table(i)) continue;
            else if (f.kind == Kind::total || f.kind == Kind::vat) by_lines(i);
        }
        for (int round = 0; round < ROUNDS && by_each_other(); ++round) {
        }
        // the payable total is the whole document's: never a part of its lines
        const auto payable = last_total();
        for (std::size_t i = 0; i < stated_.size(); ++i)
            if (!done_[i] && (stated_[i].kind == Kind::total || stated_[i].kind == Kind::vat) && i != payable) by_segment(i);
        // a discount, a charge or a credit is a term of the payable's equation: the payable is what is
        // named; a payment made is no figure of the goods, and the rest it leaves is named where wrong
        for (std::size_t i = 0; i < stated_.size(); ++i)
            if (stated_[i].kind == Kind::discount || stated_[i].kind == Kind::charge || stated_[i].kind == Kind::credit ||
                stated_[i].kind == Kind::paid)
                done_[i] = true;
        std::vector<StatedFigure> out;
        for (std::size_t i = 0; i < stated_.size(); ++i)
            if (!done_[i]) out.push_back(stated_[i]);
        return out;
    }

    // After run: the known rates of which a stated VAT is the share held within the lines' gross
    // sum (less the credits, with charges) or within an explained total.
    std::vector<int> rates_within() const {
        std::vector<Decimal> totals;
        for (const auto& [b, net] : bases_)
            if (!net)
                for (const Decimal& c : charge_sums_) totals.push_back(b + c);
        for (std::size_t i = 0; i < stated_.size(); ++i)
            if (done_[i] && stated_[i].kind == Kind::total && side_[i] == Side::gross) totals.push_back(stated_[i].value);
        std::vector<int> out;
        for (const StatedFigure& f : stated_) {
            if (f.kind != Kind::vat) continue;
            for (int r : VAT_RATES) {
                const Decimal rate(r);
                const bool held = std::any_of(totals.begin(), totals.end(), [&](const Decimal& t) {
                    return near(f.value, money(t * rate / (Decimal(100) + rate)), vat_slack_);
                });
                if (held && std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
            }
        }
        return out;
    }

private:
    // Which of the charges a total counts: a delivery row of the table is in its «Итого», the
    // packing stated under it only in the payable. Of a few, every combination; of more (a service
    // or a deposit on many rows), none or all of them.
    static std::vector<Decimal> charge_sums(const std::vector<Decimal>& charges) {
        std::vector<Decimal> out;
        if (charges.size() <= CHARGES_COMBINED) {
            const unsigned all = (1U << charges.size()) - 1;
            for (unsigned mask = 0; mask <= all; ++mask) {
                Decimal sum;
                for (std::size_t c = 0; c < charges.size(); ++c)
                    if (mask & (1U << c)) sum += charges[c];
                out.push_back(sum);
            }
            return out;
        }
        Decimal sum;
        for (const Decimal& c : charges) sum += c;
        return {Decimal(0), sum};
    }

    std::optional<std::size_t> last_total() const {
        for (std::size_t i = stated_.size(); i-- > 0;)
            if (stated_[i].kind == Kind::total) return i;
        return std::nullopt;
    }

    // A total a table's own totals row states, made by that table's lines alone: a sheet's «Итого»
    // in a workbook of several, each of its own lines.
    bool by_own_table(std::size_t i) {
        const std::optional<int> table = stated_[i].table;
        if (!table) return false;
        Decimal net, gross, slack = Decimal::from_parts(false, 1, -2);
        bool any = false;
        for (const LineSums& l : sums_.lines)
            if (l.table == *table) {
                net += l.net;
                gross += l.gross;
                slack += l.slack;
                any = true;
            }
        if (!any) return false;
        const Decimal& v = stated_[i].value;
        if (sums_.has_gross && near(v, gross, slack)) side_[i] = Side::gross;
        else if (near(v, net, slack)) side_[i] = sums_.has_net ? Side::net : Side::gross;
        else return false;
        done_[i] = true;
        return true;
    }

    void mark(Kind k) {
        for (std::size_t i = 0; i < stated_.size(); ++i)
            if (stated_[i].kind == k) done_[i] = true;
    }

    // A total the lines make, with the discounts and charges, or with a stated VAT on top of net
    // prices; a VAT the two sums' difference makes, or a rate of net prices on top or held within
    // gross ones.
    void by_lines(std::size_t i) {
        const Decimal& v = stated_[i].value;
        for (const auto& [b, net] : bases_)
            for (int d = 0; d < 2; ++d)
                for (std::size_t c = 0; c < charge_sums_.size(); ++c) {
                    if (d && discounts_.is_zero()) continue;
                    const Decimal made = b - (d ? discounts_ : Decimal(0)) + (net ? charge_net_sums_[c] : charge_sums_[c]);
                    bool hit = near(v, made, slack_);
                    // lines of both prices carry their own VAT: only that one goes on top, and the
                    // same rate of the charges beside them
                    bool vat_on_top = false;
                    for (std::size_t n = 0; n < vats_.size() && !hit && net; ++n)
                        if (const std::size_t k = vats_[n]; k != i && near(v, made + stated_[k].value, vat_slack_) &&
                            (!both_ || near(stated_[k].value, gross_ - net_, vat_slack_) ||
                             (!charge_sums_[c].is_zero() && lines_vat_of(made, stated_[k].value)))) {
                            hit = vat_on_top = true;
                            done_[k] = true;
                        }
                    if (!hit) continue;
                    done_[i] = true;
                    side_[i] = net && !vat_on_top ? Side::net : Side::gross;
                    if (d) mark(Kind::discount);
                    if (!charge_sums_[c].is_zero()) mark(Kind::charge);
                    return;
                }
        // the VAT of lines that give both prices, whatever words or column state it, less the credits'
        if (both_ && (near(v, gross_ - net_, vat_slack_) ||
                      (credits_ > 0 && near(v, (gross_ - credit_gross_) - (net_ - credit_net_), vat_slack_)))) {
            done_[i] = true;
            return;
        }
        // and with the VAT of the charges that give both sums of their own
        for (std::size_t c = 0; both_ && c < charge_sums_.size(); ++c)
            if (charge_net_sums_[c] != charge_sums_[c] &&
                near(v, (gross_ + charge_sums_[c]) - (net_ + charge_net_sums_[c]), vat_slack_)) {
                done_[i] = true;
                return;
            }
        // what was taken back, as its own subtotal states it
        if (stated_[i].kind == Kind::total && credits_ > 0 &&
            (near(v, credit_net_, slack_) || near(v, credit_gross_, slack_))) {
            done_[i] = true;
            return;
        }
        if (stated_[i].kind != Kind::vat) return;
        // the VAT of one rate, where the lines state theirs
        for (const auto& [rate, vat] : by_rate_)
            if (!vat.is_zero() && near(v, vat, vat_slack_)) {
                done_[i] = true;
                return;
            }
        // the lines' rate on top of them with the charges their total counts, or held within both
        if (both_) {
            for (std::size_t c = 0; c < charge_sums_.size(); ++c) {
                if (charge_sums_[c].is_zero()) continue;
                if (lines_vat_of(net_ + charge_net_sums_[c], v) || lines_vat_within(gross_ + charge_sums_[c], v)) {
                    done_[i] = true;
                    return;
                }
            }
            return;
        }
        for (const auto& [b, net] : bases_)
            for (const Decimal& c : charge_sums_)
                for (int r : VAT_RATES) {
                    const Decimal rate(r), made = b + c;
                    const Decimal vat = net ? made * rate / Decimal(100) : made * rate / (Decimal(100) + rate);
                    if (near(v, money(vat), vat_slack_)) {
                        done_[i] = true;
                        return;
                    }
                }
    }

    // Whether `vat` is a known rate of a total: held within it where the lines' prices hold VAT, on
    // top of it where they are without; lines that give both prices say their own rate.
    bool vat_of_total(std::size_t e, const Decimal& vat) const {
        const Decimal& total = stated_[e].value;
        if (side_[e] == Side::unknown) return false;
        const bool within = side_[e] == Side::gross;
        if (both_) return within ? lines_vat_within(total, vat) : lines_vat_of(total, vat);
        for (int r : VAT_RATES) {
            const Decimal rate(r);
            if (near(vat, money(within ? total * rate / (Decimal(100) + rate) : total * rate / Decimal(100)), vat_slack_))
                return true;
        }
        return false;
    }

    // Whether `vat` is the lines' own rate on top of `made`.
    bool lines_vat_of(const Decimal& made, const Decimal& vat) const {
        return lines_rate_ && near(vat, money(made * *lines_rate_ / Decimal(100)), vat_slack_);
    }
    // Whether `vat` is the lines' own rate held within `made`.
    bool lines_vat_within(const Decimal& made, const Decimal& vat) const {
        return lines_rate_ && near(vat, money(made * *lines_rate_ / (Decimal(100) + *lines_rate_)), vat_slack_);
    }

    // A figure that an explained total and another figure make: the total before a discount, the
    // total with its VAT, a VAT between two totals. Gives whether any was explained.
    bool by_each_other() {
        bool any = false;
        const std::size_t n = std::min(stated_.size(), PAIRED_MOST);
        const std::size_t from = stated_.size() - n;  // the last ones: the document's own totals
        for (std::size_t i = from; i < stated_.size(); ++i) {
            if (done_[i] || stated_[i].kind == Kind::count) continue;
            const Decimal& v = stated_[i].value;
            for (std::size_t e = from; e < stated_.size() && !done_[i]; ++e) {
                if (e == i || !done_[e] || stated_[e].kind != Kind::total) continue;
                for (std::size_t x = from; x < stated_.size(); ++x) {
                    // a total and a discount or a charge, or the VAT the lines explain
                    if (x == i || x == e || stated_[x].kind == Kind::count || stated_[x].kind == Kind::total) continue;
                    if (stated_[x].kind == Kind::vat && !done_[x]) continue;
                    const Decimal& ev = stated_[e].value;
                    const Decimal& xv = stated_[x].value;
                    // what was paid already only leaves the rest: it is never added
                    const bool added = stated_[x].kind != Kind::paid && near(v, ev + xv, vat_slack_);
                    if (added || near(v, ev - xv, vat_slack_)) {
                        done_[i] = done_[x] = true;
                        // a VAT added makes a total with it, one taken off a total without it
                        side_[i] = stated_[x].kind != Kind::vat ? side_[e] : added ? Side::gross : Side::net;
                        any = true;
                        break;
                    }
                }
            }
        }
        // a share of an explained total its own words give («К оплате (предоплата 50 %)»)
        for (std::size_t i = from; i < stated_.size(); ++i) {
            if (done_[i] || (stated_[i].kind != Kind::total && stated_[i].kind != Kind::paid)) continue;
            const auto m = PERCENT_OF.match(stated_[i].label);
            if (!m.hasMatch()) continue;
            const Decimal share = Decimal(m.captured(1).toLongLong()) / Decimal(100);
            for (std::size_t e = from; e < stated_.size(); ++e)
                if (e != i && done_[e] && stated_[e].kind == Kind::total &&
                    near(stated_[i].value, money(stated_[e].value * share), vat_slack_)) {
                    done_[i] = any = true;
                    side_[i] = side_[e];
                    break;
                }
        }
        // a VAT of a known rate of an explained total: on top of a net one, held within a gross one
        for (std::size_t i = from; i < stated_.size(); ++i) {
            if (done_[i] || stated_[i].kind != Kind::vat) continue;
            for (std::size_t e = from; e < stated_.size(); ++e)
                if (done_[e] && stated_[e].kind == Kind::total && vat_of_total(e, stated_[i].value)) {
                    done_[i] = any = true;
                    break;
                }
        }
        // a VAT between two explained totals: the one without it and the one with it
        for (std::size_t i = from; i < stated_.size(); ++i) {
            if (done_[i] || stated_[i].kind != Kind::vat) continue;
            for (std::size_t a = from; a < stated_.size() && !done_[i]; ++a)
                for (std::size_t b = a + 1; b < stated_.size(); ++b)
                    if (done_[a] && done_[b] && stated_[a].kind == Kind::total && stated_[b].kind == Kind::total &&
                        near(stated_[i].value, (stated_[b].value - stated_[a].value).copy_abs(), vat_slack_)) {
                        done_[i] = any = true;
                        break;
                    }
        }
        return any;
    }

    // A total of some lines one after another: a page's total, a sum carried to the next page.
    void by_segment(std::size_t i) {
        const long long want = kopecks_of(stated_[i].value);
        // a page's lines are few: their rounding stays within a rouble
        const long long tolerance = std::min<long long>(kopecks_of(slack_), 100);
        // the lines' net sums, their gross ones, and the VAT between where they give both
        for (std::size_t kind = 0; kind < prefix_.size(); ++kind) {
            if (kind == 0 && !(sums_.has_net || !sums_.has_gross)) continue;
            if (kind == 1 && !sums_.has_gross) continue;
            if (kind == 2 && !both_) continue;
            if (prefix_[kind].empty()) {
                prefix_[kind].reserve(sums_.lines.size() + 1);
                prefix_[kind].push_back(0);
                for (const LineSums& l : sums_.lines)
                    prefix_[kind].push_back(prefix_[kind].back() +
                                            kopecks_of(kind == 0 ? l.net : kind == 1 ? l.gross : l.gross - l.net));
            }
            // the sums only grow: a start for every end is found by halving
            const std::vector<long long>& p = prefix_[kind];
            for (std::size_t j = 1; j < p.size(); ++j) {
                const auto it = std::lower_bound(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(j), p[j] - want - tolerance);
                if (it != p.begin() + static_cast<std::ptrdiff_t>(j) && *it <= p[j] - want + tolerance) {
                    done_[i] = true;
                    side_[i] = kind == 0 ? Side::net : kind == 1 ? Side::gross : Side::unknown;
                    return;
                }
            }
        }
    }

    const std::vector<StatedFigure>& stated_;
    const LinesSums& sums_;
    Decimal net_, gross_, slack_, vat_slack_, discounts_;
    Decimal credit_net_, credit_gross_;  // what the credits come to, without and with VAT
    std::size_t credits_ = 0;            // lines left out as credits and credits stated
    std::vector<Decimal> charge_values_;  // each charge stated, in the document's order
    std::vector<Decimal> charge_sums_;    // the sums of those a total may count, none first
    std::vector<Decimal> charge_nets_, charge_net_sums_;  // the same without VAT, where a charge gives it
    std::vector<std::size_t> vats_;       // where the VAT figures stand among those stated
    std::optional<Decimal> lines_rate_;   // the one rate of lines that give both prices
    bool both_ = false;  // the lines give two prices that differ: their VAT is theirs
    std::vector<std::pair<Decimal, bool>> bases_;  // a sum of the lines, and whether it is net
    std::map<QString, Decimal> by_rate_;  // the lines' VAT by their own rate
    std::vector<bool> done_;
    // of each total explained: whether the sum that makes it is without VAT or with it
    enum class Side { unknown, net, gross };
    std::vector<Side> side_;
    std::array<std::vector<long long>, 3> prefix_{};  // net, gross, VAT: the lines' running sums
};

}  // namespace

// A credit's sums: its own, else its count (a return's, written with its minus) times its prices.
std::optional<LineSums> credit_sums(const ParsedLine& l) {
    if (!l.left_out || !(is_return(l) || other_section_of(l).has_value())) return std::nullopt;
    Decimal qty = l.qty;
    if (!l.unread_qty.isEmpty()) {
        const auto q = read_number(l.unread_qty);
        if (!q || !is_quantity(*q)) return std::nullopt;
        qty = q->copy_abs();
    }
    if (qty.is_zero() || (!l.price_net && !l.price_gross)) return std::nullopt;
    const Decimal net = money(qty * l.price(false)), gross = money(qty * l.price(true));
    return LineSums{net, gross, line_slack(qty, l.price_rounded(false) || l.price_rounded(true)), l.vat_rate, l.table};
}

std::vector<HeldLine> held_as_read(const std::vector<ParsedLine>& lines) {
    std::vector<HeldLine> out;
    out.reserve(lines.size());
    for (const ParsedLine& l : lines) out.push_back({&l, l.qty, std::nullopt, !l.left_out});
    return out;
}

Decimal held_price(const HeldLine& h, bool with_vat) { return h.typed ? *h.typed : h.line->price(with_vat); }

Decimal line_sum(const HeldLine& h, bool with_vat) { return money(h.qty * held_price(h, with_vat)); }

namespace {

bool price_rounded(const HeldLine& h, bool with_vat) { return !h.typed && h.line->price_rounded(with_vat); }

// A quantity not read stays none until the user types one.
bool qty_unread(const HeldLine& h) { return !h.line->unread_qty.isEmpty() && h.qty.is_zero(); }

}  // namespace

std::optional<Decimal> sum_apart(const HeldLine& h, bool with_vat) {
    if (qty_unread(h)) return std::nullopt;
    const std::optional<Decimal> own = h.line->own_sum(with_vat);
    if (!own) return std::nullopt;
    const Decimal sum = line_sum(h, with_vat);
    if ((sum - *own).copy_abs() <= line_slack(h.qty, true)) return std::nullopt;
    return own;
}

namespace {

QString sum_doubt(const HeldLine& h, bool with_vat) {
    const std::optional<Decimal> own = sum_apart(h, with_vat);
    return own ? product_doubt(line_sum(h, with_vat), *own) : QString();
}

}  // namespace

QString sum_doubt_as_read(const ParsedLine& line, bool with_vat_first) {
    const HeldLine h{&line, line.qty};
    for (bool with_vat : {with_vat_first, !with_vat_first})
        if (QString d = sum_doubt(h, with_vat); !d.isEmpty()) return d;
    return {};
}

QStringList line_doubts(const HeldLine& h, bool with_vat) {
    QStringList out = h.line->doubts;
    // the reading's doubt of the sum, whichever price it was of, is said again as the line stands
    for (bool v : {true, false})
        if (const QString d = sum_doubt({h.line, h.line->qty}, v); !d.isEmpty()) out.removeAll(d);
    if (const QString d = sum_doubt(h, with_vat); !d.isEmpty()) out << d;
    return out;
}

LinesSums sums_of(const std::vector<HeldLine>& held) {
    LinesSums out;
    out.lines.reserve(held.size());
    for (const HeldLine& h : held) {
        const ParsedLine& l = *h.line;
        if (!h.ticked) {
            // a return or another section's goods left unticked: the document may take it back
            if (const auto c = credit_sums(l)) out.credits.push_back(*c);
            continue;
        }
        if (qty_unread(h)) continue;
        out.has_net = out.has_net || l.price_net.has_value() || h.typed.has_value();
        out.has_gross = out.has_gross || l.price_gross.has_value() || h.typed.has_value();
        out.lines.push_back({line_sum(h, false), line_sum(h, true),
                             line_slack(h.qty, price_rounded(h, false) || price_rounded(h, true)), l.vat_rate, l.table});
    }
    return out;
}

LinesSums sums_of(const std::vector<ParsedLine>& lines) { return sums_of(held_as_read(lines)); }

std::vector<StatedFigure> unexplained(const std::vector<StatedFigure>& stated, const LinesSums& sums) {
    if (stated.empty()) return {};
    return Explainer(stated, sums).run();
}

std::optional<Decimal> rate_held_within(const std::vector<StatedFigure>& stated, const LinesSums& sums) {
    if (!sums.has_gross || std::none_of(stated.begin(), stated.end(), [](const StatedFigure& f) { return f.kind == Kind::vat; }))
        return std::nullopt;
    Explainer e(stated, sums);
    e.run();
    const std::vector<int> rates = e.rates_within();
    if (rates.size() != 1) return std::nullopt;
    return Decimal(rates.front());
}

namespace {

// The lines' sum held against the document's own total, as the first sentence above the review's
// table says it.
FiguresAccount total_account(const ParsedDoc& doc, const std::vector<HeldLine>& held, bool with_vat) {
    // the document's total for the prices chosen, else the other one with the other prices
    std::optional<Decimal> total = with_vat ? doc.total_gross : doc.total_net;
    if (!total) {
        with_vat = !with_vat;
        total = with_vat ? doc.total_gross : doc.total_net;
    }
    if (!total) return {QStringLiteral("В документе нет итоговой суммы — сумму строк сверить не с чем."), false};
    Decimal lines, slack, credits;
    for (const HeldLine& h : held) {
        // a line the document itself gives as no receipt (a return, another section) counts once
        // ticked; unticked, the total may have it taken back
        if (h.line->left_out && !h.ticked) {
            if (const auto c = credit_sums(*h.line)) credits += with_vat ? c->gross.copy_abs() : c->net.copy_abs();
            continue;
        }
        lines += line_sum(h, with_vat);
        slack += line_slack(h.qty, price_rounded(h, with_vat));
    }
    if ((lines - *total).copy_abs() <= slack)
        return {QStringLiteral("Сумма строк %1 ₽ сходится с итогом документа.").arg(with_kopecks(lines)), false, total};
    // The total counts the charges (a delivery, a service, a deposit, a section beside the goods)
    // the lines leave out; one whose row is ticked is in the lines already. A section's charge is
    // named by its rows' doubt.
    QSet<QString> ticked;  // the names and doubts of the ticked rows the document left out
    for (const HeldLine& h : held)
        if (h.ticked && h.line->left_out) {
            ticked.insert(h.line->name);
            for (const QString& d : h.line->doubts) ticked.insert(d);
        }
    Decimal charges;
    for (const StatedFigure& f : doc.stated)
        if (f.kind == Kind::charge && !ticked.contains(f.label)) charges += f.value;
    if (!charges.is_zero() && (lines + charges - *total).copy_abs() <= slack)
        return {QStringLiteral("Сумма строк %1 ₽ и начислений %2 ₽ сходится с итогом документа.")
                    .arg(with_kopecks(lines), with_kopecks(charges)),
                false, total};
    // what the document takes back from the payable (a return, goods taken in part payment)
    for (const StatedFigure& f : doc.stated)
        if (f.kind == Kind::credit) credits += with_vat ? f.value.copy_abs() : f.net.value_or(f.value).copy_abs();
    if (!credits.is_zero() && (lines + charges - credits - *total).copy_abs() <= slack)
        return {QStringLiteral("Сумма строк %1 ₽ за вычетом возвращённого %2 ₽ сходится с итогом документа.")
                    .arg(with_kopecks(lines + charges), with_kopecks(credits)),
                false, total};
    return {QStringLiteral("Сумма строк %1 ₽ не сходится с итогом документа %2 ₽ — проверьте строки")
                .arg(with_kopecks(lines), with_kopecks(*total)),
            true, total};
}

}  // namespace

FiguresAccount account_of(const ParsedDoc& doc, const std::vector<HeldLine>& held, bool with_vat) {
    FiguresAccount a = total_account(doc, held, with_vat);
    // every other figure the document states is one the lines must explain
    const LinesSums sums = sums_of(held);
    for (const StatedFigure& f : unexplained(doc.stated, sums)) {
        if (a.named && f.kind != Kind::count && f.value == *a.named) continue;  // said already
        a.text += u'\n' + unexplained_text(f, static_cast<int>(sums.lines.size()));
        a.disagree = true;
    }
    return a;
}

QString product_doubt(const Decimal& product, const Decimal& own_sum) {
    return QStringLiteral("Количество × цена %1 ₽ не равно сумме строки в документе %2 ₽ — проверьте")
                                     .arg(with_kopecks(product), with_kopecks(own_sum));
}

QString line_vat_doubt(const Decimal& vat, const Decimal& rate) {
    return QStringLiteral("НДС строки %1 ₽ не сходится со ставкой %2 % и суммой строки — проверьте цену и НДС")
        .arg(with_kopecks(vat), fmt_num(rate));
}

QString line_rate_doubt(const Decimal& net, const Decimal& gross, const Decimal& rate) {
    return QStringLiteral("Цена или сумма строки без НДС %1 ₽ и с НДС %2 ₽ не сходятся со ставкой %3 % — проверьте")
        .arg(with_kopecks(net), with_kopecks(gross), fmt_num(rate));
}

QString unexplained_text(const StatedFigure& figure, int lines) {
    if (figure.kind == Kind::count)
        return QStringLiteral("%1 %2, а строк в таблице %3").arg(figure.label, fmt_num(figure.value)).arg(lines);
    const QString label = figure.label.isEmpty() ? QStringLiteral("Сумма") : figure.label;
    return QStringLiteral("%1 %2 ₽ не объяснена строками").arg(label, with_kopecks(figure.value));
}

}  // namespace malvek
