// The reports on a large workshop database (50,000 orders over ten years, with the stock
// write-offs of every closed order and six mechanics), beside reading the same closed orders'
// stored rows, and the export of the ten-year works list.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateEdit>

#include <memory>

#include "app/reports/report_xlsx.h"
#include "app/reports/reports.h"
#include "app/store/storage.h"
#include "app/ui/reports/reports_page.h"
#include "support/bigdb.h"
#include "support/widget_bench.h"

using namespace malvek;
using namespace malvek::bench;

namespace {

BigDbShape shape() {
    BigDbShape s;
    s.years = 10;
    return s;
}

// What closing wrote off (every stock part line at 60 % of its price) and six mechanics, added
// once to a copy of the large database and kept beside it.
QString prepared_db() {
    return derived_db(cached_big_db(shape()), QStringLiteral("reports-bench-prepared-v1.db"), [](const QString& part) {
        Storage st(part);
        st.exec_script(
            "INSERT INTO movements(item_id, date, type, qty_milli, price, cost, order_id) "
            "SELECT json_extract(p.value, '$.item_id'), o.closed, 'out', "
            "-CAST(json_extract(p.value, '$.qty') AS INTEGER) * 1000, '0', "
            "printf('%.2f', json_extract(p.value, '$.price') * 0.6), o.id "
            "FROM orders o, json_each(o.data, '$.parts') p "
            "WHERE o.status = 'closed' AND json_extract(p.value, '$.item_id') IS NOT NULL");
        st.commit();
        std::vector<Master> team;
        for (int i = 0; i < 6; ++i) {
            Master m;
            m.name = QStringLiteral("Мастер %1").arg(i);
            m.pay_mode = i % 2 ? PAY_HOUR : PAY_PERCENT;
            m.pay_value = i % 2 ? D("600") : D("35.5");
            team.push_back(m);
        }
        st.replace_masters(team);
    });
}

Storage& store() {
    static std::unique_ptr<Storage> s =
        std::make_unique<Storage>(working_copy(prepared_db(), QStringLiteral("reports-bench.db")));
    return *s;
}

// 0: a month, 1: a year, 2: all ten years.
ReportPeriod period(int which) {
    if (which == 0) return {QDate(2024, 3, 1), QDate(2024, 3, 31)};
    if (which == 1) return {QDate(2024, 1, 1), QDate(2024, 12, 31)};
    return {QDate(2019, 1, 1), QDate(2029, 12, 31)};
}

const char* LABELS[] = {"month", "year", "ten_years"};

// The baseline: finding the period's closed orders and reading their stored rows into orders.
void BM_ReadStoredRows(benchmark::State& state) {
    const ReportPeriod p = period(int(state.range(0)));
    size_t n = 0;
    for (auto _ : state) {
        n = closed_orders(store(), p.first, p.last).size();
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel(LABELS[state.range(0)]);
    state.counters["orders"] = double(n);
}
BENCHMARK(BM_ReadStoredRows)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the same rows' text without decoding it, for scale.
void BM_ReadStoredText(benchmark::State& state) {
    const ReportPeriod p = period(int(state.range(0)));
    for (auto _ : state) {
        qsizetype bytes = 0;
        Statement q = store().prepare("SELECT closed, data FROM orders WHERE status='closed'");
        while (q.step()) {
            const std::optional<QDate> d = parse_ru(q.text(0));
            if (d && *d >= p.first && *d <= p.last) bytes += q.text(1).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetLabel(LABELS[state.range(0)]);
}
BENCHMARK(BM_ReadStoredText)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OutputReport(benchmark::State& state) {
    const ReportPeriod p = period(int(state.range(0)));
    size_t lines = 0;
    for (auto _ : state) {
        const OutputReport r = workshop_output(store(), p.first, p.last);
        lines = r.details.size();
        benchmark::DoNotOptimize(r.pay);
    }
    state.SetLabel(LABELS[state.range(0)]);
    state.counters["works"] = double(lines);
}
BENCHMARK(BM_OutputReport)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SalesReport(benchmark::State& state) {
    const ReportPeriod p = period(int(state.range(0)));
    const QString group = state.range(0) == 0 ? QStringLiteral("day") : state.range(0) == 1 ? QStringLiteral("week") : QStringLiteral("month");
    size_t rows = 0;
    for (auto _ : state) {
        const SalesReport r = sales(store(), p.first, p.last, group);
        rows = r.rows.size();
        benchmark::DoNotOptimize(r.total.revenue);
    }
    state.SetLabel(QStringLiteral("%1 by %2").arg(QString::fromLatin1(LABELS[state.range(0)]), group).toStdString());
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SalesReport)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The works sheet of ten years as the export writes it, from a report computed beforehand.
void BM_SaveTenYearWorksList(benchmark::State& state) {
    const ReportPeriod p = period(2);
    const OutputReport r = workshop_output(store(), p.first, p.last);
    const QString path = QDir::temp().filePath(QStringLiteral("malvek-bench/reports-bench-works.xlsx"));
    for (auto _ : state) {
        std::vector<ReportRow> rows;
        rows.reserve(r.details.size());
        for (const WorkDetail& d : r.details)
            rows.push_back({ru_date(d.date), d.number, car_and_plate(d), d.work, d.master, d.hours, d.sum});
        save_table(path, QStringLiteral("Выработка ремзоны"), QStringLiteral("Период"),
                   {QStringLiteral("Дата"), QStringLiteral("Наряд"), QStringLiteral("Автомобиль"),
                    QStringLiteral("Работа"), QStringLiteral("Исполнитель"), QStringLiteral("Н/ч"),
                    QStringLiteral("Сумма, ₽")},
                   rows, std::nullopt, {}, {6});
    }
    state.counters["rows"] = double(r.details.size());
}
BENCHMARK(BM_SaveTenYearWorksList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The page as the owner sees it: the output report of a month and of a year recomputed and shown,
// the works table filled with every work of the period.
void BM_PageReloadOutput(benchmark::State& state) {
    static const Settings settings = store().settings();
    ui::ReportsPage page(store(), []() -> const Settings& { return settings; });
    show_window(page);
    const ReportPeriod p = period(int(state.range(0)));
    for (auto* d : page.findChildren<QDateEdit*>()) d->blockSignals(true);
    const auto dates = page.findChildren<QDateEdit*>();
    dates[0]->setDate(p.first);
    dates[1]->setDate(p.last);
    for (auto _ : state) {
        page.reload();
        settle();
    }
    state.SetLabel(LABELS[state.range(0)]);
}
BENCHMARK(BM_PageReloadOutput)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The large database is generated and opened once, outside the timings.
    return widget_bench_main(argc, argv, [] { store(); });
}
