// The program's start as its user has it: the real executable started as a new process on a data
// folder holding the ten-year database with its stock, timed until its window's first frame is on
// the screen, and on until the orders page with its first order is (ready_ms); beside it a bare Qt
// main window of the same size (bare_window), started the same way in the same run. Process start,
// linking, fonts and the style sheet are inside the first figure, the store and the first page in
// the second. The starts of the two alternate, so a change of the machine's load falls on both;
// each figure is the median of their starts.
//
// A frame on the screen needs a screen: the benchmark starts an X server of its own (Xvfb, when
// the machine has one) and both programs show their windows on it; without one they draw offscreen,
// and the label says which.
//
// The data folder is one of the benchmark's own in TMPDIR, beside a copy of the executable and its
// shipped files (the program keeps its data beside itself). The day's copy of the database is made
// before the timings, so a start finds it made and copies nothing; the closing after each start,
// which copies only a database changed since, is not timed.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/backup/daily_copy.h"
#include "support/stock_db.h"
#include "support/bigdb.h"
#include "support/median.h"

using namespace malvek;
using namespace malvek::bench;

namespace {

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "startup_bench: %s\n", qPrintable(what));
    std::exit(1);
}

// A copy of the built program with its shipped files, and its data folder holding the database.
class Installed {
public:
    Installed() : dir_(QDir(QDir::tempPath()).filePath(QStringLiteral("startup-bench-XXXXXX"))) {
        if (!dir_.isValid()) fail(QStringLiteral("cannot make a folder in ") + QDir::tempPath());
        const QDir built = QFileInfo(QStringLiteral(MALVEK_PROGRAM)).dir();
        const QDir here(dir_.path());
        program_ = here.filePath(QStringLiteral("malvek"));
        if (!QFile::copy(QStringLiteral(MALVEK_PROGRAM), program_)) fail(QStringLiteral("cannot copy the program"));
        // Its reader of suppliers' files lies beside it.
        for (const QFileInfo& f : built.entryInfoList({QStringLiteral("malvek_reader*")}, QDir::Files))
            QFile::copy(f.filePath(), here.filePath(f.fileName()));
        for (const QString& sub : {QStringLiteral("assets"), QStringLiteral("translations")}) {
            here.mkpath(sub);
            for (const QFileInfo& f : QDir(built.filePath(sub)).entryInfoList(QDir::Files))
                QFile::copy(f.filePath(), here.filePath(sub + QLatin1Char('/') + f.fileName()));
        }
        here.mkpath(QStringLiteral("data"));
        const QString db = here.filePath(QStringLiteral("data/data.db"));
        if (!QFile::rename(working_copy(stock_big_db(), QStringLiteral("startup-bench.db")), db))
            fail(QStringLiteral("cannot move the database into ") + db);
        const DailyCopy::Outcome made = DailyCopy::make_on_this_thread(DailyCopy::When::FirstOfDay, db, {}, std::nullopt);
        if (!made.result.ok()) fail(QStringLiteral("the day's copy failed"));
    }
    const QString& program() const { return program_; }

private:
    QTemporaryDir dir_;
    QString program_;
};

// An X server of the benchmark's own, on the first display number free from :90 on; none when the
// machine has no Xvfb.
class OwnDisplay {
public:
    OwnDisplay() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        for (int n = 90; n < 200; ++n) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            if (QFileInfo::exists(socket) || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) continue;
            server_.start(xvfb, {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                                 QStringLiteral("1480x940x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            QElapsedTimer waited;
            waited.start();
            while (!QFileInfo::exists(socket) && waited.elapsed() < 10000 && server_.state() != QProcess::NotRunning)
                server_.waitForFinished(20);
            if (!QFileInfo::exists(socket)) fail(QStringLiteral("Xvfb did not start on :%1").arg(n));
            name_ = QStringLiteral(":%1").arg(n);
            return;
        }
    }
    ~OwnDisplay() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        server_.waitForFinished(5000);
    }
    // Empty when the programs draw offscreen.
    const QString& name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

const OwnDisplay& display() {
    static const OwnDisplay own;
    return own;
}

struct Start {
    double ms = 0;        // to the first frame
    double ready_ms = 0;  // to the orders page's frame (the program only)
    QString size;         // "WxH" of the window painted
};

// Starts program with args until it writes its first paint (and, when it is the program, its
// orders page painted), then lets it close (not timed).
Start start_once(const QString& program, const QStringList& args, bool until_ready) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MALVEK_FIRST_PAINT"), QStringLiteral("1"));
    if (!display().name().isEmpty()) {
        env.insert(QStringLiteral("DISPLAY"), display().name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    p.setProcessEnvironment(env);
    Start start;
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    QByteArray out;
    const auto line = [&](const QByteArray& what) {
        while (!out.contains('\n')) {
            if (!p.waitForReadyRead(120000)) {
                p.kill();
                p.waitForFinished();
                fail(program + QStringLiteral(" painted nothing: ") + QString::fromLocal8Bit(p.readAllStandardError()));
            }
            out += p.readAllStandardOutput();
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const QByteArray got = out.left(out.indexOf('\n')).trimmed();
        out.remove(0, out.indexOf('\n') + 1);
        if (!got.startsWith(what + ' ')) fail(program + QStringLiteral(" wrote: ") + QString::fromUtf8(got));
        start.size = QString::fromLatin1(got.mid(what.size() + 1));
        return ms;
    };
    start.ms = line("first paint");
    if (until_ready) start.ready_ms = line("ready");
    p.waitForFinished(600000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(program + QStringLiteral(" ended badly: ") + QString::fromLocal8Bit(p.readAllStandardError()));
    return start;
}

constexpr int STARTS = 7;

// The program's start to its first paint; the counter bare_ms is the bare window's, ready_ms the
// program's to its orders page painted.
void BM_StartupFromOutside(benchmark::State& state) {
    static const Installed installed;
    const QString bare = QStringLiteral(BARE_WINDOW_PROGRAM);
    // The first of each reads its files from the disk; its size is the one the bare one takes.
    const QString size = start_once(installed.program(), {}, true).size;
    start_once(bare, {size}, false);
    std::vector<double> real_ms, ready_ms, bare_ms;
    for (auto _ : state) {
        real_ms.clear();
        ready_ms.clear();
        bare_ms.clear();
        for (int i = 0; i < STARTS; ++i) {
            if (i % 2) bare_ms.push_back(start_once(bare, {size}, false).ms);
            const Start s = start_once(installed.program(), {}, true);
            if (s.size != size) fail(QStringLiteral("the window changed its size: ") + s.size);
            real_ms.push_back(s.ms);
            ready_ms.push_back(s.ready_ms);
            if (!(i % 2)) bare_ms.push_back(start_once(bare, {size}, false).ms);
        }
        state.SetIterationTime(median(real_ms) / 1e3);
        state.counters["bare_ms"] = median(bare_ms);
        state.counters["ready_ms"] = median(ready_ms);
    }
    state.SetLabel(size.toStdString() + (display().name().isEmpty() ? " offscreen" : " on Xvfb"));
}
BENCHMARK(BM_StartupFromOutside)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
