// The program's start as its user has it: the real executable started as a new process on a data
// folder holding the ten-year database with its stock, timed until its window's first frame is on
// the screen; beside it a bare Qt main window of the same size (bare_window), started the same way
// in the same run. Process start, linking, fonts, the style sheet, the store and the first page are
// all inside the figure. The starts of the two alternate, so a change of the machine's load falls
// on both; each figure is the median of their starts.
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
        for (const QString& sub : {QStringLiteral("assets"), QStringLiteral("translations")}) {
            here.mkpath(sub);
            for (const QFileInfo& f : QDir(built.filePath(sub)).entryInfoList(QDir::Files))
                QFile::copy(f.filePath(), here.filePath(sub + QLatin1Char('/') + f.fileName()));
        }
        here.mkpath(QStringLiteral("data"));
        const QString db = here.filePath(QStringLiteral("data/data.db"));
        if (!QFile::rename(working_copy(stock_big_db(), QStringLiteral("startup-bench.db")), db))
            fail(QStringLiteral("cannot move the database into ") + db);
        const DailyCopy::Outcome made = DailyCopy::make_here(DailyCopy::When::FirstOfDay, db, {}, std::nullopt);
        if (!made.result.ok()) fail(QStringLiteral("the day's copy failed"));
    }
    const QString& program() const { return program_; }

private:
    QTemporaryDir dir_;
    QString program_;
};

struct Start {
    double ms = 0;
    QString size;  // "WxH" of the window painted
};

// Starts program with args until it writes its first paint, then lets it close (not timed).
Start start_once(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MALVEK_FIRST_PAINT"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    QByteArray out;
    while (!out.contains('\n')) {
        if (!p.waitForReadyRead(120000)) {
            p.kill();
            p.waitForFinished();
            fail(program + QStringLiteral(" painted nothing: ") + QString::fromLocal8Bit(p.readAllStandardError()));
        }
        out += p.readAllStandardOutput();
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    p.waitForFinished(600000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(program + QStringLiteral(" ended badly: ") + QString::fromLocal8Bit(p.readAllStandardError()));
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("first paint ")) fail(program + QStringLiteral(" wrote: ") + QString::fromUtf8(line));
    return {ms, QString::fromLatin1(line.mid(12))};
}

constexpr int STARTS = 7;

// The program's start to its first paint; the counter bare_ms is the bare window's.
void BM_StartupFromOutside(benchmark::State& state) {
    static const Installed installed;
    const QString bare = QStringLiteral(BARE_WINDOW_PROGRAM);
    // The first of each reads its files from the disk; its size is the one the bare one takes.
    const QString size = start_once(installed.program(), {}).size;
    start_once(bare, {size});
    std::vector<double> real_ms, bare_ms;
    for (auto _ : state) {
        real_ms.clear();
        bare_ms.clear();
        for (int i = 0; i < STARTS; ++i) {
            if (i % 2) bare_ms.push_back(start_once(bare, {size}).ms);
            const Start s = start_once(installed.program(), {});
            if (s.size != size) fail(QStringLiteral("the window changed its size: ") + s.size);
            real_ms.push_back(s.ms);
            if (!(i % 2)) bare_ms.push_back(start_once(bare, {size}).ms);
        }
        state.SetIterationTime(median(real_ms) / 1e3);
        state.counters["bare_ms"] = median(bare_ms);
    }
    state.SetLabel(size.toStdString());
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
