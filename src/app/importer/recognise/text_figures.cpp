#include <algorithm>
#include <array>
#include <QHash>
#include <utility>

#include "app/base/text.h"
#include "app/importer/recognise/parse_internals.h"
#include "app/importer/recognise/vocabulary.h"

namespace malvek {

namespace {

using Kind = StatedFigure::Kind;

// The roubles and the kopecks of a table's two money columns as its text line gives them
const QRegularExpression SPLIT_KOPECKS = rx(QStringLiteral("(?<![\\d,.])(\\d{1,3}(?:[ \\x{00A0}]\\d{3})*|\\d+)\\s+(\\d{2})\\s*$"));

// Lines of the text looked at: a line of figures is short.
constexpr qsizetype FIGURE_LINE_MAX = 200;
constexpr qsizetype LABEL_MAX = 60;

// ---- the sum in words ----

struct NumberWord {
    const char16_t* word;
    long long value;
    bool scale;
};
const std::array<NumberWord, 46> NUMBER_WORDS = {{
    {u"ноль", 0, false},         {u"один", 1, false},          {u"одна", 1, false},         {u"одно", 1, false},
    {u"два", 2, false},          {u"две", 2, false},           {u"три", 3, false},          {u"четыре", 4, false},
    {u"пять", 5, false},         {u"шесть", 6, false},         {u"семь", 7, false},         {u"восемь", 8, false},
    {u"девять", 9, false},       {u"десять", 10, false},       {u"одиннадцать", 11, false}, {u"двенадцать", 12, false},
    {u"тринадцать", 13, false},  {u"четырнадцать", 14, false}, {u"пятнадцать", 15, false},  {u"шестнадцать", 16, false},
    {u"семнадцать", 17, false},  {u"восемнадцать", 18, false}, {u"девятнадцать", 19, false}, {u"двадцать", 20, false},
    {u"тридцать", 30, false},    {u"сорок", 40, false},        {u"пятьдесят", 50, false},   {u"шестьдесят", 60, false},
    {u"семьдесят", 70, false},   {u"восемьдесят", 80, false},  {u"девяносто", 90, false},   {u"сто", 100, false},
    {u"двести", 200, false},     {u"триста", 300, false},      {u"четыреста", 400, false},  {u"пятьсот", 500, false},
    {u"шестьсот", 600, false},   {u"семьсот", 700, false},     {u"восемьсот", 800, false},  {u"девятьсот", 900, false},
    {u"тысяча", 1000, true},     {u"тысячи", 1000, true},      {u"тысяч", 1000, true},      {u"миллион", 1000000, true},
    {u"миллиона", 1000000, true}, {u"миллионов", 1000000, true},
}};

std::optional<NumberWord> number_word(QStringView w) {
    for (const NumberWord& n : NUMBER_WORDS)
        if (w == QStringView(n.word)) return n;
    return std::nullopt;
}

// ---- the figures of the text ----

// What stands before a figure, as the review names it: its words without the colon, nor the comma
// that parts them from the figure before on the same line.
QString label_of(const QString& line, qsizetype amount_at) {
    QString l = squeeze_ws(line.left(amount_at)).trimmed();
    while (!l.isEmpty() && (l.startsWith(u',') || l.startsWith(u';') || l.startsWith(u'.'))) l = l.mid(1).trimmed();
    while (!l.isEmpty() && (l.endsWith(u':') || l.endsWith(u'-') || l.endsWith(u'—') || l.endsWith(u'='))) l = l.chopped(1).trimmed();
    if (l.size() > LABEL_MAX) l = l.left(LABEL_MAX).trimmed() + QStringLiteral("…");
    return l;
}

// The money amounts of a line (or of one label's part of it): how many, the last, and where the
// first starts.
struct Amounts {
    int count = 0;
    std::optional<Decimal> last{};
    qsizetype first_at = -1;
};
Amounts amounts_of(const std::vector<MoneyAmount>& found_on_line) {
    Amounts out;
    for (const MoneyAmount& m : found_on_line) {
        if (out.first_at < 0) out.first_at = m.at;
        out.last = m.value;
        ++out.count;
    }
    return out;
}
Amounts amounts_of(const QString& line, NumberForm form) { return amounts_of(money_amounts(line, form)); }

// A line that is one amount alone: the figure of the words on the line before it.
bool amount_alone(const QString& line, const Amounts& a) {
    if (a.count != 1) return false;
    for (QChar c : line)
        if (c.isLetter() && c != u'р' && c != u'у' && c != u'б') return false;
    return true;
}

// The rouble's word written after an amount («руб.», «рублей», «р.»): its end, else `at`.
qsizetype after_currency(const QString& line, qsizetype at) {
    qsizetype k = at;
    while (k < line.size() && is_space(line[k].unicode())) ++k;
    qsizetype w = k;
    while (w < line.size() && line[w].isLetter()) ++w;
    const QString word = lowered(line.mid(k, w - k));
    if (word.isEmpty() || !(word == QStringLiteral("р") || word.startsWith(QStringLiteral("руб")))) return at;
    return w < line.size() && line[w] == u'.' ? w + 1 : w;
}

// Whether a text holds a word of two letters or more: a column's «X» between amounts labels none.
bool holds_word(QStringView text) {
    int run = 0;
    for (QChar c : text) {
        run = c.isLetter() ? run + 1 : 0;
        if (run >= 2) return true;
    }
    return false;
}

// One label's part of a line of figures: its words and the amounts after them.
struct Part {
    QString text;
    std::vector<MoneyAmount> amounts;  // where they stand in `text`
};

// A line of several labels, each with its amount («Всего наименований 6, на сумму 25 472,01 руб.,
// в т.ч. НДС 4 593,31 руб.»), in its parts; a line whose amounts follow one another with no
// words between them (a totals row's columns) is one part, its last amount the figure.
std::vector<Part> parts_of(const QString& line, const std::vector<MoneyAmount>& amounts) {
    std::vector<Part> out;
    qsizetype from = 0;
    std::vector<MoneyAmount> run;
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        run.push_back(amounts[i]);
        const bool last = i + 1 == amounts.size();
        const qsizetype words_from = after_currency(line, amounts[i].end);
        const qsizetype upto = last ? line.size() : amounts[i + 1].at;
        const bool labelled = !last && holds_word(QStringView(line).mid(words_from, std::max<qsizetype>(0, upto - words_from)));
        if (!last && !labelled) continue;
        Part p{line.mid(from, (last ? line.size() : words_from) - from), {}};
        for (MoneyAmount m : run) {
            m.at -= from;
            m.end -= from;
            p.amounts.push_back(m);
        }
        out.push_back(std::move(p));
        run.clear();
        from = words_from;
    }
    return out;
}

}  // namespace

