#include "app/importer/parse_internals.h"

#include <QSet>

#include <algorithm>
#include <map>

#include "app/base/text.h"

namespace malvek {

namespace {

// Cyrillic letters that look like Latin ones, and their Latin partners.
constexpr char16_t LOOK_FROM[] = u"авекмнорстух";
constexpr char16_t LOOK_TO[] = u"abekmhopctyx";

constexpr char16_t KEY_SEPARATORS[] = u"-_./\\";

// split_name
const QRegularExpression BRANDLIKE = rx_whole(QStringLiteral("[A-ZА-ЯЁ0-9&\\-. ]{2,30}"));
// Brand, article[, further article] and the name: «XYZ, AB123 Фильтр», as the pattern
// "^\s*([^,\n]{1,40}),\s*([^\s,]*\d[^\s,]*)(?:,\s*([^\s,]*\d[^\s,]*))?\s+(.+)$" reads it (dot
// matching line breaks). A comma between two digits is a decimal comma («0,5 л»): it neither ends
// the brand nor separates the articles. The brand runs to the first other comma and each article
// to the next white space or such comma, so the pattern has one reading, taken here in one pass
// (a pattern engine would keep a frame for every character of a long run).
struct NameMatch {
    QString brand, article;
    std::optional<QString> alt;
    QString rest;
};

constexpr qsizetype BRAND_MOST = 40;

bool decimal_comma(const QString& s, qsizetype i) {
    return s[i] == u',' && i > 0 && i + 1 < s.size() && s[i - 1].isDigit() && s[i + 1].isDigit();
}

qsizetype skip_space(const QString& s, qsizetype i) {
    while (i < s.size() && is_space(s[i].unicode())) ++i;
    return i;
}

// The run of an article from i: its end, when it holds a digit, else none.
std::optional<qsizetype> article_run(const QString& s, qsizetype i) {
    bool digit = false;
    qsizetype e = i;
    for (; e < s.size() && !is_space(s[e].unicode()) && (s[e] != u',' || decimal_comma(s, e)); ++e)
        digit = digit || s[e].isDigit();
    if (!digit) return std::nullopt;
    return e;
}

std::optional<NameMatch> match_name_pattern(const QString& s) {
    const qsizetype b = skip_space(s, 0);
    qsizetype c = b;
    while (c < s.size() && c - b <= BRAND_MOST && s[c] != u'\n' && (s[c] != u',' || decimal_comma(s, c))) ++c;
    if (c == b || c - b > BRAND_MOST || c >= s.size() || s[c] != u',') return std::nullopt;
    const qsizetype r1 = skip_space(s, c + 1);
    const auto e1 = article_run(s, r1);
    if (!e1 || *e1 >= s.size()) return std::nullopt;
    NameMatch m{s.mid(b, c - b), s.mid(r1, *e1 - r1), std::nullopt, {}};
    qsizetype tail = *e1;
    if (s[tail] == u',') {
        const qsizetype r2 = skip_space(s, tail + 1);
        const auto e2 = article_run(s, r2);
        if (!e2) return std::nullopt;
        m.alt = s.mid(r2, *e2 - r2);
        tail = *e2;
    }
    const qsizetype rest = skip_space(s, tail);
    if (rest == tail || rest >= s.size()) return std::nullopt;
    m.rest = s.mid(rest);
    return m;
}
// What the name pattern took for an article and a name may be a pack size: «…, 0,5 л», «…, 4 шт»,
// «…, 1л канистра». Such a name is kept whole.
const QRegularExpression ONLY_UNIT = rx_whole(UNIT_OF_MEASURE + QStringLiteral("\\.?"), true);
const QRegularExpression PLAIN_NUMBER = rx_whole(QStringLiteral("\\d+(?:[.,]\\d+)?"));
const QRegularExpression NUMBER_WITH_UNIT = rx_whole(QStringLiteral("\\d+(?:[.,]\\d+)?") + UNIT_OF_MEASURE + QStringLiteral("\\.?"), true);
const QRegularExpression UNIT_FIRST = rx(QStringLiteral("^") + UNIT_OF_MEASURE + QStringLiteral("\\.?(?![\\w\\-])"), true);

bool is_pack_size(const NameMatch& m) {
    const QString rest = trim(m.rest);
    if (found(ONLY_UNIT, rest) || found(NUMBER_WITH_UNIT, m.article)) return true;
    return !m.alt && found(PLAIN_NUMBER, m.article) && found(UNIT_FIRST, rest);
}

// A technical figure is a short number with its unit glued on, whatever the unit: «12V», «55W»,
// «60/55W», «60Ач», «1,5мм», «100mAh». A unit written apart after a number is a short word of
// letters alone («60 Ач», «12 В») or one of the units of measure.
const QRegularExpression FIGURE = rx_whole(QStringLiteral("\\d{1,4}(?:[.,/]\\d+)*\\p{L}{1,4}\\.?"));
constexpr qsizetype FIGURE_MOST = 64;  // no figure is longer
const QRegularExpression UNIT_WORD_FIRST =
    rx(QStringLiteral("^(?:\\p{L}{1,3}|") + UNIT_OF_MEASURE + QStringLiteral(")\\.?(?![\\w\\-])"), true);
bool is_figure(const QString& run) { return run.size() <= FIGURE_MOST && found(FIGURE, run); }
// A size written with «/», «x», «х», «*» or «×» between its figures: a tyre's «195/65», a wheel's
// «7,5x17» and «5x112», a thread's «М14х1,5», a pipe's «3/8"». It belongs to the name.
const QRegularExpression SIZE = rx_whole(QStringLiteral(
    "[MМmм]?\\d+(?:[.,]\\d+)?(?:[/xхXХ*×]\\d+(?:[.,]\\d+)?)+(?:\"|”|″|'')?"));
bool is_size(const QString& run) { return run.size() <= FIGURE_MOST && found(SIZE, run); }
// The digits an article made of digits alone has at least: fewer are a count, a size or a year.
constexpr int ARTICLE_DIGITS_MIN = 5;

// Whether what the comma rule took for an article looks like one: letters and digits mixed, or a
// long run of digits, and no unit after a number.
bool looks_like_article(const QString& run, const QString& rest) {
    if (is_figure(run) || is_size(run)) return false;
    int digits = 0;
    bool letter = false;
    for (const QChar c : run) {
        digits += c.isDigit();
        letter = letter || c.isLetter();
    }
    if (letter) return true;
    return digits >= ARTICLE_DIGITS_MIN && !found(UNIT_WORD_FIRST, rest);
}

// What the comma rule found: an article and not a pack size or a technical figure.
bool is_comma_article(const NameMatch& m) {
    if (is_pack_size(m) || !looks_like_article(m.article, trim(m.rest))) return false;
    return !m.alt || !(is_figure(*m.alt) || is_size(*m.alt));
}

// An article the name itself marks: «(арт. 0 986 452 041)», «арт. BKR6E», «артикул: 5W40-4L».
// Within brackets it runs to the closing one; at the end of the name, digits in groups («33652 01»)
// or a few capitals and a run with a digit («TORRO 16-27/9») run to its end; else it is one run holding a digit, digits in
// groups of three after the first («0 986 452 041»), or a few letters and a run of digits
// («KL 228», «W 712/95»). A run is taken whole and is not longer than
// an article is, so that a line of many marks is read in one pass.
const QString ARTICLE_MARK = QStringLiteral("(?<!\\w)(?:арт(?:икул)?|art)(?!\\w)\\.?\\s*(?:[:№#]\\s*)?");
const QRegularExpression MARKED_IN_BRACKETS = rx(QStringLiteral("\\(\\s*") + ARTICLE_MARK + QStringLiteral("([^()]*+)\\)"), true);
const QRegularExpression MARKED = rx(ARTICLE_MARK + QStringLiteral("(\\d+(?:\\s\\d{2,4}){1,4}(?=\\s*$)|(?-i:[A-Z]{1,5})\\s\\d[^\\s,;()]{0,60}+(?=\\s*$)|"
                                                                   "\\d+(?:\\s\\d{3}){1,10}(?![^\\s,;()])|"
                                                                   "\\p{L}{1,4}\\s\\d[^\\s,;()]{0,60}+(?![^\\s,;()])|"
                                                                   "(?=[^\\s,;()]{0,63}\\d)[^\\s,;()]{1,64}+(?![^\\s,;()]))"),
                                     true);
// What taking the marked article out may leave: empty brackets, a comma before a closing one.
const QRegularExpression EMPTY_BRACKETS = rx(QStringLiteral("\\(\\s?[,;]?\\s?\\)"));
const QRegularExpression COMMA_BEFORE_CLOSING = rx(QStringLiteral("\\s?[,;]\\s?\\)"));
const QRegularExpression SPACE_BEFORE_COMMA = rx(QStringLiteral("\\s(?=[,;])"));

bool has_word_char(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'_'; });
}

