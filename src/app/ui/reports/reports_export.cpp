// Saving the report on screen as a workbook in the reports folder.
#include "app/ui/reports/reports_page.h"

#include <QProgressBar>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <climits>

#include "app/base/text.h"
#include "app/documents/output_file.h"
#include "app/reports/report_facts.h"
#include "app/reports/report_job.h"
#include "app/reports/report_xlsx.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/outside.h"

namespace malvek::ui {

namespace {

QString stamp(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

struct Book {
    QString prefix;
    ReportBook book;
};

// The workbook's own copy of the report: the first sheet's rows, and the works sheet's reading of
// the works one at a time from the report's reading (years of works are never copied).
Book output_book(const OutputReport& r, const QString& subtitle) {
    std::vector<ReportRow> rows;
    long long lines = 0;
    for (const MasterRow& m : r.rows) {
        rows.push_back({m.master, m.pay_text, (long long)m.orders.size(), m.lines, m.hours, m.works_sum, m.pay});
        lines += m.lines;
    }
    ReportSheet works{QStringLiteral("Работы"), WORK_TITLES, {}, {6}};
    // An order's lines follow each other: its date and car are made once for all of them.
    struct Order {
        int index = -1;
        QString date, car;
    };
    works.source = {r.details.size(), [details = r.details, order = Order{}](size_t k, ReportRow& row) mutable {
                        const ReportFacts& f = *details.facts();
                        const ReportFacts::Work& w = f.works[k];
                        if (w.order != order.index) {
                            const WorkDetail d = details[k];
                            order = {w.order, ru_date(d.date), car_and_plate(d)};
                        }
                        row.resize(7);
                        row[0] = order.date;
                        row[1] = f.closed[size_t(w.order)].number;
                        row[2] = order.car;
                        row[3] = f.texts[size_t(w.name)];
                        row[4] = f.texts[size_t(w.master)];
                        row[5] = f.value(w.hours);
                        row[6] = f.value(w.sum);
                    }};
    ReportBook b{QStringLiteral("Выработка ремзоны"), subtitle, OUTPUT_TITLES, held_rows(std::move(rows)),
                 ReportRow{QStringLiteral("Итого"), QString(), r.orders, lines, r.hours, r.works_sum, r.pay},
                 {5, 6}, {}};
    b.sheets.push_back(std::move(works));
    return {QStringLiteral("Выработка_"), std::move(b)};
}

ReportRow sales_values(const SalesRow& s) {
    return {s.period,  s.orders,     s.works,          s.parts,      s.discount,
            s.revenue, s.parts_cost, s.parts_margin(), s.master_pay, s.earned()};
}

Book sales_book(const SalesReport& r, const QString& subtitle) {
    std::vector<ReportRow> rows;
    for (const SalesRow& s : r.rows) rows.push_back(sales_values(s));
    std::optional<ReportRow> total;
    if (!r.rows.empty()) total = sales_values(r.total);
    return {QStringLiteral("Продажи_"),
            {QStringLiteral("Продажи"), subtitle, SALES_TITLES, held_rows(std::move(rows)), std::move(total),
             {2, 3, 4, 5, 6, 7, 8, 9}, {}}};
}

}  // namespace

void ReportsPage::export_report() {
    // A date still being edited is counted first; a report whose recomputation failed, or that is
    // still being read, is not the one the dates name: nothing to save.
    if (date_timer_->isActive()) reload();
    if (!shown_ || !exportable_ || export_job_) return;
    const ReportPeriod& p = shown_->period;
    const Settings& s = settings_fn_();
    const QString subtitle = QStringLiteral("Период: ") + ru_date(p.first) + QStringLiteral(" — ") + ru_date(p.last) +
                             QStringLiteral(". ") + setting_text(s, QStringLiteral("org_name"));
    const QString folder = QDir(output_dir(s)).filePath(QStringLiteral("Отчёты"));

    Book b = shown_->output ? output_book(*output_, subtitle) : sales_book(*sales_, subtitle);
    const QString path =
        QDir(folder).filePath(b.prefix + stamp(p.first) + u'_' + stamp(p.last) + QStringLiteral(".xlsx"));
    try {
        check_output_path(path, folder);
    } catch (const OutputPathError& e) {
        asker_->warning(this, QStringLiteral("Файл не записан"), e.text());
        return;
    }
    export_job_ = std::make_unique<WorkbookJob>(path, std::move(b.book), this, [this] { _export_done(); }, pacing_.before_each_row);
    _set_exportable(exportable_);
    export_bar_->setRange(0, std::max<int>(1, int(std::min<std::size_t>(export_job_->total(), INT_MAX))));
    export_bar_->setValue(0);
    export_cancel_->setEnabled(true);
    export_timer_->start();
}

void ReportsPage::cancel_export() {
    if (!export_job_) return;
    export_job_->cancel();
    export_cancel_->setEnabled(false);
}

void ReportsPage::_set_exportable(bool on) {
    exportable_ = on;
    export_button_->setEnabled(on && !export_job_);
}

void ReportsPage::_export_progress() {
    if (!export_job_) return;
    export_bar_->setValue(int(std::min<std::size_t>(export_job_->done(), std::size_t(export_bar_->maximum()))));
    export_row_->show();
}

void ReportsPage::_export_done() {
    // An answer of a job given up since then, or one still writing, is no answer to this one.
    if (!export_job_ || export_job_->running()) return;
    const std::unique_ptr<WorkbookJob> job = std::move(export_job_);
    export_timer_->stop();
    export_row_->hide();
    _set_exportable(exportable_);
    QString path;
    try {
        path = job->result();
    } catch (const WritingCancelled&) {
        return;
    } catch (const FolderError& e) {
        asker_->warning(this, QStringLiteral("Папка не создана"), e.text());
        return;
    } catch (const PermissionError& e) {
        // The file whose write failed: the book, or a sheet's rows in the temporary folder.
        const WriteRefusal why = write_refusal(e.path().isEmpty() ? job->path() : e.path(), e.disk_full());
        asker_->warning(this, why.title, why.text);
        return;
    }
    if (asker_->report_saved(this, QDir::toNativeSeparators(path))) open_written(this, *opener_, *asker_, path);
}

}  // namespace malvek::ui
