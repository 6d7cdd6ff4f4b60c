/*
 * Does decimal arithmetic, comparison, parsing and formatting on a sign, a non-negative
 * big-integer coefficient and a power-of-ten exponent. The operators deal with NaN and infinity
 * first, compute an exact result or one that rounds the same way, and hand it to
 * DecimalOps::finish, which applies the 28-digit context. Parsing, from_parts and the sign copies
 * bypass that rounding, so a value may be wider than the context until an operator touches it.
 * Small coefficients take 64-bit shortcuts that must give the same results as the big-integer
 * paths beside them. The state shared between calls is constant tables of powers of ten.
 */
#include "app/base/decimal.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <charconv>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace malvek {

InvalidOperation::InvalidOperation() : DecimalError(QStringLiteral("Недопустимая операция с десятичным числом")) {}
DivisionByZero::DivisionByZero() : DecimalError(QStringLiteral("Деление на ноль")) {}
Overflow::Overflow() : DecimalError(QStringLiteral("Переполнение десятичного числа")) {}

using Coef = Decimal::Coef;

namespace {

// Holds 10^0 to 10^19, the last being the largest power of ten that fits in 64 bits. The
// multiplication after the final entry wraps, but that value is never stored.
constexpr std::array<std::uint64_t, 20> POW10_U64 = [] {
    std::array<std::uint64_t, 20> t{};
    std::uint64_t v = 1;
    for (auto& x : t) {
        x = v;
        v *= 10;
    }
    return t;
}();

int digits_u64(std::uint64_t v) {
    // The bit length gives the digit count or one more than it (1233/4096 ~ log10 2).
    const std::uint64_t w = v | 1;  // same digit count, and 0 counts as one digit
    // For 999 the bit length is 10, and 10 * 1233 >> 12 gives t = 3; 999 is below 10^3, so the
    // answer is 3. For 1000 t is also 3, nothing is subtracted and the answer is 4. At 64 bits t
    // is 19, the last index of the table.
    const int t = ((64 - std::countl_zero(w)) * 1233) >> 12;
    return t + 1 - (w < POW10_U64[static_cast<std::size_t>(t)] ? 1 : 0);
}

const Coef& pow10_cached(long long n) {
    // Built once, on first use, and constant afterwards, so the returned references stay valid.
    // The index is not checked: n must lie in 0..159.
    static const std::vector<Coef> table = [] {
        std::vector<Coef> t(160);
        t[0] = 1;
        for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
        return t;
    }();
    return table[static_cast<std::size_t>(n)];
}

// n must not be negative, as a negative one would pass the test and index outside the table. The
// result is returned by value because larger powers are computed on the spot.
Coef pow10(long long n) {
    if (n < 160) return pow10_cached(n);
    return boost::multiprecision::pow(Coef(10), static_cast<unsigned>(n));
}

// Coefficients are never negative, so the limb count alone tells.
bool fits_u64(const Coef& c) {
    return c.backend().size() * sizeof(boost::multiprecision::limb_type) <= sizeof(std::uint64_t);
}

// Meaningful only after fits_u64(c) has answered true; for a wider coefficient the first branch
// would return just its lowest limb.
std::uint64_t u64(const Coef& c) {
    if constexpr (sizeof(boost::multiprecision::limb_type) == sizeof(std::uint64_t))
        return c.backend().limbs()[0];
    else
        return c.convert_to<std::uint64_t>();
}

long long digits(const Coef& c) {
    if (fits_u64(c)) return digits_u64(u64(c));
    // Zero never gets here, since it fits 64 bits, and msb needs a non-zero argument. For 2^64
    // bits is 65, the estimate is 19 + 1 = 20, and as the number is below 10^20 the answer stays
    // 20.
    const auto bits = static_cast<long long>(boost::multiprecision::msb(c)) + 1;
    // c lies in [2^(bits-1), 2^bits): its digit count is that of 2^(bits-1) or one more.
    const auto est = static_cast<long long>(static_cast<double>(bits - 1) * 0.30102999566398120) + 1;
    return c >= pow10(est) ? est + 1 : est;
}

std::string coef_digits(const Coef& c) {
    if (fits_u64(c)) {
        // A 64-bit number has at most 20 digits, so the buffer always suffices. to_chars writes no
        // terminator, hence the string is built from the end pointer.
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, u64(c));
        return std::string(buf, r.ptr);
    }
    return c.str();
}

