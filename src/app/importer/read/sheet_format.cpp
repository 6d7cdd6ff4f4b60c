/*
 * Gives the text a sheet shows for a number, in two steps: compile turns a format code into a
 * Format, and show lays a value out by it. compile takes the first section of the code and tries a
 * date, then a digit code, then a decimal or percent form; none tells the caller to keep the plain
 * number text. show branches on the kind compile has set. Dates are split by moment_of, while the
 * other kinds go through rounded_digits, which rounds decimal digits rather than the binary value.
 * Calls share only constant tables, so one Format can serve many values.
 */
#include "app/importer/read/sheet_format.h"

#include <QDate>

#include <charconv>
#include <cmath>

namespace malvek::sheet_format {

namespace {

// The built-in codes Russian Excel shows its short date and its date with time by.
const QString SHORT_DATE = QStringLiteral("dd.mm.yyyy");

// Indexed by the month less one, like the two tables below.
const char16_t* const MONTHS_SHORT[] = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн",
                                        u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};
const char16_t* const MONTHS[] = {u"январь", u"февраль", u"март",    u"апрель",  u"май",    u"июнь",
                                  u"июль",   u"август",  u"сентябрь", u"октябрь", u"ноябрь", u"декабрь"};
// Taken for a full month name when the format also shows a day number: "d mmmm" gives «15 марта»,
// "mmmm yyyy" gives «март 2026».
const char16_t* const MONTHS_GENITIVE[] = {u"января", u"февраля", u"марта",    u"апреля",  u"мая",    u"июня",
                                           u"июля",   u"августа", u"сентября", u"октября", u"ноября", u"декабря"};
// Monday comes first, to match Moment::weekday, which is QDate's dayOfWeek() less one.
const char16_t* const WEEKDAYS_SHORT[] = {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Вс"};
const char16_t* const WEEKDAYS[] = {u"понедельник", u"вторник", u"среда", u"четверг",
                                    u"пятница",     u"суббота", u"воскресенье"};

// Where a quoted text, an escaped, padding or fill character, or a bracket that starts at `i`
// ends (its last character); -1 when none starts there.
qsizetype literal_end(QStringView code, qsizetype i) {
    const QChar c = code[i];
    if (c == u'"' || c == u'[') {
        const qsizetype end = code.indexOf(c == u'"' ? u'"' : u']', i + 1);
        // An unclosed quote or bracket gives the size, one past the last character, so a loop that
        // sets its index to the result ends there.
        return end < 0 ? code.size() : end;
    }
    return c == u'\\' || c == u'_' || c == u'*' ? i + 1 : -1;
}

// The first section of a code: up to a ';' outside quotes, escapes and brackets.
QStringView first_section(QStringView code) {
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // Literals are jumped before ';' is tested: in 0\;0;-0 the first section is 0\;0, because
        // the backslash takes the first ';' with it.
        if (const qsizetype end = literal_end(code, i); end >= 0) {
            i = end;
        } else if (c == u';') {
            return code.left(i);
        }
    }
    return code;
}

// `lower` has to be a small Latin letter, whose capital lies 0x20 below it.
bool is_letter(QChar c, char16_t lower) { return c.unicode() == lower || c.unicode() == lower - 0x20; }

// [h], [mm], [ss]: a count of elapsed hours, minutes or seconds; none for colours, conditions, locales.
std::optional<DatePart> elapsed(QStringView inner) {
    // The whole bracket must repeat one character, so "Red" and "$-419" give none. The empty check
    // stands first because inner[0] needs a character.
    if (inner.isEmpty() || inner.count(inner[0]) != inner.size()) return std::nullopt;
    const int width = int(inner.size());
    if (is_letter(inner[0], u'h')) return DatePart{DatePart::elapsed_hours, {}, width};
    if (is_letter(inner[0], u'm')) return DatePart{DatePart::elapsed_minutes, {}, width};
    if (is_letter(inner[0], u's')) return DatePart{DatePart::elapsed_seconds, {}, width};
    return std::nullopt;
}

// `inner` is the bracket's content without the brackets, such as ">100".
bool is_condition(QStringView inner) {
    return !inner.isEmpty() && (inner[0] == u'<' || inner[0] == u'>' || inner[0] == u'=');
}

// The run of one letter at `i`, in either case.
qsizetype run_of(QStringView s, qsizetype i) {
    const char16_t lower = s[i].toLower().unicode();
    // The result is at least 1, since the character at `i` matches itself; date_format relies on
    // this when it steps on by n - 1.
    qsizetype n = 0;
    while (i + n < s.size() && s[i + n].toLower().unicode() == lower) ++n;
    return n;
}

// mid() stops at the end of `s`, so a remainder shorter than the word compares unequal and callers
// need no bounds check.
bool starts_with_ci(QStringView s, qsizetype i, QStringView word) {
    return s.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Neighbouring texts are joined into one part, so a run of plain characters makes a single
// literal.
void add_text(std::vector<DatePart>& parts, QStringView text) {
    if (!parts.empty() && parts.back().kind == DatePart::literal) parts.back().text += text;
    else parts.push_back({DatePart::literal, text.toString()});
}

// Elapsed hours count as hours, so that the mm of "[h]:mm" is read as minutes.
bool is_hour(DatePart::Kind k) { return k == DatePart::hour || k == DatePart::hour2 || k == DatePart::elapsed_hours; }
bool is_second(DatePart::Kind k) {
    return k == DatePart::second || k == DatePart::second2 || k == DatePart::elapsed_seconds;
}

// A month of one or two letters is a minute after an hour or before a second, literals aside.
void mark_minutes(std::vector<DatePart>& parts) {
    for (size_t i = 0; i < parts.size(); ++i) {
        DatePart& p = parts[i];
        if (p.kind != DatePart::month && p.kind != DatePart::month2) continue;
        bool minute = false;
        // Only the nearest part that is no literal decides. In "dd.mm.yyyy h:mm" the first mm has
        // a day before it and a year after it and stays a month; the second follows an hour and
        // becomes a minute.
        for (size_t j = i; j-- > 0;)
            if (parts[j].kind != DatePart::literal) {
                minute = is_hour(parts[j].kind);
                break;
            }
        // Serves codes such as "mm:ss", with no hour in front; it is passed over once an hour has
        // settled the matter.
        for (size_t j = i + 1; j < parts.size() && !minute; ++j)
            if (parts[j].kind != DatePart::literal) {
                minute = is_second(parts[j].kind);
                break;
            }
        // The one- or two-digit width is carried over. Runs of three or more letters were skipped
        // above, so "mmm" stays a month name even after an hour.
        if (minute) p.kind = p.kind == DatePart::month ? DatePart::minute : DatePart::minute2;
    }
}

// Collects the parts from left to right and leaves every m a month at first: whether it means
// minutes can depend on a part that comes later, so mark_minutes runs once all are known.
Format date_format(QStringView s) {
    Format f;
    f.kind = Format::date;
    std::vector<DatePart>& parts = f.parts;
    bool day = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const char16_t l = c.toLower().unicode();
        if (c == u'"') {
            const qsizetype end = s.indexOf(u'"', i + 1);
            add_text(parts, s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1));
            i = end < 0 ? s.size() : end;
        } else if (c == u'\\') {
            if (i + 1 < s.size()) add_text(parts, s.mid(++i, 1));
        } else if (c == u'_') {
            ++i;
            // The character after '_' only sets a width, so it is skipped and one space stands for
            // it.
            add_text(parts, u" ");
        } else if (c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = s.indexOf(u']', i + 1);
            // Colours and locales give no elapsed part and so leave nothing in the shown text.
            if (const auto e = elapsed(s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1))) parts.push_back(*e);
            i = end < 0 ? s.size() : end;
        } else if (starts_with_ci(s, i, u"AM/PM")) {
            // Has to be tested before the single letters, or the M would be read as a month and
            // the '/' as a date separator. The step of 4 and the loop's own step pass the five
            // characters.
            parts.push_back({DatePart::ampm, QStringLiteral("AM/PM")});
            f.twelve_hours = true;
            i += 4;
        } else if (starts_with_ci(s, i, u"A/P")) {
            parts.push_back({DatePart::ampm, QStringLiteral("A/P")});
            f.twelve_hours = true;
            i += 2;
        } else if (l == u'y' || l == u'e' || l == u'm' || l == u'd' || l == u'h' || l == u's') {
            const qsizetype n = run_of(s, i);
            i += n - 1;
            using K = DatePart::Kind;
            K k = K::literal;
            if (l == u'y') k = n <= 2 ? K::year2 : K::year4;
            else if (l == u'e') k = K::year4;
            else if (l == u'm') k = n == 1 ? K::month : n == 2 ? K::month2 : n == 3 ? K::month_short : n == 4 ? K::month_name : K::month_letter;
            else if (l == u'd') k = n == 1 ? K::day : n == 2 ? K::day2 : n == 3 ? K::weekday_short : K::weekday_name;
            else if (l == u'h') k = n == 1 ? K::hour : K::hour2;
            else k = n == 1 ? K::second : K::second2;
            // Only a day number calls for the genitive; a weekday name alone does not.
            day = day || k == K::day || k == K::day2;
            parts.push_back({k});
        } else if (c == u'.' && i + 1 < s.size() && s[i + 1] == u'0' && !parts.empty() && is_second(parts.back().kind)) {
            // Reached only when the point directly follows a seconds part, since a text between
            // them would be the last part instead. For "ss.0000" n is 4: the width is capped at 3,
            // as Moment keeps milliseconds, and `i` passes all four zeros.
            qsizetype n = 0;
            while (i + 1 + n < s.size() && s[i + 1 + n] == u'0') ++n;
            parts.push_back({DatePart::fraction, {}, int(std::min<qsizetype>(n, 3))});
            i += n;
        } else if (c == u'/') {
            add_text(parts, u".");  // the date separator, as the Russian locale shows it
        } else if (l == u'g' || l == u'b') {
            // eras and the Buddhist year: not shown in the Gregorian calendar
        } else {
            add_text(parts, s.mid(i, 1));
        }
    }
    mark_minutes(parts);
    f.genitive = day;
    return f;
}

