/*
 * Builds the client list with its summaries, searches it, and carries client cards through edits
 * and merges. The list can be read whole, in slices or as its first n rows, and all three ways
 * share add_car, add_order and listed_before, so a row gets the same contents and place in each.
 * An edit or merge passes the old card to _remember_keys, which stores the displaced phone and
 * name keys in client_keys; clients() looks there when the query reads as a phone. The old card
 * must therefore be read before the first write.
 */
#include "app/store/crm.h"

#include "app/store/crm_rows.h"
#include "app/model/models.h"
#include "app/base/money.h"
#include "app/base/text.h"

#include <sqlite3.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace malvek {

using crm_rows::FORMER_NAME;
using crm_rows::FORMER_PHONE;
using crm_rows::read_car;
using crm_rows::read_client;

namespace {

// A car of the client's, in the cars' order.
void add_car(ClientRow& r, const QString& plate, const QString& model) {
    // Plates and models are set and extended together, so testing one is enough. A car with a
    // blank plate or model still adds its empty entry, which keeps the two lists in step.
    if (r.plates) {
        *r.plates += QStringLiteral(", ") + plate;
        *r.models += QStringLiteral(", ") + model;
    } else {
        r.plates = plate;
        r.models = model;
    }
}

// An order of the client's, from the statement's columns id, status and total at `col`.
void add_order(ClientRow& r, Statement& st, int col) {
    sqlite3_stmt* raw = st.handle();
    // Counted before the status is looked at: an open order raises the visits and may be the
    // latest, but adds nothing to the spent sum.
    ++r.visits;
    const long long id = st.int64(col);
    // The callers deliver orders in different sequences, so the highest id is kept, not the last
    // one seen.
    if (!r.last_id || *r.last_id < id) r.last_id = id;
    const auto* status = reinterpret_cast<const char*>(sqlite3_column_text(raw, col + 1));
    // The status is compared as raw bytes, which spares a QString for every order in the table. A
    // NULL status counts as not closed.
    if (!status || std::string_view(status, size_t(sqlite3_column_bytes(raw, col + 1))) != "closed") return;
    const auto* total = reinterpret_cast<const char*>(sqlite3_column_text(raw, col + 2));
    // A NULL total gives an empty view of length 0. The view points into SQLite's own buffer and
    // holds only until the statement moves on.
    const std::string_view bytes(total ? total : "", size_t(sqlite3_column_bytes(raw, col + 2)));
    // Text the decimal syntax reads as it stands is what as_decimal makes of it too.
    const std::optional<Decimal> plain = Decimal::parse(bytes);
    r.spent = r.spent + (plain ? *plain : as_decimal(QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))));
}

// The list's order: the latest visit first, then the newest card.
bool listed_before(const ClientRow& a, const ClientRow& b) {
    // With last orders 9 and 7 the client of 9 comes first; a client without orders comes after
    // both. Two clients without orders fall through to the card id, which is unique, so no two
    // rows tie.
    if (a.last_id != b.last_id) return !b.last_id || (a.last_id && *a.last_id > *b.last_id);
    return a.id > b.id;
}

// The first note stays on top, and an empty side adds no stray line break.
QString join_notes(const QString& a, const QString& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return a + QChar('\n') + b;
}

}  // namespace

