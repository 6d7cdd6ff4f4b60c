// The import review on the large database with its 5,000 stock cards: opening the review of a
// 300-line document (every line matched), one cell edit with its redraw, and one keystroke in
// the stock position chooser; a 5,000-line workbook and a 63-page PDF from their files to the
// review on screen, the reading child included (started ahead, or only for the file), each beside
// its parse alone in this process; and the reading of a small document by the child beside the same reading here.

#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QThread>

#include <benchmark/benchmark.h>

#include <optional>
#include <utility>

#include "app/base/money.h"
#include "app/importer/recognise/parse.h"
#include "app/importer/read/reader_child.h"
#include "app/store/storage.h"
#include "app/ui/import/choose_item_dialog.h"
#include "app/ui/import/import_dialog.h"
#include "support/stock_db.h"
#include "support/supplier_files.h"
#include "support/widget_bench.h"
#include "tests/support/storage_probe.h"

using namespace malvek;
using namespace malvek::ui;

// The dialogs' insides, for the benchmarks.
class ImportDialogBench {
public:
    static QTableWidget* table(ImportDialog& d) { return d.table; }
    static void render(ImportDialog& d) { d._render(); }
    static QLineEdit* search(ChooseItemDialog& c) { return c.search; }
    static int listed(ChooseItemDialog& c) { return c.list->count(); }
};

namespace {

// A delivery of 300 lines: every other one an article of the stock (as the stock's cards are
// generated), the others goods the stock has never seen.
ParsedDoc delivery() {
    ParsedDoc d;
    d.path = QStringLiteral("/tmp/upd.xlsx");
    d.supplier = QStringLiteral("ООО «Альфа»");
    d.doc_title = QStringLiteral("УПД № 123 от 05.03.2024");
    d.has_net = d.has_gross = true;
    for (int k = 0; k < 300; ++k) {
        ParsedLine l;
        const int i = 1 + k * 13;
        if (k % 2 == 0) {
            l.article = QStringLiteral("%1-%2.%3").arg(QChar(u'A' + i % 26)).arg(i * 7919 % 100000).arg(i % 97);
            l.name = QStringLiteral("Деталь по артикулу %1").arg(i);
        } else {
            l.article = QStringLiteral("NEW-%1").arg(k);
            l.name = QStringLiteral("Новая деталь %1").arg(k);
            l.alt_articles = QStringList{QStringLiteral("SUP-%1").arg(k)};
        }
        l.qty = Decimal(1 + k % 7);
        l.price_net = money(Decimal(100 + k));
        l.price_gross = money(Decimal(120 + k));
        l.raw_name = l.name + QLatin1Char(' ') + l.article;
        d.lines.push_back(std::move(l));
    }
    return d;
}

// After any change of the cards the stock ledger reads them anew: the review a user opens then.
void BM_OpenReview300(benchmark::State& state) {
    Storage& s = bench::stock_store();
    const Settings settings = s.settings();
    const ParsedDoc doc = delivery();
    const bool cold = state.range(0) != 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            raw(s).exec("UPDATE items SET note = note WHERE id = 1");
            raw(s).commit();
            state.ResumeTiming();
        }
        {
            ImportDialog d(s, settings, doc);
            d.show();
            bench::settle();
            benchmark::DoNotOptimize(ImportDialogBench::table(d)->rowCount());
        }
        bench::settle();
    }
}
BENCHMARK(BM_OpenReview300)->Arg(1)->Arg(0)->ArgName("cold")->Unit(benchmark::kMillisecond)->UseRealTime();

