/*
 * Shows one posted stock document read-only: a heading line with its details, a table of its lines
 * and the total. The constructor builds everything from the document it is given, storing the item
 * id in the cells of each line whose item still exists. A double click passes the row's first cell
 * to _show, which puts that id in show_item_id and accepts, so the opener can go to the item.
 */
#include "app/ui/stock/movement_dialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/base/money.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/screen_fit.h"

namespace malvek::ui {

namespace {

// A stamp that does not match the format exactly, such as one with seconds, is shown as it is
// rather than lost.
QString date_shown(const QString& stamp) {
    const QDateTime t = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm"));
    return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : stamp;
}

}  // namespace

MovementDialog::MovementDialog(const MovementDocument& doc, const Settings&, QWidget* parent) : QDialog(parent) {
    const QString title = movement_title(doc.type);
    setWindowTitle(title);
    fit_to_screen(this, {900, 520});

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 18, 20, 18);
    lay->setSpacing(10);
    lay->addWidget(_title(title));

    QStringList parts{QStringLiteral("Дата: ") + date_shown(doc.date)};
    if (!doc.doc.isEmpty()) parts << QStringLiteral("Документ: ") + doc.doc;
    if (!doc.comment.isEmpty()) parts << QStringLiteral("Комментарий: ") + doc.comment;
    if (doc.type == QLatin1String("out")) parts << QStringLiteral("Наряд, по которому было списание, удалён.");
    QLabel* info = hint_label(parts.join(QStringLiteral("    ")));
    // The document name and comment are free text; left to detect the format itself, the label
    // could render something that looks like markup.
    info->setTextFormat(Qt::PlainText);
    lay->addWidget(info);

    table_ = _table({QStringLiteral("Наименование"), QStringLiteral("Артикул / производитель"), QStringLiteral("Кол-во"),
                     QStringLiteral("Цена, ₽"), QStringLiteral("Сумма, ₽")},
                    {0, 220, 100, 110, 120});
    // The rows must exist before setItem can place cells in them.
    table_->setRowCount(static_cast<int>(doc.lines.size()));
    int r = 0;
    for (const MovementLine& line : doc.lines) {
        const bool plus = line.qty > Decimal(0);
        // A line can outlive its item. It then has no unit, name or article, but its quantity and
        // sums are still listed.
        const QString unit = line.item ? line.item->unit : QString();
        // The sign is written separately before the absolute quantity, so -2.5 shows as a minus
        // and 2.5, while the cell is also given the signed number.
        auto* qty = new NumItem((plus ? QStringLiteral("+") : QStringLiteral("−")) + _qty_unit(line.qty.abs(), unit),
                                line.qty);
        qty->setForeground(QColor(plus ? GREEN : RED));
        QTableWidgetItem* cells[] = {
            new QTableWidgetItem(line.item ? line.item->name : QStringLiteral("(позиция удалена)")),
            new QTableWidgetItem(line.item ? line.item->article_brand() : QString()),
            qty,
            new NumItem(fmt_money(line.price), line.price),
            new NumItem(fmt_money(line.sum), line.sum),
        };
        for (int c = 0; c < 5; ++c) {
            // A line whose item is gone gets no id, which makes a double click on it do nothing.
            if (line.item && line.item->id) cells[c]->setData(KEY_ROLE, *line.item->id);
            table_->setItem(r, c, cells[c]);
        }
        ++r;
    }
    // Whichever column was clicked, the id is read from the first cell of the row.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { _show(table_->item(row, 0)); });
    lay->addWidget(table_, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hint_label(QStringLiteral("Строк: %1.  Двойной щелчок по строке — показать позицию на складе.")
                                .arg(doc.lines.size())),
                      1);
    bottom->addWidget(_label(QStringLiteral("ИТОГО")));
    auto* total = new QLabel(fmt_money(doc.total) + QStringLiteral(" ₽"));
    total->setObjectName(QStringLiteral("SumValue"));
    bottom->addWidget(total);
    bottom->addSpacing(16);
    QPushButton* close = push_button(QStringLiteral("ЗАКРЫТЬ"), [this] { reject(); }, QStringLiteral("Ghost"));
    close->setAutoDefault(false);
    bottom->addWidget(close);
    lay->addLayout(bottom);
}

// A missing cell, a missing id and an id of 0 all leave the dialog open. The id is set before
// accept(), so it is ready when the opener regains control.
void MovementDialog::_show(QTableWidgetItem* cell) {
    if (!cell) return;
    const QVariant id = cell->data(KEY_ROLE);
    if (!id.isValid() || id.toLongLong() == 0) return;
    show_item_id = id.toLongLong();
    accept();
}

}  // namespace malvek::ui