// The roubles in words, the kopecks in words or in digits.
std::optional<Decimal> amount_in_words(const QString& lowered_line) {
    const qsizetype roubles_at = lowered_line.indexOf(QStringLiteral("рубл"));
    if (roubles_at < 0) return std::nullopt;
    const auto words_of = [](QStringView part) {
        QStringList out;
        QString w;
        for (QChar c : part) {
            if (c.isLetter()) w += c;
            else if (!w.isEmpty()) out << w, w.clear();
            if (c.isDigit()) out << QStringLiteral("#");  // a digit among the words ends them
        }
        if (!w.isEmpty()) out << w;
        return out;
    };
    // the number's words just before «рублей», read from their start
    const QStringList before = words_of(QStringView(lowered_line).left(roubles_at));
    qsizetype first = before.size();
    while (first > 0 && number_word(before[first - 1])) --first;
    if (first == before.size()) return std::nullopt;
    long long total = 0, group = 0;
    for (qsizetype k = first; k < before.size(); ++k) {
        const NumberWord n = *number_word(before[k]);
        if (n.scale) {
            total += std::max(group, 1LL) * n.value;
            group = 0;
        } else {
            group += n.value;
        }
    }
    total += group;
    // the kopecks after it
    long long kopecks = 0;
    const QStringView after = QStringView(lowered_line).mid(roubles_at);
    const qsizetype kop_at = after.indexOf(QStringLiteral("коп"));
    if (kop_at > 0) {
        const QStringView part = after.left(kop_at);
        QString digits;
        for (QChar c : part)
            if (c.isDigit()) digits += c;
        if (!digits.isEmpty() && digits.size() <= 2) {
            kopecks = digits.toLongLong();
        } else {
            for (const QString& w : words_of(part))
                if (const auto n = number_word(w); n && !n->scale) kopecks += n->value;
        }
    }
    if (kopecks > 99) return std::nullopt;
    return Decimal(total) + Decimal(kopecks) / Decimal(100);
}

