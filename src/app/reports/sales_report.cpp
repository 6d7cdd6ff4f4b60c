// Sales by day, week or month: what was sold, the discounts, the purchase cost of the parts
// written off from stock, the mechanics' pay line by line, and what the workshop earned.
#include "app/reports/reports.h"

#include "app/reports/report_facts.h"
#include "app/store/storage.h"

#include <map>

namespace malvek {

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

SalesReport sales_of(const ReportFacts& f, const QString& group) {
    using report_numbers::Sum;
    // The period's sums stay small numbers while they fit; added in the same order as row by row.
    struct Period {
        QString title;
        long long orders = 0;
        Sum works{}, parts{}, discount{}, revenue{}, parts_cost{}, parts_no_cost{}, master_pay{};
    };
    std::map<QDate, Period> by_period;
    QDate last_day;
    std::map<QDate, Period>::iterator current = by_period.end();
    const auto add = [&f](Sum& sum, const report_numbers::Num& n) {
        if (n.big) sum.add(f.value(n));
        else sum.add(n);
    };
    for (const ReportFacts::Closed& c : f.closed) {
        // Orders come by day: the period changes only with the day.
        if (current == by_period.end() || c.date != last_day) {
            const SalesPeriod p = _period(c.date, group);
            current = by_period.try_emplace(p.key, Period{p.title}).first;
            last_day = c.date;
        }
        Period& row = current->second;
        row.orders += 1;
        add(row.works, c.works);
        add(row.parts, c.parts);
        add(row.discount, c.discount);
        add(row.revenue, c.revenue);
        add(row.parts_cost, c.parts_cost);
        add(row.parts_no_cost, c.parts_no_cost);
        add(row.master_pay, c.master_pay);
    }
    SalesReport r;
    r.rows.reserve(by_period.size());
    for (auto& [key, p] : by_period)
        r.rows.push_back(SalesRow{p.title, p.orders, p.works.value(), p.parts.value(), p.discount.value(),
                                  p.revenue.value(), p.parts_cost.value(), p.parts_no_cost.value(),
                                  p.master_pay.value()});
    for (const SalesRow& row : r.rows) r.total.add(row);
    return r;
}

SalesReport sales(const Storage& st, const QDate& first, const QDate& last, const QString& group) {
    return sales_of(*read_facts(st, first, last), group);
}

}  // namespace malvek
