// The reports page on the large ten-year workshop database (49,500 closed orders with the write-offs
// of their stock parts, six mechanics), shown at its users' size: a period computed the first time
// until it is on screen, coming back to it, choosing one mechanic, a keyboard step in a date, and
// the workbook of ten years; each beside the bare work in the same run (decoding every order of
// the period, the library writing the same number of cells, ...) and with the memory it adds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTableView>
#include <QDateEdit>

#include <memory>

#include "app/documents/xlsx.h"
#include "app/reports/report_facts.h"
#include "app/reports/reports.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/date_field.h"
#include "app/ui/reports/reports_page.h"
#include "support/bigdb.h"
#include "support/peak_memory.h"
#include "support/stock_db.h"
#include "support/widget_bench.h"

using namespace malvek;
using namespace malvek::bench;

namespace {

Storage& store() {
    static std::unique_ptr<Storage> s = std::make_unique<Storage>(working_copy(stock_big_db(), QStringLiteral("reports-bench.db")));
    return *s;
}

const Settings& settings() {
    static Settings s = [] {
        Settings out = store().settings();
        out[QStringLiteral("output_dir")] = Json(QDir::temp().filePath(QStringLiteral("malvek-bench/reports-out")));
        return out;
    }();
    return s;
}

// 0: a month, 1: a year, 2: all ten years.
ReportPeriod period(int which) {
    if (which == 0) return {QDate(2024, 3, 1), QDate(2024, 3, 31)};
    if (which == 1) return {QDate(2024, 1, 1), QDate(2024, 12, 31)};
    return {QDate(2019, 1, 1), QDate(2029, 12, 31)};
}

const char* LABELS[] = {"month", "year", "ten_years"};

}  // namespace

// The page's parts the measurements drive.
class ReportsBench {
public:
    // Leaves every saved report unopened.
    struct Unopened : ui::Asker {
        bool report_saved(QWidget*, const QString&) override { return false; }
    } asker;
    std::unique_ptr<ui::ReportsPage> page;

    ReportsBench() {
        page = std::make_unique<ui::ReportsPage>(store(), [] () -> const Settings& { return settings(); });
        page->set_asker(&asker);
        show_window(*page);
    }