// A number format's digits: decimals after the point, a leading zero, groups; none for the forms
// whose text is no plain decimal (fractions, exponents, scaling by thousands, text alone).
std::optional<Format> number_format(QStringView s, bool percent) {
    Format f;
    f.kind = percent ? Format::percent : Format::decimals;
    bool point = false, any_digit = false, leading_zero = false;
    bool comma_pending = false;  // a comma after a digit, not yet followed by one: groups, or at the end a scale
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // Quoted words, brackets and padding leave no trace in the Format, so 0.00" руб." compiles
        // to the same as 0.00.
        if (const qsizetype end = literal_end(s, i); end >= 0) {
            i = end;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            if (point && comma_pending) return std::nullopt;
            if (point) {
                ++f.max_decimals;
                // The least count reaches to the last '0' after the point: "0.0##" gives at least
                // 1 and at most 3 decimals, "0.##" gives 0 and 2.
                if (c == u'0') f.min_decimals = f.max_decimals;
            } else {
                // A comma means groups only once another digit place follows it before the point,
                // as in "#,##0.00".
                if (comma_pending) f.groups = true;
                comma_pending = false;
                leading_zero = leading_zero || c == u'0';
            }
            any_digit = true;
        } else if (c == u',') {
            if (any_digit) comma_pending = true;
        } else if (c == u'.') {
            if (point) return std::nullopt;
            if (comma_pending) return std::nullopt;  // "0,.00" scales by a thousand
            point = true;
        } else if (c == u'/' || c == u'E' || c == u'e' || c == u'@') {
            return std::nullopt;
        }
    }
    if (comma_pending || !any_digit) return std::nullopt;  // "#,##0," shows thousands
    f.leading_zero = leading_zero;
    // Whole-number forms such as "#,##0" end here and keep the plain number, while "0%" passes,
    // because its shown number is a hundred times the value.
    if (!percent && f.max_decimals == 0) return std::nullopt;
    return f;
}

