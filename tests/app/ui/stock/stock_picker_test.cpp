/*
 * Tests the picker that lists stock items with their free quantity and adds them to an order. The
 * fixture plays the order through two callbacks: one lowers the store's free figure by what is
 * already taken, the other records an addition and raises the taken amount. An addition therefore
 * shows up in the picker's own table when it refreshes. The tests cover the filters, the two ways
 * of adding and the plain-text display of names.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "../../stock/stock_fixture.h"
#include "app/ui/kit/kit.h"
#include "app/ui/stock/stock_picker.h"

namespace malvek::ui {

class StockPickerTest : public test::StockTest {
protected:
    // What add_fn was handed, and a free quantity for the order that counts it.
    std::vector<std::pair<long long, Decimal>> added;
    StockMap taken;

    // Both callbacks capture the fixture, so the picker must not outlive it; the tests keep it in
    // a local pointer. The free figure may go below zero, as when 3 are taken out of 2.
    std::unique_ptr<StockPicker> picker() {
        return std::make_unique<StockPicker>(
            s(),
            [this](const Item& it, const Decimal& free) {
                auto t = taken.find(*it.id);
                return t == taken.end() ? free : free - t->second;
            },
            [this](const Item& it, const Decimal& q) {
                added.emplace_back(*it.id, q);
                taken[*it.id] += q;
            });
    }
    static QTableWidget* table(StockPicker& p) { return p.table; }
    static QLineEdit* search(StockPicker& p) { return p.search; }
    static QButtonGroup* kind(StockPicker& p) { return p.kind; }
    static QCheckBox* only_free(StockPicker& p) { return p.only_free; }
    static QDoubleSpinBox* qty(StockPicker& p) { return p.qty; }
    static QLabel* status(StockPicker& p) { return p.status; }
    // With one set, exactly one unit is added; otherwise the amount comes from the quantity field.
    static void add(StockPicker& p, bool one = false) { p._add_selected(one); }
    static QStringList names(StockPicker& p) {
        QStringList out;
        for (int r = 0; r < p.table->rowCount(); ++r) out << p.table->item(r, 1)->text();
        return out;
    }
    // A quantity of zero records no movement at all, which leaves a card that has never been in
    // stock.
    long long stocked(const QString& name, const char* in, const QString& article = {}) {
        const long long id = card(name, article, "100", "150");
        if (as_decimal(in) != Decimal(0)) s().add_movement(id, QStringLiteral("in"), as_decimal(in));
        return id;
    }
};

namespace {

TEST_F(StockPickerTest, FiltersByTextKindAndWhatIsFree) {
    stocked(QStringLiteral("свеча NGK"), "4", QStringLiteral("CX-7"));
    const long long oil = stocked(QStringLiteral("Масло 5W-30"), "0");
    // get_item gives a copy here, so the new kind and unit count only after save_item.
    Item o = *s().get_item(oil);
    o.kind = QStringLiteral("consumable");
    o.unit = QStringLiteral("л");
    s().save_item(o);
    stocked(QStringLiteral("Амортизатор"), "2");
    // The last argument archives the card; it must not appear in the lists of names below.
    card(QStringLiteral("Архивная"), {}, "0", "0", true);
    taken[*s().items().front().id] = as_decimal("3");  // Амортизатор: 1 more than the stock is already in the order

    auto p = picker();
    EXPECT_EQ(names(*p), (QStringList{QStringLiteral("Амортизатор"), QStringLiteral("Масло 5W-30"), QStringLiteral("свеча NGK")}));
    EXPECT_EQ(table(*p)->currentRow(), 0);
    EXPECT_EQ(table(*p)->item(0, 3)->text(), QStringLiteral("-1"));
    EXPECT_EQ(table(*p)->item(0, 3)->foreground().color(), QColor(RED));
    EXPECT_EQ(table(*p)->item(1, 3)->foreground().color(), QColor(RED));  // 0 free
    EXPECT_EQ(table(*p)->item(2, 3)->foreground().color(), QColor(GREEN));
    EXPECT_EQ(table(*p)->item(1, 0)->text(), QStringLiteral("Расходник"));
    EXPECT_EQ(table(*p)->item(2, 5)->text(), QStringLiteral("150"));

    // Button 0 shows both kinds, 1 parts and 2 consumables.
    kind(*p)->button(1)->click();
    EXPECT_EQ(names(*p), (QStringList{QStringLiteral("Амортизатор"), QStringLiteral("свеча NGK")}));
    kind(*p)->button(2)->click();
    EXPECT_EQ(names(*p), (QStringList{QStringLiteral("Масло 5W-30")}));
    kind(*p)->button(0)->click();
    // Of the three, the oil has 0 free and the shock absorber −1, so only the plug with 4 is left.
    only_free(*p)->setChecked(true);
    EXPECT_EQ(names(*p), (QStringList{QStringLiteral("свеча NGK")}));
    only_free(*p)->setChecked(false);

    // Cyrillic look-alikes typed for a Latin article, any case, separators ignored.
    search(*p)->setText(QStringLiteral("СХ 7"));
    EXPECT_EQ(names(*p), (QStringList{QStringLiteral("свеча NGK")}));
    // A query made of separators alone has nothing left to match, so it filters nothing out.
    search(*p)->setText(QStringLiteral("-"));
    EXPECT_EQ(names(*p).size(), 3);
    search(*p)->setText(QStringLiteral("нет такого"));
    EXPECT_EQ(table(*p)->rowCount(), 0);
    // An empty table has no selected row, and neither way of adding may call the callback.
    add(*p);
    add(*p, true);
    EXPECT_TRUE(added.empty());
}

TEST_F(StockPickerTest, AddsOneOnDoubleClickOrTheFieldInThousandthsAndWarnsOfShortage) {
    const long long oil = stocked(QStringLiteral("Масло"), "2");
    Item o = *s().get_item(oil);
    o.unit = QStringLiteral("л");
    s().save_item(o);
    stocked(QStringLiteral("Фильтр"), "5");
    auto p = picker();
    const QString hint = status(*p)->text();

    // Adding zero is refused quietly: no callback, and the status still shows its first hint.
    qty(*p)->setValue(0);
    add(*p);
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(status(*p)->text(), hint);

    // The double click below must add 1 whatever the field holds, so the field is given a clearly
    // different number.
    qty(*p)->setValue(7);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    const QPoint at = table(*p)->visualItemRect(table(*p)->item(1, 1)).center();
    // Item views take a double click only on the cell pressed last, so a plain click goes first.
    // Both go to the viewport, whose coordinates visualItemRect uses.
    QTest::mouseClick(table(*p)->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(table(*p)->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(added.size(), 1u);
    // Масло is first by name and was created just before Фильтр, so the next id is the expected
    // one.
    EXPECT_EQ(added[0], std::make_pair(*s().items()[0].id + 1, as_decimal("1")));
    EXPECT_EQ(status(*p)->text(), QStringLiteral("Добавлено: Фильтр — 1 шт"));
    EXPECT_EQ(table(*p)->currentRow(), 0);  // the first row again
    EXPECT_EQ(table(*p)->item(1, 3)->text(), QStringLiteral("4"));

    // 2,125 l of 2 free: added all the same, the shortfall reported.
    qty(*p)->setValue(2.125);
    // The refresh left row 0 current, so this adds Масло with no new selection. 2 − 2.125 gives
    // the −0,125 shown in the table.
    add(*p);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1].second, as_decimal("2.125"));
    EXPECT_EQ(status(*p)->text(), QStringLiteral("Добавлено: Масло — 2,125 л.  Внимание: не хватает 0,125 л"));
    EXPECT_EQ(table(*p)->item(0, 3)->text(), QStringLiteral("-0,125"));
    // The field keeps its amount after an addition. 2.125 is exact in binary, so comparing doubles
    // for equality works.
    EXPECT_EQ(qty(*p)->value(), 2.125);
}

TEST_F(StockPickerTest, NamesShowAsPlainText) {
    stocked(QStringLiteral("<b>Жирный</b> &lt;"), "1");
    auto p = picker();
    table(*p)->setCurrentCell(0, 1);
    add(*p, true);
    EXPECT_EQ(table(*p)->item(0, 1)->text(), QStringLiteral("<b>Жирный</b> &lt;"));
    // A QLabel left to detect the format itself would render the tags in such a name.
    EXPECT_EQ(status(*p)->textFormat(), Qt::PlainText);
    EXPECT_EQ(status(*p)->text(), QStringLiteral("Добавлено: <b>Жирный</b> &lt; — 1 шт"));
}

}  // namespace
}  // namespace malvek::ui
