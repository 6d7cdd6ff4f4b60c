// The stock page on the large workshop database with its stock (5,000 items, 500,000 journal
// rows): a reload, one keystroke in the search, the card of an item with 2,000 movements and
// the stock-list export, each beside the store's call it rests on.
#include "app/documents/stock_list_xlsx.h"
#include "app/store/storage.h"
#include "app/ui/stock/warehouse_page.h"
#include "support/bigdb.h"
#include "support/widget_bench.h"
#include "support/stock_db.h"
#include "tests/support/storage_probe.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>


using namespace malvek;

// The one page the benchmarks share, with the store and settings it works on. The page is declared
// after both and so destroyed before them, since it was given the store by reference and reads the
// settings through a callback into this object.
class WarehouseBench {
public:
    std::unique_ptr<Storage> store;
    Settings settings;
    std::unique_ptr<ui::WarehousePage> page;
    long long busy = 1;  // the item given 2,000 movements

    WarehouseBench() {
        // A working copy, because the rows added below must not change the database other runs
        // reuse.
        store = std::make_unique<Storage>(bench::working_copy(bench::stock_big_db(), "warehouse-bench.db"));
        Statement have(raw(*store).db(), "SELECT COUNT(*) FROM movements WHERE item_id = ?");
        have.bind(1, busy);
        have.step();
        // Tops the item up from what it already has: with 100 movements it adds 1,900, with
        // batches b100 to b1999; with 2,000 or more it adds none.
        for (long long i = have.int64(0); i < 2000; ++i)
            raw(*store).exec("INSERT INTO movements (item_id, date, type, qty_milli, price, cost, order_id, doc, comment, "
                        "batch) VALUES (?, '2025-01-02 10:00', 'in', 1000, '10', '10', NULL, 'Поставщик / ТН', '', ?)",
                        busy, QStringLiteral("b%1").arg(i));
        raw(*store).commit();
        settings = store->settings();
        // Changed only in this object's settings, so the export benchmark is pointed at the
        // temporary folder.
        settings[QStringLiteral("output_dir")] = Json(QDir::temp().filePath(QStringLiteral("warehouse-bench-out")));
        page = std::make_unique<ui::WarehousePage>(*store, [this]() -> const Settings& { return settings; });
        // Shown here so that the first layout and painting fall outside the timings.
        bench::show_window(*page);
    }

    QLineEdit& search() { return *page->search; }
    int rows() const { return page->table->model()->rowCount(); }
    int history_rows() const { return page->moves->rowCount(); }
    void show_card(long long id) { page->_show_card(id); }
};

namespace {

// Built by the first benchmark that asks for it, ahead of its timed loop, and kept for the rest.
// main resets it through finish, because a widget must not outlive the application.
std::unique_ptr<WarehouseBench> made;
WarehouseBench& fixture() {
    if (!made) made = std::make_unique<WarehouseBench>();
    return *made;
}

void BM_store_stock_table(benchmark::State& state) {
    Storage& s = *fixture().store;
    for (auto _ : state) benchmark::DoNotOptimize(s.stock_table());
}
BENCHMARK(BM_store_stock_table)->Unit(benchmark::kMillisecond);

void BM_page_reload(benchmark::State& state) {
    WarehouseBench& f = fixture();
    // An earlier benchmark may have left text in the search, which would shorten the list being
    // measured.
    f.search().clear();
    for (auto _ : state) {
        f.page->reload();
        bench::settle();
    }
    state.counters["rows"] = f.rows();
}
BENCHMARK(BM_page_reload)->Unit(benchmark::kMillisecond);

// One key typed after `before`: the table refilled from the rows in memory, the card kept or changed.
void keystroke(benchmark::State& state, const QString& before, const QString& key) {
    WarehouseBench& f = fixture();
    for (auto _ : state) {
        // Going back to the starting text is not timed, and neither is the refill it causes, which
        // settle completes before the clock resumes. Without this step the second iteration would
        // set the same text again, and the line edit would report no change.
        state.PauseTiming();
        f.search().setText(before);
        bench::settle();
        state.ResumeTiming();
        // The whole text is set at once in place of a key event: "фильтр масл" becomes "фильтр
        // масля" in one change.
        f.search().setText(before + key);
        bench::settle();
    }
    // Read after the last iteration: how many rows the table holds for the final text, to set the
    // time against.
    state.counters["rows"] = f.rows();
}
void BM_keystroke_first(benchmark::State& state) { keystroke(state, QString(), QStringLiteral("ф")); }
BENCHMARK(BM_keystroke_first)->Unit(benchmark::kMillisecond);
void BM_keystroke_narrowing(benchmark::State& state) {
    keystroke(state, QStringLiteral("фильтр масл"), QStringLiteral("я"));
}
BENCHMARK(BM_keystroke_narrowing)->Unit(benchmark::kMillisecond);
// The way back, from "ф" to the full list. It has its own loop because keystroke can only add to a
// text.
void BM_keystroke_cleared(benchmark::State& state) {
    WarehouseBench& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.search().setText(QStringLiteral("ф"));
        bench::settle();
        state.ResumeTiming();
        f.search().clear();
        bench::settle();
    }
    state.counters["rows"] = f.rows();
}
BENCHMARK(BM_keystroke_cleared)->Unit(benchmark::kMillisecond);

void BM_store_movements_2000(benchmark::State& state) {
    WarehouseBench& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.store->movements(f.busy));
}
BENCHMARK(BM_store_movements_2000)->Unit(benchmark::kMillisecond);

void BM_show_card_2000_movements(benchmark::State& state) {
    WarehouseBench& f = fixture();
    // The full list is restored and settled before the timing, so the loop holds only the filling
    // of the card and the layout and painting that follow.
    f.search().clear();
    f.page->reload();
    bench::settle();
    for (auto _ : state) {
        f.show_card(f.busy);
        bench::settle();
    }
    // The rows the card's history really shows, to be read beside the time.
    state.counters["history"] = f.history_rows();
}
BENCHMARK(BM_show_card_2000_movements)->Unit(benchmark::kMillisecond);

void BM_export_stock_5000(benchmark::State& state) {
    WarehouseBench& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(export_stock(*f.store, f.settings));
}
BENCHMARK(BM_export_stock_5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Nothing to prepare: the fixture is built on demand, so a run filtered down to no benchmark
    // does not build it.
    return bench::widget_bench_main(argc, argv, {}, [] { made.reset(); });
}
