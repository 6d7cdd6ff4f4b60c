// Closing the program on a large workshop database: the time until the window is gone from the
// screen (the day's copy is made after it), the whole closing with a copy and without one (the
// database unchanged since the last copy), beside the bare copy of the database in the same run.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include "app/backup/backup.h"
#include "app/store/storage.h"
#include "app/ui/window/main_window.h"
#include "support/bigdb.h"
#include "support/widget_bench.h"
#include "tests/support/storage_probe.h"

using namespace malvek;
using namespace malvek::ui;
using namespace malvek::bench;

namespace {

Storage& store() {
    static std::unique_ptr<Storage> s = [] {
        return std::make_unique<Storage>(working_copy(cached_big_db(), QStringLiteral("closing-bench.db")));
    }();
    return *s;
}

// The window as the user leaves it, built and shown outside the timing.
std::unique_ptr<MainWindow> shown_window() {
    auto w = std::make_unique<MainWindow>(store());
    show_window(*w);
    return w;
}

// A change since the last copy, as a day's work leaves one.
void change_something() {
    static long long n = 0;
    raw(store()).exec("INSERT OR REPLACE INTO settings VALUES ('bench_change', ?)", ++n);
    raw(store()).commit();
}

// Closes a window shown outside the timing, after a change or none; the clock sees the close
// until the window is gone, and the day's copy after it only when `with_copy` is set.
void close_window(benchmark::State& state, bool changed, bool with_copy) {
    for (auto _ : state) {
        state.PauseTiming();
        auto w = shown_window();
        if (changed) change_something();
        state.ResumeTiming();
        w->close();
        settle();
        if (!with_copy) state.PauseTiming();
        if (w->isVisible()) state.SkipWithError("the window is still shown");
        w->finish_closing();
        if (with_copy) state.PauseTiming();
        w.reset();
        settle();
        state.ResumeTiming();
    }
}

void BM_CloseWindow(benchmark::State& state) { close_window(state, true, false); }
BENCHMARK(BM_CloseWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The whole closing until the program may end, the day's copy included.
void BM_CloseWithCopy(benchmark::State& state) { close_window(state, true, true); }
BENCHMARK(BM_CloseWithCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same when nothing changed since the day's copy: no copy is made.
void BM_CloseUnchanged(benchmark::State& state) {
    make_backup(raw(store()).file(), store().path);
    close_window(state, false, true);
}
BENCHMARK(BM_CloseUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The bare copy of the whole database that closing used to wait for with the window shown.
void BM_CopyDatabase_Bare(benchmark::State& state) {
    const QString target = QDir(QFileInfo(store().path).absolutePath()).filePath(QStringLiteral("closing-bench-copy.db"));
    for (auto _ : state) copy_db(raw(store()).file(), target);
    state.counters["MB"] = double(QFileInfo(target).size()) / (1024 * 1024);
    QFile::remove(target);
}
BENCHMARK(BM_CopyDatabase_Bare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // The large database is generated and opened once, outside the timings.
    return widget_bench_main(argc, argv, [] { store(); });
}
