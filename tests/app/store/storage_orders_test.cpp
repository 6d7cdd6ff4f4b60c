/*
 * Exercises the store's orders on a temporary database: listing and search, numbering, saving and
 * loading, closing and reopening, lookup by plate, and writes that fail. One fixture inserts rows
 * with plain SQL to test the lists, while the other passes order objects through the store, which
 * fills in their ids and moves the number counter. Failures are provoked by triggers that refuse
 * one chosen write, or by a second connection that deletes rows. After a failure the tests look at
 * both sides, the database and the object in memory, since the two must still agree for the user
 * to try again.
 */
#include <gtest/gtest.h>

#include "app/model/limits.h"
#include "app/store/storage.h"

#include <QDateTime>
#include <QTemporaryDir>

#include "app/backup/restore.h"
#include "app/base/money.h"
#include "support/storage_probe.h"
#include "support/old_database.h"

#include <sqlite3.h>

#include <functional>

using namespace malvek;

namespace {

class OrderList : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // Declared after the directory and so destroyed before it: the database is closed by the time
    // its folder is removed.
    Storage s{tmp.filePath("data.db")};

    // Inserts past the store's own saving, so the counter does not move and a repeated or odd
    // status is taken as given. Date, car and total are the same in each row, which lets a search
    // for "vesta" or "05.03" match all of them.
    long long row(long long number, const QString& client, const QString& phone, const QString& plate,
                  const char* status = "open") {
        raw(s).exec("INSERT INTO orders(number, date, client, phone, car, plate, total, data, updated, status) "
               "VALUES (?, '05.03.2024', ?, ?, 'Lada Vesta', ?, '100.00', '{}', '', ?)",
               number, client, phone, plate, QString::fromUtf8(status));
        raw(s).commit();
        return raw(s).last_insert_id();
    }
    static std::vector<long long> ids(const std::vector<OrderRow>& rows) {
        std::vector<long long> out;
        for (const auto& r : rows) out.push_back(r.id);
        return out;
    }
};

}  // namespace

// Open orders are listed oldest first, the whole list newest first. An empty status means the same
// as none, and statuses are compared with regard to case, so "Open" belongs to neither the open
// nor the closed orders.
TEST_F(OrderList, OrderAndStatus) {
    const long long a = row(1, "Иван Петров", "+7 912 345-67-89", "А123ВС77");
    const long long b = row(2, "Ольга", "", "", "closed");
    const long long c = row(12, "Пётр", "", "");
    const long long d = row(13, "Open?", "", "", "Open");
    EXPECT_EQ(ids(s.list_orders(QStringLiteral("open"))), (std::vector<long long>{a, c}));
    EXPECT_EQ(ids(s.list_orders(QStringLiteral("closed"))), (std::vector<long long>{b}));
    EXPECT_EQ(ids(s.list_orders()), (std::vector<long long>{d, c, b, a}));
    EXPECT_EQ(ids(s.list_orders(QStringLiteral(""))), (std::vector<long long>{d, c, b, a}));
    EXPECT_EQ(s.count_orders("open"), 2);
    EXPECT_EQ(s.count_orders("closed"), 1);
    EXPECT_EQ(s.count_orders("Open"), 1);
    const OrderRow first = s.list_orders(QStringLiteral("open")).front();
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.total, "100.00");
    EXPECT_EQ(first.status, "open");
    EXPECT_EQ(first.closed, "");
}

TEST_F(OrderList, Search) {
    const long long a = row(1, "Иван Петров", "+7 912 345-67-89", "А123ВС77");
    const long long b = row(12, "Ёлкин", "", "x");
    // An order with neither number nor client, whose id is a + 2 as the third row inserted. It
    // must come up for a blank query and must not break or match the others.
    raw(s).exec("INSERT INTO orders(number, client, status) VALUES (NULL, NULL, 'open')");
    raw(s).commit();
    // A number is searched by its plain digits, so "0012" does not find order 12 although it is
    // printed that way. Phones are compared by their digits with the leading 8 or +7 treated
    // alike, and plates by a key shared by Latin and Cyrillic letters.
    const std::vector<std::pair<const char*, std::vector<long long>>> cases{
        {"   ", {a, b, a + 2}},
        {"ИВАН", {a}},
        {"петров", {a}},
        {" \u00a0петров\t", {a}},
        {"0012", {}},
        {"12", {a, b}},  // "+7 912 …" holds 12 as well
        {"79123456789", {a}},  // a phone in any form: its digits
        {"89123456789", {a}},
        {"+7 (912) 345", {a}},
        {"ёлк", {b}},
        {"ЁЛК", {b}},
        {"vesta", {a, b}},
        {"100.00", {}},  // the total is not searched
        {"05.03", {a, b}},
        {"а123", {a}},
        {"a123bc", {a}},  // a plate typed in Latin letters
    };
    for (const auto& [q, want] : cases)
        EXPECT_EQ(ids(s.list_orders(QStringLiteral("open"), QString::fromUtf8(q))), want) << q;
}

