/*
 * Checks how much stock open orders hold back: which part lines count, how quantities of one item
 * add up within and across orders, and what free and low stock follow from that in the warehouse
 * table. The fixture tests put orders in as raw JSON rows, so that odd quantities and absent keys
 * reach the reading code untouched. The last test builds its orders through the store's own calls
 * instead. After a write it reads the reserves from the long-lived store and from a second one
 * just opened on the same file, and the two must agree.
 */
#include "stock_fixture.h"

#include "app/backup/backup.h"
#include "app/base/errors.h"
#include "app/base/json.h"
#include "support/old_database.h"
#include "support/storage_probe.h"

#include <sqlite3.h>

#include <map>
#include <ostream>

using namespace malvek;
using malvek::test::StockTest;

namespace {

// An open order stored with part lines given as raw JSON objects.
long long raw_order(Storage& s, long long number, const QString& plate, const QString& client, const Json& parts,
                    const char* status = "open") {
    // The number goes both into the JSON and into its column. The date is fixed, and the report
    // test expects that same date back.
    Json data = Json::object({{QStringLiteral("number"), Json(number)}});
    data.set(QStringLiteral("parts"), parts);
    raw(s).exec("INSERT INTO orders (number, date, client, plate, data, status) VALUES (?, '01.02.2025', ?, ?, ?, ?)",
           number, client, plate, json_dumps(data), QString::fromUtf8(status));
    // The id is taken straight after the insert, before anything else on this connection could
    // insert another row.
    const long long id = raw(s).last_insert_id();
    raw(s).commit();
    return id;
}

// Takes plain Json values so that a caller can pass a null id, a blank name or a quantity that is
// no number. All three keys are set whatever is passed, so the case without a qty has to build its
// object by hand.
Json line(const Json& item_id, const Json& name, const Json& qty) {
    Json p = Json::object();
    p.set(QStringLiteral("name"), name);
    p.set(QStringLiteral("qty"), qty);
    p.set(QStringLiteral("item_id"), item_id);
    return p;
}

// Gives "-" for an item with no entry, which keeps it apart from an entry whose sum is "0". The
// text keeps trailing zeros, so 3.500 and 3.5 would not compare equal.
QString text_of(const StockMap& m, long long id) {
    const auto it = m.find(id);
    return it == m.end() ? QStringLiteral("-") : it->second.to_string();
}

}  // namespace

using StockReserves = StockTest;

TEST_F(StockReserves, NothingOpenNothingHeld) {
    card(QStringLiteral("A"));
    EXPECT_TRUE(s().reserves().empty());
    EXPECT_TRUE(s().reserve_details(1).empty());
    EXPECT_TRUE(s().reserve_report().empty());
}

