// The settings dialog's hour rate and works catalogue tab.
#include "app/ui/settings/settings_dialog.h"

#include <QDoubleSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>


#include "app/base/money.h"
#include "app/base/text.h"
#include "app/store/crm_keys.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/open_cell.h"

namespace malvek::ui {

QWidget* SettingsDialog::_tab_rates() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(14, 14, 14, 14);
    v->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->addWidget(_label(QStringLiteral("Стоимость нормочаса, ₽")));
    rate = _money_spin();  // takes "1 500 ₽" as 1500
    rate->setAlignment(Qt::AlignLeft);
    rate->setRange(0, 1000000);
    rate->setDecimals(2);
    rate->setSingleStep(100);
    rate->setGroupSeparatorShown(true);
    rate->setFixedWidth(180);
    rate->setValue(setting_number(as_decimal(s.at(QStringLiteral("hour_rate")))).to_double());
    top->addWidget(rate);
    top->addStretch(1);
    v->addLayout(top);

    v->addWidget(hint_label(QStringLiteral("Справочник работ: нормовремя в нормочасах (0,5 = полчаса). Цена работы в "
                                      "наряде = нормочасы × стоимость нормочаса. Двойной щелчок по ячейке — править.")));

    find = new QLineEdit;
    find->setPlaceholderText(QStringLiteral("Найти работу в справочнике"));
    find->setClearButtonEnabled(true);
    v->addWidget(find);

    cat = new QTableWidget(0, 4);
    cat_refusal_ = new CellRefusal(this, [this](const QString& text) { _show_cat_refusal(text); });
    cat->setHorizontalHeaderLabels({QStringLiteral("Группа"), QStringLiteral("Наименование работы"),
                                    QStringLiteral("Н/ч"), QStringLiteral("Цена, ₽")});
    cat->verticalHeader()->setVisible(false);
    cat->verticalHeader()->setDefaultSectionSize(34);
    cat->setAlternatingRowColors(true);
    QHeaderView* h = cat->horizontalHeader();
    h->setSectionResizeMode(0, QHeaderView::Fixed);
    h->setSectionResizeMode(1, QHeaderView::Stretch);
    h->setSectionResizeMode(2, QHeaderView::Fixed);
    h->setSectionResizeMode(3, QHeaderView::Fixed);
    cat->setColumnWidth(0, 150);
    cat->setColumnWidth(2, 70);
    cat->setColumnWidth(3, 110);
    v->addWidget(cat, 1);

    auto* row = new QHBoxLayout;
    QPushButton* add = push_button(QStringLiteral("+ ДОБАВИТЬ РАБОТУ"));
    QPushButton* del = push_button(QStringLiteral("УДАЛИТЬ ВЫБРАННУЮ"), {}, QStringLiteral("Ghost"));
    row->addWidget(add);
    row->addWidget(del);
    row->addStretch(1);
    v->addLayout(row);

    cat->setUpdatesEnabled(false);
    for (const CatalogEntry& e : storage.catalog()) _add_cat_row(e.category, e.name, e.hours);
    cat->setUpdatesEnabled(true);

    connect(add, &QPushButton::clicked, this, [this] { _new_cat_row(); });
    connect(del, &QPushButton::clicked, this, [this] { _remove_cat_row(); });
    connect(cat, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { _cat_changed(item); });
    connect(rate, &QDoubleSpinBox::valueChanged, this, [this](double) { _update_prices(); });
    connect(find, &QLineEdit::textChanged, this, [this](const QString& text) { _filter_cat(text); });
    return page;
}

int SettingsDialog::_add_cat_row(const QString& category, const QString& name, const Decimal& hours) {
    const QSignalBlocker block(cat);
    const int r = cat->rowCount();
    cat->insertRow(r);
    cat->setItem(r, 0, new QTableWidgetItem(category));
    cat->setItem(r, 1, new QTableWidgetItem(name));
    auto* h = new QTableWidgetItem(fmt_num(norm_hours(hours)));
    h->setData(Qt::UserRole, h->text());  // the value an edit that is refused goes back to
    h->setTextAlignment(Qt::AlignCenter);
    cat->setItem(r, 2, h);
    auto* price = new QTableWidgetItem;
    price->setFlags(price->flags() & ~Qt::ItemIsEditable);
    price->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cat->setItem(r, 3, price);
    _update_prices(r);
    return r;
}

void SettingsDialog::_new_cat_row() {
    find->clear();
    const int cur = cat->currentRow();
    const QString group = cur >= 0 ? cat->item(cur, 0)->text() : QString();
    const int r = _add_cat_row(group, QString(), as_decimal("1"));
    QTableWidgetItem* name = cat->item(r, 1);
    cat->scrollToItem(name);
    cat->setCurrentItem(name);
    cat->editItem(name);
}

void SettingsDialog::_remove_cat_row() {
    const int r = cat->currentRow();
    if (r >= 0) cat->removeRow(r);
}

void SettingsDialog::_cat_changed(QTableWidgetItem* item) {
    if (item->column() != 2) return;
    const QString typed = trim(item->text());
    const CellNumber read = read_cell_number(typed);
    QString refusal = read.refusal;
    // No work takes a negative time or a thousand hours: such a row would price lines that lower
    // the order's sum or run to billions.
    if (read.value && !is_norm_hours(*read.value)) refusal = _refused_hours(typed);
    {
        const QSignalBlocker block(cat);
        if (!refusal.isEmpty()) {
            item->setText(item->data(Qt::UserRole).toString());
            cat_refusal_->refuse(refusal);
            return;
        }
        item->setText(fmt_num(*read.value));
        item->setData(Qt::UserRole, item->text());
    }
    _update_prices(item->row());
}

void SettingsDialog::_show_cat_refusal(const QString& text) {
    asker->warning(this, QStringLiteral("Справочник работ"), text);
}

bool SettingsDialog::_commit_cells() {
    return cat_refusal_->commit_or_show({mtable, cat});
}

void SettingsDialog::_update_prices(std::optional<int> only_row) {
    const Decimal r = as_decimal(rate->value());
    const QSignalBlocker block(cat);
    const int first = only_row.value_or(0);
    const int last = only_row ? *only_row + 1 : cat->rowCount();
    for (int row = first; row < last; ++row)
        cat->item(row, 3)->setText(fmt_money(norm_hours(as_decimal(cat->item(row, 2)->text())) * r));
}

void SettingsDialog::_filter_cat(const QString& text) {
    const QString q = search_text(trim(text));
    for (int r = 0; r < cat->rowCount(); ++r) {
        const QString hay = search_text(cat->item(r, 0)->text() + QLatin1Char(' ') + cat->item(r, 1)->text());
        cat->setRowHidden(r, !q.isEmpty() && !hay.contains(q));
    }
}

}  // namespace malvek::ui
