#include "app/importer/recognise/parse_internals.h"
#include "app/importer/recognise/vocabulary.h"

#include <QVarLengthArray>

#include "app/base/text.h"

namespace malvek {

// read_number keeps what this class takes; is_number_char is the same test, code point by code point, since
// every amount of every row passes here.
const QRegularExpression NOT_NUMBER_CHAR = rx(QStringLiteral("[^\\d.\\-]"));

bool is_number_char(char32_t c) { return c == u'.' || c == u'-' || QChar::isDigit(c); }

namespace {

// The longest exponent read: past it a number is beyond any amount a document can mean, and is
// not read at all.
constexpr int EXPONENT_DIGITS = 4;

// «1,5E+03», «2e3», «-3.5e-2»: a mantissa of digits with at most one decimal point or comma,
// then e or E, a sign and a few digits; spaces are already gone. Gives the number's text for
// Decimal::parse, or an empty text when `t` is not of this form.
QString exponent_form(QStringView t) {
    qsizetype i = 0;
    const qsizetype n = t.size();
    QString out;
    if (i < n && (t[i] == u'-' || t[i] == u'+')) out += t[i++] == u'-' ? QStringLiteral("-") : QString();
    int digits = 0, points = 0;
    for (; i < n && t[i] != u'e' && t[i] != u'E'; ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            ++digits;
            out += c;
        } else if ((c == u'.' || c == u',') && ++points == 1) {
            out += u'.';
        } else {
            return {};
        }
    }
    if (!digits || i == n) return {};
    out += u'E';
    ++i;
    if (i < n && (t[i] == u'-' || t[i] == u'+')) out += t[i++];
    const qsizetype exp_start = i;
    for (; i < n; ++i) {
        if (t[i] < u'0' || t[i] > u'9') return {};
        out += t[i];
    }
    const qsizetype exp_digits = i - exp_start;
    if (exp_digits == 0 || exp_digits > EXPONENT_DIGITS) return {};
    return out;
}

// Whether the text, spaces gone, holds an e between digits: an exponent form, read or refused as one.
bool looks_exponent(QStringView t) {
    for (qsizetype i = 1; i + 1 < t.size(); ++i)
        if ((t[i] == u'e' || t[i] == u'E') && (t[i - 1].isDigit() || t[i - 1] == u'.' || t[i - 1] == u',') &&
            (t[i + 1].isDigit() || t[i + 1] == u'+' || t[i + 1] == u'-'))
            return true;
    return false;
}

// A mark of grouping (an English comma, a dotted point): a digit before it, exactly three digits
// after it and then no digit.
bool group_mark(QStringView t, qsizetype i) {
    if (i == 0 || !t[i - 1].isDigit()) return false;
    for (qsizetype k = 1; k <= 3; ++k)
        if (i + k >= t.size() || !t[i + k].isDigit()) return false;
    return i + 4 >= t.size() || !t[i + 4].isDigit();
}

// «1480-00»: roubles, a dash and two digits of kopecks, with no other decimal mark; the dash's
// place, or -1. `points` says whether points may stand before it (as dotted groups).
qsizetype kopeck_dash(QStringView t, bool points) {
    const qsizetype n = t.size();
    if (n < 4 || t[n - 3] != u'-' || !t[n - 4].isDigit() || !t[n - 2].isDigit() || !t[n - 1].isDigit()) return -1;
    for (qsizetype i = 0; i < n - 3; ++i)
        if (t[i] == u',' || (t[i] == u'.' && !points) || (t[i] == u'-' && i > 0)) return -1;
    return n - 3;
}

// A point followed by a digit that groups nothing: a decimal point («185.00», «2.5»).
bool decimal_point(QStringView t) {
    for (qsizetype i = 0; i + 1 < t.size(); ++i)
        if (t[i] == u'.' && t[i + 1].isDigit() && !group_mark(t, i)) return true;
    return false;
}

}  // namespace

std::optional<Decimal> read_number(const QString& text) { return read_number(text, NumberForm::usual); }

namespace {

// Whether a space between two digits groups thousands as a person writes them: three digits after
// it and then none. «1 1 123,82» is two figures run together (a quantity beside its price), no number.
bool spaced_groups_sound(const QString& text) {
    const qsizetype n = text.size();
    for (qsizetype i = 1; i < n; ++i) {
        if (!is_group_space(text[i]) || !text[i - 1].isDigit()) continue;
        qsizetype j = i;
        while (j < n && is_group_space(text[j])) ++j;
        if (j == n || !text[j].isDigit()) continue;
        qsizetype k = j;
        while (k < n && text[k].isDigit()) ++k;
        if (k - j != 3) return false;
        i = k - 1;
    }
    return true;
}

}  // namespace

