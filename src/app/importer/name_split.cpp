#include "app/importer/parse_internals.h"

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
// brand, article[, further article] and the name: «XYZ, AB123 Фильтр»
const QRegularExpression NAME_PATTERN = [] {
    QRegularExpression re = rx(QStringLiteral(
        "^\\s*([^,\\n]{1,40}),\\s*([^\\s,]*\\d[^\\s,]*)(?:,\\s*([^\\s,]*\\d[^\\s,]*))?\\s+(.+)$"));
    re.setPatternOptions(re.patternOptions() | QRegularExpression::DotMatchesEverythingOption);
    return re;
}();
const QRegularExpression SERVICE_AT = rx(QStringLiteral("@[!@#*]+"));
const QRegularExpression BRACKETED = rx(QStringLiteral("\\[([^\\]]{1,30})\\]"));
const QRegularExpression HASH_TAG = rx(QStringLiteral("#\\S+"));

constexpr int MAX_SPACED_TOKENS = 5;

QStringList trimmed_lines(const QString& cell) {
    QStringList out;
    for (const QString& piece : cell.split(u'\n')) {
        const QString t = trim(piece);
        if (!t.isEmpty()) out << t;
    }
    return out;
}

// Strips every character of `chars` from both ends.
QString strip_chars(const QString& text, const QString& chars) {
    qsizetype b = 0, e = text.size();
    while (b < e && chars.contains(text[b])) ++b;
    while (e > b && chars.contains(text[e - 1])) --e;
    return text.mid(b, e - b);
}

// Finds the article written with spaces at the start of the first line («1 AB23 CD Фильтр»). A key of
// glued texts is the keys glued, so each token's key is taken once, and only while the glued key is
// no longer than the article's.
void cut_spaced_article(QStringList& lines, const QString& key, QStringList& alts) {
    const QStringList tokens = split_ws(lines[0]);
    const int most = std::min<int>(MAX_SPACED_TOKENS, static_cast<int>(tokens.size()));
    QStringList token_keys;
    QStringList candidates{QString()};
    if (!alts.isEmpty()) candidates << alts[0];
    for (const QString& c : candidates) {
        QString glued = _n(c);
        for (int k = 1; k <= most && glued.size() <= key.size(); ++k) {
            if (token_keys.size() < k) token_keys << _n(tokens[k - 1]);
            glued += token_keys[k - 1];
            if (glued != key) continue;
            if (!c.isEmpty()) alts[0] = (QStringList{c} + tokens.mid(0, k)).join(u' ');
            lines[0] = tokens.mid(k).join(u' ');
            return;
        }
    }
}

// _n(text) == key, without building the text's key when it is Latin or Cyrillic.
bool has_key(const QString& text, const QString& key) {
    qsizetype n = 0;
    for (const QChar ch : text) {
        char16_t c = ch.unicode();
        if (c >= 0x80 && (c < 0x400 || c >= 0x530)) return _n(text) == key;
        c = QChar::toLower(c);
        if (is_key_junk(c)) continue;
        if (const char16_t* look = std::char_traits<char16_t>::find(LOOK_FROM, 12, c)) c = LOOK_TO[look - LOOK_FROM];
        if (n >= key.size() || key[n] != c) return false;
        ++n;
    }
    return n == key.size();
}

}  // namespace

// _n drops what this class takes; is_key_junk is the same test, character by character, as the key is
// taken many times for every goods row.
const QRegularExpression KEY_JUNK = rx(QStringLiteral("[\\s\\-_./\\\\]"));

bool is_key_junk(char32_t c) {
    return is_space(c) || (c < 0x80 && std::char_traits<char16_t>::find(KEY_SEPARATORS, 5, char16_t(c)));
}

QString _n(const QString& text) {
    const QString lower = lowered(text);
    QString key(lower.size(), Qt::Uninitialized);
    qsizetype n = 0;
    for (const QChar ch : lower) {
        const char16_t c = ch.unicode();
        if (is_key_junk(c)) continue;
        const char16_t* look = std::char_traits<char16_t>::find(LOOK_FROM, 12, c);
        key[n++] = look ? QChar(LOOK_TO[look - LOOK_FROM]) : ch;
    }
    key.truncate(n);
    return key;
}

NameParts split_name(const QString& name_cell, const QString& article_cell, const QString& brand_cell) {
    QStringList lines = trimmed_lines(name_cell);
    NameParts out{QString(), QString(), {}, trim(brand_cell)};

    const QStringList parts = trimmed_lines(article_cell);
    if (!parts.isEmpty()) {
        const QString glued = parts.join(QString());
        const bool wrapped = parts.size() >= 2 && _n(name_cell).contains(_n(glued));
        out.article = wrapped ? glued : parts.join(u' ');
    }

    if (out.article.isEmpty()) {
        const auto m = match_at_start(NAME_PATTERN, lines.join(u' '));
        if (m.hasMatch()) {
            if (out.brand.isEmpty()) out.brand = trim(m.captured(1));
            out.article = trim(m.captured(2));
            if (m.capturedStart(3) >= 0) out.alt_articles << trim(m.captured(3));
            lines = QStringList{trim(m.captured(4))};
        }
    }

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
        QStringList kept;
        for (const QString& t : split_ws(text))
            if (!has_key(t, key)) kept << t;
        text = kept.join(u' ');
    }
    if (!out.brand.isEmpty() && lowered(text).startsWith(lowered(out.brand) + u' ')) text = text.mid(out.brand.size());
    text = strip_chars(squeeze_ws(text), QStringLiteral(" ,;/-"));

    if (!text.isEmpty()) out.name = text;
    else if (const QString kept = lines.join(u' '); !kept.isEmpty()) out.name = kept;
    else out.name = trim(name_cell);
    return out;
}

}  // namespace malvek
