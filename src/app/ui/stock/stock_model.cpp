/*
 * Presents a caller-owned vector of stock rows as a sortable ten-column table without copying a
 * row. The model keeps a pointer to the vector and a list of indices into it; filtering is done
 * before set_rows, and sorting only permutes the indices. Views then call data, which finds the
 * row through that list and derives its text, colour, font and tooltip on request. The vector must
 * stay alive and keep its length while in use, since row lookups are not bounds-checked.
 */
#include "app/ui/stock/stock_model.h"

#include <QColor>

#include <algorithm>

#include "app/base/money.h"
#include "app/ui/kit/kit.h"

namespace malvek::ui {

namespace {

// The order must match COLS, and the tests column >= STOCK rely on it: texts come before STOCK,
// numbers from STOCK on. A text column placed after STOCK would be right-aligned and sorted as a
// number.
enum Col { NAME, ART, UNIT, STOCK, RESERVE, FREE, MIN, BUY, SALE, SUM };

const QString LOW_TIP = QStringLiteral("Заканчивается: свободно не больше минимального остатка");
const QColor ARCHIVED(QStringLiteral("#6d6a64"));

// Multiplies by the stock, not by the free amount: 10 in stock with 6 free, bought at 50, gives
// 500.
Decimal sum_of(const WarehouseRow& r) { return r.stock * r.item.purchase_price; }

// The exact value a numeric column sorts by.
Decimal number_of(const WarehouseRow& r, int column) {
    switch (column) {
    case STOCK: return r.stock;
    case RESERVE: return r.reserve;
    case FREE: return r.free;
    case MIN: return r.item.min_qty;
    case BUY: return r.item.purchase_price;
    case SALE: return r.item.sale_price;
    // Stands for SUM. A text column would land here too, so callers check column >= STOCK first.
    default: return sum_of(r);
    }
}

}  // namespace

const QStringList StockModel::COLS{
    QStringLiteral("Наименование"), QStringLiteral("Артикул / производитель"), QStringLiteral("Ед."),
    QStringLiteral("Остаток"),      QStringLiteral("Резерв"),                  QStringLiteral("Свободно"),
    QStringLiteral("Мин."),         QStringLiteral("Закупка, ₽"),              QStringLiteral("Продажа, ₽"),
    QStringLiteral("Сумма, ₽")};

StockModel::StockModel(QObject* parent) : QAbstractTableModel(parent) {}

// The sort runs after the reset has ended, because it emits layout signals of its own and needs
// the new rows in place. A sort column outside the table leaves the rows in the caller's order.
void StockModel::set_rows(const std::vector<WarehouseRow>* rows, std::vector<int> shown) {
    beginResetModel();
    rows_ = rows;
    shown_ = std::move(shown);
    endResetModel();
    sort(sort_column_, sort_order_);
}

// A valid parent is a cell, and the cells of a flat table have no children.
int StockModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int StockModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(COLS.size()); }

QString StockModel::_text(const WarehouseRow& r, int column) const {
    const Item& it = r.item;
    switch (column) {
    case NAME: return it.name;
    case ART: return it.article_brand();
    case UNIT: return it.unit;
    // Grouped as the sums beside them.
    case STOCK: return shown_num_grouped(r.stock);
    case RESERVE: return r.reserve.is_zero() ? QStringLiteral("—") : shown_num_grouped(r.reserve);
    case FREE: return shown_num_grouped(r.free);
    case MIN: return it.min_qty.is_zero() ? QStringLiteral("—") : shown_num_grouped(it.min_qty);
    case BUY: return shown_money(it.purchase_price);
    case SALE: return shown_money(it.sale_price);
    default: return shown_money(sum_of(r));
    }
}

// The first match wins, so archived outranks the stock warnings. With low set, free at 3 makes
// both the name and the free cell orange; at 0 the name is orange and the free cell red; at -2
// both are red.
QVariant StockModel::_color(const WarehouseRow& r, int column) const {
    if (r.item.archived) return ARCHIVED;
    const bool negative = r.free < Decimal(0);
    if (column == NAME && (r.low || negative)) return QColor(negative ? RED : ORANGE);
    if (column == ART) return QColor(MUTED);
    if (column == FREE) return QColor(r.free <= Decimal(0) ? RED : r.low ? ORANGE : GREEN);
    return {};
}

