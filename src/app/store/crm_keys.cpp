#include "app/store/crm_keys.h"

#include "app/base/text.h"


namespace malvek {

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

QString norm_name(const QString& s) {
    return split_ws(s.toLower().replace(QChar(0x0451), QChar(0x0435))).join(QChar(' '));
}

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