std::vector<ClientRow> CrmMixin::clients(const QString& query) const {
    // The summary is gathered in three passes over the tables and their client indexes, which
    // is several times quicker than four correlated subqueries per client.
    std::vector<ClientRow> rows;
    // Client id to position in rows. The later passes find their row through it, so rows must keep
    // its order until they are done.
    std::unordered_map<long long, size_t> at;
    {
        Statement count = prepare("SELECT count(*) FROM clients");
        count.step();
        rows.reserve(size_t(count.int64(0)));
        at.reserve(rows.capacity());
        Statement st = prepare("SELECT id, name, phone, note FROM clients");
        while (st.step()) {
            ClientRow r;
            r.id = st.int64(0);
            r.name = st.text(1);
            r.phone = st.text(2);
            r.note = st.text(3);
            at.emplace(r.id, rows.size());
            rows.push_back(std::move(r));
        }
    }
    {
        // The sort by car id within a client fixes the order of the joined plates; the other two
        // readers add cars in the same order.
        Statement st = prepare("SELECT client_id, plate, model FROM cars WHERE client_id IS NOT NULL "
                               "ORDER BY client_id, id");
        while (st.step()) {
            const auto it = at.find(st.int64(0));
            // A car linked to an id that has no card is passed over.
            if (it == at.end()) continue;
            add_car(rows[it->second], st.text(1), st.text(2));
        }
    }
    {
        // No sort is needed here: add_order only counts, sums and takes a maximum.
        Statement st = prepare("SELECT client_id, id, status, total FROM orders WHERE client_id IS NOT NULL");
        while (st.step()) {
            const auto it = at.find(st.int64(0));
            if (it != at.end()) add_order(rows[it->second], st, 1);
        }
    }
    // Rows are large (a decimal each): sort their positions, move each row once.
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&rows](size_t x, size_t y) { return listed_before(rows[x], rows[y]); });

    const QString text_key = search_text(trim(query));
    const QString plate_key = norm_plate(query);
    const QString phone_key = phone_search_key(query);
    // Null, not merely empty, marks a query that is no phone. Without this test an empty key would
    // be contained in every phone and keep all clients.
    const bool phone_search = !phone_key.isNull();
    // A phone the card no longer has still finds it, as it finds the orders that carry it.
    std::unordered_map<long long, QStringList> former_phones;
    if (phone_search) {
        Statement st = prepare("SELECT client_id, key FROM client_keys WHERE kind = ?");
        st.bind_all(FORMER_PHONE);
        while (st.step()) former_phones[st.int64(0)] << st.text(1);
    }
    // Part of a former phone is enough, just as for the phone now on the card.
    const auto former_phone_found = [&](long long id) {
        const auto it = former_phones.find(id);
        if (it == former_phones.end()) return false;
        for (const QString& key : it->second)
            if (key.contains(phone_key)) return true;
        return false;
    };

    std::vector<ClientRow> out;
    out.reserve(text_key.isEmpty() ? rows.size() : 0);
    for (size_t i : order) {
        ClientRow& r = rows[i];
        // Blank query text keeps every row. The plate test needs its own guard, since every string
        // contains an empty key. norm_plate drops the spaces of the joined plates but leaves the
        // commas, so "А123ВС77, В456ОР99" is searched as "А123ВС77,В456ОР99" and a query of "77В4"
        // does not match across two cars.
        const bool keep = text_key.isEmpty() || search_text(r.name).contains(text_key) ||
                          search_text(r.models.value_or(QString())).contains(text_key) ||
                          (!plate_key.isEmpty() && norm_plate(r.plates.value_or(QString())).contains(plate_key)) ||
                          (phone_search && (norm_phone(r.phone).contains(phone_key) || former_phone_found(r.id)));
        if (keep) out.push_back(std::move(r));
    }
    return out;
}

// Each call resumes after the last id read instead of keeping a statement open between steps. Only
// an empty read ends a pass, so a table of exactly 1000 rows with the default chunk takes two
// calls.
bool ClientListReader::_chunk() {
    int n = 0;
    if (pass_ == 0) {
        Statement st = store_.prepare("SELECT id, name, phone, note FROM clients WHERE id > ? ORDER BY id LIMIT ?");
        st.bind_all(after_, chunk_);
        while (st.step()) {
            ClientRow r;
            r.id = after_ = st.int64(0);
            r.name = st.text(1);
            r.phone = st.text(2);
            r.note = st.text(3);
            at_.emplace(r.id, rows_.size());
            rows_.push_back(std::move(r));
            ++n;
        }
    } else if (pass_ == 1) {
        // By the cars' ids: each client's cars come in their order, as clients() lists them.
        Statement st = store_.prepare("SELECT id, client_id, plate, model FROM cars WHERE client_id IS NOT NULL "
                                      "AND id > ? ORDER BY id LIMIT ?");
        st.bind_all(after_, chunk_);
        while (st.step()) {
            // The position and the count advance even for a car whose client is not in the list.
            // Otherwise a chunk made up of such cars would look like the end of the pass.
            after_ = st.int64(0);
            ++n;
            if (const auto it = at_.find(st.int64(1)); it != at_.end()) add_car(rows_[it->second], st.text(2), st.text(3));
        }
    } else {
        Statement st = store_.prepare("SELECT client_id, id, status, total FROM orders WHERE client_id IS NOT NULL "
                                      "AND id > ? ORDER BY id LIMIT ?");
        // Orders create no rows of their own, and a chunk of them is four times larger: up to 4000
        // by default.
        st.bind_all(after_, chunk_ * 4);
        while (st.step()) {
            after_ = st.int64(1);
            ++n;
            if (const auto it = at_.find(st.int64(0)); it != at_.end()) add_order(rows_[it->second], st, 1);
        }
    }
    return n > 0;
}