QString kopecks_joined(const QString& line) {
    if (!line.contains(QStringLiteral("коп"), Qt::CaseInsensitive)) return line;
    QString out = line;
    return out.replace(words::ROUBLES_KOPECKS, QStringLiteral("\\1,\\2"));
}

namespace {

// The figures of a text, each value once (a total printed twice is one figure).
class Figures {
public:
    void add(StatedFigure f) {
        if (f.value.is_zero() || !is_amount(f.value)) return;
        const QString key = (f.kind == Kind::count ? u'#' : u'=') + f.value.reduce().to_string();
        if (const auto it = seen_.find(key); it != seen_.end()) {
            // a table's totals row the text prints too: the figure is that table's own
            StatedFigure& was = out_[it.value()];
            if (f.table && !was.table) was.table = f.table;
            return;
        }
        seen_.insert(key, out_.size());
        out_.push_back(std::move(f));
    }
    // The last ones that are held against the lines: the document's own totals end it.
    std::vector<StatedFigure> take() {
        keep_last_figures(out_);
        return std::move(out_);
    }

private:
    std::vector<StatedFigure> out_;
    QHash<QString, std::size_t> seen_;  // where each value stands in out_
};

// Whether a line may hold a figure's words: most lines are goods and hold none of these stems.
bool may_hold_figure(QStringView line) {
    static const std::array<const char16_t*, 16> STEMS = {u"итог", u"всего", u"оплат", u"оплач", u"аванс", u"ндс",
                                                          u"налог", u"сумм", u"скидк", u"доставк", u"упаковк", u"тар",
                                                          u"транспорт", u"погрузк", u"экспедир", u"рубл"};
    // lowered letter by letter into a buffer of the line's length: no case folding per stem
    std::array<char16_t, FIGURE_LINE_MAX> low{};
    const qsizetype n = std::min<qsizetype>(line.size(), FIGURE_LINE_MAX);
    for (qsizetype i = 0; i < n; ++i) low[std::size_t(i)] = lower_letter(line[i].unicode());
    const QStringView v(low.data(), n);
    return std::any_of(STEMS.begin(), STEMS.end(), [&](const char16_t* s) { return v.contains(QStringView(s)); });
}

// The figure of one label's part of a line: by its words a total, a VAT, a discount, a charge or a
// payment, its amount the last one; words whose amount stands on the next line leave it pending.
void figures_of_part(const Part& part, std::vector<TextFigure>& out, std::optional<TextFigure>& pending) {
    const QString& line = part.text;
    const QString low = vat_named_short(lowered(line));
    // a payment made, unless the words are of the rest still to pay
    const bool paid = found(words::PAID_WORDS, low) && !found(words::REST_WORDS, low);
    const bool total = !paid && found(words::FIGURE_TOTAL_WORDS, low);
    const TotalKind said = total_kind(low);
    const bool vat = said == TotalKind::vat || found(words::VAT_ON_TOP, low) ||
                     (!total && !paid && said == TotalKind::plain && !part.amounts.empty() &&
                      found(words::VAT_AT_RATE_BEFORE, lowered(line.left(part.amounts.back().at))));
    const bool discount = !total && !paid && found(words::DISCOUNT_WORDS, low);
    const bool charge = !total && !paid && !discount && found(words::CHARGE_WORDS, low);
    const bool words = low.contains(QStringLiteral("рубл"));
    if (!total && !vat && !discount && !charge && !paid && !words) return;
    if (total) {
        if (const auto m = words::LINES_COUNT.match(low); m.hasMatch())
            out.push_back({{Kind::count, Decimal(m.captured(1).toLongLong()), QStringLiteral("Всего наименований")}});
    }
    const Amounts a = amounts_of(part.amounts);
    // a discount, a charge or a payment stands alone on its line; a goods row holds more figures
    if ((discount || charge || paid) && a.count != 1) return;
    // a sum written in words states that sum: the digits among its words are its kopecks
    // («… рубля 18 копеек»), no figure of their own
    const auto in_words = words ? amount_in_words(low) : std::nullopt;
    const QString in_words_label = QStringLiteral("Сумма прописью");
    if (total || vat || discount || charge || paid) {
        const Kind k = vat && said != TotalKind::gross ? Kind::vat
                       : discount                       ? Kind::discount
                       : charge                         ? Kind::charge
                       : paid                           ? Kind::paid
                                                        : Kind::total;
        const TotalKind as_total = k == Kind::vat ? TotalKind::vat : said;
        if (in_words) out.push_back({{k, *in_words, k == Kind::total ? in_words_label : label_of(line, a.first_at)}, as_total, true});
        else if (a.last) out.push_back({{k, *a.last, label_of(line, a.first_at)}, as_total});
        // the words on a line of their own, their amount on the next
        else pending = TextFigure{{k, Decimal(0), label_of(line, line.size())}, as_total};
    } else if (in_words) {
        out.push_back({{Kind::total, *in_words, in_words_label}, TotalKind::plain, true});
    }
}

}  // namespace

