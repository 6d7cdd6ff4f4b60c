// The clients page inside the main window: its button, its reload on showing, and its
// requests reaching the work-order editor.
#include <gtest/gtest.h>

#include "app/ui/editor/editor_fixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>

#include "app/ui/clients/clients_page.h"
#include "app/ui/editor/order_editor.h"
#include "app/ui/order_list/order_list.h"
#include "support/app_look.h"
#include "support/drawn_texts.h"

using namespace malvek;
using namespace malvek::ui;

namespace {

// Each test saves orders into the fixture's store, opens the main window over it, switches to the
// clients page and checks what follows there or in the editor and order list. No client is written
// directly: the page lists the clients that saved orders bring with them. Visits with the same
// name and phone gather under one client, so a test that needs a second client gives another
// phone.
struct Window : EditorFixture {
    // PAGE_CLIENTS must index a ClientsPage, since the cast's result is dereferenced unchecked;
    // the tests call this after open().
    ClientsPage& clients() { return *qobject_cast<ClientsPage*>(&page(PAGE_CLIENTS)); }
    long long visit(const QString& client, const QString& plate, const QString& status, const QString& date,
                    const QString& phone = QStringLiteral("+7 900 111-22-33"),
                    const QString& car = QStringLiteral("Kia Rio")) {
        Order o;
        o.client = client;
        o.phone = phone;
        o.car = car;
        o.plate_vin = plate;
        // The new-order test expects this figure back as the hint in the mileage field.
        o.mileage = QStringLiteral("42000");
        o.date = date;
        o.status = status;
        if (o.is_closed()) o.closed = date;
        return store(o);
    }
};

}  // namespace

