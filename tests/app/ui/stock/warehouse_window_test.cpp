// The stock page inside the main window: its button, its reload on showing, and the owner check
// before a delete.
#include <gtest/gtest.h>

#include "app/ui/editor/editor_fixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QPushButton>
#include <QTest>
#include <QStackedWidget>
#include <QTableView>

#include "app/ui/kit/style.h"
#include "app/ui/stock/warehouse_page.h"

using namespace malvek;
using namespace malvek::ui;

TEST(WarehouseWindow, ThePageIsShownFromItsButtonReadAnewAndDeletesOnlyForTheOwner) {
    EditorFixture f;
    Item it;
    it.name = QStringLiteral("Фильтр");
    f.s->save_item(it);
    f.s->set_owner_password(QStringLiteral("секрет"));
    MainWindow& w = f.open();
    w.show();
    auto& p = *qobject_cast<WarehousePage*>(&f.page(PAGE_STOCK));
    EXPECT_EQ(p.requested_order_view(), Page::ListView::InWork);
    auto* table = p.findChild<QTableView*>();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->model()->rowCount(), 0);  // nothing read before it is shown

    QAbstractButton* button = w.findChild<QButtonGroup*>()->button(PAGE_STOCK);
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(w.findChild<QStackedWidget*>()->currentWidget(), &p);
    EXPECT_EQ(table->model()->rowCount(), 1);

    // The window's owner check stands before the delete: the prompt cancelled, nothing is asked or removed.
    p.delete_item();
    EXPECT_TRUE(f.asker->questions.empty());
    EXPECT_TRUE(f.s->get_item(*it.id));

    Item more;
    more.name = QStringLiteral("Болт");
    f.s->save_item(more);
    f.switch_page(PAGE_ORDERS);
    f.switch_page(PAGE_STOCK);
    EXPECT_EQ(table->model()->rowCount(), 2);
}

TEST(WarehouseWindow, TheSearchHintShowsWholeAtTheSmallestWindow) {
    substitute_faces();
    QFont font(BODY_FONT);
    font.setPointSize(11);
    QApplication::setFont(font);
    qApp->setStyleSheet(QSS());
    EditorFixture f;
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    f.switch_page(PAGE_STOCK);
    auto* search = f.page(PAGE_STOCK).findChild<QLineEdit*>();
    ASSERT_TRUE(search);
    for (const QSize size : {QSize(1480, 940), QSize(1200, 760)}) {
        w.resize(size);
        for (int i = 0; i < 8; ++i) QApplication::processEvents();
        QStyleOptionFrame opt;
        opt.initFrom(search);
        const int room = search->style()->subElementRect(QStyle::SE_LineEditContents, &opt, search).width() - 5;
        EXPECT_LE(search->fontMetrics().horizontalAdvance(search->placeholderText()), room) << size.width();
    }
}
