#include <gtest/gtest.h>

#include "app/store/crm_plate.h"
#include "app/store/crm_rows.h"
#include "app/base/json.h"
#include "app/base/money.h"
#include "app/model/models.h"
#include "app/store/storage.h"
#include "support/storage_probe.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

using namespace malvek;

namespace {

class CrmTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Storage> store;

    QString db_path() const { return dir.filePath(QStringLiteral("data.db")); }
    void open() { store = std::make_unique<Storage>(db_path()); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A new order numbered as the editor numbers it: no two orders share a number.
    long long save(Order& o) {
        if (!o.db_id && o.number == 1) o.number = store->peek_next_number();
        return store->save_order(o);
    }

    Order order(const QString& client, const QString& phone, const QString& plate, const QString& car = {},
                const QString& mileage = {}) {
        Order o;
        o.client = client;
        o.phone = phone;
        o.plate_vin = plate;
        o.car = car;
        o.mileage = mileage;
        return o;
    }

    long long count(const char* sql) const {
        Statement st = raw(*store).prepare(sql);
        EXPECT_TRUE(st.step());
        return st.int64(0);
    }
    std::optional<long long> order_client(long long id) const {
        Statement st = raw(*store).prepare("SELECT client_id FROM orders WHERE id=?");
        st.bind_all(id);
        EXPECT_TRUE(st.step());
        return st.opt_int64(0);
    }
    std::optional<long long> order_car(long long id) const {
        Statement st = raw(*store).prepare("SELECT car_id FROM orders WHERE id=?");
        st.bind_all(id);
        EXPECT_TRUE(st.step());
        return st.opt_int64(0);
    }
    CarRecord car(long long id) const {
        Statement st = raw(*store).prepare("SELECT * FROM cars WHERE id=?");
        st.bind_all(id);
        EXPECT_TRUE(st.step());
        return crm_rows::read_car(st);
    }
};

// Writes through a connection of its own: the files an older program left behind.
void raw_exec(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    EXPECT_EQ(rc, SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(db);
}

void raw_insert_order(const QString& path, const Order& o, const QString& data = QString()) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT INTO orders (number, date, client, phone, car, plate, total, data, updated) "
                                 "VALUES (?, '', ?, ?, ?, ?, '0.00', ?, '')",
                                 -1, &st, nullptr),
              SQLITE_OK);
    const QByteArray client = o.client.toUtf8(), phone = o.phone.toUtf8(), car = o.car.toUtf8(),
                     plate = o.plate_vin.toUtf8();
    const QByteArray json = (data.isNull() ? json_dumps(o.to_dict()) : data).toUtf8();
    sqlite3_bind_int64(st, 1, o.number);
    sqlite3_bind_text(st, 2, client.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, phone.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, car.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, plate.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, json.constData(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

QByteArray file_bytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The orders table as it was before clients were linked.
const char* const OLD_ORDERS = R"SQL(
CREATE TABLE orders (
    id INTEGER PRIMARY KEY AUTOINCREMENT, number INTEGER, date TEXT, client TEXT, phone TEXT,
    car TEXT, plate TEXT, total TEXT, data TEXT, updated TEXT,
    status TEXT NOT NULL DEFAULT 'open', closed TEXT NOT NULL DEFAULT '');
)SQL";

}  // namespace

// ---------------------------------------------------------------- linking

TEST_F(CrmTest, NewCarAndClientAreCreatedAndLinked) {
    open();
    Order o = order(QStringLiteral("  Иванов Иван "), QStringLiteral(" +7 (900) 000-00-11 "),
                    QStringLiteral(" a123bc 77 "), QStringLiteral(" Лада Веста "), QStringLiteral(" 12000 "));
    const long long id = save(o);
    const auto cid = order_client(id);
    ASSERT_TRUE(cid);
    const auto c = store->client(*cid);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, QStringLiteral("Иванов Иван"));
    EXPECT_EQ(c->phone, QStringLiteral("+7 (900) 000-00-11"));
    EXPECT_EQ(c->phone_norm, QStringLiteral("9000000011"));
    const CarRecord k = car(*order_car(id));
    EXPECT_EQ(k.client_id, cid);
    EXPECT_EQ(k.plate, QStringLiteral("А123ВС 77"));  // upper-cased, in the plate's own letters
    EXPECT_EQ(k.plate_norm, QStringLiteral("А123ВС77"));
    EXPECT_EQ(k.model, QStringLiteral("Лада Веста"));
    EXPECT_EQ(k.mileage, QStringLiteral("12000"));
}

