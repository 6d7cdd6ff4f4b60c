// The stock search on the 5,000 cards of the large database (support/stock_db), beside a plain
// loop that lower-cases and compares the same names, and one keystroke in the stock picker.

#include "app/base/money.h"
#include "app/stock/item_search.h"
#include "app/store/storage.h"
#include "app/ui/stock/stock_picker.h"
#include "support/stock_db.h"
#include "support/widget_bench.h"

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QTableWidget>

using namespace malvek;

namespace malvek::ui {

// Reaches the picker's filter field and table.
class StockPickerBench {
public:
    static QLineEdit* search(StockPicker& p) { return p.search; }
    static QTableWidget* table(StockPicker& p) { return p.table; }
};

}  // namespace malvek::ui

namespace {

const std::vector<Item>& cards() {
    static const std::vector<Item> items = bench::stock_store().items();
    return items;
}

const std::vector<WarehouseRow>& rows() {
    static const std::vector<WarehouseRow> r = bench::stock_store().stock_table();
    return r;
}

void BM_norm_typical_name(benchmark::State& state) {
    const QString name = QStringLiteral("Фильтр масляный W 712/75 MANN-Filter");
    for (auto _ : state) benchmark::DoNotOptimize(norm(name));
}
BENCHMARK(BM_norm_typical_name);

// The baseline: every name lower-cased and searched for the query.
void BM_plain_loop_lower_contains(benchmark::State& state) {
    const std::vector<Item>& items = cards();
    const QString q = QStringLiteral("фил");
    for (auto _ : state) {
        int n = 0;
        for (const Item& it : items) n += it.name.toLower().contains(q);
        benchmark::DoNotOptimize(n);
    }
    state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_plain_loop_lower_contains)->Unit(benchmark::kMillisecond);

void BM_matches_three_letters(benchmark::State& state) {
    const std::vector<Item>& items = cards();
    const QString q = QStringLiteral("фил");
    for (auto _ : state) {
        int n = 0;
        for (const Item& it : items) n += matches(it, q);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_matches_three_letters)->Unit(benchmark::kMillisecond);

void BM_item_suggestions(benchmark::State& state) {
    const std::vector<WarehouseRow>& r = rows();
    const FreeFn free_fn = [](const Item&, const Decimal& free) { return free; };
    for (auto _ : state) benchmark::DoNotOptimize(item_suggestions(r, free_fn));
    state.counters["rows"] = static_cast<double>(r.size());
}
BENCHMARK(BM_item_suggestions)->Unit(benchmark::kMillisecond);

void BM_find_items_typed_article(benchmark::State& state) {
    const std::vector<Item>& items = cards();
    const QString article = items[items.size() / 2].article.toLower().replace(QLatin1Char('-'), QLatin1Char(' '));
    for (auto _ : state) benchmark::DoNotOptimize(find_items(article, items));
}
BENCHMARK(BM_find_items_typed_article)->Unit(benchmark::kMillisecond);

// One keystroke in the picker's filter: the list read and filtered again, the table refilled
// and painted.
void BM_picker_keystroke(benchmark::State& state) {
    ui::StockPicker picker(
        bench::stock_store(), [](const Item&, const Decimal& free) { return free; }, [](const Item&, const Decimal&) {});
    picker.show();
    bench::settle();
    QLineEdit* search = ui::StockPickerBench::search(picker);
    QTableWidget* table = ui::StockPickerBench::table(picker);
    const QString texts[] = {QStringLiteral("ф"), QStringLiteral("фи"), QStringLiteral("фил")};
    int i = 0;
    for (auto _ : state) {
        search->setText(texts[i++ % 3]);
        bench::settle();
    }
    state.counters["rows_shown"] = table->rowCount();
}
BENCHMARK(BM_picker_keystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Generated and opened once, outside the timings.
    return bench::widget_bench_main(argc, argv, [] { bench::stock_store(); });
}
