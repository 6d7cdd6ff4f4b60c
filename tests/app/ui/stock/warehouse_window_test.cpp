// The stock page inside the main window: its button, its reload on showing, and the owner check
// before a delete.
#include <gtest/gtest.h>

#include "app/ui/editor/editor_fixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QPushButton>
#include <QTest>
#include <QStackedWidget>
#include <QTableView>

#include "app/demo/demo.h"
#include "app/ui/kit/style.h"
#include "app/ui/import/run_import.h"
#include "app/ui/stock/stock_model.h"
#include "app/ui/stock/warehouse_page.h"
#include "support/app_look.h"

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

// The hint is whole at each size, shorter where the whole one does not fit, in the field's own face.
TEST(WarehouseWindow, TheSearchHintShowsWholeAtTheSmallestWindow) {
    const AppLook look;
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
        EXPECT_EQ(search->font().pointSizeF(), 11.0);
        if (size.width() == 1480) {
            EXPECT_EQ(search->placeholderText(), QStringLiteral("Поиск: название, артикул, производитель"));
        }
    }
}

// Each window size, sorted by name and then by a price column (its title beside the sort arrow):
// the names show whole, no title or figure is cut, the card's texts are whole, and the last
// column is in view. Other columns give up their spare width for the names first; only when the
// titles, figures and names need more than the table has does it scroll sideways, as it does
// at the smallest window beside the card.
TEST(WarehouseWindow, TitlesFiguresAndTheCardShowWholeAtEachWindowSize) {
    AppLook look;
    EditorFixture f;
    fill_demo(*f.s);
    // Enough cards for the table to scroll, one with a long name.
    for (int i = 0; i < 30; ++i) f.add_item(QStringLiteral("Шина зимняя R%1").arg(13 + i % 6), "шт", "12", "14500");
    f.add_item(QStringLiteral("Масло моторное 5W-40 синтетическое"), "л", "4", "900");
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    f.switch_page(PAGE_STOCK);
    QWidget& page = f.page(PAGE_STOCK);
    auto* table = page.findChild<QTableView*>();
    auto* card = page.findChild<QFrame*>(QStringLiteral("Card"));
    ASSERT_TRUE(table && card);
    QHeaderView* h = table->horizontalHeader();
    const int columns = h->count();
    ASSERT_EQ(columns, 10);
    // The titles without the arrow: a column not sorted by needs no room for it.
    h->setSortIndicatorShown(false);
    QList<int> titles;
    for (int c = 0; c < columns; ++c) titles << h->sectionSizeHint(c);
    h->setSortIndicatorShown(true);
    const QList<int> design{0, 180, 72, 78, 70, 86, 56, 92, 92, 100};
    auto* view = static_cast<QAbstractItemView*>(table);

    for (const int sorted : {0, 8}) {
        if (sorted != 0) QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(sorted) + 20, 10));
        for (const QSize size : {QSize(1480, 940), QSize(1366, 768), QSize(1200, 760)}) {
            SCOPED_TRACE(QStringLiteral("%1 wide, sorted by %2").arg(size.width()).arg(sorted).toStdString());
            w.resize(size);
            for (int i = 0; i < 8; ++i) QApplication::processEvents();
            ASSERT_EQ(h->sortIndicatorSection(), sorted);
            ASSERT_TRUE(table->verticalScrollBar()->isVisible());
            const int names = view->sizeHintForColumn(0);
            ASSERT_LT(names, table->viewport()->width() * 40 / 100);
            EXPECT_GE(h->sectionSize(0), names);
            int needs = std::max(names, sorted == 0 ? h->sectionSizeHint(0) : titles[0]);
            for (int c = 1; c < columns; ++c) {
                int need = c == sorted ? h->sectionSizeHint(c) : titles[c];
                if (c >= 2) need = std::max(need, view->sizeHintForColumn(c));
                needs += need;
                EXPECT_GE(h->sectionSize(c), need) << StockModel::COLS[c].toStdString();
                // Never wider than drawn, unless its title or figures need it.
                EXPECT_LE(h->sectionSize(c), std::max(design[c], need + 2)) << StockModel::COLS[c].toStdString();
            }
            QScrollBar* sideways = table->horizontalScrollBar();
            // Sideways only when the names, titles and figures need more than the table has.
            EXPECT_EQ(sideways->isVisible(), needs > table->viewport()->width());
            if (sorted == 0 && size.width() != 1366) {
                EXPECT_EQ(sideways->isVisible(), size.width() == 1200);
            }
            if (sideways->isVisible()) {
                EXPECT_GT(sideways->height(), 0);
            }
            sideways->setValue(sideways->maximum());
            EXPECT_LE(h->sectionViewportPosition(columns - 1) + h->sectionSize(columns - 1), table->viewport()->width());
            sideways->setValue(0);
            for (QLabel* l : card->findChildren<QLabel*>())
                if (l->isVisible() && !l->wordWrap()) {
                    EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
                }
            for (QPushButton* b : card->findChildren<QPushButton*>())
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        }
    }
}

TEST(WarehouseWindow, TheCardShowsFiveMovementsOnALaptopsScreenAndScrollsNothingOnALargeOne) {
    AppLook look;
    EditorFixture f;
    const Item it = f.add_item(QStringLiteral("Масло моторное 5W-30"), "л", "200", "676");
    for (int i = 0; i < 8; ++i)
        f.s->add_movement(*it.id, QStringLiteral("in"), as_decimal("10"), as_decimal("520"), QStringLiteral("Накладная № %1").arg(100 + i));
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    f.switch_page(PAGE_STOCK);
    QWidget& page = f.page(PAGE_STOCK);
    auto* card = page.findChild<QFrame*>(QStringLiteral("Card"));
    auto* history = card->findChild<QTableWidget*>();
    auto* top = card->findChild<QScrollArea*>();
    ASSERT_TRUE(history && top);
    for (const QSize size : {QSize(1480, 940), QSize(1366, 768), QSize(1200, 760)}) {
        SCOPED_TRACE(size.width());
        w.resize(size);
        for (int i = 0; i < 8; ++i) QApplication::processEvents();
        ASSERT_EQ(history->rowCount(), 9);
        EXPECT_GE(history->viewport()->height(), 5 * history->rowHeight(0));
        // Where the window has the height, the values and commands show without scrolling.
        if (size.height() > 900) {
            EXPECT_EQ(top->verticalScrollBar()->maximum(), 0);
        }
    }
}

// The window gives the page its import, which starts in the folder the store holds now, not in the
// one of the settings the window read when it opened.
TEST(WarehouseWindow, ThePageImportsThroughTheWindowFromTheStoresFolder) {
    EditorFixture f;
    MainWindow& w = f.open();
    w.show();
    auto& p = *qobject_cast<WarehousePage*>(&f.page(PAGE_STOCK));
    const QString folder = f.dir.filePath(QStringLiteral("Входящие"));
    f.s->save_settings({{QStringLiteral("import_dir"), folder}});
    QStringList asked;
    set_open_file_fn([&asked](QWidget*, const QString&, const QString& start, const QString&) {
        asked << start;
        return QString();
    });
    p.import_file();
    set_open_file_fn(nullptr);
    EXPECT_EQ(asked, QStringList{folder});
}