// Whether dropping digits with this remainder rounds the kept part away from zero.
// half: <0 below half, 0 exactly half, >0 above; nonzero: anything was dropped.
bool rounds_up(Rounding mode, bool negative, bool nonzero, int half, bool odd) {
    switch (mode) {
    case Rounding::Down: return false;
    case Rounding::Up: return nonzero;
    // The caller rounds a magnitude, so Floor enlarges it for negative numbers and Ceiling for
    // positive ones: -2.5 goes to -3 under Floor and to -2 under Ceiling.
    case Rounding::Floor: return negative && nonzero;
    case Rounding::Ceiling: return !negative && nonzero;
    case Rounding::HalfUp: return half >= 0 && nonzero;
    case Rounding::HalfDown: return half > 0;
    case Rounding::HalfEven: return half > 0 || (half == 0 && nonzero && odd);
    }
    return false;
}

// c with its k (> 0) lowest digits dropped, rounded by mode.
Coef drop_digits(const Coef& c, long long k, bool negative, Rounding mode) {
    // With k = 2 and HalfEven, 1250 gives q = 12 and r = 50, an exact half, and stays at 12
    // because 12 is even, while 1350 becomes 14. Rounding up can add a digit, as 999 with k = 1
    // becomes 100, so callers with a digit limit check the length again.
    if (k <= 19 && fits_u64(c)) {
        const std::uint64_t v = u64(c);
        const std::uint64_t p = POW10_U64[static_cast<std::size_t>(k)];
        std::uint64_t q = v / p;
        const std::uint64_t r = v % p;
        const std::uint64_t halfp = p / 2;
        const int half = r < halfp ? -1 : (r == halfp ? 0 : 1);
        if (rounds_up(mode, negative, r != 0, half, (q & 1u) != 0)) ++q;
        return Coef(q);
    }
    // A k equal to the digit count must go on to the division: 7 with one digit dropped is above
    // half and may round to 1. Stopping here for larger k also avoids building a huge power of
    // ten.
    if (k > digits(c)) {
        // Everything goes, and it is below half of the first dropped place.
        const bool nonzero = !c.is_zero();
        return rounds_up(mode, negative, nonzero, -1, false) ? Coef(1) : Coef(0);
    }
    // pow10 returns a temporary, whose lifetime this const reference extends to the end of the
    // function.
    const Coef& p = pow10(k);
    Coef q, r;
    boost::multiprecision::divide_qr(c, p, q, r);
    const int half = Coef(r * 2).compare(p);
    if (rounds_up(mode, negative, !r.is_zero(), half < 0 ? -1 : (half == 0 ? 0 : 1), bit_test(q, 0))) ++q;
    return q;
}

}  // namespace

// Building blocks that see the representation.
struct DecimalOps {
    // Stores the parts as given, without rounding or range checks. The coefficient must be
    // non-negative, because the sign lives in neg_ and fits_u64 looks at the limb count alone.
    static Decimal make(Decimal::Kind kind, bool neg, Coef coef, long long exp) {
        Decimal d;
        d.kind_ = kind;
        d.neg_ = neg;
        d.coef_ = std::move(coef);
        d.exp_ = exp;
        return d;
    }

    // Rounds an exact result to the context (28 digits, half even, subnormal floor),
    // throwing Overflow past the top.
    static Decimal finish(bool neg, Coef c, long long exp) {
        // A zero has no digits to lose, so an exponent out of range is moved to the nearest bound
        // instead of throwing Overflow.
        if (c.is_zero()) return make(Decimal::Kind::Finite, neg, std::move(c), std::clamp(exp, Decimal::ETINY, Decimal::EMAX));
        if (fits_u64(c) && exp >= Decimal::ETINY && exp + digits_u64(u64(c)) - 1 <= Decimal::EMAX)
            return make(Decimal::Kind::Finite, neg, std::move(c), exp);  // fewer than 28 digits: exact
        const long long d = digits(c);
        // Digits go for two reasons, and the larger need wins: a 29-digit coefficient must lose 1,
        // and an exponent 3 below ETINY must lose 3 to be raised to ETINY. The second can leave
        // fewer than 28 digits, or zero.
        const long long drop = std::max<long long>({0, d - Decimal::PREC, Decimal::ETINY - exp});
        if (drop > 0) {
            c = drop_digits(c, drop, neg, Rounding::HalfEven);
            exp += drop;
            // Rounding 28 nines upwards gives 10^28, which has 29 digits. Its last digit is zero,
            // so this division is exact and needs no second rounding.
            if (!c.is_zero() && digits(c) > Decimal::PREC) {
                c /= 10;
                ++exp;
            }
        }
        if (!c.is_zero() && exp + digits(c) - 1 > Decimal::EMAX) throw Overflow();
        return make(Decimal::Kind::Finite, neg, std::move(c), exp);
    }

