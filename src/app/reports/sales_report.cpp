// Sales by day, week or month: what was sold, the discounts, the purchase cost of the parts
// written off from stock, the mechanics' pay line by line, and what the workshop earned.
#include "app/reports/reports.h"

#include "app/base/text.h"
#include "app/store/storage.h"

#include <map>

namespace malvek {

namespace {

constexpr const char* PARTS_COST_SQL = "SELECT qty_milli, cost FROM movements WHERE order_id=? AND type='out'";

// Write-off rows keep the quantity taken as negative thousandths; the sum is rounded once.
Decimal parts_cost_of(Statement& q, long long order_id) {
    Decimal total = Z;
    q.reset();
    q.bind(1, order_id);
    while (q.step()) {
        // The quantity taken, thousandths as an exact decimal: the quotient by 1000 without a division.
        Decimal::Coef milli = q.int64(0);
        const bool returned = milli > 0;
        if (milli < 0) milli = -milli;
        const Decimal qty = Decimal::from_parts(returned, milli, -3);
        total += qty * D(q.text(1));
    }
    return money(total);
}

}  // namespace

Decimal SalesRow::parts_margin() const { return money(parts - parts_no_cost - parts_cost); }

Decimal SalesRow::earned() const { return money(revenue - parts_cost - master_pay); }

void SalesRow::add(const SalesRow& other) {
    orders += other.orders;
    works += other.works;
    parts += other.parts;
    discount += other.discount;
    revenue += other.revenue;
    parts_cost += other.parts_cost;
    parts_no_cost += other.parts_no_cost;
    master_pay += other.master_pay;
}

Decimal order_parts_cost(const Storage& st, long long order_id) {
    Statement q = st.prepare(PARTS_COST_SQL);
    return parts_cost_of(q, order_id);
}

SalesReport sales(const Storage& st, const QDate& first, const QDate& last, const QString& group) {
    const std::map<QString, Master> masters = st.master_by_name();
    std::map<QDate, SalesRow> by_period;
    Statement cost_q = st.prepare(PARTS_COST_SQL);
    for (const ClosedOrder& c : closed_orders(st, first, last)) {
        const Order& o = c.order;
        const SalesPeriod p = _period(c.date, group);
        auto it = by_period.find(p.key);
        if (it == by_period.end()) it = by_period.emplace(p.key, SalesRow{p.title}).first;

        // Every line total once: the order's own sums and the pay are taken from them.
        SalesRow own{p.title};
        own.orders = 1;
        Decimal works = Z, parts = Z, no_cost = Z;
        for (const WorkLine& w : o.works) {
            const Decimal total = w.total();
            works += total;
            const auto m = masters.find(trim(w.master));
            if (m != masters.end()) own.master_pay += m->second.pay(total, w.hours * w.qty);
        }
        for (const PartLine& line : o.parts) {
            const Decimal total = line.total();
            parts += total;
            if (!line.item_id) no_cost += total;
        }
        own.works = money(works);  // Order::works_total
        own.parts = money(parts);  // Order::parts_total
        own.discount = o.discount_on(own.works + own.parts);
        own.revenue = own.works + own.parts - own.discount;  // Order::total
        own.parts_cost = parts_cost_of(cost_q, o.db_id.value_or(0));
        own.parts_no_cost = money(no_cost);
        it->second.add(own);
    }
    SalesReport r;
    r.rows.reserve(by_period.size());
    for (auto& [key, row] : by_period) r.rows.push_back(std::move(row));
    for (const SalesRow& row : r.rows) r.total.add(row);
    return r;
}

}  // namespace malvek
