/*
 * Lets the user filter the stock and pass quantities of chosen items to a callback, staying open
 * between additions. _read fetches the stock table, _load reduces it to rows and rebuilds the
 * table widget from them, and _add_selected uses the current table row as an index into rows. The
 * widget and rows must therefore keep the same order. After an addition the cycle starts again
 * from _read, and the filters still set are applied to the new reading.
 */
#include "app/ui/stock/stock_picker.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/store/storage.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/screen_fit.h"
#include "app/ui/stock/spin_value.h"

namespace malvek::ui {

// Storage is kept by reference and must outlive the dialog. The first _read comes last, since
// _load reads the filter widgets and fills the table, which all have to exist by then.
StockPicker::StockPicker(const Storage& storage_, FreeFn free_fn_, AddFn add_fn_, QWidget* parent)
    : QDialog(parent), storage(storage_), free_fn(std::move(free_fn_)), add_fn(std::move(add_fn_)) {
    setWindowTitle(QStringLiteral("Запчасти и расходники со склада"));
    fit_to_screen(this, {1000, 660});
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 18, 20, 18);
    lay->setSpacing(10);
    lay->addWidget(_title(QStringLiteral("Со склада в наряд")));

    auto* filters = new QHBoxLayout;
    search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Поиск по названию, артикулу, производителю"));
    search->setClearButtonEnabled(true);
    filters->addWidget(search, 1);
    // Each segment carries the item kind that _load compares with; the invalid QVariant of the
    // first one means no restriction.
    kind = _segments(filters, {{QStringLiteral("ВСЕ"), QVariant()},
                               {QStringLiteral("ЗАПЧАСТИ"), QStringLiteral("part")},
                               {QStringLiteral("РАСХОДНИКИ"), QStringLiteral("consumable")}});
    only_free = new QCheckBox(QStringLiteral("Только в наличии"));
    filters->addWidget(only_free);
    lay->addLayout(filters);

    table = _table({QStringLiteral("Тип"), QStringLiteral("Наименование"), QStringLiteral("Артикул / производитель"),
                    QStringLiteral("Свободно"), QStringLiteral("Ед."), QStringLiteral("Цена, ₽")},
                   {96, 0, 230, 100, 72, 110});
    _fit_columns(table, {QStringLiteral("Расходник"), QString(), QString(), QStringLiteral("-1000,125"),
                         QStringLiteral("компл"), shown_money(as_decimal("999999.99"))});
    lay->addWidget(table, 1);

    auto* bottom = new QHBoxLayout;
    status = hint_label(QStringLiteral("Двойной щелчок — добавить 1. Или укажите количество и нажмите «Добавить»."));
    status->setTextFormat(Qt::PlainText);  // reports carry item names
    bottom->addWidget(status, 1);
    bottom->addWidget(_label(QStringLiteral("КОЛ-ВО")));
    // Thousandths, as the journal counts: 0,125 l is a real quantity.
    qty = _qty_spin(3);
    qty->setValue(1);
    qty->setFixedWidth(110);
    bottom->addWidget(qty);
    QPushButton* add = push_button(QStringLiteral("+ ДОБАВИТЬ В НАРЯД"), [this] { _add_selected(false); }, QStringLiteral("Primary"));
    QPushButton* done = push_button(QStringLiteral("ГОТОВО"), [this] { accept(); }, QStringLiteral("Ghost"));
    // Enter in the search field must not add or close.
    add->setAutoDefault(false);
    done->setAutoDefault(false);
    bottom->addWidget(add);
    bottom->addWidget(done);
    lay->addLayout(bottom);

    connect(search, &QLineEdit::textChanged, this, [this] { _load(); });
    // idClicked comes once per click, whereas a toggled signal would come for the button let go
    // and for the one pressed, and load twice.
    connect(kind, &QButtonGroup::idClicked, this, [this] { _load(); });
    connect(only_free, &QCheckBox::toggled, this, [this] { _load(); });
    connect(table, &QTableWidget::cellDoubleClicked, this, [this] { _add_selected(true); });

    _read();
    search->setFocus();
}

void StockPicker::_read() {
    stock_rows = storage.stock_table();
    _load();
}

// A keystroke or a filter refilters the rows read last: the stock does not change while the
// picker is open, except through its own additions.
void StockPicker::_load() {
    const QString query = trim(search->text()).toLower();
    const QVariant want = kind->checkedButton() ? kind->checkedButton()->property("value") : QVariant();
    const bool only = only_free->isChecked();
    rows.clear();
    for (const WarehouseRow& r : stock_rows) {
        if (want.isValid() && r.item.kind != want.toString()) continue;
        if (!matches(r.item, query)) continue;
        // Asked only for rows that passed the kind and text filters. The in-stock test uses this
        // answer, not r.free: if the table says 5 and free_fn says 0, the row is hidden.
        const Decimal free = free_fn(r.item, r.free);
        if (only && free <= Decimal(0)) continue;
        rows.emplace_back(r.item, free);
    }

    // Updates are off while the cells are replaced, so the table is not repainted cell by cell.
    // clearContents deletes the old cells, and setItem hands the new ones to the table.
    table->setUpdatesEnabled(false);
    table->clearContents();
    table->setRowCount(static_cast<int>(rows.size()));
    const QColor muted(MUTED), green(GREEN), red(RED);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const auto& [it, free] = rows[static_cast<std::size_t>(i)];
        auto* k = new QTableWidgetItem(it.kind_title());
        k->setForeground(muted);
        auto* f = new NumItem(shown_num_grouped(free), free);
        f->setForeground(free > Decimal(0) ? green : red);
        auto* u = new QTableWidgetItem(it.unit);
        u->setTextAlignment(Qt::AlignCenter);
        table->setItem(i, 0, k);
        table->setItem(i, 1, new QTableWidgetItem(it.name));
        table->setItem(i, 2, new QTableWidgetItem(it.article_brand()));
        table->setItem(i, 3, f);
        table->setItem(i, 4, u);
        table->setItem(i, 5, new NumItem(shown_money(it.sale_price), it.sale_price));
    }
    table->setUpdatesEnabled(true);
    // Makes the first row current, so the add button works without a click in the table.
    if (!rows.empty()) table->selectRow(0);
}

// A double click passes true and adds exactly 1, whatever the quantity field holds; the button
// reads the field. Without a current row, or with a quantity of zero, nothing happens.
void StockPicker::_add_selected(bool one) {
    const int r = table->currentRow();
    if (r < 0 || r >= static_cast<int>(rows.size())) return;
    const Decimal q = one ? Decimal(1) : spin_qty(*qty);
    if (q <= Decimal(0)) return;
    // Copied rather than referenced, because rows is cleared and refilled when the table is
    // reloaded.
    const auto [it, free] = rows[static_cast<std::size_t>(r)];
    add_fn(it, q);
    QString text = QStringLiteral("Добавлено: ") + it.name + QStringLiteral(" — ") + _qty_unit(q, it.unit);
    // A shortage is reported, not refused. With 2 free and 3.5 added, free - q is -1.5 and the
    // message names 1.5 as missing.
    if (free - q < Decimal(0))
        text += QStringLiteral(".  Внимание: не хватает ") + _qty_unit(q - free, it.unit);
    // _load does not touch status, so the report stays visible after the refresh.
    status->setText(text);
    _read();
}

}  // namespace malvek::ui