    // A quiet NaN result from a NaN operand: the payload keeps at most 28 digits.
    static Decimal quiet(const Decimal& n) {
        Coef p = n.coef_;
        // The remainder keeps the lowest 28 digits of the payload, not the leading ones.
        if (!p.is_zero() && digits(p) > Decimal::PREC) p %= pow10(Decimal::PREC);
        return make(Decimal::Kind::QNaN, n.neg_, std::move(p), 0);
    }

    // The NaN result of a two-operand operation, or nothing when both are numbers.
    static std::optional<Decimal> nans(const Decimal& a, const Decimal& b) {
        // A signalling NaN on either side throws even when the other operand is a quiet NaN;
        // between two quiet ones the left operand supplies sign and payload.
        if (a.is_snan() || b.is_snan()) throw InvalidOperation();
        if (a.is_qnan()) return quiet(a);
        if (b.is_qnan()) return quiet(b);
        return std::nullopt;
    }

    static int cmp_magnitude(const Decimal& a, const Decimal& b) {
        // Both finite and non-zero.
        const long long aa = a.adjusted(), ba = b.adjusted();
        // Comparing the leading-digit positions first settles most unequal sizes and also bounds
        // the work below: once they match, the exponents differ by no more than the digit counts
        // do. For 1.50 and 1.5 both positions are 0, and 15 is scaled to 150, giving equality.
        if (aa != ba) return aa < ba ? -1 : 1;
        if (a.exp_ == b.exp_) return a.coef_.compare(b.coef_) < 0 ? -1 : (a.coef_ == b.coef_ ? 0 : 1);
        if (a.exp_ > b.exp_) {
            const Coef x = a.coef_ * pow10(a.exp_ - b.exp_);
            const int r = x.compare(b.coef_);
            return r < 0 ? -1 : (r == 0 ? 0 : 1);
        }
        const Coef y = b.coef_ * pow10(b.exp_ - a.exp_);
        const int r = a.coef_.compare(y);
        return r < 0 ? -1 : (r == 0 ? 0 : 1);
    }

    // Total order of two non-NaN values.
    static int cmp(const Decimal& a, const Decimal& b) {
        // Zero gets sign 0 whatever neg_ says, so -0 equals 0 and cmp_magnitude never sees a zero.
        auto sign = [](const Decimal& x) { return x.is_zero() ? 0 : (x.neg_ ? -1 : 1); };
        const int sa = sign(a), sb = sign(b);
        if (sa != sb) return sa < sb ? -1 : 1;
        if (sa == 0) return 0;
        int m;
        if (a.is_infinite() || b.is_infinite())
            m = a.is_infinite() == b.is_infinite() ? 0 : (a.is_infinite() ? 1 : -1);
        else
            m = cmp_magnitude(a, b);
        return sa < 0 ? -m : m;
    }
};

using Ops = DecimalOps;

Decimal::Decimal(long long v) {
    neg_ = v < 0;
    // Negating in unsigned arithmetic gives the right magnitude for the lowest long long too,
    // where -v would overflow.
    const std::uint64_t m = neg_ ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    coef_ = m;
}

Decimal::Decimal(unsigned long long v) { coef_ = v; }

Decimal Decimal::from_parts(bool negative, Coef coefficient, long long exponent) {
    // A negative coefficient is folded into the sign, so (true, -5, 0) yields plain 5 and the
    // stored coefficient stays non-negative.
    if (coefficient < 0) {
        negative = !negative;
        coefficient = -coefficient;
    }
    return Ops::make(Kind::Finite, negative, std::move(coefficient), exponent);
}

Decimal Decimal::nan(bool negative) { return Ops::make(Kind::QNaN, negative, 0, 0); }
Decimal Decimal::snan(bool negative) { return Ops::make(Kind::SNaN, negative, 0, 0); }
Decimal Decimal::infinity(bool negative) { return Ops::make(Kind::Inf, negative, 0, 0); }

// 1.50 is 150 with exponent -2, so the result is -2 + 3 - 1 = 0. A zero counts as one digit and
// gives its own exponent.
long long Decimal::adjusted() const { return is_finite() ? exp_ + digits(coef_) - 1 : 0; }

