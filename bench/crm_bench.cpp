// The client store on a large workshop database: the client list with and without a search,
// the busiest client's history, linking an order on a save, and the one-time opening of a
// database from before client linking (linking of all 50,000 orders, then the same-name merge).
#include "app/model/models.h"
#include "app/base/money.h"
#include "app/store/storage.h"
#include "support/bigdb.h"
#include "tests/support/storage_probe.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <unordered_map>

using namespace malvek;

namespace {

// This program's own copy: merging and linking write into it.
Storage& linked_store() {
    static Storage store(bench::working_copy(bench::cached_big_db(), QStringLiteral("crm-bench.db")));
    return store;
}

void BM_open_older_database(benchmark::State& state) {
    const QString older = bench::unlinked_big_db();
    QString copy;
    for (auto _ : state) {
        state.PauseTiming();
        copy = bench::working_copy(older, QStringLiteral("crm_opening.db"));
        state.ResumeTiming();
        Storage s(copy);
        benchmark::DoNotOptimize(raw(s).db());
    }
    Storage s(copy);
    Statement st = raw(s).prepare("SELECT (SELECT count(*) FROM clients), (SELECT count(*) FROM cars), "
                             "(SELECT count(*) FROM orders WHERE client_id IS NOT NULL)");
    st.step();
    state.counters["clients"] = double(st.int64(0));
    state.counters["cars"] = double(st.int64(1));
    state.counters["linked"] = double(st.int64(2));
}
BENCHMARK(BM_open_older_database)->Unit(benchmark::kMillisecond)->Iterations(3);

// The least that opening it must do: read every order's plain columns and its stored text (the
// mileage the car takes lies only there) and write its two links, in one transaction (a client
// per phone, a car per plate), in the page cache the program links in: with the default one the
// rows written spill to the journal and are read back, which no linking needs to do.
void BM_open_older_database_Bare(benchmark::State& state) {
    const QString older = bench::unlinked_big_db();
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray copy = bench::working_copy(older, QStringLiteral("crm_opening_bare.db")).toUtf8();
        sqlite3* db = nullptr;
        sqlite3_open_v2(copy.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // A file made by an earlier version rebuilds its part-line index on every update of an
        // order row; the program replaces that trigger when it opens the file.
        sqlite3_exec(db, "DROP TRIGGER IF EXISTS order_part_items_upd", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db,
                     "PRAGMA cache_size = -131072; BEGIN; ALTER TABLE orders ADD COLUMN client_id INTEGER; "
                     "ALTER TABLE orders ADD COLUMN car_id INTEGER",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, client, phone, car, plate, data FROM orders ORDER BY id", -1, &read, nullptr);
        sqlite3_stmt* write = nullptr;
        sqlite3_prepare_v2(db, "UPDATE orders SET client_id = ?, car_id = ? WHERE id = ?", -1, &write, nullptr);
        std::unordered_map<std::string, long long> clients, cars;
        while (sqlite3_step(read) == SQLITE_ROW) {
            auto key = [&](int col) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(read, col))); };
            const long long client = clients.emplace(key(2), clients.size() + 1).first->second;
            const long long car = cars.emplace(key(4), cars.size() + 1).first->second;
            benchmark::DoNotOptimize(key(1));
            benchmark::DoNotOptimize(key(3));
            benchmark::DoNotOptimize(sqlite3_column_text(read, 5));
            sqlite3_bind_int64(write, 1, client);
            sqlite3_bind_int64(write, 2, car);
            sqlite3_bind_int64(write, 3, sqlite3_column_int64(read, 0));
            sqlite3_step(write);
            sqlite3_reset(write);
        }
        sqlite3_finalize(read);
        sqlite3_finalize(write);
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError("not written");
        sqlite3_close(db);
        state.counters["clients"] = double(clients.size());
        state.counters["cars"] = double(cars.size());
    }
}
BENCHMARK(BM_open_older_database_Bare)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_clients_all(benchmark::State& state) {
    Storage& s = linked_store();
    size_t n = 0;
    for (auto _ : state) n = s.clients().size();
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_clients_all)->Unit(benchmark::kMillisecond);

void BM_clients_phone_query(benchmark::State& state) {
    Storage& s = linked_store();
    size_t n = 0;
    for (auto _ : state) n = s.clients(QStringLiteral("912")).size();
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_clients_phone_query)->Unit(benchmark::kMillisecond);

void BM_clients_name_query(benchmark::State& state) {
    Storage& s = linked_store();
    size_t n = 0;
    for (auto _ : state) n = s.clients(QStringLiteral("иван")).size();
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_clients_name_query)->Unit(benchmark::kMillisecond);

long long busiest_client(Storage& s) {
    Statement st = raw(s).prepare("SELECT client_id FROM orders WHERE client_id IS NOT NULL GROUP BY client_id "
                             "ORDER BY count(*) DESC LIMIT 1");
    st.step();
    return st.int64(0);
}

void BM_client_history_busiest(benchmark::State& state) {
    Storage& s = linked_store();
    const long long id = busiest_client(s);
    size_t n = 0;
    for (auto _ : state) n = s.client_history(id).size();
    state.counters["orders"] = double(n);
}
BENCHMARK(BM_client_history_busiest)->Unit(benchmark::kMillisecond);

// Linking runs inside the save's transaction; rolled back here so every round sees the same data.
void link_round(benchmark::State& state, Order o) {
    Storage& s = linked_store();
    for (auto _ : state) {
        s.link_order(o);
        state.PauseTiming();
        raw(s).rollback();
        state.ResumeTiming();
    }
}

void BM_link_order_known_client(benchmark::State& state) {
    Storage& s = linked_store();
    Statement st = raw(s).prepare("SELECT data, id FROM orders WHERE client_id IS NOT NULL ORDER BY id DESC LIMIT 1");
    st.step();
    link_round(state, Order::from_json(st.text(0), st.int64(1)));
}
BENCHMARK(BM_link_order_known_client)->Unit(benchmark::kMicrosecond);

void BM_link_order_new_client(benchmark::State& state) {
    Storage& s = linked_store();
    Statement st = raw(s).prepare("SELECT data, id FROM orders ORDER BY id DESC LIMIT 1");
    st.step();
    Order o = Order::from_json(st.text(0), st.int64(1));
    // A new plate and phone, and a name nobody has: every search misses.
    o.client = QStringLiteral("Совсем Новый Клиент");
    o.phone = QStringLiteral("+7 999 111-22-33");
    o.plate_vin = QStringLiteral("Х999ХХ99");
    link_round(state, o);
}
BENCHMARK(BM_link_order_new_client)->Unit(benchmark::kMicrosecond);

void BM_merge_same_name_clients(benchmark::State& state) {
    Storage& s = linked_store();
    for (auto _ : state) benchmark::DoNotOptimize(s.merge_same_name_clients());
}
BENCHMARK(BM_merge_same_name_clients)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