// A typed price written back and the whole table drawn again, as the zero-delay timer does.
void BM_CellEditAndRedraw(benchmark::State& state) {
    Storage& s = bench::stock_store();
    ImportDialog d(s, s.settings(), delivery());
    d.show();
    bench::settle();
    QTableWidget* t = ImportDialogBench::table(d);
    int n = 0;
    for (auto _ : state) {
        t->item(n % 300, C_PRICE)->setData(Qt::EditRole, QString::number(100 + n % 50) + QStringLiteral(",50"));
        ImportDialogBench::render(d);
        bench::settle();
        ++n;
    }
}
BENCHMARK(BM_CellEditAndRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// One more letter typed into the chooser's search, and one taken back.
void BM_ChooserKeystroke(benchmark::State& state) {
    Storage& s = bench::stock_store();
    ChooseItemDialog c(s, QStringLiteral("Фильтр масляный · W712"));
    c.show();
    bench::settle();
    QLineEdit* search = ImportDialogBench::search(c);
    // the last one goes back and forth to the whole list
    const QString queries[] = {QStringLiteral("фильтр 1"), QStringLiteral("фильтр 12"), QStringLiteral("ф")};
    const QString q = queries[state.range(0)];
    const QString shorter = q.left(q.size() - 1);
    bool longer = true;
    for (auto _ : state) {
        search->setText(longer ? q : shorter);
        longer = !longer;
        bench::settle();
        benchmark::DoNotOptimize(ImportDialogBench::listed(c));
    }
}
BENCHMARK(BM_ChooserKeystroke)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A supplier's file to its review on screen: read by the program's reading child, recognised,
// every line matched, the dialog drawn. The program starts the child while the user chooses the
// file or drags it in (`ahead`); one started only for the file shows what that saves. Closing the
// review comes after the user's work there: outside the timing.
void to_the_review(benchmark::State& state, const QString& path, bool ahead) {
    Storage& s = bench::stock_store();
    const Settings settings = s.settings();
    std::size_t lines = 0;
    for (auto _ : state) {
        std::optional<ReadingChild> child;
        if (ahead) {
            state.PauseTiming();
            child.emplace();
            QThread::msleep(300);  // the user chooses the file
            state.ResumeTiming();
        }
        {
            DocContent content = ahead ? child->read(path) : read_document(path);
            ImportDialog d(s, settings, parse_content(std::move(content), path));
            d.show();
            bench::settle();
            lines = static_cast<std::size_t>(ImportDialogBench::table(d)->rowCount());
            state.PauseTiming();
        }
        bench::settle();
        child.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines);
}

// The same file's parse alone, read in this process: what the review adds its work to.
void parse_here(benchmark::State& state, const QString& path) {
    for (auto _ : state) benchmark::DoNotOptimize(parse_content(read_in_process(path), path));
}

constexpr int XLSX_LINES = 5000;
constexpr int PDF_PAGES = 63;

void BM_ReviewXlsx5000(benchmark::State& state) { to_the_review(state, bench::upd_xlsx(XLSX_LINES), true); }
void BM_ReviewXlsx5000_ChildForIt(benchmark::State& state) { to_the_review(state, bench::upd_xlsx(XLSX_LINES), false); }
void BM_ReviewXlsx5000_Bare(benchmark::State& state) { parse_here(state, bench::upd_xlsx(XLSX_LINES)); }
void BM_ReviewPdf63(benchmark::State& state) { to_the_review(state, bench::goods_list_pdf(PDF_PAGES), true); }
void BM_ReviewPdf63_Bare(benchmark::State& state) { parse_here(state, bench::goods_list_pdf(PDF_PAGES)); }
BENCHMARK(BM_ReviewXlsx5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReviewXlsx5000_ChildForIt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReviewXlsx5000_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReviewPdf63)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReviewPdf63_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

// A usual delivery of 30 lines read by a child started for it (a dropped file), by one started
// while the user chose the file (the import's question), and read here: the child's own cost.
void BM_ReadSmallXlsx_Child(benchmark::State& state) {
    const QString path = bench::upd_xlsx(30);
    for (auto _ : state) benchmark::DoNotOptimize(read_document(path));
}
void BM_ReadSmallXlsx_ChildAhead(benchmark::State& state) {
    const QString path = bench::upd_xlsx(30);
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<ReadingChild> child(std::in_place);
        QThread::msleep(300);  // the user chooses the file
        state.ResumeTiming();
        benchmark::DoNotOptimize(child->read(path));
        state.PauseTiming();
        child.reset();
        state.ResumeTiming();
    }
}
void BM_ReadSmallXlsx_Here(benchmark::State& state) {
    const QString path = bench::upd_xlsx(30);
    for (auto _ : state) benchmark::DoNotOptimize(read_in_process(path));
}
BENCHMARK(BM_ReadSmallXlsx_Child)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSmallXlsx_ChildAhead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSmallXlsx_Here)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The reader this build made, wherever the benchmark runs from.
    set_reader_program(QStringLiteral(MALVEK_READER));
    // Generated and opened once, outside the timings.
    return bench::widget_bench_main(argc, argv, [] {
        bench::stock_store();
        bench::upd_xlsx(XLSX_LINES);
        bench::goods_list_pdf(PDF_PAGES);
    });
}
