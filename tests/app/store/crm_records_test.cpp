/*
 * Checks how the store keeps clients, cars, orders and mechanics, against a real SQLite file in a
 * temporary directory. Rows are set up partly through the store's own methods and partly by SQL on
 * its connection, then read back either way, so a test can compare what the store reports with
 * what the tables hold. Writes made by SQL stay in an open transaction until they are committed or
 * rolled back. The tests that reopen the file drop the store first, change the file through a
 * separate connection and then build a new store on it.
 */
#include <gtest/gtest.h>

#include "app/base/money.h"
#include "app/store/storage.h"
#include "support/storage_probe.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>

using namespace malvek;

namespace {

class CrmRecords : public ::testing::Test {
protected:
    // Declared before the store, so it is destroyed after it: the database is closed before its
    // directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<Storage> store;

    QString db_path() const { return dir.filePath(QStringLiteral("data.db")); }
    // The new Storage is built before the assignment destroys the old one, so a test that reopens
    // the file calls store.reset() first. Otherwise two connections would be open on it for a
    // moment.
    void open() { store = std::make_unique<Storage>(db_path()); }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        open();
    }

    // Reads the first column of the first row, so it suits aggregates such as count(*), which
    // return a row even when nothing matches.
    long long count(const char* sql) const {
        Statement st = raw(*store).prepare(sql);
        EXPECT_TRUE(st.step());
        return st.int64(0);
    }
    // Creates the row and then edits it with the same name and phone, because _new_client takes no
    // note. The values therefore also pass through the trimming and rekeying of update_client.
    long long client(const char* name, const char* phone = "", const char* note = "") {
        const long long id = store->_new_client(QString::fromUtf8(name), QString::fromUtf8(phone));
        store->update_client(id, QString::fromUtf8(name), QString::fromUtf8(phone), QString::fromUtf8(note));
        return id;
    }
    // Written by SQL so that the plate column holds the text exactly as given, while plate_norm
    // gets its key from norm_plate. The list test needs this to have one plate stored in Latin
    // letters and another in Cyrillic.
    long long car(long long client_id, const char* plate, const char* model = "") {
        raw(*store).exec("INSERT INTO cars (client_id, plate, plate_norm, model) VALUES (?, ?, ?, ?)", client_id,
                    QString::fromUtf8(plate), norm_plate(QString::fromUtf8(plate)), QString::fromUtf8(model));
        const long long id = raw(*store).last_insert_id();
        raw(*store).commit();
        return id;
    }
    // An order row as the store writes it, linked to a client.
    long long order_row(std::optional<long long> client_id, const char* total, const char* status = "open") {
        // Numbers run on from the highest one, starting at 1 in an empty table. The fixed JSON in
        // data lets the merge test show that merging leaves the stored text of an order alone.
        raw(*store).exec("INSERT INTO orders (number, client, total, data, status, client_id) "
                    "VALUES ((SELECT ifnull(max(number), 0) + 1 FROM orders), '', ?, ?, ?, ?)",
                    QString::fromUtf8(total), QStringLiteral("{\"client\": \"как было\"}"), QString::fromUtf8(status),
                    client_id);
        const long long id = raw(*store).last_insert_id();
        raw(*store).commit();
        return id;
    }
    // Returns an optional so that an order linked to nobody (NULL) can be told from one that has a
    // client id.
    std::optional<long long> order_client(long long id) const {
        Statement st = raw(*store).prepare("SELECT client_id FROM orders WHERE id=?");
        st.bind_all(id);
        EXPECT_TRUE(st.step());
        return st.opt_int64(0);
    }
};

// Runs one or more statements on a connection of its own, bypassing Storage. A failed ASSERT
// leaves just this function, and the calling test goes on. The message is allocated by SQLite, so
// it is released with sqlite3_free, which accepts null.
void raw_exec(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* msg = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(db);
}

}  // namespace

TEST_F(CrmRecords, NewDatabaseHasVersionRowAndClientIndexes) {
    EXPECT_EQ(store->settings_row(QStringLiteral("_crm")), QStringLiteral("4"));
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN "
                    "('clients_phone', 'cars_plate', 'orders_client', 'cars_client')"),
              4);
    EXPECT_EQ(count("SELECT count(*) FROM pragma_table_info('orders') WHERE name IN ('client_id', 'car_id')"), 2);
    // The name keys live on the connection only, never in the file.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name LIKE 'crm_%'"), 0);
    EXPECT_FALSE(raw(*store).in_transaction());
}

