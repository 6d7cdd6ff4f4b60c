#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "app/ui/editor/lines_table.h"
#include "app/ui/order_list/order_list.h"
#include "editor_fixture.h"
#include "support/storage_probe.h"

using namespace editor_test;

TEST(EditorForm, NewStoredAndClosedOrdersShowTheirState) {
    Fixture f;
    MainWindow& w = f.open();
    // The chip's colours by its kind, as the program's style sheet gives them.
    f.chip()->setStyleSheet(QStringLiteral("QLabel[kind=\"open\"] { color: #008000; } QLabel[kind=\"closed\"] { color: #0000ff; }"));
    // A new order: next number, today, the settings' rate, warranty and mechanic; clean.
    EXPECT_FALSE(f.order().db_id);
    EXPECT_EQ(f.order().date, _today());
    EXPECT_EQ(f.order().hour_rate, as_decimal("1500"));
    EXPECT_EQ(f.order().warranty, QStringLiteral("30 дней на выполненные работы"));
    EXPECT_EQ(f.chip()->text(), QStringLiteral("НОВЫЙ"));
    EXPECT_EQ(f.state()->text(), QString());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Заказ-наряд № 0001 — СТО"));
    EXPECT_FALSE(f.more_btn()->isEnabled());

    type_into(f.f_client(), QStringLiteral("Иванов"));
    EXPECT_TRUE(f.dirty());
    EXPECT_EQ(f.state()->text(), QStringLiteral("есть изменения"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Заказ-наряд № 0001 * — СТО"));

    ASSERT_TRUE(f.save());
    EXPECT_EQ(f.chip()->text(), QStringLiteral("В РАБОТЕ"));
    const QColor open_colour(0x00, 0x80, 0x00);
    EXPECT_EQ(f.chip()->palette().color(QPalette::WindowText), open_colour);
    EXPECT_EQ(f.state()->text(), QStringLiteral("сохранён"));
    EXPECT_TRUE(f.more_btn()->isEnabled());
    EXPECT_EQ(f.status_text(), QStringLiteral("Наряд № 0001 сохранён"));

    // Editing the number re-titles at once and marks the order changed.
    f.f_number()->setValue(43);
    EXPECT_EQ(f.doc_title()->text(), QStringLiteral("ЗАКАЗ-НАРЯД № 0043"));
    EXPECT_TRUE(f.dirty());

    Order closed;
    closed.client = QStringLiteral("Петров");
    closed.status = QStringLiteral("closed");
    closed.closed = QStringLiteral("05.03.2026");
    const long long id = f.store(closed);
    f.open_order(id);
    EXPECT_EQ(f.chip()->text(), QStringLiteral("ЗАКРЫТ 05.03.2026"));
    EXPECT_EQ(f.chip()->property("kind").toString(), QStringLiteral("closed"));
    // The style sheet's colour follows the kind, there and back.
    EXPECT_EQ(f.chip()->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xff));
    EXPECT_EQ(f.state()->text(), QStringLiteral("только просмотр"));
    EXPECT_FALSE(f.form_page()->isEnabled());
    EXPECT_TRUE(f.works_bar()->isHidden());
    EXPECT_TRUE(f.parts_bar()->isHidden());
    EXPECT_FALSE(f.f_discount()->isEnabled());
    EXPECT_FALSE(f.b_save()->isEnabled());
    EXPECT_TRUE(f.b_close()->isHidden());
    EXPECT_FALSE(f.b_reopen()->isHidden());
    EXPECT_TRUE(f.b_excel()->isEnabled() && f.b_pdf()->isEnabled() && f.b_print()->isEnabled());
    EXPECT_TRUE(f.more_btn()->isEnabled());
    // The number edit of the earlier order was written by the autosave of opening.
    EXPECT_EQ(f.s->load_order(1).number, 43);
    f.open_order(1);
    EXPECT_EQ(f.chip()->property("kind").toString(), QStringLiteral("open"));
    EXPECT_EQ(f.chip()->palette().color(QPalette::WindowText), open_colour);
}

TEST(EditorForm, DemoTitleAndDiscountCaption) {
    Fixture f;
    Order o;
    o.number = 42;
    o.client = QStringLiteral("Иванов");
    WorkLine wl;
    wl.name = QStringLiteral("Диагностика");
    wl.price = as_decimal("1500");
    o.works.push_back(wl);
    f.store(o);
    MainWindow& w = f.open(true);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Заказ-наряд № 0042 — СТО — ДЕМО-БАЗА"));
    f.f_discount()->setValue(150);
    EXPECT_EQ(f.s_disc_label()->text(), QStringLiteral("СКИДКА"));
    EXPECT_EQ(f.s_total()->text(), QStringLiteral("1\u00a0350"));
    f.f_disc_kind()->setCurrentIndex(1);
    f.f_discount()->setValue(10);
    EXPECT_EQ(f.s_disc_label()->text(), QStringLiteral("СКИДКА  − 150 ₽"));
    EXPECT_EQ(f.s_total()->text(), QStringLiteral("1\u00a0350"));
    EXPECT_EQ(f.s_works()->text(), QStringLiteral("1\u00a0500"));
}

TEST(EditorForm, ShowingAnOrderLeavesItCleanAndCollectDropsNamelessLines) {
    Fixture f;
    Order o;
    o.client = QStringLiteral("Иванов");
    o.reason = QStringLiteral("Стук");
    o.recommendations = QStringLiteral("Проверить ШРУС");
    o.discount = as_decimal("10.5");
    o.date = QStringLiteral("не дата");
    PartLine blank;
    blank.name = QStringLiteral("   ");
    PartLine named;
    named.name = QStringLiteral("Хомут");
    o.parts = {blank, named};
    const long long id = f.store(o);
    MainWindow& w = f.open();
    ASSERT_EQ(f.order().db_id, id);
    EXPECT_FALSE(f.dirty());
    EXPECT_EQ(w.windowTitle().contains(QLatin1Char('*')), false);
    EXPECT_EQ(f.f_date()->date(), QDate::currentDate());
    EXPECT_EQ(f.parts()->rowCount(), 2);
    f._collect();
    EXPECT_EQ(f.order().parts.size(), 1u);
    EXPECT_EQ(f.parts()->rowCount(), 1);
    EXPECT_EQ(f.order().discount, as_decimal("10.5"));
    EXPECT_EQ(f.order().date, _today());
}

TEST(EditorForm, AStoredDateOutsideTheFieldsRangeIsShownAndKeptAsItIs) {
    for (const QString& date : {QStringLiteral("15.05.1999"), QStringLiteral("01.01.2100")}) {
        Fixture f;
        Order o;
        o.client = QStringLiteral("Иванов");
        o.date = date;
        f.store(o);
        f.open();
        EXPECT_EQ(f.f_date()->date().toString(QStringLiteral("dd.MM.yyyy")), date);
        EXPECT_FALSE(f.dirty());
        f._collect();
        EXPECT_EQ(f.order().date, date);
    }
}

TEST(EditorAutosave, EmptyNewClosedAndEmptiedOrders) {
    Fixture f;
    f.open();
    // Only a mileage: the new order stays empty and is never stored.
    QTest::keyClicks(f.f_mileage(), "12000");
    EXPECT_TRUE(f.dirty());
    f.new_order();
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 0);

    // A closed order is never written from the form.
    Order c;
    c.client = QStringLiteral("Петров");
    c.status = QStringLiteral("closed");
    c.closed = QStringLiteral("01.02.2026");
    const long long closed_id = f.store(c);
    f.open_order(closed_id);
    f.f_client()->setText(QStringLiteral("Другой"));
    f._mark_dirty();
    f.autosave();
    EXPECT_TRUE(f.save());
    EXPECT_EQ(f.s->load_order(closed_id).client, QStringLiteral("Петров"));
    EXPECT_TRUE(f.asker->infos.empty());

    // Emptying a stored order: save refuses it, leaving it writes it empty.
    const long long id = f.add_client_order(QStringLiteral("Сидоров"));
    f.open_order(id);
    f.f_client()->clear();
    type_into(f.f_client(), QStringLiteral(" "));
    EXPECT_FALSE(f.save());
    ASSERT_EQ(f.asker->infos.size(), 1u);
    EXPECT_EQ(f.asker->infos[0].title, QStringLiteral("Пустой наряд"));
    EXPECT_EQ(f.asker->infos[0].text, QStringLiteral("Наряд пока пустой. Введите хотя бы госномер или клиента."));
    EXPECT_EQ(f.s->load_order(id).client, QStringLiteral("Сидоров"));
    f.new_order();
    EXPECT_EQ(f.s->load_order(id).client, QString());
}

