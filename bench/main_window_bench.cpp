// The main window and its order list on a large workshop database: building and showing the
// window, resizing it, reloading the list per segment and while a search is typed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <memory>

#include "app/store/storage.h"
#include "app/ui/window/main_window.h"
#include "app/ui/window/order_list.h"
#include "support/bigdb.h"
#include "support/widget_bench.h"

using namespace malvek;
using namespace malvek::ui;
using namespace malvek::bench;

// The order list's parts the measurements drive.
class MainWindowBench {
public:
    static QLineEdit* search(OrderList& l) { return l.search; }
    static QListView* view(OrderList& l) { return l.list; }
    static OrderListModel* model(OrderList& l) { return l.model; }
};

namespace {

Storage& store() {
    static std::unique_ptr<Storage> s = [] {
        return std::make_unique<Storage>(working_copy(cached_big_db(), QStringLiteral("main-window-bench.db")));
    }();
    return *s;
}

void BM_BuildAndShowMainWindow(benchmark::State& state) {
    for (auto _ : state) {
        MainWindow w(store());
        w.show();
        QApplication::processEvents();
        const QString title = w.windowTitle();
        benchmark::DoNotOptimize(title);
    }
}
BENCHMARK(BM_BuildAndShowMainWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// Dragging the window's edge between its smallest and its first width: each step crosses the
// widths where the top bar changes its look.
void BM_ResizeAcrossTopBarLooks(benchmark::State& state) {
    MainWindow w(store(), true);
    w.show();
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        w.resize(1200 + (step++ % 8) * 40, 760);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ResizeAcrossTopBarLooks)->Unit(benchmark::kMillisecond)->UseRealTime();

OrderList& list() {
    static std::unique_ptr<OrderList> l = [] {
        auto p = std::make_unique<OrderList>(store(), store().settings());
        p->resize(310, 900);
        p->show();
        return p;
    }();
    return *l;
}

void BM_ReloadOpen(benchmark::State& state) {
    list().show_status(QStringLiteral("open"));
    for (auto _ : state) list().reload();
}
BENCHMARK(BM_ReloadOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReloadArchive(benchmark::State& state) {
    list().show_status(QStringLiteral("closed"));
    for (auto _ : state) list().reload();
    list().show_status(QStringLiteral("open"));
}
BENCHMARK(BM_ReloadArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// Five keystrokes in the archive: each one reloads the list at once.
void BM_FiveKeystrokeSearchInArchive(benchmark::State& state) {
    list().show_status(QStringLiteral("closed"));
    const QString typed = big_client(42).left(5).toLower();
    for (auto _ : state) {
        for (int i = 1; i <= typed.size(); ++i) MainWindowBench::search(list())->setText(typed.left(i));
        state.PauseTiming();
        MainWindowBench::search(list())->blockSignals(true);
        MainWindowBench::search(list())->clear();
        MainWindowBench::search(list())->blockSignals(false);
        state.ResumeTiming();
    }
    list().show_status(QStringLiteral("open"));
}
BENCHMARK(BM_FiveKeystrokeSearchInArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// Memory held by the list after a reload of the whole archive: cards exist only for rows in sight.
void BM_CardsAliveAfterArchiveReload(benchmark::State& state) {
    list().show_status(QStringLiteral("closed"));
    for (auto _ : state) list().reload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.counters["rows"] = MainWindowBench::model(list())->rowCount();
    state.counters["cards"] = double(MainWindowBench::view(list())->findChildren<OrderCard*>().size());
    list().show_status(QStringLiteral("open"));
}
BENCHMARK(BM_CardsAliveAfterArchiveReload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The large database is generated and opened once, outside the timings.
    return widget_bench_main(argc, argv, [] { store(); });
}
