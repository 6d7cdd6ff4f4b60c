#include "app/store/crm.h"

#include "app/store/crm_keys.h"
#include "app/store/crm_rows.h"
#include "app/store/plain_order.h"
#include "app/model/models.h"
#include "app/base/text.h"

#include <QDate>

#include <sqlite3.h>

#include <algorithm>
#include <compare>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace malvek {

using crm_rows::FORMER_PHONE;
using crm_rows::read_client;

namespace {

const char* const SCHEMA = R"SQL(
CREATE TABLE IF NOT EXISTS masters (
    id        INTEGER PRIMARY KEY AUTOINCREMENT,
    name      TEXT NOT NULL,
    pay_mode  TEXT NOT NULL DEFAULT 'percent',   -- percent: % от суммы работ, hour: ₽ за н/ч
    pay_value TEXT NOT NULL DEFAULT '0',
    active    INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS clients (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    name       TEXT NOT NULL DEFAULT '',
    phone      TEXT NOT NULL DEFAULT '',
    phone_norm TEXT NOT NULL DEFAULT '',
    note       TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS cars (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    client_id  INTEGER REFERENCES clients(id),
    plate      TEXT NOT NULL DEFAULT '',
    plate_norm TEXT NOT NULL DEFAULT '',
    model      TEXT NOT NULL DEFAULT '',
    mileage    TEXT NOT NULL DEFAULT '',
    note       TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS clients_phone ON clients(phone_norm);
CREATE INDEX IF NOT EXISTS cars_plate ON cars(plate_norm);
-- A client's former phone and name keys, left by a merge or an edit of the card: an order that
-- still carries them is linked to that client, not to a new one.
CREATE TABLE IF NOT EXISTS client_keys (
    client_id INTEGER NOT NULL REFERENCES clients(id),
    kind      TEXT NOT NULL,   -- 'phone' or 'name'
    key       TEXT NOT NULL,
    PRIMARY KEY (kind, key, client_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS client_keys_client ON client_keys(client_id);
-- The names a mechanic bore before he was renamed: labour lines keep the name they were done
-- under, and the reports find his pay rule by it.
CREATE TABLE IF NOT EXISTS master_former_names (
    master_id INTEGER NOT NULL REFERENCES masters(id),
    name      TEXT NOT NULL,
    PRIMARY KEY (name, master_id)
) WITHOUT ROWID;
)SQL";

// A client's orders and cars are looked up by client: the list's summary, the history and
// every merge would otherwise read the whole orders table (whose added columns lie behind
// the JSON text) once per client. status and total ride along so the sum of closed orders
// is read from the index alone.
// A car's orders are looked up, with their dates and numbers, whenever one of them is written:
// only its newest order moves the car to its client.
const char* const CLIENT_INDEXES = R"SQL(
CREATE INDEX IF NOT EXISTS orders_client ON orders(client_id, status, total);
CREATE INDEX IF NOT EXISTS cars_client ON cars(client_id);
CREATE INDEX IF NOT EXISTS orders_car ON orders(car_id, date, number);
)SQL";

// Name keys of the clients, kept on this connection only (nothing is added to the file):
// the name search then goes through an index instead of reading every client. Triggers keep
// it in step with every write, and it rolls back with the transaction that wrote it.
const char* const NAME_KEYS = R"SQL(
CREATE TEMP TABLE IF NOT EXISTS crm_name_keys (
    client_id INTEGER PRIMARY KEY,
    name_key  TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS temp.crm_name_keys_key ON crm_name_keys(name_key, client_id);
CREATE TEMP TRIGGER IF NOT EXISTS crm_name_keys_ins AFTER INSERT ON clients BEGIN
    INSERT OR REPLACE INTO crm_name_keys VALUES (new.id, crm_name_key(new.name));
END;
CREATE TEMP TRIGGER IF NOT EXISTS crm_name_keys_upd AFTER UPDATE OF id, name ON clients BEGIN
    DELETE FROM crm_name_keys WHERE client_id = old.id;
    INSERT OR REPLACE INTO crm_name_keys VALUES (new.id, crm_name_key(new.name));
END;
CREATE TEMP TRIGGER IF NOT EXISTS crm_name_keys_del AFTER DELETE ON clients BEGIN
    DELETE FROM crm_name_keys WHERE client_id = old.id;
END;
DELETE FROM crm_name_keys;
INSERT INTO crm_name_keys SELECT id, crm_name_key(name) FROM clients;
)SQL";

const char* const CRM_VERSION_KEY = "_crm";
// 2: clients of one name merged; 3: former keys gathered from the orders of merged and edited clients;
// 4: the plates of cars and bookings in their one form.
const long long CRM_VERSION = 4;

void sql_name_key(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    const QByteArray key = norm_name(text ? QString::fromUtf8(text, size) : QString()).toUtf8();
    sqlite3_result_text(ctx, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

// Where an order stands among a car's orders: by date, then number, then id (the one saved later).
// A date that cannot be read stands before every other.
struct OrderPlace {
    long long day = 0;  // yyyymmdd
    long long number = 0;
    long long id = 0;
    auto operator<=>(const OrderPlace&) const = default;
};

long long day_of(const QString& date) {
    const QString t = trim(date);
    // The program writes dd.MM.yyyy: read without a date parser, which every order of a large
    // database would otherwise go through when it is linked.
    if (t.size() == 10 && t[2] == u'.' && t[5] == u'.') {
        long long v[3] = {0, 0, 0};
        bool digits = true;
        const int at[3][2] = {{6, 4}, {3, 2}, {0, 2}};
        for (int k = 0; k < 3 && digits; ++k)
            for (int i = at[k][0]; i < at[k][0] + at[k][1]; ++i) {
                if (t[i] < u'0' || t[i] > u'9') digits = false;
                v[k] = v[k] * 10 + (t[i].unicode() - u'0');
            }
        if (digits) return QDate(int(v[0]), int(v[1]), int(v[2])).isValid() ? v[0] * 10000 + v[1] * 100 + v[2] : 0;
    }
    const QDate d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    return d.isValid() ? d.year() * 10000LL + d.month() * 100 + d.day() : 0;
}

OrderPlace place_of(const Order& order) {
    return {day_of(order.date), order.number, order.db_id.value_or(std::numeric_limits<long long>::max())};
}

// A statement prepared on first use and reused after that: the linking of a whole database
// runs the same few statements for every order.
class LazyStatement {
public:
    LazyStatement(sqlite3* db, const char* sql) : db_(db), sql_(sql) {}
    Statement& operator()() {
        if (!st_) st_.emplace(db_, sql_);
        else st_->reset();
        return *st_;
    }

private:
    sqlite3* db_;
    const char* sql_;
    std::optional<Statement> st_;
};

// The clients and cars as linking leaves them, kept in memory while many orders are linked in
// one go: each order then costs no lookups, and each car's row is written once, at the end.
// Every write of the linking goes through it, and nothing else reads the two tables meanwhile.
struct LinkingCache {
    struct Car {
        std::optional<long long> client_id;
        QString plate, model, mileage;
        bool changed = false;
    };
    std::unordered_map<long long, ClientRecord> clients;
    std::unordered_map<QString, long long> first_by_phone;            // phone key: lowest id
    std::unordered_map<QString, std::vector<long long>> by_name_key;  // name key: ascending ids
    std::map<long long, Car> cars;
    std::unordered_map<QString, long long> last_by_plate;  // plate key: highest id
    std::unordered_map<QString, long long> former_phone;              // former phone key: lowest id
    std::unordered_map<QString, std::vector<long long>> former_name;  // former name key: ascending ids
    std::unordered_map<long long, OrderPlace> newest_of_car;          // car: its newest order linked

    // A client read or made, in ascending id.
    void add_client(const ClientRecord& c) {
        clients[c.id] = c;
        if (!c.phone_norm.isEmpty()) first_by_phone.try_emplace(c.phone_norm, c.id);
        if (const QString key = norm_name(c.name); !key.isEmpty()) by_name_key[key].push_back(c.id);
    }
    // The same fill of empty details as the statement that writes it.
    void fill(long long id, const QString& name, const QString& phone, const QString& phone_key) {
        ClientRecord& c = clients.at(id);
        if (c.name.isEmpty() && !name.isEmpty()) {
            c.name = name;
            if (const QString key = norm_name(name); !key.isEmpty()) {
                std::vector<long long>& ids = by_name_key[key];
                ids.insert(std::lower_bound(ids.begin(), ids.end(), id), id);
            }
        }
        if (c.phone.isEmpty()) c.phone = phone;
        if (c.phone_norm.isEmpty() && !phone_key.isEmpty()) {
            c.phone_norm = phone_key;
            auto [it, added] = first_by_phone.try_emplace(phone_key, id);
            if (!added && id < it->second) it->second = id;
        }
    }
    // The client's card takes a new phone; the old key becomes a former one. Rare enough for the
    // old key's first holder to be looked for anew among all clients.
    void new_phone(long long id, const QString& phone, const QString& phone_key) {
        ClientRecord& c = clients.at(id);
        const QString old_key = c.phone_norm;
        auto [former, fresh] = former_phone.try_emplace(old_key, id);
        if (!fresh && id < former->second) former->second = id;
        c.phone = phone;
        c.phone_norm = phone_key;
        auto [it, added] = first_by_phone.try_emplace(phone_key, id);
        if (!added && id < it->second) it->second = id;
        if (const auto first = first_by_phone.find(old_key); first != first_by_phone.end() && first->second == id) {
            std::optional<long long> next;
            for (const auto& [other, record] : clients)
                if (record.phone_norm == old_key && (!next || other < *next)) next = other;
            if (next) first->second = *next;
            else first_by_phone.erase(first);
        }
    }
};

// The matching and writing of one order's client and car.
class Linker {
public:
    explicit Linker(sqlite3* db) : db_(db) {}

    // From here on the clients and cars are looked up in memory; finish() writes what is left.
    // With no order linked yet there are no places of cars' orders to read: that reading goes
    // through every order row.
    void keep_in_memory(bool orders_linked) {
        cache_.emplace();
        Statement clients(db_, "SELECT * FROM clients ORDER BY id");
        while (clients.step()) cache_->add_client(read_client(clients));
        Statement cars(db_, "SELECT id, client_id, plate, plate_norm, model, mileage FROM cars ORDER BY id");
        while (cars.step()) {
            cache_->cars[cars.int64(0)] = {cars.opt_int64(1), cars.text(2), cars.text(4), cars.text(5)};
            cache_->last_by_plate[cars.text(3)] = cars.int64(0);
        }
        Statement former(db_, "SELECT kind, key, client_id FROM client_keys ORDER BY client_id");
        while (former.step()) {
            if (former.text(0) == QLatin1String(FORMER_PHONE))
                cache_->former_phone.try_emplace(former.text(1), former.int64(2));
            else
                cache_->former_name[former.text(1)].push_back(former.int64(2));
        }
        if (!orders_linked) return;
        Statement linked(db_, "SELECT car_id, date, number, id FROM orders WHERE car_id IS NOT NULL");
        while (linked.step()) {
            const OrderPlace at{day_of(linked.text(1)), linked.opt_int64(2).value_or(0), linked.int64(3)};
            auto [it, added] = cache_->newest_of_car.try_emplace(linked.int64(0), at);
            if (!added && it->second < at) it->second = at;
        }
    }

    void finish() {
        if (!cache_) return;
        Statement write(db_, "UPDATE cars SET client_id = ?, plate = ?, model = ?, mileage = ? WHERE id = ?");
        for (const auto& [id, car] : cache_->cars) {
            if (!car.changed) continue;
            write.bind_all(car.client_id, car.plate, car.model, car.mileage, id);
            write.exec();
        }
        cache_.reset();
    }

    // A client's own phone key first, then the former keys of every client.
    std::optional<ClientRecord> by_phone(const QString& phone) {
        const QString key = norm_phone(phone);
        if (code_points(key) < 5) return std::nullopt;
        if (cache_) {
            for (const auto* index : {&cache_->first_by_phone, &cache_->former_phone}) {
                const auto it = index->find(key);
                if (it != index->end()) return cache_->clients.at(it->second);
            }
            return std::nullopt;
        }
        if (auto own = first_client(by_phone_().bind_all(key))) return own;
        return first_client(former_phone_().bind_all(key));
    }

    // Likewise: the clients' own name keys first, then the former ones.
    std::optional<ClientRecord> by_name(const QString& name, const QString& phone) {
        const QString key = norm_name(name);
        if (key.isEmpty()) return std::nullopt;
        const QString phone_key = norm_phone(phone);
        if (cache_) {
            for (const auto* index : {&cache_->by_name_key, &cache_->former_name}) {
                const auto group = index->find(key);
                if (group == index->end()) continue;
                for (long long id : group->second) {
                    const ClientRecord& c = cache_->clients.at(id);
                    if (phone_key.isEmpty() || c.phone_norm.isEmpty() || c.phone_norm == phone_key) return c;
                }
            }
            return std::nullopt;
        }
        if (auto own = first_client(by_name_().bind_all(key, phone_key))) return own;
        return first_client(former_name_().bind_all(key, phone_key));
    }

    long long create(const QString& name, const QString& phone) {
        new_client_().bind_all(trim(name), trim(phone), norm_phone(phone)).exec();
        const long long id = sqlite3_last_insert_rowid(db_);
        if (cache_) cache_->add_client(ClientRecord{id, trim(name), trim(phone), norm_phone(phone), QString()});
        return id;
    }

    // The phone the client's card had, when the order gave it a new one.
    std::optional<QString> link(const Order& order) {
        const QString plate_key = norm_plate(order.plate_vin);
        const QString name = trim(order.client);
        const QString phone = trim(order.phone);
        const QString phone_key = norm_phone(phone);
        if (plate_key.isEmpty() && phone_key.isEmpty()) return std::nullopt;

        std::optional<long long> car_id;
        std::optional<ClientRecord> owner;
        if (!plate_key.isEmpty()) {
            std::optional<long long> owner_id;
            car_id = car_by_key(plate_key, owner_id);
            if (car_id && owner_id && *owner_id != 0) owner = client_by_id(*owner_id);
        }
        const OrderPlace place = place_of(order);
        // An older order of the car is linked to its own client but leaves the car, its owner and
        // its texts as its newest order left them: a car sold stays sold.
        const bool newest = !car_id || is_newest(*car_id, place);

        // A known car brought with another phone than its owner's has been sold, unless the owner
        // brought it himself (the same name): then his card takes the new phone.
        std::optional<QString> replaced;
        if (owner && !phone_key.isEmpty() && !owner->phone_norm.isEmpty() && owner->phone_norm != phone_key) {
            const QString name_key = norm_name(name);
            if (name_key.isEmpty() || name_key != norm_name(owner->name)) {
                owner.reset();
            } else if (newest) {
                replaced = owner->phone;
                new_phone_().bind_all(phone, phone_key, owner->id).exec();
                keep_former_phone_().bind_all(owner->id, owner->phone_norm).exec();
                if (cache_) cache_->new_phone(owner->id, phone, phone_key);
                owner->phone = phone;
                owner->phone_norm = phone_key;
            }
        }

        ClientRecord client;
        if (owner) client = *owner;
        else if (auto found = by_phone(phone)) client = *found;
        else if (auto named = by_name(name, phone)) client = *named;
        else client = ClientRecord{create(name, phone), name, phone, phone_key, QString()};

        const bool fills = (client.name.isEmpty() && !name.isEmpty()) || (client.phone.isEmpty() && !phone.isEmpty()) ||
                           (client.phone_norm.isEmpty() && !phone_key.isEmpty());
        if (fills) {
            fill_client_().bind_all(name, phone, phone_key, client.id).exec();
            if (cache_) cache_->fill(client.id, name, phone, phone_key);
        }

        if (!plate_key.isEmpty()) {
            const QString plate = plate_text(order.plate_vin);
            const QString model = trim(order.car);
            const QString mileage = trim(order.mileage);
            if (car_id && !newest) {
                // linked below, the car left as it is
            } else if (car_id && cache_) {
                LinkingCache::Car& car = cache_->cars.at(*car_id);
                car.client_id = client.id;
                car.plate = plate;
                if (!model.isEmpty()) car.model = model;
                if (!mileage.isEmpty()) car.mileage = mileage;
                car.changed = true;
            } else if (car_id) {
                update_car_().bind_all(client.id, plate, model, mileage, *car_id).exec();
            } else {
                insert_car_().bind_all(client.id, plate, plate_key, model, mileage).exec();
                car_id = sqlite3_last_insert_rowid(db_);
                if (cache_) {
                    cache_->cars[*car_id] = {client.id, plate, model, mileage};
                    cache_->last_by_plate[plate_key] = *car_id;
                }
            }
            if (cache_) {
                auto [it, added] = cache_->newest_of_car.try_emplace(*car_id, place);
                if (!added && it->second < place) it->second = place;
            }
        }
        if (order.db_id) link_row_().bind_all(client.id, car_id, *order.db_id).exec();
        return replaced;
    }

private:
    static std::optional<ClientRecord> first_client(Statement& st) {
        std::optional<ClientRecord> out;
        if (st.step()) out = read_client(st);
        st.reset();
        return out;
    }

    // The newest car of the plate key and its owner's id, if any.
    std::optional<long long> car_by_key(const QString& plate_key, std::optional<long long>& owner_id) {
        if (cache_) {
            const auto it = cache_->last_by_plate.find(plate_key);
            if (it == cache_->last_by_plate.end()) return std::nullopt;
            owner_id = cache_->cars.at(it->second).client_id;
            return it->second;
        }
        Statement& st = car_by_key_().bind_all(plate_key);
        std::optional<long long> id;
        if (st.step()) {
            id = st.int64(0);
            owner_id = st.opt_int64(1);
        }
        st.reset();
        return id;
    }

    // Whether no other order linked to the car stands after this place.
    bool is_newest(long long car_id, const OrderPlace& place) {
        if (cache_) {
            const auto it = cache_->newest_of_car.find(car_id);
            return it == cache_->newest_of_car.end() || !(place < it->second);
        }
        Statement& st = car_orders_().bind_all(car_id, place.id);
        bool newest = true;
        while (newest && st.step())
            newest = !(place < OrderPlace{day_of(st.text(0)), st.opt_int64(1).value_or(0), st.int64(2)});
        st.reset();
        return newest;
    }

    std::optional<ClientRecord> client_by_id(long long id) {
        if (cache_) {
            const auto it = cache_->clients.find(id);
            if (it == cache_->clients.end()) return std::nullopt;
            return it->second;
        }
        return first_client(client_by_id_().bind_all(id));
    }

    sqlite3* db_;
    std::optional<LinkingCache> cache_;
    LazyStatement by_phone_{db_, "SELECT * FROM clients WHERE phone_norm=? ORDER BY id LIMIT 1"};
    LazyStatement by_name_{db_,
                    "SELECT c.* FROM temp.crm_name_keys k JOIN clients c ON c.id = k.client_id "
                    "WHERE k.name_key = ?1 AND (?2 = '' OR c.phone_norm = '' OR c.phone_norm = ?2) "
                    "ORDER BY k.client_id LIMIT 1"};
    LazyStatement former_phone_{db_,
                         "SELECT c.* FROM client_keys k JOIN clients c ON c.id = k.client_id "
                         "WHERE k.kind = 'phone' AND k.key = ? ORDER BY k.client_id LIMIT 1"};
    LazyStatement former_name_{db_,
                        "SELECT c.* FROM client_keys k JOIN clients c ON c.id = k.client_id "
                        "WHERE k.kind = 'name' AND k.key = ?1 AND (?2 = '' OR c.phone_norm = '' OR c.phone_norm = ?2) "
                        "ORDER BY k.client_id LIMIT 1"};
    LazyStatement new_client_{db_, "INSERT INTO clients (name, phone, phone_norm) VALUES (?, ?, ?)"};
    LazyStatement client_by_id_{db_, "SELECT * FROM clients WHERE id=?"};
    LazyStatement car_by_key_{db_, "SELECT id, client_id FROM cars WHERE plate_norm=? ORDER BY id DESC LIMIT 1"};
    LazyStatement fill_client_{db_,
                        "UPDATE clients SET name = CASE WHEN name = '' THEN ?1 ELSE name END, "
                        "phone = CASE WHEN phone = '' THEN ?2 ELSE phone END, "
                        "phone_norm = CASE WHEN phone_norm = '' THEN ?3 ELSE phone_norm END WHERE id = ?4"};
    LazyStatement update_car_{db_,
                       "UPDATE cars SET client_id = ?1, plate = ?2, "
                       "model = CASE WHEN ?3 = '' THEN model ELSE ?3 END, "
                       "mileage = CASE WHEN ?4 = '' THEN mileage ELSE ?4 END WHERE id = ?5 "
                       // A car as it was is not written again: saving an order writes no more than it changes.
                       "AND NOT (client_id IS ?1 AND plate IS ?2 AND (?3 = '' OR model IS ?3) AND (?4 = '' OR mileage IS ?4))"};
    LazyStatement insert_car_{db_, "INSERT INTO cars (client_id, plate, plate_norm, model, mileage) VALUES (?, ?, ?, ?, ?)"};
    LazyStatement car_orders_{db_, "SELECT date, number, id FROM orders WHERE car_id = ?1 AND id <> ?2"};
    LazyStatement new_phone_{db_, "UPDATE clients SET phone = ?1, phone_norm = ?2 WHERE id = ?3"};
    LazyStatement keep_former_phone_{db_, "INSERT OR IGNORE INTO client_keys (client_id, kind, key) VALUES (?, 'phone', ?)"};
    LazyStatement link_row_{db_, "UPDATE orders SET client_id = ?1, car_id = ?2 WHERE id = ?3 "
                          "AND (client_id IS NOT ?1 OR car_id IS NOT ?2)"};
};

}  // namespace

struct CrmMixin::Links {
    explicit Links(sqlite3* db) : linker(db) {}
    Linker linker;
};

CrmMixin::CrmMixin() = default;
CrmMixin::~CrmMixin() = default;

// ---------------------------------------------------------------- opening

void CrmMixin::_prepare_name_keys() {
    check_sqlite(db, sqlite3_create_function_v2(db, "crm_name_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                sql_name_key, nullptr, nullptr, nullptr));
    exec_script(NAME_KEYS);
}

void CrmMixin::_init_crm(const Progress& progress, StoredOrders* stored) {
    exec_script(SCHEMA);
    _prepare_name_keys();

    bool linked = false;
    {
        Statement st = prepare("SELECT 1 FROM pragma_table_info('orders') WHERE name = 'client_id'");
        linked = st.step();
    }
    if (!linked) {
        // The new columns and the linking land together or not at all: were the columns to stay
        // after a linking cut short, no later opening would ever link those orders.
        if (!in_transaction()) exec_script("BEGIN");
        exec_script("ALTER TABLE orders ADD COLUMN client_id INTEGER");
        exec_script("ALTER TABLE orders ADD COLUMN car_id INTEGER");
        // Linking writes every order row once: with the default page cache the pages spill to
        // the journal and are read back over and over. The cache is back to its size after.
        const QByteArray cache = [this] {
            Statement st = prepare("PRAGMA cache_size");
            return QByteArray::number(st.step() ? st.int64(0) : -2000);
        }();
        exec_script("PRAGMA cache_size = -131072");
        relink_all_orders(progress, stored);
        // Made while the cache still holds the pages the linking wrote: each index reads the link
        // columns, which lie behind every order's text, and the default cache reads them all again.
        exec_script(CLIENT_INDEXES);
        exec_script(("PRAGMA cache_size = " + cache).constData());
    }
    exec_script(CLIENT_INDEXES);

    std::optional<long long> version;
    {
        Statement st = prepare("SELECT value FROM settings WHERE key = ?");
        st.bind_all(QString::fromLatin1(CRM_VERSION_KEY));
        if (st.step()) version = int_of_text(st.text(0));
    }
    if (!version || *version < CRM_VERSION) {
        if (!version || *version < 2) merge_same_name_clients();
        // Orders linked just now contradict none of their clients: only cards merged or edited
        // by the user leave former keys to find.
        if (linked) _gather_former_keys();
        if (!version || *version < 4) _plates_in_form();
        exec("INSERT OR REPLACE INTO settings VALUES (?, ?)", QString::fromLatin1(CRM_VERSION_KEY),
             QString::number(CRM_VERSION));
    }
}

void CrmMixin::_plates_in_form() {
    for (const char* table : {"cars", "appointments"}) {
        std::vector<std::pair<long long, QString>> changed;
        {
            Statement st = prepare(std::string("SELECT id, plate FROM ") + table);
            while (st.step()) {
                const QString plate = st.text(1);
                if (QString kept = plate_text(plate); kept != plate) changed.emplace_back(st.int64(0), std::move(kept));
            }
        }
        const std::string update = std::string("UPDATE ") + table + " SET plate = ? WHERE id = ?";
        for (const auto& [id, plate] : changed) exec(update, plate, id);
    }
}

// ---------------------------------------------------------------- linking

std::optional<ClientRecord> CrmMixin::_client_by_phone(const QString& phone) const {
    return Linker(db).by_phone(phone);
}

std::optional<ClientRecord> CrmMixin::_client_by_name(const QString& name, const QString& phone) const {
    return Linker(db).by_name(name, phone);
}

long long CrmMixin::_new_client(const QString& name, const QString& phone) { return Linker(db).create(name, phone); }

void CrmMixin::link_order(const Order& order) {
    if (!links_) links_ = std::make_unique<Links>(db);
    last_link_ = LinkOutcome{links_->linker.link(order)};
}

void CrmMixin::relink_all_orders(const Progress& progress, StoredOrders* stored) {
    // The orders are read a slice at a time and each slice is linked before the next is read:
    // linking rewrites every order row, and its pages are then still in the cache. Building each
    // order of a large database in full would take many times longer: an order of the plain form
    // gives its five texts straight from its stored text, any other is loaded.
    std::optional<StoredOrders> own;
    if (!stored) stored = &own.emplace(*this);
    const int total = [this] {
        Statement n = prepare("SELECT count(*) FROM orders");
        return n.step() ? static_cast<int>(n.int64(0)) : 0;
    }();
    if (progress) progress(0, total);
    Statement data = prepare("SELECT data FROM orders WHERE id = ?");
    Linker linker(db);
    linker.keep_in_memory(false);
    for (size_t done = 0; done < static_cast<size_t>(total);) {
        if (done == stored->kept().size() && stored->read_more() == 0) break;
        const StoredOrder& r = stored->kept()[done];
        if (r.plain) {
            Order o;
            o.client = r.plain->client;
            o.phone = r.plain->phone;
            o.car = r.plain->car;
            o.plate_vin = r.plain->plate_vin;
            o.mileage = r.plain->mileage;
            o.date = r.date;
            o.number = r.number;
            o.db_id = r.id;
            linker.link(o);
        } else {
            // Its place among the car's orders by the columns, as every other order's is read.
            Order o = crm_rows::load_order(data, r.id);
            o.date = r.date;
            o.number = r.number;
            linker.link(o);
        }
        ++done;
        if (progress && (done % 500 == 0 || done == static_cast<size_t>(total))) progress(static_cast<int>(done), total);
    }
    linker.finish();
}

}  // namespace malvek
