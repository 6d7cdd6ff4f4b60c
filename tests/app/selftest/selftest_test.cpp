/*
 * Runs the selftest end to end in temporary folders and judges it by its return code, its one-line
 * report and the files it leaves. A run writes a database and three documents, and the report is
 * read back with report_in and taken apart by REPORT. Replacing one entry of the default writers
 * forces a chosen failure: an undersized workbook gives code 1 with a report, while an unreadable
 * PDF ends in an exception with no report.
 */
#include "app/selftest/selftest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/importer/records.h"
#include "app/store/storage.h"
#include "support/zip_maker.h"

namespace malvek {
namespace {

// A report that cannot be opened gives a null string, which REPORT does not match, so a missing
// file shows up as a failed match in the caller.
QString report_in(const QDir& dir) {
    QFile f(dir.filePath(QStringLiteral("selftest.txt")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The tests read the groups by number: 1 ok, 2 stock_ok, 3 import_ok, 4 ru, 5 works, 6 total, 7
// data_dir. Adding a field in the middle shifts the later numbers.
const QRegularExpression REPORT(QStringLiteral(
    "^ok=(True|False) stock_ok=(True|False) import_ok=(True|False) ru=(True|False) works=(\\d+) "
    "total=(\\d+\\.\\d\\d) data_dir=([^\\n]+)\\n$"));

// A goods table the parser reads, in a workbook small enough to fail the size check: short part
// names, and relationships cut to what the reader looks at.
void write_small_workbook(const Order&, const Settings&, const QString& path) {
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const auto rels = [&](const char* type, const char* target) {
        return "<Relationships><Relationship Id=\"r\" Type=\"x/" + QByteArray(type) + "\" Target=\"" + target + "\"/></Relationships>";
    };
    // Cells carry no reference such as A1, so their order in the row decides the column: the data
    // row reads as name, quantity 2 and price 9.
    const auto cell = [](const char* text) { return QByteArray("<c t=\"inlineStr\"><is><t>") + text + "</t></is></c>"; };
    const QByteArray sheet = QByteArray("<worksheet xmlns=\"") + ooxml_parts::MAIN_NS + "\"><sheetData><row>" +
                             cell("Товар") + cell("Кол") + cell("Цена") + "</row><row>" + cell("Фильтр") +
                             "<c><v>2</v></c><c><v>9</v></c></row></sheetData></worksheet>";
    const QByteArray book = QByteArray("<workbook xmlns=\"") + ooxml_parts::MAIN_NS + "\" xmlns:r=\"" + rel +
                            "\"><sheets><sheet name=\"1\" sheetId=\"1\" r:id=\"r\"/></sheets></workbook>";
    // The reader goes from the root relationships to b.xml, then through that part's own
    // relationships to s.xml. Both relationship parts can use the id "r" because ids need to be
    // unique only within one part. A failed ASSERT leaves this helper alone, not the selftest that
    // called it.
    ASSERT_TRUE(write_zip(path, {{"_rels/.rels", rels("officeDocument", "b.xml")},
                                 {"b.xml", book},
                                 {"_rels/b.xml.rels", rels("worksheet", "s.xml")},
                                 {"s.xml", sheet}}));
    ASSERT_LE(QFileInfo(path).size(), 1000);
}

TEST(Selftest, RunsIntoANewFolderAndAgainInTheSameOne) {
    QTemporaryDir tmp;
    // Neither "new" nor "deeper" exists yet, so the run has to create the whole path.
    const QDir dir(tmp.filePath(QStringLiteral("new/deeper")));
    EXPECT_EQ(selftest(dir.path(), true), 0);
    const QString report = report_in(dir);
    const QRegularExpressionMatch m = REPORT.match(report);
    ASSERT_TRUE(m.hasMatch()) << report.toStdString();
    EXPECT_EQ(m.captured(1), QStringLiteral("True"));
    EXPECT_EQ(m.captured(2), QStringLiteral("True"));
    EXPECT_EQ(m.captured(3), QStringLiteral("True"));
    EXPECT_EQ(m.captured(4), QStringLiteral("True"));
    // The whole shipped catalogue; the order of its first work (0,8 h at 1500), two parts at
    // 100,50 and 4,5 l of oil at its sale price, 500 with the 30 % markup.
    EXPECT_EQ(m.captured(5).toInt(), 427);
    // 0.8 × 1500 = 1200.00, 2 × 100.50 = 201.00 and 4.5 × 500 × 1.30 = 2925.00, together 4326.00.
    EXPECT_EQ(m.captured(6), QStringLiteral("4326.00"));
    EXPECT_EQ(m.captured(7), QDir::toNativeSeparators(data_dir_path()));
    for (const char* name : {"selftest.db", "selftest.xlsx", "selftest.pdf", "selftest.docx"})
        EXPECT_GT(QFileInfo(dir.filePath(QString::fromLatin1(name))).size(), 1000) << name;

    // A second run starts from a new database, so it holds what one run makes.
    EXPECT_EQ(selftest(dir.path(), false), 0);
    // The second argument comes back as the ru field, and False there does not fail the run: the
    // code above is still 0.
    EXPECT_TRUE(report_in(dir).contains(QStringLiteral(" ru=False ")));
    Storage again(dir.filePath(QStringLiteral("selftest.db")));
    EXPECT_EQ(again.count_orders(QStringLiteral("closed")), 1);
    EXPECT_EQ(again.items(true).size(), 1u);
}

TEST(Selftest, LeavesTheWorkshopDatabaseAlone) {
    const QString workshop = QDir(data_dir_path()).filePath(QStringLiteral("data.db"));
    // Both starting states count: an absent database must stay absent, and an existing one must
    // keep its modification time.
    const bool existed = QFileInfo::exists(workshop);
    const QDateTime before = QFileInfo(workshop).lastModified();
    QTemporaryDir tmp;
    EXPECT_EQ(selftest(tmp.path(), true), 0);
    EXPECT_EQ(QFileInfo::exists(workshop), existed);
    if (existed) {
        EXPECT_EQ(QFileInfo(workshop).lastModified(), before);
    }
}

TEST(Selftest, ASmallWorkbookFailsTheRunWithAReport) {
    QTemporaryDir tmp;
    SelftestWriters writers = default_selftest_writers();
    writers.xlsx = write_small_workbook;
    EXPECT_EQ(selftest(tmp.path(), true, writers), 1);
    const QRegularExpressionMatch m = REPORT.match(report_in(QDir(tmp.path())));
    ASSERT_TRUE(m.hasMatch());
    // ok turns False on the file size alone, since the stock and import checks still pass.
    EXPECT_EQ(m.captured(1), QStringLiteral("False"));
    EXPECT_EQ(m.captured(2), QStringLiteral("True"));
    EXPECT_EQ(m.captured(3), QStringLiteral("True"));
}

TEST(Selftest, ADocumentTheParserRefusesEndsTheRunWithoutAReport) {
    QTemporaryDir tmp;
    SelftestWriters writers = default_selftest_writers();
    writers.pdf = [](const Order&, const Settings&, const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 2000 bytes clear the 1000-byte mark, so it is the content and not the size that stops
        // the run. The file is closed when f goes out of scope, before anything reads it back.
        f.write(QByteArray(2000, 'x'));
    };
    EXPECT_THROW(selftest(tmp.path(), true, writers), ImportRefusal);
    EXPECT_FALSE(QFileInfo::exists(QDir(tmp.path()).filePath(QStringLiteral("selftest.txt"))));
}

}  // namespace
}  // namespace malvek