TEST_F(StockReserves, WhichLinesHoldAndHowTheyAddUp) {
    Json parts1 = Json::array();
    // Item 5 stands on two lines of this order: 0.5 + 1 = 1.5. With the 2.000 of the second order
    // the total is 3.500, as the sum keeps the longest fraction among its terms.
    parts1.push_back(line(Json(5), Json("Масло"), Json("0.5")));
    parts1.push_back(line(Json(5), Json("Масло"), Json("1")));
    parts1.push_back(line(Json(), Json("Своя деталь"), Json("3")));  // not from stock
    parts1.push_back(line(Json(5), Json("  "), Json("9")));          // blank name
    // A decimal comma is read as a point: 1,5 comes back as 1.5.
    parts1.push_back(line(Json(6), Json("Фильтр"), Json("1,5")));
    // A quantity that is no number counts as 0, but the item still gets its entry in the map.
    parts1.push_back(line(Json(7), Json("Лампа"), Json("abc")));
    // With no qty key at all the two readings differ: reserves() takes the line as 0,
    // reserve_report() as 1.
    Json no_qty = Json::object({{QStringLiteral("name"), Json("Свеча")}, {QStringLiteral("item_id"), Json(8)}});
    parts1.push_back(no_qty);
    const long long o1 = raw_order(s(), 10, QStringLiteral(" А123ВС / XTA2109"), QStringLiteral("Иван"), parts1);

    Json parts2 = Json::array();
    parts2.push_back(line(Json(5), Json("Масло"), Json("2.000")));
    // A negative quantity is neither dropped nor raised to 0; it comes through as -1.
    parts2.push_back(line(Json(9), Json("Возврат"), Json("-1")));
    const long long o2 = raw_order(s(), 11, QStringLiteral("/XTA2109"), QStringLiteral("Пётр"), parts2);

    Json parts3 = Json::array();
    parts3.push_back(line(Json(5), Json("Масло"), Json("100")));
    raw_order(s(), 12, {}, {}, parts3, "closed");  // closed orders hold nothing

    StockMap r = s().reserves();
    EXPECT_EQ(text_of(r, 5), QStringLiteral("3.500"));
    EXPECT_EQ(text_of(r, 6), QStringLiteral("1.5"));
    EXPECT_EQ(text_of(r, 7), QStringLiteral("0"));
    EXPECT_EQ(text_of(r, 8), QStringLiteral("0"));
    EXPECT_EQ(text_of(r, 9), QStringLiteral("-1"));
    // Items 5 to 9 have one entry apiece. The line with a null id and the one with a blank name
    // add none.
    EXPECT_EQ(r.size(), 5u);

    // The order passed in is left out of the sums: without o1's 1.5, item 5 keeps the 2.000 of o2.
    // Item 6 was on o1 alone, so it has no entry at all, not a zero one.
    r = s().reserves(o1);
    EXPECT_EQ(text_of(r, 5), QStringLiteral("2.000"));
    EXPECT_EQ(r.count(6), 0u);
    // An id that matches no order leaves nothing out.
    EXPECT_EQ(s().reserves(777).size(), 5u);

    // Details give one row per order, not per line, so the two lines of o1 arrive merged as 1.5.
    // The name shown is the plate field up to the slash, trimmed.
    const std::vector<ReserveDetail> d5 = s().reserve_details(5);
    ASSERT_EQ(d5.size(), 2u);
    EXPECT_EQ(d5[0].order_id, o1);
    EXPECT_EQ(d5[0].number, 10);
    EXPECT_EQ(d5[0].who, QStringLiteral("А123ВС"));
    EXPECT_EQ(d5[0].qty.to_string(), QStringLiteral("1.5"));
    EXPECT_EQ(d5[1].who, QStringLiteral("Пётр"));  // plate part empty: the client
    EXPECT_TRUE(s().reserve_details(7).empty());   // sums to 0: no row
    ASSERT_EQ(s().reserve_details(9).size(), 1u);
    EXPECT_EQ(s().reserve_details(9)[0].qty.to_string(), QStringLiteral("-1"));

    const std::vector<ReserveReportRow> rep = s().reserve_report();
    ASSERT_EQ(rep.size(), 2u);
    EXPECT_EQ(rep[0].order_id, o1);
    EXPECT_EQ(rep[0].plate, QStringLiteral("А123ВС"));
    EXPECT_EQ(rep[0].date, QStringLiteral("01.02.2025"));
    ASSERT_EQ(rep[0].lines.size(), 4u);  // 5, 6, 7, 8 in first-seen order
    EXPECT_EQ(rep[0].lines[0].first, 5);
    EXPECT_EQ(rep[0].lines[0].second.to_string(), QStringLiteral("1.5"));
    EXPECT_EQ(rep[0].lines[2].second.to_string(), QStringLiteral("0"));
    EXPECT_EQ(rep[0].lines[3].second.to_string(), QStringLiteral("1"));  // a missing qty reads 1 here
    EXPECT_EQ(rep[1].order_id, o2);
    // The report leaves an empty plate empty, whereas the details above put the client in its
    // place.
    EXPECT_EQ(rep[1].plate, QString(""));
}

