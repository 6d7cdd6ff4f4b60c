// Reserves held by the part lines of open orders, and the warehouse table built on them.

#include "app/store/storage.h"

#include "app/base/money.h"
#include "app/stock/storage_stock_util.h"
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

// The raw part lines of the open orders, read by SQLite's own JSON functions: the order's
// JSON text is parsed in place and only the three keys the reserves need come out. A JSON
// null or a missing key comes out as NULL, a flag as the integer 1 or 0 (a stored flag counts
// as the id 1 or 0).
constexpr const char* OPEN_LINES =
    "SELECT o.id, o.number, o.plate, o.client, json_extract(p.value, '$.item_id'), "
    "json_extract(p.value, '$.name'), json_extract(p.value, '$.qty') "
    "FROM orders o, json_each(o.data, '$.parts') p WHERE o.status = 'open' AND p.type = 'object' ORDER BY o.id";

Decimal qty_at(const Statement& st, int col) {
    switch (st.column_type(col)) {
    case SQLITE_INTEGER: return Decimal(st.int64(col));
    case SQLITE_FLOAT: return D(st.real(col));
    case SQLITE_TEXT: return D(st.text(col));
    default: return Decimal();
    }
}

// The item id of a stock line (an id and a name that is not blank), or no value.
std::optional<long long> stock_line_id(const Statement& st) {
    const int id_type = st.column_type(4);
    if (id_type == SQLITE_NULL) return std::nullopt;
    switch (st.column_type(5)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_TEXT: break;
    default: throw JsonError(QStringLiteral("Название строки запчасти заказ-наряда хранится не текстом"));
    }
    if (trim(st.text(5)).isEmpty()) return std::nullopt;
    if (id_type == SQLITE_INTEGER) return st.int64(4);
    if (id_type == SQLITE_FLOAT) return id_of_json(Json(st.real(4)));
    return std::nullopt;  // an id stored as text names no card
}

}  // namespace

StockMap Storage::reserves(std::optional<long long> exclude_order_id) const {
    StockMap out;
    Statement st = prepare(OPEN_LINES);
    while (st.step()) {
        if (exclude_order_id && st.int64(0) == *exclude_order_id) continue;
        const std::optional<long long> id = stock_line_id(st);
        if (!id) continue;
        out[*id] += qty_at(st, 6);
    }
    return out;
}

std::vector<ReserveDetail> Storage::reserve_details(long long item_id) const {
    std::vector<ReserveDetail> out;
    Statement st = prepare(OPEN_LINES);
    std::optional<long long> current;
    ReserveDetail r;
    const auto flush = [&] {
        if (current && r.qty != Decimal()) out.push_back(r);
    };
    while (st.step()) {
        const long long order_id = st.int64(0);
        if (current != order_id) {
            flush();
            current = order_id;
            r = ReserveDetail{};
            r.order_id = order_id;
            r.number = st.int64(1);
            r.who = plate_part(st.text(2));
            if (r.who.isEmpty()) r.who = st.text(3);
            if (r.who.isNull()) r.who = QStringLiteral("");
        }
        if (stock_line_id(st) == item_id) r.qty += qty_at(st, 6);
    }
    flush();
    return out;
}

std::vector<ReserveReportRow> Storage::reserve_report() const {
    std::vector<ReserveReportRow> out;
    Statement st =
        prepare("SELECT id, number, date, plate, client, car, data FROM orders WHERE status = 'open' ORDER BY id");
    while (st.step()) {
        const Order order = Order::from_dict(json_loads(st.text(6)));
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

std::vector<WarehouseRow> Storage::stock_table(bool include_archived) const {
    const StockMap balances = stock();
    const StockMap held = reserves();
    std::vector<Item> cards = items(include_archived);
    std::vector<WarehouseRow> out;
    out.reserve(cards.size());
    for (Item& it : cards) {
        WarehouseRow r;
        if (const auto b = balances.find(*it.id); b != balances.end()) r.stock = b->second;
        if (const auto h = held.find(*it.id); h != held.end()) r.reserve = h->second;
        r.free = r.stock - r.reserve;
        r.low = it.min_qty > Decimal() && r.free <= it.min_qty;
        r.item = std::move(it);
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace malvek
