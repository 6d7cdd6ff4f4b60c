// Reading suppliers' documents: an XLSX and an XLS of 5,000 goods rows by 15 columns and a DOCX with a
// 500-row table, beside a bare unzip and XML scan of the same XLSX sheet.

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <clocale>
#include <memory>

#include "app/documents/xlsx.h"
#include "app/importer/docx_writer.h"
#include "app/importer/readers.h"

using namespace malvek;

namespace {

constexpr int ROWS = 5000;
constexpr int COLS = 15;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

QString goods_xlsx() {
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("goods.xlsx"));
        xlsx::Workbook wb;
        xlsx::Sheet& s = wb.add_sheet(QStringLiteral("Товары"));
        for (int c = 1; c <= COLS; ++c) s.cell(xlsx::CellRef{1, c}, QStringLiteral("Колонка %1").arg(c));
        for (int r = 2; r <= ROWS + 1; ++r) {
            s.cell(xlsx::CellRef{r, 1}, r - 1);
            s.cell(xlsx::CellRef{r, 2}, QStringLiteral("Фильтр масляный %1").arg(r));
            s.cell(xlsx::CellRef{r, 3}, QStringLiteral("W%1").arg(r, 5, 10, QLatin1Char('0')));
            s.cell(xlsx::CellRef{r, 4}, QStringLiteral("MANN"));
            s.cell(xlsx::CellRef{r, 5}, QStringLiteral("шт"));
            for (int c = 6; c <= COLS; ++c) s.cell(xlsx::CellRef{r, c}, 100 + r * 0.25 + c);
        }
        wb.save(p);
        return p;
    }();
    return path;
}

// Made by the committed generator, which needs Debian's python3-xlwt; empty when it cannot run.
QString goods_xls() {
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("goods.xls"));
        const QString script = QStringLiteral(MALVEK_FIXTURES_DIR "/importer/make_xls.py");
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), {script, QStringLiteral("--rows"), QString::number(ROWS), p});
        const bool ok = py.waitForFinished(120000) && py.exitStatus() == QProcess::NormalExit && py.exitCode() == 0;
        if (!ok) qWarning("make_xls.py: %s", py.readAllStandardError().constData());
        return ok ? p : QString();
    }();
    return path;
}

QString table_docx() {
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("table.docx"));
        Table t;
        for (int r = 1; r <= 500; ++r)
            t.push_back({QString::number(r), QStringLiteral("Свеча зажигания %1").arg(r), QStringLiteral("BKR6E-%1").arg(r),
                         QStringLiteral("NGK"), QStringLiteral("шт"), QString::number(r % 9 + 1),
                         QStringLiteral("%1,50").arg(300 + r), QStringLiteral("%1,00").arg((300 + r) * (r % 9 + 1))});
        save_docx(p, {t});
        return p;
    }();
    return path;
}

void BM_ReadXlsx(benchmark::State& state) {
    const QString path = goods_xlsx();
    for (auto _ : state) benchmark::DoNotOptimize(read_in_process(path));
}

// The floor under the XLSX read: inflating the sheet and walking its XML, nothing kept.
void BM_BareXlsxScan(benchmark::State& state) {
    const QString path = goods_xlsx();
    for (auto _ : state) {
        QuaZip zip(path);
        zip.open(QuaZip::mdUnzip);
        zip.setCurrentFile(QStringLiteral("xl/worksheets/sheet1.xml"));
        QuaZipFile f(&zip);
        f.open(QIODevice::ReadOnly);
        QXmlStreamReader xml(&f);
        long long tokens = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
}

void BM_ReadXls(benchmark::State& state) {
    const QString path = goods_xls();
    if (path.isEmpty()) {
        state.SkipWithError("python3-xlwt is needed to make the XLS");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(read_in_process(path));
}

void BM_ReadDocx(benchmark::State& state) {
    const QString path = table_docx();
    for (auto _ : state) benchmark::DoNotOptimize(read_in_process(path));
}

}  // namespace

BENCHMARK(BM_ReadXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareXlsxScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDocx)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
