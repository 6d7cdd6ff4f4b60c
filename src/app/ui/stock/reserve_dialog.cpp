/*
 * Shows what orders in work have reserved, either by order or by item, and lets the user pick an
 * order to open. The constructor reads the report, the stock and the items once and adds up the
 * reserve per item; _fill then rebuilds the tree from that snapshot whenever the view is switched,
 * without going back to the storage. Rows that belong to an order carry its id, which _open puts
 * in open_order_id before accepting. _status judges each order line against both the stock and the
 * total over all orders.
 */
#include "app/ui/stock/reserve_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/base/text.h"
#include "app/model/paths.h"
#include "app/store/storage.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/screen_fit.h"
#include "app/ui/stock/warehouse_texts.h"

namespace malvek::ui {

namespace {

// Empty parts are dropped before joining, so an order without a client shows no stray separator.
QString joined_who(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty()) kept << p;
    return kept.join(QStringLiteral(" · "));
}

}  // namespace

ReserveDialog::ReserveDialog(const Storage& storage, const Settings& settings, QWidget* parent) : QDialog(parent) {
    const std::optional<long long> w = int_of_text(setting_text(settings, QStringLiteral("number_width")));
    // A width that is missing, unreadable or not positive falls back to 1.
    width_n_ = w && *w > 0 ? *w : 1;
    setWindowTitle(QStringLiteral("Резерв по нарядам"));
    fit_to_screen(this, {960, 640});

    report_ = storage.reserve_report();
    stock_ = storage.stock();
    // Items without an id are left out, since the report's lines could not refer to them.
    for (Item& it : storage.items(true))
        if (it.id) items_.emplace(*it.id, std::move(it));

    // The same item can appear in several orders, and even twice in one; its quantities are added
    // up. Lines of 2 and 3 give a single entry of 5. Entries stay in the order in which items
    // first appear.
    for (const ReserveReportRow& row : report_) {
        for (const auto& [id, qty] : row.lines) {
            auto at = std::find_if(total_res_.begin(), total_res_.end(), [&](const auto& e) { return e.first == id; });
            if (at == total_res_.end()) total_res_.emplace_back(id, qty);
            else at->second = at->second + qty;
        }
    }
    // Shortage is counted on the totals: with 4 in stock, orders for 2 and 3 make the item short
    // although each would be covered alone.
    const auto short_count = std::count_if(total_res_.begin(), total_res_.end(),
                                           [&](const auto& e) { return e.second > stock_of(e.first); });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 18, 20, 18);
    lay->setSpacing(10);
    lay->addWidget(_title(QStringLiteral("Резерв по нарядам «в работе»")));
    QString summary = report_.empty()
                          ? QStringLiteral("Сейчас ни в одном наряде «в работе» нет позиций со склада.")
                          : QStringLiteral("Отложено позиций: %1, в нарядах: %2.").arg(total_res_.size()).arg(report_.size());
    if (short_count > 0)
        summary += QStringLiteral("  На всех не хватает: %1 поз. — они отмечены красным.").arg(short_count);
    lay->addWidget(hint_label(summary));

    auto* switch_row = new QHBoxLayout;
    view_ = _segments(switch_row, {{QStringLiteral("ПО НАРЯДАМ"), QStringLiteral("orders")},
                                   {QStringLiteral("ПО ПОЗИЦИЯМ"), QStringLiteral("items")}});
    switch_row->addStretch();
    lay->addLayout(switch_row);

    tree_ = new QTreeWidget;
    tree_->setColumnCount(4);
    tree_->setAlternatingRowColors(true);
    tree_->setRootIsDecorated(true);
    QHeaderView* h = tree_->header();
    h->setStretchLastSection(false);
    h->setSectionResizeMode(0, QHeaderView::Stretch);
    // Widths of columns 1 to 3, hence the c - 1 below; column 0 takes the remaining space.
    const int widths[] = {110, 120, 190};
    for (int c = 1; c <= 3; ++c) {
        h->setSectionResizeMode(c, QHeaderView::Fixed);
        tree_->setColumnWidth(c, widths[c - 1]);
    }
    lay->addWidget(tree_, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hint_label(QStringLiteral("Двойной щелчок по наряду — открыть его.")), 1);
    open_btn_ = push_button(QStringLiteral("ОТКРЫТЬ НАРЯД"), [this] { _open_selected(); }, QStringLiteral("Primary"));
    QPushButton* close = push_button(QStringLiteral("ЗАКРЫТЬ"), [this] { reject(); }, QStringLiteral("Ghost"));
    open_btn_->setAutoDefault(false);
    close->setAutoDefault(false);
    bottom->addWidget(open_btn_);
    bottom->addWidget(close);
    lay->addLayout(bottom);

    connect(view_, &QButtonGroup::buttonClicked, this, [this] { _fill(); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it) { _open(it); });
    // The button follows the current row and stays off for rows without an order, such as the item
    // headings of the second view.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) {
        open_btn_->setEnabled(cur && cur->data(0, KEY_ROLE).toLongLong() != 0);
    });
    // buttonClicked reacts only to the user, so the first view has to be filled here.
    _fill();
}

