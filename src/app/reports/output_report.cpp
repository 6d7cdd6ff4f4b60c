// The workshop output per mechanic: hours, works sum and the pay due on the period's totals.
#include "app/reports/reports.h"

#include "app/base/text.h"
#include "app/reports/report_facts.h"

#include <algorithm>
#include <unordered_map>

namespace malvek {

QString car_and_plate(const WorkDetail& d) { return trim(d.car + u' ' + d.plate); }

std::size_t WorkDetails::size() const { return facts_ ? facts_->works.size() : 0; }

WorkDetail WorkDetails::operator[](std::size_t i) const {
    const ReportFacts& f = *facts_;
    const ReportFacts::Work& w = f.works[i];
    const ReportFacts::Closed& c = f.closed[size_t(w.order)];
    return {c.date,
            c.number,
            c.id,
            f.texts[size_t(w.name)],
            f.texts[size_t(w.master)],
            f.value(w.hours),
            f.value(w.sum),
            f.texts[size_t(c.car)],
            f.texts[size_t(c.plate)]};
}

OutputReport output_of(const std::shared_ptr<const ReportFacts>& facts) {
    const ReportFacts& f = *facts;
    using report_numbers::Sum;
    struct Row {
        Sum hours, works;
        long long lines = 0;
        std::vector<long long> orders;  // as met, one entry per order
    };
    // Performers in order of first appearance.
    std::vector<int> who;
    std::unordered_map<int, Row> rows;
    for (const ReportFacts::Work& w : f.works) {
        auto it = rows.find(w.master);
        if (it == rows.end()) {
            it = rows.emplace(w.master, Row{}).first;
            who.push_back(w.master);
        }
        Row& row = it->second;
        const auto add = [&f](Sum& sum, const report_numbers::Num& n) {
            if (n.big) sum.add(f.value(n));
            else sum.add(n);
        };
        add(row.hours, w.hours);
        add(row.works, w.sum);
        row.lines += 1;
        // An order's lines stand together: its id is met once in a row.
        const long long id = f.closed[size_t(w.order)].id;
        if (row.orders.empty() || row.orders.back() != id) row.orders.push_back(id);
    }

    OutputReport r;
    r.rows.reserve(who.size());
    for (int text : who) {
        Row& row = rows[text];
        MasterRow m{f.texts[size_t(text)], row.hours.value(), row.works.value()};
        m.lines = row.lines;
        std::sort(row.orders.begin(), row.orders.end());
        m.orders = std::set<long long>(row.orders.begin(), row.orders.end());
        if (const auto found = f.masters.find(m.master); found != f.masters.end()) {
            m.pay = found->second.pay(m.works_sum, m.hours);
            m.pay_text = found->second.pay_text();
        }
        r.rows.push_back(std::move(m));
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
    r.details = WorkDetails(facts);
    r.hours = hours;
    r.works_sum = money(works);
    r.pay = money(pay);
    r.orders = static_cast<long long>(f.closed.size());
    return r;
}

OutputReport workshop_output(const Storage& st, const QDate& first, const QDate& last) {
    return output_of(read_facts(st, first, last));
}

}  // namespace malvek
