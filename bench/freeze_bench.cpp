// What the user waits for in the program's window on the large ten-year workshop database, shown
// at its users' size: for each action, the longest the window stops answering while it runs and
// for a moment after it (the largest gap of a 5 ms timer on the event loop, counter stall_ms),
// beside the same timer's largest gap on the idle window. The first switches to the pages are
// timed as first switches, each in a window just built: from the click until the page's first
// screenful is painted. Every figure is the median of the iterations.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/backup/backup.h"
#include "app/backup/daily_copy.h"
#include "app/store/storage.h"
#include "app/ui/clients/clients_page.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/date_field.h"
#include "app/ui/reports/reports_page.h"
#include "app/ui/stock/stock_model.h"
#include "app/ui/stock/warehouse_page.h"
#include "app/ui/window/main_window.h"
#include "support/bigdb.h"
#include "support/median.h"
#include "support/stall.h"
#include "support/stock_db.h"
#include "support/widget_bench.h"

using namespace malvek;
using namespace malvek::ui;
using namespace malvek::bench;

namespace {

Storage& store() {
    static std::unique_ptr<Storage> s = [] {
        auto made = std::make_unique<Storage>(working_copy(stock_big_db(), QStringLiteral("freeze-bench.db")));
        Settings out;
        out[QStringLiteral("output_dir")] = Json(QDir::temp().filePath(QStringLiteral("malvek-bench/freeze-out")));
        made->save_settings(out);
        return made;
    }();
    return *s;
}

std::unique_ptr<MainWindow> fresh_window() {
    auto w = std::make_unique<MainWindow>(store());
    show_window(*w);
    settle();
    return w;
}

QPushButton* button(QWidget& in, const QString& text) {
    for (QPushButton* b : in.findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible()) return b;
    return nullptr;
}

QPushButton* nav(MainWindow& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->objectName() == QLatin1String("Nav") && b->text() == text) return b;
    return nullptr;
}