TEST(ClientsWindow, ThePageIsShownFromItsButtonAndReadAnewEachTime) {
    Window f;
    f.visit(QStringLiteral("Иванов"), QStringLiteral("К001КК99"), QStringLiteral("closed"), QStringLiteral("01.02.2026"));
    MainWindow& w = f.open();
    w.show();
    ClientsPage& p = f.clients();
    // Holding goes with the history test below, where the order list ends up on the status of
    // whichever order was opened.
    EXPECT_EQ(p.requested_order_view(), Page::ListView::Holding);
    EXPECT_EQ(p.list->model()->rowCount(), 0);  // nothing read before it is shown

    QAbstractButton* button = w.findChild<QButtonGroup*>()->button(PAGE_CLIENTS);
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("КЛИЕНТЫ"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(w.findChild<QStackedWidget*>()->currentWidget(), &p);
    EXPECT_EQ(p.list->model()->rowCount(), 1);

    // Saved while the clients page is showing, so the list catches up only after the page is left
    // and shown again.
    f.visit(QStringLiteral("Петров"), QStringLiteral("А002АА77"), QStringLiteral("open"), QStringLiteral("02.02.2026"),
            QStringLiteral("+7 900 444-55-66"));
    f.switch_page(PAGE_ORDERS);
    f.switch_page(PAGE_CLIENTS);
    EXPECT_EQ(p.list->model()->rowCount(), 2);
}

TEST(ClientsWindow, AnOrderOpenedFromTheHistoryReachesTheEditor) {
    Window f;
    const long long closed =
        f.visit(QStringLiteral("Иванов"), QStringLiteral("К001КК99"), QStringLiteral("closed"), QStringLiteral("01.02.2026"));
    const long long open =
        f.visit(QStringLiteral("Иванов"), QStringLiteral("К001КК99"), QStringLiteral("open"), QStringLiteral("05.02.2026"));
    MainWindow& w = f.open();
    w.show();
    f.switch_page(PAGE_CLIENTS);
    ClientsPage& p = f.clients();
    // The newest order comes first: the open one of 05.02 is row 0, the closed one of 01.02 is row
    // 1.
    ASSERT_EQ(p.history->rowCount(), 2);

    // Item rectangles are in viewport coordinates, so the clicks go to the viewport and not to the
    // table.
    const QPoint at = p.history->visualItemRect(p.history->item(1, 2)).center();
    QTest::mouseClick(p.history->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(p.history->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(w.findChild<QStackedWidget*>()->currentIndex(), PAGE_ORDERS);
    EXPECT_EQ(f.order().db_id, closed);
    EXPECT_EQ(f.orders().status(), QStringLiteral("closed"));  // the archive holds it

    // The second way in, a selected row and the button. It starts with the list on the archive, so
    // the status must switch back to open.
    f.switch_page(PAGE_CLIENTS);
    p.history->selectRow(0);
    QTest::mouseClick(p.open_btn, Qt::LeftButton);
    EXPECT_EQ(f.order().db_id, open);
    EXPECT_EQ(f.orders().status(), QStringLiteral("open"));
}

TEST(ClientsWindow, ANewOrderForTheClientStartsInTheEditor) {
    Window f;
    f.visit(QStringLiteral("Иванов"), QStringLiteral("К001КК99"), QStringLiteral("closed"), QStringLiteral("01.02.2026"));
    MainWindow& w = f.open();
    w.show();
    f.switch_page(PAGE_CLIENTS);
    QTest::mouseClick(f.clients().new_btn, Qt::LeftButton);
    EXPECT_EQ(w.findChild<QStackedWidget*>()->currentIndex(), PAGE_ORDERS);
    // No id yet: the order is filled in but not saved, which is why the editor also counts as
    // dirty below.
    EXPECT_FALSE(f.order().db_id.has_value());
    EXPECT_EQ(f.f_client()->text(), QStringLiteral("Иванов"));
    EXPECT_EQ(f.f_phone()->text(), QStringLiteral("+7 900 111-22-33"));
    EXPECT_EQ(f.f_plate()->text(), QStringLiteral("К001КК99"));
    EXPECT_EQ(f.f_car()->text(), QStringLiteral("Kia Rio"));
    // The last mileage is offered only as a placeholder, so an old reading cannot be saved as
    // today's.
    EXPECT_EQ(f.f_mileage()->text(), QString());
    EXPECT_EQ(f.f_mileage()->placeholderText(), QStringLiteral("в прошлый раз: 42000"));
    EXPECT_TRUE(f.dirty());
}

TEST(ClientsWindow, ThePageAsksThroughTheWindowsQuestions) {
    Window f;
    f.visit(QStringLiteral("Иванов"), QStringLiteral("К001КК99"), QStringLiteral("closed"), QStringLiteral("01.02.2026"));
    Order other;
    other.client = QStringLiteral("Иванов И.");
    other.phone = QStringLiteral("+7 900 999-88-77");
    f.store(other);
    f.open();
    f.switch_page(PAGE_CLIENTS);
    ClientsPage& p = f.clients();
    // What answers the window's questions answers the page's merge picker and question too.
    f.asker->pick = 0;
    f.asker->answers = {true};
    p._merge();
    // This asker records the picker and the yes/no question in one list, in the order asked, so
    // the picker is entry 0.
    ASSERT_EQ(f.asker->questions.size(), 2u);
    EXPECT_TRUE(f.asker->questions[0].text.startsWith(QStringLiteral("С кем объединить")));
    EXPECT_TRUE(f.asker->questions[1].text.startsWith(QStringLiteral("Объединить с")));
    // One client remains and holds both orders, 1 + 1 = 2 history rows.
    EXPECT_EQ(p.list->model()->rowCount(), 1);
    EXPECT_EQ(p.history->rowCount(), 2);
}

TEST(ClientsWindow, OnALaptopsScreenTheHistoryShowsFiveRowsAndEveryCarWhole) {
    // Declared before the window, so it is destroyed after it.
    const AppLook look;
    Window f;
    // Odd visits bring the Logan and even ones the Solaris, 5 and 4 of the nine. The date pattern
    // has room for one digit, so the count must stay below 10.
    for (int i = 1; i <= 9; ++i)
        f.visit(QStringLiteral("Медведев Роман"), i % 2 ? QStringLiteral("К001КК99") : QStringLiteral("Е789КМ123"),
                QStringLiteral("closed"), QStringLiteral("0%1.02.2026").arg(i), QStringLiteral("+7 900 111-22-33"),
                i % 2 ? QStringLiteral("Renault Logan") : QStringLiteral("Hyundai Solaris"));
    MainWindow& w = f.open();
    w.resize(1366, 768);
    w.show();
    f.switch_page(PAGE_CLIENTS);
    // Lets the pending layout finish, as the heights and rectangles below depend on it.
    QApplication::processEvents();
    ClientsPage& p = f.clients();
    ASSERT_EQ(p.history->rowCount(), 9);
    EXPECT_GE(p.history->viewport()->height(), 5 * p.history->rowHeight(0));
    // The car beside its plate is never cut, while the works' list is, with its tooltip.
    const QRect cars = p.history->visualItemRect(p.history->item(0, 2)).united(
        p.history->visualItemRect(p.history->item(4, 2)));
    int seen = 0;
    for (const DrawnText& d : drawn_texts(p.history->viewport()))
        if (cars.contains(d.at.toPoint())) {
            ++seen;
            EXPECT_FALSE(d.cut()) << d.text.toStdString();
        }
    // One text for each of the five rows at least; without this the loop would pass even if no
    // drawn text fell inside the rectangle.
    EXPECT_GE(seen, 5);
}
