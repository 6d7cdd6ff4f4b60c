// How the import reads suppliers' documents the program did not make: the 132 reference documents
// (tests/data/reference) read as an import reads them and judged by their sets' rules. Counters:
// exact_docs, inexact_docs (132 − exact), silent_docs and refused_docs; each document not read
// exactly goes to standard output with what differs. Beside it the three sets judged strictly
// alone, whose readings follow the recognition's own rules most closely.

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>

#include "support/reference_judge.h"

namespace {

void run_reference(benchmark::State& state, int last_set) {
    int exact = 0, silent = 0, refused = 0, total = 0;
    QString report;
    for (auto _ : state) {
        exact = silent = refused = total = 0;
        report.clear();
        for (const RefDoc& doc : reference_documents(QStringLiteral(MALVEK_TESTDATA_DIR "/reference"))) {
            if (doc.set > last_set) continue;
            const RefJudgement j = judge_document(doc);
            ++total;
            exact += j.verdict == RefVerdict::Exact;
            silent += j.verdict == RefVerdict::Silent;
            refused += j.verdict == RefVerdict::Refused;
            if (j.verdict != RefVerdict::Exact)
                report += doc.id + QStringLiteral(": ") + QString::fromUtf8(ref_verdict_name(j.verdict)) + QStringLiteral("\n  ") +
                          j.faults.mid(0, 5).join(QStringLiteral("\n  ")) + u'\n';
        }
    }
    state.counters["exact_docs"] = exact;
    state.counters["inexact_docs"] = total - exact;
    state.counters["silent_docs"] = silent;
    state.counters["refused_docs"] = refused;
    report += QStringLiteral("reference documents: exact %1 of %2 (silent %3, refused %4)\n").arg(exact).arg(total).arg(silent).arg(refused);
    const QByteArray bytes = report.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void BM_Reference(benchmark::State& state) { run_reference(state, 6); }
BENCHMARK(BM_Reference)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReferenceStrictSets(benchmark::State& state) { run_reference(state, 3); }
BENCHMARK(BM_ReferenceStrictSets)->Iterations(1)->Unit(benchmark::kMillisecond);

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