namespace {

class Orders : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    Storage s{tmp.filePath("data.db")};

    // An open order that is not stored yet: it has no id until a save gives it one.
    Order order(long long number, const char* plate = "", const char* client = "Иван") {
        Order o;
        o.number = number;
        o.date = QStringLiteral("05.03.2024");
        o.client = QString::fromUtf8(client);
        o.plate_vin = QString::fromUtf8(plate);
        return o;
    }
    // Goes through the ordinary settings write, which refuses a number that an order already
    // holds, so tests must pass a free one.
    void counter(long long n) { s.save_settings({{"next_number", n}}); }
    long long rows() const {
        Statement st = raw(s).prepare("SELECT COUNT(*) FROM orders");
        st.step();
        return st.int64(0);
    }
    // Makes the write described by the argument (event, table and optional condition) fail with an
    // error from inside SQLite, in the middle of the store's transaction. The trigger's name is
    // fixed, so one has to be dropped before the next is created.
    void refuse(const char* trigger) {
        raw(s).exec_script((QStringLiteral("CREATE TRIGGER refuse ") + QString::fromUtf8(trigger) +
                       QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END"))
                          .toUtf8()
                          .constData());
    }
};

}  // namespace

TEST_F(Orders, Numbering) {
    // Saving order 5 with the counter at 5 moves it to 6. Saving it again updates the same row and
    // leaves the counter where it is.
    counter(5);
    Order a = order(5);
    const long long id = s.save_order(a);
    EXPECT_EQ(a.db_id, id);
    EXPECT_EQ(s.peek_next_number(), 6);
    EXPECT_EQ(s.settings_row("next_number"), "6");  // bound as an integer, read back as digits
    EXPECT_EQ(s.save_order(a), id);
    EXPECT_EQ(s.peek_next_number(), 6);
    EXPECT_EQ(rows(), 1);

    // A new number below the counter does not pull it back; one at or above it pushes it to the
    // next, here from 6 to 13.
    Order low = order(3);
    s.save_order(low);
    EXPECT_EQ(s.peek_next_number(), 6);
    Order high = order(12);
    s.save_order(high);
    EXPECT_EQ(s.peek_next_number(), 13);
    high.number = 40;  // a stored order's new number leaves the counter alone
    s.save_order(high);
    EXPECT_EQ(s.peek_next_number(), 13);
    EXPECT_EQ(s.list_orders().front().number, 40);
}

namespace {

// Statements on the file through a connection of the test's own, as another program would run them.
int raw(const QString& path, const char* sql) {
    // The result code is handed back so that a test can see the file itself refuse a statement.
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

// Looks for the word UNIQUE in the index's own definition, so an ordinary index of the same name
// would not pass. The statement is finalized before the connection is closed, because SQLite does
// not close one that still has statements.
bool has_number_index(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = 'orders_number' AND sql LIKE '%UNIQUE%'", -1,
                       &st, nullptr);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return found;
}

// Fits the setup of the test below: order 2 is Пётр's and open, and 1 to 3 are in use, so the
// nearest free number is 4.
const char* const TAKEN_2 = "Номер 0002 уже занят: его носит заказ-наряд от 05.03.2024 (Пётр, В456ОР99, в работе). "
                            "Два наряда не могут иметь один номер — впишите другой. Ближайший свободный номер — 0004.";

}  // namespace