// The first article marked within brackets that holds a letter or a digit.
QRegularExpressionMatch marked_in_brackets(const QString& line) {
    if (!line.contains(u'(')) return {};
    for (auto it = MARKED_IN_BRACKETS.globalMatch(line); it.hasNext();) {
        auto m = it.next();
        if (has_word_char(m.capturedView(1))) return m;
    }
    return {};
}

// Whether the text holds «рт» or «rt» in any letter case, as every mark of an article does: most
// names do not, and are passed over without a pattern being tried.
bool may_mark_article(const QString& text) {
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t c = lower_letter(text[i].unicode());
        if (c != u'т' && c != u't') continue;
        const char16_t b = lower_letter(text[i - 1].unicode());
        if (b == u'р' || b == u'r') return true;
    }
    return false;
}

// Takes the first article marked in the lines out of them; empty when there is none. Its white
// space goes, as the article key drops it.
QString take_marked_article(QStringList& lines) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString& line = lines[i];
        if (!may_mark_article(line)) continue;
        auto m = marked_in_brackets(line);
        if (!m.hasMatch()) m = MARKED.match(line);
        if (!m.hasMatch()) continue;
        QString article = m.captured(1);
        article.removeIf([](QChar c) { return is_space(c.unicode()); });
        // squeezed first: the tidying patterns then meet no run of white space
        line = squeeze_ws(line.left(m.capturedStart(0)) + u' ' + line.mid(m.capturedEnd(0)));
        line.replace(EMPTY_BRACKETS, QStringLiteral(" "))
            .replace(COMMA_BEFORE_CLOSING, QStringLiteral(")"))
            .replace(SPACE_BEFORE_COMMA, QString());
        line = trim(squeeze_ws(line));
        if (line.isEmpty()) lines.removeAt(i);
        return article;
    }
    return {};
}

