#pragma once

#include "app/base/decimal.h"

#include <QString>

#include <optional>

namespace malvek {

// The step money is rounded to: 0.01.
extern const Decimal KOP;

// Any value as an exact decimal; never fails. A decimal comes back unchanged, no value is 0;
// text loses surrounding white space and every U+0020/U+00A0, a comma reads as a point,
// and whatever is not a number reads as 0. A double goes through its shortest text.
inline Decimal as_decimal(const Decimal& v) { return v; }
inline Decimal as_decimal(std::nullopt_t) { return Decimal(); }
Decimal as_decimal(QStringView text);
inline Decimal as_decimal(const QString& text) { return as_decimal(QStringView(text)); }
// What as_decimal reads from a text, none for one that holds no number (empty text included), which as_decimal reads as 0.
std::optional<Decimal> number_text(QStringView text);
Decimal as_decimal(const char* utf8);
Decimal as_decimal(const std::optional<Decimal>& v);
Decimal as_decimal(const std::optional<QString>& v);
inline Decimal as_decimal(int v) { return Decimal(v); }
inline Decimal as_decimal(long v) { return Decimal(v); }
inline Decimal as_decimal(long long v) { return Decimal(v); }
inline Decimal as_decimal(unsigned v) { return Decimal(v); }
inline Decimal as_decimal(unsigned long v) { return Decimal(v); }
inline Decimal as_decimal(unsigned long long v) { return Decimal(v); }
Decimal as_decimal(double v);
inline Decimal as_decimal(bool) { return Decimal(); }  // "True"/"False" are no numbers

// A number as a person types it into a money or quantity cell: what as_decimal reads, also with the
// rouble written after it ("1 500,50 руб.", "1500руб", "1 500 р.", "1 500 ₽"). Empty text is 0;
// any other text that is no number gives none, so that the cell keeps the value it had.
std::optional<Decimal> typed_number(QStringView text);
// The text without the rouble written after a number and the blanks before it; as it was when it
// ends in none.
QString without_rouble(QStringView text);

// Rounded to kopecks, ties away from zero; always two decimal places.
// Throws InvalidOperation for infinities, sNaN and from 10^26 upwards; NaN stays NaN.
Decimal money_of(const Decimal& v);
template <class T>
Decimal money(const T& value) { return money_of(as_decimal(value)); }

// A money amount for people: groups of three split by U+00A0, a decimal comma,
// no kopecks when they are 00 ("12 345", "12 345,50", "-0,50", "0").
QString fmt_money_of(const Decimal& v);
template <class T>
QString fmt_money(const T& value) { return fmt_money_of(as_decimal(value)); }

// A quantity or norm hours: no trailing zeros, a decimal comma, no grouping, never an
// exponent ("1,5", "2", "1234567,891").
QString fmt_num_of(const Decimal& v);
template <class T>
QString fmt_num(const T& value) { return fmt_num_of(as_decimal(value)); }

// A quantity as fmt_num shows it, its whole part grouped by three as money is ("1 084,4"):
// for a figure that stands beside sums of money, only where it is shown, never stored.
QString fmt_num_grouped_of(const Decimal& v);
template <class T>
QString fmt_num_grouped(const T& value) { return fmt_num_grouped_of(as_decimal(value)); }

// For the pages: fmt_money, fmt_num and fmt_num_grouped of a value they cannot show (one beyond
// what the program computes, from a copy made elsewhere) give UNSHOWN instead of throwing, so a
// paint never fails on a stored value.
inline const QString UNSHOWN = QStringLiteral("ошибка: число вне пределов");
QString shown_money_of(const Decimal& v);
QString shown_num_of(const Decimal& v);
QString shown_num_grouped_of(const Decimal& v);
template <class T>
QString shown_money(const T& value) { return shown_money_of(as_decimal(value)); }
template <class T>
QString shown_num(const T& value) { return shown_num_of(as_decimal(value)); }
template <class T>
QString shown_num_grouped(const T& value) { return shown_num_grouped_of(as_decimal(value)); }

// A quantity with its unit: "2 шт", or the bare number when the unit is empty.
QString _qty_unit(const Decimal& qty, const QString& unit);
// The same with the quantity grouped (fmt_num_grouped).
QString _qty_unit_grouped(const Decimal& qty, const QString& unit);

}  // namespace malvek
