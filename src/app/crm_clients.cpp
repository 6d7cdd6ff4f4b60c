/*
 * Reads and edits the clients of the store: the searchable list with its sums, one client's
 * record, cars and order history, and the merging of duplicates. The reading methods prepare their
 * own statements and hand back copies, while edits run inside a WriteScope that ends with commit.
 * Search, update and merge all depend on the keys from norm_phone, norm_plate and norm_name, so a
 * change in those functions must be matched by the stored phone_norm values.
 */
#include "app/crm.h"

#include "app/crm_rows.h"
#include "app/models.h"
#include "app/money.h"
#include "app/text.h"

#include <unordered_map>

namespace malvek {

using crm_rows::code_points;
using crm_rows::read_car;
using crm_rows::read_client;

namespace {

// The line break goes in only when both notes have text, so merging never adds a blank line.
QString join_notes(const QString& a, const QString& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return a + QChar('\n') + b;
}

}  // namespace

// Loads every client and filters in memory, because the phone, plate and lower-case comparisons
// use the program's own key functions. An empty query keeps everyone.
std::vector<ClientRow> CrmMixin::clients(const QString& query) const {
    std::vector<ClientRow> rows;
    {
        // Subqueries keep one row per client, where joining both cars and orders would multiply
        // the rows. last_id is NULL for a client without orders; SQLite ranks NULL lowest, so
        // these come last, newest client first.
        Statement st = prepare(
            "SELECT c.id, c.name, c.phone, c.note, "
            "(SELECT group_concat(plate, ', ') FROM cars WHERE client_id = c.id) AS plates, "
            "(SELECT group_concat(model, ', ') FROM cars WHERE client_id = c.id) AS models, "
            "(SELECT count(*) FROM orders WHERE client_id = c.id) AS visits, "
            "(SELECT max(id) FROM orders WHERE client_id = c.id) AS last_id "
            "FROM clients c ORDER BY last_id DESC, c.id DESC");
        while (st.step()) {
            ClientRow r;
            r.id = st.int64(0);
            r.name = st.text(1);
            r.phone = st.text(2);
            r.note = st.text(3);
            if (!st.is_null(4)) r.plates = st.text(4);
            if (!st.is_null(5)) r.models = st.text(5);
            r.visits = st.int64(6);
            r.last_id = st.opt_int64(7);
            rows.push_back(std::move(r));
        }
    }
    // Only closed orders count as spent, although visits counts orders of any status. Totals are
    // read as text and added as Decimal, which keeps the sum out of floating point.
    std::unordered_map<long long, Decimal> spent;
    {
        Statement st = prepare("SELECT client_id, total FROM orders WHERE status = 'closed'");
        while (st.step()) {
            if (st.is_null(0)) continue;
            Decimal& sum = spent[st.int64(0)];
            sum = sum + D(st.text(1));
        }
    }
    const QString text_key = trim(query).toLower();
    const QString plate_key = norm_plate(query);
    const QString phone_key = norm_phone(query);
    // One or two digits would match far too many phones, so the phone test needs at least three.
    const bool phone_search = code_points(phone_key) >= 3;

    std::vector<ClientRow> out;
    for (ClientRow& r : rows) {
        if (auto it = spent.find(r.id); it != spent.end()) r.spent = it->second;
        // The plates arrive as one list such as "A, B". norm_plate drops the blanks but keeps the
        // comma, so a key without a comma cannot match across two neighbouring plates. The
        // emptiness test matters because every string contains the empty one.
        const bool keep = text_key.isEmpty() || r.name.toLower().contains(text_key) ||
                          r.models.value_or(QString()).toLower().contains(text_key) ||
                          (!plate_key.isEmpty() && norm_plate(r.plates.value_or(QString())).contains(plate_key)) ||
                          (phone_search && norm_phone(r.phone).contains(phone_key));
        if (keep) out.push_back(std::move(r));
    }
    return out;
}

std::optional<ClientRecord> CrmMixin::client(long long client_id) const {
    Statement st = prepare("SELECT * FROM clients WHERE id = ?");
    st.bind_all(client_id);
    if (!st.step()) return std::nullopt;
    return read_client(st);
}

// phone_norm is rewritten together with phone, since the search for duplicates compares the stored
// key and not the phone itself.
void CrmMixin::update_client(long long client_id, const QString& name, const QString& phone, const QString& note) {
    WriteScope scope(db);
    exec("UPDATE clients SET name = ?, phone = ?, phone_norm = ?, note = ? WHERE id = ?", trim(name), trim(phone),
         norm_phone(phone), trim(note), client_id);
    scope.commit();
}

std::vector<CarRecord> CrmMixin::client_cars(long long client_id) const {
    Statement st = prepare("SELECT * FROM cars WHERE client_id = ? ORDER BY id DESC");
    st.bind_all(client_id);
    std::vector<CarRecord> out;
    while (st.step()) out.push_back(read_car(st));
    return out;
}

// Collects the ids first and then loads the orders one at a time through a single reused
// statement. The total is computed from the loaded order, not taken from the total column that
// clients() sums.
std::vector<HistoryRow> CrmMixin::client_history(long long client_id) const {
    std::vector<long long> ids;
    {
        Statement st = prepare("SELECT id FROM orders WHERE client_id = ? ORDER BY id DESC");
        st.bind_all(client_id);
        while (st.step()) ids.push_back(st.int64(0));
    }
    Statement data = prepare("SELECT data FROM orders WHERE id = ?");
    std::vector<HistoryRow> out;
    out.reserve(ids.size());
    for (long long id : ids) {
        const Order o = crm_rows::load_order(data, id);
        HistoryRow h;
        h.id = id;
        h.number = o.number;
        h.date = o.date;
        h.car = o.car;
        h.plate = o.plate_vin;
        h.mileage = o.mileage;
        h.status = o.status;
        QStringList works;
        for (const auto& w : o.works) {
            // Blank work lines are left out, as they would show up as empty pieces between the
            // semicolons.
            if (!trim(w.name).isEmpty()) works.append(w.name);
        }
        h.works = works.join(QStringLiteral("; "));
        h.total = o.total();
        out.push_back(std::move(h));
    }
    return out;
}

// Both records are read before anything is written, because the surviving row is built from the
// two. Cars and orders move to keep_id before the other client is deleted, so none is left
// pointing at a missing row. Equal ids must return early: the final DELETE would otherwise remove
// the client being kept.
void CrmMixin::merge_clients(long long keep_id, long long other_id) {
    if (keep_id == other_id) return;
    const std::optional<ClientRecord> keep = client(keep_id);
    const std::optional<ClientRecord> other = client(other_id);
    if (!keep || !other) return;
    WriteScope scope(db);
    exec("UPDATE cars SET client_id = ? WHERE client_id = ?", keep_id, other_id);
    exec("UPDATE orders SET client_id = ? WHERE client_id = ?", keep_id, other_id);
    exec("UPDATE clients SET name = ?, phone = ?, phone_norm = ?, note = ? WHERE id = ?",
         keep->name.isEmpty() ? other->name : keep->name, keep->phone.isEmpty() ? other->phone : keep->phone,
         keep->phone_norm.isEmpty() ? other->phone_norm : keep->phone_norm, join_notes(keep->note, other->note),
         keep_id);
    exec("DELETE FROM clients WHERE id = ?", other_id);
    scope.commit();
}

// The lowest id of a name survives. Two different non-empty phone keys block a merge, an empty one
// does not. With ids 1 (no phone), 2 (phone A) and 3 (phone B), client 1 absorbs 2, takes over A
// and then refuses 3, so the result is 1.
int CrmMixin::merge_same_name_clients() {
    struct Alive {
        QString name_key;
        QString phone_norm;
        bool alive = true;
    };
    std::vector<long long> order;
    std::unordered_map<long long, Alive> alive;
    // Clients of one name key, ascending id.
    std::unordered_map<QString, std::vector<long long>> groups;
    {
        Statement st = prepare("SELECT id, name, phone_norm FROM clients ORDER BY id");
        while (st.step()) {
            const long long id = st.int64(0);
            Alive a{norm_name(st.text(1)), st.text(2)};
            order.push_back(id);
            if (!a.name_key.isEmpty()) groups[a.name_key].push_back(id);
            alive.emplace(id, std::move(a));
        }
    }
    // A candidate below the keeper never qualifies: when it was the keeper itself it had
    // already refused this one, for a phone key it keeps for good. So only later ids are tried.
    int count = 0;
    for (long long keeper_id : order) {
        Alive& keeper = alive.at(keeper_id);
        if (!keeper.alive || keeper.name_key.isEmpty()) continue;
        for (long long cand_id : groups.at(keeper.name_key)) {
            if (cand_id <= keeper_id) continue;
            Alive& cand = alive.at(cand_id);
            if (!cand.alive) continue;
            if (!keeper.phone_norm.isEmpty() && !cand.phone_norm.isEmpty() && keeper.phone_norm != cand.phone_norm)
                continue;
            merge_clients(keeper_id, cand_id);
            // Mirrors what merge_clients has just stored, so later candidates are compared with
            // the adopted phone.
            if (keeper.phone_norm.isEmpty()) keeper.phone_norm = cand.phone_norm;
            cand.alive = false;
            ++count;
        }
    }
    return count;
}

}  // namespace malvek
