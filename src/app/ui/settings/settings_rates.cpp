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

// Builds the tab in an order that matters: the hour rate gets its value first, then the table is
// filled, and the signals are connected last. Each added row is priced from hour_rate at once, and
// filling must not run the handlers meant for the user's edits.
QWidget* SettingsDialog::_tab_rates() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(14, 14, 14, 14);
    v->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->addWidget(_label(QStringLiteral("Стоимость нормочаса, ₽")));
    hour_rate = _money_spin();  // takes "1 500 ₽" as 1500
    hour_rate->setAlignment(Qt::AlignLeft);
    hour_rate->setRange(0, 1000000);
    hour_rate->setDecimals(2);
    hour_rate->setSingleStep(100);
    hour_rate->setGroupSeparatorShown(true);
    hour_rate->setFixedWidth(180);
    hour_rate->setValue(setting_number(as_decimal(start_settings.at(QStringLiteral("hour_rate")))).to_double());
    top->addWidget(hour_rate);
    top->addStretch(1);
    v->addLayout(top);

    v->addWidget(hint_label(QStringLiteral("Справочник работ: нормовремя в нормочасах (0,5 = полчаса). Цена работы в "
                                      "наряде = нормочасы × стоимость нормочаса. Двойной щелчок по ячейке — править.")));

    catalog_search = new QLineEdit;
    catalog_search->setPlaceholderText(QStringLiteral("Найти работу в справочнике"));
    catalog_search->setClearButtonEnabled(true);
    v->addWidget(catalog_search);

    catalog_table = new QTableWidget(0, 4);
    // _catalog_changed hands its refusal texts to this object, and _commit_cells asks it about the
    // tables; the callback is how a text gets shown.
    catalog_refusal = new CellRefusal(this, [this](const QString& text) { _show_catalog_refusal(text); });
    catalog_table->setHorizontalHeaderLabels({QStringLiteral("Группа"), QStringLiteral("Наименование работы"),
                                    QStringLiteral("Н/ч"), QStringLiteral("Цена, ₽")});
    catalog_table->verticalHeader()->setVisible(false);
    catalog_table->verticalHeader()->setDefaultSectionSize(34);
    catalog_table->setAlternatingRowColors(true);
    QHeaderView* h = catalog_table->horizontalHeader();
    // The name column takes all the width the others leave, so these three need the explicit
    // widths set below.
    h->setSectionResizeMode(0, QHeaderView::Fixed);
    h->setSectionResizeMode(1, QHeaderView::Stretch);
    h->setSectionResizeMode(2, QHeaderView::Fixed);
    h->setSectionResizeMode(3, QHeaderView::Fixed);
    catalog_table->setColumnWidth(0, 150);
    catalog_table->setColumnWidth(2, 70);
    catalog_table->setColumnWidth(3, 110);
    v->addWidget(catalog_table, 1);

    auto* row = new QHBoxLayout;
    QPushButton* add = push_button(QStringLiteral("+ ДОБАВИТЬ РАБОТУ"));
    QPushButton* del = push_button(QStringLiteral("УДАЛИТЬ ВЫБРАННУЮ"), {}, QStringLiteral("Ghost"));
    row->addWidget(add);
    row->addWidget(del);
    row->addStretch(1);
    v->addLayout(row);

    // Repainting is held back while the rows go in, so that a long catalogue is drawn once and not
    // row by row.
    catalog_table->setUpdatesEnabled(false);
    for (const CatalogEntry& e : storage.catalog()) _add_catalog_row(e.category, e.name, e.hours);
    catalog_table->setUpdatesEnabled(true);

    connect(add, &QPushButton::clicked, this, [this] { _new_catalog_row(); });
    connect(del, &QPushButton::clicked, this, [this] { _remove_catalog_row(); });
    // itemChanged fires for texts set by the program as well as for typed ones, which is why the
    // methods that write cells block the table's signals first.
    connect(catalog_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { _catalog_changed(item); });
    // The lambda drops the new rate and calls with no row, so that all rows are priced again.
    // Passed straight on, the rate would convert to a row number.
    connect(hour_rate, &QDoubleSpinBox::valueChanged, this, [this](double) { _update_prices(); });
    connect(catalog_search, &QLineEdit::textChanged, this, [this](const QString& text) { _filter_catalog(text); });
    return page;
}