TEST_F(CrmRecords, ClientSearchesTreatShortAndEmptyKeysAsNotFound) {
    const long long id = client(" Иван ", "12345");
    // Punctuation is dropped before the length is judged: "1-2-3-4-5" becomes 12345, and five
    // digits are enough. The four digits of "2345" below find nobody, although they are part of
    // this phone.
    EXPECT_EQ(store->_client_by_phone(QStringLiteral("1-2-3-4-5"))->id, id);
    EXPECT_FALSE(store->_client_by_phone(QStringLiteral("2345")));
    EXPECT_FALSE(store->_client_by_phone(QString()));
    EXPECT_EQ(store->_client_by_name(QStringLiteral("иван"), QString())->id, id);
    EXPECT_EQ(store->_client_by_name(QStringLiteral("иван"), QStringLiteral("1 2 3 4 5"))->id, id);
    // Any phone key counts in the name search, even a short one.
    EXPECT_FALSE(store->_client_by_name(QStringLiteral("иван"), QStringLiteral("999")));
    EXPECT_FALSE(store->_client_by_name(QStringLiteral("   "), QString()));
    // The lowest id wins.
    client("ИВАН");
    EXPECT_EQ(store->_client_by_name(QStringLiteral("иван"), QString())->id, id);
    // The name search follows edits of the name.
    store->update_client(id, QStringLiteral("Пётр"), QStringLiteral("12345"), QString());
    // The second client bears this name now, and a present name comes before a former one, so he
    // is found instead of the renamed client.
    EXPECT_NE(store->_client_by_name(QStringLiteral("иван"), QString())->id, id);
    EXPECT_EQ(store->_client_by_name(QStringLiteral("ПЕТР"), QString())->id, id);
    // ... and the undoing of a write.
    raw(*store).exec("UPDATE clients SET name = 'Сидор' WHERE id = ?", id);
    // The UPDATE was never committed, so this restores the old name in the table. The name keys
    // have to go back with it: a key left over from the undone write would still find the client
    // under a name he does not have.
    raw(*store).rollback();
    EXPECT_EQ(store->_client_by_name(QStringLiteral("петр"), QString())->id, id);
    EXPECT_FALSE(store->_client_by_name(QStringLiteral("сидор"), QString()));
}

TEST_F(CrmRecords, UpdateClientTrimsAndRekeys) {
    const long long id = client("Иван", "9000000011");
    // The eleven digits 89000000022 lose their leading 8 to give the key 9000000022, while the
    // phone text is merely trimmed. The blank name is stored as an empty one.
    store->update_client(id, QStringLiteral("  "), QStringLiteral(" 8 (900) 000-00-22 "), QStringLiteral(" заметка "));
    const auto c = store->client(id);
    EXPECT_EQ(c->name, QString(""));
    EXPECT_EQ(c->phone, QStringLiteral("8 (900) 000-00-22"));
    EXPECT_EQ(c->phone_norm, QStringLiteral("9000000022"));
    EXPECT_EQ(c->note, QStringLiteral("заметка"));
    // No such client: nothing changes, and the edit is not lost without a word.
    EXPECT_THROW(store->update_client(9999, QStringLiteral("x"), QString(), QString()), RowMissing);
    EXPECT_EQ(count("SELECT count(*) FROM clients"), 1);
    EXPECT_FALSE(store->client(9999));
}

