#pragma once

// The stock page's table: the shown rows of the page's last reading, as a model, so that a
// refilter over thousands of items never builds a cell object per value.

#include <QAbstractTableModel>
#include <QFont>
#include <QStringList>

#include <optional>
#include <vector>

#include "app/stock/stock.h"

namespace malvek::ui {

class StockModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static const QStringList COLS;

    explicit StockModel(QObject* parent = nullptr);

    // Shows rows[i] for each i of shown, in that order, then sorts by the model's sort column.
    // rows must outlive the next call.
    void set_rows(const std::vector<WarehouseRow>* rows, std::vector<int> shown);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Exact decimals for the numbers, texts without regard to case; equal rows keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // How the texts of a column are ordered.
    static bool text_less(const QString& a, const QString& b);
    // The same order as a comparison: below, at or above zero.
    static int text_order(const QString& a, const QString& b);

    const WarehouseRow& row_at(int row) const { return (*rows_)[std::size_t(shown_[std::size_t(row)])]; }
    // The table row showing this item; no value when it is not shown.
    std::optional<int> row_of(long long item_id) const;

private:
    QString _text(const WarehouseRow& r, int column) const;
    QVariant _color(const WarehouseRow& r, int column) const;

    const std::vector<WarehouseRow>* rows_ = nullptr;
    std::vector<int> shown_;
    int sort_column_ = 0;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

}  // namespace malvek::ui
