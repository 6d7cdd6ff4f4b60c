#pragma once

// Clients, cars and mechanics kept in the store. The client base fills itself: every saved
// order is linked to the client and car it names (link_order), and the opening of an older
// database links all its orders once.

#include "app/store/crm_keys.h"
#include "app/base/decimal.h"
#include "app/model/master.h"
#include "app/store/storage_base.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace malvek {

struct Order;
class StoredOrders;

// A row of the clients table.
struct ClientRecord {
    long long id = 0;
    QString name;
    QString phone;
    QString phone_norm;
    QString note;
};

// A row of the cars table.
struct CarRecord {
    long long id = 0;
    std::optional<long long> client_id;
    QString plate;
    QString plate_norm;
    QString model;
    QString mileage;
    QString note;
};

// A client in the list with a summary of his cars and orders.
struct ClientRow {
    long long id = 0;
    QString name;
    QString phone;
    QString note;
    std::optional<QString> plates;  // the cars' plates joined by ", "; none without cars
    std::optional<QString> models;  // the cars' models, likewise
    long long visits = 0;           // orders linked, open and closed
    std::optional<long long> last_id;
    Decimal spent;                  // totals of closed orders, unrounded
};

// One order in a client's history.
struct HistoryRow {
    long long id = 0;
    long long number = 0;
    QString date;
    QString car;
    QString plate;
    QString mileage;
    QString status;
    QString works;  // labour line names joined by "; ", blank names left out
    Decimal total;
};

// What writing an order did to its client beyond linking it.
struct LinkOutcome {
    // The phone the client's card had before the order gave it a new one: the car's owner came
    // under his own name with another phone. The old phone is kept as a former key.
    std::optional<QString> replaced_phone;
};

class CrmMixin : public virtual StorageBase {
public:
    // ---- linking orders to clients and cars ----
    // The clients' opening steps: tables, the link columns with the linking of old orders,
    // the same-name clean-up of an older data version. Commits nothing itself. The linking takes
    // the orders' texts from stored when given (the opening's one reading of them).
    void _init_crm(const Progress& progress = {}, StoredOrders* stored = nullptr);
    std::optional<ClientRecord> _client_by_phone(const QString& phone) const;
    std::optional<ClientRecord> _client_by_name(const QString& name, const QString& phone) const;
    long long _new_client(const QString& name, const QString& phone);
    // Finds or creates the order's client and car and writes the row's links; runs inside
    // the caller's transaction. The car passes to the order's client only when the order is the
    // car's newest (by date, then number). What it did is last_link() until the next one.
    void link_order(const Order& order);
    const LinkOutcome& last_link() const { return last_link_; }
    // Links every stored order, oldest first, into link columns that hold none yet (the opening of
    // an older file); no transaction of its own. Reports the orders done.
    void relink_all_orders(const Progress& progress = {}, StoredOrders* stored = nullptr);

    // ---- mechanics ----
    std::vector<Master> masters(bool include_inactive = false) const;
    QStringList master_names() const;
    std::map<QString, Master> master_by_name() const;
    // Every name a mechanic bears or bore before a rename, with the mechanic as he is now: the
    // reports find the pay rule of a labour line by the name it was done under. A former name is
    // its mechanic's even where another bears it now (a file of an earlier version let that be);
    // of two mechanics who bear, or two who bore, one name, the one made later is found, as in
    // master_by_name.
    std::map<QString, Master> master_by_any_name() const;
    // The first name of the list (as replace_masters would store it) that two working mechanics
    // would share, or that a mechanic, working or not, would be given while another bore it
    // before: its row in the list and the refusal's text.
    struct NameClash {
        std::size_t row = 0;
        QString text;
    };
    std::optional<NameClash> master_name_clash(const std::vector<Master>& list) const;
    // The list is the table's whole new state; nobody is deleted, the missing become inactive.
    // A renamed mechanic keeps his old name as a former one. Refuses (UserError) a list with a
    // name clash (master_name_clash). Sets id on every record it inserts.
    void replace_masters(std::vector<Master>& list);

    // ---- client records ----
    std::vector<ClientRow> clients(const QString& query = QString()) const;
    // The first n rows of clients() without a search, read through the orders' and cars' client
    // indexes instead of the whole tables: what a screen shows first.
    std::vector<ClientRow> first_clients(int n) const;
    std::optional<ClientRecord> client(long long client_id) const;
    // The newest car of the plate key, the one linking uses (crm_plate.cpp).
    std::optional<CarRecord> newest_car_of_plate(const QString& plate_key) const;
    void update_client(long long client_id, const QString& name, const QString& phone, const QString& note);
    std::vector<CarRecord> client_cars(long long client_id) const;
    std::vector<HistoryRow> client_history(long long client_id) const;
    // Merges the second client into the first; equal or unknown ids do nothing.
    void merge_clients(long long keep_id, long long other_id);
    // Merges clients of one name key whose phones do not contradict; returns how many went.
    int merge_same_name_clients();

protected:
    CrmMixin();
    ~CrmMixin() override;

private:
    // The statements of linking, prepared once: every save of an order links it.
    struct Links;
    std::unique_ptr<Links> links_;
    LinkOutcome last_link_;
    void _prepare_name_keys();
    // Keeps the phone key and name key that `before` had and the client's new name and phone key
    // no longer give as the client's former keys.
    void _remember_keys(long long client_id, const ClientRecord& before, const QString& name,
                        const QString& phone_key);
    // The former keys of clients merged or edited before they were kept: an order linked to a
    // client with a phone key other than the client's own was left by nothing else.
    void _gather_former_keys();
    // The plates of the cars and bookings an earlier version kept as typed, in their one form (plate_text).
    void _plates_in_form();
};

// The rows of clients() without a search, read a slice at a time so that a window answers
// meanwhile: each step reads for about `budget` (a chunk of rows at least). Nothing may be
// written to the store between the steps; whoever reads compares the store's change stamp
// before and after.
class ClientListReader {
public:
    explicit ClientListReader(const StorageBase& store, int chunk = 1000) : store_(store), chunk_(chunk) {}
    // Whether every row is read.
    bool step(std::chrono::milliseconds budget);
    // Once step has said so: the rows in the list's order.
    std::vector<ClientRow> take();

private:
    // One chunk of the current pass; false when that pass has no rows left.
    bool _chunk();
    const StorageBase& store_;
    int chunk_;
    int pass_ = 0;  // the clients, their cars, their orders
    long long after_ = 0;
    std::vector<ClientRow> rows_;
    std::unordered_map<long long, size_t> at_;
};

}  // namespace malvek
