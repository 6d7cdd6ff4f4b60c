/*
 * Corrects the stock of one item, either by writing a quantity off or by entering what was counted
 * on the shelf. The constructor reads the item's balance once, and the hint under the fields and
 * the checks on saving both work from that figure. Each change of the quantity refreshes the hint,
 * and saving turns the quantity into a single signed movement in the storage. The mode decides the
 * texts, the starting quantity and how that movement is worked out.
 */
#include "app/ui/stock/adjust_dialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/base/money.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/stock/spin_value.h"
#include "app/ui/stock/warehouse_texts.h"

namespace malvek::ui {

AdjustDialog::AdjustDialog(Storage& storage_, const Item& item_, const QString& mode_, QWidget* parent)
    : QDialog(parent), asker(&default_asker()), storage(storage_), item(item_), mode(mode_) {
    const StockMap balances = storage.stock();
    // An item with no id is looked up as 0, and one without an entry in the map leaves stock at
    // its initial value.
    if (const auto b = balances.find(item.id.value_or(0)); b != balances.end()) stock = b->second;

    const bool inv = inventory();
    setWindowTitle(inv ? QStringLiteral("Инвентаризация") : QStringLiteral("Списание"));
    // The height of 0 is only a request: the layout's minimum size makes the window as tall as its
    // contents need.
    resize(520, 0);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 18, 20, 18);
    lay->setSpacing(10);
    lay->addWidget(_title(inv ? QStringLiteral("Инвентаризация") : QStringLiteral("Списание со склада")));
    auto* name = new QLabel(_item_title(item));
    name->setObjectName(QStringLiteral("SumValue"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    lay->addWidget(name);
    QLabel* now = hint_label(QStringLiteral("Сейчас на складе: ") + _qty_unit(stock, item.unit));
    now->setTextFormat(Qt::PlainText);  // the unit is typed by users
    lay->addWidget(now);

    // Thousandths, as the journal counts: a counted 0,125 l must not leave a stray correction.
    f_qty = _qty_spin(3);
    f_reason = new QComboBox;
    // The listed reasons are suggestions: the field can be edited, and whatever text stands in it
    // goes into the movement.
    f_reason->setEditable(true);
    f_reason->addItems(inv ? QStringList{QStringLiteral("Пересчёт склада"), QStringLiteral("Найдено при пересчёте"),
                                         QStringLiteral("Недостача")}
                           : QStringList{QStringLiteral("Израсходовано в сервисе"), QStringLiteral("Брак"),
                                         QStringLiteral("Возврат поставщику"), QStringLiteral("Утеряно / повреждено")});
    f_reason->setCurrentIndex(0);
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(14);
    g->setVerticalSpacing(4);
    QLabel* qty_label = _label((inv ? QStringLiteral("ФАКТИЧЕСКИ НА ПОЛКЕ, ") : QStringLiteral("СПИСАТЬ, ")) + item.unit);
    qty_label->setTextFormat(Qt::PlainText);
    g->addWidget(qty_label, 0, 0);
    g->addWidget(_label(inv ? QStringLiteral("КОММЕНТАРИЙ") : QStringLiteral("ПРИЧИНА")), 0, 1);
    g->addWidget(f_qty, 1, 0);
    g->addWidget(f_reason, 1, 1);
    g->setColumnStretch(1, 1);
    lay->addLayout(g);
    delta = hint_label(QString());
    delta->setTextFormat(Qt::PlainText);
    lay->addWidget(delta);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = push_button(QStringLiteral("ОТМЕНА"), [this] { reject(); }, QStringLiteral("Ghost"));
    QPushButton* apply = push_button(inv ? QStringLiteral("ПРИМЕНИТЬ") : QStringLiteral("СПИСАТЬ"), [this] { _save(); },
                              QStringLiteral("Primary"));
    // In a dialog push buttons press themselves on Enter unless told otherwise; turned off, Enter
    // in the quantity field does not book a movement by accident.
    cancel->setAutoDefault(false);
    apply->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    lay->addLayout(buttons);

    // A count starts from the present balance, so an unchanged quantity means no difference. A
    // shelf cannot hold less than nothing, so a negative balance starts at 0: with -2 in stock the
    // hint opens by saying that 2 will be added.
    if (inv) f_qty->setValue(stock < Decimal(0) ? 0.0 : stock.to_double());
    connect(f_qty, &QDoubleSpinBox::valueChanged, this, [this] { _show_delta(); });
    // The starting value was set before the signal was connected, so the hint has to be filled
    // once by hand.
    _show_delta();
    f_qty->setFocus();
    f_qty->selectAll();
}

Decimal AdjustDialog::_value() const { return spin_qty(*f_qty); }

// For a write-off it shows what would be left, and this may go below zero: 5 typed with 3 in stock
// shows -2, which only _save refuses. For a count it shows the difference without its sign, since
// the word before it says which way it goes.
void AdjustDialog::_show_delta() {
    if (!inventory()) {
        delta->setText(QStringLiteral("Останется: ") + _qty_unit(stock - _value(), item.unit));
        return;
    }
    // Counted minus booked: 7.5 on the shelf against 10 gives -2.5, shown as 2.5 to be written
    // off.
    const Decimal diff = _value() - stock;
    if (diff.is_zero()) {
        delta->setText(QStringLiteral("Расхождения нет."));
        return;
    }
    delta->setText(QStringLiteral("Будет ") + (diff > Decimal(0) ? QStringLiteral("добавлено") : QStringLiteral("списано")) +
                   QStringLiteral(": ") + _qty_unit(diff.abs(), item.unit));
}

// A refused quantity shows a warning and leaves the dialog open for correction. The dialog is
// accepted only after add_movement has returned, so if that throws, accept() is not reached.
void AdjustDialog::_save() {
    const Decimal q = _value();
    if (!inventory()) {
        if (q <= Decimal(0)) {
            asker->warning(this, QStringLiteral("Списание"), QStringLiteral("Укажите количество больше нуля."));
            return;
        }
        // Writing off exactly the whole balance is allowed and leaves zero.
        if (q > stock) {
            asker->warning(this, QStringLiteral("Списание"),
                           QStringLiteral("Нельзя списать больше, чем есть: на складе ") + _qty_unit(stock, item.unit) +
                               QLatin1Char('.'));
            return;
        }
        // The movement carries a sign, so a write-off of 4 is booked as -4. The item must have an
        // id here, because the optional is read without a check.
        storage.add_movement(*item.id, QStringLiteral("writeoff"), -q, item.purchase_price, QString(),
                             f_reason->currentText());
        accept();
        return;
    }
    // What is booked is the difference and not the counted quantity: a balance of -2 counted as 0
    // gives a movement of +2.
    const Decimal diff = q - stock;
    if (diff.is_zero()) {
        // With nothing to correct no movement is written, and the dialog closes as if cancelled,
        // so its caller sees that the stock has not changed.
        reject();
        return;
    }
    storage.add_movement(*item.id, QStringLiteral("inventory"), diff, item.purchase_price, QString(),
                         f_reason->currentText());
    accept();
}

}  // namespace malvek::ui