TEST_F(StockReserves, WarehouseTable) {
    // The first card made has the later name, so finding b in row 0 shows that the table is sorted
    // by name and not by id.
    const long long a = card(QStringLiteral("b-item"));
    const long long b = card(QStringLiteral("A-item"));
    const long long arch = card(QStringLiteral("Архивная"), {}, "0", "0", true);
    s().add_movement(a, QStringLiteral("initial"), as_decimal("3"));
    s().add_movement(arch, QStringLiteral("initial"), as_decimal("1"));
    Json parts = Json::array();
    // 5 are reserved against 3 in stock, so free is 3 - 5 = -2; it is not cut off at 0.
    parts.push_back(line(Json(a), Json("b"), Json("5")));
    raw_order(s(), 1, {}, {}, parts);
    const std::vector<WarehouseRow> rows = s().stock_table();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].item.id, b);
    EXPECT_EQ(rows[0].stock.to_string(), QStringLiteral("0"));
    EXPECT_EQ(rows[0].free.to_string(), QStringLiteral("0"));
    EXPECT_FALSE(rows[0].low);
    EXPECT_EQ(rows[1].reserve.to_string(), QStringLiteral("5"));
    EXPECT_EQ(rows[1].free.to_string(), QStringLiteral("-2"));
    EXPECT_FALSE(rows[1].low);  // no minimum, never low
    EXPECT_EQ(s().stock_table(true).size(), 3u);
    EXPECT_EQ(s().stock_table(true)[2].item.id, arch);

    // Stock is low when it is at or below a minimum greater than 0: 2 against 2 is low, 2.001 is
    // not, and with a minimum of 0 or -1 even -5 is not. The comparison is by value, so 1.5 meets
    // a minimum of 1.50. Item b is on no order, so its stock and free amounts are equal
    // throughout.
    const struct {
        const char* min;
        const char* stock;
        bool low;
    } cases[] = {{"2", "2", true}, {"2", "1.999", true}, {"2", "2.001", false}, {"0", "-5", false},
                 {"-1", "-5", false}, {"1.50", "1.5", true}, {"1", "0", true}};
    for (const auto& c : cases) {
        Item it = *s().get_item(b);
        it.min_qty = as_decimal(c.min);
        s().save_item(it);
        // Removes what the previous case booked for this item, so that the movement added next is
        // its whole stock.
        raw(s()).exec("DELETE FROM movements WHERE item_id = ?", b);
        raw(s()).commit();
        // For a stock of 0 no movement is booked, since an item without movements already shows 0.
        if (!as_decimal(c.stock).is_zero()) s().add_movement(b, QStringLiteral("inventory"), as_decimal(c.stock));
        EXPECT_EQ(s().stock_table()[0].low, c.low) << c.min << " " << c.stock;
    }
}


namespace {

// What a store that has read nothing yet gives: every reserve read on a fresh connection.
struct ReserveView {
    // Keyed by item id, with quantities as text, so that a difference in trailing zeros counts as
    // a difference too.
    std::map<long long, QString> all, without_first;
    std::map<long long, QStringList> details;

    static ReserveView of(const Storage& s, const std::vector<long long>& items, long long first_order) {
        ReserveView v;
        for (const auto& [id, qty] : s.reserves()) v.all[id] = qty.to_string();
        for (const auto& [id, qty] : s.reserves(first_order)) v.without_first[id] = qty.to_string();
        // An item gets a key in details only once it has a row. The name and quantity are filled
        // in by a single arg call, so a "%4" inside a client's name would stay as it is.
        for (long long item : items)
            for (const ReserveDetail& r : s.reserve_details(item))
                v.details[item] << QStringLiteral("%1 %2 %3 %4").arg(r.order_id).arg(r.number).arg(r.who, r.qty.to_string());
        return v;
    }
    bool operator==(const ReserveView& o) const {
        return all == o.all && without_first == o.without_first && details == o.details;
    }
};

// Lets a failed comparison print readable values. Only the overall sums are shown; if just
// without_first or details differ, both sides print alike.
std::ostream& operator<<(std::ostream& os, const ReserveView& v) {
    for (const auto& [id, qty] : v.all) os << id << '=' << qty.toStdString() << ' ';
    return os;
}

}  // namespace

