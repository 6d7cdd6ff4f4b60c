#include "app/importer/read/sheet_format.h"

#include <gtest/gtest.h>

using namespace malvek;
using namespace malvek::sheet_format;

namespace {

// The text a number shows under a code, "<plain>" where the plain number text is kept.
std::string shown(const QString& code, double value, bool date1904 = false) {
    const auto f = compile(code);
    if (!f) return "<plain>";
    const auto text = show(*f, value, date1904);
    return text ? text->toStdString() : "<plain>";
}

}  // namespace

TEST(SheetFormat, PercentsAndDecimalsAsRussianExcelShowsThem) {
    struct Case {
        const char* code;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"0%", 0.22, "22%"},
        {"0%", 0.225, "23%"},  // half away from zero
        {"0.00%", 0.2, "20,00%"},
        {"0.0%", -0.0125, "-1,3%"},
        {"0.00", 1015, "1015,00"},
        {"#,##0.00", 1015, "1 015,00"},
        {"#,##0.00", 1234567.891, "1 234 567,89"},
        {"#,##0.00", -1015.5, "-1 015,50"},
        {"#,##0.00", 1.005, "1,01"},  // as Excel keeps it: fifteen digits, then rounded
        {"#,##0.00", 0.1 + 0.2, "0,30"},
        {"#,##0.00", 999.995, "1 000,00"},
        {"#,##0.00", -0.001, "0,00"},
        {"0.000", 2.5, "2,500"},
        {"0.0#", 1.5, "1,5"},
        {"0.0#", 1.256, "1,26"},
        {"#.00", 0.5, ",50"},
        // words, currency signs and colours of the format are left out: the number reader sees the number
        {"#,##0.00\"р.\"", 5, "5,00"},
        {"#,##0.00\\ [$₽-419];[Red]\\-#,##0.00\\ [$₽-419]", 1500, "1 500,00"},
        {"_-* #,##0.00_-;\\-* #,##0.00_-;_-* \"-\"??_-;_-@_-", 12.5, "12,50"},
        // formats whose text is the plain number
        {"General", 12.5, "<plain>"},
        {"", 12.5, "<plain>"},
        {"0", 2.5, "<plain>"},
        {"#,##0", 1015, "<plain>"},
        {"@", 1015, "<plain>"},
        {"0.00E+00", 1015, "<plain>"},
        {"# ?/?", 1.5, "<plain>"},
        {"[<100]0.00;0", 5, "<plain>"},
        {"#,##0.00,", 1500, "<plain>"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(QString::fromUtf8(c.code), c.value), c.text) << c.code << " " << c.value;
}

TEST(SheetFormat, DatesAndTimesAsRussianExcelShowsThem) {
    struct Case {
        const char* code;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"dd.mm.yyyy", 46098, "17.03.2026"},
        {"DD.MM.YYYY", 45306, "15.01.2024"},
        {"dd/mm/yy", 45306, "15.01.24"},  // the date separator as the Russian locale writes it
        {"d mmmm yyyy", 45306, "15 января 2024"},
        {"[$-419]d mmmm yyyy \"г.\"", 45306, "15 января 2024 г."},
        {"mmmm yyyy", 45306, "январь 2024"},
        {"d-mmm-yy", 45306, "15-янв-24"},
        {"ddd dd.mm", 45306, "Пн 15.01"},
        {"yyyy-mm-dd hh:mm:ss", 45306.75, "2024-01-15 18:00:00"},
        {"dd.mm.yyyy h:mm", 45306.5, "15.01.2024 12:00"},
        {"h:mm AM/PM", 0.75, "6:00 PM"},
        {"hh:mm", 0.99999, "23:59"},
        {"hh:mm", 0.999999, "00:00"},  // rounded to the second, a day further
        {"[h]:mm", 1.5, "36:00"},
        {"mm:ss.0", 0.000625, "00:54,0"},
        {"dd.mm.yyyy", 60, "29.02.1900"},  // the day the 1900 system counts
        {"dd.mm.yyyy", 61, "01.03.1900"},
        {"dd.mm.yyyy", -1, "<plain>"},
        {"dd.mm.yyyy", 3e6, "<plain>"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(QString::fromUtf8(c.code), c.value), c.text) << c.code << " " << c.value;
    EXPECT_EQ(shown(QStringLiteral("dd.mm.yyyy"), 0, true), "01.01.1904");
    // the built-in short date and date with time, which files name by number alone
    EXPECT_EQ(shown(builtin_code(14), 45306), "15.01.2024");
    EXPECT_EQ(shown(builtin_code(22), 45306.25), "15.01.2024 6:00");
    EXPECT_EQ(shown(builtin_code(9), 0.2), "20%");
    EXPECT_EQ(shown(builtin_code(0), 0.2), "<plain>");
}

// A number under a code's format is what a person reads as an article or a number of a document.
TEST(SheetFormat, CodesKeepTheirLeadingZerosAndTexts) {
    struct Case {
        const char* code;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"0000000000", 451103316, "0451103316"},
        {"00000", 42, "00042"},
        {"00000", 1234567, "1234567"},  // digits beyond the places stand in the first of them
        {"\"0\"#", 986452041, "0986452041"},
        {"\\0#", 986452041, "0986452041"},
        {"\"АР-\"00000", 123, "АР-00123"},
        {"000-000", 12345, "012-345"},
        {"#-##", 12345, "123-45"},
        {"[Red]00000", 42, "00042"},
        {"00000", 41.6, "00042"},
        {"[$-419]00000", 42, "00042"},
        // a unit after a whole number, or a currency, keeps the plain number
        {"0\" шт\"", 5, "<plain>"},
        {"[$₽-419]00000", 42, "<plain>"},
        {"#,##0", 1015, "<plain>"},
        {"00", 1e20, "<plain>"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(QString::fromUtf8(c.code), c.value), c.text) << c.code << " " << c.value;
}