// compile asks this for '%', so that a percent sign inside quotes or after a backslash does not
// multiply the value by 100.
bool has_outside_literals(QStringView s, char16_t wanted) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (const qsizetype end = literal_end(s, i); end >= 0) {
            i = end;
        } else if (c.unicode() == wanted) {
            return true;
        }
    }
    return false;
}

// A condition chooses the section by the value, which a Format made from the first section alone
// cannot follow, so compile gives none.
bool has_condition(QStringView s) {
    for (qsizetype i = s.indexOf(u'['); i >= 0; i = s.indexOf(u'[', i + 1)) {
        const qsizetype end = s.indexOf(u']', i + 1);
        if (is_condition(s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1))) return true;
    }
    return false;
}

// One date letter outside literals is enough. Brackets are looked at first: "[h]" makes a date,
// while the others are jumped whole, or the d of "[Red]0.00" would make one too.
bool is_date_code(QStringView s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'[') {
            const qsizetype end = s.indexOf(u']', i + 1);
            if (elapsed(s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1))) return true;
            i = end < 0 ? s.size() : end;
        } else if (const qsizetype end = literal_end(s, i); end >= 0) {
            i = end;
        } else if (QStringView(u"dDmMyYhHsS").contains(c)) {
            return true;
        }
    }
    return false;
}

