/*
 * Hands out prepared queries over orders and movements for callers to bind and step, and a guard
 * that holds their reads in one transaction.
 */
#include "app/store/storage.h"

namespace malvek {

Statement Storage::closed_order_rows() const {
    return prepare("SELECT id, closed, number FROM orders WHERE status='closed'");
}

Statement Storage::order_document_reader() const { return prepare("SELECT data FROM orders WHERE id=?"); }

Statement Storage::write_off_reader() const {
    return prepare("SELECT qty_milli, cost FROM movements WHERE order_id=? AND type='out'");
}

Statement Storage::journal_slice_reader() const {
    return prepare("SELECT id, order_id, qty_milli, cost, type FROM movements WHERE id > ? ORDER BY id LIMIT ?");
}

long long Storage::last_movement_id() const {
    Statement top = prepare("SELECT max(id) FROM movements");
    return top.step() && !top.is_null(0) ? top.int64(0) : 0;
}

// Within a transaction already open it starts none, as SQLite refuses a second BEGIN, and the
// destructor leaves that one to its owner. Otherwise the reads made during its life see one state.
Storage::Reading::Reading(const Storage& store) : store_(store), began_(!store.in_transaction()) {
    if (began_) store_.exec_script("BEGIN");
}

Storage::Reading::~Reading() {
    if (!began_) return;
    try {
        store_.commit();
    } catch (...) {
        store_.rollback();
    }
}

}  // namespace malvek
