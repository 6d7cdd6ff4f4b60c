// The main window on the commonest office laptop: a 1366 x 768 screen less a 40 px taskbar
// (the test's screen is that free area, 1366 x 728).
#include <gtest/gtest.h>

#include "app/ui/editor/editor_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include "support/app_look.h"

using namespace malvek;
using namespace malvek::ui;

namespace {

// Inside the window's client area and drawn there, not pushed under its lower edge.
void expect_in_view(const QWidget* widget, const MainWindow& w, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(widget->isVisible());
    const QRect where(widget->mapTo(&w, QPoint(0, 0)), widget->size());
    EXPECT_TRUE(w.rect().contains(where)) << where.x() << "," << where.y() << " " << where.width() << "x"
                                          << where.height() << " in " << w.width() << "x" << w.height();
}

}  // namespace

TEST(LaptopScreen, MainWindowFitsTheFreeAreaWithItsCommandsAndStatusBarInView) {
    const AppLook look;
    EditorFixture f;
    MainWindow& w = f.open();
    const QRect area = w.screen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(1366, 728));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();

    EXPECT_EQ(w.minimumWidth(), 1200);
    EXPECT_LE(w.minimumHeight(), area.height() - (w.frameGeometry().height() - w.height()));
    // At its least height, as a maximised window on that screen or one the user has shrunk.
    for (const int height : {w.height(), w.minimumHeight()}) {
        SCOPED_TRACE(height);
        w.resize(w.width(), height);
        QApplication::processEvents();
        EXPECT_TRUE(area.contains(w.frameGeometry()));
        expect_in_view(f.b_save(), w, "save");
        expect_in_view(f.b_close(), w, "close");
        expect_in_view(f.s_total(), w, "total due");
        expect_in_view(w.statusBar(), w, "status bar");
    }
}
