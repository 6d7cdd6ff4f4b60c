// The workshop output per mechanic: hours, works sum and the pay due on the period's totals.
#include "app/reports/reports.h"

#include "app/base/text.h"
#include "app/store/storage.h"

#include <QHash>

#include <algorithm>

namespace malvek {

QString car_and_plate(const WorkDetail& d) { return trim(d.car + u' ' + d.plate); }

OutputReport workshop_output(const Storage& st, const QDate& first, const QDate& last) {
    const std::map<QString, Master> masters = st.master_by_name();
    OutputReport r;
    QHash<QString, size_t> index;  // performer -> position in r.rows, in order of first appearance
    const std::vector<ClosedOrder> closed = closed_orders(st, first, last);
    for (const ClosedOrder& c : closed) {
        const Order& o = c.order;
        const long long order_id = o.db_id.value_or(0);
        for (const WorkLine& w : o.works) {
            if (trim(w.name).isEmpty()) continue;
            QString who = trim(w.master);
            if (who.isEmpty()) who = NO_MASTER;
            auto it = index.find(who);
            if (it == index.end()) {
                it = index.insert(who, r.rows.size());
                r.rows.push_back(MasterRow{who});
            }
            MasterRow& row = r.rows[*it];
            const Decimal hours = w.hours * w.qty;
            const Decimal sum = w.total();
            row.hours += hours;
            row.works_sum += sum;
            row.lines += 1;
            row.orders.insert(order_id);
            r.details.push_back({c.date, o.number, order_id, w.name, who, hours, sum, o.car, o.plate_vin});
        }
    }
    for (MasterRow& row : r.rows) {
        const auto m = masters.find(row.master);
        if (m == masters.end()) continue;
        row.pay = m->second.pay(row.works_sum, row.hours);
        row.pay_text = m->second.pay_text();
    }
    std::stable_sort(r.rows.begin(), r.rows.end(), [](const MasterRow& a, const MasterRow& b) {
        const bool a_none = a.master == NO_MASTER, b_none = b.master == NO_MASTER;
        if (a_none != b_none) return b_none;
        return a.works_sum > b.works_sum;
    });
    Decimal hours = Z, works = Z, pay = Z;
    for (const MasterRow& row : r.rows) {
        hours += row.hours;
        works += row.works_sum;
        pay += row.pay;
    }
    r.hours = hours;
    r.works_sum = money(works);
    r.pay = money(pay);
    r.orders = static_cast<long long>(closed.size());
    return r;
}

}  // namespace malvek
