// The review table: drawn whole from the review rows, an edited cell written back into its row.

#include "app/ui/import/import_dialog.h"

#include "app/importer/recognise/figures.h"

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/ui/import/choose_item_dialog.h"
#include "app/ui/import/import_texts.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/open_cell.h"

#include <QColor>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

#include <functional>

namespace malvek::ui {

namespace {

QTableWidgetItem* cell(const QString& text, Qt::Alignment align = {}, bool editable = true) {
    auto* it = new QTableWidgetItem(text);
    if (align) it->setTextAlignment(align);
    if (!editable) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

// A quantity cell's refusal (the line's bound, then the journal's thousandths); the cell then
// shows what it had.
QString kept_qty_refusal(const Decimal& qty, const QString& typed) {
    if (QString beyond = line_qty_refusal(qty, typed); !beyond.isEmpty()) return beyond;
    const QString why = journal_qty_refusal(qty, typed);
    return why.isEmpty() ? why : why + QStringLiteral(" В строке осталось прежнее значение.");
}

const QString EDIT_TIP = QStringLiteral("Выбрать позицию склада / новая карточка / не загружать");

// The ✎ of every row, painted as the kit's Del button would paint it (one button, never shown,
// lends the style sheet's look) instead of one button widget per row. A click on it, or Space or
// Enter on its cell, opens the row's chooser.
class RowButtons : public QStyledItemDelegate {
public:
    RowButtons(QTableWidget* table, std::function<void(int)> choose)
        : QStyledItemDelegate(table), table_(table), choose_(std::move(choose)),
          look_(push_button(QStringLiteral("✎"), {}, QStringLiteral("Del"))) {
        look_->setParent(table);
        look_->hide();
        table->viewport()->setAttribute(Qt::WA_Hover);
        table->viewport()->setMouseTracking(true);
        table->viewport()->installEventFilter(this);
        connect(table, &QTableWidget::activated, this, [this](const QModelIndex& at) {
            if (at.column() == C_EDIT) choose_(at.row());
        });
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);  // the row's background and selection
        look_->ensurePolished();
        QStyleOptionButton b;
        b.initFrom(look_);
        b.rect = option.rect;
        b.text = look_->text();
        b.state = QStyle::State_Enabled | (option.state & QStyle::State_MouseOver);
        look_->style()->drawControl(QStyle::CE_PushButton, &b, painter, look_);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // The first click of a double click has opened the chooser already.
        if (event->type() == QEvent::MouseButtonDblClick) return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) return false;
        } else if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space) {
            return false;
        }
        choose_(index.row());
        return true;
    }

protected:
    // The pointing hand over the buttons, as over a button. The viewport's last events come while
    // the table is half destroyed: the table is asked nothing before the event is a mouse move.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove && watched == table_->viewport()) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const bool over = table_->indexAt(at).column() == C_EDIT;
            if (over) table_->viewport()->setCursor(Qt::PointingHandCursor);
            else table_->viewport()->unsetCursor();
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    QTableWidget* table_;
    std::function<void(int)> choose_;
    QPushButton* look_;
};

}  // namespace

void ImportDialog::_init_row_buttons() {
    table->setItemDelegateForColumn(C_EDIT, new RowButtons(table, [this](int i) { _choose(i); }));
}

