/*
 * Builds the comparison keys for phones, names and plates, so that different spellings of one
 * value compare equal.
 */
#include "app/crm_keys.h"

#include "app/text.h"

#include <QList>

#include <string>

namespace malvek {

// Keeping the last ten digits makes +7 and 8 prefixes equal.
QString norm_phone(const QString& s) {
    std::u32string digits;
    for (uint cp : s.toUcs4()) {
        if (QChar::isDigit(char32_t(cp))) digits.push_back(char32_t(cp));
    }
    if (digits.size() > 10) digits.erase(0, digits.size() - 10);
    return QString::fromUcs4(digits.data(), qsizetype(digits.size()));
}

QString norm_name(const QString& s) {
    return split_ws(s.toLower().replace(QChar(0x0451), QChar(0x0435))).join(QChar(' '));
}

// The two alphabets match by position, so their letters must stay in step.
QString norm_plate(const QString& s) {
    static const QString latin = QStringLiteral("ABEKMHOPCTYX");
    static const QString cyrillic = QStringLiteral("АВЕКМНОРСТУХ");
    QString up = s.toUpper();
    up.remove(QChar(' '));
    for (QChar& ch : up) {
        const qsizetype at = latin.indexOf(ch);
        if (at >= 0) ch = cyrillic.at(at);
    }
    return up;
}

}  // namespace malvek
