#pragma once

// The bounds of what the program keeps and computes, far above any workshop's real use. A value
// beyond them comes only from outside (a copy made or changed by another program): a restore
// refuses it, and the readers of stored values take it as one they cannot use.

#include "app/base/decimal.h"

#include <QtGlobal>

namespace malvek {

// Characters of one text: a name, a note, a line of an order, a setting.
inline constexpr qsizetype MAX_TEXT_CHARS = 100000;
// Characters of one order's stored document, all its lines together.
inline constexpr qsizetype MAX_ORDER_CHARS = 20000000;
// Lines of one order, works and parts together: a real one has tens, and each line costs the
// editor's table its row.
inline constexpr qsizetype MAX_ORDER_LINES = 2000;
// The highest order number the program gives and shows.
inline constexpr long long MAX_ORDER_NUMBER = 9999999;
// A quantity typed into one line, an order's, a receipt's or a review's: ten thousand of a work or
// a part (litres and metres too). Beyond that a slip of the keys ("1e9") makes a sum no printed
// form holds, and a stock no workshop has.
inline constexpr long long MAX_LINE_QTY = 10000;
// Thousandths of one stock movement: a million movements of it still sum within 64 bits.
inline constexpr long long MAX_QTY_MILLI = 1000000000000LL;

// A sum, price, quantity or rate the program can compute with: finite and below 10^15 in size,
// so that sums of a lifetime of orders stay exact in kopecks.
inline bool is_computable(const Decimal& v) {
    if (!v.is_finite()) return false;
    return v.is_zero() || (v.adjusted() <= 14 && v.adjusted() >= Decimal::EMIN);
}

}  // namespace malvek