QVariant StockModel::data(const QModelIndex& index, int role) const {
    // Called from the view's paint: a stored value it cannot show is shown as such, never thrown.
    try {
        // This also covers the time before the first set_rows: shown_ is empty then, so row_at
        // never follows the null rows_.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const WarehouseRow& r = row_at(index.row());
        const int c = index.column();
        switch (role) {
        case Qt::DisplayRole: return _text(r, c);
        case Qt::ForegroundRole: return _color(r, c);
        case Qt::ToolTipRole:
            if (c != NAME) return {};
            if (r.low || r.free < Decimal(0)) return LOW_TIP;
            return plain_tip(r.item.kind_title() + QStringLiteral(": ") + r.item.name);
        case Qt::TextAlignmentRole:
            if (c == UNIT) return int(Qt::AlignCenter);
            if (c >= STOCK) return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case Qt::FontRole: {
            if (c != FREE && !r.item.archived) return {};
            QFont f;
            if (c == FREE) f.setBold(true);
            if (r.item.archived) f.setItalic(true);
            return f;
        }
        case Qt::UserRole:
            // Rounded to a double for readers of the role; sort calls number_of directly and keeps
            // the exact decimals.
            if (c >= STOCK) return number_of(r, c).to_double();
            return {};
        case KEY_ROLE: return r.item.id ? QVariant(*r.item.id) : QVariant();
        default: return {};
        }
    } catch (const Error&) {
        return role == Qt::DisplayRole ? QVariant(UNSHOWN) : QVariant();
    }
}

QVariant StockModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < COLS.size())
        return COLS[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void StockModel::sort(int column, Qt::SortOrder order) {
    // Remembered even when there are no rows yet, so that the next set_rows applies them.
    sort_column_ = column;
    sort_order_ = order;
    if (!rows_ || column < 0 || column >= columnCount()) return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes still refer to this old order until they are changed below.
    const std::vector<int> before = shown_;
    auto less = [&](int a, int b) {
        const WarehouseRow& x = (*rows_)[std::size_t(a)];
        const WarehouseRow& y = (*rows_)[std::size_t(b)];
        if (column >= STOCK) return number_of(x, column) < number_of(y, column);
        return text_less(_text(x, column), _text(y, column));
    };
    // Descending swaps the arguments instead of reversing the result, so equal rows keep their
    // order both ways.
    if (order == Qt::AscendingOrder)
        std::stable_sort(shown_.begin(), shown_.end(), less);
    else
        std::stable_sort(shown_.begin(), shown_.end(), [&](int a, int b) { return less(b, a); });
    // Selections and the current index follow their rows to the new places.
    std::vector<int> place(rows_->size(), -1);
    // With before {4, 1, 7} and shown_ now {1, 7, 4}, place[4] is 2, so an index on row 0 moves to
    // row 2. A row may stand in shown_ only once, as place holds one position for it.
    for (std::size_t i = 0; i < shown_.size(); ++i) place[std::size_t(shown_[i])] = int(i);
    const QModelIndexList old = persistentIndexList();
    QModelIndexList now;
    now.reserve(old.size());
    for (const QModelIndex& ix : old) now.append(index(place[std::size_t(before[std::size_t(ix.row())])], ix.column()));
    changePersistentIndexList(old, now);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool StockModel::text_less(const QString& a, const QString& b) { return text_order(a, b) < 0; }

// Texts that differ only in case compare as zero, so sort leaves them in the order they had.
int StockModel::text_order(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive); }

// Searches in table order; an item without an id matches nothing.
std::optional<int> StockModel::row_of(long long item_id) const {
    for (std::size_t i = 0; i < shown_.size(); ++i)
        if (row_at(int(i)).item.id == item_id) return int(i);
    return std::nullopt;
}

}  // namespace malvek::ui
