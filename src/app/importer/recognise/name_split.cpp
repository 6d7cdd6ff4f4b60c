#include "app/importer/recognise/parse_internals.h"
#include "app/importer/recognise/vocabulary.h"


#include <algorithm>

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

// A word written as a name begins, a capital before small letters («Комплект цепи»), starts the name
// after an article of digits, not a unit after a count («Ач» is a unit's own spelling).
bool starts_a_name(const QString& rest) {
    return rest.size() >= 3 && rest[0].isUpper() && rest[1].isLower() && rest[2].isLower();
}

bool is_pack_size(const NameMatch& m) {
    const QString rest = trim(m.rest);
    if (found(ONLY_UNIT, rest) || found(NUMBER_WITH_UNIT, m.article)) return true;
    return !m.alt && found(PLAIN_NUMBER, m.article) && found(UNIT_FIRST, rest) && !starts_a_name(rest);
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

constexpr qsizetype GRADE_MOST = 24;  // no grade is longer
bool is_grade(const QString& run) { return run.size() <= GRADE_MOST && found(words::GRADE, trim(run)); }

// Whether what the comma rule took for an article looks like one: letters and digits mixed, or a
// long run of digits, and no unit after a number.
bool looks_like_article(const QString& run, const QString& rest) {
    if (is_figure(run) || is_size(run) || is_grade(run)) return false;
    int digits = 0;
    bool letter = false;
    for (const QChar c : run) {
        digits += c.isDigit();
        letter = letter || c.isLetter();
    }
    if (letter) return true;
    return digits >= ARTICLE_DIGITS_MIN && (!found(UNIT_WORD_FIRST, rest) || starts_a_name(rest));
}

// What the comma rule found: an article and not a pack size or a technical figure.
bool is_comma_article(const NameMatch& m) {
    if (is_pack_size(m) || !looks_like_article(m.article, trim(m.rest))) return false;
    return !m.alt || !(is_figure(*m.alt) || is_size(*m.alt) || is_grade(*m.alt));
}

// An article the name itself marks: «(арт. 0 986 452 041)», «арт. BKR6E», «артикул: 5W40-4L».
// Within brackets it runs to the closing one; at the end of the name, digits in groups («33652 01»)
// or a few capitals and a run with a digit («TORRO 16-27/9») run to its end; else it is one run holding a digit, digits in
// groups of three after the first («0 986 452 041»), or a few letters and a run of digits
// («KL 228», «W 712/95»). A run is taken whole and is not longer than
// an article is, so that a line of many marks is read in one pass.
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
        if (is_grade(article)) continue;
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

// A mark a cell wrapped away from its article («…, арт.» over «46700»), or an article wrapped
// after its first part («арт. LX» over «1780/3», «арт. 100 136» over «0003»), is read whole.
const QRegularExpression MARK_BEFORE_PART = rx(QStringLiteral("(?:^|[\\s,;(])") + ARTICLE_MARK +
                                               QStringLiteral("(?:[A-Za-z]{1,5}|\\d+(?:\\s\\d+){1,3})$"), true);
const QRegularExpression ARTICLE_PART = rx_whole(QStringLiteral("(?=[^\\s,;()]*\\d)[A-Za-z0-9./-]{1,30}"));
bool article_goes_on(const QString& line, const QString& next) {
    return found(ARTICLE_PART, trim(next)) && found(MARK_BEFORE_PART, trim(line));
}
const QRegularExpression MARK_AT_END = rx(QStringLiteral("(?:^|[\\s,;(])") + ARTICLE_MARK + QStringLiteral("$"), true);
void join_marks_to_articles(QStringList& lines) {
    QStringList out;
    out.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = std::move(lines[i]);
        if (i + 1 < lines.size() && may_mark_article(line) && (found(MARK_AT_END, line) || article_goes_on(line, lines[i + 1])))
            line += u' ' + lines[++i];
        out << std::move(line);
    }
    lines = std::move(out);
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



struct LabelledLines {
    QString article, code, brand;
};

// Takes the labelled lines out of the lines of the name, the first of each kind giving its value.
LabelledLines take_labelled_lines(QStringList& lines) {
    LabelledLines got;
    lines.removeIf([&](const QString& l) {
        if (const auto a = match_at_start(words::ARTICLE_LINE, l); a.hasMatch()) {
            QString& to = a.capturedView(1).startsWith(u'к', Qt::CaseInsensitive) ? got.code : got.article;
            if (to.isEmpty()) to = without_text_mark(trim(a.captured(2)));
            return true;
        }
        if (const auto b = match_at_start(words::BRAND_LINE, l); b.hasMatch()) {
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
        QString glued = article_search_key(c);
        for (std::size_t k = 1; k <= most && glued.size() <= key.size(); ++k) {
            append_key(glued, tokens[k - 1]);
            if (glued != key) continue;
            if (!c.isEmpty()) alts[0] = joined(tokens, 0, k, c);
            lines[0] = joined(tokens, k, tokens.size());
            return;
        }
    }
}

// article_search_key(text) == key, without building the text's key when each of its letters lowers to one.
bool has_key(QStringView text, const QString& key) {
    qsizetype n = 0;
    for (const QChar ch : text) {
        if (ch.isSurrogate() || ch.unicode() == 0x130) return article_search_key(text.toString()) == key;
        char16_t c = lower_letter(ch.unicode());
        if (is_key_junk(c)) continue;
        if (const char16_t* look = std::char_traits<char16_t>::find(LOOK_FROM, 12, c)) c = LOOK_TO[look - LOOK_FROM];
        if (n >= key.size() || key[n] != c) return false;
        ++n;
    }
    return n == key.size();
}

}  // namespace

// article_search_key drops what this class takes; is_key_junk is the same test, character by character, as the key is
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

QString article_search_key(const QString& text) {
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
        const bool wrapped = parts.size() >= 2 && glued.size() <= ARTICLE_MOST && article_search_key(name_cell).contains(article_search_key(glued));
        out.article = wrapped ? glued : parts.join(u' ');
    }

    if (lines.size() > 1) {
        join_marks_to_articles(lines);
        const LabelledLines labelled = take_labelled_lines(lines);
        for (const QString& a : {labelled.article, labelled.code}) {
            if (a.isEmpty()) continue;
            if (out.article.isEmpty()) out.article = a;
            else if (article_search_key(a) != article_search_key(out.article) && out.alt_articles.isEmpty()) out.alt_articles << a;
        }
        if (out.brand.isEmpty()) out.brand = labelled.brand;
    }

    if (const QString marked = take_marked_article(lines); !marked.isEmpty()) {
        if (out.article.isEmpty()) out.article = marked;
        else if (article_search_key(marked) != article_search_key(out.article) && out.alt_articles.isEmpty()) out.alt_articles << marked;
    }

    // a tab typed between the article and the name («06A-115-561<tab>Фильтр») parts them, and so
    // do spaces set apart as a gap («334841  Амортизатор», two runs of an export's cell) where an
    // article stands before them and a name after
    if (out.article.isEmpty() && lines.size() == 1) {
        const QString& line = lines[0];
        const qsizetype tab = line.indexOf(u'\t');
        const qsizetype gap = tab > 0 ? -1 : line.indexOf(QStringLiteral("  "));
        const qsizetype at = tab > 0 ? tab : gap;
        const QString before = at > 0 ? trim(line.left(at)) : QString();
        const QString after = at > 0 ? trim(line.mid(at + 1)) : QString();
        const bool article = !before.isEmpty() && !after.isEmpty() && before.size() <= ARTICLE_MOST &&
                             std::any_of(before.begin(), before.end(), [](QChar c) { return c.isDigit(); });
        const auto spaced = [&] {
            QString glued = before;
            glued.remove(u' ');
            return split_ws_views(before).size() <= MAX_SPACED_TOKENS && looks_like_article(glued, after) &&
                   starts_a_name(after);
        };
        if (article && (tab > 0 || spaced())) {
            out.article = before;
            lines = QStringList{after};
        }
    }

    if (out.article.isEmpty()) {
        const auto m = match_name_pattern(lines.join(u' '));
        // unless told that names begin with a brand, what stands before a comma is one only when
        // the row's brand column or label gives it, or it is written as brands are
        const auto brand_first = [&] {
            const QString b = trim(m->brand);
            return brand_by_comma || found(BRANDLIKE, b) || (!out.brand.isEmpty() && article_search_key(b) == article_search_key(out.brand));
        };
        if (m && is_comma_article(*m) && brand_first()) {
            if (out.brand.isEmpty()) out.brand = trim(m->brand);
            out.article = trim(m->article);
            if (m->alt) out.alt_articles << trim(*m->alt);
            lines = QStringList{trim(m->rest)};
        }
    }

    const QString key = article_search_key(out.article);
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

namespace {

// A word written as brands are: capitals, two letters at least, no digit («TRW», «MANN-FILTER»).
bool brand_like_word(QStringView w) {
    if (!found(BRANDLIKE, w.toString())) return false;
    return std::none_of(w.begin(), w.end(), [](QChar c) { return c.isDigit(); }) &&
           std::count_if(w.begin(), w.end(), [](QChar c) { return c.isLetter(); }) >= 2;
}

}  // namespace

ArticleCut article_cut_from_name(const ParsedLine& line) {
    if (line.article.isEmpty()) return ArticleCut::none;
    const QString key = article_search_key(line.article);
    const auto at = [&](const std::vector<QStringView>& words) {
        return std::find_if(words.begin(), words.end(), [&](QStringView w) { return has_key(w, key); });
    };
    const std::vector<QStringView> name = split_ws_views(line.name);
    if (at(name) != name.end()) return ArticleCut::none;
    const std::vector<QStringView> raw = split_ws_views(line.raw_name);
    const auto it = at(raw);
    if (it == raw.end()) return ArticleCut::none;
    // beside a brand the article is the brand's catalogue number («NGK BKR6E», «W712/75 MANN-FILTER»)
    const QString brand = article_search_key(line.brand);
    const auto brand_word = [&](QStringView w) { return brand_like_word(w) || (!brand.isEmpty() && has_key(w, brand)); };
    const bool beside = (it != raw.begin() && brand_word(*(it - 1))) || (it + 1 != raw.end() && brand_word(*(it + 1)));
    return beside ? ArticleCut::beside_brand : ArticleCut::alone;
}

void doubt_articles_cut(std::vector<ParsedLine>& lines, const std::vector<RowFacts>& facts) {
    const std::size_t n = std::min(lines.size(), facts.size());
    std::size_t with_article = 0, cut = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (lines[k].left_out || !facts[k].column_article) continue;
        ++with_article;
        if (facts[k].article_cut != ArticleCut::none) ++cut;
    }
    if (cut == 0 || cut * 2 > with_article) return;
    for (std::size_t k = 0; k < n; ++k) {
        ParsedLine& l = lines[k];
        if (l.left_out || !facts[k].column_article || facts[k].article_cut != ArticleCut::alone) continue;
        l.doubts << QStringLiteral("Артикул «%1» убран из названия «%2» — проверьте, не часть ли он названия")
                        .arg(l.article, squeeze_ws(trim(l.raw_name)));
    }
}

}  // namespace malvek