TEST_F(CrmRecords, MechanicsAreNeverDeleted) {
    std::vector<Master> list(3);
    list[0].name = QStringLiteral(" Сидоров ");
    list[0].pay_value = as_decimal("35.50");
    list[1].name = QStringLiteral("сидоров");
    list[1].pay_mode = PAY_HOUR;
    list[1].pay_value = as_decimal("6E+2");
    list[2].name = QStringLiteral("   ");  // skipped
    store->replace_masters(list);
    // The new ids are written back into the caller's list. They are what makes the next call with
    // the same list update these rows instead of inserting them again.
    ASSERT_TRUE(list[0].id && list[1].id);
    EXPECT_FALSE(list[2].id);
    auto all = store->masters();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, QStringLiteral("Сидоров"));  // capitals first
    EXPECT_EQ(all[0].pay_value.to_string(), QStringLiteral("35.50"));
    EXPECT_EQ(all[1].pay_mode, PAY_HOUR);
    // The amount comes back in the form it was given, exponent included; pay_text is what turns it
    // into a plain 600.
    EXPECT_EQ(all[1].pay_value.to_string(), QStringLiteral("6E+2"));
    EXPECT_EQ(all[1].pay_text(), QStringLiteral("600 ₽ за н/ч"));

    // The same list again updates, never inserts twice.
    list[0].pay_value = as_decimal("40");
    store->replace_masters(list);
    EXPECT_EQ(count("SELECT count(*) FROM masters"), 2);
    EXPECT_EQ(store->masters()[0].pay_value.to_string(), QStringLiteral("40"));

    // A blank name with an id makes him inactive under his old name.
    list[1].name = QStringLiteral("  ");
    store->replace_masters(list);
    EXPECT_EQ(store->master_names(), QStringList{QStringLiteral("Сидоров")});
    // Passing true adds the inactive mechanics, which masters() leaves out by default.
    EXPECT_EQ(store->masters(true).size(), 2u);
    ASSERT_TRUE(store->master_by_name().count(QStringLiteral("сидоров")));
    EXPECT_FALSE(store->master_by_name().at(QStringLiteral("сидоров")).active);

    // An empty list makes everyone inactive and deletes nobody; a later list brings one back.
    std::vector<Master> none;
    store->replace_masters(none);
    EXPECT_TRUE(store->masters().empty());
    // Inactive mechanics stay in this map, and its keys respect case: two names that differ in
    // their first letter are two entries.
    EXPECT_EQ(store->master_by_name().size(), 2u);
    // The first entry still has its id and name, so he becomes active again. The second has an id
    // but a blank name, so he stays inactive.
    store->replace_masters(list);
    EXPECT_EQ(store->master_names(), QStringList{QStringLiteral("Сидоров")});
}

TEST_F(CrmRecords, FailedMasterListTakesBackItsNewIds) {
    // A temporary trigger belongs to this connection and is never stored in the file. It fires per
    // updated row, so the first list, saved into an empty table, goes through, and the second
    // fails when the old mechanic is made inactive.
    raw(*store).exec_script("CREATE TEMP TRIGGER refuse AFTER UPDATE OF active ON masters BEGIN SELECT RAISE(ABORT, 'нет'); END");
    std::vector<Master> first(1);
    first[0].name = QStringLiteral("Старый");
    store->replace_masters(first);
    std::vector<Master> list(1);
    list[0].name = QStringLiteral("Новый");
    EXPECT_THROW(store->replace_masters(list), DbError);  // making "Старый" inactive fails
    // The insert is undone with the rest, so the id it handed out must go too. Otherwise the
    // caller would hold the id of a row that does not exist and a retry would try to update it.
    EXPECT_FALSE(list[0].id);
    EXPECT_EQ(store->master_names(), QStringList{QStringLiteral("Старый")});
}