// A booking's plate typed in Latin lower case was stored as typed and its car made Latin capitals:
// every plate reaches the store in its one form, and what an earlier version kept so is put in it.
TEST_F(CrmTest, EveryPlateIsKeptInItsOneForm) {
    raw_exec(db_path(), OLD_ORDERS);
    raw_insert_order(db_path(), order(QStringLiteral("Старый"), QStringLiteral("9000000044"), QStringLiteral("e001kx 77")));
    open();
    // The older file's car; its order keeps the text it was typed with.
    EXPECT_EQ(car(*order_car(1)).plate, QStringLiteral("Е001КХ 77"));
    EXPECT_EQ(store->load_order(1).plate_vin, QStringLiteral("e001kx 77"));

    Order o = order(QStringLiteral("Иванов"), QStringLiteral("9000000011"), QStringLiteral(" o123pa59 "));
    o.number = 2;
    const long long id = save(o);
    EXPECT_EQ(o.plate_vin, QStringLiteral("О123РА59"));
    EXPECT_EQ(store->load_order(id).plate_vin, QStringLiteral("О123РА59"));
    EXPECT_EQ(store->list_orders().front().plate, QStringLiteral("О123РА59"));
    EXPECT_EQ(car(*order_car(id)).plate, QStringLiteral("О123РА59"));
    Appointment a;
    a.day = QStringLiteral("2025-03-05");
    a.plate = QStringLiteral("o123pa59");
    store->save_appointment(a);
    EXPECT_EQ(store->get_appointment(*a.id)->plate, QStringLiteral("О123РА59"));
    EXPECT_EQ(plate_contact(*store, a.plate)->client, QStringLiteral("Иванов"));

    // A file of this version that the fault left Latin and lower case.
    store.reset();
    raw_exec(db_path(), "UPDATE cars SET plate = 'O123PA59' WHERE plate = 'О123РА59';"
                        "UPDATE appointments SET plate = 'o123pa59';"
                        "UPDATE settings SET value = '3' WHERE key = '_crm'");
    open();
    EXPECT_EQ(car(*order_car(id)).plate, QStringLiteral("О123РА59"));
    EXPECT_EQ(store->get_appointment(*a.id)->plate, QStringLiteral("О123РА59"));
}

TEST_F(CrmTest, FourDigitPhoneFindsNobodyByPhoneButStillContradictsByName) {
    open();
    Order a = order(QStringLiteral("Иван"), QStringLiteral("12-34"), QString());
    save(a);
    // Same short phone, other name: the phone search needs five digits, so a new client.
    Order b = order(QStringLiteral("Пётр"), QStringLiteral("1234"), QString());
    save(b);
    EXPECT_NE(order_client(*a.db_id), order_client(*b.db_id));
    // Same name, another short phone: the name search sees the contradiction.
    Order c = order(QStringLiteral("иван"), QStringLiteral("5678"), QString());
    save(c);
    EXPECT_NE(order_client(*a.db_id), order_client(*c.db_id));
    // Same name, same short phone: found by name.
    Order d = order(QStringLiteral("ИВАН"), QStringLiteral("12 34"), QString());
    save(d);
    EXPECT_EQ(order_client(*a.db_id), order_client(*d.db_id));
    EXPECT_EQ(count("SELECT count(*) FROM clients"), 3);
}

TEST_F(CrmTest, NewPhoneOnAKnownCarMovesTheCar) {
    open();
    Order a = order(QStringLiteral("Иван"), QStringLiteral("+7 900 000-00-11"), QStringLiteral("A123BC"));
    save(a);
    Order other = order(QStringLiteral("Иван"), QStringLiteral("+7 900 000-00-11"), QStringLiteral("B777OP"));
    save(other);
    Order b = order(QStringLiteral("Пётр"), QStringLiteral("8 900 000 00 22"), QStringLiteral("а123вс"));
    save(b);
    EXPECT_EQ(count("SELECT count(*) FROM cars"), 2);
    EXPECT_EQ(order_car(*a.db_id), order_car(*b.db_id));
    const auto buyer = order_client(*b.db_id);
    EXPECT_NE(buyer, order_client(*a.db_id));
    EXPECT_EQ(car(*order_car(*b.db_id)).client_id, buyer);
    EXPECT_EQ(car(*order_car(*b.db_id)).plate, QStringLiteral("А123ВС"));
    // The earlier owner keeps his other car and his orders.
    EXPECT_EQ(car(*order_car(*other.db_id)).client_id, order_client(*a.db_id));
    EXPECT_EQ(order_client(*a.db_id), order_client(*other.db_id));

    // The car may pass to a known client of that phone.
    Order c = order(QString(), QStringLiteral("9000000011"), QStringLiteral("A123BC"));
    save(c);
    EXPECT_EQ(car(*order_car(*c.db_id)).client_id, order_client(*a.db_id));
}

// Re-saving, closing or reopening an older order of the former owner once gave a sold car back
// to him, and the new owner's next visit was filled in with the former owner's name and phone.
TEST_F(CrmTest, ASoldCarStaysWithTheClientOfItsNewestOrder) {
    open();
    const auto dated = [this](const char* client, const char* phone, const char* date, long long number) {
        Order o = order(QString::fromUtf8(client), QString::fromUtf8(phone), QStringLiteral("A123BC"),
                        QStringLiteral("Лада"), QStringLiteral("50000"));
        o.date = QString::fromLatin1(date);
        o.number = number;
        return o;
    };
    Order old = dated("Иванов", "+7 900 000-00-11", "01.03.2024", 10);
    save(old);
    Order sold = dated("Петров", "+7 900 000-00-22", "10.05.2024", 20);
    sold.mileage = QStringLiteral("61000");
    save(sold);
    const long long car_id = *order_car(*sold.db_id);
    const auto ivanov = order_client(*old.db_id), petrov = order_client(*sold.db_id);
    ASSERT_NE(ivanov, petrov);
    ASSERT_EQ(car(car_id).client_id, petrov);

    old.reason = QStringLiteral("гарантия");
    old.mileage = QStringLiteral("40000");
    save(old);
    EXPECT_EQ(store->close_order(old, QStringLiteral("02.03.2024")).size(), 0u);
    store->reopen_order(old);
    EXPECT_EQ(order_client(*old.db_id), ivanov);  // the old order stays his
    EXPECT_EQ(order_car(*old.db_id), car_id);
    EXPECT_EQ(car(car_id).client_id, petrov);
    EXPECT_EQ(car(car_id).mileage, QStringLiteral("61000"));  // nor does it write its texts over the car's
    const std::optional<PlateContact> next = plate_contact(*store, QStringLiteral("А123ВС"));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->client, QStringLiteral("Петров"));
    EXPECT_EQ(next->phone, QStringLiteral("+7 900 000-00-22"));

    // Typed in later but dated before the sale, or on the sale's day with a lower number: older.
    Order late = dated("Иванов", "89000000011", "01.04.2024", 30);
    save(late);
    Order same_day = dated("Иванов", "89000000011", "10.05.2024", 19);
    save(same_day);
    EXPECT_EQ(car(car_id).client_id, petrov);
    EXPECT_EQ(order_client(*late.db_id), ivanov);
    // A newer order moves the car: Иванов has bought it back.
    Order back = dated("Иванов", "89000000011", "1.6.2024", 5);
    save(back);
    EXPECT_EQ(car(car_id).client_id, ivanov);
    EXPECT_EQ(count("SELECT count(*) FROM cars"), 1);
}