    // The dates set as a user's pick sets them, the report then shown whole.
    void show_period(const ReportPeriod& p) {
        for (QDateEdit* d : {static_cast<QDateEdit*>(page->first_day_), static_cast<QDateEdit*>(page->last_day_)}) d->blockSignals(true);
        page->first_day_->setDate(p.first);
        page->last_day_->setDate(p.last);
        for (QDateEdit* d : {static_cast<QDateEdit*>(page->first_day_), static_cast<QDateEdit*>(page->last_day_)}) d->blockSignals(false);
        page->reload();
        wait_done();
    }
    // Until the reading is over and what it caused is painted.
    void wait_done() {
        settle();
        while (!page->progress_->isHidden()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        settle();
    }
    // Forgets what was read, as a page that never showed the period.
    void forget() {
        page->facts_.reset();
        page->shown_.reset();
    }
    QTableView* masters() const { return page->masters_table_; }
    QTableView* works() const { return page->details_table_; }
    ui::DateField* last_date() const { return page->last_day_; }
};

namespace {

std::unique_ptr<ReportsBench> made;
ReportsBench& fixture() {
    if (!made) made = std::make_unique<ReportsBench>();
    return *made;
}

// The period computed the first time, until it is on screen; the memory it adds at its peak.
void BM_PageFirstTime(benchmark::State& state) {
    ReportsBench& f = fixture();
    const ReportPeriod p = period(int(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.forget();
        f.show_period(period(0).first == p.first ? period(1) : period(0));  // another period shown before
        f.forget();
        const PeakMemory memory;
        state.ResumeTiming();
        f.show_period(p);
        peak = std::max(peak, memory.added_mb());
    }
    state.SetLabel(LABELS[state.range(0)]);
    state.counters["peak_MB"] = peak;
    state.counters["works"] = f.works()->model()->rowCount();
}
BENCHMARK(BM_PageFirstTime)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The bare work of the same period: every closed order found and decoded, as the program read
// them before, and held; the memory that takes.
void BM_DecodeOrders_Bare(benchmark::State& state) {
    const ReportPeriod p = period(int(state.range(0)));
    size_t n = 0;
    double peak = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        n = closed_orders(store(), p.first, p.last).size();
        peak = std::max(peak, memory.added_mb());
    }
    state.SetLabel(LABELS[state.range(0)]);
    state.counters["orders"] = double(n);
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_DecodeOrders_Bare)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Coming back to the page with nothing changed, as the window does when it shows it.
void BM_PageReturnTenYears(benchmark::State& state) {
    ReportsBench& f = fixture();
    f.show_period(period(2));
    for (auto _ : state) {
        f.page->reload();
        f.wait_done();
    }
}
BENCHMARK(BM_PageReturnTenYears)->Unit(benchmark::kMillisecond)->UseRealTime();

// What coming back cannot spare: learning whether anything the reports read has changed.
void BM_PageReturn_Bare(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(reports_stamp(store()));
}
BENCHMARK(BM_PageReturn_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

// A click on one mechanic of ten years: only his works in the table.
void BM_ClickOneMechanicTenYears(benchmark::State& state) {
    ReportsBench& f = fixture();
    f.show_period(period(2));
    QTableView* t = f.masters();
    int next = 0;
    for (auto _ : state) {
        click(t->viewport(), t->visualRect(t->model()->index(next++ % 3, 0)).center());
        settle();
    }
    state.counters["works"] = f.works()->model()->rowCount();
}
BENCHMARK(BM_ClickOneMechanicTenYears)->Unit(benchmark::kMillisecond)->UseRealTime();

// The least a mechanic's works cost: finding his lines among the period's works.
void BM_OneMechanic_Bare(benchmark::State& state) {
    ReportsBench& f = fixture();
    f.show_period(period(2));
    const std::shared_ptr<const ReportFacts> facts = read_facts(store(), period(2).first, period(2).last);
    for (auto _ : state) {
        std::vector<int> kept;
        for (size_t i = 0; i < facts->works.size(); ++i)
            if (facts->works[i].master == facts->works[0].master) kept.push_back(int(i));
        benchmark::DoNotOptimize(kept.data());
    }
}
BENCHMARK(BM_OneMechanic_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

// One key step (the month up, then down) in the last date while ten years are shown.
void BM_DateKeyStep(benchmark::State& state) {
    ReportsBench& f = fixture();
    f.show_period(period(2));
    ui::DateField* d = f.last_date();
    d->setFocus();
    d->setSelectedSection(QDateTimeEdit::MonthSection);
    int k = 0;
    for (auto _ : state) {
        key(d, ++k % 2 ? Qt::Key_Down : Qt::Key_Up);
        settle();
    }
    // The edit ends: the period counts again, outside the figure.
    key(d, Qt::Key_Return);
    f.wait_done();
}
BENCHMARK(BM_DateKeyStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same key step in a date field that nothing listens to.
void BM_DateKeyStep_Bare(benchmark::State& state) {
    QDateEdit d;
    d.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    show_window(d);
    d.setFocus();
    d.setSelectedSection(QDateTimeEdit::MonthSection);
    int k = 0;
    for (auto _ : state) {
        key(&d, ++k % 2 ? Qt::Key_Down : Qt::Key_Up);
        settle();
    }
}
BENCHMARK(BM_DateKeyStep_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

// "В EXCEL" with ten years on screen: both sheets written (by the page's writing thread, until the
// page has heard it ended); the memory it adds.
void BM_ExportTenYears(benchmark::State& state) {
    ReportsBench& f = fixture();
    f.show_period(period(2));
    double peak = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        f.page->export_report();
        while (f.page->exporting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        peak = std::max(peak, memory.added_mb());
    }
    state.counters["peak_MB"] = peak;
    state.counters["works"] = f.works()->model()->rowCount();
}
BENCHMARK(BM_ExportTenYears)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The writer alone putting as many cells of the same kinds (four texts, three numbers a row, each
// with its border) into a sheet row by row, with nothing to compute; the memory it adds.
void BM_ExportTenYears_Bare(benchmark::State& state) {
    const size_t rows = read_facts(store(), period(2).first, period(2).last)->works.size();
    const QString path = QDir::temp().filePath(QStringLiteral("malvek-bench/reports-bare.xlsx"));
    xlsx::Look border;
    border.border = xlsx::Border::all(xlsx::Side{xlsx::Line::Thin, QStringLiteral("FFBBBBBB")});
    const xlsx::Value texts[] = {QStringLiteral("01.01.2025"), QStringLiteral("Kia Rio А123ВС77"),
                                 QStringLiteral("Замена масла в двигателе"), QStringLiteral("Мастер 1")};
    double peak = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        xlsx::StreamBook book(path);
        book.add_sheet(QStringLiteral("Работы"));
        for (size_t r = 0; r < rows; ++r) {
            const int row = int(r) + 5;
            book.write(row, 1, texts[0], border);
            book.write(row, 2, double(r), border);
            book.write(row, 3, texts[1], border);
            book.write(row, 4, texts[2], border);
            book.write(row, 5, texts[3], border);
            book.write(row, 6, 1.5, border);
            book.write(row, 7, 2250.0, border);
        }
        book.close();
        peak = std::max(peak, memory.added_mb());
    }
    state.counters["peak_MB"] = peak;
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ExportTenYears_Bare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The reports themselves, without the page: ten years read and counted.
void BM_Reports(benchmark::State& state) {
    const ReportPeriod p = period(int(state.range(0)));
    for (auto _ : state) {
        const auto facts = read_facts(store(), p.first, p.last);
        benchmark::DoNotOptimize(output_of(facts).pay);
        benchmark::DoNotOptimize(sales_of(*facts, QStringLiteral("month")).total.revenue);
    }
    state.SetLabel(LABELS[state.range(0)]);
}
BENCHMARK(BM_Reports)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The large database is generated and opened once, outside the timings.
    return widget_bench_main(argc, argv, [] { store(); }, [] { made.reset(); });
}