std::vector<TextFigure> text_figures(const QString& text, NumberForm form, bool split_kopecks) {
    std::vector<TextFigure> out;
    std::optional<TextFigure> pending;  // a line of words whose amount may stand on the next
    for (QStringView line_view : QStringView(text).split(u'\n')) {
        if (line_view.size() > FIGURE_LINE_MAX || trim(line_view.toString()).isEmpty()) continue;
        QString line = kopecks_joined(line_view.toString());
        if (split_kopecks) line.replace(SPLIT_KOPECKS, QStringLiteral("\\1,\\2"));
        if (pending) {
            TextFigure f = *std::exchange(pending, std::nullopt);
            if (const Amounts a = amounts_of(line, form); amount_alone(line, a)) {
                f.figure.value = *a.last;
                out.push_back(std::move(f));
                continue;
            }
        }
        if (!may_hold_figure(line)) continue;
        const std::vector<MoneyAmount> amounts = money_amounts(line, form);
        // a sum in words is the line's one figure: the digits among its words are its kopecks
        const bool words = line.contains(QStringLiteral("рубл"), Qt::CaseInsensitive);
        const std::vector<Part> parts =
            words || amounts.size() < 2 ? std::vector<Part>{{line, amounts}} : parts_of(line, amounts);
        for (const Part& p : parts) figures_of_part(p, out, pending);
    }
    return out;
}

std::vector<TotalFigure> totals_of(const std::vector<TextFigure>& figures) {
    std::vector<TotalFigure> out;
    for (const TextFigure& t : figures) {
        const StatedFigure& f = t.figure;
        if ((f.kind != Kind::total && f.kind != Kind::vat) || t.in_words) continue;
        const Decimal value = f.value.copy_abs();
        if (value.is_zero() || !is_amount(value)) continue;
        out.push_back({value, t.said});
    }
    keep_last_figures(out);
    return out;
}

std::vector<StatedFigure> stated_figures(const std::vector<TextFigure>& text, const std::vector<TotalFigure>& table_totals) {
    Figures out;
    for (const TextFigure& t : text) out.add(t.figure);
    for (const TotalFigure& t : table_totals)
        out.add({t.kind == TotalKind::vat ? Kind::vat : Kind::total, t.value,
                  t.kind == TotalKind::vat ? QStringLiteral("НДС") : QStringLiteral("Итого"), std::nullopt, t.table});
    return out.take();
}

}  // namespace malvek
