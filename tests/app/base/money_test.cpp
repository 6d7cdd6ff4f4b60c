/*
 * Checks how stored, numeric and typed input becomes a Decimal and how that Decimal is rounded and
 * shown. A table drives each input through as_decimal, money, fmt_money and fmt_num, with a
 * decimal error written as the text "fails" so that it compares like any other result. The
 * remaining tests cover grouped quantities, the error types, over-long numbers and typed_number,
 * which returns no value for text that as_decimal would read as 0.
 */
#include "app/base/money.h"

#include <gtest/gtest.h>

#include <functional>

using namespace malvek;

namespace {

const QString NB = QString(QChar(0xA0));

// Expected results of D, money, fmt_money, fmt_num; "fails" marks a decimal error.
struct Row {
    const char* what;
    // Kept as a function so that the conversion runs inside attempt, and runs afresh for each of
    // the four results.
    std::function<Decimal()> input;
    QString d, money, fmt_money, fmt_num;
};

// Catches DecimalError, which covers the InvalidOperation and Overflow thrown by the rows for inf
// and snan. An exception of another type is not turned into text and fails the test.
QString attempt(const std::function<QString()>& f) {
    try {
        return f();
    } catch (const DecimalError&) {
        return QStringLiteral("fails");
    }
}

// Puts U+00A0 in place of ordinary spaces, because the formatted amounts separate thousands with
// it. The argument is a copy, so the caller's string is untouched.
QString nb(QString s) { return s.replace(u' ', QChar(0xA0)); }

}  // namespace