// The clock is looked at only between chunks, so even a zero budget makes progress and a step may
// overrun by one chunk. With a zero budget, 1500 clients take three calls for the first pass: 1000
// rows, 500 rows, then the empty read.
bool ClientListReader::step(std::chrono::milliseconds budget) {
    const auto until = std::chrono::steady_clock::now() + budget;
    do {
        if (pass_ > 2) return true;
        if (!_chunk()) {
            ++pass_;
            // The next pass reads another table, whose ids start from the beginning again.
            after_ = 0;
        }
    } while (std::chrono::steady_clock::now() < until);
    return pass_ > 2;
}

// Empties the reader without restarting it: the pass stays past the end, so a further step answers
// true at once and a second take gives an empty list.
std::vector<ClientRow> ClientListReader::take() {
    std::vector<size_t> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [this](size_t x, size_t y) { return listed_before(rows_[x], rows_[y]); });
    std::vector<ClientRow> out;
    out.reserve(rows_.size());
    for (size_t i : order) out.push_back(std::move(rows_[i]));
    rows_.clear();
    at_.clear();
    return out;
}

std::vector<ClientRow> CrmMixin::first_clients(int n) const {
    // Newest orders first: a client is met first at its latest visit, so the clients come in the
    // list's order. Only a small database runs out of orders before n clients.
    std::vector<long long> ids;
    {
        // Orders 9, 8 and 7 of clients 2, 5 and 2 give the clients 2, 5. The join leaves out
        // orders whose client has no card, which would otherwise use up places among the n.
        Statement st = prepare("SELECT o.client_id FROM orders o JOIN clients c ON c.id = o.client_id ORDER BY o.id DESC");
        std::unordered_set<long long> seen;
        while (int(ids.size()) < n && st.step())
            if (seen.insert(st.int64(0)).second) ids.push_back(st.int64(0));
    }
    if (int(ids.size()) < n) {
        // The remaining places go to clients without orders, newest card first. The inner NULL
        // filter is essential: one NULL in the list would make NOT IN true for no client.
        Statement st = prepare("SELECT id FROM clients WHERE id NOT IN (SELECT client_id FROM orders WHERE client_id "
                               "IS NOT NULL) ORDER BY id DESC LIMIT ?");
        // The test above keeps this limit positive; SQLite takes a negative LIMIT as no limit.
        st.bind_all(n - int(ids.size()));
        while (st.step()) ids.push_back(st.int64(0));
    }
    std::vector<ClientRow> rows;
    Statement card = prepare("SELECT id, name, phone, note FROM clients WHERE id = ?");
    Statement cars = prepare("SELECT plate, model FROM cars WHERE client_id = ? ORDER BY id");
    Statement orders = prepare("SELECT id, status, total FROM orders WHERE client_id = ?");
    for (long long id : ids) {
        card.bind_all(id);
        if (!card.step()) continue;
        ClientRow r;
        r.id = id;
        r.name = card.text(1);
        r.phone = card.text(2);
        r.note = card.text(3);
        // SQLite accepts new bindings only on a statement that has been reset, and these three are
        // reused for the next client.
        card.reset();
        cars.bind_all(id);
        while (cars.step()) add_car(r, cars.text(0), cars.text(1));
        cars.reset();
        orders.bind_all(id);
        while (orders.step()) add_order(r, orders, 0);
        orders.reset();
        rows.push_back(std::move(r));
    }
    // The ids already arrive in this order; sorting by listed_before ties the result to the same
    // rule as clients().
    std::stable_sort(rows.begin(), rows.end(), listed_before);
    return rows;
}