std::optional<Decimal> read_number(const QString& text, NumberForm form) {
    if (!spaced_groups_sound(text)) return std::nullopt;
    // Spaces go; in the usual form a comma is a point, in the English one a comma groups thousands.
    QVarLengthArray<QChar, 32> s;
    for (QChar c : text)
        if (!is_group_space(c)) s.append(c);
    const QStringView t(s.constData(), s.size());
    if (looks_exponent(t)) {
        const QString e = exponent_form(t);
        if (e.isEmpty()) return std::nullopt;
        return Decimal::parse(e);
    }
    // Then only digits, points and hyphens stay; what is left is a number only in the form
    // -?(\d+\.?\d*|\.\d+). Anything taken out between two of them (a letter, a slash, a bracket)
    // leaves no number: «1/2» or «1 уп. (10 шт)» is not 12 or 1.10.
    QVarLengthArray<QChar, 32> out;
    int points = 0;
    bool digit = false, misplaced_minus = false, gap = false;
    const qsizetype dash = form == NumberForm::english ? -1 : kopeck_dash(t, form == NumberForm::dotted);
    for (qsizetype i = 0; i < t.size(); ++i) {
        QChar c = t[i];
        if (c == u',') {
            if (form == NumberForm::english) {
                if (!group_mark(t, i)) return std::nullopt;
                continue;
            }
            c = u'.';
        } else if (c == u'.' && form == NumberForm::dotted && i + 1 < t.size() && t[i + 1].isDigit()) {
            if (!group_mark(t, i)) return std::nullopt;
            continue;
        } else if (i == dash) {
            c = u'.';
        }
        char32_t cp = c.unicode();
        const bool pair = c.isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate();
        if (pair) cp = QChar::surrogateToUcs4(c, t[i + 1]);
        if (!is_number_char(cp)) {
            i += pair;
            gap = gap || !out.isEmpty();
            continue;
        }
        // after a word only the point that ends an abbreviation («5 шт.») may follow
        if (gap && (QChar::isDigit(cp) || (cp == u'.' && i + 1 < t.size() && t[i + 1].isDigit())))
            return std::nullopt;
        if (cp == u'.') ++points;
        else if (cp == u'-') misplaced_minus = misplaced_minus || !out.isEmpty();
        else digit = true;
        out.append(c);
        if (pair) out.append(t[++i]);
    }
    if (!digit || points > 1 || misplaced_minus) return std::nullopt;
    return Decimal::parse(QStringView(out.constData(), out.size()));
}

std::optional<Decimal> read_amount(const QString& text, QString* unit) {
    return read_amount(text, NumberForm::usual, unit);
}

std::optional<Decimal> read_amount(const QString& text, NumberForm form, QString* unit) {
    qsizetype end = text.size();
    while (end > 0 && is_space(text[end - 1].unicode())) --end;
    // only a letter, a dot or the rouble sign can end the word looked for; most cells end in a digit
    if (end == 0 || !(text[end - 1].isLetter() || text[end - 1] == u'.' || text[end - 1] == u'₽'))
        return read_number(text, form);
    const auto m = words::WORD_AFTER_NUMBER.match(text);
    if (!m.hasMatch()) return read_number(text, form);
    const auto value = read_number(m.captured(1), form);
    if (value && unit && !found(words::CURRENCY, m.captured(2))) *unit = m.captured(2);
    return value;
}

std::vector<Reading> quantity_readings(const QString& text, NumberForm form) {
    QString unit;
    if (const auto v = read_amount(text, form, &unit)) return {{*v, unit}};
    if (!text.contains(u'(')) return {};
    const auto m = words::PACKS_IN_CELL.match(text);
    if (!m.hasMatch()) return {};
    std::vector<Reading> out;
    for (int g : {1, 3})
        if (const auto v = read_number(m.captured(g), form)) out.push_back({*v, m.captured(g + 1)});
    return out;
}

namespace {

// The store's bounds: no workshop receives a billion of anything, and no amount reaches 10^15.
const Decimal QTY_BOUND = Decimal(1000000000);
const Decimal MONEY_BOUND = Decimal::from_parts(false, 1, 15);
const Decimal HALF_MILLI = Decimal::from_parts(false, 5, -4);
const Decimal HALF_KOPECK = Decimal::from_parts(false, 5, -3);

}  // namespace

bool is_quantity(const Decimal& v) {
    if (!v.is_finite()) return false;
    const Decimal a = v.copy_abs();
    return a < QTY_BOUND && (a.is_zero() || a >= HALF_MILLI);
}

