// Reading suppliers' documents: an XLSX and an XLS of 5,000 goods rows by 15 columns, an XLSX of 5,000
// rows whose sums are formulas kept without values, and a DOCX with a 500-row table, beside a bare
// unzip and XML scan of the same XLSX sheet.

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <clocale>
#include <memory>

#include "app/documents/xlsx.h"
#include "app/importer/read/docx_writer.h"
#include "app/importer/read/readers.h"

using namespace malvek;

namespace {

// Goods rows, not sheet rows: row 1 holds the headings, so the goods of both XLSX files lie in
// rows 2 to 5001.
constexpr int ROWS = 5000;
constexpr int COLS = 15;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// The workbook is written during the first call, which the benchmarks make before their timed
// loops; BM_ReadXlsx and BM_BareXlsxScan then share one file, so their times can be set side by
// side.
QString goods_xlsx() {
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("goods.xlsx"));
        xlsx::Workbook wb;
        xlsx::Sheet& s = wb.add_sheet(QStringLiteral("Товары"));
        for (int c = 1; c <= COLS; ++c) s.cell(xlsx::CellRef{1, c}, QStringLiteral("Колонка %1").arg(c));
        for (int r = 2; r <= ROWS + 1; ++r) {
            s.cell(xlsx::CellRef{r, 1}, r - 1);
            s.cell(xlsx::CellRef{r, 2}, QStringLiteral("Фильтр масляный %1").arg(r));
            // Padded with zeros to five digits: row 42 gives W00042.
            s.cell(xlsx::CellRef{r, 3}, QStringLiteral("W%1").arg(r, 5, 10, QLatin1Char('0')));
            s.cell(xlsx::CellRef{r, 4}, QStringLiteral("MANN"));
            s.cell(xlsx::CellRef{r, 5}, QStringLiteral("шт"));
            // Ten numeric columns, 6 to 15, fill the row; row 2 begins with 100 + 0.5 + 6 = 106.5.
            for (int c = 6; c <= COLS; ++c) s.cell(xlsx::CellRef{r, c}, 100 + r * 0.25 + c);
        }
        wb.save(p);
        return p;
    }();
    return path;
}

// A web shop's export: quantity and price stored, each line's sum and the total as formulas with no
// stored value, the sums shared down the column from the first.
QString formulas_xlsx() {
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("formulas.xlsx"));
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        // This is the default namespace of the workbook and the sheet. The one below serves twice:
        // as the workbook's r: prefix and as the stem of the relationship types.
        const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
        const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
        // Texts are inline strings, so the package needs no shared strings part.
        QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Товар</t></is></c><c r=\"B1\" t=\"inlineStr\">"
                          "<is><t>Кол-во</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>Цена</t></is></c><c r=\"D1\" "
                          "t=\"inlineStr\"><is><t>Сумма</t></is></c></row>";
        for (int r = 2; r <= ROWS + 1; ++r) {
            const QByteArray n = QByteArray::number(r);
            // D2 carries the formula text and its range D2:D5001; the cells under it name just the
            // group, si 0, and a reader has to shift the formula down: D3 means ROUND(B3*C3,2). In
            // row 2 the quantity is 3 and the price 100.5, so the sum comes to 301.5.
            // QByteArray::number keeps six significant digits, just enough for the highest price,
            // 1350.25 in row 5001; prices from 10000 up would lose their second decimal.
            rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>Фильтр масляный " + n +
                    "</t></is></c><c r=\"B" + n + "\"><v>" + QByteArray::number(r % 7 + 1) + "</v></c><c r=\"C" + n +
                    "\"><v>" + QByteArray::number(100 + r * 0.25) + "</v></c><c r=\"D" + n + "\">" +
                    (r == 2 ? QByteArray("<f t=\"shared\" ref=\"D2:D") + QByteArray::number(ROWS + 1) +
                                  "\" si=\"0\">ROUND(B2*C2,2)</f>"
                            : QByteArray("<f t=\"shared\" si=\"0\"/>")) +
                    "</c></row>";
        }
        // The total stands in row 5002, right under the goods. It adds cells that are themselves
        // formulas without values, so those have to be worked out first.
        const QByteArray last = QByteArray::number(ROWS + 2);
        rows += "<row r=\"" + last + "\"><c r=\"A" + last + "\" t=\"inlineStr\"><is><t>Итого</t></is></c><c r=\"D" + last +
                "\"><f>SUM(D2:D" + QByteArray::number(ROWS + 1) + ")</f></c></row>";
        // Builds a part with a single relationship. Ids are local to their part, so both parts can
        // use rId1.
        const auto rels = [&](const QByteArray& id, const QByteArray& type, const QByteArray& target) {
            return head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"" + id + "\" Type=\"" + rel + "/" + type + "\" Target=\"" + target +
                   "\"/></Relationships>";
        };
        // The parts form a chain: the root relationships lead to the workbook, its sheet entry
        // names rId1, and the workbook's own relationships resolve that to the sheet. Targets are
        // relative to the folder of the part they belong to, hence worksheets/sheet1.xml without
        // xl/.
        const std::pair<QString, QByteArray> parts[] = {
            {QStringLiteral("_rels/.rels"), rels("rId1", "officeDocument", "xl/workbook.xml")},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), rels("rId1", "worksheet", "worksheets/sheet1.xml")},
            {QStringLiteral("xl/workbook.xml"), head + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                                                    "\"><sheets><sheet name=\"Заказ\" sheetId=\"1\" r:id=\"rId1\"/>"
                                                    "</sheets></workbook>"},
            {QStringLiteral("xl/worksheets/sheet1.xml"),
             head + "<worksheet xmlns=\"" + main + "\"><sheetData>" + rows + "</sheetData></worksheet>"},
        };
        QuaZip zip(p);
        zip.open(QuaZip::mdCreate);
        for (const auto& [name, data] : parts) {
            QuaZipFile f(&zip);
            f.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
            f.write(data);
            // An archive takes one open entry at a time, so this one is closed before the next
            // begins. Closing the archive afterwards writes its directory, without which the file
            // could not be opened.
            f.close();
        }
        zip.close();
        return p;
    }();
    return path;
}