QString two(long long v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// The digits of |x| rounded half away from zero to `decimals` places, as Excel rounds what it
// keeps of a number (fifteen significant digits): the whole part and the decimals, both as digits.
std::pair<QString, QString> rounded_digits(double x, int decimals) {
    char buf[40];
    // Fourteen digits after the point make fifteen in all, which removes binary noise: 9.995 is
    // stored slightly low but prints as 9.99500000000000. `x` must be finite, as the code below
    // needs the 'e'; both callers check that first.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
    const std::string_view s(buf, size_t(r.ptr - buf));
    const size_t e = s.find('e');
    QString digits;
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.') digits += QLatin1Char(s[i]);
    int exponent = 0;
    // from_chars does not accept a leading '+', so it is stepped over; a '-' is read as part of
    // the number.
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
    int point = exponent + 1;  // digits before the decimal point
    // How many of the digits stay: 1015 with two decimals has exponent 3, so point is 4 and keep
    // is 6, giving "1015" and "00".
    const int keep = point + decimals;
    // Below 0 the value is too small to reach the last shown place, so 0.001 as a whole number is
    // 0. A keep of exactly 0 can still round up: 0.5 becomes 1.
    if (keep < 0) {
        digits = QStringLiteral("0");
        point = 1;
    } else if (keep < digits.size()) {
        const bool up = digits[keep] >= u'5';
        digits.truncate(keep);
        int i = keep - 1;
        // Carries through the nines. For 9.995 with two decimals "999" turns into "000", a 1 goes
        // in front and point moves to 2, which gives "10" and "00".
        for (; up && i >= 0 && digits[i] == u'9'; --i) digits[i] = u'0';
        if (up && i >= 0) digits[i] = QChar(char16_t(digits[i].unicode() + 1));
        if (up && i < 0) {
            digits.prepend(u'1');
            ++point;
        }
    }
    if (point <= 0) {
        // Restores the zeros that the scientific form leaves out: 0.05 with two decimals holds "5"
        // with point -1, becomes "005" and splits into "0" and "05".
        digits.prepend(QString(1 - point, u'0'));
        point = 1;
    }
    // Fills up when more places are wanted than digits are held, as for the lone "0" above or
    // beyond the fifteen digits.
    if (digits.size() < point + decimals) digits += QString(point + decimals - digits.size(), u'0');
    return {digits.left(point), digits.mid(point, decimals)};
}

// A whole number shown as a code: its digit places and the texts around them; none where the
// format groups, scales, has decimals, a fraction, an exponent, a bracket other than a colour, or
// pads nothing and writes no text before or inside its digits.
std::optional<Format> code_format(QStringView s) {
    Format f;
    f.kind = Format::code;
    int zeros = 0;
    bool places = false, text_before_last = false;
    QString pending;  // text after the last place so far
    const auto text = [&](QStringView t) { pending += t; };
    const auto place = [&](char16_t c) {
        // Text is stored as "before" only when another place follows it, so the unit in 0" шт"
        // never sets text_before_last.
        if (!pending.isEmpty()) {
            text_before_last = true;
            f.code_parts.push_back({0, pending});
            pending.clear();
        }
        f.code_parts.push_back({c, {}});
        places = true;
        zeros += c == u'0';
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"') {
            const qsizetype end = s.indexOf(u'"', i + 1);
            text(s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1));
            i = end < 0 ? s.size() : end;
        } else if (c == u'\\') {
            if (i + 1 < s.size()) text(s.mid(++i, 1));
        } else if (c == u'_') {
            ++i;
            text(u" ");
        } else if (c == u'[') {
            const qsizetype end = s.indexOf(u']', i + 1);
            const QStringView inner = s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1);
            // a currency sign; a locale alone («[$-419]») or a colour changes no digit
            if (inner.isEmpty() || (inner.startsWith(u'$') && !inner.startsWith(u"$-"))) return std::nullopt;
            i = end < 0 ? s.size() : end;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            place(c.unicode());
        } else if (c == u'.' || c == u',' || c == u'%' || c == u'E' || c == u'e' || c == u'/' || c == u'*' || c == u'@') {
            // compile goes on to number_format after this, which takes up the decimals, groups and
            // percents refused here.
            return std::nullopt;
        } else {
            text(s.mid(i, 1));
        }
    }
    // "00" passes by its zeros and "0-0" by the text inside it; a single "0" or "#" shows no more
    // than the plain number.
    if (!places || (zeros < 2 && !text_before_last)) return std::nullopt;
    if (!pending.isEmpty()) f.code_parts.push_back({0, pending});
    return f;
}