// Appends a row and gives its index. The hours and price cells must both be in place before
// _update_prices runs, since it reads one and writes the other without checking for null.
int SettingsDialog::_add_catalog_row(const QString& category, const QString& name, const Decimal& hours) {
    const QSignalBlocker block(catalog_table);
    const int r = catalog_table->rowCount();
    catalog_table->insertRow(r);
    catalog_table->setItem(r, 0, new QTableWidgetItem(category));
    catalog_table->setItem(r, 1, new QTableWidgetItem(name));
    auto* h = new QTableWidgetItem(fmt_num(norm_hours(hours)));
    h->setData(Qt::UserRole, h->text());  // the value an edit that is refused goes back to
    h->setTextAlignment(Qt::AlignCenter);
    catalog_table->setItem(r, 2, h);
    auto* price = new QTableWidgetItem;
    // The price is always worked out from the hours and the rate, so the user cannot edit it.
    price->setFlags(price->flags() & ~Qt::ItemIsEditable);
    price->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    catalog_table->setItem(r, 3, price);
    _update_prices(r);
    return r;
}

// Adds a one-hour work with no name and opens the name for typing. Clearing the search first runs
// _filter_catalog with an empty text, which shows every row again, so that the new one appears
// among the whole catalogue.
void SettingsDialog::_new_catalog_row() {
    catalog_search->clear();
    const int cur = catalog_table->currentRow();
    // The group is copied from the current row, so that several works of one group can be entered
    // in turn; with no current row it stays empty.
    const QString group = cur >= 0 ? catalog_table->item(cur, 0)->text() : QString();
    const int r = _add_catalog_row(group, QString(), as_decimal("1"));
    QTableWidgetItem* name = catalog_table->item(r, 1);
    catalog_table->scrollToItem(name);
    catalog_table->setCurrentItem(name);
    catalog_table->editItem(name);
}

void SettingsDialog::_remove_catalog_row() {
    // currentRow() is -1 when nothing is current, and then nothing is removed. The row goes only
    // from the table; the storage is not touched here.
    const int r = catalog_table->currentRow();
    if (r >= 0) catalog_table->removeRow(r);
}

// Checks an edit of the hours; the other columns are taken as typed. A refused edit puts the
// former text back, and an accepted one is rewritten by fmt_num and becomes the text the next
// refusal goes back to.
void SettingsDialog::_catalog_changed(QTableWidgetItem* item) {
    if (item->column() != 2) return;
    const QString typed = trim(item->text());
    const CellNumber read = read_cell_number(typed);
    QString refusal = read.refusal;
    // No work takes a negative time or a thousand hours: such a row would price lines that lower
    // the order's sum or run to billions.
    if (read.value && !is_norm_hours(*read.value)) refusal = _refused_hours(typed);
    {
        // Without the blocker each setText below would emit itemChanged and enter this method
        // again. The view still repaints, as the model's own signals are not blocked.
        const QSignalBlocker block(catalog_table);
        if (!refusal.isEmpty()) {
            item->setText(item->data(Qt::UserRole).toString());
            catalog_refusal->refuse(refusal);
            // The price needs no update here: the hours are back to the value it was worked out
            // from.
            return;
        }
        // Relies on read_cell_number giving a value whenever it gives no refusal.
        item->setText(fmt_num(*read.value));
        item->setData(Qt::UserRole, item->text());
    }
    _update_prices(item->row());
}

void SettingsDialog::_show_catalog_refusal(const QString& text) {
    asker->warning(this, QStringLiteral("Справочник работ"), text);
}

// The masters' table goes in along with the catalogue, so one call covers a cell still being
// edited in either.
bool SettingsDialog::_commit_cells() {
    return catalog_refusal->commit_or_show({masters_table, catalog_table});
}

// With a row it prices that row alone, without one the whole table, rows hidden by the search
// included. last is one past the end: row 3 runs from 3 to 4.
void SettingsDialog::_update_prices(std::optional<int> only_row) {
    const Decimal r = as_decimal(hour_rate->value());
    // Otherwise every price written would call _catalog_changed.
    const QSignalBlocker block(catalog_table);
    const int first = only_row.value_or(0);
    const int last = only_row ? *only_row + 1 : catalog_table->rowCount();
    // The hours are read back from the cell's text, so that text must stay a readable number;
    // _catalog_changed sees to it for typed ones. Half an hour at a rate of 1500 gives 750.
    for (int row = first; row < last; ++row)
        catalog_table->item(row, 3)->setText(fmt_money(norm_hours(as_decimal(catalog_table->item(row, 2)->text())) * r));
}

// Hides the rows that do not match and removes none, so row numbers stay the same and the whole
// catalogue remains in the table. An empty or blank search shows everything.
void SettingsDialog::_filter_catalog(const QString& text) {
    const QString q = search_text(trim(text));
    for (int r = 0; r < catalog_table->rowCount(); ++r) {
        // Group and name are joined by a space, so a search may run from the end of one into the
        // start of the other. The typed text must occur as one piece, not word by word; hours and
        // price are not searched.
        const QString hay = search_text(catalog_table->item(r, 0)->text() + QLatin1Char(' ') + catalog_table->item(r, 1)->text());
        catalog_table->setRowHidden(r, !q.isEmpty() && !hay.contains(q));
    }
}

}  // namespace malvek::ui
