// The wait for a program that is closing on the data folder: the user may leave it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLockFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

#include "app/ui/window/folder_lock.h"

using namespace malvek::ui;

// The box of a start waiting for a closing program once had no ОТМЕНА and stood for up to ten
// minutes; left by ОТМЕНА or closed, the start ends quietly, and nothing of it waits on for the
// folder and takes it once the closing program lets go.
TEST(FolderLock, TheWaitForAClosingProgramCanBeLeft) {
    for (const bool by_close : {false, true}) {
        QTemporaryDir tmp;
        std::unique_ptr<QLockFile> held = lock_data_folder(tmp.path());
        ASSERT_TRUE(held);
        auto closing = std::make_unique<ClosingMark>(tmp.path());
        bool had_cancel = false;
        QTimer leave;
        leave.setInterval(100);
        QObject::connect(&leave, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QProgressDialog*>(w);
                if (!box || !box->isVisible() || !box->labelText().contains(QStringLiteral("сохраняет копию базы")))
                    continue;
                QPushButton* cancel = box->findChild<QPushButton*>();
                had_cancel = cancel && cancel->text() == QStringLiteral("ОТМЕНА");
                if (by_close) box->close();
                else if (cancel) QTest::mouseClick(cancel, Qt::LeftButton);
                // A box that cannot be left is waited out: the closing program ends.
                if (!had_cancel) closing.reset(), held.reset();
                leave.stop();
            }
        });
        leave.start();
        bool end_quietly = false;
        const std::unique_ptr<QLockFile> mine = wait_for_data_folder(tmp.path(), &end_quietly);
        leave.stop();
        EXPECT_TRUE(had_cancel);
        EXPECT_FALSE(mine);
        EXPECT_TRUE(end_quietly) << by_close;
        for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<QProgressDialog*>(w) && w->isVisible());
        // The closing program ends: no worker of the start that was left takes the folder.
        closing.reset();
        held.reset();
        QThread::msleep(600);
        EXPECT_TRUE(lock_data_folder(tmp.path())) << by_close;
    }
}
