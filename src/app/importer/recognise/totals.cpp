// The document's VAT wording: the VAT the prices carry, a VAT the totals state as none, and the rate
// the totals give. The figures the text states are read once, in figures.cpp.

#include "app/importer/recognise/parse_internals.h"
#include "app/importer/recognise/vocabulary.h"

#include <algorithm>
#include <array>

namespace malvek {

namespace {


const QRegularExpression LINE_AMOUNT = rx(QStringLiteral("\\d[.,]\\d{2}(?!\\d)"));




// Lines of the text looked at: a totals line is short.
constexpr qsizetype TOTAL_LINE_MAX = 200;

std::optional<Decimal> known_rate(const Decimal& rate) {
    for (int r : VAT_RATES)
        if (rate == Decimal(r)) return Decimal(r);
    return std::nullopt;
}

// The first rate a totals line states, when it is one of the known rates.
std::optional<Decimal> stated_rate(const QString& lowered_text) {
    if (!lowered_text.contains(u'%')) return std::nullopt;
    for (QStringView line : QStringView(lowered_text).split(u'\n')) {
        if (!line.contains(u'%') || !line.contains(QStringLiteral("ндс"))) continue;
        const QString l = line.toString();
        const auto m = words::STATED_RATE.match(l);
        if (!m.hasMatch() || !found(LINE_AMOUNT, l)) continue;
        if (const auto v = read_number(m.captured(1)))
            if (const auto r = known_rate(*v)) return r;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Decimal> as_known_rate(const Decimal& rate) { return known_rate(rate); }

std::optional<bool> vat_in_prices_by_words(const QString& text) {
    const QString t = vat_named_short(lowered(text));
    if (found(words::NO_VAT_WORDS, t) && !found(words::VAT_AMOUNT_NAMED, t)) return false;
    if (found(words::VAT_INCLUDED, t)) return true;
    return std::nullopt;
}

std::optional<Decimal> vat_rate_by_words(const QString& text) {
    const QString t = vat_named_short(lowered(text).replace(QChar(0x00A0), u' '));
    if (const auto r = stated_rate(t)) return r;
    const auto total_m = words::TOTAL_AMOUNT.match(t);
    if (!total_m.hasMatch()) return std::nullopt;
    QRegularExpressionMatch vat_m;
    for (const QRegularExpression& re : words::TOTAL_VAT_AMOUNT)
        if ((vat_m = re.match(t)).hasMatch()) break;
    if (!vat_m.hasMatch()) return std::nullopt;
    const auto total = read_number(total_m.captured(1));
    const auto vat = read_number(vat_m.captured(1));
    if (!total || total->is_zero() || !vat || vat->is_zero() || *vat >= *total) return std::nullopt;
    return known_rate((*vat / (*total - *vat) * Decimal(100)).to_integral(Rounding::HalfEven));
}

bool vat_stated_as_none(const QString& text) {
    bool none = false;
    const QString t = vat_named_short(lowered(text));
    for (QStringView line_view : QStringView(t).split(u'\n')) {
        if (line_view.size() > TOTAL_LINE_MAX || !line_view.contains(u"ндс")) continue;
        const QString line = line_view.toString();
        const auto word = words::VAT_AMOUNT_WORDS.match(line);
        if (!word.hasMatch()) continue;
        const QString rest = line.mid(word.capturedEnd());
        // an amount stated is a VAT, whatever else the line says
        const std::vector<MoneyAmount> amounts = money_amounts(rest, NumberForm::usual);
        if (std::any_of(amounts.begin(), amounts.end(), [](const MoneyAmount& m) { return !m.value.is_zero(); })) return false;
        none = none || found(words::VAT_NONE, rest);
    }
    return none;
}

}  // namespace malvek
