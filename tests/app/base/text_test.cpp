/*
 * Checks the shared text helpers on chosen input: trimming and splitting on Unicode white space,
 * the shortest text that gives a double back, and strict reading of a whole string as an integer.
 */
#include "app/base/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace malvek;

TEST(Text, TrimTakesTheWholeWhiteSpaceSet) {
    EXPECT_EQ(trim(QString::fromUtf8("\x1c\x1f\u0085\u00a0 a b\u3000\u2028")), "a b");
    // The zero-width space and U+FEFF are not white space in Unicode, so they stay.
    EXPECT_EQ(trim(QString::fromUtf8("\u200ba\ufeff")), QString::fromUtf8("\u200ba\ufeff"));
    EXPECT_EQ(trim(u""), "");
}

TEST(Text, SplitDropsEmptyPieces) {
    EXPECT_EQ(split_ws(QString::fromUtf8("  a\u00a0\u00a0b\tc \n")), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(split_ws(u" \t ").isEmpty());
}

TEST(Text, FloatTextIsTheShortestRoundTrip) {
    const std::vector<std::pair<double, const char*>> cases = {
        {0.1, "0.1"},       {2.0, "2.0"},           {2.675, "2.675"},   {1e16, "1e+16"},
        {1e-5, "1e-05"},    {0.0001, "0.0001"},     {-0.0, "-0.0"},     {123456789012345678.0, "1.2345678901234568e+17"},
        {1.5e300, "1.5e+300"}, {5e-324, "5e-324"}, {9999999999999998.0, "9999999999999998.0"},
        {std::numeric_limits<double>::infinity(), "inf"}, {std::nan(""), "nan"},
    };
    for (const auto& [x, s] : cases) EXPECT_EQ(float_text(x), s) << s;
}

TEST(Text, IntOfText) {
    EXPECT_EQ(int_of_text(u" -42\n"), -42);
    EXPECT_EQ(int_of_text(u"+7"), 7);
    EXPECT_EQ(int_of_text(u"1_000"), 1000);
    EXPECT_EQ(int_of_text(QString::fromUtf8("١٢")), 12);
    // The magnitude is one more than the largest long long, so reading the digits as a positive
    // value and then negating would overflow.
    EXPECT_EQ(int_of_text(u"-9223372036854775808"), std::numeric_limits<long long>::min());
    // An underscore is accepted singly between two digits, as in 1_000, and nowhere else.
    for (const char16_t* bad : {u"", u" ", u"-", u"1.0", u"1e3", u"1 2", u"_1", u"1_", u"1__0", u"0x1", u"9223372036854775808"})
        EXPECT_FALSE(int_of_text(bad)) << QString::fromUtf16(bad).toStdString();
}
