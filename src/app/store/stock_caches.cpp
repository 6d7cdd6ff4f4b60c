// Caches of the stock ledger over the items and orders tables, and the journal's indexes.

#include "app/store/storage.h"

#include "app/store/stock_rows.h"
#include "app/store/plain_order.h"

#include <sqlite3.h>

#include <cstring>

namespace malvek {

namespace stock_detail {

StockCaches::StockCaches(const StorageBase& store) : store_(store), unseen_(store.unseen_changes()) {
    store_.set_row_listener(this);
}

StockCaches::~StockCaches() { store_.set_row_listener(nullptr); }

void StockCaches::row_changed(int op, const char* table, long long rowid) {
    if (std::strcmp(table, "items") == 0) {
        cards_valid = false;
    } else if (std::strcmp(table, "movements") == 0) {
        // A row added is read back by its id when the balances are asked for (a row rolled back
        // is then simply not there); a row changed or removed takes its old quantity with it.
        if (op == SQLITE_INSERT && balances_valid && fresh_movements.size() < 10000)
            fresh_movements.push_back(rowid);
        else
            drop_balances();
    } else if (std::strcmp(table, "orders") == 0 && open_valid) {
        stale_orders.insert(rowid);
        // Past a few hundred orders one reading of them all is quicker.
        if (stale_orders.size() > 300) {
            open_valid = false;
            open_orders.clear();
            stale_orders.clear();
        }
    }
}

void StockCaches::drop_all() {
    cards_valid = false;
    drop_balances();
    open_valid = false;
    cards.clear();
    by_id.clear();
    by_article.clear();
    by_name.clear();
    open_orders.clear();
    stale_orders.clear();
}

void StockCaches::sync() {
    // A rolled back transaction counts among these: what was read inside it may be gone with it.
    const long long unseen = store_.unseen_changes();
    if (unseen != unseen_) drop_all();
    unseen_ = unseen;
}

}  // namespace stock_detail

void Storage::init_stock(StoredOrders* stored) {
    // The journal is summed by item, looked up by document and by supplier reference, and the
    // reserves read only the open orders: without these every such call reads whole tables.
    exec_script(
        "CREATE INDEX IF NOT EXISTS movements_item_qty ON movements(item_id, qty_milli);"
        "CREATE INDEX IF NOT EXISTS movements_batch ON movements(batch);"
        "CREATE INDEX IF NOT EXISTS movements_type_doc ON movements(type, doc);"
        "CREATE INDEX IF NOT EXISTS orders_status ON orders(status);");
    ensure_part_lines(stored);
}

namespace {

// The part lines of the order row ROW whose item id counts (a number or a flag), read from its
// stored text; a text that is not JSON names none. The triggers and the first filling share it.
#define PART_ITEM_IDS(ROW)                                                                          \
    "json_each(CASE WHEN json_valid(" ROW ".data) THEN " ROW ".data ELSE '{}' END, '$.parts') p "    \
    "WHERE p.type = 'object' AND json_type(p.value, '$.item_id') IN ('integer', 'real', 'true', 'false')"

// Only a write of the stored text can change the ids: the opening's linking and every closing
// rewrite other columns of many orders and must not parse each one's text again.
constexpr const char* UPDATE_TRIGGER =
    "CREATE TRIGGER IF NOT EXISTS order_part_items_upd AFTER UPDATE OF data ON orders BEGIN "
    "DELETE FROM order_part_items WHERE order_id = OLD.id; "
    "INSERT INTO order_part_items SELECT NEW.id, json_extract(p.value, '$.item_id') "
    "FROM " PART_ITEM_IDS("NEW") "; END;";

}  // namespace

void Storage::replace_old_update_trigger() const {
    // Files of an earlier version have the trigger firing on every update of an order.
    Statement st = prepare("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = 'order_part_items_upd'");
    const bool old = st.step() && !st.text(0).contains(QLatin1String(" AFTER UPDATE OF data ON orders "));
    st.reset();
    if (!old) return;
    // One step, so that a failure leaves the old trigger and not none.
    exec_script("SAVEPOINT part_lines_trigger");
    try {
        exec_script("DROP TRIGGER order_part_items_upd");
        exec_script(UPDATE_TRIGGER);
    } catch (...) {
        exec_script("ROLLBACK TO part_lines_trigger; RELEASE part_lines_trigger;");
        throw;
    }
    exec_script("RELEASE part_lines_trigger;");
}

void Storage::fill_part_lines(StoredOrders& stored) const {
    // The triggers' own statement for every order would build each line object's text anew and
    // parse it again; an order of the plain form gives its ids from the one reading of its text.
    Statement add = prepare("INSERT INTO order_part_items VALUES (?, ?)");
    Statement one = prepare(
        "INSERT INTO order_part_items SELECT o.id, json_extract(p.value, '$.item_id') "
        "FROM orders o, " PART_ITEM_IDS("o") " AND o.id = ?");
    for (const StoredOrder& order : stored.rows()) {
        if (!order.plain) {
            one.bind_all(order.id);
            one.exec();
            continue;
        }
        for (long long item_id : order.plain->part_item_ids) {
            add.bind_all(order.id, item_id);
            add.exec();
        }
    }
}

void Storage::ensure_part_lines(StoredOrders* stored) const {
    // The item ids named by every order's part lines, kept by triggers in the order's own write
    // transaction, so a version that knows nothing of them keeps them right as well.
    Statement sv = prepare("PRAGMA schema_version");
    const long long version = sv.step() ? sv.int64(0) : 0;
    sv.reset();
    if (version == part_lines_schema_) return;
    Statement has = prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'order_part_items'");
    const bool built = has.step();
    has.reset();
    WriteScope scope = write_scope();
    // The table, its filling and its triggers land together, or a half-filled table would stay.
    if (!in_transaction()) exec_script("BEGIN");
    replace_old_update_trigger();
    // A new table is filled before its indexes are made: sorting once is quicker than keeping
    // two indexes in order through a few hundred thousand inserts.
    exec_script("CREATE TABLE IF NOT EXISTS order_part_items(order_id INTEGER NOT NULL, item_id INTEGER NOT NULL);");
    if (!built) {
        std::optional<StoredOrders> own;
        fill_part_lines(stored ? *stored : own.emplace(*this));
    }
    exec_script(
        "CREATE INDEX IF NOT EXISTS order_part_items_item ON order_part_items(item_id);"
        "CREATE INDEX IF NOT EXISTS order_part_items_order ON order_part_items(order_id);"
        "CREATE TRIGGER IF NOT EXISTS order_part_items_ins AFTER INSERT ON orders BEGIN "
        "INSERT INTO order_part_items SELECT NEW.id, json_extract(p.value, '$.item_id') "
        "FROM " PART_ITEM_IDS("NEW") "; END;"
        "CREATE TRIGGER IF NOT EXISTS order_part_items_del AFTER DELETE ON orders BEGIN "
        "DELETE FROM order_part_items WHERE order_id = OLD.id; END;");
    exec_script(UPDATE_TRIGGER);
    scope.commit();
    Statement after = prepare("PRAGMA schema_version");
    part_lines_schema_ = after.step() ? after.int64(0) : 0;
}

stock_detail::StockCaches& Storage::stock_caches() const {
    if (!stock_caches_) stock_caches_ = std::make_shared<stock_detail::StockCaches>(*this);
    stock_caches_->sync();
    return *stock_caches_;
}

}  // namespace malvek
