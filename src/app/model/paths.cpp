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

namespace {

[[noreturn]] void bad_width() {
    throw Error(QStringLiteral("Неверная ширина номера наряда (number_width)"));
}

long long width_of(const Json& w) {
    if (!w.truth()) return 1;
    switch (w.type()) {
    case Json::Type::Bool: return 1;
    case Json::Type::Int: return w.to_int();
    case Json::Type::Double: {
        const double d = std::trunc(w.to_double());
        if (!std::isfinite(d) || std::fabs(d) > 1e18) bad_width();
        return static_cast<long long>(d);
    }
    case Json::Type::String:
        if (auto v = int_of_text(w.to_string())) return *v;
        bad_width();
    default: bad_width();
    }
}

}  // namespace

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

QString logo_path(const std::map<QString, Json>& settings) {
    auto it = settings.find(QStringLiteral("logo_path"));
    if (it == settings.end() || !it->second.truth()) return logo_path(QString());
    return logo_path(it->second.to_string());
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

QString order_title(const std::map<QString, Json>& settings, long long number) {
    auto it = settings.find(QStringLiteral("number_width"));
    const long long width = it == settings.end() ? 1 : width_of(it->second);
    return order_title(width, number);
}

QString safe_filename(const QString& text) {
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\r\\n\\t]+"));
    QString s = text;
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
