// The store's everyday operations on a large workshop database, each beside the bare SQL it
// is built on (sqlite3 calls only, no JSON and no records).
#include <benchmark/benchmark.h>

#include "app/base/money.h"
#include "app/store/storage.h"
#include "support/bigdb.h"
#include "tests/support/storage_probe.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>

#include <memory>

using namespace malvek;
using namespace malvek::bench;

namespace {

// This program's copy of the shared database: even an opening may write (a missing index, a table).
const QString& big() {
    // Static, so the shared database is copied once per process. The opening benchmarks work on
    // this file itself, while store() takes a further copy of it.
    static const QString path = working_copy(cached_big_db(), QStringLiteral("storage-bench-open.db"));
    return path;
}

// One store on a working copy, shared by the benchmarks (writes go to the copy).
Storage& store() {
    // Made on the first call, which also makes big() if nobody has asked for it yet. The second
    // file name keeps the rows written by the saving benchmarks out of the file that BM_Open
    // opens.
    static std::unique_ptr<Storage> s = [] {
        return std::make_unique<Storage>(working_copy(big(), QStringLiteral("storage-bench.db")));
    }();
    return *s;
}

// Steps a bare statement to its end, touching every column's text.
long long drain(sqlite3_stmt* st) {
    long long n = 0;
    // Anything other than a row ends the loop, an error as well as the normal end, so n is the
    // number of rows read up to then.
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int cols = sqlite3_column_count(st);
        // Asking for the text makes SQLite decode each column and turn numbers into text; stepping
        // alone would leave much of that undone.
        for (int i = 0; i < cols; ++i) benchmark::DoNotOptimize(sqlite3_column_text(st, i));
        ++n;
    }
    // A reset keeps the bound values, so callers can bind once before their loop and drain the
    // same statement in every iteration.
    sqlite3_reset(st);
    return n;
}

// Prepares on the store's own connection, so the bare statements run with the same page cache and
// settings as the calls they are compared with. The caller owns the result and has to finalize it.
sqlite3_stmt* bare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw(store()).db(), sql, -1, &st, nullptr);
    return st;
}