// Two orders of one number once reached the store from the settings' counter and from the
// editor's number field: every write refuses a number another order holds, naming that order.
TEST_F(Orders, ANumberAnotherOrderHoldsIsRefused) {
    // Number 1 ends up in the archive, 2 and 3 in work, and the counter at 4. The refusal texts
    // and the checks after each case rest on this state.
    Order one = order(1, "А123ВС77", "Иван");
    ASSERT_TRUE(s.close_order(one, QStringLiteral("06.03.2024")).empty());
    Order two = order(2, "В456ОР99", "Пётр");
    s.save_order(two);
    Order three = order(3);
    s.save_order(three);
    // A case with a refusal text must throw exactly that text; one with a null text must succeed.
    // The successful ones come last, as they may write to the orders the earlier cases compare
    // with.
    const struct {
        const char* what;
        std::function<void()> write;
        const char* refusal;
    } cases[] = {
        {"a new order", [&] { Order o = order(2); s.save_order(o); }, TAKEN_2},
        {"a new order closed at once", [&] {
             Order o = order(2);
             // Closing changes the order in memory before the write is refused, so the status has
             // to be put back and no id left behind. The exception is thrown on for the loop below
             // to check its text.
             const auto kept = o;
             try {
                 s.close_order(o, QStringLiteral("07.03.2024"));
             } catch (...) {
                 EXPECT_EQ(o.status, kept.status);  // as it was, to be written again
                 EXPECT_FALSE(o.db_id);
                 throw;
             }
         }, TAKEN_2},
        {"a stored order renumbered", [&] { Order o = s.load_order(*three.db_id); o.number = 2; s.save_order(o); },
         TAKEN_2},
        {"an order in the archive named", [&] { Order o = s.load_order(*two.db_id); o.number = 1; s.save_order(o); },
         "Номер 0001 уже занят: его носит заказ-наряд от 05.03.2024 (Иван, А123ВС77, в архиве). Два наряда не "
         "могут иметь один номер — впишите другой. Ближайший свободный номер — 0004."},
        {"the counter set to it", [&] { counter(2); }, TAKEN_2},
        {"an order saved under its own number", [&] { Order o = s.load_order(*two.db_id); s.save_order(o); }, nullptr},
        {"a free number", [&] { Order o = s.load_order(*three.db_id); o.number = 9; s.save_order(o); o.number = 3; s.save_order(o); },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.refusal) {
            EXPECT_NO_THROW(c.write());
            continue;
        }
        try {
            c.write();
            ADD_FAILURE() << "written";
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.refusal));
        }
        // After a refusal nothing has moved: still three rows, the counter at 4, the third order
        // under its own number and no transaction left open.
        EXPECT_EQ(rows(), 3);
        EXPECT_EQ(s.peek_next_number(), 4);
        EXPECT_EQ(s.load_order(*three.db_id).number, 3);
        EXPECT_FALSE(malvek::raw(s).in_transaction());
    }
    // The file itself holds no number twice, whoever writes into it.
    EXPECT_TRUE(has_number_index(s.path));
    EXPECT_NE(raw(s.path, "INSERT INTO orders(number, data) VALUES (2, '{}')"), SQLITE_OK);
}

// The counter may stand on a number an order took by hand: the next order gets the first free one.
TEST_F(Orders, TheNextNumberPassesOverNumbersInUse) {
    Order a = order(1), b = order(2), c = order(3);
    for (Order* o : {&a, &b, &c}) s.save_order(*o);
    c.number = 5;  // renumbered: the counter stays at 4
    s.save_order(c);
    EXPECT_EQ(s.peek_next_number(), 4);
    // The new order takes 4 and the stored counter becomes 5, which the renumbered order holds.
    // The number offered next is therefore 6, though the setting itself says 5.
    Order d = order(s.peek_next_number());
    s.save_order(d);
    EXPECT_EQ(s.settings_row("next_number"), "5");
    EXPECT_EQ(s.peek_next_number(), 6);
    EXPECT_EQ(s.free_number_from(1), 3);  // given up by the renumbered order
    // Counting from 4, both 4 and 5 are held, so 6 is the first free one.
    EXPECT_EQ(s.free_number_from(4), 6);
    // Setting the counter back to a gap is allowed, and that number is then offered even though
    // higher ones are in use.
    counter(3);
    EXPECT_EQ(s.peek_next_number(), 3);
}

