// How the import reads suppliers' documents it has never seen: 1,200 generated documents (XLSX,
// DOCX and PDF in turn, every class of document and every printed form, each in wordings and
// layouts of its own) are read by the program's readers and recognition and held against the
// models they were made from. Counters: the shares read exactly, shown before posting and silent
// (exact_pct, shown_pct, silent_pct), inexact_pct = 100 − exact_pct and silent_docs; the full
// report (per class, form and format, and what differed most often) goes to standard output.
// Beside it the same over documents of the plainest class alone.

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <optional>

#include "support/corpus/compare.h"

namespace {

void run_corpus(benchmark::State& state, int docs, std::optional<corpus::Trait> only, const char* title) {
    corpus::Tally tally;
    for (auto _ : state) {
        tally = corpus::Tally();
        QTemporaryDir dir;
        for (int seed = 0; seed < docs; ++seed) {
            const corpus::Doc doc = corpus::make_doc(std::uint64_t(seed), only);
            const corpus::Rendered r = corpus::render(doc, dir.path());
            tally.add(doc, corpus::judge(doc, r.surface, corpus::read_file(r.path)));
            QFile::remove(r.path);
        }
    }
    state.counters["docs"] = tally.total();
    state.counters["exact_pct"] = tally.share(corpus::Verdict::Exact);
    state.counters["shown_pct"] = tally.share(corpus::Verdict::Shown);
    state.counters["silent_pct"] = tally.share(corpus::Verdict::Silent);
    state.counters["inexact_pct"] = 100.0 - tally.share(corpus::Verdict::Exact);
    state.counters["silent_docs"] = tally.count(corpus::Verdict::Silent);
    const QByteArray report = (QStringLiteral("== ") + QString::fromUtf8(title) + QStringLiteral(" ==\n") + tally.report() + u'\n').toUtf8();
    std::fwrite(report.constData(), 1, size_t(report.size()), stdout);
    std::fflush(stdout);
}

void BM_Corpus(benchmark::State& state) { run_corpus(state, 1200, std::nullopt, "generated suppliers' documents"); }
BENCHMARK(BM_Corpus)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CorpusPlain(benchmark::State& state) {
    run_corpus(state, 240, corpus::Trait::Plain, "generated suppliers' documents of the plainest class");
}
BENCHMARK(BM_CorpusPlain)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
