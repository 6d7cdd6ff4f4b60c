#include "app/base/whole_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include "support/small_disk.h"

using namespace malvek;

namespace {

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList everything_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void zip_of(const QString& path, const std::vector<std::pair<QString, QByteArray>>& members) {
    QuaZip zip(path);
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto& [name, data] : members) {
        QuaZipFile f(&zip);
        // Stored, not deflated: a test can find a member's bytes in the package and change one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, 0, 0));
        f.write(data);
        f.close();
    }
    zip.close();
}

}  // namespace

// A file is replaced only by a whole one: a writer that fails, or one whose file its check refuses,
// leaves the earlier file as it was and nothing beside it.
TEST(WholeFile, TheEarlierFileStaysUnlessTheNewOneIsWhole) {
    QTemporaryDir tmp;
    const QString target = tmp.filePath("a.txt");
    write_file(target, "earlier");
    const auto writes = [](const QByteArray& bytes) {
        return [bytes](const QString& temp) { write_file(temp, bytes); };
    };
    EXPECT_THROW(write_whole(target, [](const QString& temp) {
        write_file(temp, "half");
        throw Error(QStringLiteral("writer failed"));
    }), Error);
    EXPECT_THROW(write_whole(target, writes("cut"), [](const QString&) { return false; }), FileNotWritten);
    EXPECT_THROW(write_whole(target, [](const QString&) {}), FileNotWritten);  // no file made at all
    EXPECT_EQ(read_all(target), "earlier");
    EXPECT_EQ(everything_in(tmp.path()), QStringList{"a.txt"});
    write_whole(target, writes("whole"), [](const QString& temp) { return read_all(temp) == "whole"; });
    EXPECT_EQ(read_all(target), "whole");
    write_whole_bytes(target, "bytes");
    EXPECT_EQ(read_all(target), "bytes");
    EXPECT_EQ(everything_in(tmp.path()), QStringList{"a.txt"});
}

TEST(WholeFile, AFullDiskKeepsTheEarlierFile) {
    QTemporaryDir tmp;
    const QString small = tmp.filePath("small");
    test_support::SmallDisk disk(small, 256);
    if (!disk.works()) GTEST_SKIP() << "no small disk can be mounted here";
    const QString target = small + "/last-copy.txt";
    write_whole_bytes(target, "earlier");
    disk.fill(1024);
    try {
        write_whole_bytes(target, QByteArray(64 * 1024, 'x'));
        ADD_FAILURE() << "written on a full disk";
    } catch (const FileNotWritten& e) {
        EXPECT_EQ(e.path(), target);
    }
    EXPECT_EQ(read_all(target), "earlier");
    EXPECT_EQ(everything_in(small), (QStringList{"filler", "last-copy.txt"}));
}

// A package cut short, a member changed, or a part whose XML stops midway (packed whole by a writer
// that could not finish writing it) is no whole package.
TEST(WholeFile, AZipIsWholeWhenEveryMemberReadsBack) {
    QTemporaryDir tmp;
    const QString good = tmp.filePath("good.zip"), torn_xml = tmp.filePath("torn.zip");
    zip_of(good, {{"[Content_Types].xml", "<Types/>"}, {"xl/media/image1.png", QByteArray(5000, 'p')}});
    zip_of(torn_xml, {{"[Content_Types].xml", "<Types/>"}, {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"}});
    const QByteArray bytes = read_all(good);
    write_file(tmp.filePath("cut.zip"), bytes.left(bytes.size() / 2));
    QByteArray changed = bytes;
    const qsizetype at = changed.indexOf(QByteArray(100, 'p'));
    ASSERT_GT(at, 0);
    changed[at + 10] = 'q';
    write_file(tmp.filePath("changed.zip"), changed);
    write_file(tmp.filePath("empty.zip"), {});

    EXPECT_TRUE(zip_whole(good, true));
    EXPECT_TRUE(zip_whole(good, false));
    EXPECT_FALSE(zip_whole(tmp.filePath("cut.zip"), false));
    EXPECT_FALSE(zip_whole(tmp.filePath("empty.zip"), false));
    EXPECT_FALSE(zip_whole(tmp.filePath("changed.zip"), true));
    EXPECT_FALSE(zip_whole(torn_xml, true));
}