// A name that a cell wrapped after a hyphen («MANN-» over «FILTER») is one word again; a name
// wrapped at a space stays two lines, joined later with a space.
void join_hyphen_wraps(QStringList& lines) {
    QStringList out;
    out.reserve(lines.size());
    for (QString& l : lines) {
        if (!out.isEmpty()) {
            const QString& p = out.back();
            if (p.size() >= 2 && p.back() == u'-' && p[p.size() - 2].isLetterOrNumber() && l.front().isLetterOrNumber()) {
                out.back() += l;
                continue;
            }
        }
        out << std::move(l);
    }
    lines = std::move(out);
}


// The lines of a name cell that say what they hold: «Арт.: KN 123/4», «Артикул: …» and «Код: …»
// give an article as written, spaces and all; «Произв.: …», «Производитель: …» and «Бренд: …» the
// brand.
const QRegularExpression ARTICLE_LINE = rx(QStringLiteral("(артикул|арт\\.?|код)\\s*:\\s*(\\S.*)"), true);
const QRegularExpression BRAND_LINE = rx(QStringLiteral("(?:производитель|произв\\.?|бренд)\\s*:\\s*(\\S.*)"), true);

struct LabelledLines {
    QString article, code, brand;
};

// Takes the labelled lines out of the lines of the name, the first of each kind giving its value.
LabelledLines take_labelled_lines(QStringList& lines) {
    LabelledLines got;
    lines.removeIf([&](const QString& l) {
        if (const auto a = match_at_start(ARTICLE_LINE, l); a.hasMatch()) {
            QString& to = a.capturedView(1).startsWith(u'к', Qt::CaseInsensitive) ? got.code : got.article;
            if (to.isEmpty()) to = without_text_mark(trim(a.captured(2)));
            return true;
        }
        if (const auto b = match_at_start(BRAND_LINE, l); b.hasMatch()) {
            if (got.brand.isEmpty()) got.brand = trim(b.captured(1));
            return true;
        }
        return false;
    });
    return got;
}

const QRegularExpression SERVICE_AT = rx(QStringLiteral("@[!@#*]+"));
const QRegularExpression BRACKETED = rx(QStringLiteral("\\[([^\\]]{1,30})\\]"));
const QRegularExpression HASH_TAG = rx(QStringLiteral("#\\S+"));

constexpr int MAX_SPACED_TOKENS = 5;
constexpr qsizetype ARTICLE_MOST = 64;

// The text without white space at its ends, sharing the text when there is none.
QString trimmed(const QString& text) {
    if (!text.isEmpty() && !is_space(text.front().unicode()) && !is_space(text.back().unicode())) return text;
    return trim(text);
}

QStringList trimmed_lines(const QString& cell) {
    QStringList out;
    const QStringList pieces = cell.contains(u'\n') ? cell.split(u'\n') : QStringList{cell};
    for (const QString& piece : pieces) {
        const QString t = trimmed(piece);
        if (!t.isEmpty()) out << t;
    }
    return out;
}

QString joined(const std::vector<QStringView>& tokens, std::size_t from, std::size_t to, QString out = {}) {
    for (std::size_t i = from; i < to; ++i) {
        if (!out.isEmpty()) out += u' ';
        out += tokens[i];
    }
    return out;
}

// Strips every character of `chars` from both ends.
QString strip_chars(const QString& text, const QString& chars) {
    qsizetype b = 0, e = text.size();
    while (b < e && chars.contains(text[b])) ++b;
    while (e > b && chars.contains(text[e - 1])) --e;
    return b == 0 && e == text.size() ? text : text.mid(b, e - b);
}

// Finds the article written with spaces at the start of the first line («1 AB23 CD Фильтр»). A key of
// glued texts is the keys glued, so each token's key is added once, and only while the glued key is
// no longer than the article's.
void cut_spaced_article(QStringList& lines, const QString& key, QStringList& alts) {
    const QString first = lines[0];
    const std::vector<QStringView> tokens = split_ws_views(first);
    const std::size_t most = std::min<std::size_t>(MAX_SPACED_TOKENS, tokens.size());
    QStringList candidates{QString()};
    if (!alts.isEmpty()) candidates << alts[0];
    for (const QString& c : candidates) {
        QString glued = _n(c);
        for (std::size_t k = 1; k <= most && glued.size() <= key.size(); ++k) {
            append_key(glued, tokens[k - 1]);
            if (glued != key) continue;
            if (!c.isEmpty()) alts[0] = joined(tokens, 0, k, c);
            lines[0] = joined(tokens, k, tokens.size());
            return;
        }
    }
}

// _n(text) == key, without building the text's key when each of its letters lowers to one.
bool has_key(QStringView text, const QString& key) {
    qsizetype n = 0;
    for (const QChar ch : text) {
        if (ch.isSurrogate() || ch.unicode() == 0x130) return _n(text.toString()) == key;
        char16_t c = lower_letter(ch.unicode());
        if (is_key_junk(c)) continue;
        if (const char16_t* look = std::char_traits<char16_t>::find(LOOK_FROM, 12, c)) c = LOOK_TO[look - LOOK_FROM];
        if (n >= key.size() || key[n] != c) return false;
        ++n;
    }
    return n == key.size();
}

// A brand as catalogues print it before the article: a word or two of Latin capitals.
const QRegularExpression LATIN_BRAND = rx_whole(QStringLiteral("[A-Z][A-Z&\\-]{1,19}(?: [A-Z][A-Z&\\-]{1,19})?"));
// Digits in groups an article is written in («100 136 0003»), or a few letters before them («KL 228»).
const QRegularExpression GROUPED_ARTICLE = rx_whole(QStringLiteral("(?:\\d{2,}(?: \\d{2,}){1,4}|\\p{L}{1,4} \\d[\\w./\\-]*)"));

