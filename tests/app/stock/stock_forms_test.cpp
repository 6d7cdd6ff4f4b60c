/*
 * Pins down the small conversions the stock journal rests on: decimals to whole thousandths and
 * back, batch ids, timestamps, movement titles and article keys. _milli applies the workshop's
 * bound, while _milli_unbounded accepts what a 64-bit count of thousandths holds; both refuse the
 * rest with a UserError. The tests are independent of each other and need no database.
 */
#include "app/stock/stock.h"

#include "app/base/errors.h"
#include "app/base/money.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using namespace malvek;

// A tie goes away from zero on both sides: 1.2345 is 1234.5 thousandths and gives 1235, and
// -0.0015 is -1.5 and gives -2. Empty text and "abc" count as zero.
TEST(StockForms, MilliRoundsHalfAwayFromZero) {
    const struct {
        const char* in;
        long long milli;
    } cases[] = {
        {"1,5", 1500},   {"0.0005", 1},   {"-0.0005", -1}, {"0.0004", 0},     {"0.00049", 0},
        {"1.2345", 1235}, {"-0.0015", -2}, {"2", 2000},     {"-0.25", -250},  {"", 0},
        {"abc", 0},      {"-0", 0},        {"999999999.999", 999999999999LL}, {"-999999999.999", -999999999999LL},
    };
    for (const auto& c : cases) EXPECT_EQ(_milli(as_decimal(c.in)), c.milli) << c.in;
    // A stocktaking's correction may be as large as the journal holds.
    EXPECT_EQ(_milli_unbounded(as_decimal("9223372036854775.807")), 9223372036854775807LL);
    // -5e15 is -5e18 thousandths, still inside the 64-bit limit of about 9.22e18.
    EXPECT_EQ(_milli_unbounded(as_decimal("-5e15")), -5000000000000000000LL);
}

TEST(StockForms, MilliRefusesWhatTheJournalCannotHold) {
    // Beyond the workshop's bound, though 64 bits would hold it: two such rows overflowed a balance.
    for (const char* bad : {"1000000000", "-1000000000", "5e15", "1e17", "9223372036854775.807"}) {
        // The exception is caught by hand because its text matters: this refusal speaks of the
        // bound, the one further down of the quantity itself.
        try {
            _milli(as_decimal(bad));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const UserError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("меньше"))) << bad;
        }
        // 1e17 would be 1e20 thousandths, too large for 64 bits, so the unbounded form refuses it
        // as well.
        if (QByteArray(bad) != "1e17") {
            EXPECT_NO_THROW(_milli_unbounded(as_decimal(bad)));
        }
    }
    // 9223372036854775.808 is one thousandth past the 64-bit maximum. Its negative would just fit,
    // but it is refused too, which keeps the range symmetric.
    for (const char* bad : {"nan", "snan", "inf", "-Infinity", "9223372036854775.808", "-9223372036854775.808",
                            "1e30", "1e999999"}) {
        for (auto* milli : {&_milli, &_milli_unbounded}) {
            try {
                milli(as_decimal(bad));
                ADD_FAILURE() << "accepted " << bad;
            } catch (const UserError& e) {
                EXPECT_TRUE(e.text().contains(QStringLiteral("количество"))) << bad;
            }
        }
    }
}

TEST(StockForms, QuantityOfThousandthsUsesFewestDecimals) {
    const struct {
        long long milli;
        const char* text;
    } cases[] = {{1500, "1.5"}, {2000, "2"}, {10000, "10"}, {-250, "-0.25"}, {1, "0.001"}, {0, "0"}, {-3000, "-3"}};
    // Trailing zeros go without switching to an exponent: 10000 gives "10", not "1E+1".
    for (const auto& c : cases) EXPECT_EQ(qty_of_milli(c.milli).to_string(), QString::fromUtf8(c.text)) << c.milli;
}

TEST(StockForms, BatchIdIsRandomVersion4Hex) {
    // 32 digits without dashes; the fixed 4 is the UUID version and the [89ab] digit its variant.
    const QRegularExpression shape(QStringLiteral("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = _batch_id();
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST(StockForms, NowHasMinutePrecision) {
    const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"));
    EXPECT_TRUE(shape.match(_now()).hasMatch()) << _now().toStdString();
}

TEST(StockForms, MovementTitlesInOrder) {
    // The size is asserted first because the loop below indexes five entries, and their order is
    // part of the check.
    ASSERT_EQ(MOVEMENT_TITLES.size(), 5u);
    const char* types[] = {"initial", "in", "out", "writeoff", "inventory"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(MOVEMENT_TITLES[i].first, QString::fromUtf8(types[i]));
    EXPECT_EQ(movement_title(QStringLiteral("out")), QStringLiteral("По наряду"));
    EXPECT_EQ(movement_title(QStringLiteral("inventory")), QStringLiteral("Инвентаризация"));
}

// These keys are not interchangeable with those of norm: here tabs and no-break spaces are dropped
// and ё stays, while norm keeps those blanks and turns ё into a Latin e.
TEST(StockForms, ArticleKey) {
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"", u""},
        {u"АВ-12.34 5", u"ab12345"},
        {u"ab12345", u"ab12345"},
        {u"Нр", u"hp"},          // Cyrillic Н and р look like h and p
        {u"H", u"h"},
        {u"W 712/75-A.b_C,d\\E\tF", u"w71275abcdef"},  // ASCII alone, with its separators
        {u"иёй", u"иёй"},        // no Latin look-alike: stays Cyrillic
        {u"A–B", u"a–b"},        // en dash is no separator
        {u"a−b", u"a−b"},        // nor is the minus sign
        {u"a_b/c\\d·e,f\u00a0g\u2009h\u3000i\tj", u"abcdefghij"},
        {u"ЕКМОСТУХ", u"ekmoctyx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_anorm(QString::fromUtf16(c.in)), QString::fromUtf16(c.out)) << QString::fromUtf16(c.in).toStdString();
    // An absent article gives the same empty key as an empty one.
    EXPECT_EQ(_anorm(std::optional<QString>()), QString());
}
