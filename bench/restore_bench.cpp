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
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/backup/backup.h"
#include "app/backup/restore_job.h"
#include "app/backup/security.h"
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

const QString PASSWORD = QStringLiteral("пароль владельца");

// That database as an encrypted copy, made once beside it.
QString encrypted_big_copy() {
    const QString plain = stock_big_db();
    const QString path = QFileInfo(plain).dir().filePath(QStringLiteral("full-v3.mbak"));
    if (!QFileInfo::exists(path) || QFileInfo(path).lastModified() < QFileInfo(plain).lastModified()) {
        const QByteArray key = random_bytes(32);
        encrypt_file(plain, path, key, wrap_key(key, PASSWORD));
    }
    return path;
}

// How soon the check of the large copy hears a stop, in every step: the longest time between two
// of its questions whether to go on (counter longest_gap_ms), the decryption of the encrypted
// copy (argument 1) included; the time is the whole load and check.
void BM_CheckHearsAStopTenYears(benchmark::State& state) {
    const QString path = state.range(0) ? encrypted_big_copy() : stock_big_db();
    std::vector<double> gaps;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, worst = 0;
        const CheckProgress progress = [&](int, int) {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
            return true;
        };
        const LoadedCopy copy = LoadedCopy::load(path, PASSWORD, progress);
        const BackupCheck check = copy.check(progress, RestoreJob::work_dir(stock_store().path));
        gaps.push_back(double(std::max(worst, clock.elapsed() - last)));
        if (!check.ok()) {
            state.SkipWithError(qPrintable(check.reason));
            break;
        }
    }
    state.counters["longest_gap_ms"] = median(gaps);
}
BENCHMARK(BM_CheckHearsAStopTenYears)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// ОТМЕНА pressed in the settings dialog `state.range(0)` ms after the check of the encrypted copy
// began (in its decryption, then in the check itself): the time from the click until the box has
// gone with the stopped check (the iteration's time; counter stall_ms, the window's longest stall).
void BM_StopTheCheckTenYears(benchmark::State& state) {
    const QString copy = encrypted_big_copy();
    std::vector<double> stalls;
    for (auto _ : state) {
        YesAsker asker;
        SettingsDialog dialog(stock_store(), nullptr, &asker);
        SettingsSeams seams = SettingsSeams::desktop();
        seams.open_file = [copy](QWidget*, const QString&, const QString&, const QString&) { return copy; };
        seams.secret = [](QWidget*, const QString&, const QString&) -> std::optional<QString> { return PASSWORD; };
        dialog.set_seams(std::move(seams));
        dialog.set_restore_hooks({.save_open_order = [] {}, .relaunch = [] {}});
        QPushButton* go = nullptr;
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("ВОССТАНОВИТЬ ИЗ КОПИИ…")) go = b;
        show_window(dialog);
        settle();
        QElapsedTimer clock;
        qint64 seen = -1, pressed = -1;
        StallWatch watch;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QProgressDialog* box : dialog.findChildren<QProgressDialog*>()) {
                if (!box->isVisible() || pressed >= 0) continue;
                if (seen < 0) seen = clock.elapsed();
                if (clock.elapsed() - seen < state.range(0)) continue;
                if (QPushButton* stop = box->findChild<QPushButton*>()) {
                    pressed = clock.elapsed();
                    watch.start();
                    click(stop, stop->rect().center());
                }
            }
        });
        clock.start();
        poll.start();
        if (go) click(go, go->rect().center());  // returns once the restore has ended
        poll.stop();
        stalls.push_back(watch.longest());
        watch.stop();
        state.SetIterationTime(pressed >= 0 ? double(clock.elapsed() - pressed) / 1000 : 0);
        if (pressed < 0 || !asker.told.isEmpty()) {
            state.SkipWithError(asker.told.isEmpty() ? "ОТМЕНА was never pressed" : qPrintable(asker.told.join(' ')));
            break;
        }
    }
    state.counters["stall_ms"] = median(stalls);
}
BENCHMARK(BM_StopTheCheckTenYears)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    // The large database and this program's working copy of it are made once, outside the timings.
    return widget_bench_main(argc, argv, [] { stock_store(); });
}