// The idle window: what the machine alone makes of the timer's gaps over a second.
void BM_Idle(benchmark::State& state) {
    auto w = fresh_window();
    std::vector<double> stalls;
    for (auto _ : state) stalls.push_back(idle_stall(1000));
    state.counters["stall_ms"] = median(stalls);
}
BENCHMARK(BM_Idle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The table a page shows first, found by its model.
template <class Model>
QAbstractItemView* table_of(QWidget* page) {
    if (!page) return nullptr;
    for (QAbstractItemView* v : page->findChildren<QAbstractItemView*>())
        if (qobject_cast<Model*>(v->model())) return v;
    return nullptr;
}

// The first switch in a window just built, from its click until `shown` of the page is painted
// with `ready` true; the stall over the switch and the second after it.
void first_switch(benchmark::State& state, const QString& label, const std::function<QWidget*(MainWindow&)>& shown,
                  const std::function<bool(MainWindow&)>& ready) {
    std::vector<double> stalls;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = fresh_window();
        QPushButton* to = nav(*w, label);
        if (!to || !to->isVisible()) {
            state.SkipWithError("the page's button is not in the top bar");
            break;
        }
        state.ResumeTiming();
        StallWatch watch;
        watch.start();
        const double ms = click_to_painted(
            to, [&] { return shown(*w); }, [&] { return ready(*w); });
        state.SetIterationTime(ms / 1000);
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        stalls.push_back(watch.longest());
        if (ms < 0) state.SkipWithError("the page never showed what it is for");
        state.PauseTiming();
        w.reset();
        settle();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = median(stalls);
}

// A first switch to a page whose first screenful is the rows of a table.
void first_switch_to_rows(benchmark::State& state, const QString& label,
                          const std::function<QAbstractItemView*(MainWindow&)>& view) {
    first_switch(
        state, label,
        [&](MainWindow& w) -> QWidget* {
            QAbstractItemView* v = view(w);
            return v ? v->viewport() : nullptr;
        },
        [&](MainWindow& w) {
            QAbstractItemView* v = view(w);
            return v && v->isVisible() && v->model()->rowCount() > 0;
        });
}

void BM_FirstSwitchToStock(benchmark::State& state) {
    first_switch_to_rows(state, QStringLiteral("СКЛАД"),
                         [](MainWindow& w) { return table_of<StockModel>(w.findChild<WarehousePage*>()); });
}
BENCHMARK(BM_FirstSwitchToStock)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_FirstSwitchToClients(benchmark::State& state) {
    first_switch_to_rows(state, QStringLiteral("КЛИЕНТЫ"), [](MainWindow& w) -> QAbstractItemView* {
        auto* page = w.findChild<ClientsPage*>();
        return page ? page->list : nullptr;
    });
}
BENCHMARK(BM_FirstSwitchToClients)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The first switch to the reports page (owner mode is open: the store has no owner password),
// until the month's first figure, its closed orders, is painted in its tile.
void BM_FirstSwitchToReports(benchmark::State& state) {
    const auto figure = [](MainWindow& w) -> QLabel* {
        auto* page = w.findChild<ReportsPage*>();
        return page ? page->findChild<QLabel*>(QStringLiteral("TileValue")) : nullptr;
    };
    first_switch(state, QStringLiteral("ОТЧЁТЫ"), figure, [&](MainWindow& w) {
        QLabel* l = figure(w);
        return l && l->isVisible() && l->text() != QStringLiteral("—");
    });
}
BENCHMARK(BM_FirstSwitchToReports)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The least a first switch costs: a page of one empty table put in place and painted.
void BM_FirstSwitch_Bare(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QWidget frame;
        auto* stack = new QStackedWidget(&frame);
        stack->setGeometry(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT - 40);
        stack->addWidget(new QWidget);
        auto* b = new QPushButton(QStringLiteral("ПЕРЕЙТИ"), &frame);
        b->setGeometry(0, WINDOW_HEIGHT - 40, 200, 40);
        QTableView* table = nullptr;
        QObject::connect(b, &QPushButton::clicked, stack, [&] {
            table = new QTableView;
            stack->addWidget(table);
            stack->setCurrentWidget(table);
        });
        show_window(frame);
        state.ResumeTiming();
        const double ms = click_to_painted(
            b, [&]() -> QWidget* { return table ? table->viewport() : nullptr; }, [] { return true; });
        state.SetIterationTime(ms / 1000);
    }
}
BENCHMARK(BM_FirstSwitch_Bare)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Back to the orders page from the stock page with nothing changed since it was shown.
void BM_BackToOrders(benchmark::State& state) {
    auto w = fresh_window();
    QPushButton* to = nav(*w, QStringLiteral("СКЛАД"));
    QPushButton* back = nav(*w, QStringLiteral("ЗАКАЗ-НАРЯДЫ"));
    auto* stack = w->findChild<QStackedWidget*>();
    click(to, to->rect().center());
    settle();
    click(back, back->rect().center());
    settle();
    std::vector<double> stalls;
    for (auto _ : state) {
        state.PauseTiming();
        click(to, to->rect().center());
        settle();
        state.ResumeTiming();
        stalls.push_back(longest_stall([&] { click(back, back->rect().center()); },
                                       [&] { return stack->currentIndex() == PAGE_ORDERS; }));
    }
    state.counters["stall_ms"] = median(stalls);
}
BENCHMARK(BM_BackToOrders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The reports page of a window, its parts found as the user finds them.
struct Reports {
    MainWindow& w;
    ReportsPage* page = nullptr;
    QPushButton* excel = nullptr;
    std::vector<QDateEdit*> dates;
    bool saved = false;
    // Notes that the report was saved and leaves it unopened.
    struct SavedAsker : Asker {
        bool* saved = nullptr;
        bool report_saved(QWidget*, const QString&) override {
            *saved = true;
            return false;
        }
    } asker;

    explicit Reports(MainWindow& window) : w(window) {
        QPushButton* to = nav(w, QStringLiteral("ОТЧЁТЫ"));
        click(to, to->rect().center());
        settle();
        page = w.findChild<ReportsPage*>();
        asker.saved = &saved;
        page->set_asker(&asker);
        excel = button(*page, QStringLiteral("В EXCEL"));
        for (DateField* d : page->findChildren<DateField*>()) dates.push_back(d);
        wait_shown();
    }
    // The two dates as the calendar sets them: the report is computed once, for both.
    void pick(const QDate& first, const QDate& last) {
        dates[0]->blockSignals(true);
        dates[0]->setDate(first);
        dates[0]->blockSignals(false);
        dates[1]->setDate(last);
    }
    bool shown() const { return excel->isEnabled(); }
    void wait_shown() {
        while (!shown()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
    }
};

const QDate TEN_FIRST(2019, 1, 1), TEN_LAST(2029, 12, 31);

// Ten years of reports computed the first time, until they are on screen.
void BM_ReportsTenYears(benchmark::State& state) {
    auto w = fresh_window();
    Reports r(*w);
    std::vector<double> stalls;
    for (auto _ : state) {
        state.PauseTiming();
        r.pick(QDate(2024, 3, 1), QDate(2024, 3, 31));
        r.wait_shown();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        stalls.push_back(longest_stall([&] { r.pick(TEN_FIRST, TEN_LAST); }, [&] { return r.shown(); }, 0));
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["stall_ms"] = median(stalls);
}
BENCHMARK(BM_ReportsTenYears)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// «В EXCEL» of ten years' output report, until the file is written and the user is told.
void BM_ExportTenYears(benchmark::State& state) {
    auto w = fresh_window();
    Reports r(*w);
    r.pick(TEN_FIRST, TEN_LAST);
    r.wait_shown();
    std::vector<double> stalls;
    for (auto _ : state) {
        r.saved = false;
        QElapsedTimer t;
        t.start();
        stalls.push_back(longest_stall([&] { click(r.excel, r.excel->rect().center()); }, [&] { return r.saved; }, 0));
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["stall_ms"] = median(stalls);
}
BENCHMARK(BM_ExportTenYears)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The day's copy the first start of a day makes once its window is on the screen.
void BM_DayCopyAtStartUp(benchmark::State& state) {
    auto w = fresh_window();
    const QString folder = backup_dir(store().path);
    std::vector<double> stalls;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
        // As the program makes it: on the copy's own thread, the window answering meanwhile.
        DailyCopy copy(DailyCopy::When::FirstOfDay, store().path, QString(), store().backup_crypto());
        bool copied = false;
        QObject::connect(&copy, &DailyCopy::finished, [&] { copied = true; });
        stalls.push_back(longest_stall([&] { copy.start(); }, [&] { return copied; }, 0));
        if (!copy.outcome().result.ok()) state.SkipWithError("the day's copy failed");
    }
    state.counters["stall_ms"] = median(stalls);
    QDir(folder).removeRecursively();
}
BENCHMARK(BM_DayCopyAtStartUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The large database is generated and opened once, outside the timings.
    return widget_bench_main(argc, argv, [] { store(); });
}