std::optional<ClientRecord> CrmMixin::client(long long client_id) const {
    Statement st = prepare("SELECT * FROM clients WHERE id = ?");
    st.bind_all(client_id);
    if (!st.step()) return std::nullopt;
    return read_client(st);
}

void CrmMixin::update_client(long long client_id, const QString& name, const QString& phone, const QString& note) {
    // Read before the update, which overwrites the phone and name whose keys may have to be kept.
    const std::optional<ClientRecord> before = client(client_id);
    WriteScope scope(db);
    exec("UPDATE clients SET name = ?, phone = ?, phone_norm = ?, note = ? WHERE id = ?", trim(name), trim(phone),
         norm_phone(phone), trim(note), client_id);
    // Must directly follow the update, before another write changes the count. SQLite counts
    // matched rows, so saving a card with nothing altered is not taken for a missing one. The
    // throw leaves the scope uncommitted.
    if (changes() == 0)
        throw RowMissing(QStringLiteral("Карточка клиента не найдена в базе: её удалили или объединили с другой. "
                                        "Изменения не записаны."));
    if (before) _remember_keys(client_id, *before, trim(name), norm_phone(phone));
    scope.commit();
}

void CrmMixin::_remember_keys(long long client_id, const ClientRecord& before, const QString& name,
                              const QString& phone_key) {
    Statement keep = prepare("INSERT OR IGNORE INTO client_keys (client_id, kind, key) VALUES (?, ?, ?)");
    // Keys are compared, not the text as typed, so respacing a phone or changing the case of a
    // name leaves no former key. A phone that is cleared does leave one, as the new key is then
    // empty.
    if (!before.phone_norm.isEmpty() && before.phone_norm != phone_key) {
        keep.bind_all(client_id, FORMER_PHONE, before.phone_norm);
        keep.exec();
    }
    const QString name_key = norm_name(before.name);
    if (!name_key.isEmpty() && name_key != norm_name(name)) {
        keep.bind_all(client_id, FORMER_NAME, name_key);
        keep.exec();
    }
}

void CrmMixin::_gather_former_keys() {
    struct Former {
        long long client_id;
        const char* kind;
        QString key;
    };
    // The findings are collected first and written once the reading statement is gone, so the
    // table joins are not read while keys are being inserted.
    std::vector<Former> found;
    {
        Statement st = prepare("SELECT o.client_id, o.client, o.phone, c.name, c.phone_norm FROM orders o "
                               "JOIN clients c ON c.id = o.client_id WHERE o.phone <> '' AND c.phone_norm <> ''");
        while (st.step()) {
            const QString phone_key = norm_phone(st.text(2));
            // An order with the client's own phone key is skipped whole, its name included: a
            // different name alone is no sign of a former card.
            if (phone_key.isEmpty() || phone_key == st.text(4)) continue;
            found.push_back({st.int64(0), FORMER_PHONE, phone_key});
            const QString name_key = norm_name(st.text(1));
            if (!name_key.isEmpty() && name_key != norm_name(st.text(3)))
                found.push_back({st.int64(0), FORMER_NAME, name_key});
        }
    }
    Statement keep = prepare("INSERT OR IGNORE INTO client_keys (client_id, kind, key) VALUES (?, ?, ?)");
    // Several orders often yield the same key; OR IGNORE lets the repeats pass.
    for (const Former& f : found) {
        keep.bind_all(f.client_id, f.kind, f.key);
        keep.exec();
    }
}

std::vector<CarRecord> CrmMixin::client_cars(long long client_id) const {
    // Newest car first, the reverse of the joined plates in the client list.
    Statement st = prepare("SELECT * FROM cars WHERE client_id = ? ORDER BY id DESC");
    st.bind_all(client_id);
    std::vector<CarRecord> out;
    while (st.step()) out.push_back(read_car(st));
    return out;
}

