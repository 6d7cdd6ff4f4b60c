/*
 * Drives the order editor through its fixture and checks how part and work lines get into an order
 * and what the user is told about them. Stock, the reserves of other orders and the open order's
 * own lines together decide what is still free, which shows in a line's state and in the parts
 * suggestions. Works come from typed text, the picker or the offer of related entries that follows
 * a catalogue work. Most tests fill the store first and then open or start an order, since
 * reserves are counted relative to the order in the editor; the availability test sets those
 * figures directly.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QStandardItemModel>

#include "app/model/catalog_links.h"
#include "app/ui/editor/catalog_picker.h"
#include "app/ui/editor/lines_table.h"
#include "app/ui/stock/search_box.h"
#include "editor_fixture.h"

using namespace editor_test;

// Covers the three answers for a line tied to stock (ok, warn, bad), then the two that do not
// depend on the figures: a line without a stock item, and a stock line in a closed order.
TEST(EditorStock, AvailabilityCases) {
    Fixture f;
    f.open();
    struct Case {
        const char* s;
        const char* o;
        const char* n;
        const char* text;
        const char* state;
        const char* tip_end;
    };
    // Columns begin with stock, reserves of other orders and this line's need. Row one: 10 − 3 = 7
    // are free for a need of 2, and closing leaves 10 − 2 = 8, since the reserves of others stay
    // on the shelf. Row two is the boundary: 2 free for a need of 2 is still ok. Row three: 5 − 4
    // = 1 free is too little, but the stock of 5 covers 2, so it only warns. Row four: a stock of
    // 1 cannot cover 3, so the line is bad and short by 2.
    const Case cases[] = {
        {"10", "3", "2", "✓ есть 7", "ok", " После закрытия останется 8 шт."},
        {"5", "3", "2", "✓ есть 2", "ok", " После закрытия останется 3 шт."},
        {"5", "4", "2", "в резерве", "warn", " Закрыть наряд можно, но другим нарядам тогда не хватит."},
        {"1", "0", "3", "не хватает 2", "bad", " Наряд не закроется, пока не оформлен приход на склад."},
        {"0", "0", "1.5", "не хватает 1,5", "bad", " Наряд не закроется, пока не оформлен приход на склад."},
    };
    for (const Case& c : cases) {
        // The expected text names the failing row, as the checks below share the same source lines
        // for all of them.
        SCOPED_TRACE(c.text);
        f.stock() = {{7, as_decimal(c.s)}};
        f.reserved_other() = {{7, as_decimal(c.o)}};
        PartLine line;
        line.name = QStringLiteral("Свеча");
        line.item_id = 7;
        line.qty = as_decimal(c.n);
        // The line is put into the order as well as passed to the check, so the order's own need
        // and the line agree.
        f.order().parts = {line};
        const ui::Avail a = f._avail(line);
        EXPECT_EQ(a.text, QString::fromUtf8(c.text));
        EXPECT_EQ(a.state, QString::fromUtf8(c.state));
        // The tip is checked at its two ends only; the reserve figure that comes between them is
        // not compared.
        EXPECT_TRUE(a.tip.startsWith(QStringLiteral("На складе: ") + fmt_num(as_decimal(c.s)) + QStringLiteral(" шт. В других нарядах: ")));
        EXPECT_TRUE(a.tip.endsWith(QString::fromUtf8(c.tip_end))) << a.tip.toStdString();
    }
    // Stock 10, others 3, this order 2: five are still free, whatever the database said.
    Item it;
    it.id = 7;
    f.stock() = {{7, as_decimal("10")}};
    f.reserved_other() = {{7, as_decimal("3")}};
    PartLine line;
    line.name = QStringLiteral("Свеча");
    line.item_id = 7;
    line.qty = as_decimal("2");
    f.order().parts = {line};
    // 10 in stock − 3 for others − 2 in this order = 5.
    EXPECT_EQ(f._free_for_order(it), as_decimal("5"));
    // The second argument gives another stock figure, 99, and must change nothing while the
    // editor's own stock map has the item.
    EXPECT_EQ(f._free_for_order(it, as_decimal("99")), as_decimal("5"));
    // 10 − 3 − 9 = −2: the result is not cut off at zero, so a caller can see by how much the
    // order overreaches.
    f.order().parts[0].qty = as_decimal("9");
    EXPECT_EQ(f._free_for_order(it), as_decimal("-2"));

    // No item_id is set, which is what makes a line a typed one; its name plays no part in that.
    PartLine typed;
    typed.name = QStringLiteral("Хомут");
    EXPECT_EQ(f._avail(typed).text, QStringLiteral("не со склада"));
    EXPECT_EQ(f._avail(typed).state, QStringLiteral("none"));
    // From here the stock line reads as written off, whatever is in stock, while the typed line
    // keeps its answer, having never come from stock.
    f.order().status = QStringLiteral("closed");
    EXPECT_EQ(f._avail(line).text, QStringLiteral("списано"));
    EXPECT_EQ(f._avail(line).state, QStringLiteral("ok"));
    EXPECT_EQ(f._avail(typed).text, QStringLiteral("не со склада"));
}

// Follows one order as stock items are added to it, tracing the quantity of Свеча through 2, 8, 11
// and 12 against a stock of 10 with 3 reserved elsewhere.
TEST(EditorStock, ReservesOfOtherOrdersAndAddingStockItems) {
    Fixture f;
    const Item plug = f.add_item(QStringLiteral("Свеча"), QString(), QStringLiteral("10"), QStringLiteral("300"));
    // The zero price is what later triggers the message about a missing sale price.
    const Item cheap = f.add_item(QStringLiteral("Хомут"), QStringLiteral("шт"), QStringLiteral("5"), QStringLiteral("0"));
    Order other;
    other.client = QStringLiteral("Другой");
    other.parts.push_back(Fixture::stock_line(plug, QStringLiteral("3")));
    f.store(other);
    f.open();  // opens the other order
    ASSERT_EQ(f.order().db_id, other.db_id);
    // The open order holds the only reserve in the store, and an order's own lines never count as
    // somebody else's. Once a new order is started, the same 3 pieces show up as reserved.
    EXPECT_TRUE(f.reserved_other().empty());
    f.new_order();
    EXPECT_EQ(f.reserved_other().at(*plug.id), as_decimal("3"));

    type_into(f.f_client(), QStringLiteral("Иванов"));
    f.add_stock_item(plug, as_decimal("2"));
    ASSERT_EQ(f.order().parts.size(), 1u);
    EXPECT_EQ(f.order().parts[0].unit, QStringLiteral("шт"));
    EXPECT_EQ(f.order().parts[0].price, as_decimal("300"));
    EXPECT_EQ(f.status_text(), QStringLiteral("Добавлено со склада: Свеча"));
    // Growing the line keeps its price and adds no second line; a shortage is only reported.
    f.order().parts[0].price = as_decimal("280");
    // 2 + 6 = 8 is more than the 7 left free by the other order but within the stock of 10. The
    // line's state turns to warn, yet the status message stays the plain one.
    f.add_stock_item(plug, as_decimal("6"));
    ASSERT_EQ(f.order().parts.size(), 1u);
    EXPECT_EQ(f.order().parts[0].qty, as_decimal("8"));
    EXPECT_EQ(f.order().parts[0].price, as_decimal("280"));
    EXPECT_EQ(f._avail(f.order().parts[0]).state, QStringLiteral("warn"));
    EXPECT_EQ(f.status_text(), QStringLiteral("Добавлено со склада: Свеча"));
    // 8 + 3 = 11 goes past the stock of 10 itself, and this is where the message changes. The
    // quantity is still added: shortage does not block the line.
    f.add_stock_item(plug, as_decimal("3"));
    EXPECT_EQ(f.status_text(), QStringLiteral("«Свеча»: на складе не хватает. Наряд не закроется, пока не оформлен приход."));
    // No sale price: the price message wins over the shortage.
    f.add_stock_item(cheap, as_decimal("9"));
    EXPECT_EQ(f.status_text(), QStringLiteral("У позиции «Хомут» не указана цена продажи — впишите цену в строке или "
                                              "на вкладке «Склад»."));
    EXPECT_TRUE(f.dirty());

    // The parts suggestions show what is still free for this order.
    f._reload_suggestions();
    // Either item would do in row 0, as both are overdrawn: Свеча by 10 − 3 − 11 = −4 and Хомут by
    // 5 − 9 = −4.
    const QString shown = f.parts_shown(0);
    EXPECT_TRUE(shown.contains(QStringLiteral("нет в наличии"))) << shown.toStdString();

    // A suggestion's text adds its stock item; anything else becomes a typed line.
    const QString key = f.parts_key(0);
    // The key resolves to Свеча, so its existing line grows by one, from 11 to 12, and the number
    // of lines stays at two.
    f._add_part(key);
    ASSERT_EQ(f.order().parts.size(), 2u);
    EXPECT_EQ(f.order().parts[0].qty, as_decimal("12"));
    f._add_part(QStringLiteral("Лампа H7"));
    ASSERT_EQ(f.order().parts.size(), 3u);
    // An empty item_id shows that the text was not tied to a stock card.
    EXPECT_FALSE(f.order().parts[2].item_id);
    EXPECT_EQ(f.order().parts[2].unit, QStringLiteral("шт"));
    EXPECT_TRUE(f.status_text().startsWith(QStringLiteral("Позиции нет на складе")));

    // A closed order takes nothing.
    f.order().status = QStringLiteral("closed");
    f.add_stock_item(plug, as_decimal("1"));
    EXPECT_EQ(f.order().parts.size(), 3u);
}

// Compares a work found in the catalogue with one that is not, and checks that the second leaves
// the offer made for the first alone.
TEST(EditorWorks, CatalogueWorkAndMissingWork) {
    Fixture f;
    f.open();
    const auto catalog = f.s->catalog();
    ASSERT_FALSE(catalog.empty());
    // A catalogue work that has related entries.
    const CatalogEntry* with_related = nullptr;
    // The work is searched for rather than named, so the test does not depend on a particular
    // catalogue entry. The pointer refers into the local catalog, which has to stay alive as long
    // as it is used.
    for (const auto& row : catalog)
        if (!related_for(row.name).empty()) {
            with_related = &row;
            break;
        }
    ASSERT_NE(with_related, nullptr);
    // Typed in capitals, the work is still found, and the line takes the catalogue's spelling
    // instead of the typed one.
    f._add_work(with_related->name.toUpper());
    ASSERT_EQ(f.order().works.size(), 1u);
    EXPECT_EQ(f.order().works[0].name, with_related->name);
    EXPECT_EQ(f.order().works[0].hours, with_related->hours);
    // The order's rate is 1500 per hour here, so a work of 2 hours would cost 3000.
    EXPECT_EQ(f.order().works[0].price, money(with_related->hours * as_decimal("1500")));
    EXPECT_FALSE(f.related()->isHidden());
    // Remembered to show below that an unknown work neither replaces nor shortens the offer, and
    // to count the lines it adds.
    const int offered = f.related_checks().size();
    EXPECT_GT(offered, 0);

    // With no catalogue entry there are no hours to multiply, so both figures start at zero and
    // the status asks for them.
    f._add_work(QStringLiteral("Покраска бампера"));
    ASSERT_EQ(f.order().works.size(), 2u);
    EXPECT_EQ(f.order().works[1].hours, as_decimal("0"));
    EXPECT_EQ(f.order().works[1].price, as_decimal("0"));
    EXPECT_EQ(f.status_text(), QStringLiteral("Работы нет в справочнике: впишите нормочасы или цену. Добавить её в "
                                              "справочник можно в Настройках."));
    EXPECT_FALSE(f.related()->isHidden());
    EXPECT_EQ(f.related_checks().size(), offered);

    // Accepting the offer adds every ticked line and counts them.
    f._add_related([&] {
        QVariantList v;
        for (const auto& o : f.related_options()) v << o.second;
        return v;
    }());
    EXPECT_EQ(f.status_text(), QStringLiteral("Добавлено строк: ") + QString::number(offered));
    // Related entries may be works or parts, so only the sum is certain: the two works already
    // there plus one line for each option.
    EXPECT_EQ(int(f.order().works.size() + f.order().parts.size()), 2 + offered);
    // Offered again, what the order has is left out.
    f._offer_related(with_related->name);
    EXPECT_TRUE(f.related()->isHidden());
}

// Checks the order of choice: a name already on one of the order's works comes first, then the
// list of masters if it has exactly one name, otherwise none.
TEST(EditorWorks, DefaultMechanic) {
    Fixture f;
    f.open();
    WorkLine a;
    a.name = QStringLiteral("Раз");
    a.master = QStringLiteral("Андреев");
    WorkLine b;
    b.name = QStringLiteral("Два");
    f.order().works = {a, b, b};
    f.works()->masters = {QStringLiteral("Борисов"), QStringLiteral("Васин")};
    // Андреев is not in the list of masters, which shows that the name on the line wins over the
    // list.
    EXPECT_EQ(f._default_master(), QStringLiteral("Андреев"));
    f.order().works = {b};
    // Two candidates and no name on the line: the result is empty rather than a guess at the
    // first.
    EXPECT_EQ(f._default_master(), QString());
    f.works()->masters = {QStringLiteral("Борисов")};
    EXPECT_EQ(f._default_master(), QStringLiteral("Борисов"));
    f.works()->masters = {};
    EXPECT_EQ(f._default_master(), QString());
}

// Checks the quantity in the labels of related works, then the picker, accepted and cancelled.
TEST(EditorWorks, RelatedLabelsAndPicker) {
    Fixture f;
    f.open();
    // Find a work whose related list holds another catalogue work.
    QString base;
    // A quantity other than 1 is needed because the label is expected to carry the « × » sign for
    // it. The outer loop stops at the first work that has such an entry.
    for (const auto& row : f.s->catalog()) {
        for (const auto& e : related_for(row.name))
            if (e.kind == W && as_decimal(e.qty) != as_decimal("1")) base = row.name;
        if (!base.isEmpty()) break;
    }
    // If the catalogue has no such work, the label check is skipped and the test goes on with the
    // picker.
    if (!base.isEmpty()) {
        f._offer_related(base);
        bool times = false;
        for (const auto& o : f.related_options())
            if (o.first.startsWith(QStringLiteral("Работа: ")) && o.first.contains(QStringLiteral(" × "))) times = true;
        EXPECT_TRUE(times);
    }

    // The picker adds its chosen works in order, and offers for the last one only.
    const auto catalog = f.s->catalog();
    // Takes the user's place in the dialog. The cast is to a reference, so a dialog of another
    // type throws instead of passing unnoticed. The chosen numbers are catalogue rows,
    // deliberately out of order to show that 2, 0, 1 is kept.
    f.on_dialog = [](QDialog& d) {
        auto& picker = dynamic_cast<ui::CatalogPicker&>(d);
        picker.chosen = {2, 0, 1};
        return int(QDialog::Accepted);
    };
    f._pick_works();
    ASSERT_EQ(f.order().works.size(), 3u);
    EXPECT_EQ(f.order().works[0].name, catalog[2].name);
    EXPECT_EQ(f.order().works[2].name, catalog[1].name);
    // The panel may be hidden for two reasons: the last work has no related entries, or the order
    // already holds what they would add.
    EXPECT_EQ(f.related()->isHidden(), related_for(catalog[1].name).empty() || f.related_options().isEmpty());
    // Cancelled: nothing is added.
    f.on_dialog = [](QDialog&) { return int(QDialog::Rejected); };
    f._pick_works();
    EXPECT_EQ(f.order().works.size(), 3u);
}

// Checks that works are priced at the open order's rate and parts counted against its needs, and
// at what moment a new stock card joins the list.
TEST(EditorSuggestions, FollowTheOpenOrderWithoutReadingTheStoreAgain) {
    Fixture f;
    const Item plug = f.add_item(QStringLiteral("Свеча"), QStringLiteral("шт"), QStringLiteral("10"), QStringLiteral("300"));
    Order cheap;
    cheap.client = QStringLiteral("Петров");
    cheap.hour_rate = as_decimal("1000");
    const long long cheap_id = f.store(cheap);
    Order dear;
    dear.client = QStringLiteral("Сидоров");
    dear.hour_rate = as_decimal("3000");
    dear.parts = {Fixture::stock_line(plug, QStringLiteral("4"))};
    const long long dear_id = f.store(dear);
    f.open();
    const CatalogEntry row = f.s->catalog().front();
    // Builds the ending of a suggestion: hours × rate. The same work must read three times dearer
    // in the order at 3000 than in the one at 1000.
    auto price_at = [&](const char* rate) { return fmt_money(row.hours * as_decimal(rate)) + QStringLiteral(" ₽"); };

    f.open_order(cheap_id);
    EXPECT_TRUE(f.works_shown(0).endsWith(price_at("1000"))) << f.works_shown(0).toStdString();
    // The other order holds 4 of the 10, so 6 are left. In the order opened next those 4 are its
    // own, and the figure is again 6, reached the other way.
    EXPECT_TRUE(f.parts_shown(0).contains(QStringLiteral("есть 6 шт"))) << f.parts_shown(0).toStdString();
    f.open_order(dear_id);
    EXPECT_TRUE(f.works_shown(0).endsWith(price_at("3000"))) << f.works_shown(0).toStdString();
    EXPECT_TRUE(f.parts_shown(0).contains(QStringLiteral("есть 6 шт"))) << f.parts_shown(0).toStdString();
    f.add_stock_item(plug, as_decimal("5"));  // unsaved: this order now needs 9 of the 10
    EXPECT_TRUE(f.parts_shown(0).contains(QStringLiteral("есть 1 шт"))) << f.parts_shown(0).toStdString();

    // A card made on the stock page is offered once the orders page is back in front.
    f.add_item(QStringLiteral("Антифриз"), QStringLiteral("л"), QStringLiteral("0"));
    // Saving the card to the store does not touch the list by itself; the refresh below brings it
    // in, ahead of Свеча.
    EXPECT_EQ(f.parts_suggestions()->rowCount(), 1);
    f.ed().refresh_from_store();
    ASSERT_EQ(f.parts_suggestions()->rowCount(), 2);
    EXPECT_TRUE(f.parts_shown(0).startsWith(QStringLiteral("Антифриз"))) << f.parts_shown(0).toStdString();
    EXPECT_TRUE(f.parts_shown(0).contains(QStringLiteral("нет в наличии")));
}

// «Масло моторное — 4,5 л» from a 4-litre can once added 4,5 cans: a card in a unit of its own
// comes once, and the offer says so; a card in the entry's unit takes the entry's quantity.
TEST(EditorWorks, ARelatedPartInAnotherUnitThanItsCardComesOnceToBeCounted) {
    // The oil card counts pieces while the related entry counts litres; the filter card's «шт.»
    // with a full stop must still match the entry's «шт».
    Fixture f;
    const Item can = f.add_item(QStringLiteral("Масло моторное 5W-40, 4 л"), QStringLiteral("шт"), QStringLiteral("10"),
                                QStringLiteral("4836"));
    const Item filter = f.add_item(QStringLiteral("Фильтр масляный"), QStringLiteral("шт."), QStringLiteral("10"),
                                   QStringLiteral("450"));
    f.open();
    f.new_order();
    f._add_work(QStringLiteral("Замена масла ДВС и масляного фильтра"));
    ASSERT_FALSE(f.related()->isHidden());
    QString oil, filt;
    QVariantList chosen;
    // Only these two options are collected, in the order they are offered, which is also the order
    // of the lines checked below.
    for (const auto& [label, value] : f.related_options()) {
        if (label.startsWith(QStringLiteral("Запчасть: Масло моторное"))) {
            oil = label;
            chosen << value;
        }
        if (label.startsWith(QStringLiteral("Запчасть: Фильтр масляный"))) {
            filt = label;
            chosen << value;
        }
    }
    // The entry's 4,5 л stays visible next to the 1 шт that will be added. The price is grouped
    // with a non-breaking space, so an ordinary space would not compare equal.
    EXPECT_EQ(oil, QStringLiteral("Запчасть: Масло моторное — 4,5 л → 1 шт: проверьте количество (со склада: "
                                  "Масло моторное 5W-40, 4 л, 4\u00a0836 ₽)"));
    EXPECT_EQ(filt, QStringLiteral("Запчасть: Фильтр масляный — 1 шт (со склада: Фильтр масляный, 450 ₽)"));
    ASSERT_EQ(chosen.size(), 2);
    // Taken after the work was added, so the difference comes from the parts alone: 4836 + 450 =
    // 5286. Taking 4,5 as cans would have charged 21762 for the oil.
    const Decimal before = f.order().total();
    f._add_related(chosen);
    ASSERT_EQ(f.order().parts.size(), 2u);
    EXPECT_EQ(f.order().parts[0].item_id, can.id);
    EXPECT_EQ(f.order().parts[0].qty, as_decimal("1"));
    EXPECT_EQ(f.order().parts[1].item_id, filter.id);
    EXPECT_EQ(f.order().total(), before + as_decimal("4836") + as_decimal("450"));
}

// Enter in the works bar with a catalogue suggestion showing once only closed the list, and the
// next Enter added the typed fragment as a free line at 0 ₽: it takes the highlighted suggestion,
// or the only one; a free line only when nothing is highlighted among several.
TEST(EditorWorks, EnterInTheWorksBarTakesTheSuggestionShown) {
    // The window has to be really on screen, because the suggestion list is a popup and its
    // visibility is part of what is checked.
    Fixture f;
    f.open();
    f.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.w.get()));
    f.new_order();
    SearchBox* field = f.works_entry();
    field->setFocus();
    QCompleter* comp = field->comp;

    // The fragment comes from the middle of the name and fits a single work, so Enter may take it
    // without a highlight.
    type_into(field, QStringLiteral("масла ДВС и"));
    ASSERT_TRUE(comp->popup()->isVisible());
    ASSERT_EQ(comp->completionCount(), 1);
    // The key goes to the popup, which receives the keyboard while it is open. Events are then
    // processed so that queued work is done before the order is read.
    QTest::keyClick(comp->popup(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.order().works.size(), 1u);
    EXPECT_EQ(f.order().works[0].name, QStringLiteral("Замена масла ДВС и масляного фильтра"));
    EXPECT_GT(f.order().works[0].price, as_decimal("0"));
    EXPECT_TRUE(field->text().isEmpty());

    field->setFocus();
    type_into(field, QStringLiteral("замена масла"));
    ASSERT_TRUE(comp->popup()->isVisible());
    ASSERT_GT(comp->completionCount(), 1);
    QTest::keyClick(comp->popup(), Qt::Key_Down);
    // Read before Enter, as the list closes on it and the highlight could no longer be relied on.
    const QString highlighted = comp->popup()->currentIndex().data(COMPLETE_ROLE).toString();
    QTest::keyClick(comp->popup(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.order().works.size(), 2u);
    EXPECT_EQ(f.order().works[1].name, highlighted);

    field->setFocus();
    type_into(field, QStringLiteral("замена масла"));
    ASSERT_TRUE(comp->popup()->isVisible());
    QTest::keyClick(comp->popup(), Qt::Key_Return);  // several, none highlighted: the list closes
    QCoreApplication::processEvents();
    EXPECT_FALSE(comp->popup()->isVisible());
    EXPECT_EQ(f.order().works.size(), 2u);
    // The list is closed now, so this Enter goes to the field itself.
    QTest::keyClick(field, Qt::Key_Return);  // and what was typed goes in as it stands
    QCoreApplication::processEvents();
    ASSERT_EQ(f.order().works.size(), 3u);
    EXPECT_EQ(f.order().works[2].name, QStringLiteral("замена масла"));
}
