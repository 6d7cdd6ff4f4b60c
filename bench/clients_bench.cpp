// The clients page on a large workshop database (10,000 clients linked from 50,000 orders),
// each step beside the store's call it rests on: the whole list, a search pause for phone
// digits and for a plate, and the card of a client with 300 orders.
#include "app/base/money.h"
#include "app/store/storage.h"
#include "app/ui/clients/clients_page.h"
#include "support/bigdb.h"
#include "support/widget_bench.h"
#include "tests/support/storage_probe.h"

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QTableWidget>


using namespace malvek;

namespace {

// The shared database with 300 of its orders given to one client, a regular of many years.
struct Bench {
    std::unique_ptr<Storage> store;
    std::unique_ptr<ui::ClientsPage> page;
    long long regular = 0;
    Bench() {
        store = std::make_unique<Storage>(bench::working_copy(bench::cached_big_db(), "clients-bench.db"));
        Statement first = raw(*store).prepare("SELECT client_id FROM orders WHERE client_id IS NOT NULL ORDER BY id LIMIT 1");
        first.step();
        regular = first.int64(0);
        raw(*store).exec("UPDATE orders SET client_id = ? WHERE id IN "
                    "(SELECT id FROM orders WHERE id % 160 = 0 ORDER BY id LIMIT 300)",
                    regular);
        raw(*store).commit();
        page = std::make_unique<ui::ClientsPage>(*store);
        bench::show_window(*page);
    }
};

// Made on first use; gone before the application object is.
std::unique_ptr<Bench> made;
Bench& fixture() {
    if (!made) made = std::make_unique<Bench>();
    return *made;
}

// The start of one client's plate, typed in lower case.
QString plate_query() { return bench::big_plate(4321).left(5).toLower(); }

void BM_store_clients_all(benchmark::State& state) {
    Storage& s = *fixture().store;
    size_t n = 0;
    for (auto _ : state) n = s.clients().size();
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_store_clients_all)->Unit(benchmark::kMillisecond);

void BM_page_reload_all(benchmark::State& state) {
    ui::ClientsPage& p = *fixture().page;
    p.search->clear();
    for (auto _ : state) {
        p.reload();
        bench::settle();
    }
    state.counters["rows"] = double(p.list->model()->rowCount());
}
BENCHMARK(BM_page_reload_all)->Unit(benchmark::kMillisecond);

void store_query(benchmark::State& state, const QString& query) {
    Storage& s = *fixture().store;
    size_t n = 0;
    for (auto _ : state) n = s.clients(query).size();
    state.counters["rows"] = double(n);
}

// One pause of the search: from the whole list to the matches, as after typing the query.
void page_query(benchmark::State& state, const QString& query) {
    ui::ClientsPage& p = *fixture().page;
    for (auto _ : state) {
        state.PauseTiming();
        p.search->clear();
        p.reload();
        p.search->setText(query);
        bench::settle();
        state.ResumeTiming();
        p.reload();
        bench::settle();
    }
    state.counters["rows"] = double(p.list->model()->rowCount());
    p.search->clear();
}

void BM_store_clients_912(benchmark::State& state) { store_query(state, QStringLiteral("912")); }
BENCHMARK(BM_store_clients_912)->Unit(benchmark::kMillisecond);
void BM_page_search_912(benchmark::State& state) { page_query(state, QStringLiteral("912")); }
BENCHMARK(BM_page_search_912)->Unit(benchmark::kMillisecond);

void BM_store_clients_plate(benchmark::State& state) { store_query(state, plate_query()); }
BENCHMARK(BM_store_clients_plate)->Unit(benchmark::kMillisecond);
void BM_page_search_plate(benchmark::State& state) { page_query(state, plate_query()); }
BENCHMARK(BM_page_search_plate)->Unit(benchmark::kMillisecond);

void BM_store_history_300(benchmark::State& state) {
    Bench& b = fixture();
    size_t n = 0;
    for (auto _ : state) n = b.store->client_history(b.regular).size();
    state.counters["orders"] = double(n);
}
BENCHMARK(BM_store_history_300)->Unit(benchmark::kMillisecond);

void BM_page_card_300(benchmark::State& state) {
    Bench& b = fixture();
    ui::ClientsPage& p = *b.page;
    for (auto _ : state) {
        p.client_id = b.regular;
        p._show_card();
        bench::settle();
    }
    state.counters["orders"] = double(p.history->rowCount());
}
BENCHMARK(BM_page_card_300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::widget_bench_main(argc, argv, {}, [] { made.reset(); });
}