// The open order copied with its car changed and not yet saved: the copy takes the client and the
// car as the screen shows them, and the original is written with them on the way.
TEST(EditorAutosave, CopyTakesTheClientAndCarAsShownAndIsChangedAtOnce) {
    Fixture f;
    Order o;
    o.client = QStringLiteral("Иванов");
    o.phone = QStringLiteral("+7 900 1");
    o.car = QStringLiteral("Lada Vesta 2019");
    o.plate_vin = QStringLiteral("А123ВС 77");
    o.mileage = QStringLiteral("50000");
    o.reason = QStringLiteral("ТО");
    const long long id = f.store(o);
    f.open();
    f.open_order(id);
    type_into(f.f_client(), QStringLiteral("ов"));
    f.f_car()->selectAll();
    type_into(f.f_car(), QStringLiteral("Lada Vesta Cross 2019"));
    f.more_btn()->menu()->actions().at(0)->trigger();
    EXPECT_FALSE(f.order().db_id);
    EXPECT_EQ(f.f_client()->text(), QStringLiteral("Ивановов"));
    EXPECT_EQ(f.f_car()->text(), QStringLiteral("Lada Vesta Cross 2019"));
    EXPECT_EQ(f.f_plate()->text(), QStringLiteral("А123ВС 77"));
    EXPECT_EQ(f.f_mileage()->text(), QString());
    EXPECT_EQ(f.f_reason()->toPlainText(), QString());
    EXPECT_TRUE(f.dirty());
    EXPECT_EQ(f.state()->text(), QStringLiteral("есть изменения"));
    // The changed original was written on the way.
    EXPECT_EQ(f.s->load_order(id).client, QStringLiteral("Ивановов"));
    EXPECT_EQ(f.s->load_order(id).car, QStringLiteral("Lada Vesta Cross 2019"));

    // Another order copied from the list is read from the store.
    f.copy_order(id);
    EXPECT_EQ(f.f_car()->text(), QStringLiteral("Lada Vesta Cross 2019"));
}