// An earlier version gave numbers twice. Such a file opens and reads as it is, the orders keep the
// numbers printed on them and can be saved under them, and no further order gets one of them;
// the unique index comes once the repeat is gone.
TEST(OrderNumbers, AFileHoldingANumberTwiceOpensAndTakesNoThirdOrderOfIt) {
    // The sample file brings two orders, numbered 1 and 2; the added statement stores a second
    // number 2.
    QTemporaryDir tmp;
    const QString path = tmp.filePath("data.db");
    ASSERT_TRUE(test_support::make_old_database(
        path, "INSERT INTO orders (number, date, client, plate, total, data) VALUES (2, '03.02.2023', 'Сидоров', "
              "'Е789КХ77', '100.00', '{\"number\": 2, \"client\": \"Сидоров\", \"plate_vin\": \"Е789КХ77\"}');"));
    {
        Storage s(path);
        // A unique index cannot be built over repeated values, so the opening has to go on without
        // it.
        EXPECT_FALSE(has_number_index(path));
        const std::vector<OrderRow> rows = s.list_orders();
        ASSERT_EQ(rows.size(), 3u);
        // With two holders the refusal names both of them, in the plural form of the sentence.
        const QString both = QStringLiteral(
            "Номер 0002 уже занят: его носят заказ-наряды от 02.02.2023 (Петров, В456ОР99, в работе) и от 03.02.2023 "
            "(Сидоров, Е789КХ77, в работе). Два наряда не могут иметь один номер — впишите другой. Ближайший "
            "свободный номер — 0003.");
        Order first = s.load_order(rows.back().id);  // number 1
        first.number = 2;
        try {
            s.save_order(first);
            ADD_FAILURE() << "written";
        } catch (const UserError& e) {
            EXPECT_EQ(e.text().toStdString(), both.toStdString());
        }
        EXPECT_EQ(s.peek_next_number(), 3);
        // Each order is saved under the number it already has, the two sharing number 2 included:
        // the check must not count an order's long-held number against it.
        for (const OrderRow& r : rows) {
            Order o = s.load_order(r.id);
            EXPECT_NO_THROW(s.save_order(o)) << r.id;
        }
        EXPECT_EQ(check_backup(path), QString());  // a copy of it restores as well
        // The list is newest first, so the front row is the added order. Giving it number 7 ends
        // the repeat, and the following opening can then create the index.
        Order sidorov = s.load_order(rows.front().id);
        sidorov.number = 7;
        s.save_order(sidorov);
    }
    Storage again(path);
    EXPECT_TRUE(has_number_index(path));
}

TEST_F(Orders, RowColumnsAndLoad) {
    Order a = order(7, "А123ВС77", "Иван Петров");
    a.phone = QStringLiteral("+7 900 000-00-11");
    a.car = QStringLiteral("Lada Vesta");
    WorkLine w;
    w.name = QStringLiteral("Замена масла");
    w.price = as_decimal("1500.50");
    a.works.push_back(w);
    s.save_order(a);
    // The columns are copies of fields in the order, kept for lists and search, while the data
    // column holds the whole order as JSON. The id is left out of the JSON and comes from the row
    // when the order is loaded.
    Statement st = raw(s).prepare("SELECT * FROM orders");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.int64("number"), 7);
    EXPECT_EQ(st.text("plate"), "А123ВС77");
    EXPECT_EQ(st.text("total"), "1500.50");
    EXPECT_EQ(st.text("data"), json_dumps(a.to_dict()));
    EXPECT_FALSE(st.text("data").contains("db_id"));
    EXPECT_EQ(st.text("status"), "open");
    EXPECT_TRUE(QDateTime::fromString(st.text("updated"), "yyyy-MM-dd'T'HH:mm:ss").isValid()) << st.text("updated").toStdString();
    const Order back = s.load_order(*a.db_id);
    EXPECT_EQ(back.db_id, a.db_id);
    EXPECT_EQ(json_dumps(back.to_dict()), json_dumps(a.to_dict()));
    EXPECT_THROW(s.load_order(9999), Error);
    // Valid JSON that is not an object has to be refused just like the broken JSON further down,
    // rather than be loaded as an empty order.
    raw(s).exec("UPDATE orders SET data='[1]' WHERE id=?", *a.db_id);
    raw(s).commit();
    EXPECT_THROW(s.load_order(*a.db_id), Error);
    raw(s).exec("UPDATE orders SET data='{' WHERE id=?", *a.db_id);
    raw(s).commit();
    EXPECT_THROW(s.load_order(*a.db_id), Error);
}

