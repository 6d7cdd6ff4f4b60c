/*
 * Runs the editor's close, reopen, delete and save commands from end to end and checks the wording
 * of the dialogs, the stored data and which order is shown next. Each test makes its own Fixture,
 * which holds the store, the main window and an asker that records warnings and questions and
 * replies with prepared answers. Stored orders and stock items are mostly set up before f.open(),
 * and the commands are then called on the fixture. Results are compared both in the order held in
 * memory and in the store, since a failed or refused command must leave the two in agreement.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSpinBox>

#include "app/ui/editor/lines_table.h"
#include "app/ui/order_list/order_list.h"
#include "editor_fixture.h"
#include "support/storage_probe.h"

using namespace editor_test;

namespace {

// A work line with just a name and a price, the price marked as entered by hand. It is enough to
// meet the rule that an order needs at least one work or part.
WorkLine work(const QString& name, const QString& price = QStringLiteral("1000")) {
    WorkLine w;
    w.name = name;
    w.price = as_decimal(price);
    w.price_manual = true;
    return w;
}

// Goes past the Storage methods straight to the database. The tests use it to plant triggers that
// make a later write fail.
void exec_sql(Storage& s, const char* sql) { raw(s).exec_script(sql); }

}  // namespace

TEST(EditorClose, UnfilledOrderListsItsProblems) {
    Fixture f;
    f.open();
    f.close_order();
    ASSERT_EQ(f.asker->warnings.size(), 1u);
    EXPECT_EQ(f.asker->warnings[0].title, QStringLiteral("Рано закрывать"));
    EXPECT_EQ(f.asker->warnings[0].text, QStringLiteral("Наряд не заполнен:\n• нет ни одной работы и ни одной "
                                                        "запчасти\n• не указан ни клиент, ни госномер"));
    type_into(f.f_client(), QStringLiteral("Иванов"));
    f.close_order();
    // A client alone settles the second point, since that one is raised only when both client and
    // plate are missing. The missing work or part still blocks closing.
    EXPECT_EQ(f.asker->warnings[1].text, QStringLiteral("Наряд не заполнен:\n• нет ни одной работы и ни одной запчасти"));
    EXPECT_TRUE(f.asker->questions.empty());
    // A refused close does not save the order either.
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 0);
}

TEST(EditorClose, ShortageIsListedAndNothingChanges) {
    Fixture f;
    const Item oil = f.add_item(QStringLiteral("Масло"), QStringLiteral("л"), QStringLiteral("3"));
    f.open();
    type_into(f.f_client(), QStringLiteral("Иванов"));
    // Takes 5 of an item with 3 in stock: the line is accepted and marked "bad", and only closing
    // is refused, naming the 2 that are missing.
    f.add_stock_item(oil, as_decimal("5"));
    EXPECT_EQ(f._avail(f.order().parts[0]).state, QStringLiteral("bad"));
    f.close_order();
    ASSERT_EQ(f.asker->warnings.size(), 1u);
    EXPECT_EQ(f.asker->warnings[0].title, QStringLiteral("Не хватает на складе"));
    EXPECT_EQ(f.asker->warnings[0].text,
              QStringLiteral("Наряд нельзя закрыть — на складе не хватает:\n\n• Масло: нужно 5, на складе 3 — не "
                             "хватает 2 л\n\nОформите приход на вкладке «Склад» или уменьшите количество."));
    // The stock is checked before the confirmation, so the user is not asked about a close that
    // cannot happen.
    EXPECT_TRUE(f.asker->questions.empty());
    EXPECT_FALSE(f.order().is_closed());
    // The order had not been saved before; the refusal leaves it without an id and still marked as
    // changed.
    EXPECT_FALSE(f.order().db_id);
    EXPECT_TRUE(f.dirty());
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")) + f.s->count_orders(QStringLiteral("closed")), 0);
}

TEST(EditorClose, ClosesWritesOffAndOpensTheOldestOpenOrder) {
    Fixture f;
    const Item oil = f.add_item(QStringLiteral("Масло"), QStringLiteral("л"), QStringLiteral("10"));
    const Item filter = f.add_item(QStringLiteral("Фильтр"), QStringLiteral("шт"), QStringLiteral("2"));
    f.open();
    // Stored beside the new order on the screen, under a number of its own.
    Order waiting;
    waiting.client = QStringLiteral("Ждёт");
    waiting.number = 7;
    const long long older = f.store(waiting);
    type_into(f.f_client(), QStringLiteral("Иванов"));
    f.works()->add_line(work(QStringLiteral("Замена масла")));
    f.add_stock_item(oil, as_decimal("4"));
    f.add_stock_item(filter, as_decimal("1"));
    // Oil is added a second time and joins its existing line, 4 + 0.5 = 4.5, so three additions
    // make two parts.
    f.add_stock_item(oil, as_decimal("0.5"));
    ASSERT_EQ(f.order().parts.size(), 2u);
    // Taken before closing, because a successful close puts another order on the screen.
    const QString total = fmt_money(f.order().total());
    f.close_order();
    ASSERT_EQ(f.asker->questions.size(), 1u);
    EXPECT_EQ(f.asker->questions[0].title, QStringLiteral("Закрыть наряд"));
    // The last sentence counts stock lines, not quantities: oil and filter make 2.
    EXPECT_EQ(f.asker->questions[0].text,
              QStringLiteral("Закрыть заказ-наряд № 0001 на ") + total +
                  QStringLiteral(" ₽?\n\nОн уйдёт в архив. При необходимости его можно вернуть в "
                                 "работу.\nСо склада будет списано позиций: 2."));
    const auto closed = f.s->list_orders(QStringLiteral("closed"), QString());
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].closed, _today());
    // 10 − 4.5 = 5.5 litres remain.
    EXPECT_EQ(f.s->stock().at(*oil.id), as_decimal("5.5"));
    EXPECT_EQ(f.status_text(), QStringLiteral("Наряд № 0001 закрыт и перенесён в архив"));
    // The waiting order is the only open one left, so the editor moves on to it, and the list
    // shows open orders.
    EXPECT_EQ(f.order().db_id, older);
    EXPECT_EQ(f.orders().status(), QStringLiteral("open"));

    // The last open order closed: a new order starts.
    f.works()->add_line(work(QStringLiteral("Диагностика")));
    f.close_order();
    EXPECT_FALSE(f.order().db_id);
    EXPECT_FALSE(f.order().is_closed());
    // This order has a work but no stock items, so the question leaves out the sentence about the
    // write-off.
    EXPECT_EQ(f.asker->questions.back().text.contains(QStringLiteral("Со склада")), false);
}

TEST(EditorClose, StoreFailureLeavesTheOrderOpenWithItsId) {
    Fixture f;
    const Item oil = f.add_item(QStringLiteral("Масло"), QStringLiteral("л"), QStringLiteral("10"));
    f.open();
    type_into(f.f_client(), QStringLiteral("Иванов"));
    f.add_stock_item(oil, as_decimal("1"));
    // Saved first, so that there is a stored row and an id which the failed close has to leave as
    // they were.
    ASSERT_TRUE(f.save());
    const auto id = f.order().db_id;
    // Every insert into movements is aborted, so the close fails at the point where the stock is
    // written off.
    exec_sql(*f.s, "CREATE TRIGGER no_out BEFORE INSERT ON movements BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    // The error is passed on to the caller; what counts is the state left behind, checked in
    // memory and then in the store.
    EXPECT_ANY_THROW(f.close_order());
    EXPECT_FALSE(f.order().is_closed());
    EXPECT_EQ(f.order().closed, QString());
    EXPECT_EQ(f.order().db_id, id);
    EXPECT_EQ(f.s->load_order(*id).status, QStringLiteral("open"));
    // No part of the close may survive: the stock is still the full 10 and the stored status is
    // still open.
    EXPECT_EQ(f.s->stock().at(*oil.id), as_decimal("10"));
}

TEST(EditorReopen, AsksOnlyForStockItemsAndReturnsThem) {
    Fixture f;
    const Item oil = f.add_item(QStringLiteral("Масло"), QStringLiteral("л"), QStringLiteral("10"));
    Order plain;
    plain.client = QStringLiteral("Без запчастей");
    plain.works.push_back(work(QStringLiteral("Диагностика")));
    // Closed through the store directly, so the asker has nothing recorded when the editor part
    // begins. The call also fills in the order's db_id, used further down.
    f.s->close_order(plain, QStringLiteral("01.03.2026"));
    Order with_parts;
    // The first order kept its default number, so this one takes the next free number to stay
    // distinct.
    with_parts.number = f.s->peek_next_number();
    with_parts.client = QStringLiteral("С маслом");
    with_parts.parts.push_back(Fixture::stock_line(oil, QStringLiteral("4")));
    f.s->close_order(with_parts, QStringLiteral("02.03.2026"));
    ASSERT_EQ(f.s->stock().at(*oil.id), as_decimal("6"));

    f.open();
    f.open_order(*plain.db_id);
    f.reopen_order();
    // Without stock items nothing returns to the store, and the order is reopened without a
    // question.
    EXPECT_TRUE(f.asker->questions.empty());
    EXPECT_FALSE(f.order().is_closed());
    EXPECT_EQ(f.status_text(), QStringLiteral("Наряд снова в работе"));

    f.open_order(*with_parts.db_id);
    // One prepared refusal. It is used up by the first attempt, so the second reopen_order() is
    // agreed to.
    f.asker->answers = {false};
    f.reopen_order();
    ASSERT_EQ(f.asker->questions.size(), 1u);
    EXPECT_EQ(f.asker->questions[0].text, QStringLiteral("Вернуть наряд в работу?\nЗапчасти, списанные по нему, "
                                                         "вернутся на склад и снова будут в резерве."));
    EXPECT_TRUE(f.order().is_closed());
    f.reopen_order();
    EXPECT_FALSE(f.order().is_closed());
    // The 4 written off are added back to the 6 that were left.
    EXPECT_EQ(f.s->stock().at(*oil.id), as_decimal("10"));
    EXPECT_EQ(f.orders().status(), QStringLiteral("open"));
}

TEST(EditorReopen, FailureKeepsTheOrderClosedInMemory) {
    Fixture f;
    Order o;
    o.client = QStringLiteral("Иванов");
    o.works.push_back(work(QStringLiteral("Диагностика")));
    f.s->close_order(o, QStringLiteral("05.03.2026"));
    f.open();
    f.open_order(*o.db_id);
    // Planted after the order has been opened, so that only the reopening runs into it: any update
    // of orders is aborted.
    exec_sql(*f.s, "CREATE TRIGGER no_update BEFORE UPDATE ON orders BEGIN SELECT RAISE(ABORT, 'locked'); END;");
    EXPECT_ANY_THROW(f.reopen_order());
    // The status, the closing date and the chip on the screen all still say closed, as does the
    // store.
    EXPECT_TRUE(f.order().is_closed());
    EXPECT_EQ(f.order().closed, QStringLiteral("05.03.2026"));
    EXPECT_EQ(f.chip()->text(), QStringLiteral("ЗАКРЫТ 05.03.2026"));
    EXPECT_EQ(f.s->load_order(*o.db_id).status, QStringLiteral("closed"));
}

TEST(EditorDelete, OwnerCheckQuestionAndWhatOpensNext) {
    Fixture f;
    const long long a = f.add_client_order(QStringLiteral("Первый"));
    const long long b = f.add_client_order(QStringLiteral("Второй"));
    // With a password set, deleting needs the owner. No password is prepared for the first
    // attempt, which stands for a cancelled prompt.
    f.s->set_owner_password(QStringLiteral("секрет"));
    f.open();
    ASSERT_FALSE(f.owner_unlocked());
    // The owner prompt cancelled: nothing is asked or deleted.
    f.delete_order(a);
    EXPECT_TRUE(f.asker->questions.empty());
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 2);

    // Deleting another order leaves the open one with its changes.
    f.open_order(b);
    // Leaves an unsaved change in the second order, to see whether deleting the other one disturbs
    // it.
    type_into(f.f_client(), QStringLiteral("!"));
    f.asker->passwords = {QStringLiteral("секрет")};
    f.delete_order(a);
    ASSERT_EQ(f.asker->questions.size(), 1u);
    EXPECT_EQ(f.asker->questions[0].text, QStringLiteral("Удалить заказ-наряд № 0001 (Первый)?\n\nОтменить удаление "
                                                         "будет нельзя. Файлы Excel и PDF на диске останутся."));
    EXPECT_EQ(f.order().db_id, b);
    EXPECT_TRUE(f.dirty());

    // Deleting the open one opens the next of the list, or a new order.
    f.delete_order(b);
    // No open order is left, so a new one without an id is shown. The unsaved change went with the
    // deleted order, hence nothing is marked as changed.
    EXPECT_FALSE(f.order().db_id);
    EXPECT_FALSE(f.dirty());
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 0);
}

TEST(EditorDelete, ClosedOrderWithStockItemsSaysTheyReturn) {
    Fixture f;
    const Item oil = f.add_item(QStringLiteral("Масло"), QStringLiteral("л"), QStringLiteral("10"));
    Order o;
    // Only a stock line is filled in; without a client or a plate the question says "без номера"
    // in their place.
    o.parts.push_back(Fixture::stock_line(oil, QStringLiteral("4")));
    f.s->close_order(o, QStringLiteral("01.03.2026"));
    f.open();
    // Deleted by id without being opened. No owner password is set in this store, so the question
    // comes at once.
    f.delete_order(*o.db_id);
    ASSERT_EQ(f.asker->questions.size(), 1u);
    EXPECT_EQ(f.asker->questions[0].text,
              QStringLiteral("Удалить заказ-наряд № 0001 (без номера)?\n\nОтменить удаление будет нельзя. Файлы Excel и "
                             "PDF на диске останутся.\nЗапчасти, списанные по этому наряду, вернутся на склад."));
    // Closing had taken 4 of the 10; deleting the closed order gives them back.
    EXPECT_EQ(f.s->stock().at(*oil.id), as_decimal("10"));
    EXPECT_EQ(f.s->count_orders(QStringLiteral("closed")), 0);
}

// The car's owner under his own name with a new phone keeps his card, which takes the phone; the
// editor says so when it saves.
TEST(EditorSave, TheOwnersNewPhoneGoesToHisCardAndTheEditorSaysSo) {
    Fixture f;
    Order first;
    first.client = QStringLiteral("Сидоров Олег");
    first.phone = QStringLiteral("+7 900 111-22-33");
    first.plate_vin = QStringLiteral("В456ОР99");
    // Storing the order also makes the client's card, the single one that is counted below.
    f.store(first);
    f.open();
    f.new_order();
    type_into(f.f_client(), QStringLiteral("Сидоров Олег"));
    type_into(f.f_phone(), QStringLiteral("8 900 999-88-77"));
    type_into(f.f_plate(), QStringLiteral("В456ОР99"));
    ASSERT_TRUE(f.save());
    EXPECT_TRUE(f.status_text().contains(QStringLiteral("Телефон клиента обновлён (был +7 900 111-22-33)")))
        << f.status_text().toStdString();
    // Still one card: the same name with the same plate updates the phone and does not add a
    // second client.
    ASSERT_EQ(f.s->clients().size(), 1u);
    EXPECT_EQ(f.s->clients()[0].phone, QStringLiteral("8 900 999-88-77"));
    // Any other change will do, so that there is something to save again. The phone is now the
    // same as on the card, and the notice must not come back.
    type_into(f.f_reason(), QStringLiteral("ТО"));
    ASSERT_TRUE(f.save());
    EXPECT_FALSE(f.status_text().contains(QStringLiteral("Телефон")));
}

// What closing said stays in view beside a later notice for the rest of its time; an ordinary
// notice gives way at once.
// Typing 1 into an order's «№ НАРЯДА» and Ctrl+S saved a second № 0001: the save refuses it,
// naming the order that holds it, and leaving the order keeps it in front with what was typed.
TEST(EditorSave, ANumberAnotherOrderHoldsIsRefusedAndNothingTypedIsLost) {
    Fixture f;
    Order first;
    first.client = QStringLiteral("Иванов");
    first.date = QStringLiteral("05.03.2025");
    f.store(first);
    Order second;
    second.client = QStringLiteral("Петров");
    f.store(second);
    MainWindow& w = f.open();
    w.resize(1366, 728);
    w.show();
    w.activateWindow();
    // The keys below, Ctrl+S among them, need an active window to reach the field and its
    // shortcut.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    f.open_order(*second.db_id);
    f.f_number()->setFocus();
    // With everything selected, the typed 1 replaces the present 2 and does not make a two-digit
    // number.
    f.f_number()->selectAll();
    QTest::keyClick(f.f_number(), Qt::Key_1);
    QTest::keyClick(f.f_number(), Qt::Key_S, Qt::ControlModifier);
    // Numbers 1 and 2 are held by the two stored orders, which makes 0003 the nearest free one.
    const QString refusal = QStringLiteral(
        "Номер 0001 уже занят: его носит заказ-наряд от 05.03.2025 (Иванов, в работе). Два наряда не могут иметь "
        "один номер — впишите другой. Ближайший свободный номер — 0003.");
    ASSERT_EQ(f.asker->warnings.size(), 1u);
    EXPECT_EQ(f.asker->warnings[0].title, QStringLiteral("Наряд не сохранён"));
    EXPECT_EQ(f.asker->warnings[0].text, refusal);
    // The store keeps the old number while the screen keeps the typed one, and the order stays
    // marked as changed.
    EXPECT_EQ(f.s->load_order(*second.db_id).number, 2);
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 2);
    EXPECT_TRUE(f.dirty());

    // Three ways of leaving the order follow: another page, a new order and another stored one.
    // Each tries to save first, is refused with the same text and stays put, so one warning
    // becomes four.
    f.switch_page(PAGE_STOCK);
    EXPECT_EQ(f.shown_page(), PAGE_ORDERS);
    f.new_order();
    f.open_order(*first.db_id);
    EXPECT_EQ(f.order().db_id, second.db_id);
    ASSERT_EQ(f.asker->warnings.size(), 4u);
    for (const Told& told : f.asker->warnings) EXPECT_EQ(told.text, refusal);
    EXPECT_EQ(f.f_number()->value(), 1);
    EXPECT_EQ(f.s->load_order(*second.db_id).number, 2);

    // A free number clears the way: the save goes through and no fifth warning appears.
    f.f_number()->setValue(3);
    EXPECT_TRUE(f.save());
    EXPECT_EQ(f.s->load_order(*second.db_id).number, 3);
    EXPECT_EQ(f.asker->warnings.size(), 4u);
}

TEST(EditorNotices, AMustReadNoticeOutlivesALaterOneBesideIt) {
    Fixture f;
    malvek::ui::MainWindow& w = f.open();
    // Looks the label up by object name on each call. isVisibleTo(&w) is used with it because that
    // tells whether the label would show within the window, whatever the state of the window
    // itself.
    const auto aside = [&w] { return w.findChild<QLabel*>(QStringLiteral("NoticeAside")); };
    ASSERT_NE(aside(), nullptr);
    type_into(f.f_client(), QStringLiteral("Иванов"));
    f.works()->add_line(work(QStringLiteral("Диагностика")));
    f.close_order();
    ASSERT_EQ(f.status_text(), QStringLiteral("Наряд № 0001 закрыт и перенесён в архив"));
    // While the closing notice is the latest, it stands in the main place and is not repeated
    // beside.
    EXPECT_FALSE(aside()->isVisibleTo(&w));

    type_into(f.f_client(), QStringLiteral("Петров"));
    // The save brings a newer notice to the main place, and the unexpired closing notice moves to
    // the label beside it.
    ASSERT_TRUE(f.save());
    EXPECT_EQ(f.status_text(), QStringLiteral("Наряд № 0002 сохранён"));
    EXPECT_TRUE(aside()->isVisibleTo(&w));
    EXPECT_EQ(aside()->text(), QStringLiteral("Наряд № 0001 закрыт и перенесён в архив"));

    // An ordinary notice is not kept: the next one takes its place alone.
    w.notice(QStringLiteral("Первое"), 4000);
    w.notice(QStringLiteral("Второе"), 4000);
    EXPECT_EQ(f.status_text(), QStringLiteral("Второе"));
    // Two ordinary notices in a row leave the one kept beside untouched.
    EXPECT_EQ(aside()->text(), QStringLiteral("Наряд № 0001 закрыт и перенесён в архив"));

    // A must-read notice kept beside goes when its own time is up, and a newer one takes its place.
    w.notice(QStringLiteral("Прочтите"), 300, true);
    // Pushes the must-read notice aside, where it replaces the older one about the closed order.
    w.notice(QStringLiteral("Потом"), 4000);
    EXPECT_EQ(aside()->text(), QStringLiteral("Прочтите"));
    // Longer than the 300 ms of the notice beside, far shorter than the 4000 ms of the main one,
    // so only the first has run out.
    QTest::qWait(450);
    EXPECT_FALSE(aside()->isVisibleTo(&w));
    EXPECT_EQ(f.status_text(), QStringLiteral("Потом"));

    // The same notice again is not shown twice.
    w.notice(QStringLiteral("Прочтите"), 4000, true);
    // Without a check for equal text, the first notice would move aside and stand next to its own
    // copy.
    w.notice(QStringLiteral("Прочтите"), 4000, true);
    EXPECT_FALSE(aside()->isVisibleTo(&w));
}
