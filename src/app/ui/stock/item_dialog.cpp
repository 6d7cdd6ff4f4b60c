/*
 * Builds the form for one stock card, fills it, keeps markup and sale price in step while the user
 * types, and writes the card back on save. The constructor sets the starting values before it
 * connects the price signals, so opening a card recalculates nothing. From then on _from_markup
 * and _from_sale each rewrite the other's field, with the shared _lock flag stopping the echo.
 * _save checks the name, asks about a duplicate, copies the fields into item, stores it and, for a
 * new card, posts the opening quantity as a movement.
 */
#include "app/ui/stock/item_dialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/stock/spin_value.h"

namespace malvek::ui {

namespace {

Item new_card(const QString& name) {
    Item it;
    it.name = name;
    return it;
}

}  // namespace

// item is initialised before is_new, after its value may have been moved out of item_. The test
// !item_ still holds, because moving from the value leaves the optional engaged.
ItemDialog::ItemDialog(Storage& storage_, std::optional<Item> item_, const Decimal& markup, const QString& name,
                       QWidget* parent)
    : QDialog(parent),
      item(item_ ? std::move(*item_) : new_card(name)),
      is_new(!item_),
      asker(&default_asker()),
      storage(storage_) {
    setWindowTitle(is_new ? QStringLiteral("Новая позиция") : QStringLiteral("Позиция склада"));
    resize(640, 0);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 18, 20, 18);
    lay->setSpacing(10);
    lay->addWidget(_title(is_new ? QStringLiteral("Новая позиция склада") : QStringLiteral("Позиция склада")));

    f_kind = new QComboBox;
    for (const auto& [key, title] : KINDS) f_kind->addItem(title, key);
    f_name = new QLineEdit;
    f_name->setPlaceholderText(QStringLiteral("Например: Колодки тормозные передние"));
    f_article = new QLineEdit;
    f_brand = new QLineEdit;
    f_unit = new QComboBox;
    f_unit->setEditable(true);
    f_unit->addItems(UNITS);
    f_buy = _money_spin();
    f_markup = _qty_spin(1, 10000);
    f_sale = _money_spin();
    f_min = _qty_spin();
    f_note = new QLineEdit;

    auto* g = new QGridLayout;
    g->setHorizontalSpacing(14);
    g->setVerticalSpacing(4);
    for (int c = 0; c < 4; ++c) g->setColumnStretch(c, 1);
    auto put = [g](int row, int col, int span, const QString& caption, QWidget* w) {
        g->addWidget(_label(caption), row, col, 1, span);
        g->addWidget(w, row + 1, col, 1, span);
    };
    put(0, 0, 1, QStringLiteral("ТИП"), f_kind);
    put(0, 1, 3, QStringLiteral("НАИМЕНОВАНИЕ *"), f_name);
    put(2, 0, 2, QStringLiteral("АРТИКУЛ"), f_article);
    put(2, 2, 1, QStringLiteral("ПРОИЗВОДИТЕЛЬ"), f_brand);
    put(2, 3, 1, QStringLiteral("ЕД. ИЗМ."), f_unit);
    put(4, 0, 1, QStringLiteral("ЗАКУПОЧНАЯ ЦЕНА, ₽"), f_buy);
    put(4, 1, 1, QStringLiteral("НАЦЕНКА, %"), f_markup);
    put(4, 2, 1, QStringLiteral("ЦЕНА ПРОДАЖИ, ₽"), f_sale);
    put(4, 3, 1, QStringLiteral("МИН. ОСТАТОК"), f_min);
    put(6, 0, 4, QStringLiteral("ПРИМЕЧАНИЕ"), f_note);
    // For an existing card f_start stays null, and _save relies on that to post no opening
    // movement.
    if (is_new) {
        // Thousandths, as the journal counts them.
        f_start = _qty_spin(3);
        put(8, 0, 1, QStringLiteral("НАЧАЛЬНЫЙ ОСТАТОК"), f_start);
        g->addWidget(hint_label(QStringLiteral("Сколько уже лежит на складе. Потом остаток меняется только приходами, "
                                          "нарядами и инвентаризацией.")),
                     9, 1, 1, 3);
    }
    lay->addLayout(g);
    lay->addWidget(hint_label(QStringLiteral("Мин. остаток: когда свободно станет столько или меньше, позиция "
                                        "подсветится как заканчивающаяся. 0 — не следить.")));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = push_button(QStringLiteral("ОТМЕНА"), [this] { reject(); }, QStringLiteral("Ghost"));
    QPushButton* save = push_button(QStringLiteral("СОХРАНИТЬ"), [this] { _save(); }, QStringLiteral("Primary"));
    cancel->setAutoDefault(false);
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    lay->addLayout(buttons);

