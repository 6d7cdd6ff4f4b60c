// The settings dialog's mechanics tab.
#include "app/ui/settings/settings_dialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/base/text.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/settings/settings_parts.h"

namespace malvek::ui {

namespace {

// Set on a rate box whose way of paying was switched in this dialog.
constexpr const char* PAY_SWITCHED = "pay_switched";

}  // namespace

QWidget* SettingsDialog::_tab_masters() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(14, 14, 14, 14);
    v->addWidget(hint_label(QStringLiteral(
        "Исполнитель выбирается в каждой строке работы наряда. По ставке считается начисление в отчёте «Выработка "
        "ремзоны»: процент от суммы работ или рубли за нормочас. Уволенного мастера снимите с галочки «работает» — "
        "его прежние наряды останутся в отчётах.")));

    mtable = new QTableWidget(0, 4);
    mtable->setHorizontalHeaderLabels({QStringLiteral("Мастер"), QStringLiteral("Как платим"), QStringLiteral("Ставка"),
                                       QStringLiteral("Работает")});
    QHeaderView* h = mtable->horizontalHeader();
    h->setSectionResizeMode(0, QHeaderView::Stretch);
    const int widths[] = {210, 110, 90};
    for (int c = 1; c <= 3; ++c) {
        h->setSectionResizeMode(c, QHeaderView::Fixed);
        mtable->setColumnWidth(c, widths[c - 1]);
    }
    mtable->verticalHeader()->setVisible(false);
    mtable->verticalHeader()->setDefaultSectionSize(36);
    widgets_fill_cells(mtable, {1, 2});
    // The cell editors are narrower than the fields of a form: the pay mode's text must show whole.
    mtable->setStyleSheet(QStringLiteral(
        "QComboBox { padding: 2px 4px 2px 6px; border-radius: 0; } QDoubleSpinBox { padding: 2px 6px; border-radius: 0; }"));
    v->addWidget(mtable, 1);

    _master_ids.clear();
    for (const Master& m : storage.masters(true)) _add_master_row(m);

    auto* row = new QHBoxLayout;
    row->addWidget(push_button(QStringLiteral("+ МАСТЕР"), [this] {
        Master m;
        m.pay_value = as_decimal(40);
        _add_master_row(m);
    }));
    row->addStretch(1);
    v->addLayout(row);
    return page;
}

void SettingsDialog::_add_master_row(const Master& m) {
    const int r = mtable->rowCount();
    mtable->insertRow(r);
    _master_ids.push_back(m.id);
    mtable->setItem(r, 0, new QTableWidgetItem(m.name));

    auto* mode = new QComboBox;
    mode->addItem(QStringLiteral("% от суммы работ"), PAY_PERCENT);
    mode->addItem(QStringLiteral("₽ за нормочас"), PAY_HOUR);
    mode->setCurrentIndex(m.pay_mode == PAY_PERCENT ? 0 : 1);
    mtable->setCellWidget(r, 1, mode);

    auto* value = new QDoubleSpinBox;
    value->setDecimals(1);
    // A percentage of the works is at most all of them; the reports would pay whatever stands here.
    const auto fit_range = [mode, value] {
        value->setRange(0, mode->currentData().toString() == PAY_PERCENT ? 100 : 100000);
    };
    fit_range();
    value->setValue(setting_number(as_decimal(m.pay_value)).to_double());
    // A rate means nothing in the other way of paying (500 ₽ an hour is no percentage): it is
    // cleared and asked for, never carried over or cut to the new range.
    connect(mode, &QComboBox::currentIndexChanged, value, [mode, value, fit_range] {
        fit_range();
        value->setValue(0);
        value->setProperty(PAY_SWITCHED, true);
        const QString ask = mode->currentData().toString() == PAY_PERCENT
                                ? QStringLiteral("Способ оплаты сменился: впишите ставку — процент от суммы работ.")
                                : QStringLiteral("Способ оплаты сменился: впишите ставку — рублей за нормочас.");
        value->setToolTip(ask);
        value->setFocus();
        value->selectAll();
        if (value->isVisible()) QToolTip::showText(value->mapToGlobal(QPoint(0, value->height())), ask, value);
    });
    mtable->setCellWidget(r, 2, value);

    auto* works = new QTableWidgetItem;
    works->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    works->setCheckState(m.active ? Qt::Checked : Qt::Unchecked);
    mtable->setItem(r, 3, works);

    if (m.name.isEmpty()) mtable->editItem(mtable->item(r, 0));
}

bool SettingsDialog::_switched_rates_confirmed() {
    QStringList names;
    QDoubleSpinBox* first = nullptr;
    for (int r = 0; r < mtable->rowCount(); ++r) {
        auto* value = static_cast<QDoubleSpinBox*>(mtable->cellWidget(r, 2));
        const QString name = trim(mtable->item(r, 0)->text());
        if (name.isEmpty() || !value->property(PAY_SWITCHED).toBool() || value->value() != 0) continue;
        names << QStringLiteral("• ") + name;
        if (!first) first = value;
    }
    if (names.isEmpty()) return true;
    if (asker->question(this, QStringLiteral("Ставка мастера"),
                        QStringLiteral("Способ оплаты сменился, а ставка не вписана:\n") + names.join(QLatin1Char('\n')) +
                            QStringLiteral("\n\nСохранить со ставкой 0?")))
        return true;
    tabs->setCurrentWidget(mtable->parentWidget());
    first->setFocus();
    first->selectAll();
    return false;
}

bool SettingsDialog::_master_names_apart() {
    const auto clash = storage.master_name_clash(_collect_masters());
    if (!clash) return true;
    asker->warning(this, QStringLiteral("Мастера"), clash->text);
    tabs->setCurrentWidget(mtable->parentWidget());
    const int row = int(clash->row);
    mtable->setCurrentCell(row, 0);
    mtable->scrollToItem(mtable->item(row, 0));
    mtable->setFocus();
    return false;
}

std::vector<Master> SettingsDialog::_collect_masters() const {
    std::vector<Master> out;
    for (int r = 0; r < mtable->rowCount(); ++r) {
        Master m;
        m.id = _master_ids.at(std::size_t(r));
        m.name = trim(mtable->item(r, 0)->text());
        m.pay_mode = static_cast<QComboBox*>(mtable->cellWidget(r, 1))->currentData().toString();
        m.pay_value = tenths(static_cast<QDoubleSpinBox*>(mtable->cellWidget(r, 2))->value());
        m.active = mtable->item(r, 3)->checkState() == Qt::Checked;
        out.push_back(std::move(m));
    }
    return out;
}

}  // namespace malvek::ui
