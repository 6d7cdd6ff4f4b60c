// The review table: drawn whole from the review rows, an edited cell written back into its row.

#include "app/ui/import/import_dialog.h"

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/ui/import/choose_item_dialog.h"
#include "app/ui/import/import_texts.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>

namespace malvek::ui {

namespace {

QTableWidgetItem* cell(const QString& text, Qt::Alignment align = {}, bool editable = true) {
    auto* it = new QTableWidgetItem(text);
    if (align) it->setTextAlignment(align);
    if (!editable) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

}  // namespace

void ImportDialog::_render() {
    const QSignalBlocker blocker(table);
    table->setRowCount(static_cast<int>(rows.size()));
    Decimal sum_total;
    int found = 0, fresh = 0, skipped = 0;
    const QColor muted(MUTED);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const ReviewRow& r = rows[static_cast<size_t>(i)];
        const Decimal price = _price(r);
        const Decimal line_sum = money(D(r.qty) * price);

        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        check->setCheckState(r.include ? Qt::Checked : Qt::Unchecked);
        table->setItem(i, 0, check);

        auto* name = cell(r.name);
        name->setToolTip(plain_tip(QStringLiteral("В документе: ") + r.line.raw_name));
        auto* qty = cell(fmt_num(r.qty), right);
        // a quantity the parser could not read shows as the document wrote it until one is typed
        if (r.qty.is_zero() && !r.line.unread_qty.isEmpty()) {
            qty->setText(r.line.unread_qty);
            qty->setForeground(QColor(ORANGE));
            qty->setToolTip(plain_tip(QStringLiteral("В документе: ") + r.line.unread_qty +
                                      QStringLiteral("\nКоличество не прочитано — впишите число")));
        }
        QTableWidgetItem* texts[] = {name,
                                     cell(r.article),
                                     cell(r.brand),
                                     qty,
                                     cell(r.unit, Qt::AlignCenter),
                                     cell(fmt_money(price), right),
                                     cell(fmt_money(line_sum), right, false)};
        for (int c = C_NAME; c <= C_SUM; ++c) {
            QTableWidgetItem* it = texts[c - C_NAME];
            if (!r.include) it->setForeground(muted);
            table->setItem(i, c, it);
        }

        auto* match = cell(QString(), {}, false);
        if (!r.include) {
            match->setText(QStringLiteral("— не загружать"));
            match->setForeground(muted);
            ++skipped;
        } else if (r.item) {
            match->setText(QStringLiteral("✓ ") + r.item->name);
            match->setForeground(QColor(GREEN));
            QString tip;
            const QString ab = r.item->article_brand();
            if (!ab.isEmpty()) tip = r.item->name + QStringLiteral(" · ") + ab + QLatin1Char('\n');
            tip += r.manual ? QStringLiteral("Сопоставлено вручную — запомнится")
                            : QStringLiteral("Найдено по артикулу/названию");
            match->setToolTip(plain_tip(tip));
            ++found;
            sum_total += line_sum;
        } else {
            match->setText(QStringLiteral("+ новая карточка"));
            match->setForeground(QColor(ORANGE));
            match->setToolTip(QStringLiteral("Будет создана новая позиция склада"));
            ++fresh;
            sum_total += line_sum;
        }
        QFont bold = match->font();
        bold.setBold(true);
        match->setFont(bold);
        table->setItem(i, C_MATCH, match);

        // Row i's button always opens row i: one made for it stays through the redraws.
        if (!table->cellWidget(i, C_EDIT)) {
            auto* edit = _btn(QStringLiteral("✎"), [this, i] { _choose(i); }, QStringLiteral("Del"),
                              QStringLiteral("Выбрать позицию склада / новая карточка / не загружать"));
            edit->setAutoDefault(false);
            table->setCellWidget(i, C_EDIT, edit);
        }
    }

    total->setText(fmt_money(sum_total) + QStringLiteral(" ₽"));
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
        const Decimal v = D(changed->text()).abs();
        if (changed->column() == C_QTY) typed.qty = v;
        else typed.price = v;
        // A number the sums cannot carry (infinite, not a number, beyond any amount) would stop
        // every later redraw: the row keeps its value and the user is told.
        if (!_sums_carry(typed)) {
            const QString shown = changed->text();
            QTimer::singleShot(0, this, [this, shown] {
                _render();
                asker->warning(this, QStringLiteral("Приход"), _refused_number(shown));
            });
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
        _milli(D(r.qty));  // the journal's bound too: no workshop receives a billion of anything
        money(D(r.qty) * _price(r));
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
    }
    _render();
}

}  // namespace malvek::ui