bool is_amount(const Decimal& v) {
    if (!v.is_finite()) return false;
    const Decimal a = v.copy_abs();
    return a < MONEY_BOUND && (a.is_zero() || a >= HALF_KOPECK);
}

NumberShape number_shape(QStringView cell) {
    // digits, spaces, one comma or point groups: only short cells are numbers at all
    if (cell.size() > 24) return NumberShape::other;
    int commas = 0, points = 0, digits_after_comma = 0, digits = 0;
    bool after_comma = false, spaced_groups = false;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell[i];
        if (c.isDigit()) {
            ++digits;
            if (after_comma) ++digits_after_comma;
        } else if (c == u',') {
            ++commas;
            after_comma = true;
            digits_after_comma = 0;
        } else if (c == u'.') {
            // the point of an abbreviation («руб.») is no decimal point
            if (i + 1 < cell.size() && cell[i + 1].isDigit()) ++points;
            after_comma = false;
        } else if (is_group_space(c)) {
            spaced_groups = spaced_groups || (digits > 0 && i + 1 < cell.size() && cell[i + 1].isDigit());
        } else if (c != u'-' && !c.isLetter() && c != u'₽' && c != u'%') {
            return NumberShape::other;
        }
    }
    if (!digits) return NumberShape::other;
    if ((commas == 1 && points >= 1) || (commas == 0 && points >= 2)) {
        // «6.315,00», «1.234.567»: every point groups three digits, and stands before the comma
        const qsizetype comma = cell.indexOf(u',');
        bool groups = true;
        for (qsizetype i = 0; i + 1 < cell.size() && groups; ++i)
            if (cell[i] == u'.' && cell[i + 1].isDigit()) groups = group_mark(cell, i) && (comma < 0 || i < comma);
        if (groups) return NumberShape::dotted;
    }
    if (commas >= 1 && points == 1) {
        // «2,408.33»: commas before the point, each followed by three digits
        qsizetype point = cell.indexOf(u'.');
        while (point >= 0 && !(point + 1 < cell.size() && cell[point + 1].isDigit())) point = cell.indexOf(u'.', point + 1);
        if (cell.lastIndexOf(u',') < point && read_number(cell.toString(), NumberForm::english)) return NumberShape::english;
        return NumberShape::other;
    }
    if (commas == 1 && points == 0) {
        if (digits_after_comma != 3 || spaced_groups) return NumberShape::usual;
        return NumberShape::either;
    }
    if (commas > 1 && points == 0 && read_number(cell.toString(), NumberForm::english)) return NumberShape::english;
    if (commas == 0 && points == 0 && cell.contains(u'-')) {
        // «1 480-00»
        QVarLengthArray<QChar, 24> t;
        for (QChar c : cell)
            if (!is_group_space(c)) t.append(c);
        if (kopeck_dash(QStringView(t.constData(), t.size()), false) >= 0) return NumberShape::usual;
    }
    return NumberShape::plain;
}

void NumberVote::add(QStringView cell) {
    switch (number_shape(cell)) {
    case NumberShape::english: ++english_; break;
    case NumberShape::usual: ++usual_; break;
    case NumberShape::either: ++either_; break;
    case NumberShape::dotted: ++dotted_; break;
    case NumberShape::plain: decimal_points_ += decimal_point(cell); break;
    default: break;
    }
}

NumberForm NumberVote::form() const {
    if (english_ > 0 && usual_ == 0 && dotted_ == 0) return NumberForm::english;
    if (dotted_ > 0 && english_ == 0 && decimal_points_ == 0) return NumberForm::dotted;
    return NumberForm::usual;
}

bool NumberVote::unsure_commas() const { return english_ == 0 && usual_ == 0 && dotted_ == 0 && either_ > 0; }

namespace {

// An amount as a line of text writes it: thousands grouped by a space of any width, kopecks after
// a comma, a point or a dash; or a sum a program stored unrounded, a float's many decimals
// («3135.2999999999997»), which is that number.
const QString GROUP_SPACE = QStringLiteral("[ \\x{00A0}\\x{2000}-\\x{200A}\\x{202F}]");
const QRegularExpression USUAL_AMOUNT = rx(QStringLiteral(
    "(?<![\\d.,])(?:\\d{1,3}(?:%1\\d{3})+(?:[.,]\\d{1,2}|-\\d{2}(?![\\d-]))?|\\d+[.,]\\d{4,}|\\d+(?:[.,]\\d{1,2}|-\\d{2}(?![\\d-]))?)(?![\\d])")
                                               .arg(GROUP_SPACE));
const QRegularExpression ENGLISH_AMOUNT = rx(
    QStringLiteral("(?<![\\d.,])(?:\\d{1,3}(?:,\\d{3})+(?:\\.\\d{1,2})?|\\d+\\.\\d{4,}|\\d+(?:\\.\\d{1,2})?)(?![\\d])"));
const QRegularExpression DOTTED_AMOUNT = rx(
    QStringLiteral("(?<![\\d.,])(?:\\d{1,3}(?:\\.\\d{3})+(?:,\\d{1,2})?|\\d+,\\d{4,}|\\d+(?:,\\d{1,2})?)(?![\\d])"));

}  // namespace

