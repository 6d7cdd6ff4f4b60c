#pragma once

// What the two reports need of the closed orders of a period, read once and kept compact, so that
// years of orders are aggregated while they are read (one order's text at a time) and both
// reports, any grouping and any mechanic's works come from one reading.

#include "app/model/master.h"
#include "app/reports/report_numbers.h"
#include "app/reports/reports.h"

#include <QDate>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace malvek {

class Storage;

struct ReportFacts {
    using Num = report_numbers::Num;

    // A closed order: its day and number, and its sums as the sales report counts them.
    struct Closed {
        QDate date;
        long long number = 0;
        long long id = 0;
        int car = 0;    // texts[car]
        int plate = 0;  // texts[plate]
        Num works, parts, discount, revenue, parts_cost, parts_no_cost, master_pay;
    };
    // A work line the output report counts (its name is not blank).
    struct Work {
        int order = 0;   // closed[order]
        int name = 0;    // texts[name]: the line's name as stored
        int master = 0;  // texts[master]: the performer by the name he bears now, NO_MASTER for none
        Num hours;       // norm hours times quantity
        Num sum;         // the line's total
    };

    ReportPeriod period;
    std::map<QString, Master> masters;  // by every name borne now or before, those no longer working included
    std::vector<Closed> closed;         // by closing date, then number
    std::vector<Work> works;            // by order as in `closed`, then line order
    std::vector<QString> texts;
    std::vector<Decimal> big;           // the values too large for a Num

    Decimal value(const Num& n) const { return n.big ? big[n.coef] : report_numbers::decimal_of(n); }
};

// The store's change stamp of what the reports read (orders, write-offs, mechanics): reports read
// at the same stamp are the same reports.
long long reports_stamp(const Storage& st);

// Reads the facts of a period a slice at a time, so that a long period leaves the event loop
// room between slices. Every slice first checks that the tables it reads are as they were at the
// start; when they changed, the reading starts again. Reads only; the store's connection is used
// between slices by whoever else needs it.
class FactsReader {
public:
    // Up to `lookups` orders the write-offs are looked up order by order; beyond, the journal is
    // read once.
    FactsReader(const Storage& st, const QDate& first, const QDate& last, int lookups = 15000);
    ~FactsReader();
    FactsReader(const FactsReader&) = delete;
    FactsReader& operator=(const FactsReader&) = delete;

    // Reads on for about `budget` (at least one order); true once everything is read.
    bool step(std::chrono::milliseconds budget);
    // How far the reading has come, in steps of an order's reading: done of total.
    int done() const;
    int total() const;
    // The facts, once step said true.
    std::shared_ptr<const ReportFacts> result() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The whole reading at once.
std::shared_ptr<const ReportFacts> read_facts(const Storage& st, const QDate& first, const QDate& last);

// The output report of the facts, counted a slice at a time, so that years of works leave the
// event loop room between slices.
class OutputCounter {
public:
    explicit OutputCounter(std::shared_ptr<const ReportFacts> facts);
    ~OutputCounter();
    OutputCounter(const OutputCounter&) = delete;
    OutputCounter& operator=(const OutputCounter&) = delete;

    // Counts on for about `budget` (at least a few works); true once every work is counted.
    bool step(std::chrono::milliseconds budget);
    // The report, once step said true.
    OutputReport result();

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The two reports from the facts.
OutputReport output_of(const std::shared_ptr<const ReportFacts>& facts);
SalesReport sales_of(const ReportFacts& facts, const QString& group);

}  // namespace malvek
