/*
 * Collects the lines of one delivery and posts them together. The lines vector is the truth and
 * the table only its picture: _add, _cell_changed and the delete buttons change lines, and _render
 * draws the rows and total again from it. Items arrive through the search field, a new card or the
 * first item handed in, while an import takes over the whole receipt. Both _save and reject first
 * commit a cell still open for typing. Cards created on the way are remembered in created_ids_, so
 * that cancelling can remove them.
 */
#include "app/ui/stock/receipt_dialog.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/open_cell.h"
#include "app/ui/kit/outside.h"
#include "app/ui/kit/screen_fit.h"
#include "app/ui/stock/item_dialog.h"
#include "app/ui/stock/item_search.h"
#include "app/ui/stock/search_box.h"

namespace malvek::ui {

namespace {

constexpr int QTY_COL = 3;
constexpr int PRICE_COL = 4;

// Why a line cannot be kept, counted and posted (its quantity as the journal will hold it, its sum
// in kopecks); empty when it can.
QString refusal(const Decimal& qty, const Decimal& price, const QString& typed) {
    // The quantity is checked by itself first, then against what the journal can hold, and only
    // then together with the price. The first reason found is the one reported.
    if (const QString why = line_qty_refusal(qty, typed); !why.isEmpty()) return why;
    if (const QString why = journal_qty_refusal(qty, typed); !why.isEmpty())
        return why + QStringLiteral(" В строке осталось прежнее значение.");
    // Two acceptable figures can still have a product that is too large. It shows either as an
    // exception or as a result that is not finite, and both end in the same refusal.
    try {
        if (money(qty * price).is_finite()) return QString();
    } catch (const DecimalError&) {
    }
    return _refused_number(typed);
}

}  // namespace

// Null brings back the default runner, so dialogs_ can be used without a check.
void ReceiptDialog::set_dialog_runner(DialogRunner* runner) { dialogs_ = runner ? runner : &default_dialog_runner(); }

ReceiptDialog::ReceiptDialog(Storage& storage_, const Decimal& markup_, const std::optional<Item>& first_item,
                             QWidget* parent)
    : QDialog(parent), asker(&default_asker()), dialogs_(&default_dialog_runner()), storage(storage_), markup(markup_) {
    refusal_ = new CellRefusal(this, [this](const QString& text) { _show_refusal(text); });
    setWindowTitle(QStringLiteral("Приход на склад"));
    fit_to_screen(this, {960, 640});
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 18, 20, 18);
    lay->setSpacing(10);
    lay->addWidget(_title(QStringLiteral("Приход на склад")));

    auto* g = new QGridLayout;
    g->setHorizontalSpacing(14);
    g->setVerticalSpacing(4);
    f_doc = new QLineEdit;
    f_doc->setPlaceholderText(QStringLiteral("Например: Автодок, накладная № 1234"));
    f_comment = new QLineEdit;
    g->addWidget(_label(QStringLiteral("ПОСТАВЩИК / ДОКУМЕНТ")), 0, 0);
    g->addWidget(_label(QStringLiteral("КОММЕНТАРИЙ")), 0, 1);
    g->addWidget(f_doc, 1, 0);
    g->addWidget(f_comment, 1, 1);
    lay->addLayout(g);

    table = _table({QStringLiteral("Наименование"), QStringLiteral("Артикул / производитель"), QStringLiteral("Ед."),
                    QStringLiteral("Кол-во"), QStringLiteral("Цена закупки, ₽"), QStringLiteral("Сумма, ₽"), QString()},
                   {0, 220, 52, 90, 130, 120, 34});
    _fit_columns(table, {QString(), QStringLiteral("W 712/75 / MANN"), QStringLiteral("компл"), QStringLiteral("1000,5"),
                         fmt_money(as_decimal("99999.99")), fmt_money(as_decimal("999999.99")), QString()});
    // Every trigger opens the editor; which cells really accept typing is decided by the item
    // flags set in _render.
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    lay->addWidget(table, 1);

