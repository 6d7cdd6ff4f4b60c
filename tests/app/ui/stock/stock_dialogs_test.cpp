/*
 * Fills a store with cards, movements, orders and receipts, opens the reserve and movement dialogs
 * on that data and reads their widgets back. The reserve dialog is checked in both its views, by
 * order and by item, and the movement dialog with a stored receipt as well as a hand-built
 * document. Choices are checked through the id a dialog leaves behind and its result code, without
 * running an event loop. Data must be in the store before a dialog is constructed, since the tests
 * never ask an open dialog to reload.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "../../stock/stock_fixture.h"
#include "app/ui/kit/kit.h"
#include "app/ui/stock/movement_dialog.h"
#include "app/ui/stock/reserve_dialog.h"
#include "app/ui/stock/warehouse_texts.h"
#include "support/storage_probe.h"

namespace malvek::ui {

// Opens the dialogs' private parts to the tests below.
class ReserveDialogTest : public test::StockTest {
protected:
    // Test bodies are subclasses of this fixture, and C++ friendship is not inherited, so they
    // reach private members through these accessors. For the same reason the fixture stands
    // outside the unnamed namespace, where it would be a different class.
    static QTreeWidget* tree(ReserveDialog& d) { return d.tree_; }
    static QPushButton* open_btn(ReserveDialog& d) { return d.open_btn_; }
    static void switch_to_items(ReserveDialog& d) { d.view_->buttons().at(1)->click(); }
    // Takes the second label in the order of the dialog's children, so a label added ahead of it
    // would shift the index.
    static QString summary(ReserveDialog& d) { return d.findChildren<QLabel*>().at(1)->text(); }

    // Saves an order with one part line and returns the store's result, which the tests compare
    // with open_order_id. The date is counted back from today, so the expected 12 days in work
    // hold on whatever day the test runs. A number of 0 means the order's own number is left
    // untouched.
    long long order_with(const QString& client, const QString& plate, long long item, const char* qty, long long number = 0) {
        Order o;
        o.client = client;
        o.plate_vin = plate;
        o.date = QDate::currentDate().addDays(-12).toString(QStringLiteral("dd.MM.yyyy"));
        o.parts.push_back(part(QStringLiteral("x"), item, qty, "1"));
        if (number) o.number = number;
        return s().save_order(o);
    }

    // Changes a copy of the settings, so the width reaches only the dialog it is passed to and the
    // store keeps its own value.
    Settings width(const char* w) {
        Settings st = s().settings();
        st[QStringLiteral("number_width")] = Json(QString::fromUtf8(w));
        return st;
    }
};

class MovementDialogTest : public test::StockTest {
protected:
    static QTableWidget* table(MovementDialog& d) { return d.table_; }
};

namespace {

TEST(WarehouseTexts, ItemTitleAndDaysInWork) {
    Item it;
    it.name = QStringLiteral("Фильтр");
    EXPECT_EQ(_item_title(it), QStringLiteral("Фильтр"));
    it.article = QStringLiteral("W 712");
    EXPECT_EQ(_item_title(it), QStringLiteral("Фильтр  ·  ") + it.article_brand());
    EXPECT_EQ(_item_title(std::nullopt), QStringLiteral("(позиция удалена)"));
    const QDate today(2026, 3, 15);
    // Dates run against 15.03.2026. A later date counts as today, and one-digit day and month are
    // accepted: 15 − 3 gives 12 days. An impossible date, a two-digit year and an empty text give
    // an empty string instead of a wrong count.
    const std::pair<const char*, const char*> cases[] = {
        {"15.03.2026", "сегодня"}, {"20.03.2026", "сегодня"}, {"14.03.2026", "вчера"},
        {"3.3.2026", "12 дн. в работе"}, {"31.02.2026", ""}, {"03.03.26", ""}, {"", ""}};
    for (const auto& [d, want] : cases) EXPECT_EQ(_days_in_work(QString::fromUtf8(d), today), QString::fromUtf8(want)) << d;
}

TEST_F(ReserveDialogTest, NoReservesGiveTheEmptySummaryAndADisabledButton) {
    // A card with no order holding it must not count as reserved.
    card(QStringLiteral("Фильтр"));
    ReserveDialog d(s(), s().settings());
    EXPECT_EQ(summary(d), QStringLiteral("Сейчас ни в одном наряде «в работе» нет позиций со склада."));
    EXPECT_EQ(tree(d)->topLevelItemCount(), 0);
    EXPECT_FALSE(open_btn(d)->isEnabled());
}

TEST_F(ReserveDialogTest, TwoOrdersSharingTooLittleStockInBothViews) {
    const long long pad = card(QStringLiteral("Колодки"));
    // Three in stock against two orders of 2 each: 4 wanted, 1 short. Either order could be met
    // alone, so its row is orange with a note that there is not enough for all, while the item row
    // in the other view is red and names the shortage.
    s().add_movement(pad, QStringLiteral("in"), as_decimal("3"));
    const long long a = order_with(QStringLiteral("Иванов"), QStringLiteral("А123ВС"), pad, "2", 7);
    order_with(QStringLiteral("Петров"), QString(), pad, "2");

    // A width of 4 pads order number 7 to 0007.
    ReserveDialog d(s(), width("4"));
    EXPECT_EQ(summary(d), QStringLiteral("Отложено позиций: 1, в нарядах: 2.  На всех не хватает: 1 поз. — они отмечены красным."));
    QTreeWidgetItem* first = tree(d)->topLevelItem(0);
    EXPECT_EQ(first->text(0), QStringLiteral("№ 0007  ·  А123ВС · Иванов"));
    EXPECT_EQ(first->text(1), QStringLiteral("1 поз."));
    EXPECT_EQ(first->text(3), QStringLiteral("12 дн. в работе"));
    EXPECT_EQ(first->foreground(0).color(), QColor(ORANGE));
    EXPECT_EQ(first->child(0)->text(3), QStringLiteral("на все наряды не хватит"));
    EXPECT_EQ(first->child(0)->text(2), QStringLiteral("3 шт"));

    switch_to_items(d);
    QTreeWidgetItem* item = tree(d)->topLevelItem(0);
    EXPECT_EQ(item->text(0), QStringLiteral("Колодки"));
    EXPECT_EQ(item->text(1), QStringLiteral("4 шт"));
    EXPECT_EQ(item->text(3), QStringLiteral("не хватает 1 шт"));
    EXPECT_EQ(item->foreground(3).color(), QColor(RED));
    ASSERT_EQ(item->childCount(), 2);
    EXPECT_EQ(item->child(0)->text(0), QStringLiteral("№ 0007  ·  А123ВС · Иванов"));

    // An item row carries no order: double-clicking it keeps the dialog open; an order row chooses it.
    tree(d)->setCurrentItem(item);
    EXPECT_FALSE(open_btn(d)->isEnabled());
    // The signal is emitted directly, so the dialog need not be shown and no row position has to
    // be worked out.
    Q_EMIT tree(d)->itemDoubleClicked(item, 0);
    EXPECT_FALSE(d.open_order_id.has_value());
    tree(d)->setCurrentItem(item->child(0));
    EXPECT_TRUE(open_btn(d)->isEnabled());
    open_btn(d)->click();
    EXPECT_EQ(d.open_order_id, a);
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(ReserveDialogTest, ShortLineIsRedAndDeletedCardsAndZeroLinesAreShown) {
    const long long pad = card(QStringLiteral("Колодки"));
    const long long gone = card(QStringLiteral("Исчезнет"));
    s().add_movement(pad, QStringLiteral("in"), as_decimal("2"));
    Order o;
    o.client = QStringLiteral("Сидоров");
    // Five wanted with 2 in stock leaves 3 short for this order alone, which makes it red rather
    // than orange.
    o.parts.push_back(part(QStringLiteral("a"), pad, "5", "1"));
    o.parts.push_back(part(QStringLiteral("b"), gone, "0", "1"));
    s().save_order(o);
    // Removes the card's row with plain SQL, past the store's own methods, so the order line still
    // refers to an item that no longer exists.
    raw(s()).exec("DELETE FROM items WHERE id = ?", gone);
    raw(s()).commit();

    // With a width of 0 the number is printed as it is, without leading zeros.
    ReserveDialog d(s(), width("0"));
    QTreeWidgetItem* top = tree(d)->topLevelItem(0);
    EXPECT_TRUE(top->text(0).startsWith(QStringLiteral("№ ") + QString::number(o.number) + QStringLiteral("  ·  ")));
    EXPECT_EQ(top->text(1), QStringLiteral("2 поз."));
    EXPECT_EQ(top->foreground(0).color(), QColor(RED));
    EXPECT_EQ(top->child(0)->text(3), QStringLiteral("не хватает 3 шт"));
    EXPECT_EQ(top->child(1)->text(0), QStringLiteral("(позиция удалена)"));
    switch_to_items(d);
    // The zero line's item is listed, with no order under it.
    QTreeWidgetItem* deleted = nullptr;
    // Looks the row up by its title, so the test does not depend on where the view sorts a deleted
    // card.
    for (int i = 0; i < tree(d)->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = tree(d)->topLevelItem(i);
        if (it->text(0) == QStringLiteral("(позиция удалена)")) deleted = it;
    }
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->childCount(), 0);
}

TEST_F(MovementDialogTest, ReceiptLinesSignsTotalAndChoosingALine) {
    const long long a = card(QStringLiteral("Масло"), QStringLiteral("M1"));
    const long long b = card(QStringLiteral("Фильтр <b>"));
    // The total checked below comes from these lines: 2 × 100 + 1.5 × 10 = 215.
    s().receipt({{a, as_decimal("2"), as_decimal("100")}, {b, as_decimal("1.5"), as_decimal("10")}}, QStringLiteral("УПД 5"), QString(), as_decimal("0"));
    // The card has a single movement, and its id is enough to get the whole receipt, including the
    // line of the other card.
    const long long mid = s().movements(a).front().id;
    const MovementDocument doc = s().movement_document(mid);

    MovementDialog d(doc, s().settings());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Приход"));
    QTableWidget* t = table(d);
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->item(0, 2)->text(), QStringLiteral("+2 шт"));
    EXPECT_EQ(t->item(0, 2)->foreground().color(), QColor(GREEN));
    QLabel* hint = d.findChildren<QLabel*>().at(1);
    EXPECT_TRUE(hint->text().startsWith(QStringLiteral("Дата: ")));
    EXPECT_TRUE(hint->text().contains(QStringLiteral("    Документ: УПД 5")));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("SumValue"))->text(), QStringLiteral("215 ₽"));

    // Row 1 is the receipt's second line, so the dialog must hand back b and close as accepted.
    Q_EMIT t->cellDoubleClicked(1, 3);
    EXPECT_EQ(d.show_item_id, b);
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(MovementDialogTest, WriteOffOfADeletedCardAndAnOutDocument) {
    MovementDocument doc;
    doc.type = QStringLiteral("out");
    doc.date = QStringLiteral("2024-03-05 09:07");
    // Built by hand with no item in the line and no order in the document. Without a card there is
    // no name, article or unit, so the quantity reads just −2, with a typographic minus and not a
    // hyphen.
    doc.lines.push_back({std::nullopt, as_decimal("-2"), as_decimal("50"), as_decimal("100")});
    doc.total = as_decimal("100");
    MovementDialog d(doc, {});
    EXPECT_EQ(d.windowTitle(), QStringLiteral("По наряду"));
    QTableWidget* t = table(d);
    EXPECT_EQ(t->item(0, 0)->text(), QStringLiteral("(позиция удалена)"));
    EXPECT_EQ(t->item(0, 1)->text(), QString());
    EXPECT_EQ(t->item(0, 2)->text(), QStringLiteral("−2"));
    EXPECT_EQ(t->item(0, 2)->foreground().color(), QColor(RED));
    EXPECT_EQ(d.findChildren<QLabel*>().at(1)->text(),
              QStringLiteral("Дата: 05.03.2024 09:07    Наряд, по которому было списание, удалён."));
    // With no card to show, the double click must leave the dialog open and the id unset.
    Q_EMIT t->cellDoubleClicked(0, 0);
    EXPECT_FALSE(d.show_item_id.has_value());
    EXPECT_NE(d.result(), QDialog::Accepted);

    // A type without a title of its own appears in the window title as it stands.
    doc.type = QStringLiteral("odd");
    MovementDialog odd(doc, {});
    EXPECT_EQ(odd.windowTitle(), QStringLiteral("odd"));
}

}  // namespace
}  // namespace malvek::ui
