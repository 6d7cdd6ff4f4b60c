#pragma once

// A goods line's unit prices without and with VAT, from its row's prices, sums, rate and VAT, and
// the doubt of a line whose own figures contradict each other.

#include <QString>
#include <QStringList>

#include <optional>

#include "app/base/decimal.h"
#include "app/importer/recognise/parse_internals.h"

namespace malvek {

// A number cell as read: its value, or why it has none.
struct CellFigure {
    std::optional<Decimal> value;
    QString doubt{};  // the cell could not be taken: out of bounds, unreadable, two ways
};

// A rate in percent times this is its fraction, exactly: one multiplication in place of a division.
inline const Decimal PER_CENT = Decimal::from_parts(false, 1, -2);
// The doubt of a number beyond the store's bounds («Число вне допустимого: 1E+30»).
extern const QString NUMBER_OUT;

// A line's figures agree when they differ by no more than a kopeck and half a kopeck a unit: the
// document's unit price is itself rounded to kopecks.
bool figures_agree(const Decimal& a, const Decimal& b, const Decimal& qty);

// The row's texts under the rate, VAT, sum and quantity columns, as the row is read.
struct PriceCells {
    QString vat_rate, vat_sum, sum, sum_net, sum_gross, qty;
};
// What the table tells of every line's prices.
struct PriceTerms {
    std::optional<bool> vat_in_price;  // the document's words on the VAT in the prices
    NumberForm form = NumberForm::usual;
    long long per_units = 0;  // the price column's header states the price for so many units
    bool discount = false;    // the table has a discount column
    bool vat_sum_column = false, sum_gross_column = false;
};

// A line's unit prices as read, and how.
struct Prices {
    std::optional<Decimal> net, gross;
    bool net_quotient = false, gross_quotient = false;  // rounded from a division
    bool price_is_net = false;
    std::optional<Decimal> rate{};  // the row's own rate
    QStringList doubts{};
};

// The unit prices without and with VAT; `qty_read` is none for a line whose quantity is not read,
// and the sums then say nothing.
Prices line_prices(const std::optional<Decimal>& qty_read, const CellFigure& price_f, const CellFigure& price_g_f,
                   const CellFigure& s_any_f, const CellFigure& s_net_f, const CellFigure& s_gross_f, const PriceCells& cells,
                   const PriceTerms& terms);

// A price stated for several units («за 100 шт.» over the price column or in the name, «цена за
// упак. 10 шт», a unit «100 шт»): the price of one, where the line's own sum says so. `per_units` is
// what the price column's header states. Whether the unit cell stated the units, and a price was
// divided by them: the unit is then the unit without its number.
bool prices_for_units(ParsedLine& l, long long per_units, const QString& unit_cell, const QString& name);

// A rate is a percentage: a fraction below 1 (a percent-formatted 0.2) is that many per cent,
// and anything outside 0..100 is a misreading («20/120», and −100 would divide by zero).
std::optional<Decimal> sane_rate(std::optional<Decimal> r);

}  // namespace malvek
