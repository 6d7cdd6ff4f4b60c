// Report periods, the closing date as stored, and the closed orders of a period.
#include "app/reports/reports.h"

#include "app/base/errors.h"
#include "app/base/text.h"
#include "app/store/report_rows.h"
#include "app/store/storage.h"

#include <algorithm>

namespace malvek {

namespace {

// dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back two days and a
// Sunday six.
QDate monday_of(const QDate& d) { return d.addDays(1 - d.dayOfWeek()); }

// Stepping back from the first of the next month leaves the month's length to QDate: for February
// 2024 it is 1 March less a day, the 29th.
QDate last_of_month(const QDate& d) { return QDate(d.year(), d.month(), 1).addMonths(1).addDays(-1); }

// Reads min_count to max_count ASCII digits at pos; -1 when there are fewer.
int read_digits(QStringView s, qsizetype& pos, int min_count, int max_count) {
    int value = 0;
    int n = 0;
    // Digits beyond max_count are left unread, so the caller meets them where it expects a point
    // or the end and refuses the text.
    while (pos < s.size() && n < max_count && s[pos] >= u'0' && s[pos] <= u'9') {
        value = value * 10 + (s[pos].unicode() - u'0');
        ++pos;
        ++n;
    }
    return n >= min_count ? value : -1;
}

}  // namespace

// Dates the program wrote (dd.MM.yyyy) are read from the stored bytes directly, since the
// period's orders are picked from every closed order's row; any other text goes the whole way
// through parse_ru.
std::optional<QDate> stored_closing_date(std::string_view stored) {
    const char* p = stored.data();
    const auto n = stored.size();
    if (!p) return std::nullopt;
    const auto digit = [&](int i) { return p[i] >= '0' && p[i] <= '9'; };
    // The length is tested first, as the fixed positions after it are read without any other
    // bounds check.
    if (n == 10 && p[2] == '.' && p[5] == '.' && digit(0) && digit(1) && digit(3) && digit(4) && digit(6) &&
        digit(7) && digit(8) && digit(9)) {
        const auto num = [&](int i, int len) {
            int v = 0;
            for (int k = i; k < i + len; ++k) v = v * 10 + (p[k] - '0');
            return v;
        };
        const QDate d(num(6, 4), num(3, 2), num(0, 2));
        // An impossible date such as 31.02.2024 ends here; parse_ru would refuse it as well.
        if (!d.isValid()) return std::nullopt;
        return d;
    }
    // Takes forms such as "5.3.2024" or a date with blanks around it.
    return parse_ru(QString::fromUtf8(p, qsizetype(n)));
}

QString ru_date(const QDate& d) {
    // Written by hand: the works lists of long periods format hundreds of thousands of dates.
    if (!d.isValid() || d.year() < 1 || d.year() > 9999) return d.toString(QStringLiteral("dd.MM.yyyy"));
    const int parts[] = {d.day(), d.month(), d.year()};
    // Starts as ten points, and the three calls below overwrite all but positions 2 and 5, which
    // remain as separators.
    QString out(10, u'.');
    auto put = [&](qsizetype at, int value, int width) {
        // Fills the field from its last digit backwards, so a short value gets leading zeros: 3 in
        // width 2 becomes "03".
        for (int i = width - 1; i >= 0; --i, value /= 10) out[at + i] = QChar(u'0' + value % 10);
    };
    put(0, parts[0], 2);
    put(3, parts[1], 2);
    put(6, parts[2], 4);
    return out;
}

ReportPeriod preset(const QString& name, std::optional<QDate> today) {
    const QDate t = today ? *today : QDate::currentDate();
    if (name == u"today") return {t, t};
    if (name == u"week") return {monday_of(t), monday_of(t).addDays(6)};
    if (name == u"month") return {QDate(t.year(), t.month(), 1), last_of_month(t)};
    if (name == u"prev_month") {
        // The day before this month's first also crosses the year: from 15 January 2024 it is 31
        // December 2023, and the period starts on 1 December.
        const QDate l = QDate(t.year(), t.month(), 1).addDays(-1);
        return {QDate(l.year(), l.month(), 1), l};
    }
    if (name == u"year") return {QDate(t.year(), 1, 1), QDate(t.year(), 12, 31)};
    throw Error(name);
}

std::optional<QDate> parse_ru(QStringView s) {
    const QString text = trim(s);
    const QStringView v(text);
    qsizetype pos = 0;
    const int day = read_digits(v, pos, 1, 2);
    // The end is checked before the character is read, and pos++ steps over the point in the same
    // test.
    if (day < 0 || pos >= v.size() || v[pos++] != u'.') return std::nullopt;
    const int month = read_digits(v, pos, 1, 2);
    if (month < 0 || pos >= v.size() || v[pos++] != u'.') return std::nullopt;
    const int year = read_digits(v, pos, 4, 4);
    // Nothing may follow the four digits of the year: "01.02.20245" leaves a 5 and is refused, as
    // is the two-digit year of "01.02.24".
    if (year < 0 || pos != v.size()) return std::nullopt;
    const QDate d(year, month, day);
    if (!d.isValid()) return std::nullopt;
    return d;
}

std::vector<ClosedOrder> closed_orders(const Storage& st, const QDate& first, const QDate& last) {
    std::vector<std::pair<QDate, long long>> hits;
    {
        ReportReader(st).closed_orders([&](const ClosedOrderRow& row) {
            const std::optional<QDate> d = stored_closing_date(row.closed);
            // Both ends of the period are included, and an order whose closing date cannot be read
            // is left out.
            if (d && *d >= first && *d <= last) hits.emplace_back(*d, row.id);
        });
    }
    std::vector<ClosedOrder> out;
    out.reserve(hits.size());
    // Orders are loaded in full only after the scan of the rows has ended, and only those that
    // fell in the period.
    for (const auto& [d, id] : hits) out.push_back({d, st.load_order(id)});
    // Orders with the same date and number stay in the order the scan gave them.
    std::stable_sort(out.begin(), out.end(), [](const ClosedOrder& a, const ClosedOrder& b) {
        if (a.date != b.date) return a.date < b.date;
        return a.order.number < b.order.number;
    });
    return out;
}

// Days of the same group get the same start and label, so they can be gathered by it. The date
// must be valid, since its month indexes _MONTHS. For a week, 28.02.2024 gives 26.02–03.03.2024; a
// group other than month or week means single days.
SalesPeriod _period(const QDate& d, const QString& group) {
    if (group == u"month") return {QDate(d.year(), d.month(), 1), _MONTHS[d.month() - 1] + u' ' + QString::number(d.year())};
    if (group == u"week") {
        const QDate mon = monday_of(d);
        const QDate sun = mon.addDays(6);
        return {mon, mon.toString(QStringLiteral("dd.MM")) + u'\u2013' + ru_date(sun)};
    }
    return {d, ru_date(d)};
}

}  // namespace malvek
