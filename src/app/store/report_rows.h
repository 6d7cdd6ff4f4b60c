#pragma once

// What the reports read of the store, as rows. Years of orders are read for one report, so the
// texts are not copied: each is the stored UTF-8 bytes, good while the row's callback runs.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace malvek {

class Storage;

// A closed order as the order list keeps it: its id, the number column and the closing date as
// stored (empty for none).
struct ClosedOrderRow {
    long long id = 0;
    long long number = 0;
    std::string_view closed;
};

// One write-off of an order: thousandths taken (negative) or given back, and the unit cost as stored.
struct WriteOffRow {
    long long qty_milli = 0;
    std::string_view cost;
};

// One row of the movement journal as the reports' cost scan reads it.
struct JournalCostRow {
    long long id = 0;
    std::optional<long long> order_id;
    long long qty_milli = 0;
    std::string_view cost;
    std::string_view type;
};

// The reports' readings of one store, its statements prepared once and kept while it lives.
class ReportReader {
public:
    explicit ReportReader(const Storage& store);
    ~ReportReader();
    ReportReader(const ReportReader&) = delete;
    ReportReader& operator=(const ReportReader&) = delete;

    // Every closed order, in the store's order.
    void closed_orders(const std::function<void(const ClosedOrderRow&)>& row) const;
    // The stored document of an order, handed to `read`; false when no row holds the id.
    bool order_document(long long order_id, const std::function<void(std::string_view)>& read);
    // The write-offs of an order.
    void write_offs(long long order_id, const std::function<void(const WriteOffRow&)>& row);
    // Up to `rows` journal rows after the row id `after`, in ascending id; gives how many were read.
    int journal_slice(long long after, int rows, const std::function<void(const JournalCostRow&)>& row) const;
    // The journal's highest row id, 0 for an empty one.
    long long last_movement_id() const;

private:
    struct Statements;
    const Storage& store_;
    std::unique_ptr<Statements> q_;
};

}  // namespace malvek