const QRegularExpression& amount_pattern(NumberForm form) {
    switch (form) {
    case NumberForm::english: return ENGLISH_AMOUNT;
    case NumberForm::dotted: return DOTTED_AMOUNT;
    default: return USUAL_AMOUNT;
    }
}

namespace {

bool is_minus(QChar c) { return c == u'-' || c == QChar(0x2212) || c == QChar(0x2013); }

// The letters of the word that starts at `at`, lowered; empty where none starts there.
QString word_at(const QString& line, qsizetype at) {
    QString w;
    for (qsizetype k = at; k < line.size() && line[k].isLetter(); ++k) w += QChar(lower_letter(line[k].unicode()));
    return w;
}

// The letters of the word that ends at `end` (a point of an abbreviation after it left out), lowered.
QString word_before(const QString& line, qsizetype end) {
    if (end > 0 && line[end - 1] == u'.') --end;
    qsizetype from = end;
    while (from > 0 && line[from - 1].isLetter()) --from;
    QString w;
    for (qsizetype k = from; k < end; ++k) w += QChar(lower_letter(line[k].unicode()));
    return w;
}


// Whether the number at [at, end) of the line is money by what stands around it.
bool stands_as_money(const QString& line, qsizetype at, qsizetype end) {
    const qsizetype n = line.size();
    // glued to a code or a date: «ПЛ-2219», «15/2024», «16.12.2026», «09:41», «2207M»
    if (end < n) {
        const QChar c = line[end];
        if ((c == u'.' || c == u':' || c == u'/' || is_minus(c)) && end + 1 < n && line[end + 1].isDigit()) return false;
        if (c.isLetter() && !found(words::CURRENCY_WORD, word_at(line, end))) return false;
    }
    if (at > 0) {
        const QChar c = line[at - 1];
        if (c.isLetter() || c == u'№' || c == u'#') return false;
        if ((c == u'.' || c == u':' || c == u'/') && at > 1 && line[at - 2].isDigit()) return false;
        if ((is_minus(c) || c == u'/') && at > 1 && line[at - 2].isLetterOrNumber()) return false;
    }
    // a column's or a note's number in brackets: «Всего к оплате (9)»
    if (at > 0 && end < n && line[at - 1] == u'(' && line[end] == u')' &&
        std::all_of(line.begin() + at, line.begin() + end, [](QChar c) { return c.isDigit(); }))
        return false;
    qsizetype k = end;
    while (k < n && is_space(line[k].unicode())) ++k;
    if (k < n && line[k] == u'%') return false;
    if (k < n && line[k].isLetter() && found(words::COUNT_AFTER, word_at(line, k))) return false;
    qsizetype j = at;
    while (j > 0 && (is_space(line[j - 1].unicode()) || line[j - 1] == u':')) --j;
    if (j > 0 && (line[j - 1] == u'№' || line[j - 1] == u'#')) return false;
    const QString before = word_before(line, j);
    if (before == QStringLiteral("n") || before == QStringLiteral("no")) return false;
    return before.isEmpty() || !found(words::REFERENCE_BEFORE, before);
}

}  // namespace

std::vector<MoneyAmount> money_amounts(const QString& line, NumberForm form) {
    std::vector<MoneyAmount> out;
    for (auto it = amount_pattern(form).globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        if (!stands_as_money(line, m.capturedStart(), m.capturedEnd())) continue;
        const auto v = read_number(m.captured(), form);
        if (!v || !is_amount(*v)) continue;
        // a total below zero (a return's) is written with its minus
        const qsizetype at = m.capturedStart();
        const bool minus = at > 0 && (line[at - 1] == u'-' || line[at - 1] == QChar(0x2212)) &&
                           (at == 1 || !line[at - 2].isLetterOrNumber());
        out.push_back({minus ? -*v : *v, minus ? at - 1 : at, m.capturedEnd()});
    }
    return out;
}

}  // namespace malvek