// What the words of an article look like, whatever stands around them: letters and digits mixed, or
// a long run of digits, and never a size, a figure with its unit or a pack.
bool article_like(const QString& run, int digits_min) {
    if (run.isEmpty() || run.size() > ARTICLE_MOST || is_figure(run) || is_size(run)) return false;
    if (found(NUMBER_WITH_UNIT, run)) return false;
    int digits = 0;
    bool letter = false;
    for (const QChar c : run) {
        if (c.isDigit()) ++digits;
        else if (c.isLetter()) letter = true;
        else if (!QStringView(u"-./").contains(c)) return false;
    }
    return digits > 0 && (letter || digits >= digits_min);
}

// An article the name writes without a mark, in the places catalogues put it: in brackets at its
// end («Болт колёсный М14х1,5 (WB-14152)»), or after the brand at its start («GATES 3225-00080
// Шланг топливный»). The name keeps the rest.
void take_written_article(QString& line, NameParts& out) {
    if (line.endsWith(u')')) {
        const qsizetype open = line.lastIndexOf(u'(');
        const QString inner = open > 0 ? trim(line.mid(open + 1, line.size() - open - 2)) : QString();
        const bool grouped = found(GROUPED_ARTICLE, inner);
        if (!inner.isEmpty() && (grouped || article_like(inner, ARTICLE_DIGITS_MIN))) {
            out.article = inner;
            line = trim(line.left(open));
            return;
        }
    }
    if (line.isEmpty() || line.front().unicode() < u'A' || line.front().unicode() > u'Z') return;
    const std::vector<QStringView> words = split_ws_views(line);
    for (std::size_t k = 1; k <= 2 && k + 1 < words.size(); ++k) {
        const QString brand = joined(words, 0, k);
        const QString run = words[k].toString();
        if (!found(LATIN_BRAND, brand) || !article_like(run, ARTICLE_DIGITS_MIN) || !words[k + 1].front().isLetter())
            continue;
        if (std::none_of(run.begin(), run.end(), [](QChar c) { return c.isDigit(); })) continue;
        // the brand the row gives of its own is the whole brand: a few capitals after it begin the
        // article («SKF» beside «SKF VKPC 88618 Насос»)
        const QStringView second = k == 2 ? words[1] : QStringView();
        if (k == 2 && !out.brand.isEmpty() && second.size() <= 5 && _n(words[0].toString()) == _n(out.brand) &&
            std::all_of(second.begin(), second.end(), [](QChar c) { return c.unicode() >= u'A' && c.unicode() <= u'Z'; }))
            out.article = second.toString() + u' ' + run;
        else {
            if (out.brand.isEmpty()) out.brand = brand;
            out.article = run;
        }
        line = joined(words, k + 1, words.size());
        return;
    }
}

}  // namespace

// _n drops what this class takes; is_key_junk is the same test, character by character, as the key is
// taken many times for every goods row.
const QRegularExpression KEY_JUNK = rx(QStringLiteral("[\\s\\-_./\\\\]"));

bool is_key_junk(char32_t c) {
    return is_space(c) || (c < 0x80 && std::char_traits<char16_t>::find(KEY_SEPARATORS, 5, char16_t(c)));
}

void append_key(QString& key, QStringView text) {
    const QString lower = lowered(text.toString());
    key.reserve(key.size() + lower.size());
    for (const QChar ch : lower) {
        const char16_t c = ch.unicode();
        if (is_key_junk(c)) continue;
        const char16_t* look = std::char_traits<char16_t>::find(LOOK_FROM, 12, c);
        key += look ? QChar(LOOK_TO[look - LOOK_FROM]) : ch;
    }
}

QString _n(const QString& text) {
    QString key;
    append_key(key, text);
    return key;
}

QString without_text_mark(const QString& cell) {
    if (cell.isEmpty() || cell.front() != u'\'' || cell.indexOf(u'\'', 1) >= 0) return cell;
    return cell.mid(1);
}

