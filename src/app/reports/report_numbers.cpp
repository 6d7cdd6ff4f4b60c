/*
 * Counts with decimal numbers held as a sign, a 64-bit coefficient and a power of ten, exactly
 * except where kop rounds to two decimals. An operation whose result passes the bounds on
 * coefficient or exponent gives none instead of a wrong number, so the caller can do that step
 * with Decimal. Sum does this by itself: it adds in the compact form until a step gives none, then
 * carries its total over to a Decimal and stays there.
 */
#include "app/reports/report_numbers.h"

#include <array>

namespace malvek::report_numbers {

namespace {

using u128 = unsigned __int128;

constexpr std::uint64_t LIMIT = 1'000'000'000'000'000'000ULL;  // 10^18: coefficients stay below
constexpr int MAX_EXP = 30;

// Ends at 10^19, the largest power of ten that 64 bits hold.
constexpr std::array<std::uint64_t, 20> POW10 = [] {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();

// Takes the wide coefficient so that the bound is checked before the cast could cut it.
std::optional<Num> make(u128 coef, int exp, bool neg) {
    if (coef >= LIMIT || exp < -MAX_EXP || exp > MAX_EXP) return std::nullopt;
    return Num{static_cast<std::uint64_t>(coef), exp, neg};
}

// coef * 10^shift, or none past the limit.
std::optional<u128> scaled(std::uint64_t coef, int shift) {
    if (shift < 0 || shift > 18) return std::nullopt;
    const u128 v = u128(coef) * POW10[static_cast<std::size_t>(shift)];
    if (v >= LIMIT) return std::nullopt;
    return v;
}

int digits(std::uint64_t c) {
    int n = 1;
    while (n < 19 && c >= POW10[static_cast<std::size_t>(n)]) ++n;
    return n;
}

// Compares leading places first: 999 at exponent -2 has 3 - 2 = 1, 1 at exponent 1 has 1 + 1 = 2,
// so it is larger without scaling. Zero has no leading place and is settled before.
int compare_magnitude(const Num& a, const Num& b) {
    if (a.coef == 0 || b.coef == 0) return (a.coef != 0) - (b.coef != 0);
    const int adj_a = digits(a.coef) + a.exp, adj_b = digits(b.coef) + b.exp;
    if (adj_a != adj_b) return adj_a < adj_b ? -1 : 1;
    // The same leading place: the exponents differ by less than 18 digits.
    const int lo = a.exp < b.exp ? a.exp : b.exp;
    const u128 x = u128(a.coef) * POW10[static_cast<std::size_t>(a.exp - lo)];
    const u128 y = u128(b.coef) * POW10[static_cast<std::size_t>(b.exp - lo)];
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

std::optional<Num> num_of(const Decimal& d) {
    if (!d.is_finite() || d.exponent() < -MAX_EXP || d.exponent() > MAX_EXP) return std::nullopt;
    const Decimal::Coef& c = d.coefficient();
    if (c >= LIMIT) return std::nullopt;
    return Num{static_cast<std::uint64_t>(c), static_cast<int>(d.exponent()), d.is_signed()};
}

// Does not look at big: there coef is an index, which ReportFacts::value resolves.
Decimal decimal_of(const Num& n) { return Decimal::from_parts(n.neg, Decimal::Coef(n.coef), n.exp); }

// Takes an optional minus, digits and, after a point, at least one more digit: "-12.50" gives 1250
// at exponent -2, while "+5", ".5" and "5." give none. Leading zeros count towards the eighteen
// digits.
std::optional<Num> parse_num(std::string_view t) {
    std::size_t i = 0;
    const bool neg = !t.empty() && t[0] == '-';
    if (neg) ++i;
    std::uint64_t coef = 0;
    int whole = 0, frac = 0;
    // Eighteen digits stay below the limit whatever they are; a longer text is left to Decimal.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++whole) coef = coef * 10 + std::uint64_t(t[i] - '0');
    if (whole == 0) return std::nullopt;
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++frac) coef = coef * 10 + std::uint64_t(t[i] - '0');
        if (frac == 0) return std::nullopt;
    }
    // A coefficient that wrapped around on a longer text is dropped here, before it is used.
    if (i != t.size() || whole + frac > 18) return std::nullopt;
    return make(coef, -frac, neg);
}

std::optional<Num> add(const Num& a, const Num& b) {
    if (a.big || b.big) return std::nullopt;
    const int exp = a.exp < b.exp ? a.exp : b.exp;
    if (a.coef == 0 && b.coef == 0) return Num{0, exp, a.neg && b.neg};
    // A zero is not scaled, since its exponent may lie too far off for scaled; it still lowers the
    // result's exponent: 5 plus 0.00 is 500 at -2.
    if (a.coef == 0 || b.coef == 0) {
        const Num& x = a.coef == 0 ? b : a;
        const auto c = scaled(x.coef, x.exp - exp);
        if (!c) return std::nullopt;
        return make(*c, exp, x.neg);
    }
    const auto x = scaled(a.coef, a.exp - exp);
    const auto y = scaled(b.coef, b.exp - exp);
    if (!x || !y) return std::nullopt;
    if (a.neg == b.neg) return make(*x + *y, exp, a.neg);
    if (*x == *y) return Num{0, exp, false};
    // The larger magnitude gives the sign, and the unsigned difference cannot wrap.
    return *x > *y ? make(*x - *y, exp, a.neg) : make(*y - *x, exp, b.neg);
}

std::optional<Num> sub(const Num& a, const Num& b) { return add(a, Num{b.coef, b.exp, !b.neg, b.big}); }

std::optional<Num> mul(const Num& a, const Num& b) {
    if (a.big || b.big) return std::nullopt;
    // Two coefficients below 10^18 multiply to less than 10^36, which 128 bits hold.
    return make(u128(a.coef) * b.coef, a.exp + b.exp, a.neg != b.neg);
}

std::optional<Num> kop(const Num& a, bool ties_even) {
    if (a.big) return std::nullopt;
    if (a.coef == 0) return Num{0, -2, a.neg};
    if (a.exp >= -2) {
        const auto c = scaled(a.coef, a.exp + 2);
        if (!c) return std::nullopt;
        return make(*c, -2, a.neg);
    }
    const int drop = -2 - a.exp;
    // Dropping 19 digits or more of a coefficient below 10^18 leaves less than half a kopeck.
    if (drop >= 19) return Num{0, -2, a.neg};
    const std::uint64_t p = POW10[static_cast<std::size_t>(drop)];
    std::uint64_t q = a.coef / p;
    const std::uint64_t r = a.coef % p, half = p / 2;
    // 12.345 is 12345 at -3: q = 1234, r = 5 = half. With ties_even the even q stays, giving
    // 12.34; otherwise 12.35. The sign plays no part, so ties without ties_even go away from zero.
    if (r > half || (r == half && (!ties_even || q % 2 == 1))) ++q;
    return make(q, -2, a.neg);
}

// Moves only the exponent, so no digit is lost: 12.34 becomes 0.1234.
Num hundredth(const Num& a) { return Num{a.coef, a.exp - 2, a.neg, a.big}; }

int compare(const Num& a, const Num& b) {
    if (a.coef == 0 && b.coef == 0) return 0;
    // A negative zero counts as not negative, so it equals zero.
    const bool an = a.neg && a.coef != 0, bn = b.neg && b.coef != 0;
    if (an != bn) return an ? -1 : 1;
    const int m = compare_magnitude(a, b);
    return an ? -m : m;
}

void Sum::add(const Num& n) {
    if (big_) {
        *big_ += decimal_of(n);
        return;
    }
    if (const auto s = report_numbers::add(num_, n)) {
        num_ = *s;
        return;
    }
    // The failed addition left num_ as it was, so nothing is lost or counted twice; from here on
    // num_ is no longer read.
    big_ = decimal_of(num_) + decimal_of(n);
}

void Sum::add(const Decimal& d) {
    if (!big_) {
        if (const auto n = num_of(d)) {
            add(*n);
            return;
        }
        big_ = decimal_of(num_);
    }
    *big_ += d;
}

Decimal Sum::value() const { return big_ ? *big_ : decimal_of(num_); }

// None once the total has moved to Decimal, even if it would fit again.
std::optional<Num> Sum::num() const {
    if (big_) return std::nullopt;
    return num_;
}

}  // namespace malvek::report_numbers
