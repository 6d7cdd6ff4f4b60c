#pragma once

// Taking parts and consumables from stock into the open work order, several in a row.

#include <QDialog>

#include <functional>
#include <utility>
#include <vector>

#include "app/stock/item_search.h"

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace malvek {
class Storage;
}

namespace malvek::ui {

class StockPicker : public QDialog {
    Q_OBJECT
public:
    using AddFn = std::function<void(const Item&, const Decimal&)>;

    // free_fn tells what of an item is still free for the order, add_fn puts a quantity of it
    // into the order; the picker itself writes nothing.
    StockPicker(const Storage& storage, FreeFn free_fn, AddFn add_fn, QWidget* parent = nullptr);

private:
    friend class StockPickerTest;
    friend class StockPickerBench;

    // Reads the stock table again (at the start and after each addition), then _load.
    void _read();
    void _load();
    void _add_selected(bool one = false);

    const Storage& storage;
    FreeFn free_fn;
    AddFn add_fn;
    QLineEdit* search = nullptr;
    QButtonGroup* kind = nullptr;
    QCheckBox* only_free = nullptr;
    QTableWidget* table = nullptr;
    QLabel* status = nullptr;
    QDoubleSpinBox* qty = nullptr;
    std::vector<WarehouseRow> stock_rows;        // the stock table as last read
    std::vector<std::pair<Item, Decimal>> rows;  // what the table shows, row by row
};

}  // namespace malvek::ui
