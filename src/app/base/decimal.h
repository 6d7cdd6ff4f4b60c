#pragma once

#include "app/base/errors.h"

#include <QString>
#include <QStringView>

#include <boost/multiprecision/cpp_int.hpp>

#include <cstddef>
#include <optional>

namespace malvek {

// Decimal arithmetic errors; the type names the condition.
class DecimalError : public Error {
public:
    using Error::Error;
};
class InvalidOperation : public DecimalError {
public:
    InvalidOperation();
};
class DivisionByZero : public DecimalError {
public:
    DivisionByZero();
};
class Overflow : public DecimalError {
public:
    Overflow();
};

enum class Rounding { HalfUp, HalfEven, HalfDown, Down, Up, Floor, Ceiling };

// Exact decimal: sign, coefficient and exponent, kept as given (1.50 stays 1.50),
// plus NaN, sNaN and the infinities. Arithmetic uses the program's one context:
// 28 significant digits, ties to even, adjusted exponent within +-999999;
// invalid operation, division by zero and overflow throw.
class Decimal {
public:
    using Coef = boost::multiprecision::cpp_int;

    static constexpr int PREC = 28;
    static constexpr long long EMAX = 999999;
    static constexpr long long EMIN = -999999;
    static constexpr long long ETINY = EMIN - PREC + 1;

    Decimal() = default;  // 0
    Decimal(int v) : Decimal(static_cast<long long>(v)) {}
    Decimal(long v) : Decimal(static_cast<long long>(v)) {}
    Decimal(long long v);
    Decimal(unsigned v) : Decimal(static_cast<unsigned long long>(v)) {}
    Decimal(unsigned long v) : Decimal(static_cast<unsigned long long>(v)) {}
    Decimal(unsigned long long v);
    // A double has no exact decimal meaning here: go through as_decimal() or float_text().
    Decimal(double) = delete;
    Decimal(float) = delete;
    Decimal(bool) = delete;

    static Decimal from_int(long long v) { return Decimal(v); }
    // Exact (no rounding) from sign, coefficient and exponent.
    static Decimal from_parts(bool negative, Coef coefficient, long long exponent);
    static Decimal nan(bool negative = false);
    static Decimal snan(bool negative = false);
    static Decimal infinity(bool negative = false);

    // The longest text parse reads: past it a text is no number. Nothing a workshop types or a
    // file rightly holds comes near, and a million digits would take seconds to read and to show.
    static constexpr std::size_t MAX_TEXT = 1000;

    // The decimal string syntax, exact up to MAX_TEXT characters, of a value whose to_string is no
    // longer than that, so that what is written of it reads back. Underscores are ignored and
    // decimal digits of any script count; no surrounding white space is allowed.
    static std::optional<Decimal> parse(QStringView text);
    // Same, from ASCII/UTF-8 bytes.
    static std::optional<Decimal> parse(std::string_view text);

    bool is_nan() const { return kind_ == Kind::QNaN || kind_ == Kind::SNaN; }  // quiet or signalling
    bool is_qnan() const { return kind_ == Kind::QNaN; }
    bool is_snan() const { return kind_ == Kind::SNaN; }
    bool is_infinite() const { return kind_ == Kind::Inf; }
    bool is_finite() const { return kind_ == Kind::Finite; }
    bool is_zero() const { return kind_ == Kind::Finite && coef_.is_zero(); }
    bool is_signed() const { return neg_; }
    long long exponent() const { return exp_; }
    const Coef& coefficient() const { return coef_; }  // payload for a NaN
    // Exponent of the most significant digit (finite values).
    long long adjusted() const;

    Decimal operator+(const Decimal& o) const { return add(*this, o, false); }
    Decimal operator-(const Decimal& o) const { return add(*this, o, true); }
    Decimal operator*(const Decimal& o) const;
    Decimal operator/(const Decimal& o) const;
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    Decimal& operator*=(const Decimal& o) { return *this = *this * o; }
    Decimal& operator/=(const Decimal& o) { return *this = *this / o; }
    // Unary minus and plus round to the context and turn -0 into 0, as the standard's
    // minus/plus do; copy_negate() and copy_abs() flip the sign exactly.
    Decimal operator-() const;
    Decimal operator+() const;
    Decimal abs() const;
    Decimal copy_negate() const;
    Decimal copy_abs() const;

    // Equality with NaN is false (sNaN throws); ordering with any NaN throws InvalidOperation.
    bool operator==(const Decimal& o) const;
    bool operator!=(const Decimal& o) const { return !(*this == o); }
    bool operator<(const Decimal& o) const { return ordered(o) < 0; }
    bool operator<=(const Decimal& o) const { return ordered(o) <= 0; }
    bool operator>(const Decimal& o) const { return ordered(o) > 0; }
    bool operator>=(const Decimal& o) const { return ordered(o) >= 0; }

    // Rounds to the exponent of exp; throws InvalidOperation when the result needs more
    // than 28 digits or the exponent is out of range.
    Decimal quantize(const Decimal& exp, Rounding rounding = Rounding::HalfEven) const;
    // Rounded to the context, then trailing zeros stripped (0 for any zero).
    Decimal reduce() const;
    // Rounded to a whole number (half even), exponent 0 unless it was already >= 0.
    Decimal to_integral(Rounding rounding = Rounding::HalfEven) const;

    // The standard's to-scientific-string: 1.50, 1E+3, 1E-7, -0, NaN, sNaN, -Infinity.
    QString to_string() const;
    std::string to_std_string() const;
    // Fixed notation with every digit, never an exponent (NaN/Infinity as in to_string).
    QString to_plain_string() const;
    // Truncated toward zero; throws Overflow for infinities or out-of-range, InvalidOperation for NaN.
    long long to_long_long() const;
    // Only for display and measurements, never for sums.
    double to_double() const;

private:
    enum class Kind : unsigned char { Finite, QNaN, SNaN, Inf };

    static Decimal add(const Decimal& a, const Decimal& b, bool subtract);
    int ordered(const Decimal& o) const;
    friend struct DecimalOps;

    Coef coef_;
    long long exp_ = 0;
    Kind kind_ = Kind::Finite;
    bool neg_ = false;
};

// The smaller/larger of two; NaN throws InvalidOperation. On a tie the first is returned.
Decimal min(const Decimal& a, const Decimal& b);
Decimal max(const Decimal& a, const Decimal& b);

}  // namespace malvek