// Leaving the orders page writes the changed order: its state and the window's title say so.
TEST(EditorAutosave, TheStateAndTitleFollowAnAutosave) {
    Fixture f;
    Order o;
    o.client = QStringLiteral("Иванов");
    const long long id = f.store(o);
    MainWindow& w = f.open();
    f.open_order(id);
    type_into(f.f_mileage(), QStringLiteral("91000"));
    ASSERT_EQ(f.state()->text(), QStringLiteral("есть изменения"));
    f.switch_page(PAGE_STOCK);
    ASSERT_EQ(f.s->load_order(id).mileage, QStringLiteral("91000"));
    EXPECT_FALSE(f.dirty());
    EXPECT_EQ(f.state()->text(), QStringLiteral("сохранён"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Заказ-наряд № 0001 — СТО"));
    f.switch_page(PAGE_ORDERS);
    EXPECT_EQ(f.state()->text(), QStringLiteral("сохранён"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Заказ-наряд № 0001 — СТО"));
}

// A plate typed in Latin lower case is the plate in its Cyrillic capitals, on the screen once the
// field is left and in the store however it is saved.
TEST(EditorForm, APlateTypedInLatinLowerCaseIsKeptInItsOneForm) {
    Fixture f;
    f.open();
    f.new_order();
    type_into(f.f_plate(), QStringLiteral("o123pa59"));
    Q_EMIT f.f_plate()->editingFinished();
    EXPECT_EQ(f.f_plate()->text(), QStringLiteral("О123РА59"));
    ASSERT_TRUE(f.save());
    EXPECT_EQ(f.s->load_order(*f.order().db_id).plate_vin, QStringLiteral("О123РА59"));

    f.new_order();
    type_into(f.f_plate(), QStringLiteral("a001aa 77 / xta21099012345678"));
    ASSERT_TRUE(f.save());  // saved while the field is still being typed in
    EXPECT_EQ(f.s->load_order(*f.order().db_id).plate_vin, QStringLiteral("А001АА 77 / XTA21099012345678"));
    EXPECT_EQ(f.f_plate()->text(), QStringLiteral("А001АА 77 / XTA21099012345678"));
}

TEST(EditorForm, KnownPlateFillsANewOrderOnly) {
    Fixture f;
    Order o;
    o.client = QStringLiteral("Иванов");
    o.phone = QStringLiteral("+7 900 1");
    o.car = QStringLiteral("Kia Rio");
    o.plate_vin = QStringLiteral("А123ВС 77");
    o.date = QStringLiteral("01.02.2026");
    f.store(o);
    // A car linked to nobody: the last order's texts.
    raw(*f.s).exec("UPDATE cars SET client_id = NULL");
    raw(*f.s).commit();
    f.open();
    f.new_order();
    f.f_car()->setText(QStringLiteral("что-то"));
    type_into(f.f_plate(), QStringLiteral("а123вс77"));
    f._lookup_plate();
    EXPECT_EQ(f.f_client()->text(), QStringLiteral("Иванов"));
    EXPECT_EQ(f.f_car()->text(), QStringLiteral("Kia Rio"));
    EXPECT_TRUE(f.dirty());
    EXPECT_EQ(f.status_text(), QStringLiteral("Машина уже была: данные взяты из наряда № 0001 от 01.02.2026"));

    // That order, written on the way to the next one, links the car again. The owner's card as it
    // is now is what fills the form, whatever the orders said.
    f.new_order();
    const long long owner = f.s->clients().front().id;
    f.s->update_client(owner, QStringLiteral("Иванов Пётр"), QStringLiteral("+7 900 000-11-11"), QString());
    type_into(f.f_plate(), QStringLiteral("А123ВС77"));
    f._lookup_plate();
    EXPECT_EQ(f.f_client()->text(), QStringLiteral("Иванов Пётр"));
    EXPECT_EQ(f.f_phone()->text(), QStringLiteral("+7 900 000-11-11"));
    EXPECT_EQ(f.f_car()->text(), QStringLiteral("Kia Rio"));
    EXPECT_TRUE(f.status_text().startsWith(
        QStringLiteral("Машина уже была: клиент из карточки «Иванов Пётр», последний наряд № 0002 от ")))
        << f.status_text().toStdString();

    f.new_order();
    type_into(f.f_client(), QStringLiteral("Х"));
    f.f_plate()->setText(QStringLiteral("А123ВС 77"));
    f._lookup_plate();
    EXPECT_EQ(f.f_client()->text(), QStringLiteral("Х"));
}
