#include "app/importer/parse_internals.h"

#include <QVarLengthArray>

#include "app/base/text.h"

namespace malvek {

// _num keeps what this class takes; is_number_char is the same test, code point by code point, since
// every amount of every row passes here.
const QRegularExpression NOT_NUMBER_CHAR = rx(QStringLiteral("[^\\d.\\-]"));

bool is_number_char(char32_t c) { return c == u'.' || c == u'-' || QChar::isDigit(c); }

std::optional<Decimal> _num(const QString& text) {
    // Spaces go, a comma is a point, and only digits, points and hyphens stay; what is left is a
    // number only in the form -?(\d+\.?\d*|\.\d+).
    QVarLengthArray<QChar, 32> t;
    int points = 0;
    bool digit = false, misplaced_minus = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == u',') c = u'.';
        char32_t cp = c.unicode();
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair) cp = QChar::surrogateToUcs4(c, text[i + 1]);
        if (!is_number_char(cp)) {
            i += pair;
            continue;
        }
        if (cp == u'.') ++points;
        else if (cp == u'-') misplaced_minus = misplaced_minus || !t.isEmpty();
        else digit = true;
        t.append(c);
        if (pair) t.append(text[++i]);
    }
    if (!digit || points > 1 || misplaced_minus) return std::nullopt;
    return Decimal::parse(QStringView(t.constData(), t.size()));
}

namespace {

// A unit of measure or the rouble written after the number: «2,5 л.», «1 015,00 руб.», «95 р.».
const QRegularExpression WORD_AFTER_NUMBER = rx(
    QStringLiteral("^(.*\\d)\\s*(") + UNIT_OF_MEASURE + QStringLiteral("|руб|рубл[ейья]+|р|₽)\\.?\\s*$"), true);
const QRegularExpression CURRENCY = rx_whole(QStringLiteral("руб|рубл[ейья]+|р|₽"), true);

}  // namespace

std::optional<Decimal> read_amount(const QString& text, QString* unit) {
    qsizetype end = text.size();
    while (end > 0 && is_space(text[end - 1].unicode())) --end;
    // only a letter, a dot or the rouble sign can end the word looked for; most cells end in a digit
    if (end == 0 || !(text[end - 1].isLetter() || text[end - 1] == u'.' || text[end - 1] == u'₽')) return _num(text);
    const auto m = WORD_AFTER_NUMBER.match(text);
    if (!m.hasMatch()) return _num(text);
    const auto value = _num(m.captured(1));
    if (value && unit && !found(CURRENCY, m.captured(2))) *unit = m.captured(2);
    return value;
}

}  // namespace malvek