// Made by the committed generator, which needs Debian's python3-xlwt; empty when it cannot run.
QString goods_xls() {
    // A failure is cached too: the empty path stays for the rest of the run, and the script is not
    // started again.
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("goods.xls"));
        const QString script = QStringLiteral(MALVEK_FIXTURES_DIR "/importer/make_xls.py");
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), {script, QStringLiteral("--rows"), QString::number(ROWS), p});
        // The order matters: the exit status and code mean something after the process has
        // finished. waitForFinished gives false when the script could not start or is still
        // running after 120 seconds.
        const bool ok = py.waitForFinished(120000) && py.exitStatus() == QProcess::NormalExit && py.exitCode() == 0;
        if (!ok) qWarning("make_xls.py: %s", py.readAllStandardError().constData());
        return ok ? p : QString();
    }();
    return path;
}

QString table_docx() {
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("table.docx"));
        // The table starts straight with goods, without a heading row: 500 rows of eight text
        // cells.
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
        // The entry is picked by its name in the package, so this relies on the workbook writer
        // storing its sheet there. The other parts are not inflated.
        zip.setCurrentFile(QStringLiteral("xl/worksheets/sheet1.xml"));
        QuaZipFile f(&zip);
        f.open(QIODevice::ReadOnly);
        // The parser pulls its bytes from the zip entry as it goes, so inflating and parsing are
        // timed together and the sheet is not first unpacked whole.
        QXmlStreamReader xml(&f);
        long long tokens = 0;
        // atEnd is also true after a parse error, so a damaged sheet ends the loop instead of
        // spinning in it.
        while (!xml.atEnd()) {
            xml.readNext();
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
}

void BM_ReadXls(benchmark::State& state) {
    const QString path = goods_xls();
    // Reports this benchmark as failed and leaves before the timed loop; the others still run.
    if (path.isEmpty()) {
        state.SkipWithError("python3-xlwt is needed to make the XLS");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(read_in_process(path));
}

// Four columns here against the 15 of BM_ReadXlsx, so the difference between the two times is not
// the cost of the formulas alone.
void BM_ReadXlsxFormulas(benchmark::State& state) {
    const QString path = formulas_xlsx();
    for (auto _ : state) benchmark::DoNotOptimize(read_in_process(path));
}

void BM_ReadDocx(benchmark::State& state) {
    const QString path = table_docx();
    for (auto _ : state) benchmark::DoNotOptimize(read_in_process(path));
}

}  // namespace

BENCHMARK(BM_ReadXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXlsxFormulas)->Unit(benchmark::kMillisecond);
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
