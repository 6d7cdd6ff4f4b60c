#include <gtest/gtest.h>

#include "app/store/crm_keys.h"

using namespace malvek;

namespace {

struct KeyCase {
    const char* input;
    const char* key;
};

}  // namespace

TEST(CrmKeys, PhoneKeepsDigitsAndTheLastTen) {
    const KeyCase cases[] = {
        {"+7 (900) 000-00-11", "9000000011"},
        {"8 900 000 00 11", "9000000011"},
        {"нет телефона", ""},
        {"", ""},
        {"12-34", "1234"},
        // An extension counts with the rest: the last ten of all the digits.
        {"+7 900 000-00-11 доб. 25", "0000001125"},
        // Digits of other scripts are digits too (Arabic-Indic, fullwidth).
        {"\u0661\u0662\u0663 \uFF14\uFF15", "\u0661\u0662\u0663\uFF14\uFF15"},
        // Superscripts are not decimal digits.
        {"5\u00B2", "5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(norm_phone(QString::fromUtf8(c.input)), QString::fromUtf8(c.key)) << c.input;
    }
    EXPECT_EQ(norm_phone(QString()), QString(""));
    // A digit outside the BMP is one digit, not two halves.
    const QString math_digits = QString::fromUtf8("\U0001D7CE\U0001D7CF") + QString("0123456789");
    EXPECT_EQ(norm_phone(math_digits), QString("0123456789"));
}

TEST(CrmKeys, NameFoldsCaseYoAndWhiteSpace) {
    const KeyCase cases[] = {
        {"  иванов  Иван ", "иванов иван"},
        {"ИВАНОВ ИВАН", "иванов иван"},
        {"Фёдоров Пётр", "федоров петр"},
        {"ФЁДОРОВ", "федоров"},
        {"Петров\u00A0Пётр\tИльич\u2003", "петров петр ильич"},
        {"a\x1c" "b", "a b"},
        // Zero-width space is not white space.
        {"a\u200Bb", "a\u200Bb"},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(norm_name(QString::fromUtf8(c.input)), QString::fromUtf8(c.key)) << c.input;
    }
    EXPECT_EQ(norm_name(QString()), QString(""));
}

TEST(CrmKeys, PlateTurnsLookAlikesCyrillic) {
    const KeyCase cases[] = {
        {"A123BC", "А123ВС"},
        {"а123вс77", "А123ВС77"},
        {"a 123 вс 77", "А123ВС77"},
        {"ABEKMHOPCTYX", "АВЕКМНОРСТУХ"},
        // Other Latin letters and digits stay; nothing turns Latin.
        {"DFGIJLNQRSUVWZ0", "DFGIJLNQRSUVWZ0"},
        // Only U+0020 goes: hyphen, no-break space and tab stay.
        {"A-123\u00A0BC\t1", "А-123\u00A0ВС\t1"},
        {"xta21099", "ХТА21099"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(norm_plate(QString::fromUtf8(c.input)), QString::fromUtf8(c.key)) << c.input;
    }
    EXPECT_EQ(norm_plate(QString()), QString(""));
}

// The one form every plate is kept in: a Russian plate in its Cyrillic letters whatever the keyboard
// was set to, a VIN and anything else upper-cased only.
TEST(CrmKeys, PlateTextKeepsARussianPlateCyrillic) {
    const KeyCase cases[] = {
        {"o123pa59", "О123РА59"},  // Latin lower case, as a booking once stored it
        {" а123вс 77 ", "А123ВС 77"},
        {"a 123 вс 777", "А 123 ВС 777"},
        {"a123bc", "А123ВС"},         // no region yet
        {"A123BC-77", "А123ВС-77"},   // blanks, hyphens and no-break spaces stay where they were
        {"a123bc 77", "А123ВС 77"},
        {"ab123 77", "АВ123 77"},     // taxi and bus
        {"ab1234 77", "АВ1234 77"},   // trailer
        {"1234 ab 77", "1234 АВ 77"}, // motorcycle
        {"a1234 77", "А1234 77"},
        {"xta21099012345678", "XTA21099012345678"},  // a VIN keeps its Latin letters
        {"xta21099", "XTA21099"},     // so does anything that is no plate
        {"д123вс77", "Д123ВС77"},     // a letter no plate has: no plate
        {"a123bc77 / xta21099012345678", "А123ВС77 / XTA21099012345678"},
        {"  ", ""},
    };
    for (const auto& c : cases) {
        const QString kept = plate_text(QString::fromUtf8(c.input));
        EXPECT_EQ(kept, QString::fromUtf8(c.key)) << c.input;
        EXPECT_EQ(norm_plate(kept), norm_plate(QString::fromUtf8(c.input).trimmed())) << c.input;  // found as before
    }
}

// The digits both searches look for among phones: a phone's three or more, with its 8 or +7 in
// front dropped, any other query's five or more; a plate's few digits are no phone.
TEST(CrmKeys, PhoneSearchKeyOfAQuery) {
    const struct {
        const char* query;
        const char* key;  // nullptr: no phone search
    } cases[] = {
        {"+7 (900) 111", "900111"}, {"89001112233", "9001112233"}, {"8 900 111-22-33", "9001112233"},
        {" 2233 ", "2233"},         {"111", "111"},               {"(900)", "900"},
        {"8 90", "890"},            {"12", nullptr},              {"a123bc", nullptr},
        {"Иванов 2233", nullptr},   {"a123bc77", "12377"},        {"тел. 89001112233", "9001112233"},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const QString got = phone_search_key(QString::fromUtf8(c.query));
        if (c.key) EXPECT_EQ(got, QString::fromUtf8(c.key)) << c.query;
        else EXPECT_TRUE(got.isNull()) << c.query;
    }
}
