// The client store on a large workshop database: the client list with and without a search,
// the busiest client's history, linking an order on a save, and the one-time opening of a
// database from before client linking (linking of all 50,000 orders, then the same-name merge).
#include "app/models.h"
#include "app/money.h"
#include "app/storage.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

using namespace malvek;

namespace {

constexpr int ORDERS = 50000;
constexpr int OPEN_ORDERS = 500;
constexpr int CLIENTS = 10000;

const char* const OLD_SCHEMA = R"SQL(
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE orders (
    id INTEGER PRIMARY KEY AUTOINCREMENT, number INTEGER, date TEXT, client TEXT, phone TEXT,
    car TEXT, plate TEXT, total TEXT, data TEXT, updated TEXT,
    status TEXT NOT NULL DEFAULT 'open', closed TEXT NOT NULL DEFAULT '');
)SQL";

struct Person {
    QString name;
    QString phone;
    std::vector<QString> plates;
    QString model;
};

QString folder() {
    const QString dir = QDir::temp().filePath(QStringLiteral("malvek_crm_bench"));
    QDir().mkpath(dir);
    return dir;
}

std::vector<Person> people(std::mt19937& rng) {
    static const char* surnames[] = {"Иванов", "Петров", "Сидоров", "Смирнов", "Кузнецов", "Попов", "Васильев",
                                     "Соколов", "Михайлов", "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев",
                                     "Лебедев", "Семёнов", "Егоров", "Павлов", "Козлов", "Степанов"};
    static const char* first[] = {"Иван", "Пётр", "Сергей", "Алексей", "Дмитрий", "Андрей", "Михаил", "Николай",
                                  "Юрий", "Олег", "Артём", "Роман", "Егор", "Илья", "Павел"};
    static const char* fathers[] = {"Иванович", "Петрович", "Сергеевич", "Алексеевич", "Дмитриевич",
                                    "Андреевич", "Михайлович", "Николаевич", "Юрьевич", "Олегович"};
    static const char* models[] = {"Lada Vesta", "Kia Rio", "Hyundai Solaris", "Renault Logan", "VW Polo",
                                   "Skoda Octavia", "Toyota Camry", "Лада Гранта", "Нива", "Ford Focus"};
    static const QString letters = QStringLiteral("АВЕКМНОРСТУХ");
    std::uniform_int_distribution<int> d(0, 1 << 30);
    std::vector<Person> out;
    for (int i = 0; i < CLIENTS; ++i) {
        Person p;
        // 3000 distinct names: many namesakes, told apart by their phones.
        const int n = i % 3000;
        p.name = QString::fromUtf8(surnames[n % 20]) + ' ' + QString::fromUtf8(first[(n / 20) % 15]) + ' ' +
                 QString::fromUtf8(fathers[(n / 300) % 10]);
        const long long digits = 9000000000LL + i * 7919LL % 999999999LL;
        const QString ds = QString::number(digits);
        switch (i % 3) {
            case 0: p.phone = QStringLiteral("+7 (%1) %2-%3-%4").arg(ds.mid(0, 3), ds.mid(3, 3), ds.mid(6, 2), ds.mid(8, 2)); break;
            case 1: p.phone = QStringLiteral("8 %1 %2 %3 %4").arg(ds.mid(0, 3), ds.mid(3, 3), ds.mid(6, 2), ds.mid(8, 2)); break;
            default: p.phone = QStringLiteral("+7") + ds; break;
        }
        const int cars = 1 + (i % 4 == 0);
        for (int c = 0; c < cars; ++c) {
            QString plate;
            plate += letters.at(d(rng) % 12);
            plate += QString::number(100 + d(rng) % 900);
            plate += letters.at(d(rng) % 12);
            plate += letters.at(d(rng) % 12);
            plate += QString::number(10 + d(rng) % 190);
            p.plates.push_back(plate);
        }
        p.model = QString::fromUtf8(models[d(rng) % 10]);
        out.push_back(std::move(p));
    }
    return out;
}