    auto* find = new QHBoxLayout;
    search = new SearchBox(QStringLiteral("Найдите позицию по названию или артикулу. Enter — добавить в приход"));
    find->addWidget(search, 1);
    QPushButton* add_new = push_button(QStringLiteral("+ НОВАЯ ПОЗИЦИЯ"), [this] { _new_item(); }, QStringLiteral("Ghost"));
    from_file = push_button(QStringLiteral("ИЗ ФАЙЛА…"), [this] { _from_file(); }, QStringLiteral("Ghost"),
                     QStringLiteral("Заполнить приход из УПД, счёта или накладной поставщика (PDF, Excel, Word)"));
    from_file->setVisible(false);  // until an import is handed in
    find->addWidget(add_new);
    find->addWidget(from_file);
    lay->addLayout(find);

    lay->addWidget(hint_label(QStringLiteral("Кол-во и цену правьте прямо в таблице. Закупочная цена позиции обновится на "
                                        "цену из прихода. Если у позиции ещё нет цены продажи, она выставится с "
                                        "наценкой по умолчанию (") +
                         fmt_num(markup) + QStringLiteral("%).")));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(_label(QStringLiteral("ИТОГО ПО НАКЛАДНОЙ")));
    bottom->addSpacing(10);
    total = new QLabel;
    total->setObjectName(QStringLiteral("SumValue"));
    bottom->addWidget(total);
    bottom->addStretch(1);
    QPushButton* cancel = push_button(QStringLiteral("ОТМЕНА"), [this] { reject(); }, QStringLiteral("Ghost"));
    QPushButton* post = push_button(QStringLiteral("ПРОВЕСТИ ПРИХОД"), [this] { _save(); }, QStringLiteral("Primary"));
    // Enter in the search field adds a line; it must never post or close.
    for (QPushButton* b : {add_new, from_file, cancel, post}) b->setAutoDefault(false);
    bottom->addWidget(cancel);
    bottom->addWidget(post);
    lay->addLayout(bottom);

    connect(search, &SearchBox::picked, this, [this](const QString& t) { _picked(t); });
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* c) { _cell_changed(c); });
    // textEdited fires for the user's typing only, so text set by code would not count as an edit.
    for (QLineEdit* f : {f_doc, f_comment}) connect(f, &QLineEdit::textEdited, this, [this] { edited_ = true; });

    _reload_search();
    if (first_item) _add(*first_item);
    edited_ = false;  // the line the opener brought is nobody's typing
    // Needed even without a first item, to show the total of an empty receipt.
    _render();
    search->setFocus();
}

// Text in an open cell editor has not reached lines yet, so it is committed before edited_ is
// looked at. Declining the question leaves the dialog, its lines and the created cards as they
// were.
void ReceiptDialog::reject() {
    // A figure being typed is an edit the question is about; one the cell refused is named in it.
    const QString refused = refusal_->commit({table});
    if (!refused.isEmpty()) _render();
    if ((edited_ || !refused.isEmpty()) &&
        !asker->question(this, windowTitle(),
                         (refused.isEmpty() ? QString() : refused + QStringLiteral("\n\n")) +
                             QStringLiteral("Закрыть без сохранения?")))
        return;
    // A card made for this receipt only goes with it, unless something already holds it.
    created_items = false;
    // created_items ends up true only if at least one card survives, which tells the opener
    // whether a reload is still needed.
    for (long long id : created_ids_) {
        if (storage.item_in_use(id))
            created_items = true;
        else
            storage.delete_item(id);
    }
    // Emptied so that a later cancel of the same dialog does not handle these ids again.
    created_ids_.clear();
    QDialog::reject();
}

// An empty function hides the button again, so it is visible only while there is something to run.
void ReceiptDialog::set_import(ImportFn fn) {
    import_fn = std::move(fn);
    from_file->setVisible(bool(import_fn));
}