// Ordinary and no-break spaces inside a number are dropped and a comma serves as the decimal
// point. Text with both separators, a percent sign, an inner tab or a narrow no-break space reads
// as 0 without an error, and so do the flags. inf and snan do parse and fail in the later steps,
// while nan passes through all four.
TEST(Money, EdgeTable) {
    // Captures the text by value, since the returned function runs after the argument is gone.
    auto text = [](const QString& t) { return [t] { return as_decimal(t); }; };
    // 29 significant digits ending in 5: the 28th digit decides the tie.
    auto tie = [](const char* last) { return "1." + QString(26, u'0') + last + "5"; };
    // money rounds a tie away from zero: 2.345 gives 2.35 and -2.345 gives -2.35. fmt_num rounds
    // to 28 significant digits with ties to even, so a 28th digit of 1 before the final 5 goes up
    // to 2 and a 2 stays. The same 28 digits limit money: 26 whole digits plus two places just
    // fit, while 10^26 would need 29 and fails.
    const std::vector<Row> rows = {
        {"decimal 1.50", [] { return as_decimal(*Decimal::parse(u"1.50")); }, "1.50", "1.50", "1,50", "1,5"},
        {"no value", [] { return as_decimal(std::nullopt); }, "0", "0.00", "0", "0"},
        {"empty", text(""), "0", "0.00", "0", "0"},
        {"spaces", text("   "), "0", "0.00", "0", "0"},
        {"12,5", text("12,5"), "12.5", "12.50", "12,50", "12,5"},
        {"1 234,56 space", text("1 234,56"), "1234.56", "1234.56", nb("1 234,56"), "1234,56"},
        {"1 234,56 nbsp", text(nb("1 234,56")), "1234.56", "1234.56", nb("1 234,56"), "1234,56"},
        {"1.234,56", text("1.234,56"), "0", "0.00", "0", "0"},
        {"1,234.56", text("1,234.56"), "0", "0.00", "0", "0"},
        {"12345.5", text("12345.5"), "12345.5", "12345.50", nb("12 345,50"), "12345,5"},
        {"-3 padded", text(" \t-3\n "), "-3", "-3.00", "-3", "-3"},
        {".5", text(".5"), "0.5", "0.50", "0,50", "0,5"},
        {"1e3", text("1e3"), "1E+3", "1000.00", nb("1 000"), "1000"},
        {"0.0000001", text("0.0000001"), "1E-7", "0.00", "0", "0,0000001"},
        {"1_000", text("1_000"), "1000", "1000.00", nb("1 000"), "1000"},
        {"12%", text("12%"), "0", "0.00", "0", "0"},
        {"rouble sign", text(QString::fromUtf8("1 234 ₽")), "0", "0.00", "0", "0"},
        {"abc", text("abc"), "0", "0.00", "0", "0"},
        {"narrow nbsp", text(QString::fromUtf8("1\u202F234")), "0", "0.00", "0", "0"},
        {"inner tab", text("1\t234"), "0", "0.00", "0", "0"},
        {"integer 5", [] { return as_decimal(5); }, "5", "5.00", "5", "5"},
        {"float 0.1", [] { return as_decimal(0.1); }, "0.1", "0.10", "0,10", "0,1"},
        {"float 2.0", [] { return as_decimal(2.0); }, "2.0", "2.00", "2", "2"},
        {"float 2.675", [] { return as_decimal(2.675); }, "2.675", "2.68", "2,68", "2,675"},
        {"float 1e16", [] { return as_decimal(1e16); }, "1E+16", "10000000000000000.00", nb("10 000 000 000 000 000"),
         "10000000000000000"},
        {"float 0.00001", [] { return as_decimal(0.00001); }, "0.00001", "0.00", "0", "0,00001"},
        {"flag true", [] { return as_decimal(true); }, "0", "0.00", "0", "0"},
        {"flag false", [] { return as_decimal(false); }, "0", "0.00", "0", "0"},
        {"-0", text("-0"), "-0", "-0.00", "0", "0"},
        {"-0,004", text("-0,004"), "-0.004", "-0.00", "0", "-0,004"},
        {"2,345", text("2,345"), "2.345", "2.35", "2,35", "2,345"},
        {"-2,345", text("-2,345"), "-2.345", "-2.35", "-2,35", "-2,345"},
        {"2.3449", text("2.3449"), "2.3449", "2.34", "2,34", "2,3449"},
        {"0,005", text("0,005"), "0.005", "0.01", "0,01", "0,005"},
        {"-0.5", text("-0.5"), "-0.5", "-0.50", "-0,50", "-0,5"},
        {"-1234.5", text("-1234.5"), "-1234.5", "-1234.50", nb("-1 234,50"), "-1234,5"},
        {"100", text("100"), "100", "100.00", "100", "100"},
        {"1234567,891", text("1234567,891"), "1234567.891", "1234567.89", nb("1 234 567,89"), "1234567,891"},
        {"nan", text("nan"), "NaN", "NaN", "NaN", "NaN"},
        {"inf", text("inf"), "Infinity", "fails", "fails", "fails"},
        {"-Infinity", text("-Infinity"), "-Infinity", "fails", "fails", "fails"},
        {"snan", text("snan"), "sNaN", "fails", "fails", "fails"},
        {"arabic-indic digits", text(QString::fromUtf8("١٢٣")), "123", "123.00", "123", "123"},
        {"26 digits", text("99999999999999999999999999.99"), "99999999999999999999999999.99",
         "99999999999999999999999999.99", nb("99 999 999 999 999 999 999 999 999,99"),
         "99999999999999999999999999,99"},
        {"10^26", text("100000000000000000000000000"), "100000000000000000000000000", "fails", "fails",
         "100000000000000000000000000"},
        {"rounds up to 10^26", text("99999999999999999999999999.995"), "99999999999999999999999999.995", "fails",
         "fails", "100000000000000000000000000"},
        {"fmt_num tie on odd digit", text(tie("1")), tie("1"), "1.00", "1", "1," + QString(26, u'0') + "2"},
        {"fmt_num tie on even digit", text(tie("2")), tie("2"), "1.00", "1", "1," + QString(26, u'0') + "2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Plain conversion keeps the exponent of the input: 1e3 stays 1E+3 and the double 2.0
        // stays 2.0.
        EXPECT_EQ(attempt([&] { return r.input().to_string(); }), r.d);
        EXPECT_EQ(attempt([&] { return money(r.input()).to_string(); }), r.money);
        // Zero kopecks are dropped, so 1000.00 shows as 1 000, but 12.50 keeps both places. An
        // amount that rounds to zero loses its minus: -0,004 shows as 0.
        EXPECT_EQ(attempt([&] { return fmt_money(r.input()); }), r.fmt_money);
        // Trailing zeros go and thousands stay ungrouped; the value is not cut to two places, so
        // -0,004 keeps its sign and digits.
        EXPECT_EQ(attempt([&] { return fmt_num(r.input()); }), r.fmt_num);
    }
}

TEST(Money, AGroupedQuantityGroupsItsWholePartAsMoneyDoes) {
    const QString nb(QChar(0x00a0));
    const std::pair<const char*, QString> rows[] = {
        {"1084.4", "1" + nb + "084,4"},
        {"1234567.891", "1" + nb + "234" + nb + "567,891"},
        {"-1234", "-1" + nb + "234"},
        {"999.50", "999,5"},
        {"0.000", "0"},
        {"nan", "NaN"},
    };
    // Grouping stops at the comma: 1234567.891 becomes 1 234 567,891, with the fraction left in
    // one piece.
    for (const auto& [in, want] : rows) EXPECT_EQ(fmt_num_grouped(in), want) << in;
    EXPECT_EQ(fmt_num_grouped("nan"), fmt_num("nan"));
    EXPECT_EQ(_qty_unit_grouped(as_decimal("1500"), QStringLiteral("л")), "1" + nb + "500 л");
}

TEST(Money, ResultAlwaysHasTwoDecimalPlaces) {
    EXPECT_EQ(money(5).exponent(), -2);
    EXPECT_EQ(KOP.to_string(), "0.01");
    // The minus survives in the rounded value -0.00; it is fmt_money that leaves it out of the
    // text.
    EXPECT_EQ(money("-0,004").is_signed(), true);
}

TEST(Money, ErrorsAreDistinctTypes) {
    // The same infinity gives different errors: fixing it to two places is InvalidOperation,
    // formatting it as a plain number is Overflow.
    EXPECT_THROW(money("inf"), InvalidOperation);
    EXPECT_THROW(fmt_num("inf"), Overflow);
    EXPECT_THROW(fmt_num("snan"), InvalidOperation);
}

TEST(Money, AnExponentTooLongToHoldReadsAsZero) {
    // The exponent is 2^64. Held in a wrapping 64-bit integer it would turn into 0 and the text
    // would read as 5; the next one, 2^64 + 2, would turn into 2 and show 100.
    EXPECT_EQ(as_decimal("5e18446744073709551616").to_string(), "0");
    EXPECT_EQ(fmt_money("1e18446744073709551618"), "0");
}

// A million digits from a file or a field is unreadable text, read as 0 at once.
TEST(Money, ANumberTextPastAnySaneLengthReadsAsZero) {
    const QString digits(1000000, u'9');
    EXPECT_TRUE(as_decimal(digits).is_zero());
    EXPECT_EQ(fmt_money(digits), "0");
    // The limit counts digits after the comma as well, where the whole part alone would be an
    // ordinary 1.
    EXPECT_EQ(fmt_num(QStringLiteral("1,") + digits), "0");
}

// What a person types into a money or quantity cell: the rouble after the number is no reason to
// lose the number, and text that is no number is told apart from 0.
TEST(Money, TypedNumberReadsTheRoubleAfterItAndTellsTextFromZero) {
    // The number has to come first and the rouble, in any of the listed spellings, last. So "₽
    // 1500" and "1 500 руб. 50 коп." give no value, and neither does a rouble with no number.
    // Blank text is a real 0, not a missing value.
    const struct {
        const char* typed;
        const char* value;  // nullptr: none
    } cases[] = {
        {"1 500,50 руб.", "1500.50"}, {"1500руб", "1500"},   {"1 500 р.", "1500"},     {"1 500 ₽", "1500"},
        {"1500₽", "1500"},            {"12,5 РУБ", "12.5"},  {"300 рублей", "300"},    {"\u00a01\u00a0500 р ", "1500"},
        {"-20 руб.", "-20"},          {"", "0"},             {"   ", "0"},              {"2,5", "2.5"},
        {"abc", nullptr},             {"руб.", nullptr},     {"₽", nullptr},           {"1 500 $", nullptr},
        {"12%", nullptr},             {"₽ 1500", nullptr},   {"1 500 руб. 50 коп.", nullptr},
        {"1.234,56", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<Decimal> got = typed_number(QString::fromUtf8(c.typed));
        // An optional that holds 0 would fail here, which is the difference from as_decimal that
        // this test is about.
        if (!c.value) {
            EXPECT_FALSE(got);
            continue;
        }
        // Must be an ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(got);
        EXPECT_EQ(got->to_string(), c.value);
    }
    // D itself stays as it was: a stored text with a sign in it reads as 0.
    EXPECT_TRUE(as_decimal(QString::fromUtf8("1 234 ₽")).is_zero());
}