NameParts split_name(const QString& name_cell_as_read, const QString& article_cell, const QString& brand_cell,
                     bool brand_by_comma) {
    const QString name_cell = without_text_mark(trim(name_cell_as_read));
    QStringList lines = trimmed_lines(name_cell);
    if (lines.size() > 1) join_hyphen_wraps(lines);
    // a brand wrapped in its cell reads as one line, as a name does («HC-» over «CARGO»)
    QStringList brand_lines = trimmed_lines(without_text_mark(trim(brand_cell)));
    if (brand_lines.size() > 1) join_hyphen_wraps(brand_lines);
    NameParts out{QString(), QString(), {}, brand_lines.join(u' ')};

    const QStringList parts = trimmed_lines(without_text_mark(trim(article_cell)));
    if (!parts.isEmpty()) {
        const QString glued = parts.join(QString());
        // looked for only as long as an article is: a search for a long text can cost its length
        // for every character of the name
        const bool wrapped = parts.size() >= 2 && glued.size() <= ARTICLE_MOST && _n(name_cell).contains(_n(glued));
        out.article = wrapped ? glued : parts.join(u' ');
    }

    if (lines.size() > 1) {
        const LabelledLines labelled = take_labelled_lines(lines);
        for (const QString& a : {labelled.article, labelled.code}) {
            if (a.isEmpty()) continue;
            if (out.article.isEmpty()) out.article = a;
            else if (_n(a) != _n(out.article) && out.alt_articles.isEmpty()) out.alt_articles << a;
        }
        if (out.brand.isEmpty()) out.brand = labelled.brand;
    }

    if (const QString marked = take_marked_article(lines); !marked.isEmpty()) {
        if (out.article.isEmpty()) out.article = marked;
        else if (_n(marked) != _n(out.article) && out.alt_articles.isEmpty()) out.alt_articles << marked;
    }

    if (out.article.isEmpty()) {
        const auto m = match_name_pattern(lines.join(u' '));
        // unless told that names begin with a brand, what stands before a comma is one only when
        // the row's brand column or label gives it, or it is written as brands are
        const auto brand_first = [&] {
            const QString b = trim(m->brand);
            return brand_by_comma || found(BRANDLIKE, b) || (!out.brand.isEmpty() && _n(b) == _n(out.brand));
        };
        if (m && is_comma_article(*m) && brand_first()) {
            if (out.brand.isEmpty()) out.brand = trim(m->brand);
            out.article = trim(m->article);
            if (m->alt) out.alt_articles << trim(*m->alt);
            lines = QStringList{trim(m->rest)};
        }
    }
    if (out.article.isEmpty() && lines.size() == 1) take_written_article(lines[0], out);

    const QString key = _n(out.article);
    if (!out.article.isEmpty() && !lines.isEmpty()) cut_spaced_article(lines, key, out.alt_articles);

    if (!out.article.isEmpty() && lines.size() >= 3 && has_key(lines[1], key) && found(BRANDLIKE, lines[0])) {
        if (out.brand.isEmpty()) out.brand = lines[0];
        lines = lines.mid(2);
    }

    lines.removeIf([&](const QString& l) { return has_key(l, key); });

    QString text = lines.join(u' ');
    if (text.contains(u'@')) text.replace(SERVICE_AT, QStringLiteral(" "));
    const auto bracket = text.contains(u'[') ? BRACKETED.match(text) : QRegularExpressionMatch();
    if (bracket.hasMatch()) {
        if (out.brand.isEmpty()) out.brand = trim(bracket.captured(1));
        text.replace(bracket.captured(0), QStringLiteral(" "));
    }
    if (text.contains(u'#')) text.replace(HASH_TAG, QStringLiteral(" "));
    if (!out.article.isEmpty()) {
        std::vector<QStringView> kept;
        for (QStringView t : split_ws_views(text))
            if (!has_key(t, key)) kept.push_back(t);
        text = joined(kept, 0, kept.size());
    }
    if (!out.brand.isEmpty() && lowered(text).startsWith(lowered(out.brand) + u' ')) text = text.mid(out.brand.size());
    text = strip_chars(squeeze_ws(text), QStringLiteral(" ,;/-"));

    if (!text.isEmpty()) out.name = text;
    else if (const QString kept = lines.join(u' '); !kept.isEmpty()) out.name = kept;
    else out.name = trim(name_cell);
    return out;
}

}  // namespace malvek

namespace malvek {

namespace {

// ---- the place where a table's names write their articles ----

struct Tok {
    QString text;  // without a comma or semicolon at its end
    bool comma = false;
};

std::vector<Tok> tokens_of(const QString& name) {
    std::vector<Tok> out;
    for (QStringView v : split_ws_views(name)) {
        Tok t{v.toString()};
        while (!t.text.isEmpty() && (t.text.back() == u',' || t.text.back() == u';')) {
            t.text.chop(1);
            t.comma = true;
        }
        if (!t.text.isEmpty()) out.push_back(std::move(t));
        else if (!out.empty()) out.back().comma = true;
    }
    return out;
}

bool any_lower(const QString& t) { return std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLower(); }); }
bool any_digit(const QString& t) { return std::any_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }); }
bool all_digits(const QString& t) { return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }); }
// A few Latin capitals standing before an article's digits («W 712/95», «KL 228»).
constexpr qsizetype PREFIX_MOST = 5;
bool latin_prefix(const QString& t, qsizetype most) {
    return t.size() <= most && std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() >= u'A' && c.unicode() <= u'Z'; });
}
// A word as brands are written: capitals («MEYLE», «MANN-FILTER», «ЛУКОЙЛ») or a Latin word with its
// capital («Denso»).
bool caps_word(const QString& t) {
    if (t.size() < 2 || any_digit(t)) return false;
    if (any_lower(t))
        return t.front().unicode() >= u'A' && t.front().unicode() <= u'Z' &&
               std::all_of(t.begin() + 1, t.end(), [](QChar c) { return c.unicode() >= u'a' && c.unicode() <= u'z'; });
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c.isLetter() || c == u'-' || c == u'&' || c == u'.'; }) &&
           std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLetter(); });
}
// What may be a piece of an article: a digit in it, no small letter (units, words) and no decimal
// comma («57,1»).
bool code_piece(const QString& t) { return any_digit(t) && !any_lower(t) && !t.contains(u',') && !t.contains(u'°'); }

enum class Place { head, tail, bracket };

struct Found {
    qsizetype from = 0, to = 0;  // the article's tokens
    qsizetype brand_from = 0;    // the brand's tokens run from here to the article (head: from 0)
    QString article, brand;
    bool branded = false;
    QString alt{};  // the article with the brand's last word, where that may be its start
};

QString glue(const std::vector<Tok>& t, qsizetype from, qsizetype to) {
    QString out;
    for (qsizetype i = from; i < to; ++i) {
        if (!out.isEmpty()) out += u' ';
        out += t[size_t(i)].text;
    }
    return out;
}

