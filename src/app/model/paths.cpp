/*
 * Builds resource paths, order titles and file names, and can start the program anew. Resources
 * are found from the program's own folder, so the current working folder does not matter. File
 * names pass through safe_filename for their characters, and safe_file_stem then keeps them within
 * MAX_STEM_BYTES by shortening the middle part first.
 */
#include "app/model/paths.h"

#include "app/base/errors.h"
#include "app/base/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <optional>

namespace malvek {


bool is_frozen() {
    return true;
}

QString resource(const QString& rel) {
    const QString dir = QCoreApplication::applicationDirPath();
    QString base = QFileInfo(dir).canonicalFilePath();
    // The canonical path is empty when the folder cannot be resolved; the absolute one then
    // serves.
    if (base.isEmpty()) base = QFileInfo(dir).absoluteFilePath();
    return QDir(base).filePath(rel);
}

QString logo_path(const QString& setting_value) {
    const QString path = trim(setting_value);
    // A folder or a file that has since gone falls back to the bundled logo.
    if (!path.isEmpty() && QFileInfo(path).isFile()) return path;
    return resource(QStringLiteral("assets/logo.png"));
}

QString order_title(long long width, long long number) {
    QString digits = QString::number(number);
    QString sign;
    if (number < 0) {
        sign = QStringLiteral("-");
        // The sign is set aside so that the zeros go after it and it counts toward the width:
        // width 5 and -42 give "-0042". A number longer than the width is left whole.
        digits.remove(0, 1);
    }
    const long long pad = width - sign.size() - digits.size();
    if (pad > 0) digits.prepend(QString(static_cast<qsizetype>(pad), QLatin1Char('0')));
    return sign + digits;
}

namespace {

// C0 and C1 controls, and DEL, that are not white space (those become blanks).
bool is_control(char16_t c) {
    return !is_space(c) && (c < 0x20 || (c >= 0x7F && c <= 0x9F));
}

qsizetype utf8_size(const QString& s) { return s.toUtf8().size(); }

// The text cut to at most `bytes` bytes of UTF-8, never inside a surrogate pair, without blanks
// and dots at its end.
QString cut_to_bytes(const QString& s, qsizetype bytes) {
    qsizetype used = 0, end = 0;
    while (end < s.size()) {
        const bool pair = s[end].isHighSurrogate() && end + 1 < s.size();
        const qsizetype n = pair ? 2 : 1;
        const char16_t c = s[end].unicode();
        // UTF-8 sizes: a Cyrillic letter takes 2 bytes, a surrogate pair 4, so the limit in bytes
        // is not one in characters.
        const qsizetype size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (used + size > bytes) break;
        used += size;
        end += n;
    }
    while (end > 0 && (s[end - 1] == u' ' || s[end - 1] == u'.')) --end;
    return s.left(end);
}

}  // namespace

QString safe_filename(const QString& text) {
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\r\\n\\t]+"));
    QString s = valid_utf16(text);
    s.replace(forbidden, QStringLiteral(" "));
    QString out;
    out.reserve(s.size());
    bool in_ws = false;
    for (QChar ch : s) {
        // Dropped without a blank and without touching in_ws, so blanks on both sides of a control
        // still merge into one.
        if (is_control(ch.unicode())) continue;
        if (is_space(ch.unicode())) {
            if (!in_ws) out += QLatin1Char(' ');
            in_ws = true;
        } else {
            out += ch;
            in_ws = false;
        }
    }
    qsizetype b = 0, e = out.size();
    // Windows does not keep blanks and dots at the end of a name. A text of nothing else comes out
    // empty.
    auto edge = [&](qsizetype i) { return out[i] == u' ' || out[i] == u'.'; };
    while (b < e && edge(b)) ++b;
    while (e > b && edge(e - 1)) --e;
    return out.mid(b, e - b);
}

QString safe_file_stem(const QString& head, const QString& middle, const QString& tail) {
    const QString whole = safe_filename(QStringList{head, middle, tail}.join(QLatin1Char(' ')));
    if (utf8_size(whole) <= MAX_STEM_BYTES) return whole;
    const QString h = safe_filename(head), t = safe_filename(tail);
    const QString cut = QStringLiteral("…");
    // Sets aside the head, the tail, two joining blanks and the ellipsis. With a head of 10 bytes
    // and a tail of 8 that is 10 + 8 + 2 + 3 = 23 bytes, and the middle gets the rest or is left
    // out.
    const qsizetype room = MAX_STEM_BYTES - utf8_size(h) - utf8_size(t) - 2 - utf8_size(cut);
    QStringList kept{h};
    if (const QString m = room > 0 ? cut_to_bytes(safe_filename(middle), room) : QString(); !m.isEmpty())
        kept << m + cut;
    kept << t;
    // Empty pieces would leave doubled or outer blanks after the join.
    kept.removeAll(QString());
    const QString joined = kept.join(QLatin1Char(' '));
    // Only a head and a tail that are long themselves get here cut.
    return utf8_size(joined) <= MAX_STEM_BYTES ? joined : cut_to_bytes(joined, MAX_STEM_BYTES);
}

void relaunch(const QStringList& args) {
    // The outcome is not looked at: the caller ends its run either way.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), args);
}

}  // namespace malvek
