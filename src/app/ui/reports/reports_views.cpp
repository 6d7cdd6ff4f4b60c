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

// Puts a finished report on the page: tile captions and figures, table rows and the note under
// them. The output view and the sales view share the four tiles, so each one sets its own captions
// on every showing. Models hold pointers into the report kept in output_ or sales_, so a new
// report is handed to its model before the old one is freed. Selecting a mechanic afterwards only
// narrows the works table over the same report; nothing is counted again.
void ReportsPage::_show_output(OutputReport report, const ReportPeriod& p, const std::vector<QStringList>& widest_texts) {
    // The stamp of 0 is provisional: _count_on writes the real one right after this returns.
    shown_ = Shown{true, p, QString(), 0};
    // The tables take the new rows before the old ones go.
    auto fresh = std::make_unique<OutputReport>(std::move(report));
    const OutputReport& r = *fresh;
    tiles_[0]->set_caption(QStringLiteral("Нарядов закрыто"));
    tiles_[1]->set_caption(QStringLiteral("Нормочасов"));
    tiles_[2]->set_caption(QStringLiteral("Работы, ₽"));
    tiles_[3]->set_caption(QStringLiteral("Начислено мастерам, ₽"));
    tiles_[0]->set(QString::number(r.orders));
    tiles_[1]->set(shown_num(r.hours));
    tiles_[2]->set(shown_money(r.works_sum));
    tiles_[3]->set(shown_money(r.pay), QStringLiteral("по ставкам из «Настройки → Мастера»"));
    {
        // Without the block, clearing the selection would run _filter_details while output_ is
        // still the previous report, pointing the works table back at rows about to be freed.
        const QSignalBlocker block(masters_table_->selectionModel());
        masters_model_->set_rows(&r.rows);
        masters_table_->clearSelection();
    }
    details_model_->set_works(&r.details, std::nullopt);
    const ColumnTexts widest(widest_texts);
    details_room_->measure(&widest);
    // Moving the pointer leaves the report at its address, so the models' pointers stay good; the
    // previous report is freed here.
    output_ = std::move(fresh);
    note_->setText(QStringLiteral("Выработка — по закрытым нарядам за период. Выберите мастера в таблице, чтобы "
                                 "увидеть только его работы. Начисление — от суммы работ до скидки."));
}

void ReportsPage::_filter_details() {
    if (!shown_ || !shown_->output || !output_) return;
    const OutputReport& r = *output_;
    std::optional<QString> who;
    const QItemSelectionModel* sel = masters_table_->selectionModel();
    const QModelIndex cur = sel->currentIndex();
    // A current row can outlive its selection, so both are checked; with nothing selected, who
    // stays empty and the works of all mechanics are listed.
    if (cur.isValid() && sel->hasSelection()) who = masters_model_->index(cur.row(), 0).data(Qt::UserRole).toString();
    details_model_->set_works(&r.details, who);
}

void ReportsPage::_show_sales(SalesReport report, const ReportPeriod& p) {
    shown_ = Shown{false, p, group_->currentData().toString(), 0};
    auto fresh = std::make_unique<SalesReport>(std::move(report));
    const SalesReport& r = *fresh;
    const SalesRow& total = r.total;
    tiles_[0]->set_caption(QStringLiteral("Выручка, ₽"));
    tiles_[1]->set_caption(QStringLiteral("Закупка запчастей, ₽"));
    tiles_[2]->set_caption(QStringLiteral("Мастерам, ₽"));
    tiles_[3]->set_caption(QStringLiteral("Заработано, ₽"));
    // A period without orders gives an average of 0 instead of a division by zero; 9000 over 3
    // orders gives 3000.
    const Decimal average = total.orders ? total.revenue / Decimal(total.orders) : Decimal(0);
    tiles_[0]->set(shown_money(total.revenue), QStringLiteral("нарядов: %1, средний чек %2 ₽")
                                          .arg(QString::number(total.orders), shown_money(average)));
    tiles_[1]->set(shown_money(total.parts_cost),
            QStringLiteral("наценка на запчасти %1 ₽").arg(shown_money(total.parts_margin())));
    tiles_[2]->set(shown_money(total.master_pay));
    tiles_[3]->set(shown_money(total.earned()), QStringLiteral("выручка − закупка − мастерам"));
    sales_model_->set_report(&r);
    // Only the earlier sales report is freed; output_ stays, as the hidden output tables still
    // point into it.
    sales_ = std::move(fresh);
    QString text = QStringLiteral("Выручка — «К оплате» по закрытым нарядам (после скидки). Закупка — по "
                                  "себестоимости списания со склада.");
    if (total.parts_no_cost > Decimal(0))
        text += QStringLiteral(" Запчасти не со склада на %1 ₽ без закупочной цены: по ним «Заработано» завышено.")
                    .arg(shown_money(total.parts_no_cost));
    note_->setText(text);
}

}  // namespace malvek::ui
