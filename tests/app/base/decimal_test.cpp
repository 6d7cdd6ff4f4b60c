/*
 * Checks a decimal type that keeps its exponent, rounds arithmetic to 28 digits and raises errors
 * for results it can't give. Most tests read operands from text, do one operation and compare the
 * resulting text, since numeric equality would hide a wrong exponent or a lost sign of zero.
 * Raised errors are turned into names, so one table can hold values and failures. The rest covers
 * the limits on what may be read and the conversions to integers and doubles.
 */
#include "app/base/decimal.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace malvek;

namespace {

// Throws a type that outcome doesn't catch, so a typing error in a table fails the test and can't
// pass for an arithmetic result.
Decimal P(const char* s) {
    auto d = Decimal::parse(std::string_view(s));
    if (!d) throw std::runtime_error(std::string("unreadable test input ") + s);
    return *d;
}

// Shows the exponent as held, so "1.50" and "1.5" differ here though they compare equal as
// numbers.
QString str(const Decimal& d) { return d.to_string(); }

// The result's text, or the name of the error it raised.
template <class F>
QString outcome(F f) {
    // Both the operation and its printing run inside the try. Exceptions other than these three
    // pass through and fail the test.
    try {
        return str(f());
    } catch (const InvalidOperation&) {
        return "InvalidOperation";
    } catch (const DivisionByZero&) {
        return "DivisionByZero";
    } catch (const Overflow&) {
        return "Overflow";
    }
}

}  // namespace

TEST(Decimal, TextFormKeepsTheExponent) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"0", "0"},          {"1.50", "1.50"},     {"2.0", "2.0"},        {"750.00", "750.00"},
        {"0.000001", "0.000001"}, {"0.0000001", "1E-7"}, {"1E3", "1E+3"}, {"15e3", "1.5E+4"},
        {"-0", "-0"},        {"-0.00", "-0.00"},   {"0E-8", "0E-8"},      {"0e5", "0E+5"},
        {"5.", "5"},         {".5", "0.5"},        {"+007", "7"},         {"-1.2e-3", "-0.0012"},
        {"nan", "NaN"},      {"-NaN", "-NaN"},     {"NaN0012", "NaN12"},  {"sNaN", "sNaN"},
        {"INF", "Infinity"}, {"-infinity", "-Infinity"},
        {"1_000.5", "1000.5"},     {"1e999999999999999999", "1E+999999999999999999"},
        {"123456789012345678901234567890123456789", "123456789012345678901234567890123456789"},
    };
    // A positive exponent is written with E, and so is a value below 0.000001: 15e3 gives 1.5E+4
    // and 0.0000001 gives 1E-7. Reading doesn't round, so the 39-digit number comes back whole.
    for (const auto& [in, out] : cases) EXPECT_EQ(str(P(in)), out) << in;
}

TEST(Decimal, ParseRejectsWhatIsNoNumber) {
    // The bound is on the exponent of the leading digit. 123e999999999999999998 puts that digit at
    // 10^18, one past the largest allowed, though the written exponent itself is in range.
    for (const char* s : {"", "+", ".", "e5", "1e", "1e+", "1.2.3", "1,5", " 1", "1 ", "infin", "nan1.2", "--1", "0x10",
                          "1e5.5", "snanx", "1e1000000000000000000", "123e999999999999999998", "1e99999999999999999999"})
        EXPECT_FALSE(Decimal::parse(std::string_view(s))) << s;
}

// 2^64 is 18446744073709551616, so the first text, wrapped to 64 bits, would read as 1E+2.
TEST(Decimal, AnExponentBeyondTheRangeRefusesInsteadOfWrapping) {
    // Exponents just past 2^64 used to wrap around to a small one.
    for (const char* s : {"1e18446744073709551618", "5e18446744073709551616", "1e-18446744073709551617",
                          "1e9223372036854775808", "1e40000000000000000000000000000000000000"})
        EXPECT_FALSE(Decimal::parse(std::string_view(s))) << s;
    // Leading zeros of an exponent do not count toward its size.
    EXPECT_EQ(str(P("1e000000000000000000000000000003")), "1E+3");
}