Order make_order(const Person& p, int number, std::mt19937& rng) {
    std::uniform_int_distribution<int> d(0, 1 << 30);
    Order o;
    o.number = number;
    o.date = QStringLiteral("%1.%2.20%3").arg(1 + d(rng) % 28, 2, 10, QChar('0')).arg(1 + d(rng) % 12, 2, 10, QChar('0')).arg(18 + d(rng) % 7);
    o.client = p.name;
    // Some orders come without a phone, some with the plate typed in Latin look-alikes.
    if (d(rng) % 10 != 0) o.phone = p.phone;
    QString plate = p.plates[d(rng) % p.plates.size()];
    if (d(rng) % 5 == 0) {
        static const QString cyr = QStringLiteral("АВЕКМНОРСТУХ"), lat = QStringLiteral("ABEKMHOPCTYX");
        for (QChar& ch : plate) {
            const qsizetype at = cyr.indexOf(ch);
            if (at >= 0) ch = lat.at(at).toLower();
        }
    }
    o.plate_vin = plate;
    o.car = p.model;
    o.mileage = QString::number(10000 + d(rng) % 200000);
    o.reason = QStringLiteral("Плановое ТО, стук в подвеске");
    o.hour_rate = Decimal(1500);
    const int lines = 10 + d(rng) % 21;
    for (int i = 0; i < lines; ++i) {
        if (i % 2 == 0) {
            WorkLine w;
            w.name = QStringLiteral("Работа №%1").arg(d(rng) % 400);
            w.hours = D(QStringLiteral("1.5"));
            w.recalc_price(o.hour_rate);
            w.master = QStringLiteral("Сидоров");
            o.works.push_back(w);
        } else {
            PartLine pl;
            pl.name = QStringLiteral("Деталь %1").arg(d(rng) % 2000);
            pl.article = QStringLiteral("ART-%1").arg(d(rng) % 100000);
            pl.qty = Decimal(1 + d(rng) % 4);
            pl.price = Decimal(100 + d(rng) % 5000);
            o.parts.push_back(pl);
        }
    }
    return o;
}

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// A database as the program wrote it before clients were linked.
QString older_database() {
    const QString path = QDir(folder()).filePath(QStringLiteral("older.db"));
    if (QFile::exists(path)) return path;
    const QString tmp = path + QStringLiteral(".part");
    QFile::remove(tmp);
    std::mt19937 rng(12345);
    const std::vector<Person> ps = people(rng);
    sqlite3* db = nullptr;
    check(sqlite3_open(tmp.toUtf8().constData(), &db), db);
    check(sqlite3_exec(db, OLD_SCHEMA, nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO orders (number, date, client, phone, car, plate, total, data, updated, "
                             "status, closed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '2024-01-01T10:00:00', ?, ?)",
                             -1, &st, nullptr),
          db);
    std::uniform_int_distribution<int> pick(0, CLIENTS - 1);
    for (int i = 0; i < ORDERS; ++i) {
        Order o = make_order(ps[pick(rng)], i + 1, rng);
        if (i < ORDERS - OPEN_ORDERS) {
            o.status = QStringLiteral("closed");
            o.closed = o.date;
        }
        const QByteArray f[] = {o.date.toUtf8(),  o.client.toUtf8(),  o.phone.toUtf8(),
                                o.car.toUtf8(),   o.plate_vin.toUtf8(), o.total().to_string().toUtf8(),
                                o.to_json().toUtf8(), o.status.toUtf8(), o.closed.toUtf8()};
        sqlite3_bind_int64(st, 1, o.number);
        for (int k = 0; k < 9; ++k) sqlite3_bind_text(st, k + 2, f[k].constData(), int(f[k].size()), SQLITE_TRANSIENT);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    QFile::rename(tmp, path);
    return path;
}

// The same database once opened by this program: clients and cars linked.
QString linked_database() {
    const QString path = QDir(folder()).filePath(QStringLiteral("linked.db"));
    if (QFile::exists(path)) return path;
    const QString tmp = path + QStringLiteral(".part");
    QFile::remove(tmp);
    QFile::copy(older_database(), tmp);
    { Storage s(tmp); }
    QFile::rename(tmp, path);
    return path;
}

Storage& linked_store() {
    static Storage store(linked_database());
    return store;
}

void BM_open_older_database(benchmark::State& state) {
    const QString older = older_database();
    const QString copy = QDir(folder()).filePath(QStringLiteral("opening.db"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        QFile::copy(older, copy);
        state.ResumeTiming();
        Storage s(copy);
        benchmark::DoNotOptimize(s.db);
    }
    Storage s(copy);
    Statement st = s.prepare("SELECT (SELECT count(*) FROM clients), (SELECT count(*) FROM cars), "
                             "(SELECT count(*) FROM orders WHERE client_id IS NOT NULL)");
    st.step();
    state.counters["clients"] = double(st.int64(0));
    state.counters["cars"] = double(st.int64(1));
    state.counters["linked"] = double(st.int64(2));
}
BENCHMARK(BM_open_older_database)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    for (auto _ : state) n = s.clients(QStringLiteral("петров")).size();
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_clients_name_query)->Unit(benchmark::kMillisecond);

long long busiest_client(Storage& s) {
    Statement st = s.prepare("SELECT client_id FROM orders WHERE client_id IS NOT NULL GROUP BY client_id "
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
        s.rollback();
        state.ResumeTiming();
    }
}

void BM_link_order_known_client(benchmark::State& state) {
    Storage& s = linked_store();
    Statement st = s.prepare("SELECT data, id FROM orders WHERE client_id IS NOT NULL ORDER BY id DESC LIMIT 1");
    st.step();
    link_round(state, Order::from_json(st.text(0), st.int64(1)));
}
BENCHMARK(BM_link_order_known_client)->Unit(benchmark::kMicrosecond);

void BM_link_order_new_client(benchmark::State& state) {
    Storage& s = linked_store();
    Statement st = s.prepare("SELECT data, id FROM orders ORDER BY id DESC LIMIT 1");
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
