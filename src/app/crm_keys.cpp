#include "app/crm_keys.h"

#include <QList>

#include <string>

namespace malvek {

namespace {

// The dynamic language's white space: what its split() with no separator cuts at.
bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

QString norm_phone(const QString& s) {
    std::u32string digits;
    for (uint cp : s.toUcs4()) {
        if (QChar::isDigit(char32_t(cp))) digits.push_back(char32_t(cp));
    }
    if (digits.size() > 10) digits.erase(0, digits.size() - 10);
    return QString::fromUcs4(digits.data(), qsizetype(digits.size()));
}

QString norm_name(const QString& s) {
    const QString low = s.toLower().replace(QChar(0x0451), QChar(0x0435));
    QString out;
    QString piece;
    auto flush = [&] {
        if (piece.isEmpty()) return;
        if (!out.isEmpty()) out.append(QChar(' '));
        out.append(piece);
        piece.clear();
    };
    for (auto it = low.cbegin(); it != low.cend(); ++it) {
        // White space is all in the BMP, so a surrogate is never a cut.
        if (is_space(char32_t(it->unicode()))) flush();
        else piece.append(*it);
    }
    flush();
    return out;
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
