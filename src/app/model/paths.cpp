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
    if (base.isEmpty()) base = QFileInfo(dir).absoluteFilePath();
    return QDir(base).filePath(rel);
}

QString logo_path(const QString& setting_value) {
    const QString path = trim(setting_value);
    if (!path.isEmpty() && QFileInfo(path).isFile()) return path;
    return resource(QStringLiteral("assets/logo.png"));
}

QString order_title(long long width, long long number) {
    QString digits = QString::number(number);
    QString sign;
    if (number < 0) {
        sign = QStringLiteral("-");
        digits.remove(0, 1);
    }
    const long long pad = width - sign.size() - digits.size();
    if (pad > 0) digits.prepend(QString(static_cast<qsizetype>(pad), QLatin1Char('0')));
    return sign + digits;
}

QString safe_filename(const QString& text) {
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\r\\n\\t]+"));
    QString s = valid_utf16(text);
    s.replace(forbidden, QStringLiteral(" "));
    QString out;
    out.reserve(s.size());
    bool in_ws = false;
    for (QChar ch : s) {
        if (is_space(ch.unicode())) {
            if (!in_ws) out += QLatin1Char(' ');
            in_ws = true;
        } else {
            out += ch;
            in_ws = false;
        }
    }
    qsizetype b = 0, e = out.size();
    auto edge = [&](qsizetype i) { return out[i] == u' ' || out[i] == u'.'; };
    while (b < e && edge(b)) ++b;
    while (e > b && edge(e - 1)) --e;
    return out.mid(b, e - b);
}

void relaunch(const QStringList& args) {
    // The outcome is not looked at: the caller ends its run either way.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), args);
}

}  // namespace malvek