// A text as long as a whole file of digits is no number: reading and showing it would hold the
// program for seconds.
TEST(Decimal, ParseRefusesATextPastItsLength) {
    const std::string longest(Decimal::MAX_TEXT, '7');
    ASSERT_TRUE(Decimal::parse(std::string_view(longest)));
    // The leading digit of an n-digit integer stands at power n - 1.
    EXPECT_EQ(Decimal::parse(std::string_view(longest))->adjusted(), long(Decimal::MAX_TEXT) - 1);
    // The limit is on characters, not digits: a sign, a point, zeros and underscores all count
    // toward it.
    for (const std::string& s : {longest + "7", "-" + longest, std::string(1000000, '9'),
                                 "1." + std::string(Decimal::MAX_TEXT, '0'), std::string(Decimal::MAX_TEXT, '_') + "1"}) {
        // Both overloads have to hold the limit, the one for std::string_view and the one for
        // QString.
        EXPECT_FALSE(Decimal::parse(std::string_view(s))) << s.size();
        EXPECT_FALSE(Decimal::parse(QString::fromStdString(s))) << s.size();
    }
}

// Whatever parse reads is written as a text that reads back as the same value: a text whose value
// would be written longer than parse reads is no number.
TEST(Decimal, WhatParseReadsIsWrittenAsATextThatReadsBack) {
    const std::string sevens(997, '7');
    struct Case {
        std::string text;
        bool read;
    };
    // 997 sevens with E10 are 1000 characters, but they would be written as one digit, a point,
    // 996 digits and "E+1006", which is 1004, so parse refuses them. With the point inside the
    // digits or a small negative exponent, the written form stays within 1000.
    const Case cases[] = {
        {sevens + "E10", false},                       // 7.77…E+1006
        {"-" + sevens.substr(1) + "e+5", false},       // -7.77…E+1000
        {sevens.substr(3) + "E-1000", true},           // the same digits after a point
        {"0.0000000" + sevens.substr(6), true},        // 7.77…E-8
        {sevens + ".00", true},                        // as it stands
        {"1" + std::string(996, '0') + "E-1", true},   // a point inside the digits
    };
    for (const Case& c : cases) {
        // Holds the inputs at exactly the longest length allowed, so a refusal comes from the
        // written form and not from the input's own length.
        ASSERT_EQ(c.text.size(), Decimal::MAX_TEXT) << c.text;
        const std::optional<Decimal> d = Decimal::parse(std::string_view(c.text));
        ASSERT_EQ(d.has_value(), c.read) << c.text;
        if (!d) continue;
        const std::string written = d->to_std_string();
        const std::optional<Decimal> again = Decimal::parse(std::string_view(written));
        ASSERT_TRUE(again) << written.size();
        // Compares texts, because == would miss a change of exponent.
        EXPECT_EQ(again->to_std_string(), written);
    }
}

TEST(Decimal, ArithmeticRoundsTo28DigitsHalfEven) {
    struct Case {
        const char* a;
        char op;
        // Operands are read unrounded, and only the operation rounds them to 28 digits.
        const char* b;
        const char* expected;
    };
    // In 1000000000000000000000000001.5 + 0 the 29th digit is a tie and goes to the even 2; taking
    // 1E-100 away puts it just below the tie, and it goes down to 1. In the second overflow case
    // the last kept digit stands at 10^999972, so 5E+999971 is half of it; the 9 there is odd, the
    // tie goes up, and the carry passes the largest exponent. The smallest exponent is -999999 -
    // 27 = -1000026, where results too small to hold become zero.
    const std::vector<Case> cases = {
        {"0.1", '+', "0.2", "0.3"},
        {"1.50", '+', "1", "2.50"},
        {"1", '/', "3", "0.3333333333333333333333333333"},
        {"2", '/', "3", "0.6666666666666666666666666667"},
        {"1.00", '/', "4", "0.25"},
        {"12.0", '/', "4", "3.0"},
        {"100", '/', "10", "10"},
        {"1", '/', "8", "0.125"},
        {"0.00", '/', "5", "0.00"},
        {"7", '*', "1.10", "7.70"},
        {"-0", '+', "0", "0"},
        {"-0", '+', "-0", "-0"},
        {"1", '-', "1", "0"},
        {"1.0", '-', "1.00", "0.00"},
        {"-0", '*', "5", "-0"},
        // 29 digits: the tie goes to the even neighbour.
        {"1000000000000000000000000000", '+', "0.5", "1000000000000000000000000000"},
        {"1000000000000000000000000001", '+', "0.5", "1000000000000000000000000002"},
        {"9999999999999999999999999999", '+', "1", "1.000000000000000000000000000E+28"},
        // Operands far apart: the small one only decides the rounding.
        {"1E+100", '+', "1E-100", "1.000000000000000000000000000E+100"},
        {"1E+100", '-', "1E-100", "1.000000000000000000000000000E+100"},
        {"1000000000000000000000000001.5", '-', "1E-100", "1000000000000000000000000001"},
        {"1000000000000000000000000001.5", '+', "0", "1000000000000000000000000002"},
        {"0E-1000", '+', "1", "1.000000000000000000000000000"},
        {"1E+999999", '*', "10", "Overflow"},
        {"9.999999999999999999999999999E+999999", '+', "5E+999971", "Overflow"},
        {"1E-999999", '/', "1E+10", "1E-1000009"},
        {"1E-999999", '*', "1E-999999", "0E-1000026"},
        {"1", '/', "0", "DivisionByZero"},
        {"0", '/', "0", "InvalidOperation"},
        {"inf", '-', "inf", "InvalidOperation"},
        {"inf", '*', "0", "InvalidOperation"},
        {"inf", '/', "-inf", "InvalidOperation"},
        {"-5", '/', "inf", "-0E-1000026"},
        {"inf", '+', "1", "Infinity"},
        {"NaN7", '+', "1", "NaN7"},
        {"1", '*', "-NaN", "-NaN"},
        {"sNaN", '+', "NaN", "InvalidOperation"},
    };
    for (const Case& c : cases) {
        const QString got = outcome([&] {
            // Operands are read inside the lambda, but an unreadable one still fails the test,
            // because outcome lets P's exception through.
            const Decimal a = P(c.a), b = P(c.b);
            switch (c.op) {
            case '+': return a + b;
            case '-': return a - b;
            case '*': return a * b;
            default: return a / b;
            }
        });
        EXPECT_EQ(got.toStdString(), c.expected) << c.a << ' ' << c.op << ' ' << c.b;
    }
}