namespace {

// Folds ASCII capitals in s only, so word must be passed in lower case.
bool ieq(std::string_view s, std::string_view word) {
    if (s.size() != word.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// An empty text passes, which is how a bare "nan" gets through the payload check; coef_of_digits
// then turns the empty payload into 0.
bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Coef coef_of_digits(std::string_view s) {
    // Chunks of up to 19 digits keep the big-number work to one step per chunk.
    std::uint64_t acc = 0;
    std::size_t n = 0;
    Coef c;
    bool big = false;
    for (char ch : s) {
        acc = acc * 10 + static_cast<std::uint64_t>(ch - '0');
        // Nineteen digits are the most that surely fit in acc. A 40-digit text is read as chunks
        // of 19, 19 and 2: the first is assigned, the second joined after multiplying by 10^19,
        // and the tail after the loop with 10^2.
        if (++n == 19) {
            if (big) {
                c = c * POW10_U64[19] + acc;
            } else {
                c = acc;
                big = true;
            }
            acc = 0;
            n = 0;
        }
    }
    if (!big) return Coef(acc);
    if (n > 0) c = c * POW10_U64[n] + acc;
    return c;
}

// The length of to_std_string's text of a finite value of n coefficient digits.
long long text_length(bool negative, long long n, long long exp) {
    // Must follow the same branches as to_std_string, or parse would accept values whose text it
    // later refuses. 150 with exponent -2 gives 3 + 1 = 4 for "1.50"; 15 with exponent -5 gives 2
    // + 5 = 7 for "0.00015".
    const long long a = exp + n - 1;
    const long long sign = negative ? 1 : 0;
    if (exp <= 0 && a >= -6) return sign + (exp == 0 ? n : -exp >= n ? 2 - exp : n + 1);
    long long len = sign + n + (n > 1 ? 1 : 0) + 2;  // "d.ddd" and "E+"
    for (long long e = a < 0 ? -a : a; e >= 10; e /= 10) ++len;
    return len + 1;
}

}  // namespace

std::optional<Decimal> Decimal::parse(std::string_view s) {
    // Tested on the raw text, so underscores count towards the limit and no long input is copied
    // or converted.
    if (s.size() > MAX_TEXT) return std::nullopt;
    // Underscores are ignored anywhere; copy only when there are some.
    std::string without;
    if (s.find('_') != std::string_view::npos) {
        without.reserve(s.size());
        for (char c : s)
            if (c != '_') without.push_back(c);
        // From here s views the local copy, which is declared outside the block so that it
        // outlives every later use of s.
        s = without;
    }
    bool neg = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    if (ieq(s, "inf") || ieq(s, "infinity")) return infinity(neg);
    auto payload_nan = [&](std::size_t skip, Kind kind) -> std::optional<Decimal> {
        const std::string_view p = s.substr(skip);
        if (!all_digits(p)) return std::nullopt;
        return Ops::make(kind, neg, coef_of_digits(p), 0);
    };
    // Only the prefix is compared here; the rest must be digits, so "nan12" carries payload 12 and
    // "nanx" is refused.
    if (s.size() >= 3 && ieq(s.substr(0, 3), "nan")) return payload_nan(3, Kind::QNaN);
    if (s.size() >= 4 && ieq(s.substr(0, 4), "snan")) return payload_nan(4, Kind::SNaN);

    std::size_t i = 0;
    std::string digits_text;
    const std::size_t int_start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    const std::size_t int_len = i - int_start;
    std::size_t frac_len = 0;
    std::size_t frac_start = i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        frac_start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        frac_len = i - frac_start;
    }
    // One side of the point may be empty, so "5." and ".5" are numbers, but "." alone or a bare
    // exponent is not.
    if (int_len + frac_len == 0) return std::nullopt;
    long long exp = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool eneg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            eneg = s[i] == '-';
            ++i;
        }
        const std::size_t es = i;
        // Checked before it grows: a longer exponent would wrap around and read as another number.
        constexpr long long exp_limit = 4000000000000000000LL;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            const int digit = s[i] - '0';
            if (exp > (exp_limit - digit) / 10) return std::nullopt;
            exp = exp * 10 + digit;
            ++i;
        }
        // An exponent mark without digits, as in "1e" or "1e+", makes the whole text invalid.
        if (i == es) return std::nullopt;
        if (eneg) exp = -exp;
    }
    if (i != s.size()) return std::nullopt;

    // Skip leading zeros of the coefficient.
    std::string_view ip = s.substr(int_start, int_len);
    std::string_view fp = s.substr(frac_start, frac_len);
    Coef c;
    if (fp.empty()) {
        c = coef_of_digits(ip);
    } else if (ip.empty()) {
        c = coef_of_digits(fp);
    } else {
        digits_text.reserve(ip.size() + fp.size());
        digits_text.append(ip);
        digits_text.append(fp);
        c = coef_of_digits(digits_text);
    }
    // Reading is exact within the widest exponent range the decimal standard allows (18 digits);
    // beyond it the text is no number.
    constexpr long long max_e = 999999999999999999LL, tiny = -max_e - (max_e - 1);
    // The point is removed by lowering the exponent: "1.50e3" has coefficient 150 and exponent 3 -
    // 2 = 1.
    exp -= static_cast<long long>(frac_len);
    const long long n = digits(c);
    if (exp < tiny || exp + n - 1 > max_e) return std::nullopt;
    // What the value is written as must read back: its text may be longer than the one read.
    if (text_length(neg, n, exp) > static_cast<long long>(MAX_TEXT)) return std::nullopt;
    return Ops::make(Kind::Finite, neg, std::move(c), exp);
}

