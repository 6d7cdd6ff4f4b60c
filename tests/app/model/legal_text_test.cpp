/*
 * Fixes the shape of the two agreement texts: the full one is a heading, twelve numbered clauses
 * and a closing paragraph on separate lines, the short one a single unnumbered line. Sizes are
 * exact, so any edit that changes the length of a text needs its number updated here.
 */
#include <gtest/gtest.h>

#include "app/model/legal_text.h"

#include <QRegularExpression>
#include <QStringList>

using namespace malvek;

TEST(Conditions, FullTextStructure) {
    const QString& t = EXTENDED_AGREEMENT;
    // QString counts UTF-16 units, so a Cyrillic letter counts as one, not as its two UTF-8 bytes.
    EXPECT_EQ(t.size(), 2511);
    EXPECT_FALSE(t.endsWith(QLatin1Char('\n')));
    EXPECT_FALSE(t.contains(QLatin1Char('\r')));
    const QStringList lines = t.split(QLatin1Char('\n'));
    // Fatal, since lines up to index 13 are read below. A trailing newline would add an empty
    // fifteenth element.
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines[0], QStringLiteral("УСЛОВИЯ ВЫПОЛНЕНИЯ РАБОТ"));
    EXPECT_EQ(lines[0], lines[0].toUpper());
    for (int n = 1; n <= 12; ++n) {
        // The heading holds index 0, so the index equals the clause number.
        const QString& line = lines[n];
        EXPECT_TRUE(line.startsWith(QString::number(n) + QStringLiteral(". "))) << n;
        EXPECT_FALSE(line.startsWith(QString::number(n) + QStringLiteral(".  "))) << n;
        EXPECT_GE(line.size(), 105) << n;
        EXPECT_LE(line.size(), 258) << n;
    }
    const QString& closing = lines[13];
    EXPECT_TRUE(closing.startsWith(QStringLiteral("Автомобиль получил.")));
    EXPECT_EQ(closing.size(), 221);
    EXPECT_NE(closing, closing.toUpper());
    EXPECT_FALSE(closing.contains(QRegularExpression(QStringLiteral("^\\d+[.)]"))));
    // The opening 30 characters occur once, so they identify the closing paragraph unambiguously.
    EXPECT_EQ(t.count(closing.left(30)), 1);
    EXPECT_TRUE(lines[11].contains(QStringLiteral("3 дн")));
    EXPECT_TRUE(lines[11].contains(QStringLiteral("712")));
    EXPECT_TRUE(lines[11].contains(QStringLiteral("738")));
    EXPECT_TRUE(lines[6].contains(QStringLiteral("36")));
}

TEST(Conditions, ShortTextIsOnlyAClosing) {
    const QString& t = SHORT_AGREEMENT;
    EXPECT_EQ(t.size(), 111);
    EXPECT_FALSE(t.contains(QLatin1Char('\n')));
    EXPECT_TRUE(t.startsWith(QStringLiteral("С перечнем работ, запчастей и стоимостью согласен. ")));
    EXPECT_NE(t, t.toUpper());
    EXPECT_FALSE(t.at(0).isDigit());
}