TEST(Decimal, ComparisonsIgnoreTheExponent) {
    EXPECT_TRUE(P("1.50") == P("1.5"));
    EXPECT_NE(str(P("1.50")), str(P("1.5")));
    // Zeros are equal whatever their sign or exponent.
    EXPECT_TRUE(P("-0") == P("0.000"));
    EXPECT_TRUE(P("0.09") < P("0.1"));
    EXPECT_TRUE(P("-2") < P("-1.99"));
    EXPECT_TRUE(P("1E+999999") > P("9E+999998"));
    EXPECT_TRUE(P("-inf") < P("-1E+999999"));
    EXPECT_TRUE(P("inf") >= P("inf"));
    EXPECT_TRUE(P("1E-999999") > P("0"));
    // The two are equal, so the text shows which one is returned: the first argument.
    EXPECT_EQ(str(max(P("2.0"), P("2"))), "2.0");
    EXPECT_EQ(str(min(P("3"), P("-1"))), "-1");
}

TEST(Decimal, NaNEqualsNothingAndCannotBeOrdered) {
    const Decimal n = P("NaN");
    // Equality with a quiet NaN is simply false, even with itself, while ordering has no answer
    // and throws. A signaling NaN throws on equality too.
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != P("1"));
    EXPECT_THROW((void)(n < P("1")), InvalidOperation);
    EXPECT_THROW((void)(P("1") >= n), InvalidOperation);
    EXPECT_THROW(max(P("1"), n), InvalidOperation);
    EXPECT_THROW((void)(P("sNaN") == P("1")), InvalidOperation);
}

TEST(Decimal, QuantizeRoundsByTheChosenMode) {
    const Decimal kop = P("0.01");
    // 2.345 lies halfway between 2.34 and 2.35: HalfUp goes away from zero, HalfEven to the even
    // last digit. That is why 2.355 gives 2.36 under HalfEven.
    EXPECT_EQ(str(P("2.345").quantize(kop, Rounding::HalfUp)), "2.35");
    EXPECT_EQ(str(P("2.345").quantize(kop, Rounding::HalfEven)), "2.34");
    EXPECT_EQ(str(P("2.355").quantize(kop, Rounding::HalfEven)), "2.36");
    EXPECT_EQ(str(P("-2.345").quantize(kop, Rounding::HalfUp)), "-2.35");
    EXPECT_EQ(str(P("2.3449").quantize(kop, Rounding::HalfUp)), "2.34");
    // A negative value that rounds to zero keeps its sign.
    EXPECT_EQ(str(P("-0.004").quantize(kop, Rounding::HalfUp)), "-0.00");
    EXPECT_EQ(str(P("5").quantize(kop)), "5.00");
    EXPECT_EQ(str(P("1E+3").quantize(P("1"))), "1000");
    EXPECT_EQ(str(P("0.0000001").quantize(kop)), "0.00");
    // The second operand gives only its exponent: 1.5 rounded to whole tens is zero tens.
    EXPECT_EQ(str(P("1.5").quantize(P("1E+1"))), "0E+1");
    EXPECT_EQ(str(P("NaN").quantize(kop)), "NaN");
    // 1E+26 has 27 digits before the point, and two more make 29, one over the precision. quantize
    // throws here and doesn't drop digits.
    EXPECT_THROW(P("1E+26").quantize(kop), InvalidOperation);
    EXPECT_THROW(P("inf").quantize(kop), InvalidOperation);
    EXPECT_THROW(P("1").quantize(P("1E+1000000")), InvalidOperation);
}