std::optional<Decimal> Decimal::parse(QStringView text) {
    if (static_cast<std::size_t>(text.size()) > MAX_TEXT) return std::nullopt;
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text[i].unicode();
        if (u < 0x80) {
            ascii.push_back(static_cast<char>(u));
            continue;
        }
        // Digits outside the basic plane take two UTF-16 units. The pair is joined and the index
        // moved past its second half, so that each digit gives one ASCII character.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        {
            u = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        if (QChar::category(u) != QChar::Number_DecimalDigit) return std::nullopt;
        ascii.push_back(static_cast<char>('0' + QChar::digitValue(u)));
    }
    return parse(std::string_view(ascii));
}

Decimal Decimal::add(const Decimal& a, const Decimal& b, bool subtract) {
    if (auto n = Ops::nans(a, b)) return *n;
    // Subtraction is addition with the sign of b flipped; everything below uses bneg and must not
    // read b.neg_.
    const bool bneg = b.neg_ != subtract;
    if (a.is_infinite()) {
        if (b.is_infinite() && a.neg_ != bneg) throw InvalidOperation();
        return infinity(a.neg_);
    }
    if (b.is_infinite()) return infinity(bneg);

    const long long exp = std::min(a.exp_, b.exp_);
    const bool az = a.coef_.is_zero(), bz = b.coef_.is_zero();
    // The sum of two zeros is negative only when both are, and it takes the smaller exponent.
    if (az && bz) return Ops::finish(a.neg_ && bneg, 0, exp);
    if (az || bz) {
        // The other operand, brought down to the smaller exponent only as far as 28 digits need.
        const Decimal& x = az ? b : a;
        const bool xneg = az ? bneg : a.neg_;
        long long shift = x.exp_ - exp;
        if (shift > 0) {
            // 5 + 0.00 has shift 2 and room 27, so it becomes 500 with exponent -2, that is 5.00.
            // An operand that already fills 28 digits gets no padding, and a distant exponent of
            // the zero cannot cause a huge multiplication.
            const long long room = std::max<long long>(0, PREC - digits(x.coef_));
            shift = std::min(shift, room);
        }
        return Ops::finish(xneg, x.coef_ * pow10(shift), x.exp_ - shift);
    }

    // hi has the larger exponent.
    const bool a_hi = a.exp_ >= b.exp_;
    const Decimal& hi = a_hi ? a : b;
    const Decimal& lo = a_hi ? b : a;
    const bool hineg = a_hi ? a.neg_ : bneg;
    const bool loneg = a_hi ? bneg : a.neg_;
    if (fits_u64(hi.coef_) && fits_u64(lo.coef_)) {
        // Both below 10^18 after alignment: the exact result fits in 64 bits.
        const long long shift = hi.exp_ - lo.exp_;
        const std::uint64_t y = u64(lo.coef_);
        // 1.5 + 2.25 has shift 1: 15 becomes 150, and 150 + 225 = 375 with exponent -2. The bound
        // on hi is checked before the multiplication so that it cannot wrap, and the differences
        // below subtract the smaller from the larger because the type is unsigned.
        if (shift <= 18 && y < POW10_U64[18] && u64(hi.coef_) < POW10_U64[static_cast<std::size_t>(18 - shift)]) {
            const std::uint64_t x = u64(hi.coef_) * POW10_U64[static_cast<std::size_t>(shift)];
            if (hineg == loneg) return Ops::finish(hineg, Coef(x + y), lo.exp_);
            if (x == y) return Ops::finish(false, 0, lo.exp_);
            if (x > y) return Ops::finish(hineg, Coef(x - y), lo.exp_);
            return Ops::finish(loneg, Coef(y - x), lo.exp_);
        }
    }
    const Coef* loc = &lo.coef_;
    long long loexp = lo.exp_;
    Coef sticky;
    // For 1E+50 + 1 the limit is min(50, 50 - 30) = 20, and the 1 lies at position 0, so it is
    // replaced by a 1 at exponent 19. The larger operand is then scaled by 10^31 instead of 10^50,
    // and with far-apart exponents this keeps the numbers small.
    const long long limit = std::min(hi.exp_, hi.adjusted() - PREC - 2);
    if (lo.adjusted() < limit) {
        // lo lies wholly below every digit the rounded result can keep: any value of the
        // same sign in that gap rounds the same way.
        sticky = 1;
        loc = &sticky;
        loexp = limit - 1;
    }
    const Coef hic = hi.coef_ * pow10(hi.exp_ - loexp);
    if (hineg == loneg) return Ops::finish(hineg, hic + *loc, loexp);
    const int c = hic.compare(*loc);
    // Exact cancellation gives a positive zero that keeps the exponent, so the sign of either
    // operand is lost.
    if (c == 0) return Ops::finish(false, 0, loexp);
    if (c > 0) return Ops::finish(hineg, hic - *loc, loexp);
    return Ops::finish(loneg, *loc - hic, loexp);
}