// A date («от 24.01.2026») names a document, never goods.
const QRegularExpression DATE = rx_whole(QStringLiteral("(?:0?[1-9]|[12]\\d|3[01])\\.(?:0?[1-9]|1[0-2])\\.(?:19|20)\\d\\d"));
bool is_date(const QString& run) { return run.size() >= 6 && run.size() <= 10 && run[0].isDigit() && run.contains(u'.') && found(DATE, run); }

// An article no other reading explains, as long as articles are: «H7» or «R16» may be a type.
constexpr qsizetype CLEAR_KEY_MIN = 5;
bool clear_article(const QString& run) {
    if (_n(run).size() < CLEAR_KEY_MIN || is_figure(run) || is_size(run)) return false;
    return article_like(QString(run).remove(u' '), ARTICLE_DIGITS_MIN) || found(GROUPED_ARTICLE, run) ||
           (run.contains(u' ') && article_like(run.section(u' ', -1), ARTICLE_DIGITS_MIN));
}

// The article's start, with the digit groups and the few capitals written before its last piece.
qsizetype extend_left(const std::vector<Tok>& t, qsizetype last, qsizetype floor, bool branded) {
    qsizetype s = last;
    if (all_digits(t[size_t(last)].text))
        while (s - 1 >= floor && last - s < 4 && all_digits(t[size_t(s - 1)].text) && !t[size_t(s - 1)].comma) --s;
    if (s - 1 >= floor && !t[size_t(s - 1)].comma && t[size_t(s)].text.front().isDigit() &&
        latin_prefix(t[size_t(s - 1)].text, branded ? 2 : 5))
        --s;
    return s;
}

// The brand's words before `at`: capitals, at most three, leaving `floor` words before them.
// A word's alphabet: 1 Latin, 2 Cyrillic, 0 none (digits and signs) or both.
int alphabet_of(const QString& w) {
    int a = 0;
    for (QChar c : w) {
        const char16_t u = c.unicode();
        const int here = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ? 1 : (u >= 0x0400 && u <= 0x04FF) ? 2 : 0;
        if (here && a && here != a) return 0;
        if (here) a = here;
    }
    return a;
}

// A brand of several words is written in one alphabet: «ГРМ» before «FEBI BILSTEIN» is the name's.
qsizetype brand_start(const std::vector<Tok>& t, qsizetype at, qsizetype floor) {
    qsizetype b = at;
    int alphabet = 0;
    while (b - 1 >= floor && at - b < 3 && caps_word(t[size_t(b - 1)].text) && (b == at || !t[size_t(b - 1)].comma)) {
        const int a = alphabet_of(t[size_t(b - 1)].text);
        if (a && alphabet && a != alphabet) break;
        if (a) alphabet = a;
        --b;
    }
    return b;
}

std::optional<Found> find_at(const std::vector<Tok>& t, Place p, bool branded) {
    const qsizetype n = qsizetype(t.size());
    if (n < 2) return std::nullopt;
    Found f;
    if (p == Place::bracket) {
        const QString& last = t.back().text;
        if (!last.endsWith(u')')) return std::nullopt;
        qsizetype open = n - 1;
        while (open >= 0 && !t[size_t(open)].text.startsWith(u'(')) --open;
        if (open < 1) return std::nullopt;
        const QString whole = glue(t, open, n);
        const QString inner = trim(whole.mid(1, whole.size() - 2));
        if (inner.isEmpty() || !any_digit(inner) || any_lower(inner) || inner.contains(u',') || is_size(inner))
            return std::nullopt;
        f.from = open;
        f.to = n;
        f.article = inner;
        f.brand_from = brand_start(t, open, 1);
        f.branded = f.brand_from < open;
        if (f.branded) f.brand = glue(t, f.brand_from, open);
        return f;
    }
    if (p == Place::tail) {
        // what brackets close at the end is read as brackets are, without them
        if (t.back().text.endsWith(u')')) return find_at(t, Place::bracket, branded);
        const qsizetype last = n - 1;
        if (!code_piece(t[size_t(last)].text) || t[size_t(last - 1)].comma) return std::nullopt;
        const qsizetype s = extend_left(t, last, 1, branded);
        const QString run = glue(t, s, n);
        if (is_size(run) || (s == last && (is_figure(run) || is_date(run)))) return std::nullopt;
        f.from = s;
        f.to = n;
        f.article = run;
        f.brand_from = brand_start(t, s, 1);
        f.branded = f.brand_from < s;
        if (f.branded) f.brand = glue(t, f.brand_from, s);
        if (f.branded && latin_prefix(t[size_t(s - 1)].text, 5) && t[size_t(s)].text.front().isDigit())
            f.alt = glue(t, s - 1, n);
        return f;
    }
    // head: the words before the first one with a small letter
    qsizetype e = 0;
    while (e < n && !any_lower(t[size_t(e)].text)) ++e;
    if (e == 0 || e == n) return std::nullopt;
    qsizetype d = 0;
    while (d < e && !any_digit(t[size_t(d)].text)) ++d;
    if (d == e || !code_piece(t[size_t(e - 1)].text)) return std::nullopt;
    for (qsizetype i = d; i < e; ++i)
        if (!code_piece(t[size_t(i)].text) && !latin_prefix(t[size_t(i)].text, 5)) return std::nullopt;
    qsizetype s = d;
    // a comma closes the brand: the capitals after it, before the digits, begin the article
    qsizetype comma = -1;
    for (qsizetype i = 0; i < d; ++i)
        if (t[size_t(i)].comma) comma = i;
    const bool closed = comma >= 0 && std::all_of(t.begin() + comma + 1, t.begin() + d, [](const Tok& k) { return latin_prefix(k.text, 5); });
    if (closed) s = comma + 1;
    else if (s >= 1 && !t[size_t(s - 1)].comma && t[size_t(s)].text.front().isDigit() && latin_prefix(t[size_t(s - 1)].text, branded ? 2 : 5) &&
             (!branded || s >= 2))
        --s;
    for (qsizetype i = 0; i < s; ++i)
        if (!caps_word(t[size_t(i)].text)) return std::nullopt;
    const QString run = glue(t, s, e);
    if (is_size(run) || (s == e - 1 && (is_figure(run) || is_date(run)))) return std::nullopt;
    f.from = s;
    f.to = e;
    f.article = run;
    f.brand_from = 0;
    f.branded = s > 0;
    if (f.branded) f.brand = glue(t, 0, s);
    if (!closed && f.branded && s >= 2 && latin_prefix(t[size_t(s - 1)].text, 5) && t[size_t(s)].text.front().isDigit())
        f.alt = glue(t, s - 1, e);
    return f;
}