std::vector<HistoryRow> CrmMixin::client_history(long long client_id) const {
    std::vector<long long> ids;
    {
        Statement st = prepare("SELECT id FROM orders WHERE client_id = ? ORDER BY id DESC");
        st.bind_all(client_id);
        while (st.step()) ids.push_back(st.int64(0));
    }
    // The history is filled from the stored order itself, loaded one at a time through this one
    // statement, not from the table's separate columns.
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
            if (!trim(w.name).isEmpty()) works.append(w.name);
        }
        h.works = works.join(QStringLiteral("; "));
        h.total = o.total();
        out.push_back(std::move(h));
    }
    return out;
}

void CrmMixin::merge_clients(long long keep_id, long long other_id) {
    // Without this the steps below would move everything onto the same card and then delete it.
    if (keep_id == other_id) return;
    const std::optional<ClientRecord> keep = client(keep_id);
    const std::optional<ClientRecord> other = client(other_id);
    if (!keep || !other) return;
    // The first client's values win and the second fills what is empty. A keeper "Иван" without a
    // phone thus gains the phone of the second client but stays "Иван".
    const QString name = keep->name.isEmpty() ? other->name : keep->name;
    const QString phone_norm = keep->phone_norm.isEmpty() ? other->phone_norm : keep->phone_norm;
    WriteScope scope(db);
    // Cars and orders move before the second card goes, so no link is left pointing at a deleted
    // client.
    exec("UPDATE cars SET client_id = ? WHERE client_id = ?", keep_id, other_id);
    exec("UPDATE orders SET client_id = ? WHERE client_id = ?", keep_id, other_id);
    exec("UPDATE clients SET name = ?, phone = ?, phone_norm = ?, note = ? WHERE id = ?", name,
         keep->phone.isEmpty() ? other->phone : keep->phone, phone_norm, join_notes(keep->note, other->note),
         keep_id);
    // The second client's keys, and the former keys it had, now name the first.
    exec("INSERT OR IGNORE INTO client_keys (client_id, kind, key) SELECT ?, kind, key FROM client_keys "
         "WHERE client_id = ?",
         keep_id, other_id);
    // The keys are copied and then deleted, not updated in place, because both clients may hold
    // the same key.
    exec("DELETE FROM client_keys WHERE client_id = ?", other_id);
    // The second card is compared with the merged values: a phone the keeper took over is its
    // current one and is not stored as former, while a differing name key is.
    _remember_keys(keep_id, *other, name, phone_norm);
    exec("DELETE FROM clients WHERE id = ?", other_id);
    scope.commit();
}

int CrmMixin::merge_same_name_clients() {
    struct Alive {
        QString name_key;
        QString phone_norm;
        bool alive = true;
    };
    // Ascending ids, so the oldest card of a name is the one that stays.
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
        // The blank name has to be ruled out before groups.at, which throws for a key without a
        // group.
        if (!keeper.alive || keeper.name_key.isEmpty()) continue;
        for (long long cand_id : groups.at(keeper.name_key)) {
            if (cand_id <= keeper_id) continue;
            Alive& cand = alive.at(cand_id);
            if (!cand.alive) continue;
            // Three cards of one name with no phone, phone A and phone B: the first takes the
            // second and its phone A, then refuses the third, which stays a card of its own.
            if (!keeper.phone_norm.isEmpty() && !cand.phone_norm.isEmpty() && keeper.phone_norm != cand.phone_norm)
                continue;
            merge_clients(keeper_id, cand_id);
            // Repeats in memory what merge_clients wrote to the card; with the old empty key the
            // keeper would go on to accept a contradicting phone.
            if (keeper.phone_norm.isEmpty()) keeper.phone_norm = cand.phone_norm;
            // A merged card is gone from the table, so it must serve neither as keeper nor as
            // candidate again.
            cand.alive = false;
            ++count;
        }
    }
    return count;
}

}  // namespace malvek