Decimal Decimal::operator*(const Decimal& o) const {
    if (auto n = Ops::nans(*this, o)) return *n;
    const bool neg = neg_ != o.neg_;
    if (is_infinite() || o.is_infinite()) {
        if (is_zero() || o.is_zero()) throw InvalidOperation();
        return infinity(neg);
    }
    if (fits_u64(coef_) && fits_u64(o.coef_)) {
        const std::uint64_t x = u64(coef_), y = u64(o.coef_);
        // The division tests whether x * y fits before multiplying; x == 0 comes first because it
        // would be the divisor.
        if (x == 0 || y <= std::numeric_limits<std::uint64_t>::max() / x)
            return Ops::finish(neg, Coef(x * y), exp_ + o.exp_);
    }
    return Ops::finish(neg, coef_ * o.coef_, exp_ + o.exp_);
}

Decimal Decimal::operator/(const Decimal& o) const {
    if (auto n = Ops::nans(*this, o)) return *n;
    const bool neg = neg_ != o.neg_;
    if (is_infinite()) {
        if (o.is_infinite()) throw InvalidOperation();
        return infinity(neg);
    }
    if (o.is_infinite()) return Ops::finish(neg, 0, ETINY);
    if (o.coef_.is_zero()) {
        if (coef_.is_zero()) throw InvalidOperation();
        throw DivisionByZero();
    }
    const long long ideal = exp_ - o.exp_;
    if (coef_.is_zero()) return Ops::finish(neg, 0, ideal);

    const long long d1 = digits(coef_), d2 = digits(o.coef_);
    // The shift gives the integer quotient at least 29 digits, one more than is kept. For 1 / 3 it
    // is 29, so 10^29 / 3 yields 29 threes and a remainder, and finish rounds them to 28.
    const long long shift = std::max<long long>(0, PREC + d2 - d1 + 1);
    Coef q, r;
    boost::multiprecision::divide_qr(Coef(coef_ * pow10(shift)), o.coef_, q, r);
    long long exp = ideal - shift;
    if (!r.is_zero()) {
        // Inexact: a final 1 stands for the non-zero remainder when rounding.
        q = q * 10 + 1;
        --exp;
        return Ops::finish(neg, std::move(q), exp);
    }
    // Exact: drop trailing zeros down to the ideal exponent, many at a time (an amount divided by a
    // quantity carries some thirty of them).
    for (long long k = std::min<long long>(ideal - exp, 16); k > 0;) {
        Coef qq, rr;
        boost::multiprecision::divide_qr(q, pow10_cached(k), qq, rr);
        if (rr.is_zero()) {
            q = std::move(qq);
            exp += k;
            k = std::min(k, ideal - exp);
        } else {
            k /= 2;
        }
    }
    return Ops::finish(neg, std::move(q), exp);
}

