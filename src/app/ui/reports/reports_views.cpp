// How the reports page shows a computed report: tiles, tables and the explanation line.
#include "app/ui/reports/reports_page.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableView>

#include "app/base/money.h"
#include "app/ui/kit/column_room.h"
#include "app/ui/reports/reports_models.h"

namespace malvek::ui {

void ReportsPage::_show_output(OutputReport report, const ReportPeriod& p, const std::vector<QStringList>& widest_texts) {
    _report = Shown{true, p, QString(), 0};
    // The tables take the new rows before the old ones go.
    auto fresh = std::make_unique<OutputReport>(std::move(report));
    const OutputReport& r = *fresh;
    t1->set_caption(QStringLiteral("Нарядов закрыто"));
    t2->set_caption(QStringLiteral("Нормочасов"));
    t3->set_caption(QStringLiteral("Работы, ₽"));
    t4->set_caption(QStringLiteral("Начислено мастерам, ₽"));
    t1->set(QString::number(r.orders));
    t2->set(shown_num(r.hours));
    t3->set(shown_money(r.works_sum));
    t4->set(shown_money(r.pay), QStringLiteral("по ставкам из «Настройки → Мастера»"));
    {
        const QSignalBlocker block(masters_t->selectionModel());
        masters_m->set_rows(&r.rows);
        masters_t->clearSelection();
    }
    details_m->set_works(&r.details, std::nullopt);
    const ColumnTexts widest(widest_texts);
    details_room_->measure(&widest);
    output_ = std::move(fresh);
    note->setText(QStringLiteral("Выработка — по закрытым нарядам за период. Выберите мастера в таблице, чтобы "
                                 "увидеть только его работы. Начисление — от суммы работ до скидки."));
}

void ReportsPage::_filter_details() {
    if (!_report || !_report->output || !output_) return;
    const OutputReport& r = *output_;
    std::optional<QString> who;
    const QItemSelectionModel* sel = masters_t->selectionModel();
    const QModelIndex cur = sel->currentIndex();
    if (cur.isValid() && sel->hasSelection()) who = masters_m->index(cur.row(), 0).data(Qt::UserRole).toString();
    details_m->set_works(&r.details, who);
}

void ReportsPage::_show_sales(SalesReport report, const ReportPeriod& p) {
    _report = Shown{false, p, group->currentData().toString(), 0};
    auto fresh = std::make_unique<SalesReport>(std::move(report));
    const SalesReport& r = *fresh;
    const SalesRow& total = r.total;
    t1->set_caption(QStringLiteral("Выручка, ₽"));
    t2->set_caption(QStringLiteral("Закупка запчастей, ₽"));
    t3->set_caption(QStringLiteral("Мастерам, ₽"));
    t4->set_caption(QStringLiteral("Заработано, ₽"));
    const Decimal average = total.orders ? total.revenue / Decimal(total.orders) : Decimal(0);
    t1->set(shown_money(total.revenue), QStringLiteral("нарядов: %1, средний чек %2 ₽")
                                          .arg(QString::number(total.orders), shown_money(average)));
    t2->set(shown_money(total.parts_cost),
            QStringLiteral("наценка на запчасти %1 ₽").arg(shown_money(total.parts_margin())));
    t3->set(shown_money(total.master_pay));
    t4->set(shown_money(total.earned()), QStringLiteral("выручка − закупка − мастерам"));
    sales_m->set_report(&r);
    sales_ = std::move(fresh);
    QString text = QStringLiteral("Выручка — «К оплате» по закрытым нарядам (после скидки). Закупка — по "
                                  "себестоимости списания со склада.");
    if (total.parts_no_cost > Decimal(0))
        text += QStringLiteral(" Запчасти не со склада на %1 ₽ без закупочной цены: по ним «Заработано» завышено.")
                    .arg(shown_money(total.parts_no_cost));
    note->setText(text);
}

}  // namespace malvek::ui