TEST(Decimal, ReduceAndIntegral) {
    EXPECT_EQ(str(P("1.50").reduce()), "1.5");
    EXPECT_EQ(str(P("100").reduce()), "1E+2");
    EXPECT_EQ(str(P("-0.000").reduce()), "-0");
    EXPECT_EQ(str(P("0E+5").reduce()), "0");
    // reduce rounds to 28 digits before it strips trailing zeros, so the far last 1 is lost.
    EXPECT_EQ(str(P("1.0000000000000000000000000000001").reduce()), "1");
    // Ties go to the even neighbour, so 2.5 goes down and 3.5 goes up.
    EXPECT_EQ(str(P("2.5").to_integral()), "2");
    EXPECT_EQ(str(P("3.5").to_integral()), "4");
    EXPECT_EQ(str(P("-0.4").to_integral()), "-0");
    // A value with a positive exponent is whole already and keeps its form.
    EXPECT_EQ(str(P("1E+3").to_integral()), "1E+3");
    EXPECT_THROW(P("sNaN").reduce(), InvalidOperation);
}

TEST(Decimal, SignOperations) {
    EXPECT_EQ(str(-P("0")), "0");
    // Unary minus works as arithmetic and gives plain 0 for either zero. copy_negate below only
    // flips the sign, so there 0 becomes -0.
    EXPECT_EQ(str(-P("-0")), "0");
    EXPECT_EQ(str(-P("1.50")), "-1.50");
    EXPECT_EQ(str(P("0").copy_negate()), "-0");
    EXPECT_EQ(str(P("-2.0").abs()), "2.0");
}

TEST(Decimal, Conversions) {
    // The smallest long long is written as a subtraction because 9223372036854775808 doesn't fit
    // the type as a literal.
    EXPECT_EQ(Decimal(-9223372036854775807LL - 1).to_string(), "-9223372036854775808");
    // The fraction is cut toward zero, not rounded: -12.99 gives -12.
    EXPECT_EQ(P("-12.99").to_long_long(), -12);
    EXPECT_EQ(P("1.5E+3").to_long_long(), 1500);
    // 1E+19 is past the largest long long, about 9.22E+18, and has to throw, not wrap.
    EXPECT_THROW(P("1E+19").to_long_long(), Overflow);
    EXPECT_THROW(P("NaN").to_long_long(), InvalidOperation);
    // A zero is zero whatever its exponent (ten to that power once took minutes).
    EXPECT_EQ(P("0e99999225").to_long_long(), 0);
    EXPECT_EQ(P("-0E+999999999999999999").to_long_long(), 0);
    EXPECT_EQ(P("0E-999999999999999999").to_long_long(), 0);
    EXPECT_EQ(P("1.5E+3").to_plain_string(), "1500");
    EXPECT_EQ(P("-1E-7").to_plain_string(), "-0.0000001");
    EXPECT_DOUBLE_EQ(P("0.25").to_double(), 0.25);
}

// A decimal's double is the one its text reads as, to the last bit, on the short way as on the long.
TEST(Decimal, ToDoubleIsTheTextsNearestDouble) {
    // Holds values that a careless conversion gets wrong in the last bit. 9007199254740993 is 2^53
    // + 1, which no double can hold, and 1E+22 is the largest power of ten a double holds exactly,
    // while 1E+23 has to be rounded. The last text is close to the largest finite double.
    for (const char* t : {"0.1", "0.3", "-2870.5", "3.9999999999999996", "2870.4999999999995", "9007199254740993",
                          "123456789.123456789", "1E+22", "1E+23", "7E-23", "4.35", "1450.50", "-0", "0.0000001",
                          "8.589973e9", "1e-300", "17976931348623157E+292"}) {
        const double read = QString::fromLatin1(t).toDouble();
        const double got = P(t).to_double();
        // Compares the bytes, since == would take -0 and 0 for the same.
        EXPECT_EQ(std::memcmp(&read, &got, sizeof read), 0) << t << ": " << got << " against " << read;
    }
}
