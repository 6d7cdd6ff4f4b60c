/*
 * Turns minutes from midnight into clock text and back, and derives a booking's time span and date
 * from its stored fields. Unreadable time text yields the caller's fallback, while an unreadable
 * day throws.
 */
#include "app/booking/booking.h"

#include "app/base/errors.h"
#include "app/base/text.h"

namespace malvek {

namespace {

QString two_digits(long long v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

bool ascii_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

QString hhmm(int minutes) {
    long long m = minutes;
    long long h = m / 60;
    long long rest = m % 60;
    // C++ division truncates towards zero, so a negative remainder borrows an hour: -30 becomes
    // hour -1, rest 30.
    if (rest < 0) {
        rest += 60;
        h -= 1;
    }
    return two_digits(h) + QLatin1Char(':') + two_digits(rest);
}

int parse_hhmm(const QString& text, int fallback) {
    const QString s = trim(text);
    const qsizetype n = s.size();
    // One or two hour digits, ':' or '.', exactly two minute digits.
    if (n < 4 || n > 5) return fallback;
    // Counted from the end, the separator sits at 1 in "9:05" and at 2 in "09:05".
    const qsizetype sep = n - 3;
    if (s[sep] != QLatin1Char(':') && s[sep] != QLatin1Char('.')) return fallback;
    for (qsizetype i = 0; i < n; ++i) {
        if (i != sep && !ascii_digit(s[i])) return fallback;
    }
    return s.left(sep).toInt() * 60 + s.mid(sep + 1).toInt();
}

QString Appointment::time_text() const { return hhmm(start) + QChar(0x2013) + hhmm(end()); }

QDate Appointment::date() const {
    QDate d;
    // The length test keeps longer or shorter text from the parser; d then stays invalid and
    // throws below.
    if (day.size() == 10) d = QDate::fromString(day, Qt::ISODate);
    if (!d.isValid()) throw Error(QStringLiteral("Invalid isoformat string: '%1'").arg(day));
    return d;
}

}  // namespace malvek
