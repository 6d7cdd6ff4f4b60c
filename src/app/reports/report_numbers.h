#pragma once

// Small exact decimals for the reports' hot loops. A Num is held as Decimal holds a value (sign,
// coefficient, exponent) while the coefficient stays below 10^18; each operation gives exactly
// what Decimal's own gives, sign of zero and exponent included, or no value where the result
// would leave that range, and the caller then takes Decimal's way for the whole order.

#include "app/base/decimal.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace malvek::report_numbers {

struct Num {
    std::uint64_t coef = 0;
    int exp = 0;
    bool neg = false;
    // Stands for a decimal kept elsewhere (coef is its place there); no operation takes it.
    bool big = false;
};

// A finite decimal whose coefficient and exponent fit; anything else gives none.
std::optional<Num> num_of(const Decimal& d);
Decimal decimal_of(const Num& n);

// The plain text of a decimal, "-12.50" or "3": an optional minus, digits, an optional fraction
// of digits. Every other form gives none (as_decimal reads those, and its result goes through num_of).
std::optional<Num> parse_num(std::string_view text);

std::optional<Num> add(const Num& a, const Num& b);
std::optional<Num> sub(const Num& a, const Num& b);
std::optional<Num> mul(const Num& a, const Num& b);
// Rounded to kopecks: ties away from zero (money) or to the even kopeck (a mechanic's pay).
std::optional<Num> kop(const Num& a, bool ties_even);
// The value a hundredth as large (not Decimal's exponent for it: only rounded results may use it).
Num hundredth(const Num& a);
// -1, 0 or 1 by value; -0 equals 0.
int compare(const Num& a, const Num& b);

// A sum that starts in a Num and goes on in Decimal once it no longer fits: added in the same
// order, it equals Decimal's own sum exactly.
class Sum {
public:
    Sum() = default;
    explicit Sum(const Num& start) : num_(start) {}
    void add(const Num& n);
    void add(const Decimal& d);
    Decimal value() const;
    // The Num when the sum still is one.
    std::optional<Num> num() const;

private:
    Num num_{};
    std::optional<Decimal> big_;
};

}  // namespace malvek::report_numbers
