#include "app/documents/output_file.h"

#include <gtest/gtest.h>

#include <QDir>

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