// The car's owner under his own name with a new phone is the same client: his card takes the
// phone and keeps the car, and the old phone still finds him. Another name stays a sale.
TEST_F(CrmTest, TheOwnerWithANewPhoneKeepsHisCardAndHisCar) {
    open();
    Order first = order(QStringLiteral("Сидоров Олег"), QStringLiteral("+7 900 111-22-33"), QStringLiteral("В456ОР99"));
    save(first);
    const auto sidorov = order_client(*first.db_id);
    EXPECT_FALSE(store->last_link().replaced_phone);
    Order next = order(QStringLiteral("  сидоров   олег"), QStringLiteral("8 900 999-88-77"), QStringLiteral("b456op99"));
    save(next);
    EXPECT_EQ(store->last_link().replaced_phone, QStringLiteral("+7 900 111-22-33"));
    EXPECT_EQ(order_client(*next.db_id), sidorov);
    EXPECT_EQ(car(*order_car(*next.db_id)).client_id, sidorov);
    EXPECT_EQ(store->client(*sidorov)->phone, QStringLiteral("8 900 999-88-77"));
    EXPECT_EQ(store->client(*sidorov)->phone_norm, QStringLiteral("9009998877"));
    EXPECT_EQ(count("SELECT count(*) FROM clients"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM client_keys WHERE kind = 'phone' AND key = '9001112233'"), 1);
    // The old phone finds him; his older order, saved again, gives his card no phone back.
    Order call = order(QString(), QStringLiteral("89001112233"), QString());
    save(call);
    EXPECT_EQ(order_client(*call.db_id), sidorov);
    save(first);
    EXPECT_FALSE(store->last_link().replaced_phone);
    EXPECT_EQ(order_client(*first.db_id), sidorov);
    EXPECT_EQ(store->client(*sidorov)->phone_norm, QStringLiteral("9009998877"));

    Order sale = order(QStringLiteral("Кузнецов"), QStringLiteral("+7 900 444-55-66"), QStringLiteral("В456ОР99"));
    save(sale);
    EXPECT_FALSE(store->last_link().replaced_phone);
    EXPECT_NE(order_client(*sale.db_id), sidorov);
    EXPECT_EQ(car(*order_car(*sale.db_id)).client_id, order_client(*sale.db_id));
    EXPECT_EQ(store->client(*sidorov)->phone_norm, QStringLiteral("9009998877"));
}

// An older file is linked by the same rule: the order dated last decides the car's owner, whatever
// order the orders were typed in.
TEST_F(CrmTest, AnOlderFileGivesEachCarToItsNewestOrdersClient) {
    raw_exec(db_path(), OLD_ORDERS);
    const auto add = [this](const char* client, const char* phone, const char* date, long long number) {
        Order o = order(QString::fromUtf8(client), QString::fromUtf8(phone), QStringLiteral("Е001КХ"));
        o.date = QString::fromLatin1(date);
        o.number = number;
        raw_insert_order(db_path(), o);
        raw_exec(db_path(), QStringLiteral("UPDATE orders SET date = '%1' WHERE id = (SELECT max(id) FROM orders)")
                                .arg(QString::fromLatin1(date))
                                .toUtf8()
                                .constData());
    };
    add("Иванов", "9000000011", "10.05.2024", 2);
    add("Петров", "9000000022", "01.03.2024", 1);  // typed in after, dated before
    add("Иванов", "9000000011", "11.05.2024", 3);  // the owner himself again
    add("иванов", "9000000033", "12.05.2024", 4);  // and with a new phone
    add("Иванов", "9000000011", "01.01.2024", 5);  // an old order with his old one
    open();
    EXPECT_EQ(count("SELECT count(*) FROM cars"), 1);
    EXPECT_EQ(car(*order_car(2)).client_id, order_client(1));
    EXPECT_NE(order_client(2), order_client(1));
    EXPECT_EQ(order_client(3), order_client(1));
    EXPECT_EQ(order_client(4), order_client(1));
    EXPECT_EQ(order_client(5), order_client(1));
    EXPECT_EQ(store->client(*order_client(1))->phone_norm, QStringLiteral("9000000033"));
    EXPECT_EQ(count("SELECT count(*) FROM clients"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM client_keys WHERE kind = 'phone' AND key = '9000000011'"), 1);
}

TEST_F(CrmTest, OwnerWithoutPhoneKeepsTheCarAndGetsThePhone) {
    open();
    Order a = order(QStringLiteral("Иван"), QString(), QStringLiteral("A123BC"));
    save(a);
    Order b = order(QStringLiteral("Другое имя"), QStringLiteral("+7 900 000-00-33"), QStringLiteral("A123BC"));
    save(b);
    const auto owner = order_client(*a.db_id);
    EXPECT_EQ(order_client(*b.db_id), owner);
    const auto c = store->client(*owner);
    EXPECT_EQ(c->name, QStringLiteral("Иван"));
    EXPECT_EQ(c->phone, QStringLiteral("+7 900 000-00-33"));
    EXPECT_EQ(c->phone_norm, QStringLiteral("9000000033"));
    // A known car without a phone on the order stays with its owner.
    Order d = order(QStringLiteral("Кто-то"), QString(), QStringLiteral("A123BC"));
    save(d);
    EXPECT_EQ(order_client(*d.db_id), owner);
    EXPECT_EQ(count("SELECT count(*) FROM clients"), 1);
}

TEST_F(CrmTest, KeysDecideWhatIsLinked) {
    open();
    // A name alone links nothing.
    Order lone = order(QStringLiteral("Иван"), QStringLiteral("без номера"), QString());
    save(lone);
    EXPECT_FALSE(order_client(*lone.db_id));
    EXPECT_EQ(count("SELECT count(*) FROM clients"), 0);

    Order o = order(QStringLiteral("Иван"), QStringLiteral("9000000011"), QStringLiteral("A123BC"),
                    QStringLiteral("Веста"), QStringLiteral("1000"));
    save(o);
    const auto client = order_client(*o.db_id);
    const auto car_id = order_car(*o.db_id);
    ASSERT_TRUE(car_id);
    // Losing both keys keeps the old links.
    o.phone.clear();
    o.plate_vin.clear();
    save(o);
    EXPECT_EQ(order_client(*o.db_id), client);
    EXPECT_EQ(order_car(*o.db_id), car_id);
    // A phone without a plate links the client and clears the car.
    o.phone = QStringLiteral("9000000011");
    save(o);
    EXPECT_EQ(order_client(*o.db_id), client);
    EXPECT_FALSE(order_car(*o.db_id));

    // Found by phone, the client keeps his name; empty car details leave the car's alone.
    Order p = order(QStringLiteral("Иван Иванович"), QStringLiteral("+79000000011"), QStringLiteral("А123ВС"));
    save(p);
    EXPECT_EQ(store->client(*client)->name, QStringLiteral("Иван"));
    EXPECT_EQ(car(*car_id).model, QStringLiteral("Веста"));
    EXPECT_EQ(car(*car_id).mileage, QStringLiteral("1000"));
    Order q = order(QString(), QString(), QStringLiteral("a123bc"), QStringLiteral("Гранта"), QStringLiteral("900"));
    save(q);
    EXPECT_EQ(car(*car_id).model, QStringLiteral("Гранта"));
    EXPECT_EQ(car(*car_id).mileage, QStringLiteral("900"));  // a lower mileage replaces too
    EXPECT_EQ(count("SELECT count(*) FROM cars"), 1);

    // A new plate with neither name nor phone: an empty client and a car.
    Order blank = order(QString(), QString(), QStringLiteral("X001XX"));
    save(blank);
    const auto bc = store->client(*order_client(*blank.db_id));
    EXPECT_EQ(bc->name, QString(""));
    EXPECT_EQ(bc->phone, QString(""));
    EXPECT_TRUE(order_car(*blank.db_id));
}

TEST_F(CrmTest, ALinkThatFailsUndoesTheWholeSave) {
    open();
    raw(*store).exec_script("CREATE TEMP TRIGGER refuse AFTER INSERT ON cars BEGIN SELECT RAISE(ABORT, 'нет'); END");
    Order o = order(QStringLiteral("Иван"), QStringLiteral("9000000011"), QStringLiteral("A123BC"));
    EXPECT_THROW(save(o), DbError);
    EXPECT_FALSE(raw(*store).in_transaction());
    EXPECT_EQ(count("SELECT count(*) FROM orders"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM clients"), 0);
    EXPECT_FALSE(store->_client_by_name(QStringLiteral("иван"), QString()));
}

// ---------------------------------------------------------------- former keys

namespace {

// Гусев (his car, two orders) and Семёнов (his car, two orders), as the orders made them.
struct TwoClients {
    long long gusev = 0, semenov = 0;
    Order gusev_old;
};

TwoClients two_clients(Storage& store) {
    TwoClients out;
    for (int i = 0; i < 2; ++i) {
        Order g;
        g.client = QStringLiteral("Гусев Андрей");
        g.phone = QStringLiteral("+7 900 000-30-22");
        g.plate_vin = QStringLiteral("А301АА77");
        g.car = QStringLiteral("Лада Гранта");
        g.number = store.peek_next_number();
        store.save_order(g);
        out.gusev_old = g;
        Order s;
        s.client = QStringLiteral("Семёнов Михаил");
        s.phone = QStringLiteral("+7 900 000-40-33");
        s.plate_vin = QStringLiteral("В402ВВ77");
        s.number = store.peek_next_number();
        store.save_order(s);
    }
    out.gusev = store._client_by_phone(QStringLiteral("9000003022"))->id;
    out.semenov = store._client_by_phone(QStringLiteral("9000004033"))->id;
    return out;
}

}  // namespace

// Two cards of one person made one: the orders that still carry the absorbed card's phone or
// name come to the kept card, and the car stays on it.
TEST_F(CrmTest, AMergeHoldsAtTheNextOrders) {
    open();
    const TwoClients c = two_clients(*store);
    store->merge_clients(c.semenov, c.gusev);
    ASSERT_EQ(count("SELECT count(*) FROM clients"), 1);

    // A new order typed from his old order: his phone, his plate, his name.
    Order next = order(QStringLiteral("Гусев Андрей"), QStringLiteral("8 900 000 30 22"), QStringLiteral("а301аа77"));
    save(next);
    EXPECT_EQ(order_client(*next.db_id), c.semenov);
    EXPECT_EQ(car(*order_car(*next.db_id)).client_id, c.semenov);
    // One of his old orders saved again.
    Order old = c.gusev_old;
    old.reason = QStringLiteral("дописано");
    save(old);
    EXPECT_EQ(order_client(*old.db_id), c.semenov);
    // His name alone, on a car not seen before.
    Order named = order(QStringLiteral("гусев  андрей"), QString(), QStringLiteral("Е555ЕЕ77"));
    save(named);
    EXPECT_EQ(order_client(*named.db_id), c.semenov);
    EXPECT_EQ(count("SELECT count(*) FROM clients"), 1);
    EXPECT_EQ(store->client_cars(c.semenov).size(), 3u);
    EXPECT_EQ(store->client_history(c.semenov).size(), 6u);

    // A person never seen, with another phone and name, still buys the car.
    Order sold = order(QStringLiteral("Новиков Олег"), QStringLiteral("+7 900 000-50-44"), QStringLiteral("А301АА77"));
    save(sold);
    const auto buyer = order_client(*sold.db_id);
    EXPECT_NE(buyer, c.semenov);
    EXPECT_EQ(store->client(*buyer)->name, QStringLiteral("Новиков Олег"));
    EXPECT_EQ(car(*order_car(*sold.db_id)).client_id, buyer);
    // Nor does a former name take a client whose phone says otherwise.
    Order stranger = order(QStringLiteral("Гусев Андрей"), QStringLiteral("+7 900 000-60-55"), QString());
    save(stranger);
    EXPECT_NE(order_client(*stranger.db_id), c.semenov);
}

TEST_F(CrmTest, AnEditedCardIsFoundByItsOldPhoneAndName) {
    open();
    const TwoClients c = two_clients(*store);
    store->update_client(c.semenov, QStringLiteral("Семёнов Михаил Ильич"), QStringLiteral("+7 911 000-00-01"), QString());
    // The old phone on his own car, on another car, and his old name alone.
    Order own = order(QStringLiteral("Семёнов Михаил"), QStringLiteral("+7 900 000-40-33"), QStringLiteral("В402ВВ77"));
    save(own);
    EXPECT_EQ(order_client(*own.db_id), c.semenov);
    EXPECT_EQ(car(*order_car(*own.db_id)).client_id, c.semenov);
    Order other = order(QString(), QStringLiteral("9000004033"), QStringLiteral("К777КК77"));
    save(other);
    EXPECT_EQ(order_client(*other.db_id), c.semenov);
    EXPECT_EQ(store->_client_by_name(QStringLiteral("семенов михаил"), QString())->id, c.semenov);
    // The card keeps what was typed on it.
    EXPECT_EQ(store->client(c.semenov)->phone_norm, QStringLiteral("9110000001"));
    EXPECT_EQ(count("SELECT count(*) FROM clients"), 2);
    // Edited twice: both former phones are his; the client's own keys come before any former one.
    store->update_client(c.semenov, QStringLiteral("Семёнов"), QStringLiteral("+7 922 000-00-02"), QString());
    EXPECT_EQ(store->_client_by_phone(QStringLiteral("9110000001"))->id, c.semenov);
    store->update_client(c.gusev, QStringLiteral("Гусев"), QStringLiteral("+7 900 000-40-33"), QString());
    EXPECT_EQ(store->_client_by_phone(QStringLiteral("9000004033"))->id, c.gusev);
}

// A file in which cards were merged and edited before former keys were kept gets them from its
// orders: an order's phone other than its client's own was left by nothing else.
TEST_F(CrmTest, AnOlderFileGathersFormerKeysFromItsOrders) {
    open();
    const TwoClients c = two_clients(*store);
    // Found by the car under a name the card does not have: no former name of his.
    Order wife = order(QStringLiteral("Семёнова Анна"), QStringLiteral("+7 900 000-40-33"), QStringLiteral("В402ВВ77"));
    save(wife);
    store->merge_clients(c.semenov, c.gusev);
    Order p = order(QStringLiteral("Петров"), QStringLiteral("+7 900 000-70-66"), QStringLiteral("М700ММ77"));
    save(p);
    const long long petrov = *order_client(*p.db_id);
    store->update_client(petrov, QStringLiteral("Петров"), QStringLiteral("+7 911 000-00-01"), QString());
    raw(*store).exec("DELETE FROM client_keys");
    raw(*store).exec("UPDATE settings SET value = '2' WHERE key = '_crm'");
    raw(*store).commit();
    store.reset();
    open();
    EXPECT_EQ(store->settings_row(QStringLiteral("_crm")), QStringLiteral("4"));
    EXPECT_EQ(store->_client_by_phone(QStringLiteral("9000003022"))->id, c.semenov);
    EXPECT_EQ(store->_client_by_name(QStringLiteral("Гусев Андрей"), QString())->id, c.semenov);
    EXPECT_EQ(store->_client_by_phone(QStringLiteral("9000007066"))->id, petrov);
    EXPECT_FALSE(store->_client_by_name(QStringLiteral("Семёнова Анна"), QString()));
    EXPECT_EQ(count("SELECT count(*) FROM client_keys"), 3);
}

// The plate lookups of the editor and the booking dialog: the owner's card as it is now.
TEST_F(CrmTest, APlateFillsFromItsOwnersCard) {
    open();
    const TwoClients c = two_clients(*store);
    store->merge_clients(c.semenov, c.gusev);
    store->update_client(c.semenov, QStringLiteral("Семёнов Михаил"), QStringLiteral("+7 911 000-00-01"), QString());
    const std::optional<PlateContact> known = plate_contact(*store, QStringLiteral("a301aa 77"));
    ASSERT_TRUE(known);
    EXPECT_EQ(known->client, QStringLiteral("Семёнов Михаил"));
    EXPECT_EQ(known->phone, QStringLiteral("+7 911 000-00-01"));
    EXPECT_EQ(known->car, QStringLiteral("Лада Гранта"));
    EXPECT_EQ(known->owner->id, c.semenov);
    EXPECT_EQ(known->last_order->client, QStringLiteral("Гусев Андрей"));

    // A car whose owner is gone: the last order's texts.
    raw(*store).exec("UPDATE cars SET client_id = NULL");
    raw(*store).commit();
    const std::optional<PlateContact> unlinked = plate_contact(*store, QStringLiteral("А301АА77"));
    ASSERT_TRUE(unlinked);
    EXPECT_FALSE(unlinked->owner);
    EXPECT_EQ(unlinked->client, QStringLiteral("Гусев Андрей"));
    EXPECT_EQ(unlinked->phone, QStringLiteral("+7 900 000-30-22"));
    EXPECT_FALSE(plate_contact(*store, QStringLiteral("Х000ХХ00")));
    EXPECT_FALSE(plate_contact(*store, QStringLiteral("  ")));
}

// ---------------------------------------------------------------- opening

TEST_F(CrmTest, OlderDatabaseIsLinkedOldestFirstThenSameNamesMerged) {
    raw_exec(db_path(), OLD_ORDERS);
    raw_insert_order(db_path(), order(QStringLiteral("Иван"), QString(), QStringLiteral("A123BC"),
                                      QStringLiteral("Веста"), QStringLiteral("1000")));
    raw_insert_order(db_path(), order(QStringLiteral("Пётр"), QStringLiteral("9000000022"), QStringLiteral("B777OP")));
    raw_insert_order(db_path(), order(QStringLiteral("Иван"), QStringLiteral("9000000011"), QStringLiteral("а123вс"),
                                      QString(), QStringLiteral("2000")));
    raw_insert_order(db_path(), order(QStringLiteral("иван "), QString(), QStringLiteral("C555CC")));
    open();
    for (long long id = 1; id <= 4; ++id) EXPECT_TRUE(order_client(id)) << id;
    // Orders 1, 3 and 4 name the same person without contradicting phones.
    EXPECT_EQ(order_client(1), order_client(3));
    EXPECT_EQ(order_client(1), order_client(4));
    EXPECT_EQ(count("SELECT count(*) FROM clients"), 2);
    const CarRecord k = car(*order_car(3));
    EXPECT_EQ(k.model, QStringLiteral("Веста"));
    EXPECT_EQ(k.mileage, QStringLiteral("2000"));
    EXPECT_EQ(store->settings_row(QStringLiteral("_crm")), QStringLiteral("4"));

    // A second opening writes nothing.
    store.reset();
    const QByteArray before = file_bytes(db_path());
    open();
    EXPECT_EQ(file_bytes(db_path()), before);
    EXPECT_EQ(count("SELECT count(*) FROM clients"), 2);
}

TEST_F(CrmTest, OlderOrdersOfUnusualFormLinkAsLoadingReadsThem) {
    raw_exec(db_path(), OLD_ORDERS);
    // A phone stored as a number reads as its JSON text; escapes are decoded; falsy lines are none.
    raw_insert_order(db_path(), Order(), QStringLiteral("{\"client\": \"\\u0418\\u0432\\u0430\\u043d\", "
                                                       "\"phone\": 9000000011, \"works\": \"\", \"number\": 0}"));
    raw_insert_order(db_path(), Order(), QStringLiteral("{\"client\": \"иван\", \"phone\": \"+7 900 000-00-11\", "
                                                       "\"plate_vin\": null, \"parts\": {}}"));
    open();
    ASSERT_TRUE(order_client(1));
    EXPECT_EQ(order_client(1), order_client(2));
    const auto c = store->client(*order_client(1));
    EXPECT_EQ(c->name, QStringLiteral("Иван"));
    EXPECT_EQ(c->phone, QStringLiteral("9000000011"));
}

TEST_F(CrmTest, AnUnreadableOlderOrderStopsTheOpening) {
    raw_exec(db_path(), OLD_ORDERS);
    raw_insert_order(db_path(), order(QStringLiteral("Иван"), QStringLiteral("9000000011"), QString()));
    raw_insert_order(db_path(), Order(), QStringLiteral("{\"client\": \"Пётр\", \"works\": 5}"));
    EXPECT_ANY_THROW(open());
    store.reset();
    for (const char* data : {"[]", "{\"number\": \"abc\"}", "{\"phone\": \"9000000022\""}) {
        raw_exec(db_path(), qPrintable(QStringLiteral("UPDATE orders SET data = '%1' WHERE id = 2").arg(data)));
        EXPECT_ANY_THROW(open()) << data;
        store.reset();
    }
}

TEST_F(CrmTest, ALinkingCutShortRunsAgainAtTheNextOpening) {
    raw_exec(db_path(), OLD_ORDERS);
    raw_insert_order(db_path(), order(QStringLiteral("Иван"), QStringLiteral("9000000011"), QStringLiteral("A123BC")));
    raw_insert_order(db_path(), Order(), QStringLiteral("не JSON"));
    raw_insert_order(db_path(), order(QStringLiteral("Пётр"), QStringLiteral("9000000022"), QStringLiteral("B777OP")));
    EXPECT_ANY_THROW(open());
    store.reset();
    // The unreadable order is mended by hand; the next opening links everything.
    raw_exec(db_path(), "UPDATE orders SET data = '{}' WHERE id = 2");
    open();
    EXPECT_TRUE(order_client(1));
    EXPECT_TRUE(order_client(3));
    EXPECT_FALSE(order_client(2));  // nothing in it to match
    EXPECT_EQ(count("SELECT count(*) FROM clients"), 2);
    EXPECT_EQ(store->settings_row(QStringLiteral("_crm")), QStringLiteral("4"));
}

namespace {

// Older orders as stored JSON texts, written in one transaction of a connection of their own.
void raw_insert_orders(const QString& path, const std::vector<QString>& datas) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO orders (number, date, total, data, updated) VALUES (?, ?, '0', ?, '')",
                                 -1, &st, nullptr),
              SQLITE_OK);
    for (const QString& d : datas) {
        // The number and date columns hold what the order holds, as the program writes them.
        const Order o = Order::from_json(d, 0);
        const QByteArray json = d.toUtf8(), date = o.date.toUtf8();
        sqlite3_bind_int64(st, 1, o.number);
        sqlite3_bind_text(st, 2, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, json.constData(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A few hundred orders drawn from small sets of names, phones, plates, models, mileages, dates
// and numbers, so that same names meet different phones, plates come back typed otherwise and
// change owners, later orders leave model or mileage empty and orders are typed in out of their
// dates' order; some in forms an older writer left.
std::vector<QString> tricky_orders() {
    const QStringList names{"Иван Петров", "иван  петров", "ИВАН ПЕТРОВ ", "Пётр", "Петр", "", "  ", "Анна"};
    const QStringList phones{"+7 900 000-00-11", "89000000011", "9000000022", "1234", "", "доб.",
                             "+7 (900) 000-00-33 доб. 5", "8 900 000 00 44", "1234", "", "12345"};
    const QStringList plates{"А123ВС77", "a123bc77", "А 123 ВС 77", "В456ОР99", "", "XTA21099", "/ XTA", "Е001КХ",
                             "", "", ""};
    const QStringList cars{"Лада", "", "Киа Рио", "  "};
    const QStringList mileages{"", "1000", "2000 ", "  ", "150000"};
    std::mt19937 rng(7);
    const auto pick = [&](const QStringList& l) { return l[static_cast<qsizetype>(rng() % l.size())]; };
    std::vector<QString> out;
    for (int i = 0; i < 400; ++i) {
        Order o;
        // Mostly in the order of their days, a few typed in a month late, some dates in other forms.
        QDate day = QDate(2024, 1, 1).addDays(i / 3);
        if (rng() % 5 == 0) day = day.addDays(-30);
        o.date = day.toString(i % 11 == 0 ? QStringLiteral("d.M.yyyy") : QStringLiteral("dd.MM.yyyy"));
        if (i % 23 == 0) o.date.clear();
        if (i % 29 == 0) o.date = QStringLiteral("32.01.2024");
        o.number = 1 + static_cast<long long>(rng() % 5);
        o.client = pick(names);
        o.phone = pick(phones);
        o.plate_vin = pick(plates);
        o.car = pick(cars);
        o.mileage = pick(mileages);
        // Part lines for the part-line index, which the same opening fills from the same reading.
        for (int k = 0; k < i % 4; ++k) {
            PartLine p;
            p.name = QStringLiteral("Деталь");
            if (k != 1) p.item_id = 1 + static_cast<long long>(rng() % 9);
            o.parts.push_back(p);
        }
        Json d = o.to_dict();
        switch (i % 9) {
        case 3: d.remove(QStringLiteral("mileage")); break;
        case 5: d.set(QStringLiteral("plate_vin"), Json()); break;
        case 7: d.set(QStringLiteral("phone"), Json(9000000000LL + i % 3 * 11)); break;  // a number: loaded in full
        default: break;
        }
        QString text = json_dumps(d);
        if (i % 13 == 0) text.replace(QStringLiteral("Пётр"), QStringLiteral("\\u041f\\u0451\\u0442\\u0440"));
        if (i % 17 == 0) text.replace(QStringLiteral("{"), QStringLiteral("{\"client\": \"Анна\", "));  // twice
        out.push_back(text);
    }
    return out;
}

// Every client, car, order link, former key and part line of the open store, as text.
QStringList crm_state(const Storage& s) {
    QStringList out;
    for (const char* sql : {"SELECT id, name, phone, phone_norm, note FROM clients ORDER BY id",
                            "SELECT id, client_id, plate, plate_norm, model, mileage, note FROM cars ORDER BY id",
                            "SELECT id, client_id, car_id FROM orders ORDER BY id",
                            "SELECT client_id, kind, key FROM client_keys ORDER BY 1, 2, 3",
                            "SELECT order_id, item_id FROM order_part_items ORDER BY 1, 2"}) {
        Statement st = raw(s).prepare(sql);
        while (st.step()) {
            QStringList row;
            for (int i = 0; i < st.column_count(); ++i) row << (st.is_null(i) ? QStringLiteral("NULL") : st.text(i));
            out << row.join(u'|');
        }
    }
    return out;
}

}  // namespace

// The opening's one-pass linking gives what loading and linking each order in turn, oldest
// first, gives.
TEST_F(CrmTest, OlderDatabaseLinksAsOrderByOrderLinkingDoes) {
    const std::vector<QString> orders = tricky_orders();
    // Clients and cars that some earlier run left, with an owner gone and a plate twice; the data
    // version is set, so that no merge of same names covers a difference in the linking.
    const char* const earlier = R"SQL(
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);
INSERT INTO settings VALUES ('_crm', '2');
CREATE TABLE clients (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '', phone_norm TEXT NOT NULL DEFAULT '', note TEXT NOT NULL DEFAULT '');
CREATE TABLE cars (id INTEGER PRIMARY KEY AUTOINCREMENT, client_id INTEGER REFERENCES clients(id),
    plate TEXT NOT NULL DEFAULT '', plate_norm TEXT NOT NULL DEFAULT '', model TEXT NOT NULL DEFAULT '',
    mileage TEXT NOT NULL DEFAULT '', note TEXT NOT NULL DEFAULT '');
INSERT INTO clients (name, phone, phone_norm) VALUES ('', '', ''), ('Анна', '', ''), ('иван петров', '8 900 000 00 44', '9000000044');
INSERT INTO cars (client_id, plate, plate_norm, model) VALUES (NULL, 'Е001КХ', 'Е001КХ', 'Old'), (3, 'Е001КХ', 'Е001КХ', ''),
    (99, 'В456ОР99', 'В456ОР99', 'Гость');
)SQL";
    raw_exec(db_path(), OLD_ORDERS);
    raw_exec(db_path(), earlier);
    raw_insert_orders(db_path(), orders);
    const QString by_hand = dir.filePath(QStringLiteral("by_hand.db"));
    raw_exec(by_hand, OLD_ORDERS);
    raw_exec(by_hand, earlier);
    raw_insert_orders(by_hand, orders);
    // Already has the link columns, so its opening links nothing; the linking follows by hand.
    raw_exec(by_hand, "ALTER TABLE orders ADD COLUMN client_id INTEGER; ALTER TABLE orders ADD COLUMN car_id INTEGER;");
    Storage reference(by_hand);
    {
        WriteScope scope(raw(reference).db());
        for (long long id = 1; id <= static_cast<long long>(orders.size()); ++id)
            reference.link_order(reference.load_order(id));
        scope.commit();
    }

    open();
    const QStringList want = crm_state(reference), got = crm_state(*store);
    EXPECT_EQ(got, want);
    EXPECT_GT(count("SELECT count(*) FROM cars WHERE model <> '' AND mileage <> ''"), 0);
    EXPECT_GT(count("SELECT count(DISTINCT order_id) FROM order_part_items"), 100);
}

TEST_F(CrmTest, LinkingAnOlderDatabaseReportsItsProgress) {
    raw_exec(db_path(), OLD_ORDERS);
    std::vector<QString> orders;
    for (int i = 0; i < 1234; ++i)
        orders.push_back(json_dumps(order(QStringLiteral("Клиент %1").arg(i % 50), QString(), QStringLiteral("А%1ВС").arg(i % 70))
                                        .to_dict()));
    raw_insert_orders(db_path(), orders);
    std::vector<std::pair<int, int>> calls;
    const auto note = [&](int done, int total) { calls.emplace_back(done, total); };
    store = std::make_unique<Storage>(db_path(), note);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), std::make_pair(0, 1234));
    EXPECT_EQ(calls.back(), std::make_pair(1234, 1234));
    for (size_t i = 1; i < calls.size(); ++i) {
        EXPECT_GE(calls[i].first, calls[i - 1].first);
        EXPECT_EQ(calls[i].second, 1234);
    }
    EXPECT_EQ(calls[calls.size() - 2].first, 1000);
    // Up to date: nothing to report.
    calls.clear();
    store = std::make_unique<Storage>(db_path(), note);
    EXPECT_TRUE(calls.empty());
}

// ---------------------------------------------------------------- client records

TEST_F(CrmTest, HistoryNewestFirstWithWorkNames) {
    open();
    Order a = order(QStringLiteral("Иван"), QStringLiteral("9000000011"), QStringLiteral("A123BC"),
                    QStringLiteral("Веста"), QStringLiteral("1000"));
    for (const char* name : {"Замена масла", " \t", "Развал"}) {
        WorkLine w;
        w.name = QString::fromUtf8(name);
        w.price = as_decimal("100");
        a.works.push_back(w);
    }
    save(a);
    Order b = order(QStringLiteral("Иван"), QStringLiteral("9000000011"), QStringLiteral("A123BC"));
    save(b);
    const auto h = store->client_history(*order_client(*a.db_id));
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].id, *b.db_id);
    EXPECT_EQ(h[1].works, QStringLiteral("Замена масла; Развал"));
    EXPECT_EQ(h[1].total.to_string(), QStringLiteral("300.00"));
    EXPECT_EQ(h[1].mileage, QStringLiteral("1000"));
    EXPECT_EQ(h[1].status, QStringLiteral("open"));
    EXPECT_TRUE(store->client_history(9999).empty());
}