// An order of a hundred thousand lines, which no workshop writes, once took a minute and
// gigabytes to open: the store reads no order beyond the lines an order holds, and writes none.
TEST_F(Orders, AnOrderBeyondTheLinesBoundIsNeitherReadNorWritten) {
    Order a = order(8, "А123ВС77");
    // Exactly the largest allowed number of lines still saves and loads, so the bound itself is
    // included.
    a.works.assign(std::size_t(MAX_ORDER_LINES), WorkLine{});
    s.save_order(a);
    EXPECT_EQ(s.load_order(*a.db_id).works.size(), std::size_t(MAX_ORDER_LINES));

    // Works and parts count together: one part on top of a full list of works is already too many.
    a.parts.push_back(PartLine{});
    EXPECT_THROW(s.save_order(a), UserError);
    EXPECT_TRUE(s.load_order(*a.db_id).parts.empty());  // the stored order as it was

    // Builds the oversized order inside SQLite, since the store would refuse to write it. The
    // recursive query counts from 1 to 100000 and makes one work line for each step.
    raw(s).exec("UPDATE orders SET data = json_set(data, '$.works', (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                "SELECT i + 1 FROM n WHERE i < 100000) SELECT json_group_array(json_object('name', 'x')) FROM n)) "
                "WHERE id = ?",
                *a.db_id);
    raw(s).commit();
    // The error carries the order's number and its count of lines, so the user can be told which
    // order it is although it was not loaded.
    try {
        s.load_order(*a.db_id);
        ADD_FAILURE() << "read whole";
    } catch (const OrderBeyondBounds& e) {
        EXPECT_EQ(e.number, 8);
        EXPECT_TRUE(e.text().contains(QStringLiteral("№ 8"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("строк в нём 100000"))) << e.text().toStdString();
    }
    // The lookup by plate loads the order it finds, so it meets the same bound.
    EXPECT_THROW(s.find_by_plate(QStringLiteral("А123ВС77")), OrderBeyondBounds);
}

// A plain save stores the status and closing date the order carries; it does not turn a closed
// order back into an open one.
TEST_F(Orders, ClosedOrderSavedAsItIs) {
    Order a = order(1);
    a.status = QStringLiteral("closed");
    a.closed = QStringLiteral("06.03.2024");
    s.save_order(a);
    EXPECT_EQ(s.list_orders(QStringLiteral("closed")).front().closed, "06.03.2024");
    EXPECT_EQ(s.count_orders("open"), 0);
}

TEST_F(Orders, FailedNewSaveForgetsTheUndoneId) {
    // Set before the trigger exists, because the trigger refuses writes of this very setting.
    counter(5);
    refuse("BEFORE INSERT ON settings WHEN NEW.key = 'next_number'");
    // Number 9 is above the counter, so the save must also move the counter, and that is the write
    // that fails. The order's row has been inserted by then; after the rollback its id belongs to
    // no row and must be forgotten.
    Order a = order(9);
    EXPECT_THROW(s.save_order(a), DbError);
    EXPECT_EQ(a.db_id, std::nullopt);
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(raw(s).in_transaction());
    raw(s).exec_script("DROP TRIGGER refuse");
    // The next save inserts a real row rather than updating the undone one.
    s.save_order(a);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(s.load_order(*a.db_id).number, 9);
}

TEST_F(Orders, ArrivalWritesOrderAndAppointmentTogetherOrNeither) {
    Appointment appt;
    appt.day = QStringLiteral("2024-03-05");
    appt.client = QStringLiteral("Иван");
    s.save_appointment(appt);
    EXPECT_FALSE(s.order_exists(1));

    // Refuses the appointment's half of the arrival, so the order's insert has to be undone with
    // it. In memory too the order gets no id, and the appointment stays planned and linked to
    // nothing.
    refuse("BEFORE UPDATE ON appointments");
    Order a = order(5);
    EXPECT_THROW(s.save_arrival(a, appt), DbError);
    EXPECT_EQ(a.db_id, std::nullopt);
    EXPECT_EQ(appt.status, "planned");
    EXPECT_EQ(appt.order_id, std::nullopt);
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(raw(s).in_transaction());

    raw(s).exec_script("DROP TRIGGER refuse");
    // The same two objects are used again without any repair, which shows that the failure left
    // them fit for another try.
    s.save_arrival(a, appt);
    ASSERT_TRUE(a.db_id);
    EXPECT_TRUE(s.order_exists(*a.db_id));
    EXPECT_EQ(s.get_appointment(*appt.id)->order_id, a.db_id);
    EXPECT_EQ(s.get_appointment(*appt.id)->status, "arrived");
    s.delete_order(*a.db_id);
    EXPECT_FALSE(s.order_exists(*a.db_id));
}

