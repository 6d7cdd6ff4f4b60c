// Opening the settings dialog on a large workshop database: its catalogue and twenty mechanics.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/store/storage.h"
#include "app/ui/settings/settings_dialog.h"
#include "support/bigdb.h"
#include "support/widget_bench.h"

using namespace malvek;
using namespace malvek::ui;
using namespace malvek::bench;

namespace {

// Times opening, showing and closing the settings dialog on this program's own working copy of the
// big database. The static store is made on the first call, which copies the database and fills up
// the mechanics; main hands that call over as the setup, and later calls return the same object.
// Each iteration builds a new dialog on it.
Storage& store() {
    static std::unique_ptr<Storage> s = [] {
        auto p = std::make_unique<Storage>(working_copy(cached_big_db(), QStringLiteral("settings-bench.db")));
        std::vector<Master> list = p->masters(true);
        // A list of twenty or more stays as it is; with 3 stored, i runs from 3 to 19 and adds
        // "Мастер 4" to "Мастер 20".
        for (int i = int(list.size()); i < 20; ++i) {
            Master m;
            m.name = QStringLiteral("Мастер %1").arg(i + 1);
            m.pay_value = as_decimal(35);
            list.push_back(m);
        }
        p->replace_masters(list);
        return p;
    }();
    return *s;
}

void BM_OpenSettingsDialog(benchmark::State& state) {
    Storage& s = store();
    state.counters["catalogue"] = double(s.catalog().size());
    state.counters["mechanics"] = double(s.masters(true).size());
    for (auto _ : state) {
        {
            SettingsDialog d(s);
            d.show();
            settle();
            d.close();
        }
        // The dialog is already destroyed here, so its destructor and this settle() are inside the
        // timing too.
        settle();
    }
}
BENCHMARK(BM_OpenSettingsDialog)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Generated and opened once, outside the timings.
    return widget_bench_main(argc, argv, [] { store(); });
}
