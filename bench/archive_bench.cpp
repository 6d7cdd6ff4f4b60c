// The memory that the orders page's archive holds on a large workshop database (49,500 closed
// orders): what a reload leaves resident, and its peak on the way, beside the figures before it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>

#include <memory>

#include "app/base/platform.h"
#include "app/store/storage.h"
#include "app/ui/window/order_list.h"
#include "support/bigdb.h"
#include "support/widget_bench.h"

using namespace malvek;
using namespace malvek::ui;
using namespace malvek::bench;

namespace {

Storage& store() {
    static std::unique_ptr<Storage> s = [] {
        return std::make_unique<Storage>(working_copy(cached_big_db(), QStringLiteral("archive-bench.db")));
    }();
    return *s;
}

double mib(long long bytes) { return double(bytes) / (1024.0 * 1024.0); }

// The archive shown once and then reloaded: the counters are the growth over the process before
// the list was built. Runs first, before other measurements leave memory behind.
void BM_ArchiveMemory(benchmark::State& state) {
    const std::optional<ProcessMemory> before = process_memory();
    const bool peak_known = reset_peak_memory();
    std::unique_ptr<OrderList> list;
    for (auto _ : state) {
        list = std::make_unique<OrderList>(store(), store().settings());
        list->resize(310, 900);
        list->show();
        list->show_status(QStringLiteral("closed"));
        list->reload();
        list->reload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    const std::optional<ProcessMemory> after = process_memory();
    if (!before || !after) {
        state.SkipWithError("the system does not tell the process's memory");
        return;
    }
    state.counters["rss_before_MB"] = mib(before->resident);
    state.counters["rss_growth_MB"] = mib(after->resident - before->resident);
    if (peak_known) state.counters["peak_growth_MB"] = mib(after->peak - before->resident);
    list.reset();
}
BENCHMARK(BM_ArchiveMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // The large database is generated and opened once, outside the measurements.
    return widget_bench_main(argc, argv, [] { store().count_orders(QStringLiteral("closed")); });
}