// The code's text: the whole number's digits laid into the places from the right, the leftmost
// place taking those beyond them, a '0' place without a digit showing 0 and a '?' one a space.
std::optional<QString> code_text(const Format& f, double value) {
    // From 1e15 on a number has more digits than the fifteen rounded_digits keeps, and the last
    // ones of a code would be lost.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) return std::nullopt;
    QString digits = rounded_digits(value, 0).first;
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == u'0') ++lead;
    // Without its leading zeros, 0 becomes an empty string, so the places alone decide what is
    // shown for it.
    digits = digits.mid(lead);
    qsizetype places = 0;
    for (const Format::CodePart& p : f.code_parts) places += p.place != 0;
    QString out;
    qsizetype left = places;  // places still to fill, this one included
    for (const Format::CodePart& p : f.code_parts) {
        if (!p.place) {
            out += p.text;
            continue;
        }
        const qsizetype from_right = left - 1;  // the digit this place shows, counted from the right
        --left;
        // 12345 under "00-00" has four places for five digits: the first place takes "12", the
        // others 3, 4 and 5, giving "123-45".
        if (from_right == places - 1 && digits.size() > places) {
            out += digits.left(digits.size() - places + 1);
            continue;
        }
        // For 451103316 under ten zeros the first place gets at = 9 - 1 - 9 = -1 and shows 0, the
        // next gets 0 and shows the 4: "0451103316".
        const qsizetype at = digits.size() - 1 - from_right;
        if (at >= 0) out += digits[at];
        else if (p.place == u'0') out += u'0';
        else if (p.place == u'?') out += u' ';
    }
    // The digits come from the absolute value, so the sign is put back here, in front of any text.
    // A value such as -0.3 rounds to no digits and gets none.
    if (value < 0 && !digits.isEmpty()) out.prepend(u'-');
    return out;
}

