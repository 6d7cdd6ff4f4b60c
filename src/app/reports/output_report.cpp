// The workshop output per mechanic: hours, works sum and the pay due on the period's totals.
#include "app/reports/reports.h"

#include "app/base/text.h"
#include "app/reports/report_facts.h"

#include <algorithm>
#include <unordered_map>

namespace malvek {

// The trim removes the joining space when the car or the plate is empty.
QString car_and_plate(const WorkDetail& d) { return trim(d.car + u' ' + d.plate); }

std::size_t WorkDetails::size() const { return facts_ ? facts_->works.size() : 0; }

// Builds the row on demand, since a work keeps only indexes into the facts' orders and texts. The
// facts are not checked here: i must be below size(), which is 0 without facts.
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

struct OutputCounter::State {
    using Sum = report_numbers::Sum;
    struct Row {
        Sum hours, works;
        long long lines = 0;
        std::vector<long long> orders;  // as met, one entry per order
    };
    std::shared_ptr<const ReportFacts> facts;
    size_t next = 0;  // the next work to count
    // Performers in order of first appearance.
    std::vector<int> who;
    // Keyed by the index of the performer's text, which can stand for the name because the facts
    // keep equal texts once.
    std::unordered_map<int, Row> rows;

    void count(const ReportFacts::Work& w) {
        const ReportFacts& f = *facts;
        auto it = rows.find(w.master);
        if (it == rows.end()) {
            it = rows.emplace(w.master, Row{}).first;
            who.push_back(w.master);
        }
        Row& row = it->second;
        const auto add = [&f](Sum& sum, const report_numbers::Num& n) {
            // A big number holds an index into the facts' list of decimals, not its own digits, so
            // it has to be fetched with value(); added directly, the index would be summed.
            if (n.big) sum.add(f.value(n));
            else sum.add(n);
        };
        add(row.hours, w.hours);
        add(row.works, w.sum);
        row.lines += 1;
        // An order's lines stand together: its id is met once in a row.
        const long long id = f.closed[size_t(w.order)].id;
        // The check is made per performer: when the lines of one order alternate between two
        // mechanics, each of them still gets the order once.
        if (row.orders.empty() || row.orders.back() != id) row.orders.push_back(id);
    }
};

OutputCounter::OutputCounter(std::shared_ptr<const ReportFacts> facts) : s_(std::make_unique<State>()) {
    s_->facts = std::move(facts);
}

OutputCounter::~OutputCounter() = default;

// Counts on from where the last call stopped and returns true once no work is left. At least one
// run is counted even with a zero budget, so repeated calls always finish: 5000 works take at most
// three.
bool OutputCounter::step(std::chrono::milliseconds budget) {
    State& s = *s_;
    const std::vector<ReportFacts::Work>& works = s.facts->works;
    const auto until = std::chrono::steady_clock::now() + budget;
    // The clock is read once per run of works: counting one takes far less than reading it.
    constexpr size_t RUN = 2048;
    while (s.next < works.size()) {
        const size_t end = std::min(works.size(), s.next + RUN);
        for (; s.next < end; ++s.next) s.count(works[s.next]);
        if (std::chrono::steady_clock::now() >= until) break;
    }
    return s.next == works.size();
}

// Meant for after step() has returned true; earlier, the rows cover only the works counted so far.
OutputReport OutputCounter::result() {
    State& s = *s_;
    const ReportFacts& f = *s.facts;
    OutputReport r;
    r.rows.reserve(s.who.size());
    for (int text : s.who) {
        State::Row& row = s.rows[text];
        MasterRow m{f.texts[size_t(text)], row.hours.value(), row.works.value()};
        m.lines = row.lines;
        // Sorted first because a set is built from a sorted range in linear time.
        std::sort(row.orders.begin(), row.orders.end());
        m.orders = std::set<long long>(row.orders.begin(), row.orders.end());
        if (const auto found = f.masters.find(m.master); found != f.masters.end()) {
            // Worked out once from the performer's totals, whereas the facts' master_pay is added
            // up work by work, so the two may differ by rounding.
            m.pay = found->second.pay(m.works_sum, m.hours);
            m.pay_text = found->second.pay_text();
        }
        r.rows.push_back(std::move(m));
    }
    std::stable_sort(r.rows.begin(), r.rows.end(), [](const MasterRow& a, const MasterRow& b) {
        const bool a_none = a.master == NO_MASTER, b_none = b.master == NO_MASTER;
        // Works without a mechanic go last whatever their sum. The others follow by falling sum,
        // and equal sums keep the order of first appearance.
        if (a_none != b_none) return b_none;
        return a.works_sum > b.works_sum;
    });
    Decimal hours = Z, works = Z, pay = Z;
    for (const MasterRow& row : r.rows) {
        hours += row.hours;
        works += row.works_sum;
        pay += row.pay;
    }
    r.details = WorkDetails(s.facts);
    r.hours = hours;
    r.works_sum = money(works);
    r.pay = money(pay);
    // Every closed order of the period counts once, even one without works or one shared by two
    // mechanics, so this need not equal the sum over the rows.
    r.orders = static_cast<long long>(f.closed.size());
    return r;
}

OutputReport output_of(const std::shared_ptr<const ReportFacts>& facts) {
    OutputCounter c(facts);
    while (!c.step(std::chrono::hours(1))) {
    }
    return c.result();
}

OutputReport workshop_output(const Storage& st, const QDate& first, const QDate& last) {
    return output_of(read_facts(st, first, last));
}

}  // namespace malvek
