// The work order's PDF file and XLSX workbook for a large order: 100 labour and 100 part lines.

#include "app/documents/documents.h"
#include "app/model/legal_text.h"
#include "app/model/models.h"
#include "app/documents/order_xlsx.h"
#include "app/model/settings.h"
#include "support/widget_bench.h"

#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

using namespace malvek;

namespace {

// Times each way of turning one 200-line order into a document: HTML text, a laid-out text
// document, a PDF file, a workbook in memory and an XLSX file. Each benchmark builds the order and
// settings before its loop, so only the document step is measured. The two saving benchmarks write
// into a temporary directory that lives until the benchmark returns.
Order big_order() {
    Order o;
    o.number = 1234;
    o.date = QStringLiteral("15.12.2026");
    o.client = QStringLiteral("Иванов Пётр Сергеевич");
    o.plate_vin = QStringLiteral("А123ВС77");
    o.reason = QStringLiteral("Плановое обслуживание\nстук в подвеске");
    for (int i = 0; i < 100; ++i) {
        WorkLine w;
        w.name = QStringLiteral("Работа номер %1 с достаточно длинным названием").arg(i + 1);
        // Only multiples of 3 get a comment: i = 0, 3, ... 99, so 34 works of the 100.
        w.comment = i % 3 ? QString() : QStringLiteral("комментарий к работе");
        w.qty = as_decimal("1.5");
        w.price = as_decimal("1234.5");
        o.works.push_back(w);
        PartLine p;
        p.name = QStringLiteral("Запчасть %1").arg(i + 1);
        p.article = QStringLiteral("ART-%1 / BRAND").arg(i + 1);
        // The unit below tests the same i % 4, so the two stay paired: i = 4 gives 4.5 л, i = 5
        // gives 2 шт.
        p.qty = i % 4 ? as_decimal("2") : as_decimal("4.5");
        p.unit = i % 4 ? QStringLiteral("шт") : QStringLiteral("л");
        p.price = as_decimal("899.9");
        o.parts.push_back(p);
    }
    o.discount = as_decimal("5");
    o.discount_percent = true;
    o.master = QStringLiteral("Сидоров");
    return o;
}

Settings settings() {
    Settings s = DEFAULT_SETTINGS.map();
    // The line break gives the documents a slogan of two lines; the other settings keep their
    // defaults.
    s[QStringLiteral("slogan")] = QStringLiteral("Честный ремонт.\nТочные сроки.");
    return s;
}

void BM_BuildHtml(benchmark::State& state) {
    const Order o = big_order();
    const Settings s = settings();
    for (auto _ : state) benchmark::DoNotOptimize(build_html(o, s));
}

void BM_LayOut(benchmark::State& state) {
    const Order o = big_order();
    const Settings s = settings();
    for (auto _ : state) {
        auto doc = make_document(o, s);
        doc->setPageSize(QSizeF(702.99, 1062.05));
        // Asking for the page count forces Qt to lay out the whole text, so the page size must be
        // set first.
        benchmark::DoNotOptimize(doc->pageCount());
    }
}

void BM_SavePdf(benchmark::State& state) {
    const Order o = big_order();
    const Settings s = settings();
    QTemporaryDir dir;
    // Every round uses the same path, so later rounds replace an existing file.
    for (auto _ : state) save_pdf(o, s, dir.filePath(QStringLiteral("order.pdf")));
}

void BM_BuildWorkbook(benchmark::State& state) {
    const Order o = big_order();
    const Settings s = settings();
    for (auto _ : state) benchmark::DoNotOptimize(build_workbook(o, s));
}

void BM_SaveXlsx(benchmark::State& state) {
    const Order o = big_order();
    const Settings s = settings();
    QTemporaryDir dir;
    for (auto _ : state) save_xlsx(o, s, dir.filePath(QStringLiteral("order.xlsx")));
}

}  // namespace

BENCHMARK(BM_BuildHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayOut)->Unit(benchmark::kMillisecond);
// Wall-clock time includes waiting for the disk, which CPU time would miss.
BENCHMARK(BM_SavePdf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_BuildWorkbook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveXlsx)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's faces and locale: the documents are laid out with them.
int main(int argc, char** argv) { return bench::widget_bench_main(argc, argv, {}); }
