// Reading suppliers' PDF files: a two-page transfer document and a 20-page goods list of 600
// rows, each beside `pdftotext -layout` of the same file; and pages of 100,000 tiny segments.

#include "app/importer/read/readers.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <clocale>

#include "../tests/support/pdf_sketch.h"

using namespace malvek;

namespace {

// Created on the first call and removed with its files at exit, so the paths cached by the
// functions below stay valid for the whole run.
QTemporaryDir& dir() {
    static QTemporaryDir d;
    return d;
}

QString upd() {
    // The static is drawn on the first call. The library may run a benchmark function several
    // times to settle its iteration count, and the later runs get the same file without drawing it
    // again.
    static const QString path = [] {
        const QString p = dir().filePath(QStringLiteral("upd.pdf"));
        sketch::draw_upd(p);
        return p;
    }();
    return path;
}

QString goods_list() {
    static const QString path = [] {
        const QString p = dir().filePath(QStringLiteral("list.pdf"));
        // 600 rows at 30 to a page make the 20 pages that BM_ReadGoodsList passes for its rate;
        // change them together.
        sketch::draw_goods_list(p, 600, 30);
        return p;
    }();
    return path;
}

QString dashes() {
    static const QString path = [] {
        const QString p = dir().filePath(QStringLiteral("dashes.pdf"));
        sketch::write_file(p, sketch::raw_pdf({sketch::dash_grid_page()}));
        return p;
    }();
    return path;
}

// 100,000 segments of one point, scattered over the page in both directions.
QString scatter() {
    static const QString path = [] {
        // A fixed seed gives the same page on every run, so timings can be compared.
        QRandomGenerator rng(7);
        QByteArray content = "0.3 w ";
        for (int i = 0; i < 100000; ++i) {
            // x stays in 40 to 540 and y in 40 to 800. Even segments run across and odd ones up,
            // 50,000 of each kind.
            const double x = 40 + rng.bounded(500.0), y = 40 + rng.bounded(760.0);
            const bool across = i % 2 == 0;
            content += QByteArray::number(x, 'f', 2) + ' ' + QByteArray::number(y, 'f', 2) + " m " +
                       QByteArray::number(across ? x + 1 : x, 'f', 2) + ' ' +
                       QByteArray::number(across ? y : y + 1, 'f', 2) + " l S ";
        }
        content += "BT /F1 10 Tf 52 20 Td (Scatter) Tj ET";
        const QString p = dir().filePath(QStringLiteral("scatter.pdf"));
        sketch::write_file(p, sketch::raw_pdf({{content}}));
        return p;
    }();
    return path;
}

void read(benchmark::State& state, const QString& path, int pages) {
    size_t tables = 0;
    for (auto _ : state) tables = read_in_process(path).tables.size();
    state.counters["tables"] = double(tables);
    // The library multiplies the pages by the iterations and divides by the time: 20 pages at 50
    // ms an iteration show as 400 pages per second.
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
}

void pdftotext(benchmark::State& state, const QString& path) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        state.SkipWithError("pdftotext not found");
        return;
    }
    // Starting the process is part of the measured time. The tool's own work is not in this
    // process's CPU time, which is why the registrations use real time.
    for (auto _ : state) {
        QProcess p;
        p.start(tool, {QStringLiteral("-layout"), path, QStringLiteral("-")});
        // -1 lifts the default limit of 30 seconds, so a slow run is timed to its end.
        p.waitForFinished(-1);
        benchmark::DoNotOptimize(p.readAllStandardOutput());
    }
}

void BM_ReadUpd(benchmark::State& state) { read(state, upd(), 2); }
void BM_PdftotextUpd(benchmark::State& state) { pdftotext(state, upd()); }
void BM_ReadGoodsList(benchmark::State& state) { read(state, goods_list(), 20); }
void BM_PdftotextGoodsList(benchmark::State& state) { pdftotext(state, goods_list()); }
void BM_ReadDashGrid(benchmark::State& state) { read(state, dashes(), 1); }
void BM_ReadScatteredSegments(benchmark::State& state) { read(state, scatter(), 1); }

}  // namespace

BENCHMARK(BM_ReadUpd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdftotextUpd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadGoodsList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdftotextGoodsList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadDashGrid)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadScatteredSegments)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Set after the application object, whose construction on Unix takes the locale from the
    // environment; a decimal comma there would change how C functions read and print numbers.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