// The extra opening before the loop takes the one-time writes, such as a missing index, out of the
// figure. Inside the loop each Storage is both built and destroyed on the clock.
void BM_Open(benchmark::State& state) {
    const QString path = big();
    { Storage warm(path); }
    for (auto _ : state) {
        Storage s(path);
        benchmark::DoNotOptimize(raw(s).db());
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_Open_Bare(benchmark::State& state) {
    const QByteArray path = big().toUtf8();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* st = nullptr;
        // sqlite3_open_v2 does not read the schema yet; this query forces that, so the figure
        // covers a connection that is ready for use.
        sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('orders')", -1, &st, nullptr);
        drain(st);
        // The statement has to go first: sqlite3_close refuses to close a connection that still
        // has one, and each iteration would leave a connection open.
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_Open_Bare)->Unit(benchmark::kMillisecond);

// Turns a benchmark argument into the status to list. The results are string literals, which live
// as long as the program, so they can be bound with SQLITE_STATIC.
const char* status_of(int k) { return k == 0 ? "open" : k == 1 ? "closed" : ""; }

void BM_ListOrders(benchmark::State& state) {
    const QString status = QString::fromLatin1(status_of(static_cast<int>(state.range(0))));
    const QString query = state.range(1) ? QStringLiteral("петров") : QString();
    size_t n = 0;
    Storage& s = store();  // opened before the clock starts
    for (auto _ : state) n = s.list_orders(status, query).size();
    state.counters["rows"] = static_cast<double>(n);
}
// Three statuses, each without and with the search word, make six runs; the name BM_ListOrders/1/1
// is the closed orders with the search.
BENCHMARK(BM_ListOrders)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// What the order list reads on a reload or a keystroke: ids and card shapes, no texts.
void BM_ListOrderSlots(benchmark::State& state) {
    const QString status = QString::fromLatin1(status_of(static_cast<int>(state.range(0))));
    const QString query = state.range(1) ? QStringLiteral("петров") : QString();
    size_t n = 0;
    Storage& s = store();  // opened before the clock starts
    for (auto _ : state) n = s.list_order_slots(status, query).size();
    state.counters["rows"] = static_cast<double>(n);
}
BENCHMARK(BM_ListOrderSlots)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_ListOrders_Bare(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    // Open orders are read oldest first, the other two lists newest first. The statement for 2 has
    // no status filter and therefore no parameter to bind.
    sqlite3_stmt* st =
        k == 2 ? bare("SELECT id, number, date, client, phone, car, plate, total, status, closed FROM orders ORDER BY id DESC")
               : bare(k == 0 ? "SELECT id, number, date, client, phone, car, plate, total, status, closed FROM orders "
                               "WHERE status=? ORDER BY id ASC"
                             : "SELECT id, number, date, client, phone, car, plate, total, status, closed FROM orders "
                               "WHERE status=? ORDER BY id DESC");
    if (k != 2) sqlite3_bind_text(st, 1, status_of(k), -1, SQLITE_STATIC);
    for (auto _ : state) benchmark::DoNotOptimize(drain(st));
    sqlite3_finalize(st);
}
BENCHMARK(BM_ListOrders_Bare)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CountOrders(benchmark::State& state) {
    Storage& s = store();  // opened before the clock starts
    for (auto _ : state) benchmark::DoNotOptimize(s.count_orders(QStringLiteral("open")));
}
BENCHMARK(BM_CountOrders)->Unit(benchmark::kMillisecond);

void BM_CountOrders_Bare(benchmark::State& state) {
    sqlite3_stmt* st = bare("SELECT COUNT(*) FROM orders WHERE status=?");
    sqlite3_bind_text(st, 1, "open", -1, SQLITE_STATIC);
    // The statement gives one row, so drain returns 1; the count itself is the column text it
    // reads on the way.
    for (auto _ : state) benchmark::DoNotOptimize(drain(st));
    sqlite3_finalize(st);
}
BENCHMARK(BM_CountOrders_Bare)->Unit(benchmark::kMillisecond);

void BM_LoadOrder(benchmark::State& state) {
    long long id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store().load_order(id));
        // Walks through the table in steps of 997 instead of loading one order again and again: 1,
        // 998, 1995 and so on to 49851, then 851 + 997 = 1848. After the first, ids stay between
        // 997 and 49996.
        id = id % 49000 + 997;
    }
}
BENCHMARK(BM_LoadOrder)->Unit(benchmark::kMicrosecond);

