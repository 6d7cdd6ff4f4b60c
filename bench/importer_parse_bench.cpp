// Recognition of a supplier's document: an УПД goods table of 5,000 rows given as reader output, the
// same table read from an XLSX file, and a ruled two-page PDF. For each file: recognition alone of
// what its reader gave, the read alone, and the whole parse, all in this process.

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <clocale>

#include "app/importer/recognise/parse.h"
#include "app/importer/recognise/parse_internals.h"
#include "support/supplier_files.h"

using namespace malvek;

namespace {

constexpr int GOODS_ROWS = 5000;
constexpr int PDF_ROWS_PER_PAGE = 30;

QString bench_dir() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/importer_bench-XXXXXX"));
    return dir.path();
}

QString xlsx_file() { return bench::upd_xlsx(GOODS_ROWS); }

// Two A4 pages, each a ruled grid of the header and 30 goods rows.
QString pdf_file() {
    static const QString path = [] {
        const QString p = bench_dir() + QStringLiteral("/goods.pdf");
        QPdfWriter w(p);
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageOrientation(QPageLayout::Landscape);
        w.setResolution(72);
        QPainter painter(&w);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(6);
        painter.setFont(f);
        const int widths[] = {20, 50, 230, 40, 40, 60, 70, 40, 60, 70};
        int goods = 0;
        for (int page = 0; page < 2; ++page) {
            if (page) w.newPage();
            int y = 30;
            if (page == 0)
                for (const QString& l : bench::UPD_TEXT.split(u'\n')) painter.drawText(30, y += 10, l);
            y += 10;
            for (int r = 0; r <= PDF_ROWS_PER_PAGE; ++r) {
                const QStringList cells = r == 0 ? bench::UPD_HEADER : bench::upd_goods_row(goods++);
                const int h = r == 0 ? 36 : 12;
                int x = 30;
                for (int c = 0; c < cells.size(); ++c) {
                    const QRect box(x, y, widths[c], h);
                    painter.drawRect(box);
                    painter.drawText(box.adjusted(2, 1, -2, -1), Qt::TextWordWrap, cells[c]);
                    x += widths[c];
                }
                y += h;
            }
        }
        painter.end();
        return p;
    }();
    return path;
}

void BM_RecognizeContent(benchmark::State& state) {
    const DocContent c = bench::upd_content(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(parse_content(c, QStringLiteral("goods.xlsx")));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecognizeContent)->Arg(500)->Arg(GOODS_ROWS)->Unit(benchmark::kMillisecond);

// Every cell of the same content lowered once: the least a recognition that looks at each cell costs.
void BM_RecognizeContent_Bare(benchmark::State& state) {
    const DocContent c = bench::upd_content(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        qsizetype n = lowered(c.text).size();
        for (const Table& t : c.tables)
            for (const Row& r : t)
                for (const QString& cell : r) n += lowered(cell).size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_RecognizeContent_Bare)->Arg(500)->Arg(GOODS_ROWS)->Unit(benchmark::kMillisecond);

void run_file(benchmark::State& state, const QString& path, bool whole_parse) {
    try {
        read_in_process(path);
    } catch (const ImportRefusal& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        if (whole_parse) benchmark::DoNotOptimize(parse_content(read_in_process(path), path));
        else benchmark::DoNotOptimize(read_in_process(path));
    }
}

// Recognition alone of what the reader gave for a file: everything parse_document does after reading.
void recognize_file(benchmark::State& state, const QString& path) {
    DocContent c;
    try {
        c = read_in_process(path);
    } catch (const ImportRefusal& e) {
        state.SkipWithError(e.what());
        return;
    }
    std::size_t lines = 0;
    for (auto _ : state) lines = parse_content(c, path).lines.size();
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_RecognizeXlsx(benchmark::State& state) { recognize_file(state, xlsx_file()); }
void BM_RecognizePdf(benchmark::State& state) { recognize_file(state, pdf_file()); }
BENCHMARK(BM_RecognizeXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecognizePdf)->Unit(benchmark::kMillisecond);

void BM_ReadXlsx(benchmark::State& state) { run_file(state, xlsx_file(), false); }
void BM_ParseXlsx(benchmark::State& state) { run_file(state, xlsx_file(), true); }
void BM_ReadPdf(benchmark::State& state) { run_file(state, pdf_file(), false); }
void BM_ParsePdf(benchmark::State& state) { run_file(state, pdf_file(), true); }
BENCHMARK(BM_ReadXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsePdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