Decimal Decimal::operator-() const {
    if (is_snan()) throw InvalidOperation();
    if (is_qnan()) return Ops::quiet(*this);
    if (is_infinite()) return infinity(!neg_);
    if (coef_.is_zero()) return Ops::finish(false, 0, exp_);
    return Ops::finish(!neg_, coef_, exp_);
}

Decimal Decimal::operator+() const {
    if (is_snan()) throw InvalidOperation();
    if (is_qnan()) return Ops::quiet(*this);
    if (is_infinite()) return *this;
    if (coef_.is_zero()) return Ops::finish(false, 0, exp_);
    return Ops::finish(neg_, coef_, exp_);
}

// Goes through the operators, so it rounds to the context and throws on a signalling NaN; a quiet
// NaN keeps its sign.
Decimal Decimal::abs() const { return neg_ ? -*this : +*this; }

Decimal Decimal::copy_negate() const {
    Decimal d = *this;
    d.neg_ = !neg_;
    return d;
}

Decimal Decimal::copy_abs() const {
    Decimal d = *this;
    d.neg_ = false;
    return d;
}

bool Decimal::operator==(const Decimal& o) const {
    if (is_snan() || o.is_snan()) throw InvalidOperation();
    if (is_nan() || o.is_nan()) return false;
    return Ops::cmp(*this, o) == 0;
}

int Decimal::ordered(const Decimal& o) const {
    if (is_nan() || o.is_nan()) throw InvalidOperation();
    return Ops::cmp(*this, o);
}

Decimal Decimal::quantize(const Decimal& e, Rounding rounding) const {
    if (auto n = Ops::nans(*this, e)) return *n;
    if (is_infinite() || e.is_infinite()) {
        if (is_infinite() && e.is_infinite()) return *this;
        throw InvalidOperation();
    }
    const long long te = e.exp_;
    if (te < ETINY || te > EMAX) throw InvalidOperation();
    if (coef_.is_zero()) return Ops::make(Kind::Finite, neg_, 0, te);
    const long long adj = adjusted();
    // adj - te + 1 is the digit count before any rounding carry. Refusing here also keeps the
    // power of ten in the scaling below small.
    if (adj > EMAX || adj - te + 1 > PREC) throw InvalidOperation();
    Coef c;
    if (te < exp_ && exp_ - te <= 19 && fits_u64(coef_) &&
        u64(coef_) <= std::numeric_limits<std::uint64_t>::max() / POW10_U64[static_cast<std::size_t>(exp_ - te)])
        c = u64(coef_) * POW10_U64[static_cast<std::size_t>(exp_ - te)];
    else if (te < exp_)
        c = coef_ * pow10(exp_ - te);
    else if (te > exp_)
        c = drop_digits(coef_, te - exp_, neg_, rounding);
    else
        c = coef_;
    if (!c.is_zero()) {
        const long long d = digits(c);
        // Checked again because rounding can carry into a 29th digit, as when 28 nines followed by
        // .5 are rounded to a whole number.
        if (d > PREC || te + d - 1 > EMAX) throw InvalidOperation();
    }
    return Ops::make(Kind::Finite, neg_, std::move(c), te);
}

Decimal Decimal::reduce() const {
    if (is_snan()) throw InvalidOperation();
    if (is_qnan()) return Ops::quiet(*this);
    if (is_infinite()) return *this;
    Decimal r = Ops::finish(neg_, coef_, exp_);
    // A zero must leave before the loop, where it would divide evenly until the exponent reached
    // EMAX. Its sign is kept.
    if (r.coef_.is_zero()) return Ops::make(Kind::Finite, neg_, 0, 0);
    while (r.exp_ < EMAX) {
        Coef q, rem;
        boost::multiprecision::divide_qr(r.coef_, Coef(10), q, rem);
        if (!rem.is_zero()) break;
        r.coef_ = std::move(q);
        ++r.exp_;
    }
    return r;
}

Decimal Decimal::to_integral(Rounding rounding) const {
    if (is_snan()) throw InvalidOperation();
    if (is_qnan()) return Ops::quiet(*this);
    // A value without a fraction is returned untouched, even when it has more than 28 digits.
    if (is_infinite() || exp_ >= 0) return *this;
    return Ops::make(Kind::Finite, neg_, drop_digits(coef_, -exp_, neg_, rounding), 0);
}

QString Decimal::to_string() const { return QString::fromLatin1(to_std_string()); }