TEST_F(CrmRecords, ClientListSummariesOrderAndSearch) {
    const long long ivan = client("Иван", "+7 (900) 000-00-11");
    car(ivan, "A123BC", "Lada Vesta");
    car(ivan, "В777ОР");
    const long long petr = client("Пётр", "9000000022");
    const long long lonely = client("Без заказов");
    const long long lonelier = client("Тоже без");
    order_row(ivan, "1500.00", "closed");
    order_row(ivan, "99.50", "closed");
    order_row(std::nullopt, "1000.00", "closed");  // reaches nobody
    order_row(petr, "700.00", "open");
    const long long last_ivan = order_row(ivan, "10.00", "open");
    // Order 2 is the closed one of 99.50. With it unreadable, the first client's sum is 1500.00 +
    // 0, and his open order of 10.00 is left out; all three still count as visits.
    raw(*store).exec("UPDATE orders SET total = 'abc' WHERE id = 2");  // unreadable: counts 0
    raw(*store).commit();

    const auto rows = store->clients();
    ASSERT_EQ(rows.size(), 4u);
    // His order was added last, after the second client's, and the client with the latest order
    // leads the list.
    EXPECT_EQ(rows[0].id, ivan);
    EXPECT_EQ(rows[0].visits, 3);
    EXPECT_EQ(rows[0].last_id, last_ivan);
    EXPECT_EQ(rows[0].spent.to_string(), QStringLiteral("1500.00"));  // closed orders only
    EXPECT_EQ(rows[0].plates, QStringLiteral("A123BC, В777ОР"));
    // The second car has no model but keeps its place in the joined text, so plates and models
    // match by position.
    EXPECT_EQ(rows[0].models, QStringLiteral("Lada Vesta, "));
    EXPECT_EQ(rows[1].id, petr);
    EXPECT_FALSE(rows[1].plates);
    EXPECT_FALSE(rows[1].models);
    EXPECT_EQ(rows[1].spent.to_string(), QStringLiteral("0"));
    EXPECT_EQ(rows[2].id, lonelier);  // without orders, newest first, after the others
    EXPECT_EQ(rows[3].id, lonely);
    EXPECT_EQ(rows[3].visits, 0);
    EXPECT_FALSE(rows[3].last_id);

    struct Case {
        const char* query;
        std::vector<long long> ids;
    };
    // The ids are in expected list order, so a search must keep the order of the full list. For
    // example "8 900 000-00-1" loses its leading 8 and becomes 900000001, which is part of
    // 9000000011 but not of 9000000022.
    const Case cases[] = {
        {"", {ivan, petr, lonelier, lonely}},
        {" \u00A0 ", {ivan, petr, lonelier, lonely}},
        {"иВаН", {ivan}},
        {"vesta", {ivan}},
        {"веста", {}},           // the text test maps no look-alikes
        {"a 123 bc", {ivan}},    // Latin query, plate stored in Latin: both keys Cyrillic
        {"b777op", {ivan}},      // Latin query, plate stored in Cyrillic
        {"900 000", {ivan, petr}},
        // The trunk prefix and the country code are dropped from a phone query.
        {"+7 900", {ivan, petr}},
        {"8 900 000-00-1", {ivan}},
        {"+7 (900) 000-00-22", {petr}},
        {"89000000011", {ivan}},
        {"8 9", {}},             // one digit after the prefix: no phone search
        {"800", {}},             // 800 itself is in no phone here
        {"22", {}},              // two digits never search phones
        {"0022", {petr}},
        {"без", {lonelier, lonely}},
        {"ё", {petr, lonelier, lonely}},  // ё and е are one letter, on both sides
        {"петр", {petr}},
        {"ПЁТР", {petr}},
        {"е", {petr, lonelier, lonely}},
    };
    for (const auto& c : cases) {
        std::vector<long long> got;
        for (const auto& r : store->clients(QString::fromUtf8(c.query))) got.push_back(r.id);
        EXPECT_EQ(got, c.ids) << c.query;
    }
}