TEST_F(Orders, FailedCloseRollsBackAndReopensInMemory) {
    counter(5);
    // A never-saved order: its insert is undone, its id forgotten, the counter untouched.
    refuse("BEFORE INSERT ON settings WHEN NEW.key = 'next_number'");
    // Number 5 stands on the counter, so storing this order must move the counter to 6, where the
    // trigger stops it.
    Order a = order(5);
    EXPECT_THROW(s.close_order(a, QStringLiteral("06.03.2024")), DbError);
    EXPECT_EQ(a.status, "open");
    EXPECT_EQ(a.closed, "");
    EXPECT_EQ(a.db_id, std::nullopt);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(s.peek_next_number(), 5);
    raw(s).exec_script("DROP TRIGGER refuse");

    // A stored one keeps its id and stays open in the database.
    s.save_order(a);
    const auto id = a.db_id;
    // The condition lets other updates of orders through and refuses just the one that marks an
    // order closed.
    refuse("BEFORE UPDATE ON orders WHEN NEW.status = 'closed'");
    EXPECT_THROW(s.close_order(a, QStringLiteral("06.03.2024")), DbError);
    EXPECT_EQ(a.db_id, id);
    EXPECT_EQ(a.status, "open");
    EXPECT_EQ(s.count_orders("open"), 1);
    EXPECT_FALSE(raw(s).in_transaction());
    raw(s).exec_script("DROP TRIGGER refuse");

    EXPECT_TRUE(s.close_order(a, QStringLiteral("06.03.2024")).empty());
    EXPECT_EQ(s.list_orders(QStringLiteral("closed")).front().closed, "06.03.2024");
    EXPECT_EQ(s.load_order(*id).status, "closed");
}

// Closing does the work of a first save as well: the order gets its row and id and moves the
// counter from 5 to 6, with no open order left behind.
TEST_F(Orders, CloseOfNeverSavedOrderInsertsIt) {
    counter(5);
    Order a = order(5);
    EXPECT_TRUE(s.close_order(a, QStringLiteral("06.03.2024")).empty());
    ASSERT_TRUE(a.db_id);
    EXPECT_EQ(s.peek_next_number(), 6);
    EXPECT_EQ(s.count_orders("closed"), 1);
}

TEST_F(Orders, ReopenAndDelete) {
    Order a = order(1);
    s.close_order(a, QStringLiteral("06.03.2024"));
    // Reopening clears the closing date along with the status, in the row as well as in the
    // object.
    s.reopen_order(a);
    EXPECT_EQ(a.status, "open");
    const OrderRow r = s.list_orders().front();
    EXPECT_EQ(r.status, "open");
    EXPECT_EQ(r.closed, "");

    s.close_order(a, QStringLiteral("07.03.2024"));
    // When the reopening fails, the order in memory returns to closed with its date of 07.03.2024,
    // matching the row that was not changed.
    refuse("BEFORE UPDATE ON orders");
    EXPECT_THROW(s.reopen_order(a), DbError);
    EXPECT_EQ(a.status, "closed");
    EXPECT_EQ(a.closed, "07.03.2024");
    raw(s).exec_script("DROP TRIGGER refuse");

    const long long top = *a.db_id;
    s.delete_order(top);
    s.delete_order(top);  // no row: nothing happens
    EXPECT_EQ(rows(), 0);
    // The table is empty now, and plain SQLite row ids would start again at 1. A new order must
    // still get a higher id than the deleted one, or an appointment that kept the old id would
    // point to a different order.
    Order b = order(2);
    s.save_order(b);
    EXPECT_GT(*b.db_id, top);
}

