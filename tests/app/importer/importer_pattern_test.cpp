/*
 * Checks the importer's text patterns against plain code that must give the same answers. Three of
 * the tests run through every code point except the surrogates, turning each into a one-character
 * text and comparing a pattern or hand-written function with its counterpart. The other test pins
 * chosen Cyrillic, digit and anchor cases.
 */
#include <gtest/gtest.h>

#include "app/base/text.h"
#include "app/importer/recognise/parse_internals.h"

using namespace malvek;

namespace {

// One code point as a text (fromUcs4 would drop a leading U+FEFF as a byte-order mark).
QString of(char32_t c) {
    if (c < 0x10000) return QString(QChar(static_cast<char16_t>(c)));
    // Above U+FFFF a QChar holds only half a character: U+1F600 becomes D83D DE00.
    const QChar pair[2] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
    return QString(pair, 2);
}

// Every code point but the surrogates, which never stand alone in a text.
template <class F>
void each_code_point(F f) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF) f(c);
}

}  // namespace

TEST(Patterns, WhiteSpaceIsTheProgramsOwn) {
    const QRegularExpression ws = rx_whole(QStringLiteral("\\s"));
    const QRegularExpression not_ws = rx_whole(QStringLiteral("\\S"));
    const QRegularExpression in_class = rx_whole(QStringLiteral("[^\\s,]"));
    each_code_point([&](char32_t c) {
        const QString t = of(c);
        // ASSERT_EQ returns from the lambda only, so the loop goes on to the next code point after
        // a failure.
        ASSERT_EQ(found(ws, t), is_space(c)) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(found(not_ws, t), !is_space(c)) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(found(in_class, t), !is_space(c) && c != u',') << std::hex << static_cast<unsigned>(c);
    });
}

TEST(Patterns, DigitsOfEveryScriptWordLettersAndCaseOfCyrillic) {
    EXPECT_TRUE(found(rx_whole(QStringLiteral("\\d+")), QStringLiteral("12\u0663\u096A")));
    // The boundaries hold only if Cyrillic letters count as word characters.
    EXPECT_TRUE(found(rx(QStringLiteral("\\bУПД\\b")), QStringLiteral("в УПД.")));
    EXPECT_FALSE(found(rx(QStringLiteral("\\bУПД\\b")), QStringLiteral("ВУПД")));
    EXPECT_TRUE(found(rx(QStringLiteral("продавец"), true), QStringLiteral("ПРОДАВЕЦ")));
    EXPECT_FALSE(found(rx(QStringLiteral("продавец")), QStringLiteral("ПРОДАВЕЦ")));
    // ё is U+0451, past я at U+044F, so a class must name it separately.
    EXPECT_FALSE(found(rx_whole(QStringLiteral("[а-я]")), QStringLiteral("ё")));
    EXPECT_FALSE(found(rx(QStringLiteral("^итого")), QStringLiteral("сдано\nитого")));
    // a dollar also takes the place before a final line break, as in the rules' own engine
    EXPECT_TRUE(found(rx(QStringLiteral("код$")), QStringLiteral("код\n")));
}

TEST(Patterns, HandWrittenClassesAgreeWithTheirPatterns) {
    each_code_point([&](char32_t c) {
        const QString t = of(c);
        // Negated because the pattern matches what cannot stand in a number.
        ASSERT_EQ(is_number_char(c), !found(NOT_NUMBER_CHAR, t)) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(is_key_junk(c), found(KEY_JUNK, t)) << std::hex << static_cast<unsigned>(c);
    });
}

TEST(Patterns, LowerCaseLetterByLetterIsTheGeneralOne) {
    each_code_point([&](char32_t c) {
        // The capital A after the code point must still be lowered, whatever came before it.
        const QString t = of(c) + QStringLiteral("Ab");
        ASSERT_EQ(lowered(t), t.toLower()) << std::hex << static_cast<unsigned>(c);
    });
    EXPECT_EQ(lowered(QStringLiteral("ИТОГО İ")), QStringLiteral("итого İ").toLower());
}