// The first rows of the list, read through the indexes, are the list's own first rows: the same
// clients in the same order with the same summaries, however many are asked for; the list read a
// slice at a time is the list, however small the slices.
TEST_F(CrmRecords, FirstClientsAndTheListReadInSlicesAreTheListsRows) {
    const long long ivan = client("Иван", "+7 900 000-00-11");
    car(ivan, "A123BC", "Lada Vesta");
    car(ivan, "В777ОР");
    const long long petr = client("Пётр");
    client("Без заказов");
    const long long gone = client("Удалённый");
    client("Тоже без");
    order_row(ivan, "1500.00", "closed");
    order_row(petr, "700.00", "closed");
    order_row(gone, "1.00", "closed");
    order_row(std::nullopt, "1000.00", "closed");  // reaches nobody
    // The third decimal place would reveal any way of reading the list that rounds the sum
    // differently.
    order_row(ivan, "12.345", "closed");
    order_row(petr, "abc", "closed");  // unreadable: counts 0
    order_row(petr, "10.00", "open");
    raw(*store).exec("DELETE FROM clients WHERE id = ?", gone);  // its order is nobody's now
    raw(*store).commit();

    const std::vector<ClientRow> all = store->clients();
    ASSERT_EQ(all.size(), 4u);
    // The sums are compared as text, so amounts equal in value but written differently, such as
    // 1.5 and 1.50, count as a difference.
    const auto same = [](const ClientRow& a, const ClientRow& b) {
        return a.id == b.id && a.name == b.name && a.phone == b.phone && a.note == b.note && a.plates == b.plates &&
               a.models == b.models && a.visits == b.visits && a.last_id == b.last_id &&
               a.spent.to_string() == b.spent.to_string();
    };
    // Two of the four clients have orders, so 2 ends exactly where those run out, 3 reaches into
    // the clients without orders, and 6 asks for more rows than there are.
    for (int n : {1, 2, 3, 4, 6}) {
        const std::vector<ClientRow> first = store->first_clients(n);
        ASSERT_EQ(first.size(), std::min<size_t>(size_t(n), all.size())) << n;
        for (size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(same(first[i], all[i])) << n << " row " << i;
    }
    for (int chunk : {1, 2, 1000}) {
        ClientListReader reader(*store, chunk);
        // Starts at 1 because the step that returns true ends the loop without being counted in
        // it.
        int steps = 1;
        while (!reader.step(std::chrono::milliseconds(0))) ++steps;
        const std::vector<ClientRow> sliced = reader.take();
        ASSERT_EQ(sliced.size(), all.size()) << chunk;
        for (size_t i = 0; i < sliced.size(); ++i) EXPECT_TRUE(same(sliced[i], all[i])) << chunk << " row " << i;
        if (chunk == 1) {
            // Comparing rows would also pass for a reader that ignored the chunk size and read
            // everything at once. The number of steps shows that the work really is divided.
            EXPECT_GE(steps, 10);
        }
    }
}

TEST_F(CrmRecords, MergeMovesCarsAndOrdersAndFillsTheKeeper) {
    const long long keep = client("", "", "a");
    const long long other = client("Пётр", "9000000022", "b");
    const long long car1 = car(keep, "A123BC");
    const long long car2 = car(other, "A123BC");
    const long long o1 = order_row(other, "100.00");
    const long long o2 = order_row(keep, "200.00");
    // The first client survives and the second is deleted. The keeper's blank name and phone are
    // filled from the other, and the two notes are joined by a line break.
    store->merge_clients(keep, other);
    EXPECT_FALSE(store->client(other));
    const auto k = store->client(keep);
    EXPECT_EQ(k->name, QStringLiteral("Пётр"));
    EXPECT_EQ(k->phone, QStringLiteral("9000000022"));
    EXPECT_EQ(k->phone_norm, QStringLiteral("9000000022"));
    EXPECT_EQ(k->note, QStringLiteral("a\nb"));
    // Cars are moved, never merged.
    const auto cars = store->client_cars(keep);
    ASSERT_EQ(cars.size(), 2u);
    // The car with the higher id comes first, whichever client it came from.
    EXPECT_EQ(cars[0].id, car2);
    EXPECT_EQ(cars[1].id, car1);
    EXPECT_EQ(order_client(o1), keep);
    EXPECT_EQ(order_client(o2), keep);
    // The stored orders keep their text.
    EXPECT_EQ(count("SELECT count(*) FROM orders WHERE data = '{\"client\": \"как было\"}'"), 2);
    EXPECT_FALSE(raw(*store).in_transaction());

    // Equal or unknown ids do nothing.
    store->merge_clients(keep, keep);
    store->merge_clients(keep, 9999);
    store->merge_clients(9999, keep);
    // A merge of a client with himself that went ahead would end by deleting him.
    EXPECT_TRUE(store->client(keep));
}

TEST_F(CrmRecords, MergeFieldRules) {
    struct Case {
        const char* keep_name;
        const char* keep_note;
        const char* other_name;
        const char* other_note;
        const char* name;
        const char* note;
    };
    // The keeper's name wins unless it is empty. Notes are joined by a line break when both have
    // text, with no check for equal ones, so "x" and "x" give "x\nx"; an empty note adds no break.
    const Case cases[] = {
        {"К", "a", "О", "b", "К", "a\nb"},
        {"К", "a", "О", "", "К", "a"},
        {"", "", "О", "b", "О", "b"},
        {"К", "", "", "", "К", ""},
        {"К", "x", "К", "x", "К", "x\nx"},
    };
    for (const auto& c : cases) {
        const long long k = client(c.keep_name, "", c.keep_note);
        const long long o = client(c.other_name, "", c.other_note);
        store->merge_clients(k, o);
        EXPECT_EQ(store->client(k)->name, QString::fromUtf8(c.name)) << c.keep_name << "|" << c.other_name;
        EXPECT_EQ(store->client(k)->note, QString::fromUtf8(c.note)) << c.keep_note << "|" << c.other_note;
    }
    // The phone and its key are chosen apart, so they may come from different clients.
    const long long k = store->_new_client(QStringLiteral("К"), QStringLiteral("без цифр"));
    const long long o = client("О", "9000000011");
    store->merge_clients(k, o);
    // The keeper's phone text has no digits, so his key is empty. The text is not empty and stays,
    // while the key is taken from the other client.
    EXPECT_EQ(store->client(k)->phone, QStringLiteral("без цифр"));
    EXPECT_EQ(store->client(k)->phone_norm, QStringLiteral("9000000011"));
}

TEST_F(CrmRecords, SameNameCleanUpStopsAtAContradiction) {
    const long long one = client("Иван Петров");
    const long long two = client("ИВАН ПЕТРОВ", "9000000022");
    const long long three = client(" иван  петров ", "9000000033");
    // Runs of spaces count as one but are not removed, so a space inside a word makes another
    // name.
    const long long other = client("Иван Пётр ов");
    const long long blank1 = client("");
    const long long blank2 = client("  ");
    // The first client has no phone, so he absorbs the second and takes the phone ending in 22.
    // The third has the same name but a phone ending in 33, which now contradicts the keeper's, so
    // he stays. Blank names are not treated as the same name.
    EXPECT_EQ(store->merge_same_name_clients(), 1);
    EXPECT_TRUE(store->client(one));
    EXPECT_FALSE(store->client(two));
    EXPECT_TRUE(store->client(three));
    EXPECT_TRUE(store->client(other));
    EXPECT_TRUE(store->client(blank1));
    EXPECT_TRUE(store->client(blank2));
    EXPECT_EQ(store->client(one)->phone_norm, QStringLiteral("9000000022"));
}

TEST_F(CrmRecords, SameNameCleanUpFoldsCaseYoAndSpaces) {
    const long long keeper = client("Фёдоров  Пётр", "");
    client("ФЕДОРОВ ПЕТР", "9000000011");
    client(" федоров петр", "+7 900 000-00-11");
    client("федоров петр", "");
    // Counts the clients absorbed, not those left. The two phones are written differently but
    // share the key 9000000011, so they do not contradict each other.
    EXPECT_EQ(store->merge_same_name_clients(), 3);
    EXPECT_EQ(count("SELECT count(*) FROM clients"), 1);
    EXPECT_EQ(store->client(keeper)->phone, QStringLiteral("9000000011"));
}

TEST_F(CrmRecords, LinkedDatabaseBeforeVersionTwoGetsOnlyTheMerge) {
    const long long a = client("Иван");
    const long long b = client("ИВАН", "9000000011");
    store.reset();
    // Without its version row the file passes for one older than versioning, though its orders
    // already have the link columns. Opening it then merges clients of the same name and writes
    // the row again.
    raw_exec(db_path(), "DELETE FROM settings WHERE key = '_crm'");
    open();
    EXPECT_TRUE(store->client(a));
    EXPECT_FALSE(store->client(b));
    EXPECT_EQ(store->client(a)->phone_norm, QStringLiteral("9000000011"));
    EXPECT_EQ(store->settings_row(QStringLiteral("_crm")), QStringLiteral("4"));
    // At version 2 no merge runs.
    const long long c = client("иван");
    store.reset();
    open();
    // He has the first client's name and no phone to contradict him, so a clean-up on this opening
    // would have absorbed him. The version row is what prevents it.
    EXPECT_TRUE(store->client(c));
}
