// The main window and its order list on the large ten-year workshop database, the window shown at
// its users' size: the start to the first paint (beside an empty window's), building and showing
// it, resizing it across the top bar's looks, turning to the stock and clients pages (beside the
// store's readings they rest on), reloading the list per segment (beside the bare query of the
// archive's rows) and one keystroke in the archive's search. Each step is timed until the window
// has done what it caused.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>

#include <memory>

#include "app/store/storage.h"
#include "app/ui/window/main_window.h"
#include "app/ui/order_list/order_list.h"
#include "support/bare.h"
#include "support/bigdb.h"
#include "support/stock_db.h"
#include "support/widget_bench.h"
#include "tests/support/storage_probe.h"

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
        return std::make_unique<Storage>(working_copy(stock_big_db(), QStringLiteral("main-window-bench.db")));
    }();
    return *s;
}

// A warm start: the store opened on its file, the window built and shown until its first paint
// (the day's copy of the database, made once a day before it, is not among this).
void BM_StartupToFirstPaint(benchmark::State& state) {
    const QString path = working_copy(stock_big_db(), QStringLiteral("startup-bench.db"));
    for (auto _ : state) {
        auto s = std::make_unique<Storage>(path);
        auto w = std::make_unique<MainWindow>(*s);
        show_until_painted(*w);
        state.PauseTiming();
        w.reset();
        s.reset();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// An empty main window of the same size to its first paint.
void BM_StartupToFirstPaint_Bare(benchmark::State& state) {
    for (auto _ : state) {
        auto w = std::make_unique<QMainWindow>();
        show_until_painted(*w);
        state.PauseTiming();
        w.reset();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToFirstPaint_Bare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_BuildAndShowMainWindow(benchmark::State& state) {
    for (auto _ : state) {
        {
            MainWindow w(store());
            show_window(w);
            benchmark::DoNotOptimize(w.windowTitle());
        }
        settle();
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

// The window the rest measure in, shown once; dropped before the application.
std::unique_ptr<MainWindow> window;
OrderList& list() {
    if (!window) {
        window = std::make_unique<MainWindow>(store());
        show_window(*window);
    }
    return *window->findChild<OrderList*>();
}

void BM_ReloadOpen(benchmark::State& state) {
    list().show_status(QStringLiteral("open"));
    for (auto _ : state) {
        list().reload();
        settle();
    }
}
BENCHMARK(BM_ReloadOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReloadArchive(benchmark::State& state) {
    list().show_status(QStringLiteral("closed"));
    for (auto _ : state) {
        list().reload();
        settle();
    }
    list().show_status(QStringLiteral("open"));
    list().reload();
    settle();
}
BENCHMARK(BM_ReloadArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// The archive's rows as the list shows them, newest first.
void BM_ListArchive_Bare(benchmark::State& state) {
    BareStatement st(raw(store()).db(),
                     "SELECT id, number, date, client, phone, car, plate, total, status, closed FROM orders "
                     "WHERE status = 'closed' ORDER BY id DESC");
    for (auto _ : state) benchmark::DoNotOptimize(st.drain());
}
BENCHMARK(BM_ListArchive_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

// One key typed into the archive's search: the list filters at once. The six keys of a client's
// name are typed in turn from an empty field, twice, so the figure is the mean over whole searches.
void BM_ArchiveSearchKeystroke(benchmark::State& state) {
    list().show_status(QStringLiteral("closed"));
    QLineEdit* search = MainWindowBench::search(list());
    search->setFocus();
    const QString typed = big_client(42).left(6).toLower();
    int next = 0;
    for (auto _ : state) {
        if (next == typed.size()) {
            state.PauseTiming();
            search->clear();
            settle();
            next = 0;
            state.ResumeTiming();
        }
        const QString key = typed.mid(next++, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
        QApplication::sendEvent(search, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key);
        QApplication::sendEvent(search, &release);
        settle();
    }
    state.counters["rows"] = MainWindowBench::model(list())->rowCount();
    search->clear();
    list().show_status(QStringLiteral("open"));
    list().reload();
    settle();
}
BENCHMARK(BM_ArchiveSearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

// Memory held by the list after a reload of the whole archive: cards exist only for rows in sight.
void BM_CardsAliveAfterArchiveReload(benchmark::State& state) {
    list().show_status(QStringLiteral("closed"));
    for (auto _ : state) {
        list().reload();
        settle();
    }
    state.counters["rows"] = MainWindowBench::model(list())->rowCount();
    state.counters["cards"] = double(MainWindowBench::view(list())->findChildren<OrderCard*>().size());
    list().show_status(QStringLiteral("open"));
    list().reload();
    settle();
}
BENCHMARK(BM_CardsAliveAfterArchiveReload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

QPushButton* nav_button(const QString& text) {
    list();
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->objectName() == QLatin1String("Nav") && b->text() == text) return b;
    return nullptr;
}

void click_button(QPushButton* b) {
    click(b, b->rect().center());
    settle();
}

// From the orders page to another page with nothing changed since it was last shown, by its
// button; the way back is not timed.
void switch_to(benchmark::State& state, const QString& button) {
    QPushButton* to = nav_button(button);
    QPushButton* back = nav_button(QStringLiteral("ЗАКАЗ-НАРЯДЫ"));
    click_button(to);  // made and read the first time
    click_button(back);
    for (auto _ : state) {
        click_button(to);
        state.PauseTiming();
        click_button(back);
        state.ResumeTiming();
    }
}

void BM_SwitchToStock(benchmark::State& state) { switch_to(state, QStringLiteral("СКЛАД")); }
BENCHMARK(BM_SwitchToStock)->Unit(benchmark::kMillisecond)->UseRealTime();

// The store's reading the stock page rests on.
void BM_SwitchToStock_Bare(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(store().stock_table(true));
}
BENCHMARK(BM_SwitchToStock_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SwitchToClients(benchmark::State& state) { switch_to(state, QStringLiteral("КЛИЕНТЫ")); }
BENCHMARK(BM_SwitchToClients)->Unit(benchmark::kMillisecond)->UseRealTime();

// The store's reading the clients page rests on.
void BM_SwitchToClients_Bare(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(store().clients());
}
BENCHMARK(BM_SwitchToClients_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The large database is generated and opened once, outside the timings.
    return widget_bench_main(argc, argv, [] { store(); }, [] { window.reset(); });
}
