// The main window on the commonest office laptop: a 1366 x 768 screen less a 40 px taskbar
// (the test's screen is that free area, 1366 x 728).
#include <gtest/gtest.h>

#include "app/ui/editor/editor_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include "app/ui/clients/clients_page.h"
#include "app/ui/stock/warehouse_page.h"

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

// The client card on that screen: the history keeps five rows in view, the card's gaps tighter
// there than drawn, and as drawn again on a taller window.
TEST(LaptopScreen, TheClientCardKeepsFiveRowsOfHistory) {
    const AppLook look;
    EditorFixture f;
    for (int i = 1; i <= 9; ++i) {
        Order o;
        o.client = QStringLiteral("Медведев Роман");
        o.phone = QStringLiteral("+7 900 111-22-33");
        o.car = QStringLiteral("Renault Logan");
        o.plate_vin = QStringLiteral("К001КК99");
        o.date = QStringLiteral("0%1.02.2026").arg(i);
        o.status = QStringLiteral("closed");
        o.closed = o.date;
        f.store(o);
    }
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    f.switch_page(PAGE_CLIENTS);
    QApplication::processEvents();
    QTableWidget* history = nullptr;
    for (QTableWidget* t : w.findChild<ClientsPage*>()->findChildren<QTableWidget*>())
        if (t->columnCount() == 7) history = t;
    ASSERT_TRUE(history);
    ASSERT_EQ(history->rowCount(), 9);
    const QLayout* card = history->parentWidget()->layout();
    EXPECT_GE(history->viewport()->height(), 5 * history->rowHeight(0)) << w.height();
    EXPECT_LT(card->spacing(), 8);
    w.resize(w.width(), 900);
    QApplication::processEvents();
    EXPECT_EQ(card->spacing(), 8);
    EXPECT_GE(history->viewport()->height(), 5 * history->rowHeight(0));
}

// A client's second car is in view on that screen, not behind the scroll bar; a third where the
// card has room for it besides five rows of history.
TEST(LaptopScreen, TheClientCardShowsTwoCarsAtLeast) {
    const AppLook look;
    for (const int cars : {2, 3}) {
        SCOPED_TRACE(cars);
        EditorFixture f;
        for (int i = 1; i <= 9; ++i) {
            Order o;
            o.client = QStringLiteral("Медведев Роман");
            o.phone = QStringLiteral("+7 900 111-22-33");
            o.car = QStringLiteral("Renault Logan %1").arg(i % cars);
            o.plate_vin = QStringLiteral("К00%1КК99").arg(i % cars);
            o.date = QStringLiteral("0%1.02.2026").arg(i);
            o.status = QStringLiteral("closed");
            o.closed = o.date;
            f.store(o);
        }
        MainWindow& w = f.open();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        f.switch_page(PAGE_CLIENTS);
        QApplication::processEvents();
        QTableWidget* list = nullptr;
        for (QTableWidget* t : w.findChild<ClientsPage*>()->findChildren<QTableWidget*>())
            if (t->columnCount() == 3) list = t;
        ASSERT_TRUE(list);
        ASSERT_EQ(list->rowCount(), cars);
        for (const int height : {w.height(), w.minimumHeight()}) {
            SCOPED_TRACE(height);
            w.resize(w.width(), height);
            QApplication::processEvents();
            EXPECT_GE(list->viewport()->height(), std::min(cars, 2) * list->rowHeight(0));
        }
    }
}

// The stock item's card on that screen: its commands and every value (the prices and the markup
// were once scrolled out of view) are in view whatever its history holds, beside a history of
// three movements at least; in a lower window the prices scroll first, the quantities stay.
TEST(LaptopScreen, TheStockCardKeepsItsCommandsInView) {
    const AppLook look;
    for (const int moves : {2, 12}) {
        SCOPED_TRACE(moves);
        EditorFixture f;
        // A name on two lines.
        const Item it = f.add_item(QStringLiteral("Колодки тормозные передние дисковые с датчиком"), "компл", "200", "273");
        for (int i = 1; i < moves; ++i)
            f.s->add_movement(*it.id, QStringLiteral("in"), as_decimal("5"), as_decimal("210"), QStringLiteral("Накладная № %1").arg(i));
        MainWindow& w = f.open();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        f.switch_page(PAGE_STOCK);
        for (int i = 0; i < 8; ++i) QApplication::processEvents();
        auto* card = f.page(PAGE_STOCK).findChild<QFrame*>(QStringLiteral("Card"));
        ASSERT_TRUE(card);
        auto* history = card->findChild<QTableWidget*>();
        ASSERT_TRUE(history);
        ASSERT_EQ(history->rowCount(), moves);
        for (const int height : {w.height(), w.minimumHeight()}) {
            SCOPED_TRACE(height);
            w.resize(w.width(), height);
            for (int i = 0; i < 8; ++i) QApplication::processEvents();
            for (QPushButton* b : card->findChildren<QPushButton*>()) {
                SCOPED_TRACE(b->text().toStdString());
                expect_in_view(b, w, "command");
                EXPECT_EQ(b->visibleRegion().boundingRect(), b->rect());
            }
            // The kind and the quantities whole, not behind the values' scroll bar; the values cut
            // between their rows, never through one.
            int whole = 0;
            for (QLabel* l : card->findChildren<QLabel*>()) {
                SCOPED_TRACE(l->text().toStdString());
                const QRect seen = l->visibleRegion().boundingRect();
                if (l->objectName() == QStringLiteral("CardNum") || l->text() == QStringLiteral("ОСТАТОК") ||
                    l->text() == QStringLiteral("СВОБОДНО")) {
                    EXPECT_EQ(seen, l->rect());
                }
                if (l->objectName() == QStringLiteral("SumValue")) {
                    EXPECT_TRUE(seen.isEmpty() || seen == l->rect());
                    whole += seen == l->rect();
                }
            }
            EXPECT_GE(whole, height == w.height() ? 6 : 3);
            EXPECT_GE(history->viewport()->height(), std::min(moves, height == w.height() ? 3 : 2) * history->rowHeight(0));
            // While the values above scroll, the history has no empty room that could show them.
            auto* values = card->findChild<QScrollArea*>();
            if (values && values->verticalScrollBar()->maximum() > 0) {
                const int empty = history->viewport()->height() - moves * history->rowHeight(0);
                EXPECT_LT(empty, values->widget()->height() - values->viewport()->height());
            }
        }
    }
}
