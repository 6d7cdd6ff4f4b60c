#include "app/documents/output_file.h"
#include "app/documents/xlsx.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "support/read_only.h"
#include "support/small_disk.h"

using namespace malvek;

TEST(OutputPath, OnlyAFileDirectlyInTheFolderPasses) {
    const QString folder = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/Наряды"));
    struct Case {
        QString path;
        bool ok;
    };
    const Case cases[] = {
        {folder + QStringLiteral("/Заказ-наряд 0001.xlsx"), true},
        {folder + QStringLiteral("/./Заказ-наряд 0001.pdf"), true},
        {folder + QStringLiteral("/../../x.xlsx"), false},
        {folder + QStringLiteral("/sub/x.xlsx"), false},
        {folder + QStringLiteral("/.."), false},
        {folder + QStringLiteral("/"), false},
        {folder, false},
        {QDir::tempPath() + QStringLiteral("/x.xlsx"), false},
    };
    for (const Case& c : cases) {
        if (c.ok)
            EXPECT_NO_THROW(check_output_path(c.path, folder)) << c.path.toStdString();
        else
            EXPECT_THROW(check_output_path(c.path, folder), OutputPathError) << c.path.toStdString();
    }
    // The folder as the user typed it: a trailing separator or a ".." inside changes nothing.
    EXPECT_NO_THROW(check_output_path(folder + QStringLiteral("/a.pdf"), folder + QStringLiteral("/")));
    EXPECT_NO_THROW(check_output_path(folder + QStringLiteral("/a.pdf"), folder + QStringLiteral("/x/..")));
}

// An export that could not be written once always read «Файл занят»: the folder is looked at,
// and a folder closed for writing and a full disk say so; «Файл занят» is left for a file there
// that will not open for writing.
TEST(WriteRefusal, SaysWhyAFileCouldNotBeWritten) {
    QTemporaryDir tmp;
    const QString open = tmp.filePath("open"), closed = tmp.filePath("closed"), small = tmp.filePath("small");
    QDir().mkpath(open);
    QDir().mkpath(closed);
    EXPECT_EQ(write_refusal(tmp.filePath("missing/a.pdf"), false).title, QStringLiteral("Папка не создана"));
    const WriteRefusal unknown = write_refusal(open + "/a.pdf", false);
    EXPECT_EQ(unknown.title, QStringLiteral("Файл не записан"));
    EXPECT_TRUE(unknown.text.contains(QDir::toNativeSeparators(open + "/a.pdf")));
    EXPECT_EQ(QDir(open).entryList(QDir::Files | QDir::Hidden), QStringList());  // the probe is gone
    {
        QFile held(open + "/held.pdf");
        ASSERT_TRUE(held.open(QIODevice::WriteOnly));
        held.close();
        test_support::ReadOnly guard(held.fileName());
        if (guard.works()) {
            const WriteRefusal busy = write_refusal(held.fileName(), false);
            EXPECT_EQ(busy.title, QStringLiteral("Файл занят"));
            EXPECT_EQ(busy.text, QStringLiteral("Не удалось записать файл — он открыт в другой программе:\n") +
                                     QDir::toNativeSeparators(held.fileName()) + QStringLiteral("\n\nЗакройте его и нажмите ещё раз."));
        }
    }
    {
        test_support::ReadOnly guard(closed);
        if (guard.works()) {
            const WriteRefusal why = write_refusal(closed + "/a.pdf", false);
            EXPECT_EQ(why.title, QStringLiteral("Папка закрыта для записи"));
            EXPECT_TRUE(why.text.contains(QDir::toNativeSeparators(closed)));
        }
    }
    // A write that ran out of room says so, though the disk has room again once it is gone.
    EXPECT_EQ(write_refusal(open + "/a.pdf", true).title, QStringLiteral("Диск заполнен"));
    test_support::SmallDisk disk(small, 256);
    if (!disk.works()) GTEST_SKIP() << "no small disk can be made here";
    disk.fill();
    EXPECT_EQ(write_refusal(small + "/a.pdf", false).title, QStringLiteral("Диск заполнен"));
    EXPECT_EQ(write_refusal(small + "/a.pdf", false, QStringLiteral("Наряд сохранён.")).text,
              QStringLiteral("Диск заполнен: освободите место на диске с папкой\n") + QDir::toNativeSeparators(small) +
                  QStringLiteral("\nи нажмите ещё раз.\n\nНаряд сохранён."));
}

namespace {

// Letters no packer shrinks much: `chars` of them in lines of a thousand.
QStringList noise(int chars) {
    QRandomGenerator random(7);
    static const QString LETTERS = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QStringList lines;
    for (int done = 0; done < chars; done += 1000) {
        QString line(1000, QChar(u' '));
        for (QChar& c : line) c = LETTERS[int(random.bounded(quint32(LETTERS.size())))];
        lines << line;
    }
    return lines;
}

}  // namespace

// A folder with a megabyte and a half free, for files of two to three: the room left once the
// failed attempt was removed passed the megabyte probe, and every writer's failure read «Файл занят».
TEST(WriteRefusal, AFileLargerThanTheRoomLeftIsTheFullDisk) {
    QTemporaryDir tmp;
    const QString small = tmp.filePath("small");
    test_support::SmallDisk disk(small, 4096);
    if (!disk.works()) GTEST_SKIP() << "no small disk can be made here";
    disk.fill(1536 * 1024);
    const QStringList lines = noise(3'500'000);
    const std::function<void(const QString&)> writers[] = {
        [&](const QString& path) {
            write_output_to(path, [&](QIODevice& f) {
                for (const QString& line : lines) f.write(line.toLatin1());
            }, {});
        },
        [&](const QString& path) {
            xlsx::Workbook wb;
            xlsx::Sheet& sheet = wb.add_sheet("Лист");
            for (int i = 0; i < int(lines.size()); ++i) sheet.cell(xlsx::CellRef{i + 1, 1}, lines[i]);
            wb.save(path);
        },
        [&](const QString& path) {
            xlsx::StreamBook book(path);
            book.add_sheet("Лист");
            for (int i = 0; i < int(lines.size()); ++i) book.write(i + 1, 1, lines[i], xlsx::Look{});
            book.close();
        },
    };
    for (const auto& write : writers) {
        const QString path = small + "/out.xlsx";
        try {
            write(path);
            ADD_FAILURE() << "written on a disk without room for it";
        } catch (const PermissionError& e) {
            const WriteRefusal why = write_refusal(e);
            EXPECT_EQ(why.title, QStringLiteral("Диск заполнен")) << why.text.toStdString();
            EXPECT_TRUE(why.text.contains(QDir::toNativeSeparators(small))) << why.text.toStdString();
        }
        EXPECT_EQ(QDir(small).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
    }
}

// A disk with bytes to spare but no room for one more file once read «Папка закрыта для записи».
TEST(WriteRefusal, ADiskOutOfFileEntriesIsFull) {
    QTemporaryDir tmp;
    const QString few = tmp.filePath("few");
    test_support::SmallDisk disk(few, 1024, 16);
    if (!disk.works()) GTEST_SKIP() << "no small disk can be made here";
    disk.use_up_files();
    const WriteRefusal why = write_refusal(few + "/a.pdf", false);
    EXPECT_EQ(why.title, QStringLiteral("Диск заполнен"));
    EXPECT_EQ(why.text, QStringLiteral("Диск заполнен: освободите место на диске с папкой\n") +
                            QDir::toNativeSeparators(few) + QStringLiteral("\nи нажмите ещё раз."));
}