// The store keeps what it read of the open orders between calls; after every kind of write --
// its own operations, a raw statement on its connection, another connection's commit, a rolled
// back transaction, a restore through the backup interface -- it gives what a fresh reading does.
// The file is one of an earlier version, upgraded on opening.
TEST(StockReservesKept, FollowEveryWrite) {
    // Declared before the store, so the store is destroyed, and its file closed, before the
    // directory is removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.db"));
    ASSERT_TRUE(test_support::make_old_database(path));
    Storage s(path);
    std::vector<long long> items;
    for (const char* name : {"Масло", "Фильтр", "Колодки"}) {
        Item it;
        it.name = QString::fromUtf8(name);
        items.push_back(s.save_item(it));
        s.add_movement(items.back(), QStringLiteral("initial"), as_decimal("100"));
    }
    // Builds and saves an order; the int of each pair is an index into items, not an item id. The
    // returned copy carries the db_id that save_order set, which the steps below rely on.
    const auto order_with = [&](const char* plate, std::vector<std::pair<int, const char*>> lines) {
        Order o;
        o.number = s.peek_next_number();
        o.plate_vin = QString::fromUtf8(plate);
        o.client = QStringLiteral("Клиент");
        for (const auto& [k, qty] : lines) {
            PartLine p;
            p.name = QStringLiteral("Деталь %1").arg(k);
            p.item_id = items[static_cast<size_t>(k)];
            p.qty = as_decimal(qty);
            o.parts.push_back(p);
        }
        s.save_order(o);
        return o;
    };
    // Item 0 is held by a and b (1 + 3 = 4), item 1 by a and c (2.5 + 4), item 2 by b alone.
    Order a = order_with("А111АА", {{0, "1"}, {1, "2.5"}});
    Order b = order_with("В222ВВ", {{0, "3"}, {2, "1"}});
    Order c = order_with("/VIN", {{1, "4"}});
    // Reads the long-lived store first, then a new one on the same file. The new one has its own
    // connection and sees committed data only, so a step must be committed or rolled back before
    // this is called.
    const auto check = [&](const char* step) {
        const ReserveView kept = ReserveView::of(s, items, *a.db_id);
        Storage fresh(path);
        EXPECT_EQ(kept, ReserveView::of(fresh, items, *a.db_id)) << step;
    };
    check("first reading");
    EXPECT_EQ(s.reserves()[items[0]].to_string(), QStringLiteral("4"));

    a.parts[0].qty = as_decimal("7");
    s.save_order(a);
    check("saved");
    ASSERT_TRUE(s.close_order(b, QStringLiteral("01.03.2025")).empty());
    check("closed");
    s.reopen_order(b);
    check("reopened");
    s.delete_order(*c.db_id);
    check("deleted");

    // Changes the quantity inside the JSON without going through save_order, so no order operation
    // of the store is there to tell it that its reading is out of date.
    raw(s).exec("UPDATE orders SET data = json_set(data, '$.parts[0].qty', '9') WHERE id = ?", *a.db_id);
    raw(s).commit();
    check("raw write on the store's connection");
    {
        // No transaction is begun on this connection, so SQLite commits the update by itself. It
        // closes order a, which leaves b as the holder of item 0.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "UPDATE orders SET status = 'closed' WHERE plate = 'А111АА'", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    }
    check("another connection's commit");

    const QString snapshot = dir.filePath(QStringLiteral("snapshot.db"));
    copy_db(raw(s).file(), snapshot);
    // Opens a again next to b, so item 0 holds 9 + 3 = 12. A second connection could not see this
    // before a commit, hence the direct comparison instead of check().
    raw(s).exec("UPDATE orders SET status = 'open'");
    EXPECT_EQ(s.reserves()[items[0]].to_string(), QStringLiteral("12"));  // read inside the transaction
    raw(s).rollback();
    check("rolled back");

    order_with("С333СС", {{2, "5"}});
    // Makes the store take in the new order, which the snapshot does not contain: item 2 now
    // stands at 1 + 5 = 6 and has to return to 1 after the restore.
    s.reserves();
    {
        sqlite3* from = nullptr;
        ASSERT_EQ(sqlite3_open(snapshot.toUtf8().constData(), &from), SQLITE_OK);
        // Copies the snapshot over the main database of the store's own open connection, without
        // any statement being run on the orders table. A step of -1 copies all pages in one go,
        // and the backup must be finished before its source is closed.
        sqlite3_backup* b = sqlite3_backup_init(raw(s).db(), "main", from, "main");
        ASSERT_TRUE(b);
        EXPECT_EQ(sqlite3_backup_step(b, -1), SQLITE_DONE);
        sqlite3_backup_finish(b);
        sqlite3_close(from);
    }
    check("restored");
}