QString rest_of(const std::vector<Tok>& t, const Found& f) {
    QString out;
    for (qsizetype i = 0; i < qsizetype(t.size()); ++i) {
        if (i >= std::min(f.from, f.brand_from) && i < f.to) continue;
        if (!out.isEmpty()) out += u' ';
        out += t[size_t(i)].text;
        if (t[size_t(i)].comma && i + 1 < qsizetype(t.size())) out += u',';
    }
    return strip_chars(out, QStringLiteral(" ,;/-"));
}

// The brand the row gives of its own (its cell, its label) is the whole brand: the capitals the name
// writes after it begin the article («SKF» beside «Насос водяной SKF VKPC 88618»).
void own_brand_whole(const std::vector<Tok>& t, const QString& brand, Found& cut) {
    const qsizetype words = brand.count(u' ') + 1;  // a doubled space fails the key below, as it should
    const qsizetype at = cut.brand_from + words;
    if (at + 1 != cut.from || !latin_prefix(t[size_t(at)].text, PREFIX_MOST) || _n(glue(t, cut.brand_from, at)) != _n(brand)) return;
    cut.from = at;
    cut.article = glue(t, at, cut.to);
    cut.brand = brand;
    cut.alt.clear();
}

}  // namespace

// The numbers of the rows written before the names, as a PDF reads a narrow number column into
// the name's: «1 Фильтр», «2 Свеча» counting up. Taken off when most of the names begin so.
void drop_row_numbers(std::vector<ParsedLine>& lines) {
    int expected = 1, counted = 0;
    for (const ParsedLine& l : lines) {
        const qsizetype sp = l.name.indexOf(u' ');
        if (sp > 0 && l.name.left(sp) == QString::number(expected)) ++counted, ++expected;
    }
    if (counted < 2 || counted * 5 < int(lines.size()) * 3) return;
    expected = 1;
    for (ParsedLine& l : lines) {
        const qsizetype sp = l.name.indexOf(u' ');
        if (sp > 0 && l.name.left(sp) == QString::number(expected)) {
            l.name = trim(l.name.mid(sp + 1));
            ++expected;
        }
    }
}

