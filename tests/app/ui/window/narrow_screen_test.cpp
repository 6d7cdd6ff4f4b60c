// The main window on a screen as narrow as its least width: 1200 x 760, frame and all.
#include <gtest/gtest.h>

#include "app/ui/editor/editor_fixture.h"

#include <QApplication>
#include <QScreen>

#include "support/app_look.h"

using namespace malvek;
using namespace malvek::ui;

TEST(NarrowScreen, TheMainWindowsFrameStaysOnTheScreen) {
    const AppLook look;
    EditorFixture f;
    MainWindow& w = f.open();
    const QRect area = w.screen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(1200, 760));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    ASSERT_NE(w.frameGeometry(), w.geometry());  // the window system's frame is known
    EXPECT_TRUE(area.contains(w.frameGeometry()))
        << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x"
        << w.frameGeometry().height();
    EXPECT_LE(w.minimumWidth(), area.width() - (w.frameGeometry().width() - w.width()));
}
