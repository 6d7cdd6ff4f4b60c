/*
 * Converts quantities between Decimal and the journal's whole thousandths, and supplies the
 * ledger's titles, time stamps, batch identifiers and comparison keys. A quantity on its way in
 * passes the size bound, then the finite check, rounding and the 64-bit check; the reverse
 * conversion restores a Decimal without trailing decimal zeros. Refusals travel as UserError,
 * which the check for typed quantities turns into text. Apart from the constant title table the
 * functions share no state.
 */
#include "app/stock/stock.h"

#include "app/base/errors.h"
#include "app/base/money.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace malvek {

const std::vector<std::pair<QString, QString>> MOVEMENT_TITLES = {
    {QStringLiteral("initial"), QStringLiteral("Начальный остаток")},
    {QStringLiteral("in"), QStringLiteral("Приход")},
    {QStringLiteral("out"), QStringLiteral("По наряду")},
    {QStringLiteral("writeoff"), QStringLiteral("Списание")},
    {QStringLiteral("inventory"), QStringLiteral("Инвентаризация")},
};

QString movement_title(const QString& type) {
    for (const auto& [t, title] : MOVEMENT_TITLES)
        if (t == type) return title;
    return type;
}

// Fixed-width fields, largest unit first, let stamps be ordered as plain text.
QString _now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

long long _milli_unbounded(const Decimal& qty) {
    if (!qty.is_finite())
        throw UserError(QStringLiteral("Недопустимое количество «%1»: укажите обычное число.").arg(qty.to_string()));
    const auto too_big = [&] {
        return UserError(
            QStringLiteral("Слишком большое количество «%1»: такое число складской учёт не вмещает.").arg(qty.to_string()));
    };
    try {
        // Scaling comes before rounding, so the tie is decided at the thousandth: 0.0005 becomes
        // 0.5, then 1.
        const Decimal whole = (qty * Decimal(1000)).quantize(Decimal(1), Rounding::HalfUp);
        bool ok = false;
        const long long v = whole.to_plain_string().toLongLong(&ok);
        // The least 64-bit value has no negation, and write-offs negate.
        if (!ok || v == std::numeric_limits<long long>::min()) throw too_big();
        return v;
    } catch (const DecimalError&) {
        // Decimal arithmetic that gives up on a huge value ends in the same refusal as a result
        // beyond 64 bits.
        throw too_big();
    }
}

long long _milli(const Decimal& qty) {
    // An infinity or NaN skips the bound and is refused by the finite check in _milli_unbounded.
    if (qty.is_finite() && qty.copy_abs() >= Decimal(MAX_QTY))
        throw UserError(QStringLiteral("Слишком большое количество «%1»: на складе не бывает миллиарда и больше, "
                                       "укажите меньше.")
                            .arg(qty.to_string()));
    return _milli_unbounded(qty);
}

bool whole_thousandths(const Decimal& qty) {
    // Zero must leave here whatever its exponent, because msb below has no result for it.
    if (!qty.is_finite()) return false;
    // The digits below a thousandth, whatever the exponent: no rounding of the value's own.
    if (qty.exponent() >= -3 || qty.is_zero()) return true;
    const Decimal::Coef& c = qty.coefficient();
    const long long below = -3 - qty.exponent();
    // 10^below is above the coefficient once below passes its bits: then it has such digits.
    if (below > static_cast<long long>(boost::multiprecision::msb(c))) return false;
    // 4.5005 is 45005 with exponent -4, so below is 1 and the remainder 5 says no; 4.5000 leaves 0
    // and passes.
    return c % boost::multiprecision::pow(Decimal::Coef(10), static_cast<unsigned>(below)) == 0;
}

QString journal_qty_refusal(const Decimal& qty, const QString& typed) {
    try {
        // Called only for its refusal. It goes first so that an infinite or oversized value gets
        // its own message, not the one about decimals.
        _milli(qty);
    } catch (const UserError& e) {
        return e.text();
    }
    if (whole_thousandths(qty)) return {};
    return QStringLiteral("Количество «%1» не принято: склад ведёт учёт до тысячных, впишите не больше трёх знаков "
                          "после запятой.")
        .arg(typed);
}

Decimal qty_of_milli(long long milli) {
    // The exact quotient by 1000 with its ideal exponent: trailing zeros go, at most three.
    long long exp = -3;
    // Stops at exponent 0, so whole tens keep their zeros: 20000 ends as 20, not as 2 with
    // exponent 1.
    while (exp < 0 && milli % 10 == 0) {
        milli /= 10;
        ++exp;
    }
    // Adding 1 before negating and again afterwards, unsigned, gives the size of even the least
    // 64-bit value without overflow.
    return Decimal::from_parts(milli < 0, Decimal::Coef(milli < 0 ? -(milli + 1) + 1ull : milli + 0ull), exp);
}

Decimal qty_of_milli(const Decimal::Coef& milli, bool negative) {
    Decimal::Coef c = milli;
    long long exp = -3;
    while (exp < 0 && !c.is_zero() && c % 10 == 0) {
        c /= 10;
        ++exp;
    }
    // The loop skips zero, so its exponent is set here to match the other overload; the sign is
    // dropped below for the same reason.
    if (c.is_zero()) exp = 0;
    return Decimal::from_parts(negative && !c.is_zero(), std::move(c), exp);
}

QString _batch_id() { return QUuid::createUuid().toString(QUuid::Id128); }

namespace {

// Cyrillic lower-case letters that look like Latin ones, by code point from U+0430 (а) to U+0445 (х).
char16_t lookalike(char16_t c) {
    // Expects lowered text. Unlike norm in the item search, "ё" and "і" stay as they are, so keys
    // of the two forms are not interchangeable.
    switch (c) {
    case u'а': return u'a';
    case u'в': return u'b';
    case u'е': return u'e';
    case u'к': return u'k';
    case u'м': return u'm';
    case u'н': return u'h';
    case u'о': return u'o';
    case u'р': return u'p';
    case u'с': return u'c';
    case u'т': return u't';
    case u'у': return u'y';
    case u'х': return u'x';
    default: return c;
    }
}

bool is_separator(char16_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x1C: case 0x1D: case 0x1E: case 0x1F: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
    case u'-': case u'_': case u'.': case u'/': case u'\\': case 0xB7: case u',':
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

}  // namespace

QString _anorm(const QString& s) {
    // An article is mostly ASCII: lowered here without a lowered copy of the whole text first.
    if (std::all_of(s.begin(), s.end(), [](QChar ch) { return ch.unicode() < 0x80; })) {
        QString out;
        out.reserve(s.size());
        for (const QChar ch : s) {
            char16_t c = ch.unicode();
            if (c >= u'A' && c <= u'Z') c = char16_t(c + (u'a' - u'A'));
            if (!is_separator(c)) out.append(QChar(c));
        }
        return out;
    }
    // Lowering precedes the look-alike step, which knows small letters only: Cyrillic "АВ-12"
    // becomes "ав-12", then Latin "ab12".
    const QString low = s.toLower();
    QString out;
    out.reserve(low.size());
    for (const QChar ch : low) {
        const char16_t c = lookalike(ch.unicode());
        if (!is_separator(c)) out.append(QChar(c));
    }
    return out;
}

}  // namespace malvek