void BM_LoadOrder_Bare(benchmark::State& state) {
    sqlite3_stmt* st = bare("SELECT data FROM orders WHERE id=?");
    long long id = 1;
    for (auto _ : state) {
        sqlite3_bind_int64(st, 1, id);
        benchmark::DoNotOptimize(drain(st));
        // The same walk as in BM_LoadOrder, so both read the same orders.
        id = id % 49000 + 997;
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_LoadOrder_Bare)->Unit(benchmark::kMicrosecond);

Order thirty_lines() {
    Order o = store().load_order(1);
    // Without its id the copy no longer stands for order 1, so saving it does not write over that
    // order. The client and car fields stay as loaded, and fifteen works and fifteen parts replace
    // its own lines.
    o.db_id.reset();
    o.works.clear();
    o.parts.clear();
    for (int i = 0; i < 15; ++i) {
        WorkLine w;
        w.name = QStringLiteral("Работа %1").arg(i);
        w.hours = as_decimal("1.5");
        w.price = as_decimal("2250.00");
        o.works.push_back(w);
        PartLine p;
        p.name = QStringLiteral("Деталь %1").arg(i);
        p.price = as_decimal("990.50");
        p.qty = Decimal(2);
        o.parts.push_back(p);
    }
    return o;
}

void BM_SaveOrder30(benchmark::State& state) {
    Order o = thirty_lines();
    // The first save stores the new order before the loop, so the timed ones write an order that
    // already exists.
    store().save_order(o);
    Storage& s = store();  // opened before the clock starts
    for (auto _ : state) benchmark::DoNotOptimize(s.save_order(o));
}
BENCHMARK(BM_SaveOrder30)->Unit(benchmark::kMillisecond);

void BM_SaveOrder30_Bare(benchmark::State& state) {
    Order o = thirty_lines();
    store().save_order(o);
    // Serialised once, before the loop: the bare figure is for writing the text, not for making
    // it. The array must outlive the loop, because SQLITE_STATIC makes SQLite keep the pointer and
    // not a copy.
    const QByteArray data = o.to_json().toUtf8();
    sqlite3_stmt* st = bare("UPDATE orders SET number=?, date=?, client=?, phone=?, car=?, plate=?, total=?, data=?, "
                            "updated=?, status=?, closed=? WHERE id=?");
    for (auto _ : state) {
        // An explicit transaction around the single update, so each iteration pays for exactly one
        // commit.
        sqlite3_exec(raw(store()).db(), "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(st, 1, o.number);
        // Parameters 2 to 7 are date to total, and 9 to 11 are updated, status and closed. They
        // get filler words, which stay in this one row of the working copy.
        for (int i = 2; i <= 7; ++i) sqlite3_bind_text(st, i, "text", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 8, data.constData(), static_cast<int>(data.size()), SQLITE_STATIC);
        for (int i = 9; i <= 11; ++i) sqlite3_bind_text(st, i, "open", -1, SQLITE_STATIC);
        // Relies on the save_order call above having given the order its id.
        sqlite3_bind_int64(st, 12, *o.db_id);
        sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_exec(raw(store()).db(), "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_SaveOrder30_Bare)->Unit(benchmark::kMillisecond);

void BM_FindByPlate(benchmark::State& state) {
    // A hit: a plate of one of the early clients, found somewhere in the newest orders; a miss reads all.
    const QString plate = state.range(0) ? big_plate(3).toLower() : QStringLiteral("Х000ХХ00");
    bool found = false;
    Storage& s = store();  // opened before the clock starts
    for (auto _ : state) found = s.find_by_plate(plate).has_value();
    // Shows 1 for the run that should hit and 0 for the miss, so a wrong plate would be noticed in
    // the output.
    state.counters["found"] = found;
}
BENCHMARK(BM_FindByPlate)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_FindByPlate_Bare(benchmark::State& state) {
    // Reads every row whatever the plate, so it compares with the miss; a hit may stop earlier.
    sqlite3_stmt* st = bare("SELECT id, plate FROM orders ORDER BY id DESC");
    for (auto _ : state) benchmark::DoNotOptimize(drain(st));
    sqlite3_finalize(st);
}
BENCHMARK(BM_FindByPlate_Bare)->Unit(benchmark::kMillisecond);

void BM_AppointmentsWeek(benchmark::State& state) {
    const QDate monday(2023, 5, 15);
    size_t n = 0;
    Storage& s = store();  // opened before the clock starts
    // Both ends count: Monday the 15th and six days on, the 21st, the same range the bare
    // statement binds as text.
    for (auto _ : state) n = s.appointments(monday, monday.addDays(6)).size();
    state.counters["rows"] = static_cast<double>(n);
}
BENCHMARK(BM_AppointmentsWeek)->Unit(benchmark::kMicrosecond);

void BM_AppointmentsWeek_Bare(benchmark::State& state) {
    sqlite3_stmt* st = bare("SELECT * FROM appointments WHERE day BETWEEN ? AND ? ORDER BY day, start, post");
    // Dates written as year-month-day sort as text in the order of the calendar, which is what
    // lets BETWEEN work on them.
    sqlite3_bind_text(st, 1, "2023-05-15", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, "2023-05-21", -1, SQLITE_STATIC);
    for (auto _ : state) benchmark::DoNotOptimize(drain(st));
    sqlite3_finalize(st);
}
BENCHMARK(BM_AppointmentsWeek_Bare)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    big();  // generated once, outside the timings
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
