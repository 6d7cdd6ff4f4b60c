// How the reports page shows a computed report: tiles, tables and the explanation line.
#include "app/ui/reports/reports_page.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>

#include "app/base/money.h"

namespace malvek::ui {

void ReportsPage::_show_output(OutputReport report, const ReportPeriod& p) {
    _report = Shown{std::move(report), p};
    const OutputReport& r = std::get<OutputReport>(_report->report);
    t1->set_caption(QStringLiteral("Нарядов закрыто"));
    t2->set_caption(QStringLiteral("Нормочасов"));
    t3->set_caption(QStringLiteral("Работы, ₽"));
    t4->set_caption(QStringLiteral("Начислено мастерам, ₽"));
    t1->set(QString::number(r.orders));
    t2->set(fmt_num(r.hours));
    t3->set(fmt_money(r.works_sum));
    t4->set(fmt_money(r.pay), QStringLiteral("по ставкам из «Настройки → Мастера»"));
    {
        const QSignalBlocker block(masters_t);
        masters_t->setRowCount(int(r.rows.size()));
        for (int i = 0; i < int(r.rows.size()); ++i) {
            const MasterRow& m = r.rows[size_t(i)];
            masters_t->setItem(i, 0, _cell(m.master, false, true, m.master));
            masters_t->setItem(i, 1, _cell(m.pay_text.isEmpty() ? QStringLiteral("ставка не задана") : m.pay_text));
            masters_t->setItem(i, 2, _cell(QString::number(m.orders.size()), true));
            masters_t->setItem(i, 3, _cell(QString::number(m.lines), true));
            masters_t->setItem(i, 4, _cell(fmt_num(m.hours), true));
            masters_t->setItem(i, 5, _cell(fmt_money(m.works_sum), true));
            masters_t->setItem(i, 6, _cell(fmt_money(m.pay), true, true));
        }
        masters_t->clearSelection();
    }
    _filter_details();
    note->setText(QStringLiteral("Выработка — по закрытым нарядам за период. Выберите мастера в таблице, чтобы "
                                 "увидеть только его работы. Начисление — от суммы работ до скидки."));
}

void ReportsPage::_filter_details() {
    if (!_report || !std::holds_alternative<OutputReport>(_report->report)) return;
    const OutputReport& r = std::get<OutputReport>(_report->report);
    std::optional<QString> who;
    const int cur = masters_t->currentRow();
    if (cur >= 0 && !masters_t->selectedItems().isEmpty())
        if (const QTableWidgetItem* it = masters_t->item(cur, 0)) who = it->data(Qt::UserRole).toString();
    std::vector<const WorkDetail*> kept;
    kept.reserve(r.details.size());
    for (const WorkDetail& d : r.details)
        if (!who || d.master == *who) kept.push_back(&d);
    details_t->setUpdatesEnabled(false);
    details_t->setRowCount(int(kept.size()));
    for (int i = 0; i < int(kept.size()); ++i) {
        const WorkDetail& d = *kept[size_t(i)];
        details_t->setItem(i, 0, _cell(ru_date(d.date), false, false, d.order_id));
        details_t->setItem(i, 1, _cell(QString::number(d.number), true));
        details_t->setItem(i, 2, _cell(car_and_plate(d)));
        details_t->setItem(i, 3, _cell(d.work));
        details_t->setItem(i, 4, _cell(d.master));
        details_t->setItem(i, 5, _cell(fmt_num(d.hours), true));
        details_t->setItem(i, 6, _cell(fmt_money(d.sum), true));
    }
    details_t->setUpdatesEnabled(true);
}

void ReportsPage::_show_sales(SalesReport report, const ReportPeriod& p) {
    _report = Shown{std::move(report), p};
    const SalesReport& r = std::get<SalesReport>(_report->report);
    const SalesRow& total = r.total;
    t1->set_caption(QStringLiteral("Выручка, ₽"));
    t2->set_caption(QStringLiteral("Закупка запчастей, ₽"));
    t3->set_caption(QStringLiteral("Мастерам, ₽"));
    t4->set_caption(QStringLiteral("Заработано, ₽"));
    const Decimal average = total.orders ? total.revenue / Decimal(total.orders) : Decimal(0);
    t1->set(fmt_money(total.revenue), QStringLiteral("нарядов: %1, средний чек %2 ₽")
                                          .arg(QString::number(total.orders), fmt_money(average)));
    t2->set(fmt_money(total.parts_cost),
            QStringLiteral("наценка на запчасти %1 ₽").arg(fmt_money(total.parts_margin())));
    t3->set(fmt_money(total.master_pay));
    t4->set(fmt_money(total.earned()), QStringLiteral("выручка − закупка − мастерам"));

    std::vector<const SalesRow*> shown;
    for (const SalesRow& row : r.rows) shown.push_back(&row);
    if (!shown.empty()) shown.push_back(&total);
    sales_t->setRowCount(int(shown.size()));
    for (int i = 0; i < int(shown.size()); ++i) {
        const SalesRow& s = *shown[size_t(i)];
        const bool is_total = &s == &total;
        const QString cells[] = {s.period,
                                 QString::number(s.orders),
                                 fmt_money(s.works),
                                 fmt_money(s.parts),
                                 fmt_money(s.discount),
                                 fmt_money(s.revenue),
                                 fmt_money(s.parts_cost),
                                 fmt_money(s.parts_margin()),
                                 fmt_money(s.master_pay),
                                 fmt_money(s.earned())};
        for (int c = 0; c < 10; ++c) sales_t->setItem(i, c, _cell(cells[c], c > 0, is_total || c == 9));
    }
    QString text = QStringLiteral("Выручка — «К оплате» по закрытым нарядам (после скидки). Закупка — по "
                                  "себестоимости списания со склада.");
    if (total.parts_no_cost > Decimal(0))
        text += QStringLiteral(" Запчасти не со склада на %1 ₽ без закупочной цены: по ним «Заработано» завышено.")
                    .arg(fmt_money(total.parts_no_cost));
    note->setText(text);
}

}  // namespace malvek::ui
