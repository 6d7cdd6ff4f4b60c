/*
 * Works out what counts as white space and builds the text and number helpers on it. Trimming and
 * splitting share one white-space test, and int_of_text trims its input before it reads a digit,
 * so changing that test changes what all of them accept. The functions keep no state between
 * calls, and bad input gives an empty result or no value, with no exception thrown here. Lengths
 * and positions are UTF-16 units except where code points are counted or parsed.
 */
#include "app/base/text.h"

#include <QChar>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace malvek {

// Every accepted value lies in the BMP and outside the surrogates, so callers may test one UTF-16
// unit at a time without matching half of a pair.
bool is_space(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x1C: case 0x1D: case 0x1E: case 0x1F: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool is_group_space(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == 0x00A0 || (u >= 0x2000 && u <= 0x200A) || u == 0x202F;
}

QString trim(QStringView text) {
    qsizetype b = 0, e = text.size();
    while (b < e && is_space(text[b].unicode())) ++b;
    while (e > b && is_space(text[e - 1].unicode())) --e;
    return text.mid(b, e - b).toString();
}

// The pieces point into the caller's buffer, which must outlive them; split_ws copies them for
// callers that can't promise that.
std::vector<QStringView> split_ws_views(QStringView text) {
    std::vector<QStringView> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && is_space(text[i].unicode())) ++i;
        const qsizetype start = i;
        while (i < n && !is_space(text[i].unicode())) ++i;
        // Trailing blanks leave start at n with nothing after it; the test drops that empty piece.
        if (i > start) out.push_back(text.mid(start, i - start));
    }
    return out;
}

QStringList split_ws(QStringView text) {
    QStringList out;
    for (QStringView piece : split_ws_views(text)) out.append(piece.toString());
    return out;
}

QString valid_utf16(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A proper pair is copied as two units and skipped together; any other surrogate is
        // replaced by one unit, so length and positions stay the same.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out[i] = c;
            out[i + 1] = text[i + 1];
            ++i;
        } else {
            out[i] = c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return out;
}

QString float_text(double x) {
    if (std::isnan(x)) return QStringLiteral("nan");
    if (std::isinf(x)) return x < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same double; the
    // rest only rearranges them.
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    // sci: [-]d[.ddd]e(+|-)XX
    std::string out;
    std::size_t i = 0;
    if (sci[0] == '-') {
        out.push_back('-');
        i = 1;
    }
    const std::size_t epos = sci.find('e');
    std::string digits;
    for (std::size_t k = i; k < epos; ++k)
        if (sci[k] != '.') digits.push_back(sci[k]);
    const int exp10 = std::stoi(sci.substr(epos + 1));
    const int n = static_cast<int>(digits.size());
    // exp10 is the power of the first digit. 1234.5 arrives as 1.2345e+03, so digits is "12345"
    // and the point goes after 3 + 1 digits; 0.00012 has exp10 -4 and gets three zeros after "0.";
    // 1500 has digits "15" and is padded with two zeros before ".0".
    if (exp10 >= -4 && exp10 < 16) {
        if (exp10 < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exp10 - 1), '0');
            out += digits;
        } else if (exp10 + 1 >= n) {
            out += digits;
            out.append(static_cast<std::size_t>(exp10 + 1 - n), '0');
            out += ".0";
        } else {
            out.append(digits, 0, static_cast<std::size_t>(exp10 + 1));
            out.push_back('.');
            out.append(digits, static_cast<std::size_t>(exp10 + 1), std::string::npos);
        }
    } else {
        out.push_back(digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        out.push_back('e');
        out.push_back(exp10 < 0 ? '-' : '+');
        const int a = exp10 < 0 ? -exp10 : exp10;
        if (a < 10) out.push_back('0');
        out += std::to_string(a);
    }
    return QString::fromLatin1(out);
}

std::optional<long long> int_of_text(QStringView text) {
    const QString t = trim(text);
    const QList<uint> cps = t.toUcs4();
    qsizetype i = 0;
    bool neg = false;
    if (i < cps.size() && (cps[i] == '+' || cps[i] == '-')) {
        neg = cps[i] == '-';
        ++i;
    }
    // Empty text and a lone sign end here.
    if (i >= cps.size()) return std::nullopt;
    // Accumulated as a negative number so that the minimum fits.
    long long v = 0;
    bool prev_digit = false;
    for (; i < cps.size(); ++i) {
        const uint c = cps[i];
        if (c == '_') {
            // An underscore needs a digit right before it and something after it, so "1_000"
            // passes while "_1", "1__0" and "1_" fail.
            if (!prev_digit || i + 1 >= cps.size()) return std::nullopt;
            prev_digit = false;
            continue;
        }
        if (QChar::category(c) != QChar::Number_DecimalDigit) return std::nullopt;
        const int d = QChar::digitValue(c);
        if (d < 0) return std::nullopt;
        // Tested before multiplying, as signed overflow is undefined. Division truncates towards
        // zero: at v = -922337203685477580 a final 8 still fits and gives the minimum, a 9 is
        // refused.
        if (v < (std::numeric_limits<long long>::min() + d) / 10) return std::nullopt;
        v = v * 10 - d;
        prev_digit = true;
    }
    if (!prev_digit) return std::nullopt;
    if (!neg) {
        // The minimum has no positive counterpart, so 9223372036854775808 is accepted only with a
        // minus sign.
        if (v == std::numeric_limits<long long>::min()) return std::nullopt;
        v = -v;
    }
    return v;
}

// A pair is counted by its high half; a lone high surrogate counts as one, a lone low one as none.
qsizetype code_points(QStringView text) {
    qsizetype n = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate()) ++n;
    return n;
}

QString code_point_key(const QString& s) {
    // UTF-16 order differs from code-point order only where surrogates meet U+E000..U+FFFF:
    // moving those two ranges past each other makes plain unit order code-point order.
    const QChar* p = s.constData();
    qsizetype i = 0;
    while (i < s.size() && p[i].unicode() < 0xD800) ++i;
    // Text with no unit from 0xD800 up is already in code-point order and is returned as it is.
    if (i == s.size()) return s;
    QString out = s;
    for (QChar& ch : out) {
        const char16_t c = ch.unicode();
        // U+E000..U+FFFF drop to 0xD800..0xF7FF and surrogates rise to 0xF800..0xFFFF. The result
        // is for comparing only, not for showing.
        if (c >= 0xE000) ch = QChar(char16_t(c - 0x800));
        else if (c >= 0xD800) ch = QChar(char16_t(c + 0x2000));
    }
    return out;
}

}  // namespace malvek