// An item the stock map does not know counts as 0, so any positive reserve of it is reported as
// short.
Decimal ReserveDialog::stock_of(long long item_id) const {
    const auto it = stock_.find(item_id);
    return it == stock_.end() ? Decimal(0) : it->second;
}

// An unknown id gives no value instead of failing, and the row is still listed with whatever title
// _item_title makes of that.
std::optional<Item> ReserveDialog::item_of(long long item_id) const {
    const auto it = items_.find(item_id);
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

QString ReserveDialog::unit_of(long long item_id) const {
    const auto it = items_.find(item_id);
    return it == items_.end() ? QString() : it->second.unit;
}

QString ReserveDialog::_num(long long n) const { return order_title(width_n_, n); }

// This order's own need is tested first, then the need of all orders. With 4 in stock, a line of 5
// is red and short by 1; a line of 2 is orange if the orders together want 5, and green if they
// want 4. Exactly enough counts as enough.
std::pair<QString, QString> ReserveDialog::_status(long long item_id, const Decimal& qty) const {
    const Decimal stock = stock_of(item_id);
    if (qty > stock) return {QStringLiteral("не хватает ") + _qty_unit(qty - stock, unit_of(item_id)), RED};
    const auto total = std::find_if(total_res_.begin(), total_res_.end(), [&](const auto& e) { return e.first == item_id; });
    if (total != total_res_.end() && total->second > stock) return {QStringLiteral("на все наряды не хватит"), ORANGE};
    return {QStringLiteral("хватает"), GREEN};
}

QTreeWidgetItem* ReserveDialog::_row(QTreeWidget* tree, QTreeWidgetItem* parent, const QStringList& texts,
                                     std::optional<long long> order_id, bool bold, const QString& color) {
    auto* it = new QTreeWidgetItem(texts);
    for (int c : {1, 2}) it->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // Column 0 holds the id whichever cell is clicked, because _open and the button both look
    // there. Without an order nothing is stored, and reading it back gives 0.
    if (order_id) it->setData(0, KEY_ROLE, *order_id);
    if (bold) {
        for (int c = 0; c < 4; ++c) {
            QFont f = it->font(c);
            f.setBold(true);
            it->setFont(c, f);
        }
    }
    if (!color.isEmpty()) it->setForeground(3, QColor(color));
    // The tree takes ownership of the row either way, directly or through its parent.
    if (parent) parent->addChild(it);
    else tree->addTopLevelItem(it);
    return it;
}

void ReserveDialog::_fill() {
    // Deletes all the rows, so pointers to them must not be kept from one fill to the next.
    tree_->clear();
    // With no button checked the tree falls to the view by items.
    const bool by_orders = view_->checkedButton() &&
                           view_->checkedButton()->property("value").toString() == QLatin1String("orders");
    if (by_orders) {
        tree_->setHeaderLabels({QStringLiteral("Наряд / позиция"), QStringLiteral("Кол-во"), QStringLiteral("На складе"),
                                QStringLiteral("Статус")});
        for (const ReserveReportRow& row : report_) {
            const QString who = joined_who({row.plate, row.client, row.car});
            QTreeWidgetItem* top = _row(tree_, nullptr,
                                        {QStringLiteral("№ ") + _num(row.number) + QStringLiteral("  ·  ") + who,
                                         QStringLiteral("%1 поз.").arg(row.lines.size()), QString(),
                                         _days_in_work(row.date)},
                                        row.order_id, true);
            // The order's heading takes the worst colour among its lines: red beats orange, and
            // orange beats green. One red line among ten green ones is enough to mark the order;
            // if all are green the heading keeps its normal colour.
            QString worst = GREEN;
            for (const auto& [id, qty] : row.lines) {
                const QString unit = unit_of(id);
                const auto [text, colour] = _status(id, qty);
                if (worst == RED || colour == RED) worst = RED;
                else if (worst == ORANGE || colour == ORANGE) worst = ORANGE;
                // Lines carry the order id as well, so a double click on any of them opens the
                // order, not just one on its heading.
                _row(tree_, top, {_item_title(item_of(id)), _qty_unit(qty, unit), _qty_unit(stock_of(id), unit), text},
                     row.order_id, false, colour);
            }
            if (worst != GREEN) top->setForeground(0, QColor(worst));
        }
    } else {
        tree_->setHeaderLabels({QStringLiteral("Позиция / наряд"), QStringLiteral("В резерве"), QStringLiteral("На складе"),
                                QStringLiteral("Статус")});
        std::vector<std::pair<QString, std::pair<long long, Decimal>>> sorted;
        // Titles are lowered in the key so that case does not affect the order. The sort is
        // stable, so items with equal titles keep the order of total_res_.
        for (const auto& e : total_res_) sorted.push_back({code_point_key(_item_title(item_of(e.first)).toLower()), e});
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [key, entry] : sorted) {
            const auto& [id, total] = entry;
            const QString unit = unit_of(id);
            const Decimal stock = stock_of(id);
            // Here the whole reserve is compared with the stock, so there is no orange case: the
            // item either suffices for all the orders or is short by total - stock.
            const bool covered = !(total > stock);
            // An item heading belongs to no single order and gets no id; only the order rows
            // beneath it can be opened.
            QTreeWidgetItem* top = _row(
                tree_, nullptr,
                {_item_title(item_of(id)), _qty_unit(total, unit), _qty_unit(stock, unit),
                 covered ? QStringLiteral("хватает на все") : QStringLiteral("не хватает ") + _qty_unit(total - stock, unit)},
                std::nullopt, true, covered ? GREEN : RED);
            for (const ReserveReportRow& row : report_) {
                for (const auto& [line_id, qty] : row.lines) {
                    // Lines with quantity 0 reserve nothing and are not listed. An order that has
                    // the item on two lines gets two rows here.
                    if (line_id != id || qty.is_zero()) continue;
                    _row(tree_, top,
                         {QStringLiteral("№ ") + _num(row.number) + QStringLiteral("  ·  ") +
                              joined_who({row.plate, row.client}),
                          _qty_unit(qty, unit), QString(), _days_in_work(row.date)},
                         row.order_id);
                }
            }
        }
    }
    tree_->expandAll();
    // Nothing is selected after a refill; the button comes back on once a row with an order
    // becomes current.
    open_btn_->setEnabled(false);
}

// No row or a row without an order is ignored and the dialog stays open. The id is stored before
// accept(), so the opener can read it as soon as the dialog has closed.
void ReserveDialog::_open(QTreeWidgetItem* it) {
    if (!it) return;
    const long long id = it->data(0, KEY_ROLE).toLongLong();
    if (id == 0) return;
    open_order_id = id;
    accept();
}

// With nothing selected currentItem() is null, which _open ignores.
void ReserveDialog::_open_selected() { _open(tree_->currentItem()); }

}  // namespace malvek::ui
