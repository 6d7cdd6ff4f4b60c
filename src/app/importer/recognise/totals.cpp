// The document's totals and VAT wording: what a totals row or a line of the text says its figure
// is, the VAT the prices carry, and the rate the totals give. Every reading of the document's
// totals uses these words, so that a table's totals rows and its text never disagree on them.

#include "app/importer/recognise/parse_internals.h"

#include <algorithm>
#include <array>

namespace malvek {

namespace {

// _prices_include_vat, on the lower-cased text
const QRegularExpression NO_VAT = rx(QStringLiteral("без (налога|ндс)|ндс не облагается|не облагается ндс|без учета ндс"));
const QRegularExpression VAT_AMOUNT = rx(QStringLiteral("в том числе ндс|в т\\.\\s?ч\\.? ндс|сумма ндс"));
const QRegularExpression VAT_INCLUDED = rx(QStringLiteral(
    "в том числе\\s*(?:\\n\\s*)?(?:[\\d\\s.,]+\\s*)?ндс|в т\\.\\s?ч\\.?\\s*ндс|в том числе ндс|включая ндс"));

// _doc_vat_rate, on the lower-cased text
const QRegularExpression TOTAL = rx(QStringLiteral("итого[:\\s]*([\\d ]+(?:[.,]\\d{1,2})?)"));
const std::array<QRegularExpression, 3> TOTAL_VAT = {
    rx(QStringLiteral("в том числе\\s*ндс[^\\d\\n]{0,15}?(?:\\d{1,2}\\s*%[^\\d\\n]{0,5})?([\\d ]+[.,]\\d{2})")),
    rx(QStringLiteral("в том числе\\s*\\n?\\s*([\\d ]+[.,]\\d{2})\\s*\\n?\\s*ндс")),
    rx(QStringLiteral("в т\\.\\s?ч\\.?\\s*ндс[^\\d]{0,10}([\\d ]+[.,]\\d{2})")),
};
const std::array<int, 6> KNOWN_RATES = {5, 7, 10, 18, 20, 22};
// A totals line that states the rate beside НДС, before or after the amount: «В т.ч. НДС (20%):
// 1 234,00», «Сумма НДС: 1 234,00 (20 %)».
const QRegularExpression STATED_RATE = rx(QStringLiteral("ндс[^\\n]*?(?<![\\d.,])(\\d{1,2})\\s*%"));
const QRegularExpression LINE_AMOUNT = rx(QStringLiteral("\\d[.,]\\d{2}(?!\\d)"));

// What one figure stands for, by the words beside it; VAT first: «Всего к оплате, в т.ч. НДС».
// VAT added on top is worded «Кроме того НДС», «НДС сверху», «Начислено НДС».
const QRegularExpression VAT_WORDS = rx(QStringLiteral(
    "в том числе ндс|в т\\.\\s?ч\\.?\\s*ндс|^[^а-яё\\d]*включая ндс|сумма ндс|итого ндс|^ндс|сумма налога|"
    "(?:кроме того|начислен[а-яё]*)[:\\s]*(?:ндс|налог)|ндс[^\\n\\d]{0,20}сверху"));
const QRegularExpression NET_WORDS = rx(QStringLiteral("без ндс|без налога|без учета ндс"));
const QRegularExpression PAYABLE_WORDS = rx(QStringLiteral("к оплате|с ндс|с учетом ндс"));

// A row under a goods table holds a total when it says so by any of these words; a line of the
// text, where the table's own header and goods stand too, only by those that name a total.
const QRegularExpression ROW_TOTAL = rx(QStringLiteral("итог|всего|к оплате|ндс|сумма налога"));
const QRegularExpression TEXT_TOTAL = rx(QStringLiteral(
    "итог|всего|к оплате|в том числе ндс|в т\\.\\s?ч\\.?\\s*ндс|^[^а-яё\\d]*включая ндс|сумма ндс|сумма налога|^ндс|"
    "(?:кроме того|начислен[а-яё]*)[:\\s]*(?:ндс|налог)|ндс[^\\n\\d]{0,20}сверху"));

// A VAT stated as none where its amount stands: «В том числе НДС: Без НДС», «Сумма НДС: нет», «НДС: —».
const QRegularExpression VAT_AMOUNT_WORDS =
    rx(QStringLiteral("в том числе ндс|в т\\.\\s?ч\\.?\\s*ндс|^[^а-яё\\d]*включая ндс|сумма ндс|итого ндс|^ндс"));
const QRegularExpression VAT_NONE = rx(QStringLiteral("^[\\s:(%\\d)]*(?:без\\s+(?:ндс|налога)|не\\s+облага|нет(?![а-яё])|[-—–]\\s*$)"));

// Lines of the text looked at: a totals line is short.
constexpr qsizetype TOTAL_LINE_MAX = 200;

std::optional<Decimal> known_rate(const Decimal& rate) {
    for (int r : KNOWN_RATES)
        if (rate == Decimal(r)) return Decimal(r);
    return std::nullopt;
}

// The first rate a totals line states, when it is one of the known rates.
std::optional<Decimal> stated_rate(const QString& lowered_text) {
    if (!lowered_text.contains(u'%')) return std::nullopt;
    for (QStringView line : QStringView(lowered_text).split(u'\n')) {
        if (!line.contains(u'%') || !line.contains(QStringLiteral("ндс"))) continue;
        const QString l = line.toString();
        const auto m = STATED_RATE.match(l);
        if (!m.hasMatch() || !found(LINE_AMOUNT, l)) continue;
        if (const auto v = _num(m.captured(1)))
            if (const auto r = known_rate(*v)) return r;
    }
    return std::nullopt;
}

}  // namespace

QString vat_named_short(QString lowered_text) {
    static const QString spelled = QStringLiteral("налог на добавленную стоимость");
    if (lowered_text.contains(spelled)) lowered_text.replace(spelled, QStringLiteral("ндс"));
    return lowered_text;
}

TotalKind total_kind(const QString& lowered_text) {
    if (found(VAT_WORDS, lowered_text)) return TotalKind::vat;
    if (found(NET_WORDS, lowered_text)) return TotalKind::net;
    if (found(PAYABLE_WORDS, lowered_text)) return TotalKind::gross;
    return TotalKind::plain;
}

bool names_total_row(const QString& lowered_text) { return found(ROW_TOTAL, lowered_text); }

std::optional<Decimal> as_known_rate(const Decimal& rate) { return known_rate(rate); }

std::optional<bool> _prices_include_vat(const QString& text) {
    const QString t = vat_named_short(lowered(text));
    if (found(NO_VAT, t) && !found(VAT_AMOUNT, t)) return false;
    if (found(VAT_INCLUDED, t)) return true;
    return std::nullopt;
}

std::optional<Decimal> _doc_vat_rate(const QString& text) {
    const QString t = vat_named_short(lowered(text).replace(QChar(0x00A0), u' '));
    if (const auto r = stated_rate(t)) return r;
    const auto total_m = TOTAL.match(t);
    if (!total_m.hasMatch()) return std::nullopt;
    QRegularExpressionMatch vat_m;
    for (const QRegularExpression& re : TOTAL_VAT)
        if ((vat_m = re.match(t)).hasMatch()) break;
    if (!vat_m.hasMatch()) return std::nullopt;
    const auto total = _num(total_m.captured(1));
    const auto vat = _num(vat_m.captured(1));
    if (!total || total->is_zero() || !vat || vat->is_zero() || *vat >= *total) return std::nullopt;
    return known_rate((*vat / (*total - *vat) * Decimal(100)).to_integral(Rounding::HalfEven));
}

bool vat_stated_as_none(const QString& text) {
    bool none = false;
    const QString t = vat_named_short(lowered(text));
    for (QStringView line_view : QStringView(t).split(u'\n')) {
        if (line_view.size() > TOTAL_LINE_MAX || !line_view.contains(u"ндс")) continue;
        const QString line = line_view.toString();
        const auto word = VAT_AMOUNT_WORDS.match(line);
        if (!word.hasMatch()) continue;
        const QString rest = line.mid(word.capturedEnd());
        // an amount stated is a VAT, whatever else the line says
        const std::vector<MoneyAmount> amounts = money_amounts(rest, NumberForm::usual);
        if (std::any_of(amounts.begin(), amounts.end(), [](const MoneyAmount& m) { return !m.value.is_zero(); })) return false;
        none = none || found(VAT_NONE, rest);
    }
    return none;
}

std::vector<TotalFigure> text_totals(const QString& text, NumberForm form) {
    std::vector<TotalFigure> out;
    const QString t = lowered(text);
    for (QStringView line_view : QStringView(t).split(u'\n')) {
        if (line_view.size() > TOTAL_LINE_MAX) continue;
        // every word looked for holds one of these: most lines are goods and pass no pattern
        if (!line_view.contains(u"итог") && !line_view.contains(u"всего") && !line_view.contains(u"оплат") &&
            !line_view.contains(u"ндс") && !line_view.contains(u"налог"))
            continue;
        const QString line = vat_named_short(kopecks_joined(line_view.toString()));
        const auto word = TEXT_TOTAL.match(line);
        if (!word.hasMatch()) continue;
        std::optional<Decimal> value;
        for (const MoneyAmount& m : money_amounts(line, form))
            if (m.at >= word.capturedEnd()) value = m.value.copy_abs();
        if (!value || value->is_zero() || !is_amount(*value)) continue;
        out.push_back({*value, total_kind(line)});
    }
    keep_last_figures(out);
    return out;
}

}  // namespace malvek
