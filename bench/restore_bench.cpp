// The restore of a copy of the large ten-year workshop database (about 400 MB) over the open one,
// as the settings dialog runs it: from the click on «ВОССТАНОВИТЬ ИЗ КОПИИ…» through the check,
// the question (answered at once), the safety copy and the putting back, until the program would
// start anew. Beside its time: the longest the window stops answering meanwhile (the largest gap
// of a 5 ms timer on the event loop, counter stall_ms; put_back_stall_ms from the answer on), the
// check's and the putting back's shares (check_ms, put_back_ms), and the same timer's largest gap
// on the idle window. The bare figure is
// the putting back alone, with no window.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>

#include <functional>
#include <memory>
#include <vector>

#include "app/backup/backup.h"
#include "app/backup/restore_job.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/settings/settings_dialog.h"
#include "support/median.h"
#include "support/stall.h"
#include "support/stock_db.h"
#include "support/widget_bench.h"

using namespace malvek;
using namespace malvek::ui;
using namespace malvek::bench;

namespace {

// Says yes to the restore's question and keeps what else it would have shown.
struct YesAsker : Asker {
    QStringList told;
    std::function<void()> asked;
    bool question(QWidget*, const QString&, const QString&) override {
        if (asked) asked();
        return true;
    }
    void warning(QWidget*, const QString& title, const QString& text) override { told << title + ": " + text; }
    void information(QWidget*, const QString& title, const QString& text) override { told << title + ": " + text; }
};

// The safety copies a restore leaves are as large as the database: none is kept between runs.
void remove_safety_copies() {
    for (const QString& path : safety_copies(backup_dir(stock_store().path))) QFile::remove(path);
}

void BM_Idle(benchmark::State& state) {
    std::vector<double> stalls;
    for (auto _ : state) stalls.push_back(idle_stall(1000));
    state.counters["stall_ms"] = median(stalls);
}
BENCHMARK(BM_Idle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RestoreTenYears(benchmark::State& state) {
    std::vector<double> stalls, checks, put_backs, put_back_stalls;
    for (auto _ : state) {
        state.PauseTiming();
        remove_safety_copies();
        YesAsker asker;
        SettingsDialog dialog(stock_store(), nullptr, &asker);
        SettingsSeams seams = SettingsSeams::desktop();
        seams.open_file = [](QWidget*, const QString&, const QString&, const QString&) { return stock_big_db(); };
        dialog.set_seams(std::move(seams));
        QElapsedTimer clock;
        qint64 asked = -1, handed = -1, ended = -1;
        // The check has ended when the question comes; the putting back follows the answer.
        asker.asked = [&] { asked = clock.elapsed(); };
        StallWatch putting;
        dialog.set_restore_hooks({.save_open_order =
                                      [&] {
                                          handed = clock.elapsed();
                                          putting.start();
                                      },
                                  .relaunch =
                                      [&] {
                                          ended = clock.elapsed();
                                          put_back_stalls.push_back(putting.longest());
                                          putting.stop();
                                      }});
        QPushButton* go = nullptr;
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("ВОССТАНОВИТЬ ИЗ КОПИИ…")) go = b;
        show_window(dialog);
        settle();
        state.ResumeTiming();
        clock.start();
        stalls.push_back(longest_stall(
            [&] {
                if (go) click(go, go->rect().center());
            },
            [&] { return ended >= 0 || !asker.told.isEmpty() || !dialog.isVisible(); }, 0, 600000));
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        checks.push_back(double(asked));
        put_backs.push_back(double(ended - handed));
        if (!go || ended < 0) {
            state.SkipWithError(asker.told.isEmpty() ? "the copy was not restored" : qPrintable(asker.told.join(' ')));
            break;
        }
    }
    remove_safety_copies();
    state.counters["stall_ms"] = median(stalls);
    state.counters["check_ms"] = median(checks);
    state.counters["put_back_ms"] = median(put_backs);
    state.counters["put_back_stall_ms"] = median(put_back_stalls);
}
BENCHMARK(BM_RestoreTenYears)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// The safety copy and the putting back alone, on this thread, with no window: the work itself.
void BM_PutBackTenYears_Bare(benchmark::State& state) {
    const LoadedCopy copy = LoadedCopy::load(stock_big_db());
    for (auto _ : state) {
        state.PauseTiming();
        remove_safety_copies();
        stock_store().hand_over_for_restore();
        state.ResumeTiming();
        const RestoreResult done = RestoreJob::put_in_place(stock_store().path, copy);
        if (!done.local_settings_failed.isEmpty()) state.SkipWithError(qPrintable(done.local_settings_failed));
    }
    remove_safety_copies();
}
BENCHMARK(BM_PutBackTenYears_Bare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    // The large database and this program's working copy of it are made once, outside the timings.
    return widget_bench_main(argc, argv, [] { stock_store(); });
}
