#pragma once

// A number as a sheet shows it under its number format, for the formats whose shown text says more
// than the plain number does: a date or time ("15.03.2026"), a percent ("22%"), a fixed count of
// decimals ("1 015,00"), a code's digits ("0451103316" under "0000000000", "АР-00123" under
// "\"АР-\"00000"). Every other format keeps the plain number text. Numbers are written as
// Russian Excel shows them: a decimal comma, digit groups split by a space, Russian month names;
// the format's own words and currency signs are left out, so the number reader sees the number.

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace malvek::sheet_format {

// The code of a built-in format that files name by its id alone (0..49) as Russian Excel shows it;
// empty for an id that has none.
QString builtin_code(int id);

// One piece of a date format.
struct DatePart {
    enum Kind { literal, year2, year4, month, month2, month_short, month_name, month_letter, day, day2, weekday_short,
                weekday_name, hour, hour2, minute, minute2, second, second2, fraction, ampm, elapsed_hours,
                elapsed_minutes, elapsed_seconds };
    Kind kind = literal;
    QString text{};  // the literal, or the AM and PM words
    int width = 0;   // digits of a fraction of a second, or of an elapsed count
};

// A format compiled once per cell style.
struct Format {
    enum Kind { date, percent, decimals, code };
    Kind kind = decimals;
    // numbers: the least and most decimals shown, a leading zero, digit groups
    int min_decimals = 0;
    int max_decimals = 0;
    bool leading_zero = true;
    bool groups = false;
    // dates: the pieces of the first section, and whether it counts hours by twelve
    std::vector<DatePart> parts{};
    bool twelve_hours = false;
    bool genitive = false;  // a month name beside a day: «15 марта»
    // codes: the digit places ('0', '#', '?') and the texts between them, left to right; a text
    // piece has no place (0)
    struct CodePart {
        char16_t place = 0;
        QString text{};
    };
    std::vector<CodePart> code_parts{};
};

// The format of a code whose shown text differs from the plain number; none for the others
// (General, whole numbers, text, fractions, exponents, formats with conditions). A whole number
// padded with zeros, or with text before or inside its digits, is a code: the sheet shows what a
// person reads as an article or a number, its leading zeros kept. Text after the digits alone
// («0" шт"») is a unit and keeps the plain number.
std::optional<Format> compile(QStringView code);

// The text `value` shows under `format`; none where the sheet shows no such text (a date outside
// the calendar), and the plain number text is kept.
std::optional<QString> show(const Format& format, double value, bool date1904);

}  // namespace malvek::sheet_format
