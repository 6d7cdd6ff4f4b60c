/*
 * Reduces phones, names, plates and search queries to keys, so that different ways of typing one
 * thing compare equal. The functions touch no database; a stored value and the query looking for
 * it must go through the same one to match.
 */
#include "app/store/crm_keys.h"

#include "app/base/text.h"

#include <QRegularExpression>

namespace malvek {

// Keeps the last ten digits, so "+7 900 000-00-01" and "8 900 000 00 01" both give 9000000001. A
// shorter number stays whole, and text without digits gives an empty key.
QString norm_phone(const QString& s) {
    QString digits;
    qsizetype count = 0;  // in code points: digits outside the BMP take two units
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            if (QChar::isDigit(QChar::surrogateToUcs4(c, s.at(i + 1)))) {
                digits.append(c).append(s.at(i + 1));
                ++count;
            }
            ++i;
        } else if (c.isDigit()) {
            digits.append(c);
            ++count;
        }
    }
    qsizetype cut = 0;
    for (; count > 10; --count) cut += digits.at(cut).isHighSurrogate() ? 2 : 1;
    return digits.mid(cut);
}

QString norm_name(const QString& s) { return split_ws(search_text(s)).join(QChar(' ')); }

// Replaces only the small letter, so search_text must lower the case first.
QString fold_yo(QString s) { return s.replace(QChar(0x0451), QChar(0x0435)); }

QString search_text(const QString& s) { return fold_yo(s.toLower()); }

QString phone_query(const QString& query) {
    const QString q = trim(query);
    qsizetype prefix = 0;
    if (q.startsWith(QLatin1String("+7")))
        prefix = 2;
    else if (q.startsWith(QLatin1Char('8')))
        prefix = 1;
    else
        return {};
    // The prefix is dropped because a full stored key has lost it too: "8 900" has to search for
    // 900.
    const QString rest = trim(q.mid(prefix));
    int digits = 0;
    for (const QChar c : rest) {
        if (c.isDigit())
            ++digits;
        else if (!QStringLiteral(" -().").contains(c))
            return {};
    }
    return digits >= 3 ? rest : QString();
}

QString phone_search_key(const QString& query) {
    const QString q = trim(query);
    const QString prefixed = phone_query(q);
    const QString key = norm_phone(prefixed.isNull() ? q : prefixed);
    const qsizetype digits = code_points(key);
    if (digits >= 5) return key;
    if (digits < 3) return {};
    // Three or four digits count as a phone only without other text: "Audi 100" does not, "900-0"
    // does.
    for (const QChar c : q)
        if (!c.isDigit() && !QStringLiteral(" -().+").contains(c)) return {};
    return key;
}

namespace {

// The Latin capitals that look like the Cyrillic ones of a Russian plate made those.
void cyrillic_plate_letters(QString& s) {
    // The two strings pair up by position and must keep equal length and order.
    static const QString latin = QStringLiteral("ABEKMHOPCTYX");
    static const QString cyrillic = QStringLiteral("АВЕКМНОРСТУХ");
    for (QChar& ch : s) {
        const qsizetype at = latin.indexOf(ch);
        if (at >= 0) ch = cyrillic.at(at);
    }
}

}  // namespace

QString norm_plate(const QString& s) {
    QString up = s.toUpper();
    up.remove(QChar(' '));
    cyrillic_plate_letters(up);
    return up;
}

QString plate_text(const QString& s) {
    // The letters of a Russian plate are those twelve, typed in either alphabet.
    static const QRegularExpression russian(QStringLiteral(
        "^(?:L\\d{3}LL(?:\\d{2,3})?|LL\\d{3,4}\\d{2,3}|\\d{4}LL\\d{2,3}|L\\d{4}\\d{2,3})$")
                                                .replace(QLatin1Char('L'), QStringLiteral("[ABEKMHOPCTYXАВЕКМНОРСТУХ]")));
    static const QRegularExpression gaps(QStringLiteral("[ \u00a0-]"));
    // Each side of a slash is judged alone, so a VIN beside a plate keeps its Latin letters.
    QStringList parts = trim(s).toUpper().split(QLatin1Char('/'));
    for (QString& part : parts) {
        QString bare = part;
        bare.remove(gaps);
        // Gaps are ignored for the match but stay in the result: "a 123 bc 77" becomes "А 123 ВС
        // 77".
        if (russian.match(bare).hasMatch()) cyrillic_plate_letters(part);
    }
    return parts.join(QLatin1Char('/'));
}

}  // namespace malvek