// For 1015 under "#,##0.00" the digits are "1015" and "00", the group space makes "1 015" and the
// result is "1 015,00". A percent is multiplied before rounding, so its decimals count on the
// shown number.
std::optional<QString> number_text(const Format& f, double value) {
    const double x = f.kind == Format::percent ? value * 100 : value;
    if (!std::isfinite(x)) return std::nullopt;
    auto [whole, decimals] = rounded_digits(x, f.max_decimals);
    while (decimals.size() > f.min_decimals && decimals.endsWith(u'0')) decimals.chop(1);
    qsizetype lead = 0;
    while (lead + 1 < whole.size() && whole[lead] == u'0') ++lead;
    whole = whole.mid(lead);
    // Taken before `whole` may be emptied below; it keeps -0.001 under "0.00" from showing as
    // "-0,00".
    const bool zero = whole == u"0" && decimals.count(u'0') == decimals.size();
    // "#.00" shows 0.5 as ",50". The zero stays when no decimals are left, so the text is not
    // empty.
    if (whole == u"0" && !f.leading_zero && !decimals.isEmpty()) whole.clear();
    // Works from the right so that earlier inserts do not shift later positions: 1234567 is split
    // at 4, then at 1.
    if (f.groups)
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3) whole.insert(at, u' ');
    QString out = x < 0 && !zero ? QStringLiteral("-") : QString();
    out += whole;
    if (!decimals.isEmpty()) out += u',' + decimals;
    if (f.kind == Format::percent) out += u'%';
    return out;
}

struct Moment {
    int year = 1900, month = 1, day = 0;  // the 1900 system's day 0 is «00.01.1900»
    int weekday = 6;                      // from 0, Monday
    long long total_seconds = 0;          // since day 0, for elapsed counts
    int hour = 0, minute = 0, second = 0, millis = 0;
};

std::optional<Moment> moment_of(double serial, bool date1904, int fraction_digits) {
    // In the 1900 system 2958465 is 31.12.9999. The bound also keeps the count of ticks well
    // within a long long.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) return std::nullopt;
    // The whole serial is rounded once, before it is split, so a carry reaches the date:
    // 23:59:59.7 shown in whole seconds becomes 0:00:00 of the next day.
    const double unit = std::pow(10.0, fraction_digits);
    // rounded to what the format shows of a second
    const long long ticks = std::llround(serial * 86400.0 * unit);
    const long long per_second = (long long)unit;
    const long long seconds = ticks / per_second;
    Moment m;
    // Scales the remainder to thousandths: 5 tenths become 500. This needs fraction_digits from 0
    // to 3, which the cap in date_format provides.
    m.millis = int((ticks % per_second) * (1000 / per_second));
    m.total_seconds = seconds;
    const long long days = seconds / 86400;
    const long long in_day = seconds % 86400;
    m.hour = int(in_day / 3600);
    m.minute = int(in_day / 60 % 60);
    m.second = int(in_day % 60);
    QDate d;
    if (date1904) {
        d = QDate(1904, 1, 1).addDays(days);
    } else if (days == 60) {
        // Set by hand and returned at once, because QDate has no 29.02.1900.
        m.year = 1900, m.month = 2, m.day = 29, m.weekday = 2;  // the day the 1900 system counts that never was
        return m;
    } else if (days > 0) {
        // The base moves by one day around that extra day: 59 gives 28.02.1900 and 61 gives
        // 01.03.1900.
        d = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days);
    } else {
        // Day 0 keeps the date defaults of Moment, with the time already filled in.
        return m;
    }
    // Still needed after the check on entry: rounding can carry into the year 10000, and the 1904
    // base puts the same serial about four years later.
    if (!d.isValid() || d.year() > 9999) return std::nullopt;
    m.year = d.year(), m.month = d.month(), m.day = d.day(), m.weekday = d.dayOfWeek() - 1;
    return m;
}

