#include "app/importer/recognise/line_prices.h"

#include <array>
#include <vector>

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/importer/recognise/figures.h"
#include "app/importer/recognise/vocabulary.h"

namespace malvek {

const QString NUMBER_OUT = QStringLiteral("Число вне допустимого: %1");

namespace {

// A doubt when the line's own figures contradict each other: its VAT is neither its rate of a
// sum without VAT nor its rate's share of one with it, nor the difference of its two sums; or
// its two prices, or its two sums, stand apart by another rate. Any reading that reconciles
// them is enough: the line's figures are the document's, the price's kind is decided elsewhere.
QString contradiction(const Decimal& qty, const std::optional<Decimal>& price, const std::optional<Decimal>& price_g,
                      const std::optional<Decimal>& s_any, const std::optional<Decimal>& s_net,
                      const std::optional<Decimal>& s_gross, const std::optional<Decimal>& vat_amount,
                      const Decimal& rate, const PriceTerms& terms) {
    const Decimal r = rate * PER_CENT;
    std::vector<Decimal> nets, grosses;
    for (const auto& v : {s_net, s_any}) if (v) nets.push_back(*v);
    for (const auto& v : {s_gross, s_any}) if (v) grosses.push_back(*v);
    if (terms.per_units == 0 && !terms.discount) {
        if (price) nets.push_back(qty * *price), grosses.push_back(qty * *price);
        if (price_g) grosses.push_back(qty * *price_g);
    }
    if (vat_amount) {
        if (vat_amount->is_zero()) return {};
        if (s_net && s_gross && figures_agree(*s_gross - *s_net, *vat_amount, qty)) return {};
        for (const Decimal& n : nets)
            if (figures_agree(n * r, *vat_amount, qty)) return {};
        for (const Decimal& g : grosses)
            if (figures_agree(g - g / (Decimal(1) + r), *vat_amount, qty)) return {};
        if (nets.empty() && grosses.empty()) return {};
        return line_vat_doubt(*vat_amount, rate);
    }
    // no VAT written: the two kinds of price or of sum the line writes hold the rate between them
    const auto apart = [&](const std::optional<Decimal>& n, const std::optional<Decimal>& g, const Decimal& units) {
        return n && g && !figures_agree(units * *n * (Decimal(1) + r), units * *g, qty);
    };
    if (apart(s_net, s_gross, Decimal(1))) return line_rate_doubt(*s_net, *s_gross, rate);
    if (terms.per_units == 0 && !terms.discount && price && price_g && !s_net && !s_gross && apart(price, price_g, qty))
        return line_rate_doubt(*price, *price_g, rate);
    return {};
}

// A value to hold against the bounds: beyond 10^26 money() itself refuses it.
Decimal money_bounded(const Decimal& v) {
    return v.copy_abs() >= Decimal::from_parts(false, 1, 15) ? v : money(v);
}

}  // namespace

bool figures_agree(const Decimal& a, const Decimal& b, const Decimal& qty) {
    return (a - b).copy_abs() <= line_slack(qty, true);
}

std::optional<Decimal> sane_rate(std::optional<Decimal> r) {
    if (!r) return r;
    if (*r > Decimal(0) && *r < Decimal(1)) r = *r * Decimal(100);
    if (*r < Decimal(0) || *r > Decimal(100)) return std::nullopt;
    return r;
}

Prices line_prices(const std::optional<Decimal>& qty_read, const CellFigure& price_f, const CellFigure& price_g_f,
                   const CellFigure& s_any_f, const CellFigure& s_net_f, const CellFigure& s_gross_f, const PriceCells& cells,
                   const PriceTerms& terms) {
    const Decimal qty = qty_read ? *qty_read : Decimal(1);
    const auto price = price_f.value;
    const auto price_g = price_g_f.value;
    const auto s_net = s_net_f.value;
    const auto s_gross = s_gross_f.value;
    const auto s_any = s_any_f.value;
    auto rate = sane_rate(read_amount(cells.vat_rate, terms.form));
    // A bill may print the rate («20%») in its «НДС» column: that is the rate, not an amount.
    const bool rate_in_vat_column = trim(cells.vat_sum).endsWith(u'%');
    if (rate_in_vat_column && !rate) rate = sane_rate(read_amount(cells.vat_sum, terms.form));
    // «Без НДС» in the rate's or the VAT's column: the line's own rate, 0
    if (!rate && (found(words::NO_VAT_CELL, cells.vat_rate) || found(words::NO_VAT_CELL, cells.vat_sum))) rate = Decimal(0);
    const bool vat_amount_column = terms.vat_sum_column && !rate_in_vat_column;
    std::optional<Decimal> vat_amount;
    if (vat_amount_column)
        if (const auto v = read_amount(cells.vat_sum, terms.form); v && is_amount(*v)) vat_amount = v;

    Prices p;
    // Each quotient is taken only when no later step replaces it.
    std::optional<Decimal>& net = p.net;
    std::optional<Decimal>& gross = p.gross;
    if (price_g) gross = price_g;
    else if (s_gross) gross = *s_gross / qty, p.gross_quotient = true;
    p.price_is_net = price && (gross || vat_amount_column || terms.sum_gross_column);
    // A price beside only the line's VAT and its rate is net or gross as that VAT says: the
    // rate's share of the price within it, or the rate of it on top.
    if (p.price_is_net && !gross && !s_net && !terms.sum_gross_column && vat_amount && rate && !rate->is_zero() && qty_read) {
        const Decimal within = qty * (*price - *price / (Decimal(1) + *rate * PER_CENT));
        if (figures_agree(within, *vat_amount, qty) && !figures_agree(qty * *price * *rate * PER_CENT, *vat_amount, qty))
            p.price_is_net = false;
    }
    if (s_net && !p.price_is_net) net = *s_net / qty, p.net_quotient = true;
    if (price) {
        if (p.price_is_net) {
            net = price;
        } else if (terms.vat_in_price == false) {
            net = price;
            // prices without VAT beside a line's own rate: that rate goes on top of it
            if (rate && !rate->is_zero()) gross = *price * (Decimal(1) + *rate * PER_CENT), p.gross_quotient = true;
            else gross = price, p.gross_quotient = false;
        } else {
            gross = price;
            p.gross_quotient = false;
        }
    }
    if (!gross && !net && s_any) gross = *s_any / qty, p.gross_quotient = true;
    // A rate is used only where the line's VAT agrees with it.
    const auto rate_agrees = [&](const Decimal& n, const Decimal& g) {
        return !vat_amount || !qty_read || figures_agree(qty * (g - n), *vat_amount, qty);
    };
    if (!net && gross && rate && !rate->is_zero()) {
        const Decimal n = *gross / (Decimal(1) + *rate * PER_CENT);
        if (rate_agrees(n, *gross)) net = n, p.net_quotient = true;
    }
    if (!gross && net && rate) {
        const Decimal g = *net * (Decimal(1) + *rate * PER_CENT);
        if (rate_agrees(*net, g)) gross = g, p.gross_quotient = true;
    }
    p.rate = rate;
    if (qty_read && rate && !rate->is_zero()) {
        const QString d = contradiction(qty, price, price_g, s_any, s_net, s_gross, vat_amount, *rate, terms);
        if (!d.isEmpty()) p.doubts << d;
    }
    // a quotient beyond any amount (a tiny quantity beside its sum) is no price
    for (auto* v : {&net, &gross})
        if (*v && !is_amount(money_bounded(**v))) {
            const QString& text = s_gross ? cells.sum_gross : (s_net ? cells.sum_net : cells.sum);
            p.doubts << NUMBER_OUT.arg(text.isEmpty() ? cells.qty : text);
            v->reset();
        }
    return p;
}

bool prices_for_units(ParsedLine& l, long long per_units, const QString& unit_cell, const QString& name) {
    long long k = per_units;
    bool unit_says = false;
    // most rows say nothing of the kind: a unit that starts with a number, a name with «за»
    if (!trim(unit_cell).isEmpty() && trim(unit_cell).front().isDigit()) {
        if (const auto m = words::UNITS_IN_UNIT.match(unit_cell); m.hasMatch()) k = m.captured(1).toLongLong(), unit_says = true;
    } else if (name.contains(QStringLiteral("за"), Qt::CaseInsensitive)) {
        if (const auto n = words::PER_UNITS.match(lowered(name)); n.hasMatch()) k = n.captured(1).toLongLong();
    }
    if (k <= 1) return false;
    // the units the document states first; a line whose sum gives another power of ten is
    // priced for that many
    bool any = false;
    for (long long n : {k, 10LL, 100LL, 1000LL}) {
        const Decimal units(n);
        std::array<bool, 2> divided{};  // net, gross
        for (bool with_vat : {false, true}) {
            const auto own = l.own_sum(with_vat);
            const auto& price = with_vat ? l.price_gross : l.price_net;
            divided[with_vat] = own && price && !figures_agree(l.qty * *price, *own, l.qty) &&
                                figures_agree(l.qty * *price / units, *own, l.qty);
        }
        if (!divided[0] && !divided[1]) continue;
        // a price of the other kind is for as many units where it is on the same scale (a
        // rate apart), and already for one where it is the line's sum by its quantity
        const auto& a = divided[0] ? l.price_net : l.price_gross;
        auto& b = divided[0] ? l.price_gross : l.price_net;
        if (b && !divided[0] != !divided[1] && !a->is_zero()) {
            const Decimal ratio = *b / *a;
            if (ratio >= Decimal::from_parts(false, 8, -1) && ratio <= Decimal::from_parts(false, 13, -1))
                divided[divided[0] ? 1 : 0] = true;
        }
        for (bool with_vat : {false, true}) {
            auto& price = with_vat ? l.price_gross : l.price_net;
            if (!divided[with_vat]) continue;
            price = money(*price / units);
            (with_vat ? l.gross_rounded : l.net_rounded) = true;
        }
        any = true;
        break;
    }
    return unit_says && any;
}

}  // namespace malvek
