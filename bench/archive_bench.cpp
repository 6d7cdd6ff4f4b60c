// The memory that the orders page's archive holds on a large workshop database (49,500 closed
// orders beside 500 in work): what its reload leaves resident, and its peak on the way.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>

#include <map>
#include <memory>

#include "app/base/platform.h"
#include "app/store/storage.h"
#include "app/ui/order_list/order_list.h"
#include "support/bigdb.h"
#include "support/widget_bench.h"

using namespace malvek;
using namespace malvek::ui;
using namespace malvek::bench;

namespace {

// The large database, or one of that shape with another number of orders.
Storage& store(int orders = BigDbShape{}.orders) {
    static std::map<int, std::unique_ptr<Storage>> stores;
    std::unique_ptr<Storage>& s = stores[orders];
    if (!s) {
        BigDbShape shape;
        shape.orders = orders;
        s = std::make_unique<Storage>(
            working_copy(cached_big_db(shape), QStringLiteral("archive-bench-%1.db").arg(orders)));
    }
    return *s;
}

double mib(long long bytes) { return double(bytes) / (1024.0 * 1024.0); }

// The list is built and shows the 500 orders in work; then the archive is shown and reloaded
// again. rss_list_MB is what the list with its first cards costs over the process before it,
// rss_archive_MB and peak_archive_MB what the archive's orders add to that. The argument is the
// number of orders. Run one argument per process, and not the run that generates the database
// (memory freed before the figures is reused by the list and hides its growth):
//   archive_bench --benchmark_filter=BM_ArchiveMemory/100000
void BM_ArchiveMemory(benchmark::State& state) {
    Storage& db = store(int(state.range(0)));
    const auto settle = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    const std::optional<ProcessMemory> before = process_memory();
    std::optional<ProcessMemory> open_shown, after;
    bool peak_known = false;
    std::unique_ptr<OrderList> list;
    for (auto _ : state) {
        list = std::make_unique<OrderList>(db, db.settings());
        list->resize(310, 900);
        list->show();
        list->reload();
        settle();
        open_shown = process_memory();
        peak_known = reset_peak_memory();
        list->show_status(QStringLiteral("closed"));
        list->reload();
        list->reload();
        settle();
        after = process_memory();
    }
    if (!before || !open_shown || !after) {
        state.SkipWithError("the system does not tell the process's memory");
        return;
    }
    state.counters["rss_list_MB"] = mib(open_shown->resident - before->resident);
    state.counters["rss_archive_MB"] = mib(after->resident - open_shown->resident);
    if (peak_known) state.counters["peak_archive_MB"] = mib(after->peak - open_shown->resident);
    list.reset();
}
BENCHMARK(BM_ArchiveMemory)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // The databases are generated and opened by the first run of each size, before its figures.
    return widget_bench_main(argc, argv, [] {});
}
