// Saving the report on screen as a workbook in the reports folder.
#include "app/ui/reports/reports_page.h"

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "app/base/text.h"
#include "app/documents/output_file.h"
#include "app/reports/report_facts.h"
#include "app/reports/report_xlsx.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"

namespace malvek::ui {

namespace {

QString stamp(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

struct Book {
    QString prefix;
    QString title;
    QStringList headers;
    std::vector<ReportRow> rows;
    std::optional<ReportRow> total;
    std::set<int> money;
    std::vector<ReportSheet> sheets;
};

// The works sheet takes its rows from the report one at a time: years of works are never copied.
Book output_book(const OutputReport& r) {
    Book b{QStringLiteral("Выработка_"), QStringLiteral("Выработка ремзоны"), OUTPUT_TITLES, {}, {}, {5, 6}, {}};
    long long lines = 0;
    for (const MasterRow& m : r.rows) {
        b.rows.push_back({m.master, m.pay_text, (long long)m.orders.size(), m.lines, m.hours, m.works_sum, m.pay});
        lines += m.lines;
    }
    b.total = ReportRow{QStringLiteral("Итого"), QString(), r.orders, lines, r.hours, r.works_sum, r.pay};
    ReportSheet works{QStringLiteral("Работы"), WORK_TITLES, {}, {6}};
    // An order's lines follow each other: its date and car are made once for all of them.
    struct Order {
        int index = -1;
        QString date, car;
    };
    works.source = {r.details.size(), [&r, order = Order{}](size_t k, ReportRow& row) mutable {
                        const ReportFacts& f = *r.details.facts();
                        const ReportFacts::Work& w = f.works[k];
                        if (w.order != order.index) {
                            const WorkDetail d = r.details[k];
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
    b.sheets.push_back(std::move(works));
    return b;
}

ReportRow sales_values(const SalesRow& s) {
    return {s.period,  s.orders,     s.works,          s.parts,      s.discount,
            s.revenue, s.parts_cost, s.parts_margin(), s.master_pay, s.earned()};
}

Book sales_book(const SalesReport& r) {
    Book b{QStringLiteral("Продажи_"), QStringLiteral("Продажи"),
           SALES_TITLES, {}, {}, {2, 3, 4, 5, 6, 7, 8, 9}, {}};
    for (const SalesRow& s : r.rows) b.rows.push_back(sales_values(s));
    if (!r.rows.empty()) b.total = sales_values(r.total);
    return b;
}

}  // namespace

void ReportsPage::_open_url(const QUrl& url) { QDesktopServices::openUrl(url); }

bool ReportsPage::_ask_open(QWidget* parent, const QString& path) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(QStringLiteral("Отчёт сохранён"));
    box.setText(QStringLiteral("Отчёт сохранён:\n") + path);
    box.setTextFormat(Qt::PlainText);
    QPushButton* open = box.addButton(QStringLiteral("ОТКРЫТЬ"), QMessageBox::AcceptRole);
    QPushButton* close = box.addButton(QStringLiteral("ЗАКРЫТЬ"), QMessageBox::RejectRole);
    box.setDefaultButton(close);
    box.setEscapeButton(close);
    box.exec();
    return box.clickedButton() == open;
}

void ReportsPage::export_report() {
    // A date still being edited is counted first; a report whose recomputation failed, or that is
    // still being read, is not the one the dates name: nothing to save.
    if (date_timer_->isActive()) reload();
    if (!_report || !export_btn->isEnabled()) return;
    const ReportPeriod& p = _report->period;
    const Settings& s = settings_fn();
    const QString subtitle = QStringLiteral("Период: ") + ru_date(p.first) + QStringLiteral(" — ") + ru_date(p.last) +
                             QStringLiteral(". ") + setting_text(s, QStringLiteral("org_name"));
    const QString folder = QDir(output_dir(s)).filePath(QStringLiteral("Отчёты"));

    const Book b = _report->output ? output_book(*output_) : sales_book(*sales_);
    const QString path =
        QDir(folder).filePath(b.prefix + stamp(p.first) + u'_' + stamp(p.last) + QStringLiteral(".xlsx"));
    try {
        check_output_path(path, folder);
        save_table(path, b.title, subtitle, b.headers, b.rows, b.total, {}, b.money, b.sheets);
    } catch (const OutputPathError& e) {
        asker_->warning(this, QStringLiteral("Файл не записан"), e.text());
        return;
    } catch (const FolderError& e) {
        asker_->warning(this, QStringLiteral("Папка не создана"), e.text());
        return;
    } catch (const PermissionError&) {
        const WriteRefusal why = write_refusal(path);
        asker_->warning(this, why.title, why.text);
        return;
    }
    if (ask_open_fn(this, QDir::toNativeSeparators(path))) open_url_fn(QUrl::fromLocalFile(path));
}

}  // namespace malvek::ui