TEST_F(Orders, PlateKeysAndNewestWins) {
    // The key is upper case, turns Latin look-alikes into Cyrillic letters and drops ordinary
    // spaces. No-break spaces and hyphens stay, so they make a different plate.
    EXPECT_EQ(_norm_plate(QStringLiteral("a 123 вс 77")), _norm_plate(QStringLiteral("А123ВС77")));
    EXPECT_EQ(_norm_plate(QStringLiteral("А123ВС77")), QStringLiteral("А123ВС77"));
    EXPECT_EQ(_norm_plate(QStringLiteral("А123\u00a0ВС")), QStringLiteral("А123\u00a0ВС"));
    EXPECT_EQ(_norm_plate(QStringLiteral("а-123")), QStringLiteral("А-123"));
    EXPECT_EQ(_norm_plate(QString()), QString());

    // The first two orders have the same key, and the later one wins although it is closed. The
    // third is newer still, but its field also holds a VIN; the whole key must be equal, so it is
    // passed over.
    Order old_open = order(1, "А123ВС77", "Старый");
    s.save_order(old_open);
    Order newer = order(2, "a123bc 77", "Новый");
    s.close_order(newer, QStringLiteral("06.03.2024"));
    Order other = order(3, "А123ВС77 XTA21099", "VIN");
    s.save_order(other);
    Order spaced = order(4, "В 777 ОР", "Пробелы");
    s.save_order(spaced);

    auto hit = s.find_by_plate(QStringLiteral(" a123вс77 "));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->client, "Новый");
    EXPECT_EQ(hit->db_id, newer.db_id);
    EXPECT_EQ(s.find_by_plate(QStringLiteral("в777ор"))->client, "Пробелы");
    EXPECT_EQ(s.find_by_plate(QStringLiteral("А123ВС78")), std::nullopt);
    // A blank plate finds nothing, rather than some order without a plate.
    EXPECT_EQ(s.find_by_plate(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(s.find_by_plate(QStringLiteral("   ")), std::nullopt);
}

// Edits to an order deleted meanwhile (from elsewhere) once vanished without an error: a write
// that finds no row now refuses in words and changes nothing, for every record the store keeps.
TEST_F(Orders, AWriteThatFindsNoRowRefusesAndChangesNothing) {
    // Stores one record of each kind first, so that each object in memory has an id whose row can
    // then disappear.
    Order o = order(7, "А123ВС77", "Иван Петров");
    s.save_order(o);
    Item item;
    item.name = QStringLiteral("Фильтр");
    s.save_item(item);
    Appointment a;
    a.day = QStringLiteral("2025-03-05");
    s.save_appointment(a);
    std::vector<Master> masters(1);
    masters[0].name = QStringLiteral("Петров");
    s.replace_masters(masters);
    // Saving the order also made a client and linked it, and the client's id is needed for the
    // update further down.
    Statement linked = raw(s).prepare("SELECT client_id FROM orders WHERE id = ?");
    linked.bind_all(*o.db_id);
    ASSERT_TRUE(linked.step());
    const long long client = linked.int64(0);
    // Ends the read. A statement left standing on a row would keep its lock or its old view of the
    // file while the other connection deletes.
    linked.reset();
    {
        // A second store on the same file plays the other program. It commits and closes before
        // the first one writes again.
        Storage other(s.path);
        for (const char* sql : {"DELETE FROM orders", "DELETE FROM items", "DELETE FROM appointments",
                                "DELETE FROM masters", "DELETE FROM clients"})
            raw(other).exec(sql);
        raw(other).commit();
    }
    o.reason = QStringLiteral("правка");
    // An order that has an id is updated, never quietly inserted anew, so an update that touches
    // no row becomes an error. Closing fails the same way and leaves the order open in memory.
    EXPECT_THROW(s.save_order(o), RowMissing);
    EXPECT_THROW(s.close_order(o, QStringLiteral("05.03.2025")), RowMissing);
    EXPECT_EQ(o.status, QStringLiteral("open"));
    try {
        s.save_order(o);
    } catch (const RowMissing& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Заказ-наряд № 0007 не найден в базе: его удалили, пока он был открыт. "
                                           "Изменения этого наряда не записаны."));
    }
    EXPECT_THROW(s.save_item(item), RowMissing);
    // A receipt writes a stock movement besides changing the item, so the missing item must undo
    // the whole receipt. The empty movements table below confirms it.
    EXPECT_THROW(s.receipt({{*item.id, as_decimal("1"), as_decimal("10")}}, {}, {}, as_decimal(30)), RowMissing);
    EXPECT_THROW(s.save_appointment(a), RowMissing);
    EXPECT_THROW(s.replace_masters(masters), RowMissing);
    EXPECT_THROW(s.update_client(client, QStringLiteral("Иван"), {}, {}), RowMissing);
    EXPECT_FALSE(raw(s).in_transaction());
    // Each table must still be empty: no refused write may bring a deleted record back or leave a
    // part of its work behind.
    for (const char* table : {"orders", "items", "movements", "appointments", "masters", "clients"}) {
        Statement st = raw(s).prepare(("SELECT COUNT(*) FROM " + std::string(table)).c_str());
        st.step();
        EXPECT_EQ(st.int64(0), 0) << table;
    }
}
