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

// Caches over the items and orders tables that stay valid across unrelated writes. The store's
// row events mark the rows this connection changes; a change they cannot show (a commit by
// another connection, a restore through the backup interface, a truncating DELETE, a rolled
// back transaction) makes sync() drop everything.
class StockCaches : public RowListener {
public:
    explicit StockCaches(const StorageBase& store);
    ~StockCaches() override;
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

    void row_changed(int op, const char* table, long long rowid) override;

private:
    void drop_all();

    const StorageBase& store_;
    long long unseen_ = 0;
};

// A stored part line's item id compared as a number; no value for null or a non-number.
std::optional<long long> id_of_json(const Json& v);

// The part-line objects of a stored order (none when the key is absent); throws for an order
// that is not an object or whose parts are no list.
const std::vector<Json>& parts_of(const Json& order);

// The plate part of an order: the plate column cut before the first "/", trimmed.
QString plate_part(const QString& plate);

}  // namespace malvek::stock_detail
