// Stock ledger on the large workshop database of bench/support (50,000 orders, 500 open,
// part lines naming items 1..2000) with the 5,000 item cards and 500,000 journal rows of support/stock_db,
// in this program's own copy of it (some benchmarks write).

#include "app/base/json.h"
#include "app/base/money.h"
#include "app/stock/stock.h"
#include "app/store/storage.h"
#include "support/bigdb.h"
#include "support/stock_db.h"
#include "tests/support/storage_probe.h"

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

using bench::ITEMS;
using bench::MOVEMENTS;
using bench::Rng;

// Times the stock queries of Storage, with two bare SQL statements beside them to show what the
// database alone costs. Every benchmark takes the same store from here before its loop, so opening
// it stays out of the figures. Some of them write: one new card is saved for the item_in_use
// group, and two loops write a column back to its own value so that the next call finds the
// database changed. The card stays in the store for the benchmarks that run later.
Storage& store() { return bench::stock_store(); }

void BM_bare_grouped_sum(benchmark::State& state) {
    Storage& s = store();
    for (auto _ : state) {
        // Prepared anew in each iteration, so this figure includes compiling the SQL as well as
        // the scan and the grouping.
        Statement st(raw(s).db(), "SELECT item_id, SUM(qty_milli) FROM movements GROUP BY item_id");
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
        // The step of 97 spreads the lines over the cards without repeating one: ids 1, 98, 195
        // and so on up to 1 + 29 * 97 = 2814. The quantities go round 1, 2, 3.
        p.item_id = 1 + i * 97;
        p.qty = Decimal(1 + i % 3);
        p.price = as_decimal("450.00");
        o.parts.push_back(p);
    }
    for (auto _ : state) benchmark::DoNotOptimize(s.shortages(o));
}
BENCHMARK(BM_shortages_30_lines)->Unit(benchmark::kMillisecond);

long long unused_item() {
    // The library may call a benchmark function several times while it looks for an iteration
    // count; the static keeps that from saving another card each time, and gives all three
    // item_in_use benchmarks the same id.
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
        // A new Storage on the same file for each iteration, since a second call on the same
        // object would no longer be a first one. Opening it is kept off the clock.
        auto fresh = std::make_unique<Storage>(path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh->item_in_use(id));
        state.PauseTiming();
        // Destroyed while the clock is stopped, so closing the database is not counted either.
        fresh.reset();
        state.ResumeTiming();
    }
}
// The count is fixed because the library would choose it from the timed part alone, while each
// iteration also pays for an opening that it does not see.
BENCHMARK(BM_item_in_use_first_call)->Unit(benchmark::kMillisecond)->Iterations(10);

// The indexed lookup the answer needs: does any movement name the item.
void BM_item_in_use_Bare(benchmark::State& state) {
    const long long id = unused_item();
    // Prepared once before the loop, so only binding, stepping and resetting are timed.
    Statement st(raw(store()).db(), "SELECT EXISTS(SELECT 1 FROM movements WHERE item_id = ?)");
    for (auto _ : state) {
        st.bind(1, id);
        // EXISTS gives exactly one row holding 0 or 1, so a single step is enough.
        benchmark::DoNotOptimize(st.step() && st.int64(0) != 0);
        // SQLite refuses to bind a statement that was stepped and not reset, so the next iteration
        // depends on this.
        st.reset();
    }
}
BENCHMARK(BM_item_in_use_Bare)->Unit(benchmark::kMillisecond);

// Later calls, each after an order was written (the warehouse page asks for every card shown).
void BM_item_in_use_unused(benchmark::State& state) {
    Storage& s = store();
    const long long id = unused_item();
    // Takes the expensive first call out of the loop; what is timed is only the catching up after
    // one changed order.
    s.item_in_use(id);
    for (auto _ : state) {
        state.PauseTiming();
        raw(s).exec("UPDATE orders SET updated = updated WHERE id = 49990");  // marks one order changed
        raw(s).commit();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.item_in_use(id));
    }
}
BENCHMARK(BM_item_in_use_unused)->Unit(benchmark::kMillisecond);

void BM_movement_document(benchmark::State& state) {
    Storage& s = store();
    // The middle of the journal: with 500,000 rows, movement 250,000.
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
        // Every fourth line (50 of the 200) carries an article starting with "нет-" and a name to
        // go by; the other 150 have an article built from a card number and an empty name.
        if (i % 4 == 0)
            lines.emplace_back(QStringLiteral("нет-%1").arg(i), QStringLiteral("Новая деталь %1").arg(i));
        else
            lines.emplace_back(QStringLiteral("%1%2 %3").arg(QChar(u'a' + id % 26)).arg(id * 7919 % 100000).arg(id % 97),
                               QString());
    }
    for (auto _ : state) {
        raw(s).commit();  // a fresh review: something was written since the last one
        // Leaves the card's text as it was, yet counts as a write. The clock is not paused here,
        // so this update and both commits are part of the figure.
        raw(s).exec("UPDATE items SET note = note WHERE id = 1");
        raw(s).commit();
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
