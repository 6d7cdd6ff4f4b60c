#include "app/importer/recognise/parse_internals.h"

#include "app/base/text.h"

namespace malvek {

namespace {

// The program's white space (base/text.h is_space) as the inside of a character class. The
// engine's own \s, even with Unicode properties, misses U+001C..U+001F.
constexpr char16_t WS[] =
    u"\\t\\n\\x{0b}\\f\\r\\x{1c}-\\x{20}\\x{85}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}"
    u"\\x{202f}\\x{205f}\\x{3000}";

// Writes \s and \S out as classes of that white space; everything else stays as written.
QString with_white_space(const QString& pattern) {
    QString out;
    bool in_class = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar e = pattern[++i];
            if (e == u's') out += in_class ? QString::fromUtf16(WS) : u'[' + QString::fromUtf16(WS) + u']';
            else if (e == u'S' && !in_class) out += QStringLiteral("[^") + QString::fromUtf16(WS) + u']';
            else out += c, out += e;  // \S inside a class has no plain form: no pattern uses it
            continue;
        }
        if (!in_class && c == u'[') {
            in_class = true;
            out += c;
            if (i + 1 < pattern.size() && pattern[i + 1] == u'^') out += pattern[++i];
            if (i + 1 < pattern.size() && pattern[i + 1] == u']') out += pattern[++i];
            continue;
        }
        if (in_class && c == u']') in_class = false;
        out += c;
    }
    return out;
}

QRegularExpression compiled(const QString& pattern, bool ignore_case) {
    QRegularExpression::PatternOptions o = QRegularExpression::UseUnicodePropertiesOption;
    if (ignore_case) o |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(pattern, o);
    // Compiled where first used, not at start: the program and its reading child start without
    // compiling the parser's patterns, and a run that imports nothing never compiles them.
    Q_ASSERT_X(re.isValid(), "rx", qPrintable(re.errorString()));
    return re;
}

}  // namespace

QRegularExpression rx(const QString& pattern, bool ignore_case) {
    return compiled(with_white_space(pattern), ignore_case);
}

QRegularExpression rx_whole(const QString& pattern, bool ignore_case) {
    return compiled(QRegularExpression::anchoredPattern(with_white_space(pattern)), ignore_case);
}

QRegularExpressionMatch match_at_start(const QRegularExpression& re, const QString& text) {
    return re.match(text, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
}

bool found(const QRegularExpression& re, const QString& text) { return re.match(text).hasMatch(); }

QString lowered(const QString& text) {
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // İ lowers to two characters; pairs need the general mapping too
        if (c.isSurrogate() || c.unicode() == 0x130) return text.toLower();
        out[i] = QChar(lower_letter(c.unicode()));
    }
    return out;
}

QString squeeze_ws(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool in_run = false;
    for (const QChar c : text) {
        if (is_space(c.unicode())) {
            if (!in_run) out += u' ';
            in_run = true;
        } else {
            out += c;
            in_run = false;
        }
    }
    return out;
}

}  // namespace malvek
