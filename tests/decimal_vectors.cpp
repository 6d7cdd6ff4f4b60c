// Runs a file of reference decimal cases through D, money, fmt_money, fmt_num and the four
// operations; prints every failing case and "N passed, M failed"; exits 0 only when none failed.
#include "app/base/money.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

using namespace malvek;

namespace {

QString unescape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c != u'\\' || i + 1 >= s.size()) {
            out.append(c);
            continue;
        }
        const QChar n = s[++i];
        if (n == u'\\') {
            out.append(u'\\');
        } else if (n == u't') {
            out.append(u'\t');
        } else if (n == u'n') {
            out.append(u'\n');
        } else if (n == u'u' && i + 4 < s.size()) {
            // Here i stands on the u, so the digits are at i + 1 to i + 4, and the condition makes
            // sure the last one exists. Digits that are not hex make toUShort return 0, which
            // gives a NUL character.
            out.append(QChar(static_cast<char16_t>(s.mid(i + 1, 4).toUShort(nullptr, 16))));
            i += 4;
        } else {
            out.append(u'\\');
            out.append(n);
        }
    }
    return out;
}

QString escape(const QString& s) {
    QString out;
    for (const QChar c : s) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

// Turns a DecimalError into the text ERROR, so a case can expect a failure as it expects a number.
// Other exceptions pass through.
template <class F>
QString run(F f) {
    try {
        return f();
    } catch (const DecimalError&) {
        return QStringLiteral("ERROR");
    }
}

// The result of one case, or an empty string for an unknown kind.
QString compute(const QString& kind, const QStringList& in) {
    if (kind == u"D") return run([&] { return as_decimal(in[0]).to_string(); });
    if (kind == u"money") return run([&] { return money(in[0]).to_string(); });
    if (kind == u"fmtm") return run([&] { return fmt_money(in[0]); });
    if (kind == u"fmtn") return run([&] { return fmt_num(in[0]); });
    // The kinds above need one input; from here on in[1] is read, so a shorter list must stop
    // here.
    if (in.size() < 2) return {};
    return run([&] {
        const Decimal a = as_decimal(in[0]), b = as_decimal(in[1]);
        if (kind == u"add") return (a + b).to_string();
        if (kind == u"sub") return (a - b).to_string();
        if (kind == u"mul") return (a * b).to_string();
        if (kind == u"div") return (a / b).to_string();
        return QString();
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: decimal_vectors FILE.tsv\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    QTextStream ts(&file);
    ts.setEncoding(QStringConverter::Utf8);
    long passed = 0, failed = 0;
    while (!ts.atEnd()) {
        const QString line = ts.readLine();
        if (line.isEmpty()) continue;
        // The split comes before unescaping: a tab inside a field is written \t and must not part
        // it.
        QStringList f = line.split(u'\t');
        const bool binary = f[0] == u"add" || f[0] == u"sub" || f[0] == u"mul" || f[0] == u"div";
        // The count includes the kind and the expected text: add, 2, 3 and 5 make four fields. An
        // unknown kind is held to three.
        const qsizetype want = binary ? 4 : 3;
        QString got;
        if (f.size() == want) {
            QStringList in;
            for (qsizetype i = 1; i + 1 < want; ++i) in.append(unescape(f[i]));
            got = compute(f[0], in);
        }
        const QString expected = f.size() == want ? unescape(f.back()) : QString();
        // An empty result stands for a malformed line or an unknown kind, so it fails even when
        // the expected text is empty too.
        if (!got.isEmpty() && got == expected) {
            ++passed;
            continue;
        }
        ++failed;
        QStringList inputs;
        for (qsizetype i = 1; i + 1 < f.size(); ++i) inputs.append(f[i]);
        std::printf("FAIL %s [%s] expected %s got %s\n", qPrintable(f[0]), qPrintable(inputs.join(QStringLiteral("] ["))),
                    qPrintable(escape(expected)), got.isEmpty() ? "(malformed case)" : qPrintable(escape(got)));
    }
    std::printf("%ld passed, %ld failed\n", passed, failed);
    // A run in which nothing passed also exits 1, so an empty file does not count as a success.
    return failed == 0 && passed > 0 ? 0 : 1;
}