void ImportDialog::_render() {
    const QSignalBlocker blocker(table);
    table->setRowCount(static_cast<int>(rows.size()));
    // Each new item would tell the view on its own: it is told once, at the end.
    const QSignalBlocker quiet_model(table->model());
    Decimal sum_total;
    int found = 0, fresh = 0, skipped = 0;
    const bool with_vat = _with_vat();
    const QColor muted(MUTED), green(GREEN), orange(ORANGE);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QFont bold;  // an item's own font, bold
    bold.setBold(true);

    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const ReviewRow& r = rows[static_cast<size_t>(i)];
        const HeldLine held = _held(r);
        const Decimal price = held_price(held, with_vat);
        const Decimal line_sum = malvek::line_sum(held, with_vat);

        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        check->setCheckState(r.include ? Qt::Checked : Qt::Unchecked);
        table->setItem(i, 0, check);

        auto* name = cell(r.name);
        auto* qty = cell(fmt_num(r.qty), right);
        // a quantity the parser could not read shows as the document wrote it until one is typed
        const bool unread = r.qty.is_zero() && !r.line.unread_qty.isEmpty();
        if (unread) {
            qty->setText(r.line.unread_qty);
            qty->setForeground(QColor(ORANGE));
            qty->setToolTip(plain_tip(QStringLiteral("В документе: ") + r.line.unread_qty +
                                      QStringLiteral("\nКоличество не прочитано — впишите число")));
        }
        auto* price_cell = cell(fmt_money(price), right);
        auto* sum_cell = cell(fmt_money(line_sum), right, false);
        // quantity × price held against the line's own sum in the document, as the recognition holds it
        const std::optional<Decimal> own = sum_apart(held, with_vat);
        if (own) {
            const QString tip = QStringLiteral("Количество × цена: %1 ₽\nСумма строки в документе: %2 ₽")
                                    .arg(kopecks(line_sum), kopecks(*own));
            price_cell->setToolTip(tip);
            sum_cell->setToolTip(tip);
        }
        // the line's doubts as it stands now: the reading's own, and its sum's while it disagrees
        const QStringList doubts = line_doubts(held, with_vat);
        QString name_tip = QStringLiteral("В документе: ") + r.line.raw_name;
        for (const QString& d : doubts) name_tip += QStringLiteral("\n⚠ ") + d;
        name->setToolTip(plain_tip(name_tip));
        QTableWidgetItem* texts[] = {name,     cell(r.article), cell(r.brand), qty, cell(r.unit, Qt::AlignCenter),
                                     price_cell, sum_cell};
        const bool doubtful = !doubts.isEmpty();
        for (int c = C_NAME; c <= C_SUM; ++c) {
            QTableWidgetItem* it = texts[c - C_NAME];
            if (!r.include) it->setForeground(muted);
            else if (doubtful) it->setForeground(orange);
            table->setItem(i, c, it);
        }

        QTableWidgetItem* match = nullptr;
        if (!r.include) {
            match = cell(QStringLiteral("— не загружать"), {}, false);
            match->setForeground(muted);
            ++skipped;
        } else if (r.item) {
            const QString ab = r.item->article_brand();
            const QString card = ab.isEmpty() ? r.item->name : r.item->name + QStringLiteral(" · ") + ab;
            // The name alone found it, so the card bears the line's name: its article and maker tell
            // which card it took, as no article was held against the line's.
            const bool by_name = r.by_name && !r.manual;
            const QString shown = !by_name      ? QStringLiteral("✓ ") + r.item->name
                                  : ab.isEmpty() ? QStringLiteral("✓ по названию")
                                                 : QStringLiteral("✓ по названию · ") + ab;
            match = cell(shown, {}, false);
            match->setForeground(green);
            QString tip;
            if (by_name)
                tip = shown + QStringLiteral("\nКарточка: ") + card +
                      QStringLiteral("\nАртикул не сверен — проверьте, та ли это позиция");
            else
                tip = (ab.isEmpty() ? QString() : card + QLatin1Char('\n')) +
                      (r.manual ? QStringLiteral("Сопоставлено вручную — запомнится")
                                : QStringLiteral("Найдено по артикулу"));
            match->setToolTip(plain_tip(tip));
            ++found;
            sum_total += line_sum;
        } else {
            match = cell(QStringLiteral("+ новая карточка"), {}, false);
            match->setForeground(orange);
            match->setToolTip(QStringLiteral("Будет создана новая позиция склада"));
            ++fresh;
            sum_total += line_sum;
        }
        match->setFont(bold);
        table->setItem(i, C_MATCH, match);

        // The row's ✎ (RowButtons paints it): a cell that nothing types into.
        auto* edit = new QTableWidgetItem;
        edit->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        edit->setToolTip(EDIT_TIP);
        table->setItem(i, C_EDIT, edit);
    }
    table->viewport()->update();

    total->setText(fmt_money(sum_total) + QStringLiteral(" ₽"));
    _show_sums_check();
    summary->setText(QStringLiteral("Строк в документе: %1.  Найдено на складе: %2.  Новых карточек: %3.  "
                                    "Не загружать: %4.  Правка ячейки — двойной щелчок.")
                         .arg(rows.size())
                         .arg(found)
                         .arg(fresh)
                         .arg(skipped));
}

