/*
 * Checks how an order's number becomes a title, how free text becomes a file name, and where
 * bundled images and the user's logo are found. Settings are built in place for each call, so the
 * tests share no state. The file name tests go from cleaning one text to joining three cleaned
 * parts under a byte limit. The path tests touch the disk and need the images laid out beside the
 * test executable.
 */
#include <gtest/gtest.h>

#include "app/model/paths.h"
#include "app/model/version.h"
#include "app/model/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace malvek;

TEST(OrderTitle, PadsToTheWidthSetting) {
    struct Case {
        Json width;
        long long number;
        const char* title;
    };
    // The width is a minimum: 12345 is not cut to four digits. The minus sign counts towards it,
    // so -7 becomes "-007". Empty, null, zero and negative widths mean no padding, 3.9 is cut to
    // 3, and true acts as 1.
    const Case cases[] = {
        {Json(4), 1, "0001"},         {Json(4), 7, "0007"},          {Json(4), 123, "0123"},
        {Json(4), 12345, "12345"},    {Json(4), 123456, "123456"},   {Json(0), 42, "42"},
        {Json(""), 42, "42"},         {Json(), 42, "42"},            {Json("3"), 5, "005"},
        {Json(" 3 "), 5, "005"},      {Json(3.9), 5, "005"},         {Json(-2), 5, "5"},
        {Json(4), -7, "-007"},        {Json(true), 5, "5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(order_title(Settings{{"number_width", c.width}}, c.number), QString::fromLatin1(c.title))
            << json_dumps(c.width).toStdString();
    EXPECT_EQ(order_title(Settings{}, 42), QStringLiteral("42"));
}

TEST(OrderTitle, UnreadableWidthIsAnError) {
    // Text must be a whole number: "1.5" fails here although the number 3.9 is accepted above.
    for (const Json& w : {Json("abc"), Json("1.5"), Json::array({1}), Json(std::nan(""))})
        EXPECT_THROW(order_title(Settings{{"number_width", w}}, 1), Error) << json_dumps(w).toStdString();
}

TEST(SafeFilename, CleansRunsAndEdges) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // A run of forbidden characters and white space becomes one space, then spaces and dots are
    // taken off both ends. Inner dots stay, as in "v1.2.txt". A name made only of such characters
    // ends up empty, so a caller has to be ready for that.
    const Case cases[] = {
        {u"Наряд/:  0001", u"Наряд 0001"},
        {u"a\nb", u"a b"},
        {u"a\r\n\tb", u"a b"},
        {u"a\u00a0\u2003b", u"a b"},
        {u" .. Иванов И.И. . ", u"Иванов И.И"},
        {u"v1.2.txt", u"v1.2.txt"},
        {u"a*?\"<>|b", u"a b"},
        {u"a\\b", u"a b"},
        {u". / : * ..", u""},
        {u"", u""},
        {u"a\u000b\u000c\u001cb", u"a b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safe_filename(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
    // Controls that are not white space go: a NUL once ended the name where the system read it.
    const QChar nul(0);
    // The NUL goes without leaving a gap, which joins "Иван" and "ов". The space before "Пётр"
    // comes from U+0085, which counts as white space.
    EXPECT_EQ(safe_filename(QStringLiteral("Иван") + nul + QString::fromUtf16(u"ов\u0007\u001b\u007f\u0085\u009fПётр")),
              QStringLiteral("Иванов Пётр"));
    // Controls must go before the ends are trimmed, or they would shield the dots beside them.
    EXPECT_EQ(safe_filename(nul + QStringLiteral(".a.") + QChar(1)), QStringLiteral("a"));
}

// A client's name too long for a file name is cut; the order's number and date stay whole.
TEST(SafeFilename, AStemTooLongCutsTheMiddleOnly) {
    const QString head = QStringLiteral("Заказ-наряд 0042"), date = QStringLiteral("05.03.2025");
    // The middle part is cleaned like any name, and an empty one leaves a single space between
    // head and date, not two.
    EXPECT_EQ(safe_file_stem(head, QStringLiteral("Ив:ан\nов"), date), QStringLiteral("Заказ-наряд 0042 Ив ан ов 05.03.2025"));
    EXPECT_EQ(safe_file_stem(head, QString(), date), QStringLiteral("Заказ-наряд 0042 05.03.2025"));
    const QString car = QString::fromUtf16(u"\U0001F697");
    // The limit is in UTF-8 bytes, so the middles mix characters of one, two and four bytes, with
    // runs of spaces and dots near possible cuts.
    for (const QString& who : {QString(300, QChar(u'Ж')), QString(170, u'a') + QString(100, u' ') + QStringLiteral("b"),
                               QString(120, QChar(u'Ж')) + QStringLiteral(". . ") + QString(100, u'x'), car.repeated(80)}) {
        const QString stem = safe_file_stem(head, who, date);
        EXPECT_LE(stem.toUtf8().size(), MAX_STEM_BYTES);
        // At most 7 bytes may go unused, so the cut takes little more than it has to.
        EXPECT_GT(stem.toUtf8().size(), MAX_STEM_BYTES - 8);
        EXPECT_TRUE(stem.startsWith(head + u' ')) << stem.toStdString();
        EXPECT_TRUE(stem.endsWith(QStringLiteral("… ") + date)) << stem.toStdString();
        // Spaces and dots left at the cut are dropped before the ellipsis is added.
        EXPECT_FALSE(stem.contains(QStringLiteral(" …")) || stem.contains(QStringLiteral(".…")));
        EXPECT_FALSE(stem.contains(QChar(0xFFFD)));  // no pair cut in half
    }
    // A head that is itself too long is cut last of all, and the result is still a file name.
    const QString stem = safe_file_stem(QString(300, u'h'), QStringLiteral("x"), date);
    // Nothing of the middle or the date remains here. The letter takes one byte, so the length in
    // characters equals the byte limit.
    EXPECT_EQ(stem, QString(MAX_STEM_BYTES, u'h'));
}

TEST(SafeFilename, LoneSurrogatesDoNotLetSeparatorsThrough) {
    // A lone surrogate once made the whole pattern miss, so "/" and "\\" stayed in the name.
    const QChar lone_low(0xDC00), lone_high(0xD800);
    const QString client = QString(lone_low) + QStringLiteral("/../../../x");
    // The lone half becomes U+FFFD and the slashes still turn into spaces. The first space stays
    // because the replacement character stands before it.
    EXPECT_EQ(safe_filename(client), QString(QChar::ReplacementCharacter) + QStringLiteral(" .. .. .. x"));
    EXPECT_EQ(safe_filename(QStringLiteral("a\\b") + lone_high), QStringLiteral("a b") + QChar::ReplacementCharacter);
    // A proper pair is a character like any other and stays.
    const QString pair = QString::fromUtf16(u"\U0001F697");
    EXPECT_EQ(safe_filename(QStringLiteral("машина ") + pair), QStringLiteral("машина ") + pair);
}

TEST(Paths, ResourceLiesBesideTheExecutable) {
    // The canonical form resolves symbolic links, so the comparison also holds when the build
    // folder is reached through one.
    const QString exe_dir = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    EXPECT_EQ(resource("assets/logo.png"), exe_dir + "/assets/logo.png");
    EXPECT_TRUE(is_frozen());
    for (const char* f : {"assets/logo.png", "assets/legacy_logo.png", "assets/arrow_down.png", "assets/arrow_down_hot.png"})
        EXPECT_TRUE(QFileInfo(resource(f)).isFile()) << f;
}

TEST(Paths, LogoPathPrefersAnExistingFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("мой логотип.png");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte that is no image is enough: the path is chosen by the file's existence, not its
    // contents.
    f.write("x");
    f.close();
    const QString builtin = resource("assets/logo.png");
    // Spaces and tabs around the stored path are trimmed, while the space inside the file name is
    // kept.
    EXPECT_EQ(logo_path(Settings{{"logo_path", Json(QStringLiteral("  ") + file + QStringLiteral("\t"))}}), file);
    // A folder exists but is not a file, so it falls back to the built-in logo, as do a missing
    // file, a null and an absent setting.
    EXPECT_EQ(logo_path(Settings{{"logo_path", Json(dir.path())}}), builtin);
    EXPECT_EQ(logo_path(Settings{{"logo_path", Json(dir.filePath("нет.png"))}}), builtin);
    EXPECT_EQ(logo_path(Settings{{"logo_path", Json()}}), builtin);
    EXPECT_EQ(logo_path(Settings{}), builtin);
    EXPECT_EQ(logo_path(QStringLiteral("   ")), builtin);
}
