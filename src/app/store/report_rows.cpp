/*
 * Runs the reports' queries and hands each row to a callback, with texts as views into SQLite's
 * own memory. The two per-order queries are prepared at first use and kept, since they run once
 * for each order asked about; the others prepare a statement per call. Storage::Reading puts a
 * transaction around a series of such calls, so that they see one state of the data.
 */
#include "app/store/report_rows.h"

#include "app/store/storage.h"

#include <sqlite3.h>

namespace malvek {

namespace {

// The view holds until the statement's next step or reset. NULL gives an empty view.
std::string_view bytes(const Statement& q, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(q.handle(), col));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(q.handle(), col))) : std::string_view();
}

}  // namespace

struct ReportReader::Statements {
    std::optional<Statement> document, write_offs;
};

ReportReader::ReportReader(const Storage& store) : store_(store), q_(std::make_unique<Statements>()) {}

// Defined here, where Statements is complete, because unique_ptr needs the full type to delete it.
ReportReader::~ReportReader() = default;

void ReportReader::closed_orders(const std::function<void(const ClosedOrderRow&)>& row) const {
    Statement q = store_.prepare("SELECT id, closed, number FROM orders WHERE status='closed'");
    while (q.step()) row(ClosedOrderRow{q.int64(0), q.int64(2), bytes(q, 1)});
}

bool ReportReader::order_document(long long order_id, const std::function<void(std::string_view)>& read) {
    if (!q_->document) q_->document.emplace(store_.prepare("SELECT data FROM orders WHERE id=?"));
    Statement& q = *q_->document;
    q.bind(1, order_id);
    // Reset whatever the callback does, so that the statement holds no read past the call.
    struct Reset {
        Statement& q;
        ~Reset() { q.reset(); }
    } reset{q};
    if (!q.step()) return false;
    read(bytes(q, 0));
    return true;
}

// The callback must not call write_offs on the same reader: both calls would share this one
// statement.
void ReportReader::write_offs(long long order_id, const std::function<void(const WriteOffRow&)>& row) {
    if (!q_->write_offs)
        q_->write_offs.emplace(store_.prepare("SELECT qty_milli, cost FROM movements WHERE order_id=? AND type='out'"));
    Statement& q = *q_->write_offs;
    q.bind(1, order_id);
    struct Reset {
        Statement& q;
        ~Reset() { q.reset(); }
    } reset{q};
    while (q.step()) row(WriteOffRow{q.int64(0), bytes(q, 1)});
}

// To walk the journal, pass the last row's id as the next `after`. With 500 rows a call, 1200
// movements come as 500, 500 and 200, and a count below `rows` marks the end.
int ReportReader::journal_slice(long long after, int rows,
                                const std::function<void(const JournalCostRow&)>& row) const {
    Statement q = store_.prepare("SELECT id, order_id, qty_milli, cost, type FROM movements WHERE id > ? ORDER BY id LIMIT ?");
    q.bind_all(after, rows);
    int read = 0;
    while (q.step()) {
        ++read;
        row(JournalCostRow{q.int64(0), q.opt_int64(1), q.int64(2), bytes(q, 3), bytes(q, 4)});
    }
    return read;
}

long long ReportReader::last_movement_id() const {
    Statement top = store_.prepare("SELECT max(id) FROM movements");
    // max() over an empty table still gives one row, holding NULL, hence the second test.
    return top.step() && !top.is_null(0) ? top.int64(0) : 0;
}

// Inside a transaction already open it starts nothing and later ends nothing, so readings may
// nest.
Storage::Reading::Reading(const Storage& store) : store_(store), began_(!store.in_transaction()) {
    if (began_) store_.exec_script("BEGIN");
}

Storage::Reading::~Reading() {
    if (!began_) return;
    try {
        // A failed commit is caught, since an exception must not leave a destructor, and rolled
        // back so the transaction does not stay open.
        store_.commit();
    } catch (...) {
        store_.rollback();
    }
}

}  // namespace malvek