std::string Decimal::to_std_string() const {
    std::string out;
    if (neg_) out.push_back('-');
    switch (kind_) {
    case Kind::Inf:
        out += "Infinity";
        return out;
    case Kind::QNaN:
    case Kind::SNaN:
        out += kind_ == Kind::SNaN ? "sNaN" : "NaN";
        if (!coef_.is_zero()) out += coef_digits(coef_);
        return out;
    case Kind::Finite:
        break;
    }
    const std::string c = coef_digits(coef_);
    const long long n = static_cast<long long>(c.size());
    const long long a = exp_ + n - 1;
    // a is the position of the leading digit. 15 with exponent -7 has a = -6 and prints as
    // 0.0000015, while exponent -8 gives a = -7 and prints as 1.5E-7. Keep this test in step with
    // text_length.
    if (exp_ <= 0 && a >= -6) {
        if (exp_ == 0) {
            out += c;
        } else if (-exp_ >= n) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exp_ - n), '0');
            out += c;
        } else {
            out.append(c, 0, static_cast<std::size_t>(n + exp_));
            out.push_back('.');
            out.append(c, static_cast<std::size_t>(n + exp_), std::string::npos);
        }
        return out;
    }
    out.push_back(c[0]);
    if (n > 1) {
        out.push_back('.');
        out.append(c, 1, std::string::npos);
    }
    out.push_back('E');
    out.push_back(a < 0 ? '-' : '+');
    out += std::to_string(a < 0 ? -a : a);
    return out;
}

QString Decimal::to_plain_string() const {
    if (!is_finite()) return to_string();
    // Only a value read from text can get here with an exponent this far out.
    if (exp_ > 10000000 || exp_ < -10000000) throw Overflow();
    std::string out;
    if (neg_) out.push_back('-');
    const std::string c = coef_digits(coef_);
    const long long n = static_cast<long long>(c.size());
    if (exp_ >= 0) {
        out += c;
        // A zero with a positive exponent prints as a single "0" instead of a row of zeros.
        if (!coef_.is_zero()) out.append(static_cast<std::size_t>(exp_), '0');
    } else if (-exp_ >= n) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exp_ - n), '0');
        out += c;
    } else {
        out.append(c, 0, static_cast<std::size_t>(n + exp_));
        out.push_back('.');
        out.append(c, static_cast<std::size_t>(n + exp_), std::string::npos);
    }
    return QString::fromLatin1(out);
}

long long Decimal::to_long_long() const {
    if (is_nan()) throw InvalidOperation();
    if (is_infinite()) throw Overflow();
    // A zero is zero whatever its exponent; ten to that power could take for ever.
    if (coef_.is_zero()) return 0;
    Coef c;
    if (exp_ >= 0) {
        // More than 19 digits before the point means at least 10^19, beyond any long long, so this
        // refuses early and keeps the power below small.
        if (!coef_.is_zero() && digits(coef_) + exp_ > 19) throw Overflow();
        c = coef_ * pow10(exp_);
    } else {
        c = -exp_ > digits(coef_) ? Coef(0) : Coef(coef_ / pow10(-exp_));
    }
    // The sign is applied while the number is still a big integer, so the lowest long long, whose
    // magnitude is one above the maximum, passes the range check.
    if (neg_) c = -c;
    if (c > std::numeric_limits<long long>::max() || c < std::numeric_limits<long long>::min()) throw Overflow();
    return c.convert_to<long long>();
}

double Decimal::to_double() const {
    if (is_nan()) return std::numeric_limits<double>::quiet_NaN();
    if (is_infinite()) return neg_ ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // A coefficient and a power of ten both held exactly give the correctly rounded quotient or
    // product at once, as reading the text would: the figures of a table are read by the thousand.
    static constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    static const Coef EXACT = Coef(1) << 53;
    // Doubles hold integers up to 2^53 and powers of ten up to 10^22 exactly, so one division or
    // multiplication rounds once: 12.5 is 125 / 10. Anything outside these bounds is converted
    // through its text.
    if (coef_ < EXACT && exp_ >= -22 && exp_ <= 22) {
        const double c = static_cast<double>(coef_.convert_to<long long>());
        const double v = exp_ < 0 ? c / POW10[-exp_] : c * POW10[exp_];
        return neg_ ? -v : v;
    }
    return to_string().toDouble();
}

// Values that compare equal can differ in form, so min(1.50, 1.5) keeps 1.50.
Decimal min(const Decimal& a, const Decimal& b) { return b < a ? b : a; }
Decimal max(const Decimal& a, const Decimal& b) { return b > a ? b : a; }

}  // namespace malvek
