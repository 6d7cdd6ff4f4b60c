#pragma once

// Helpers shared by the stock ledger's source files of the store.

#include "app/base/json.h"
#include "app/model/models.h"
#include "app/stock/stock.h"
#include "app/store/storage_base.h"

#include <QHash>
#include <QString>

#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct sqlite3;

namespace malvek::stock_detail {

// An Item from an items row read with SELECT *; the column positions found once per statement.
struct ItemColumns {
    explicit ItemColumns(const Statement& st);
    int id, kind, name, article, brand, unit, purchase_price, sale_price, min_qty, note, archived;
};
Item item_of_row(const Statement& st);
Item item_of_row(const Statement& st, const ItemColumns& cols);

// Caches over the items and orders tables that stay valid across unrelated writes. SQLite's
// update hook marks the rows this connection changes; a change it cannot see (a commit by
// another connection, a restore through the backup interface, a truncating DELETE, a rolled
// back transaction) makes sync() drop everything. The update and rollback hooks are the
// connection's only ones: nothing else sets them.
class StockCaches {
public:
    explicit StockCaches(sqlite3* db);
    ~StockCaches();
    StockCaches(const StockCaches&) = delete;
    StockCaches& operator=(const StockCaches&) = delete;

    // Call before using a cache: drops what can no longer be trusted.
    void sync();

    // Card list for matching imported lines, with the normal forms of its texts.
    struct Card {
        Item item;
        QString article;
        QString brand;
        QString name;
    };
    bool cards_valid = false;
    std::vector<Card> cards;
    // The cards by id, and by their normal article and name, each list in the cards' order.
    QHash<long long, const Card*> by_id;
    QHash<QString, std::vector<const Card*>> by_article, by_name;

    // The journal's balances in thousandths and as quantities. A movement added since they were
    // summed is only noted (fresh_movements) and added when they are next asked for; any other
    // change to a movement drops them.
    bool balances_valid = false;
    StockMap balances;
    std::unordered_map<long long, long long> balances_milli;
    std::vector<long long> fresh_movements;
    void drop_balances() {
        balances_valid = false;
        balances.clear();
        balances_milli.clear();
        fresh_movements.clear();
    }

    // The stock lines of the open orders as the reserves read them, by order id; an order
    // written since it was read is in stale_orders and is read again before the next use.
    struct ReserveLine {
        long long item_id = 0;
        Decimal qty;
        bool name_not_text = false;  // such a line fails every reserve read that meets it
    };
    struct OpenOrder {
        long long number = 0;
        QString who;
        std::vector<ReserveLine> lines;
    };
    bool open_valid = false;
    std::map<long long, OpenOrder> open_orders;
    std::unordered_set<long long> stale_orders;

private:
    static void on_change(void* self, int op, const char* dbname, const char* table, long long rowid);
    static void on_rollback(void* self);
    void drop_all();
    long long pragma(const char* sql) const;

    sqlite3* db_;
    long long events_ = 0;
    long long total_changes_ = 0;
    long long data_version_ = 0;
    long long schema_version_ = 0;
    bool rolled_back_ = false;
};

// A stored part line's item id compared as a number; no value for null or a non-number.
std::optional<long long> id_of_json(const Json& v);

// The part-line objects of a stored order (none when the key is absent); throws for an order
// that is not an object or whose parts are no list.
const std::vector<Json>& parts_of(const Json& order);

// The plate part of an order: the plate column cut before the first "/", trimmed.
QString plate_part(const QString& plate);

}  // namespace malvek::stock_detail