// Suggestions, key map and cards are all taken from the same read of the stock table. Replacing
// them together keeps a picked suggestion resolvable to a card that _picked can find.
void ReceiptDialog::_reload_search() {
    const std::vector<WarehouseRow> rows = storage.stock_table();
    auto [pairs, keys] = item_suggestions(rows);
    by_key = std::move(keys);
    cards.clear();
    for (const WarehouseRow& r : rows) cards.push_back(r.item);
    search->set_pairs(pairs);
}

// Several matches go to choose_item, and cancelling there adds nothing. A new card is offered only
// when nothing matched at all.
void ReceiptDialog::_picked(const QString& text) {
    const std::vector<Item> found = find_items(text, cards, &by_key);
    if (!found.empty()) {
        if (const std::optional<Item> it = choose_item(this, text, found, *asker)) _add(*it);
        return;
    }
    if (asker->question(this, QStringLiteral("Новая позиция"),
                        QStringLiteral("«") + text + QStringLiteral("» нет в номенклатуре. Создать новую позицию?")))
        _new_item(text);
}

void ReceiptDialog::_from_file() {
    if (!import_fn) return;
    if (!lines.empty() &&
        !asker->question(this, QStringLiteral("Приход из файла"),
                         QStringLiteral("Строки, добавленные здесь вручную, не сохранятся. Продолжить?")))
        return;
    // A successful import has done its own posting, so the lines typed here are dropped without
    // going through _save. Closing by accept() also bypasses the card removal in reject().
    if (import_fn(this)) accept();
}

void ReceiptDialog::_new_item(const QString& name) {
    ItemDialog card(storage, std::nullopt, markup, name, this);
    card.asker = asker;
    // Its quantity comes with this receipt, never as an opening balance of its own.
    card.f_start->setEnabled(false);
    card.f_start->setToolTip(QStringLiteral("Количество укажите в приходе"));
    const bool accepted = dialogs_->run(card) == QDialog::Accepted;
    // The id, not the dialog's answer, shows that the card was stored. Recording it here lets
    // reject() remove the card even if it never became a line.
    if (card.item.id) {
        created_items = true;
        created_ids_.push_back(*card.item.id);
        _reload_search();  // a stored card is found by the next search, whatever the answer
    }
    if (!accepted) return;
    _add(card.item);
}

// An item already on the receipt gets one more unit at the price its line has, not a second line.
// Adding it to a line of 3 makes 4. A new line starts with quantity 1 at the card's purchase
// price.
void ReceiptDialog::_add(const Item& it) {
    edited_ = true;
    for (Line& line : lines) {
        if (line.item.id == it.id) {
            line.qty = line.qty + Decimal(1);
            _render();
            return;
        }
    }
    lines.push_back({it, Decimal(1), it.purchase_price});
    _render();
    const int row = static_cast<int>(lines.size()) - 1;
    // Opening the editor waits until the current event is finished, so that the handling of the
    // Enter or click that added the line does not disturb it. The row is checked again because
    // lines may have been removed in between.
    QTimer::singleShot(0, this, [this, row] {
        if (row >= table->rowCount()) return;
        table->setCurrentCell(row, QTY_COL);
        table->editItem(table->item(row, QTY_COL));
    });
}

