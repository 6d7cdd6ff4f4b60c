// Listing and searching the work orders: the order list reads only the listing columns, through
// the covering index orders_list, and the search runs inside the query.
#include "app/store/storage.h"

#include <functional>

#include "app/base/text.h"
#include "app/store/crm_keys.h"

#include <string>

namespace malvek {

namespace {

// A row is kept when the query (?2, already trimmed and made a search text) occurs in one of
// these, each lower-cased; the query is plain text to the function, never a pattern. A phone
// typed with its prefix is also looked for without it (?3); the query's digits among the phones'
// digits, however either was written (?4, phone_search_key: a phone's three digits, any query's
// five); and the query's plate
// key among the plates' keys, so that a plate typed in Latin letters finds the Cyrillic one (?5).
// The clients page finds its clients by the same keys.
constexpr const char* SEARCH =
    "(lower_contains(number, ?2) OR lower_contains(date, ?2) OR lower_contains(client, ?2)"
    " OR lower_contains(phone, ?2) OR lower_contains(car, ?2) OR lower_contains(plate, ?2)"
    " OR (?3 IS NOT NULL AND lower_contains(phone, ?3))"
    " OR (?4 IS NOT NULL AND phone_contains(phone, ?4))"
    " OR (?5 IS NOT NULL AND plate_contains(plate, ?5)))";

// The listing statement for these columns: the SQL is put together from constant texts, the
// status and the query are bound values.
Statement listing(const std::function<Statement(std::string_view)>& prepare, const char* columns,
                  const std::optional<QString>& status, const QString& query) {
    const bool by_status = status && !status->isEmpty();
    const bool oldest_first = status && *status == QLatin1String("open");
    const QString q = search_text(trim(query));
    std::string sql = std::string("SELECT ") + columns + " FROM orders";
    if (by_status) sql += " WHERE status=?1";
    if (!q.isEmpty()) sql += std::string(by_status ? " AND " : " WHERE ") + SEARCH;
    sql += oldest_first ? " ORDER BY id ASC" : " ORDER BY id DESC";
    Statement st = prepare(sql);
    if (by_status) st.bind(1, *status);
    if (!q.isEmpty()) {
        st.bind(2, q);
        const QString phone = phone_query(query);
        if (phone.isNull()) st.bind(3, nullptr);
        else st.bind(3, phone);
        const QString digits = phone_search_key(query);
        if (digits.isNull()) st.bind(4, nullptr);
        else st.bind(4, digits);
        const QString plate = norm_plate(trim(query));
        if (plate.isEmpty()) st.bind(5, nullptr);
        else st.bind(5, plate);
    }
    return st;
}

constexpr const char* ROW_COLUMNS = "id, number, date, client, phone, car, plate, total, status, closed";

// status: the one status text every row of a status listing shares, given to each row as it is.
OrderRow read_row(const Statement& st, const std::optional<QString>& status = std::nullopt) {
    OrderRow r;
    r.id = st.int64(0);
    r.number = st.opt_int64(1);
    r.date = st.text(2);
    r.client = st.text(3);
    r.phone = st.text(4);
    r.car = st.text(5);
    r.plate = st.text(6);
    r.total = st.text(7);
    r.status = status && !status->isEmpty() ? *status : st.text(8);
    r.closed = st.text(9);
    return r;
}

}  // namespace

std::vector<OrderRow> Storage::list_orders(const std::optional<QString>& status, const QString& query) const {
    Statement st = listing([this](std::string_view sql) { return prepare(sql); }, ROW_COLUMNS, status, query);
    std::vector<OrderRow> out;
    while (st.step()) out.push_back(read_row(st, status));
    return out;
}

std::vector<OrderSlot> Storage::list_order_slots(const std::optional<QString>& status, const QString& query) const {
    // The car decides a card's height: an empty or missing car text has no line.
    Statement st = listing([this](std::string_view sql) { return prepare(sql); }, "id, ifnull(car <> '', 0)", status, query);
    std::vector<OrderSlot> out;
    while (st.step()) out.push_back(OrderSlot{st.int64(0), st.int64(1) != 0});
    return out;
}

std::vector<OrderRow> Storage::order_rows(const std::vector<long long>& ids) const {
    Statement st = prepare(std::string("SELECT ") + ROW_COLUMNS + " FROM orders WHERE id=?");
    std::vector<OrderRow> out;
    out.reserve(ids.size());
    for (long long id : ids) {
        st.bind(1, id);
        if (st.step()) out.push_back(read_row(st));
        st.reset();
    }
    return out;
}

long long Storage::count_orders(const QString& status) const {
    Statement st = prepare("SELECT COUNT(*) FROM orders WHERE status=?");
    st.bind_all(status);
    st.step();
    return st.int64(0);
}

}  // namespace malvek
