/*
 * Checks requests that come to the editor from elsewhere: a booking whose client has arrived, an
 * order opened from another page, a new order with a client's details filled in. An arrival has to
 * write the order and mark the booking together, or do neither, and repeating it must lead back to
 * the same order.
 */
#include <gtest/gtest.h>

#include "app/booking/booking.h"
#include "app/ui/order_list/order_list.h"
#include "editor_fixture.h"
#include "support/storage_probe.h"

using namespace editor_test;

namespace {

// Saves a visit starting at minute 600 of the day, which is 10:00, and lasting 60 minutes, so
// until 11:00. Saving also fills in the id that the tests use afterwards.
Appointment booking(Storage& s) {
    Appointment a;
    a.day = QStringLiteral("2026-03-05");
    a.start = 600;
    a.minutes = 60;
    a.client = QStringLiteral("Егоров Андрей");
    a.phone = QStringLiteral("+7 900 000-00-21");
    a.car = QStringLiteral("Skoda Octavia");
    a.plate = QStringLiteral("М555ММ 123");
    a.reason = QStringLiteral("ТО");
    s.save_appointment(a);
    return a;
}

}  // namespace

TEST(EditorRequests, ArrivalStartsSavesAndMarksTheBooking) {
    Fixture f;
    Order prev;
    // With 41 taken, the order made on arrival must be number 42.
    prev.number = 41;
    prev.client = QStringLiteral("Был раньше");
    f.store(prev);
    f.open();
    Appointment a = booking(*f.s);
    f.arrive_from_booking(a);
    ASSERT_TRUE(f.order().db_id);
    EXPECT_EQ(f.order().client, QStringLiteral("Егоров Андрей"));
    EXPECT_EQ(f.order().plate_vin, QStringLiteral("М555ММ 123"));
    EXPECT_EQ(f.order().reason, QStringLiteral("ТО"));
    EXPECT_EQ(f.status_text(), QStringLiteral("Наряд № 0042 создан из записи 05.03 10:00–11:00"));
    const auto stored = f.s->get_appointment(*a.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, QStringLiteral("arrived"));
    EXPECT_EQ(stored->order_id, f.order().db_id);

    // Pressed again: the order exists and opens; no second order.
    const auto id = f.order().db_id;
    f.new_order();
    f.arrive_from_booking(*stored);
    EXPECT_EQ(f.order().db_id, id);
    // Two are the earlier order and the one from the booking; a third would mean the second press
    // had made its own.
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 2);

    // The order deleted since: a new one replaces it in the booking.
    f.s->delete_order(*id);
    // The booking is read again so that it carries the id of the deleted order, which is the case
    // being tried.
    f.arrive_from_booking(*f.s->get_appointment(*a.id));
    EXPECT_NE(f.order().db_id, id);
    EXPECT_EQ(f.s->get_appointment(*a.id)->order_id, f.order().db_id);
}

TEST(EditorRequests, FailedArrivalStoresNeitherOrderNorBooking) {
    Fixture f;
    f.open();
    Appointment a = booking(*f.s);
    // Compared after the failure to show that no order number is used up.
    const long long next = f.s->peek_next_number();
    // Makes every update of a booking fail inside the database. An order written before that step
    // has to be undone with it.
    raw(*f.s).exec_script("CREATE TRIGGER no_booking BEFORE UPDATE ON appointments BEGIN SELECT RAISE(ABORT, 'busy'); END;");
    EXPECT_ANY_THROW(f.arrive_from_booking(a));
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 0);
    EXPECT_EQ(f.s->peek_next_number(), next);
    EXPECT_EQ(f.s->get_appointment(*a.id)->status, QStringLiteral("planned"));
    EXPECT_FALSE(f.order().db_id);
    // The editor must not keep a half-made order either, or leaving it could store one after all.
    EXPECT_FALSE(f.dirty());

    // Pressed again once the store works: exactly one order for the visit.
    raw(*f.s).exec_script("DROP TRIGGER no_booking;");
    f.arrive_from_booking(*f.s->get_appointment(*a.id));
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 1);
    EXPECT_EQ(f.s->get_appointment(*a.id)->order_id, f.order().db_id);
}

TEST(EditorRequests, OpenAnyOrderPicksTheListView) {
    Fixture f;
    Order closed;
    closed.client = QStringLiteral("Архив");
    closed.status = QStringLiteral("closed");
    closed.closed = QStringLiteral("01.03.2026");
    const long long c = f.store(closed);
    const long long o = f.add_client_order(QStringLiteral("В работе"));
    f.open();
    // The list shows one status at a time, so it has to switch for the order to be seen in it.
    f.open_any_order(c);
    EXPECT_EQ(f.orders().status(), QStringLiteral("closed"));
    EXPECT_EQ(f.order().db_id, c);
    f.open_any_order(o);
    EXPECT_EQ(f.orders().status(), QStringLiteral("open"));
    // From the stock page a closed order opens while the list stays on open orders.
    f.open_from_warehouse(c);
    EXPECT_EQ(f.orders().status(), QStringLiteral("open"));
    EXPECT_TRUE(f.order().is_closed());
}

// The past mileage is passed as a hint only: the field stays empty and the figure appears as its
// placeholder, so an old reading is not saved as today's.
TEST(EditorRequests, NewOrderForAClient) {
    Fixture f;
    f.open();
    f.new_order_for({{QStringLiteral("client"), QStringLiteral("Иванов")},
                     {QStringLiteral("plate"), QStringLiteral("А123ВС 77")},
                     {QStringLiteral("mileage"), QStringLiteral("150 000")}});
    EXPECT_EQ(f.f_client()->text(), QStringLiteral("Иванов"));
    // No phone was passed, so its field is left blank.
    EXPECT_EQ(f.f_phone()->text(), QString());
    EXPECT_EQ(f.f_mileage()->text(), QString());
    EXPECT_EQ(f.f_mileage()->placeholderText(), QStringLiteral("в прошлый раз: 150 000"));
    EXPECT_TRUE(f.dirty());
    // Left, it is written; the hint goes with the next order shown.
    f.new_order();
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 1);
    EXPECT_EQ(f.f_mileage()->placeholderText(), QStringLiteral("км"));
    f.new_order_for({{QStringLiteral("client"), QStringLiteral("Петров")}});
    // Without a past mileage the plain placeholder stays, and nothing of the previous client's
    // hint carries over.
    EXPECT_EQ(f.f_mileage()->placeholderText(), QStringLiteral("км"));
}