void read_articles_in_names(std::vector<ParsedLine>& lines) {
    if (lines.empty()) return;
    // Where the article came from: the name (the row's own split found it there) or another cell.
    struct Seen {
        bool from_name = false;
        std::vector<Tok> tokens;
    };
    std::vector<Seen> seen(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine& l = lines[i];
        const QString raw = l.raw_name.isEmpty() ? l.name : l.raw_name;
        seen[i].from_name = !l.article.isEmpty() && _n(raw).contains(_n(l.article)) && !_n(l.name).contains(_n(l.article));
        seen[i].tokens = tokens_of(seen[i].from_name ? raw : l.name);
    }
    // The place most names write an article at, one of them clearly: the names of one table write
    // theirs alike, so the others are read there too.
    // lines without a price where others carry one (a kit's parts the table did not tell) say
    // nothing of where the goods write their articles
    const auto priced = [](const ParsedLine& l) { return l.price_net || l.price_gross || l.sum_net || l.sum_gross; };
    const bool any_priced = std::any_of(lines.begin(), lines.end(), priced);
    std::vector<char> told(lines.size());
    int n = 0;
    for (size_t i = 0; i < lines.size(); ++i) n += (told[i] = !lines[i].left_out && (!any_priced || priced(lines[i])));
    std::optional<Place> place;
    int best = 0;
    std::vector<std::optional<Found>> at(lines.size()), kept;  // at a place, and at the one taken
    for (Place p : {Place::bracket, Place::tail, Place::head}) {
        int any = 0;
        for (size_t i = 0; i < lines.size(); ++i)
            if ((at[i] = find_at(seen[i].tokens, p, true)) && told[i]) ++any;
        if (any * 5 < n * 3 || any <= best) continue;
        // one of them clearly an article (the patterns that tell are the dear part: once is enough)
        bool clear = false;
        for (size_t i = 0; i < lines.size() && !clear; ++i) clear = at[i] && told[i] && clear_article(at[i]->article);
        if (!clear) continue;
        best = any;
        place = p;
        kept = at;
    }
    if (!place) return;
    int branded = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (kept[i] && kept[i]->branded && told[i]) ++branded;
    const bool brands = branded * 5 >= best * 3;
    for (size_t i = 0; i < lines.size(); ++i) {
        ParsedLine& l = lines[i];
        // a brand the row gives apart from the name (its cell) leaves none in it: the capitals
        // before the digits are the article's
        bool brand_apart = false;
        if (brands && !l.brand.isEmpty()) {
            const std::optional<Found>& k = kept[i];
            if (!k) brand_apart = !_n(glue(seen[i].tokens, 0, qsizetype(seen[i].tokens.size()))).contains(_n(l.brand));
            else if (k->branded && k->brand != l.brand) brand_apart = !_n(k->brand).contains(_n(l.brand));
        }
        const auto f = brands && !brand_apart ? kept[i] : find_at(seen[i].tokens, *place, false);
        if (!f) continue;
        Found cut = *f;
        const std::vector<Tok>& t = seen[i].tokens;
        if (!l.brand.isEmpty() && cut.brand_from < cut.from) own_brand_whole(t, l.brand, cut);
        if (seen[i].from_name) {
            const QString had = _n(l.article), now = _n(cut.article);
            if (now == had || !now.contains(had)) continue;
        } else if (!l.article.isEmpty() && _n(l.article) != _n(cut.article)) {
            // the code column's own article written whole where the name writes its article, the
            // capitals before the digits with it («NORMA TORRO 16-27/9» beside «TORRO 16-27/9»)
            const qsizetype m = split_ws_views(l.article).size();
            if (m > 1 && cut.to - m >= cut.brand_from && _n(glue(t, cut.to - m, cut.to)) == _n(l.article)) {
                cut.from = cut.to - m;
                cut.article = l.article;
                cut.alt.clear();
                cut.brand = cut.brand_from < cut.from ? glue(t, cut.brand_from, cut.from) : QString();
            } else {
                l.alt_articles.prepend(l.article);
            }
        }
        l.article = cut.article;
        if (!cut.alt.isEmpty() && !l.alt_articles.contains(cut.alt)) l.alt_articles << cut.alt;
        if (brands && !cut.brand.isEmpty() && l.brand.isEmpty()) l.brand = cut.brand;
        if (!brands || brand_apart) cut.brand_from = cut.from;
        const QString rest = rest_of(t, cut);
        if (!rest.isEmpty()) l.name = rest;
    }
    // an article's mark left at the end of a name whose article is read goes with it
    static const QRegularExpression mark_left = rx(QStringLiteral("[\\s,;]*") + ARTICLE_MARK + QStringLiteral("$"), true);
    for (ParsedLine& l : lines)
        if (!l.article.isEmpty())
            if (const auto m = mark_left.match(l.name); m.hasMatch() && m.capturedStart() > 0) l.name.truncate(m.capturedStart());
}

namespace {

// A brand of several words whose last word is a few Latin capitals, standing right before an
// article that begins with a digit, may as well have that word as the article's start: «SKF VKPC
// 88618» is the brand «SKF VKPC» and «88618», or «SKF» and «VKPC 88618».
struct BrandOrArticle {
    QString head, word;  // the brand is head and word
};


std::optional<BrandOrArticle> brand_or_article(const ParsedLine& l) {
    if (l.article.isEmpty() || !l.article.front().isDigit()) return std::nullopt;
    const qsizetype sp = l.brand.lastIndexOf(u' ');
    if (sp <= 0) return std::nullopt;
    const QString word = l.brand.mid(sp + 1);
    // two capitals before the digits are the article's already
    if (word.size() < 3 || !latin_prefix(word, PREFIX_MOST)) return std::nullopt;
    const QString raw = squeeze_ws(l.raw_name.isEmpty() ? l.name : l.raw_name);
    if (!raw.contains(l.brand + u' ' + l.article)) return std::nullopt;
    return BrandOrArticle{trim(l.brand.left(sp)), word};
}

const QString BRAND_OR_ARTICLE = QStringLiteral("Бренд «%1» и артикул «%2» или бренд «%3» и артикул «%4» — проверьте");

}  // namespace

void weigh_brand_words(std::vector<ParsedLine>& lines) {
    std::vector<std::optional<BrandOrArticle>> two(lines.size());
    QSet<QString> brands;                      // the brands of the lines read one way only
    std::map<QString, QSet<QString>> words;    // the words after each brand's head
    for (size_t i = 0; i < lines.size(); ++i) {
        if ((two[i] = brand_or_article(lines[i]))) words[_n(two[i]->head)] << two[i]->word;
        else if (!lines[i].brand.isEmpty()) brands << _n(lines[i].brand);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!two[i]) continue;
        ParsedLine& l = lines[i];
        const BrandOrArticle& b = *two[i];
        const QString longer = b.word + u' ' + l.article;
        // the head standing alone as a brand elsewhere, or before other capitals and digits, is the
        // brand; the whole standing as a brand before an article of another shape is one
        const bool head_is_brand = brands.contains(_n(b.head)) || words[_n(b.head)].size() > 1;
        const bool whole_is_brand = brands.contains(_n(l.brand));
        if (head_is_brand && !whole_is_brand) {
            l.alt_articles.removeAll(longer);
            l.alt_articles.prepend(l.article);
            l.article = longer;
            l.brand = b.head;
        } else if (!whole_is_brand) {
            if (!l.alt_articles.contains(longer)) l.alt_articles << longer;
            l.doubts << BRAND_OR_ARTICLE.arg(l.brand, l.article, b.head, longer);
        }
    }
}

}  // namespace malvek
