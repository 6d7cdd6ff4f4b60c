// Reserves held by the part lines of open orders, and the warehouse table built on them.

#include "app/store/storage.h"

#include "app/base/money.h"
#include "app/store/stock_rows.h"
#include "app/base/text.h"

#include <sqlite3.h>

namespace malvek {

namespace stock_detail {

QString plate_part(const QString& plate) {
    const qsizetype slash = plate.indexOf(u'/');
    return trim(slash < 0 ? QStringView(plate) : QStringView(plate).left(slash));
}

}  // namespace stock_detail

using namespace stock_detail;

namespace {

// The raw part lines of the open orders (of one, when an id is bound), read by SQLite's own
// JSON functions: the order's JSON text is parsed in place and only the three keys the reserves
// need come out. A JSON null or a missing key comes out as NULL, a flag as the integer 1 or 0 (a
// stored flag counts as the id 1 or 0).
constexpr const char* OPEN_LINES =
    "SELECT o.id, o.number, o.plate, o.client, json_extract(p.value, '$.item_id'), "
    "json_extract(p.value, '$.name'), json_extract(p.value, '$.qty') "
    "FROM orders o, json_each(o.data, '$.parts') p "
    "WHERE o.status = 'open' AND (?1 IS NULL OR o.id = ?1) AND p.type = 'object' ORDER BY o.id";

Decimal qty_at(const Statement& st, int col) {
    switch (st.column_type(col)) {
    case SQLITE_INTEGER: return Decimal(st.int64(col));
    case SQLITE_FLOAT: return as_decimal(st.real(col));
    case SQLITE_TEXT: return as_decimal(st.text(col));
    default: return Decimal();
    }
}

// A stock line's item id (an id and a name that is not blank), or no value; a name stored as
// neither text nor null marks the line as one that fails its readers.
std::optional<StockCaches::ReserveLine> stock_line(const Statement& st) {
    const int id_type = st.column_type(4);
    if (id_type == SQLITE_NULL) return std::nullopt;
    switch (st.column_type(5)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_TEXT: break;
    default: return StockCaches::ReserveLine{0, Decimal(), true};
    }
    if (trim(st.text(5)).isEmpty()) return std::nullopt;
    std::optional<long long> id;
    if (id_type == SQLITE_INTEGER) id = st.int64(4);
    else if (id_type == SQLITE_FLOAT) id = id_of_json(Json(st.real(4)));
    if (!id) return std::nullopt;  // an id stored as text names no card
    return StockCaches::ReserveLine{*id, qty_at(st, 6), false};
}

long long item_of(const StockCaches::ReserveLine& line) {
    if (line.name_not_text) throw JsonError(QStringLiteral("Название строки запчасти заказ-наряда хранится не текстом"));
    return line.item_id;
}

// Adds the open orders the statement gives, with their stock lines.
void read_open_lines(Statement& st, std::map<long long, StockCaches::OpenOrder>& out) {
    StockCaches::OpenOrder* current = nullptr;
    long long current_id = 0;
    while (st.step()) {
        const long long order_id = st.int64(0);
        if (!current || order_id != current_id) {
            current = &out[order_id];
            current_id = order_id;
            current->number = st.int64(1);
            current->who = plate_part(st.text(2));
            if (current->who.isEmpty()) current->who = st.text(3);
            if (current->who.isNull()) current->who = QStringLiteral("");
        }
        if (std::optional<StockCaches::ReserveLine> line = stock_line(st)) current->lines.push_back(*line);
    }
}

}  // namespace

StockCaches& Storage::open_order_lines() const {
    // Every caller opens or saves an order: only the orders written since are read again.
    StockCaches& c = stock_caches();
    if (!c.open_valid) {
        std::map<long long, StockCaches::OpenOrder> all;
        Statement st = prepare(OPEN_LINES);
        read_open_lines(st, all);
        c.open_orders = std::move(all);
        c.stale_orders.clear();
        c.open_valid = true;
        return c;
    }
    if (c.stale_orders.empty()) return c;
    Statement st = prepare(OPEN_LINES);
    while (!c.stale_orders.empty()) {
        const long long id = *c.stale_orders.begin();
        std::map<long long, StockCaches::OpenOrder> one;
        st.bind_all(id);
        read_open_lines(st, one);
        st.reset();
        c.open_orders.erase(id);
        c.open_orders.merge(one);
        c.stale_orders.erase(id);
    }
    return c;
}

StockMap Storage::reserves(std::optional<long long> exclude_order_id) const {
    StockMap out;
    for (const auto& [order_id, order] : open_order_lines().open_orders) {
        if (exclude_order_id && order_id == *exclude_order_id) continue;
        for (const StockCaches::ReserveLine& line : order.lines) out[item_of(line)] += line.qty;
    }
    return out;
}

std::vector<ReserveDetail> Storage::reserve_details(long long item_id) const {
    std::vector<ReserveDetail> out;
    for (const auto& [order_id, order] : open_order_lines().open_orders) {
        ReserveDetail r;
        r.order_id = order_id;
        r.number = order.number;
        r.who = order.who;
        for (const StockCaches::ReserveLine& line : order.lines)
            if (item_of(line) == item_id) r.qty += line.qty;
        if (r.qty != Decimal()) out.push_back(std::move(r));
    }
    return out;
}

std::vector<ReserveReportRow> Storage::reserve_report() const {
    std::vector<ReserveReportRow> out;
    Statement st =
        prepare("SELECT id, number, date, plate, client, car, data FROM orders WHERE status = 'open' ORDER BY id");
    while (st.step()) {
        const Order order = _stored_order(st.text(6), st.int64(0));
        QtyByItem needs = order.stock_needs();
        if (needs.empty()) continue;
        ReserveReportRow r;
        r.order_id = st.int64(0);
        r.number = st.int64(1);
        r.date = st.text(2);
        r.plate = plate_part(st.text(3));
        r.client = st.text(4);
        r.car = st.text(5);
        if (r.client.isNull()) r.client = QStringLiteral("");
        if (r.car.isNull()) r.car = QStringLiteral("");
        r.lines = std::move(needs);
        out.push_back(std::move(r));
    }
    return out;
}

namespace {

WarehouseRow warehouse_row(Item it, const StockMap& balances, const StockMap& held) {
    WarehouseRow r;
    if (const auto b = balances.find(*it.id); b != balances.end()) r.stock = b->second;
    if (const auto h = held.find(*it.id); h != held.end()) r.reserve = h->second;
    r.free = r.stock - r.reserve;
    r.low = it.min_qty > Decimal() && r.free <= it.min_qty;
    r.item = std::move(it);
    return r;
}

}  // namespace

std::vector<WarehouseRow> Storage::stock_table(bool include_archived) const {
    const StockMap balances = stock();
    const StockMap held = reserves();
    std::vector<Item> cards = items(include_archived);
    std::vector<WarehouseRow> out;
    out.reserve(cards.size());
    for (Item& it : cards) out.push_back(warehouse_row(std::move(it), balances, held));
    return out;
}

std::vector<ItemName> Storage::item_names() const {
    std::vector<ItemName> names;
    Statement st = prepare("SELECT id, name, archived FROM items");
    while (st.step()) names.push_back({st.int64(0), st.text(1), st.int64(2) != 0});
    return names;
}

std::vector<WarehouseRow> Storage::stock_rows(const std::vector<long long>& item_ids) const {
    const StockMap balances = stock_of(item_ids);
    const StockMap held = reserves();
    std::vector<WarehouseRow> out;
    out.reserve(item_ids.size());
    for (long long id : item_ids)
        if (std::optional<Item> it = get_item(id)) out.push_back(warehouse_row(std::move(*it), balances, held));
    return out;
}

}  // namespace malvek
