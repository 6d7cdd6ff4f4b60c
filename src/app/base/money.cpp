/*
 * Turns text into Decimal amounts and Decimals into display text with a decimal comma. All text
 * goes through read_decimal; as_decimal replaces a failure with a default Decimal, while
 * number_text and typed_number report it as no value. In the other direction the fmt functions
 * build the text and may throw, and the shown functions wrap them to give UNSHOWN on a
 * DecimalError.
 */
#include "app/base/money.h"

#include "app/base/text.h"

#include <QStringList>

#include <string>

namespace malvek {

// 1 times ten to the power -2, that is 0.01; money_of rounds to this step.
const Decimal KOP = Decimal::from_parts(false, 1, -2);

namespace {

// The decimal of a text by as_decimal's rule, none for text that is not one (empty text included).
std::optional<Decimal> read_decimal(QStringView text) {
    qsizetype b = 0, e = text.size();
    while (b < e && is_space(text[b].unicode())) ++b;
    while (e > b && is_space(text[e - 1].unicode())) --e;
    // Thousands spaces go, a decimal comma becomes a point; the rest is the decimal syntax.
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(e - b));
    for (qsizetype i = b; i < e; ++i) {
        char32_t u = text[i].unicode();
        if (u == u' ' || u == 0xA0) continue;
        if (u == u',') u = u'.';
        // ASCII passes unjudged, letters and signs included; Decimal::parse decides whether the
        // whole is a number. "1 234,50" arrives there as "1234.50".
        if (u < 0x80) {
            ascii.push_back(static_cast<char>(u));
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < e && text[i + 1].isLowSurrogate())
        {
            // Some decimal digits lie beyond U+FFFF and take two UTF-16 units; they are joined
            // before the lookup, and the low half is skipped.
            u = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        // Digits of other scripts are accepted and mapped to 0-9 below. Anything else, an unpaired
        // surrogate included, makes the text not a number.
        if (QChar::category(u) != QChar::Number_DecimalDigit) return std::nullopt;
        ascii.push_back(static_cast<char>('0' + QChar::digitValue(u)));
    }
    if (ascii.empty()) return std::nullopt;
    return Decimal::parse(std::string_view(ascii));
}

// The ways a rouble amount is signed after its number, longest first.
const QStringList ROUBLE_SIGNS = {QStringLiteral("рублей"), QStringLiteral("рубля"), QStringLiteral("рубль"),
                                  QStringLiteral("руб."),   QStringLiteral("руб"),   QStringLiteral("р."),
                                  QStringLiteral("р"),      QStringLiteral("₽")};

}  // namespace

Decimal as_decimal(QStringView text) { return read_decimal(text).value_or(Decimal()); }

std::optional<Decimal> number_text(QStringView text) { return read_decimal(text); }

QString without_rouble(QStringView text) {
    const QString t = trim(text);
    const QString lower = t.toLower();
    for (const QString& sign : ROUBLE_SIGNS)
        if (lower.endsWith(sign)) return trim(QStringView(t).left(t.size() - sign.size()));
    // With no sign found the text comes back as it was, outer white space included; the trimmed
    // form is returned only after a sign is cut off.
    return text.toString();
}

std::optional<Decimal> typed_number(QStringView text) {
    const QString t = trim(text);
    // Blank input counts as a default Decimal, not as an error, unlike in number_text. "12 руб."
    // gives 12, and "руб" alone gives no value.
    if (t.isEmpty()) return Decimal();
    const QString bare = without_rouble(t);
    if (bare.isEmpty()) return std::nullopt;  // a sign with no number
    return read_decimal(bare);
}

Decimal as_decimal(const char* utf8) { return utf8 ? as_decimal(QString::fromUtf8(utf8)) : Decimal(); }
Decimal as_decimal(const std::optional<Decimal>& v) { return v ? *v : Decimal(); }
Decimal as_decimal(const std::optional<QString>& v) { return v ? as_decimal(*v) : Decimal(); }
// Going through the shortest text keeps 0.1 as 0.1 instead of the long binary expansion the double
// really holds.
Decimal as_decimal(double v) { return as_decimal(float_text(v)); }

Decimal money_of(const Decimal& v) { return v.quantize(KOP, Rounding::HalfUp); }

namespace {

// Digits grouped by three from the right with no-break spaces.
QString grouped(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    out.reserve(n + n / 3);
    for (qsizetype i = 0; i < n; ++i) {
        // Counts the digits still to come: for 1234567 the gaps fall at i = 1 (6 left) and i = 4
        // (3 left), giving 1 234 567.
        if (i > 0 && (n - i) % 3 == 0) out.append(QChar(0xA0));
        out.append(digits[i]);
    }
    return out;
}

}  // namespace

QString fmt_money_of(const Decimal& value) {
    // Rounding comes first, so the sign, the zero test and the cents all describe the amount
    // displayed: -1234.5 becomes "-1 234,50" and 1234.001 becomes "1 234".
    const Decimal v = money_of(value);
    if (v.is_nan()) return v.to_string();
    const QString plain = v.copy_abs().to_plain_string();  // "1234.50"
    const qsizetype dot = plain.indexOf(u'.');
    const QString whole = plain.left(dot);
    const QString cents = plain.mid(dot + 1);
    if (cents == QLatin1String("00")) {
        // Keeps a small negative such as -0.001, which rounds to zero, from showing as "-0".
        if (v.is_zero()) return QStringLiteral("0");
        return (v.is_signed() ? QStringLiteral("-") : QString()) + grouped(whole);
    }
    return (v.is_signed() ? QStringLiteral("-") : QString()) + grouped(whole) + u',' + cents;
}

QString fmt_num_of(const Decimal& value) {
    // Drops trailing zeros, so 2.50 shows as "2,5". 1200 may then carry a positive exponent, which
    // to_plain_string writes out in full.
    const Decimal v = value.reduce();
    if (v.is_nan()) return v.to_string();
    if (v.is_infinite()) throw Overflow();  // no integer value
    if (v.exponent() >= 0) {
        if (v.is_zero()) return QStringLiteral("0");
        return v.to_plain_string();
    }
    return v.to_plain_string().replace(u'.', u',');
}

QString fmt_num_grouped_of(const Decimal& value) {
    const QString plain = fmt_num_of(value);
    const qsizetype sign = plain.startsWith(u'-') ? 1 : 0;
    qsizetype end = plain.indexOf(u',');
    if (end < 0) end = plain.size();
    for (qsizetype i = sign; i < end; ++i)
        if (!plain[i].isDigit()) return plain;  // NaN
    // Groups just the integer digits: in "-1234567,89" sign is 1 and end is 8, so the minus and
    // ",89" are copied unchanged around "1 234 567".
    return plain.left(sign) + grouped(plain.mid(sign, end - sign)) + plain.mid(end);
}

// The trim removes the joining space when unit is empty.
QString _qty_unit(const Decimal& qty, const QString& unit) { return trim(fmt_num(qty) + QLatin1Char(' ') + unit); }

QString _qty_unit_grouped(const Decimal& qty, const QString& unit) {
    return trim(fmt_num_grouped(qty) + QLatin1Char(' ') + unit);
}

namespace {

template <class F>
QString shown(const F& format, const Decimal& v) {
    // Only DecimalError is turned into the placeholder; other exceptions still reach the caller.
    try {
        return format(v);
    } catch (const DecimalError&) {
        return UNSHOWN;
    }
}

}  // namespace

QString shown_money_of(const Decimal& v) { return shown(fmt_money_of, v); }
QString shown_num_of(const Decimal& v) { return shown(fmt_num_of, v); }
QString shown_num_grouped_of(const Decimal& v) { return shown(fmt_num_grouped_of, v); }

}  // namespace malvek