    // findData gives -1 for a kind that is not in the list; the first entry is then selected.
    const int k = f_kind->findData(item.kind);
    f_kind->setCurrentIndex(k < 0 ? 0 : k);
    f_name->setText(item.name);
    f_article->setText(item.article);
    f_brand->setText(item.brand);
    f_note->setText(item.note);
    f_unit->setCurrentText(item.unit.isEmpty() ? QStringLiteral("шт") : item.unit);
    f_buy->setValue(item.purchase_price.to_double());
    f_sale->setValue(item.sale_price.to_double());
    // The markup is worked back from the two stored prices: bought at 200 and sold at 250 gives
    // (250 / 200 - 1) * 100 = 25. If either price is 0 there is nothing to derive, and the default
    // is offered without touching the sale price.
    if (item.purchase_price > Decimal(0) && item.sale_price > Decimal(0))
        f_markup->setValue(((item.sale_price / item.purchase_price - Decimal(1)) * Decimal(100)).to_double());
    else
        f_markup->setValue(markup.to_double());
    f_min->setValue(item.min_qty.to_double());

    // Connected only after all the values are in; otherwise filling the fields would already
    // recalculate a stored sale price.
    connect(f_buy, &QDoubleSpinBox::valueChanged, this, [this] { _from_markup(); });
    connect(f_markup, &QDoubleSpinBox::valueChanged, this, [this] { _from_markup(); });
    connect(f_sale, &QDoubleSpinBox::valueChanged, this, [this] { _from_sale(); });
    f_name->setFocus();
}

// At a purchase price of 200 and a markup of 30 the sale price becomes 200 * 130 / 100 = 260.
// Without a purchase price the sale price is left as typed.
void ItemDialog::_from_markup() {
    if (_lock || f_buy->value() <= 0) return;
    // setValue emits valueChanged, which would run _from_sale and derive the markup again from the
    // rounded price. Buying at 0.33 with 10% gives 0.36, and that would turn the typed 10 into
    // about 9.09.
    _lock = true;
    f_sale->setValue(money(as_decimal(f_buy->value()) * (Decimal(100) + as_decimal(f_markup->value())) / Decimal(100)).to_double());
    _lock = false;
}

// The reverse step: a sale price of 300 over a purchase price of 200 shows 50. The lock keeps the
// typed sale price from being recalculated out of the markup as the spin box rounded it.
void ItemDialog::_from_sale() {
    if (_lock || f_buy->value() <= 0) return;
    _lock = true;
    f_markup->setValue((f_sale->value() / f_buy->value() - 1) * 100);
    _lock = false;
}

void ItemDialog::_save() {
    const QString name = trim(f_name->text());
    if (name.isEmpty()) {
        asker->warning(this, QStringLiteral("Позиция"), QStringLiteral("Впишите наименование."));
        f_name->setFocus();
        return;
    }
    // A duplicate is a question, not a ban. Declining leaves the dialog open with item still
    // unchanged, since the fields are copied only below.
    if (const std::optional<Item> dup = storage.find_duplicate_item(name, f_article->text(), item.id)) {
        QString text = QStringLiteral("На складе уже есть «") + dup->name + QStringLiteral("»");
        if (!dup->article.isEmpty()) text += QStringLiteral(" (") + dup->article + QLatin1Char(')');
        text += QStringLiteral(".\nВсё равно создать ещё одну с тем же названием и артикулом?");
        if (!asker->question(this, QStringLiteral("Такая позиция уже есть"), text)) return;
    }
    item.kind = f_kind->currentData().toString();
    item.name = name;
    item.article = trim(f_article->text());
    item.brand = trim(f_brand->text());
    item.note = trim(f_note->text());
    const QString unit = trim(f_unit->currentText());
    item.unit = unit.isEmpty() ? QStringLiteral("шт") : unit;
    item.purchase_price = spin_money(*f_buy);
    item.sale_price = spin_money(*f_sale);
    item.min_qty = spin_qty(*f_min);
    // Must come before the movement, which dereferences item.id: a new card has no id until it is
    // stored.
    storage.save_item(item);
    // An opening quantity of 0 posts nothing, which also covers a caller that disabled the field.
    // Otherwise it is valued at the purchase price just saved.
    if (f_start && f_start->value() > 0)
        storage.add_movement(*item.id, QStringLiteral("initial"), spin_qty(*f_start), item.purchase_price, QString(),
                             QStringLiteral("Начальный остаток"));
    accept();
}

}  // namespace malvek::ui