std::optional<QString> date_text(const Format& f, double value, bool date1904) {
    // The finest fraction in the format sets the rounding for all its parts, so they agree on one
    // moment.
    int fraction = 0;
    for (const DatePart& p : f.parts)
        if (p.kind == DatePart::fraction) fraction = std::max(fraction, p.width);
    const auto m = moment_of(value, date1904, fraction);
    if (!m) return std::nullopt;
    QString out;
    // Midnight and noon both show as 12, and 15 shows as 3.
    const int hour12 = m->hour % 12 == 0 ? 12 : m->hour % 12;
    const int hour = f.twelve_hours ? hour12 : m->hour;
    const int month = std::clamp(m->month, 1, 12) - 1;
    for (const DatePart& p : f.parts) {
        switch (p.kind) {
        case DatePart::literal: out += p.text; break;
        case DatePart::year2: out += two(m->year % 100); break;
        case DatePart::year4: out += QStringLiteral("%1").arg(m->year, 4, 10, QLatin1Char('0')); break;
        case DatePart::month: out += QString::number(m->month); break;
        case DatePart::month2: out += two(m->month); break;
        case DatePart::month_short: out += QString::fromUtf16(MONTHS_SHORT[month]); break;
        case DatePart::month_name:
            out += QString::fromUtf16(f.genitive ? MONTHS_GENITIVE[month] : MONTHS[month]);
            break;
        case DatePart::month_letter: out += QString::fromUtf16(MONTHS[month]).left(1).toUpper(); break;
        case DatePart::day: out += QString::number(m->day); break;
        case DatePart::day2: out += two(m->day); break;
        case DatePart::weekday_short: out += QString::fromUtf16(WEEKDAYS_SHORT[m->weekday]); break;
        case DatePart::weekday_name: out += QString::fromUtf16(WEEKDAYS[m->weekday]); break;
        case DatePart::hour: out += QString::number(hour); break;
        case DatePart::hour2: out += two(hour); break;
        case DatePart::minute: out += QString::number(m->minute); break;
        case DatePart::minute2: out += two(m->minute); break;
        case DatePart::second: out += QString::number(m->second); break;
        case DatePart::second2: out += two(m->second); break;
        case DatePart::fraction:
            out += u',' + QStringLiteral("%1").arg(m->millis, 3, 10, QLatin1Char('0')).left(p.width);
            break;
        case DatePart::ampm: {
            const bool pm = m->hour >= 12;
            out += p.text == u"A/P" ? QString(pm ? u'P' : u'A') : QString(pm ? QStringLiteral("PM") : QStringLiteral("AM"));
            break;
        }
        case DatePart::elapsed_hours:
            // Counted from day 0 and not wrapped at 24: 1.5 under "[h]:mm:ss" shows "36:00:00".
            // The width only pads.
            out += QStringLiteral("%1").arg(m->total_seconds / 3600, p.width, 10, QLatin1Char('0'));
            break;
        case DatePart::elapsed_minutes:
            out += QStringLiteral("%1").arg(m->total_seconds / 60, p.width, 10, QLatin1Char('0'));
            break;
        case DatePart::elapsed_seconds:
            out += QStringLiteral("%1").arg(m->total_seconds, p.width, 10, QLatin1Char('0'));
            break;
        }
    }
    return out;
}

}  // namespace

QString builtin_code(int id) {
    switch (id) {
    case 2: return QStringLiteral("0.00");
    case 4: return QStringLiteral("#,##0.00");
    case 7: case 8: return QStringLiteral("#,##0.00;-#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 14: return SHORT_DATE;
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return SHORT_DATE + QStringLiteral(" h:mm");
    case 39: case 40: return QStringLiteral("#,##0.00;-#,##0.00");
    case 43: case 44: return QStringLiteral("#,##0.00");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    // An empty code makes compile give none, so a cell with such an id keeps its plain number.
    default: return {};
    }
}

std::optional<Format> compile(QStringView code) {
    const QStringView s = first_section(code);
    if (s.isEmpty() || s.compare(u"General", Qt::CaseInsensitive) == 0 || has_condition(s)) return std::nullopt;
    // Dates must be recognised first: number_format would jump over the letters of "mm:ss.0" and
    // take it for a number with one decimal.
    if (is_date_code(s)) return date_format(s);
    if (auto c = code_format(s)) return c;
    return number_format(s, has_outside_literals(s, u'%'));
}

// None also comes back for a value that is not finite and, under a digit code, for one of 1e15 or
// more in size.
std::optional<QString> show(const Format& format, double value, bool date1904) {
    if (format.kind == Format::date) return date_text(format, value, date1904);
    if (format.kind == Format::code) return code_text(format, value);
    return number_text(format, value);
}

}  // namespace malvek::sheet_format