void ImportDialog::_cell_changed(QTableWidgetItem* changed) {
    const int i = changed->row();
    if (i < 0 || i >= static_cast<int>(rows.size())) return;
    ReviewRow& r = rows[static_cast<size_t>(i)];
    const QString text = trim(changed->text());
    switch (changed->column()) {
    case 0: r.include = changed->checkState() == Qt::Checked; break;
    case C_NAME:
        if (!text.isEmpty()) r.name = text;
        break;
    case C_ART: r.article = text; break;
    case C_BRAND: r.brand = text; break;
    case C_UNIT: r.unit = text.isEmpty() ? QStringLiteral("шт") : text; break;
    case C_QTY:
    case C_PRICE: {
        ReviewRow typed = r;
        // "1 500 руб." is 1500; letters or a minus keep the value the row had.
        const CellNumber read = read_cell_number(text);
        QString refusal = read.refusal;
        if (read.value) {
            if (changed->column() == C_QTY) typed.qty = *read.value;
            else typed.price = *read.value;
            // The line's sum and the total are of the quantity the journal will hold, never of another.
            if (changed->column() == C_QTY) refusal = kept_qty_refusal(typed.qty, text);
            // A number the sums cannot carry (infinite, not a number, beyond any amount) would stop
            // every later redraw: the row keeps its value and the user is told.
            if (refusal.isEmpty() && !_sums_carry(typed)) refusal = _refused_number(text);
        }
        if (!refusal.isEmpty()) {
            refusal_->refuse(refusal);
            return;
        }
        if (typed.price) typed.price = money(*typed.price);
        r = std::move(typed);
        break;
    }
    default: break;
    }
    // Redrawing replaces the very item that is being reported: only after the report returns.
    QTimer::singleShot(0, this, [this] { _render(); });
}

bool ImportDialog::_sums_carry(const ReviewRow& r) const {
    if (!r.qty.is_finite() || (r.price && !r.price->is_finite())) return false;
    try {
        _milli(as_decimal(r.qty));  // the journal's bound too: no workshop receives a billion of anything
        line_sum(_held(r), _with_vat());
        if (r.price) money(*r.price);
        return true;
    } catch (const InvalidOperation&) {
        return false;
    } catch (const UserError&) {
        return false;
    }
}

void ImportDialog::_choose(int i) {
    ReviewRow& r = rows[static_cast<size_t>(i)];
    QStringList parts;
    for (const QString& t : {r.name, r.article, r.brand})
        if (!t.isEmpty()) parts << t;
    ChooseItemDialog chooser(storage, parts.join(QStringLiteral(" · ")), this);
    if (chooser.exec() != QDialog::Accepted) return;
    edited_ = true;
    if (chooser.result_kind() == QStringLiteral("skip")) {
        r.include = false;
    } else if (chooser.result_kind() == QStringLiteral("new")) {
        r.include = true;
        r.item.reset();
        r.manual = false;
    } else {
        r.include = true;
        r.item = chooser.item();
        r.manual = true;
        r.by_name = false;
    }
    _render();
}

}  // namespace malvek::ui
