// Stock ledger on the large workshop database of bench/support (50,000 orders, 500 open,
// part lines naming items 1..2000), with 5,000 item cards and 500,000 journal rows added here.

#include "app/base/json.h"
#include "app/base/money.h"
#include "app/stock/stock.h"
#include "app/store/storage.h"
#include "support/bigdb.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <memory>

using namespace malvek;

namespace {

constexpr int ITEMS = 5000;
constexpr int MOVEMENTS = 500000;

// A small fixed generator, so every run builds the same database.
struct Rng {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

const char* const NAMES[] = {"Фильтр масляный", "Фильтр воздушный", "Колодки тормозные", "Свеча зажигания",
                             "Масло моторное 5W-30", "Ремень ГРМ", "Лампа H7", "Антифриз", "Диск тормозной",
                             "Амортизатор", "Стойка стабилизатора", "Подшипник ступицы", "Щётка стеклоочистителя"};
const char* const BRANDS[] = {"Bosch", "Mann", "TRW", "NGK", "Gates", "Mobil", "Febi", "Lemförder", ""};

// Adds the stock cards and the journal to a database that has none yet.
void add_stock(sqlite3* db) {
    Rng rng;
    Statement item(db,
                   "INSERT INTO items (kind, name, article, brand, unit, purchase_price, sale_price, min_qty, note, "
                   "archived) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '', ?)");
    for (int i = 1; i <= ITEMS; ++i) {
        const QString name = QStringLiteral("%1 %2").arg(QString::fromUtf8(NAMES[i % 13])).arg(i);
        const QString article = QStringLiteral("%1-%2.%3").arg(QChar(u'A' + i % 26)).arg(i * 7919 % 100000).arg(i % 97);
        const long long kop = 5000 + rng.below(900000);
        item.bind_all(QString::fromUtf8(i % 5 ? "part" : "consumable"), name, article, QString::fromUtf8(BRANDS[i % 9]),
                      QString::fromUtf8(i % 5 ? "шт" : "л"), QStringLiteral("%1.%2").arg(kop / 100).arg(kop % 100, 2, 10, QChar('0')),
                      QStringLiteral("0"), QString::fromUtf8(i % 3 ? "0" : "2"), i % 50 == 0 ? 1 : 0);
        item.exec();
    }
    Statement mv(db,
                 "INSERT INTO movements (item_id, date, type, qty_milli, price, cost, order_id, doc, comment, batch) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Documents of 1 to 20 lines: receipts, order write-offs and single adjustments.
    int written = 0;
    int doc_no = 0;
    while (written < MOVEMENTS) {
        ++doc_no;
        const int kind = rng.below(10);
        const int lines = kind < 4 ? 1 + rng.below(20) : kind < 8 ? 1 + rng.below(6) : 1;
        const QString date = QStringLiteral("20%1-%2-%3 %4:%5")
                                 .arg(18 + doc_no % 8)
                                 .arg(1 + doc_no % 12, 2, 10, QChar('0'))
                                 .arg(1 + doc_no % 28, 2, 10, QChar('0'))
                                 .arg(8 + doc_no % 10, 2, 10, QChar('0'))
                                 .arg(doc_no % 60, 2, 10, QChar('0'));
        const long long order = 1 + rng.below(49500);
        const QString batch = kind >= 4 && kind < 8 ? QStringLiteral("order:%1").arg(order) : _batch_id();
        const QString doc = kind < 4 ? QStringLiteral("Поставщик %1 / ТН-%2").arg(doc_no % 40).arg(doc_no) : QString();
        for (int l = 0; l < lines && written < MOVEMENTS; ++l, ++written) {
            const long long id = 1 + rng.below(ITEMS);
            const long long qty = 1000 * (1 + rng.below(10));
            const QString price = QStringLiteral("%1.00").arg(50 + rng.below(5000));
            if (kind < 4)
                mv.bind_all(id, date, QStringLiteral("in"), qty, price, price, nullptr, doc, QString(), batch);
            else if (kind < 8)
                mv.bind_all(id, date, QStringLiteral("out"), -qty / 4, price, price, order, QString(), QString(), batch);
            else
                mv.bind_all(id, date, QStringLiteral("writeoff"), -1000, QStringLiteral("0"), price, nullptr, QString(),
                            QStringLiteral("брак"), batch);
            mv.exec();
        }
    }
}

// The shared large database with the stock added, made once and kept beside it.
Storage& store() {
    static std::unique_ptr<Storage> s = [] {
        const QString big = bench::cached_big_db();
        const QString path = QFileInfo(big).dir().filePath(QStringLiteral("stock-v1.db"));
        if (!QFileInfo::exists(path)) {
            const QString part = bench::working_copy(big, QStringLiteral("stock-v1.db.part"));
            {
                Storage s(part);
                add_stock(s.db);
                s.commit();
            }
            QFile::rename(part, path);
        }
        return std::make_unique<Storage>(path);
    }();
    return *s;
}

void BM_bare_grouped_sum(benchmark::State& state) {
    Storage& s = store();
    for (auto _ : state) {
        Statement st(s.db, "SELECT item_id, SUM(qty_milli) FROM movements GROUP BY item_id");
        long long n = 0;
        while (st.step()) n += st.int64(1);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_bare_grouped_sum)->Unit(benchmark::kMillisecond);

void BM_stock(benchmark::State& state) {
    Storage& s = store();
    for (auto _ : state) benchmark::DoNotOptimize(s.stock());
}
BENCHMARK(BM_stock)->Unit(benchmark::kMillisecond);

void BM_items(benchmark::State& state) {
    Storage& s = store();
    for (auto _ : state) benchmark::DoNotOptimize(s.items(true));
}
BENCHMARK(BM_items)->Unit(benchmark::kMillisecond);

void BM_stock_table(benchmark::State& state) {
    Storage& s = store();
    for (auto _ : state) benchmark::DoNotOptimize(s.stock_table());
}
BENCHMARK(BM_stock_table)->Unit(benchmark::kMillisecond);

void BM_reserves(benchmark::State& state) {
    Storage& s = store();
    for (auto _ : state) benchmark::DoNotOptimize(s.reserves());
}
BENCHMARK(BM_reserves)->Unit(benchmark::kMillisecond);

void BM_reserve_report(benchmark::State& state) {
    Storage& s = store();
    for (auto _ : state) benchmark::DoNotOptimize(s.reserve_report());
}
BENCHMARK(BM_reserve_report)->Unit(benchmark::kMillisecond);

void BM_shortages_30_lines(benchmark::State& state) {
    Storage& s = store();
    Order o;
    for (int i = 0; i < 30; ++i) {
        PartLine p;
        p.name = QStringLiteral("Деталь %1").arg(i);
        p.item_id = 1 + i * 97;
        p.qty = Decimal(1 + i % 3);
        p.price = D("450.00");
        o.parts.push_back(p);
    }
    for (auto _ : state) benchmark::DoNotOptimize(s.shortages(o));
}
BENCHMARK(BM_shortages_30_lines)->Unit(benchmark::kMillisecond);

long long unused_item() {
    static const long long id = [] {
        Item it;
        it.name = QStringLiteral("Никем не использованная");
        return store().save_item(it);
    }();
    return id;
}

// The first call after opening reads the part lines of every stored order.
void BM_item_in_use_first_call(benchmark::State& state) {
    const long long id = unused_item();
    const QString path = store().path;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<Storage>(path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh->item_in_use(id));
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_item_in_use_first_call)->Unit(benchmark::kMillisecond);

// Later calls, each after an order was written (the warehouse page asks for every card shown).
void BM_item_in_use_unused(benchmark::State& state) {
    Storage& s = store();
    const long long id = unused_item();
    s.item_in_use(id);
    for (auto _ : state) {
        state.PauseTiming();
        s.exec("UPDATE orders SET updated = updated WHERE id = 49990");  // marks one order changed
        s.commit();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.item_in_use(id));
    }
}
BENCHMARK(BM_item_in_use_unused)->Unit(benchmark::kMillisecond);

void BM_movement_document(benchmark::State& state) {
    Storage& s = store();
    const long long id = MOVEMENTS / 2;
    for (auto _ : state) benchmark::DoNotOptimize(s.movement_document(id));
}
BENCHMARK(BM_movement_document)->Unit(benchmark::kMillisecond);

void BM_doc_imported(benchmark::State& state) {
    Storage& s = store();
    for (auto _ : state) benchmark::DoNotOptimize(s.doc_imported(QStringLiteral("Поставщик 99 / нет такого")));
}
BENCHMARK(BM_doc_imported)->Unit(benchmark::kMillisecond);

// The review matches every line of a 200-line document when it opens.
void BM_match_item_200_lines(benchmark::State& state) {
    Storage& s = store();
    std::vector<std::pair<QString, QString>> lines;
    Rng rng;
    for (int i = 0; i < 200; ++i) {
        const int id = 1 + rng.below(ITEMS);
        if (i % 4 == 0)
            lines.emplace_back(QStringLiteral("нет-%1").arg(i), QStringLiteral("Новая деталь %1").arg(i));
        else
            lines.emplace_back(QStringLiteral("%1%2 %3").arg(QChar(u'a' + id % 26)).arg(id * 7919 % 100000).arg(id % 97),
                               QString());
    }
    for (auto _ : state) {
        s.commit();  // a fresh review: something was written since the last one
        s.exec("UPDATE items SET note = note WHERE id = 1");
        s.commit();
        for (const auto& [article, name] : lines)
            benchmark::DoNotOptimize(s.match_item(article, {QStringLiteral("SUP-%1").arg(article)}, name, {}));
    }
}
BENCHMARK(BM_match_item_200_lines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