void ReceiptDialog::_render() {
    {
        // Placing cells emits itemChanged. Unblocked, that would reach _cell_changed, mark the
        // receipt as edited and queue another _render, which would do the same again without end.
        const QSignalBlocker block(table);
        table->setRowCount(static_cast<int>(lines.size()));
        for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
            const Line& line = lines[static_cast<std::size_t>(r)];
            const QString texts[] = {line.item.name, line.item.article_brand(), line.item.unit,
                                     fmt_num(line.qty), fmt_money(line.price), fmt_money(line.qty * line.price)};
            for (int c = 0; c < 6; ++c) {
                auto* cell = new QTableWidgetItem(texts[c]);
                if (c != QTY_COL && c != PRICE_COL) cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
                if (c == 2 || c == 3) cell->setTextAlignment(Qt::AlignCenter);
                if (c == 4 || c == 5) cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                table->setItem(r, c, cell);
            }
            QPushButton* del = push_button(QStringLiteral("✕"), {}, QStringLiteral("Del"));
            del->setAutoDefault(false);
            // The captured row number stays right because each change of lines rebuilds all the
            // buttons. The bounds check covers a click that arrives for a row already gone.
            connect(del, &QPushButton::clicked, this, [this, r] {
                if (r >= static_cast<int>(lines.size())) return;
                edited_ = true;
                lines.erase(lines.begin() + r);
                _render();
            });
            table->setCellWidget(r, 6, del);
        }
    }
    // Each line is rounded before it is added, so the total is the sum of whole-kopeck lines.
    // Three lines of 0.333 at 1.01 count 0.34 each and give 1.02, whereas rounding only the end
    // result would give 1.01.
    Decimal sum;
    for (const Line& line : lines) sum += money(line.qty * line.price);
    total->setText(fmt_money(sum) + QStringLiteral(" ₽"));
}

void ReceiptDialog::_cell_changed(QTableWidgetItem* cell) {
    const int r = cell->row();
    const int c = cell->column();
    if (r < 0 || r >= static_cast<int>(lines.size())) return;
    edited_ = true;
    Line& line = lines[static_cast<std::size_t>(r)];
    const QString typed = trim(cell->text());
    if (c == QTY_COL || c == PRICE_COL) {
        // The new figure is tried on copies together with the line's other figure. The line itself
        // changes only after both have passed, so a refusal leaves the old pair intact.
        Decimal qty = line.qty;
        Decimal price = line.price;
        const CellNumber typed_value = read_cell_number(typed);
        QString refused = typed_value.refusal;
        if (typed_value.value) {
            try {
                if (c == QTY_COL) qty = *typed_value.value;
                else price = money(*typed_value.value);
                refused = refusal(qty, price, typed);
            } catch (const DecimalError&) {
                refused = _refused_number(typed);
            }
        }
        if (!refused.isEmpty()) {
            // The cell shows the kept value again once the refusal is shown.
            refusal_->refuse(refused);
            return;
        }
        line.qty = qty;
        line.price = price;
    }
    // Deferred because _render replaces the table items, and the cell whose change is being
    // reported must outlive this call.
    QTimer::singleShot(0, this, [this] { _render(); });
}

bool ReceiptDialog::_commit_cell() {
    return refusal_->commit_or_show({table});
}

// The rows are redrawn first, so the kept value is already back in the cell while the warning is
// open.
void ReceiptDialog::_show_refusal(const QString& text) {
    _render();
    asker->warning(this, QStringLiteral("Приход"), text);
}

void ReceiptDialog::_save() {
    // A refused figure stops the posting: the receipt is posted as the user means it or not yet.
    if (!_commit_cell()) return;
    if (lines.empty()) {
        asker->warning(this, QStringLiteral("Приход"), QStringLiteral("Добавьте хотя бы одну позицию."));
        return;
    }
    // A quantity of 0 would be posted as nothing at all.
    QString zero;
    // All the lines without a usable quantity are gathered into one message, so the user can
    // correct them in one go.
    for (const Line& line : lines)
        if (_milli(line.qty) <= 0) zero += QStringLiteral("\n• ") + line.item.name;
    if (!zero.isEmpty()) {
        asker->warning(this, QStringLiteral("Приход"), QStringLiteral("Укажите количество больше нуля:") + zero);
        return;
    }
    std::vector<ReceiptLine> posted;
    posted.reserve(lines.size());
    // Each line must hold a stored card, since its id is dereferenced here; _new_item therefore
    // adds a card only once it was accepted.
    for (const Line& line : lines) posted.push_back({*line.item.id, line.qty, line.price});
    storage.receipt(posted, f_doc->text(), f_comment->text(), markup);
    // Ends through accept(), so the cards created for this receipt stay.
    accept();
}

}  // namespace malvek::ui
