// The shared text helpers against a table of expected results (trimming, splitting, float text).
#include "app/base/text.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cstring>

using namespace malvek;

namespace {

// Undoes the escapes of the table: u with four hex digits, U with eight, and a backslash before
// any other character, which gives that character. A backslash at the very end is copied as it is.
QString unescape(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'\\' || i + 1 >= s.size()) {
            out.append(s[i]);
            continue;
        }
        const QChar n = s[++i];
        const int len = n == u'u' ? 4 : (n == u'U' ? 8 : 0);
        if (len == 0) {
            out.append(n);  // "\\"
            continue;
        }
        const char32_t cp = s.mid(i + 1, len).toUInt(nullptr, 16);
        // Not through fromUcs4: it would swallow U+FEFF as a byte order mark.
        if (QChar::requiresSurrogates(cp)) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(static_cast<char16_t>(cp)));
        }
        // Leaves i on the last hex digit, and the loop steps past it. For an escape of four digits
        // starting at index 0, i is 1 on the letter, the digits are 2 to 5, and reading resumes at
        // 6.
        i += len;
    }
    return out;
}

struct Case {
    QString kind;
    QStringList fields;  // unescaped, input first
};

std::vector<Case> read_cases() {
    QFile f(QStringLiteral(MALVEK_TESTDATA_DIR "/text/vectors.tsv"));
    // An unreadable table gives no cases, which the test reports through its check for an empty
    // list.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QTextStream ts(&f);
    ts.setEncoding(QStringConverter::Utf8);
    std::vector<Case> out;
    while (!ts.atEnd()) {
        const QString line = ts.readLine();
        if (line.isEmpty()) continue;
        QStringList parts = line.split(u'\t');
        Case c{parts.takeFirst(), {}};
        // Unescaping comes after the split on tabs, so a tab written as an escape stays inside its
        // field.
        for (const QString& p : parts) c.fields.append(unescape(p));
        out.push_back(std::move(c));
    }
    return out;
}

std::string show(const QString& s) {
    std::string out;
    for (const char32_t c : s.toUcs4()) {
        if (c >= 0x21 && c < 0x7F) out.push_back(static_cast<char>(c));
        else out += "\\u" + QString::number(static_cast<uint>(c), 16).toStdString();
    }
    return out;
}

}  // namespace

TEST(TextVectors, AllCasesMatch) {
    const std::vector<Case> cases = read_cases();
    ASSERT_FALSE(cases.empty()) << "no cases read";
    int checked = 0;
    for (const Case& c : cases) {
        ASSERT_FALSE(c.fields.isEmpty());
        const QString& in = c.fields[0];
        if (c.kind == u"strip") {
            ASSERT_EQ(c.fields.size(), 2);
            EXPECT_EQ(trim(in), c.fields[1]) << "strip " << show(in);
        } else if (c.kind == u"split") {
            // A case with no pieces is written with one empty field after the input.
            QStringList pieces = c.fields.mid(1);
            // Drops the placeholder field, leaving an empty list to compare with.
            pieces.removeAll(QString());
            EXPECT_EQ(split_ws(in), pieces) << "split " << show(in);
        } else if (c.kind == u"float") {
            ASSERT_EQ(c.fields.size(), 2);
            // The input field holds the bits of the double in hex, so signed zero and the smallest
            // values arrive exactly.
            const quint64 bits = in.toULongLong(nullptr, 16);
            double x;
            std::memcpy(&x, &bits, sizeof x);
            EXPECT_EQ(float_text(x).toStdString(), c.fields[1].toStdString()) << "float " << in.toStdString();
        } else {
            ADD_FAILURE() << "unknown kind " << c.kind.toStdString();
            continue;
        }
        ++checked;
    }
    // A row of unknown kind skips the count, so it shows up here as well as in its own failure.
    EXPECT_EQ(checked, static_cast<int>(cases.size()));
}
