/*
 * Reads the orders table for the order list and for a count by status, and takes the next order
 * number from the settings. For a listing, SQLite picks the status and sorts by id, then the
 * search text is applied in memory while stepping, so a row that fails it is dropped before it
 * reaches the result.
 */
#include "app/storage.h"

#include "app/crm_keys.h"
#include "app/json.h"
#include "app/text.h"

#include <QDateTime>

#include <algorithm>

namespace malvek {

namespace {

// q must already be lower case: only the field is folded here.
bool matches(const QString& field, const QString& q) { return field.toLower().contains(q); }

}  // namespace

std::vector<OrderRow> Storage::list_orders(const std::optional<QString>& status, const QString& query) const {
    // An empty status counts as none, so orders of every status are listed.
    const bool by_status = status && !status->isEmpty();
    const bool oldest_first = status && *status == QLatin1String("open");
    const char* sql = by_status
                          ? (oldest_first ? "SELECT id, number, date, client, phone, car, plate, total, status, closed "
                                            "FROM orders WHERE status=? ORDER BY id ASC"
                                          : "SELECT id, number, date, client, phone, car, plate, total, status, closed "
                                            "FROM orders WHERE status=? ORDER BY id DESC")
                          : "SELECT id, number, date, client, phone, car, plate, total, status, closed "
                            "FROM orders ORDER BY id DESC";
    Statement st = prepare(sql);
    if (by_status) st.bind_all(*status);
    const QString q = trim(query).toLower();
    std::vector<OrderRow> out;
    while (st.step()) {
        OrderRow r;
        r.id = st.int64(0);
        r.number = st.opt_int64(1);
        r.date = st.text(2);
        r.client = st.text(3);
        r.phone = st.text(4);
        r.car = st.text(5);
        r.plate = st.text(6);
        if (!q.isEmpty()) {
            // The number is compared as text, so the query 12 finds orders 12, 112 and 1205; an
            // order without a number can't match by it.
            const QString number = st.is_null(1) ? QString() : st.text(1);
            if (!(matches(number, q) || matches(r.date, q) || matches(r.client, q) || matches(r.phone, q) ||
                  matches(r.car, q) || matches(r.plate, q)))
                continue;
        }
        r.total = st.text(7);
        r.status = st.text(8);
        r.closed = st.text(9);
        out.push_back(std::move(r));
    }
    return out;
}

// COUNT(*) without GROUP BY gives one row even when nothing matches, hence the unchecked step().
// An empty status is matched literally here, unlike in list_orders.
long long Storage::count_orders(const QString& status) const {
    Statement st = prepare("SELECT COUNT(*) FROM orders WHERE status=?");
    st.bind_all(status);
    st.step();
    return st.int64(0);
}

}  // namespace malvek

namespace malvek {

QString _norm_plate(const QString& s) { return norm_plate(s); }

long long Storage::peek_next_number() const { return _next_number_of(settings().at(QStringLiteral("next_number"))); }

}  // namespace malvek
