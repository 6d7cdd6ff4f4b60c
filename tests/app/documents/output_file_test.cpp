#include "app/documents/output_file.h"

#include <gtest/gtest.h>

#include <QDir>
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
// and a folder closed for writing and a full disk say so.
TEST(WriteRefusal, SaysWhyAFileCouldNotBeWritten) {
    QTemporaryDir tmp;
    const QString open = tmp.filePath("open"), closed = tmp.filePath("closed"), small = tmp.filePath("small");
    QDir().mkpath(open);
    QDir().mkpath(closed);
    EXPECT_EQ(write_refusal(tmp.filePath("missing/a.pdf")).title, QStringLiteral("Папка не создана"));
    const WriteRefusal busy = write_refusal(open + "/a.pdf");
    EXPECT_EQ(busy.title, QStringLiteral("Файл занят"));
    EXPECT_TRUE(busy.text.contains(QDir::toNativeSeparators(open + "/a.pdf")));
    EXPECT_EQ(QDir(open).entryList(QDir::Files | QDir::Hidden), QStringList());  // the probe is gone
    {
        test_support::ReadOnly guard(closed);
        if (guard.works()) {
            const WriteRefusal why = write_refusal(closed + "/a.pdf");
            EXPECT_EQ(why.title, QStringLiteral("Папка закрыта для записи"));
            EXPECT_TRUE(why.text.contains(QDir::toNativeSeparators(closed)));
        }
    }
    test_support::SmallDisk disk(small, 256);
    if (!disk.works()) GTEST_SKIP() << "no small disk can be made here";
    disk.fill();
    EXPECT_EQ(write_refusal(small + "/a.pdf").title, QStringLiteral("Диск заполнен"));
    EXPECT_EQ(write_refusal(small + "/a.pdf", QStringLiteral("Наряд сохранён.")).text,
              QStringLiteral("Диск заполнен: освободите место на диске с папкой\n") + QDir::toNativeSeparators(small) +
                  QStringLiteral("\nи нажмите ещё раз.\n\nНаряд сохранён."));
}

// A disk with bytes to spare but no room for one more file once read «Папка закрыта для записи».
TEST(WriteRefusal, ADiskOutOfFileEntriesIsFull) {
    QTemporaryDir tmp;
    const QString few = tmp.filePath("few");
    test_support::SmallDisk disk(few, 1024, 16);
    if (!disk.works()) GTEST_SKIP() << "no small disk can be made here";
    disk.use_up_files();
    const WriteRefusal why = write_refusal(few + "/a.pdf");
    EXPECT_EQ(why.title, QStringLiteral("Диск заполнен"));
    EXPECT_EQ(why.text, QStringLiteral("Диск заполнен: освободите место на диске с папкой\n") +
                            QDir::toNativeSeparators(few) + QStringLiteral("\nи нажмите ещё раз."));
}
