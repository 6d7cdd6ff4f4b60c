// The stock table's column widths beside the card. On a narrow window the name column keeps
// priority: the other columns give up width, down to their own titles and figures, until the
// names show whole; when even the titles and figures do not fit, the table scrolls sideways,
// which beats a cut title or a cut sum.
#include "app/ui/stock/warehouse_page.h"

#include <numeric>

#include <QTableView>

#include "app/ui/kit/column_room.h"
#include "app/ui/stock/stock_model.h"

namespace malvek::ui {

void WarehousePage::_prepare_columns() {
    ColumnRule rule;
    rule.name = 0;
    // Unit and figures whole; the article is cut first, to its title.
    rule.whole = {2, 3, 4, 5, 6, 7, 8, 9};
    // The short ones, the article, then the prices.
    rule.donors = {2, 6, 4, 3, 5, 1, 7, 8, 9};
    rule.scrolls = true;
    // Measured from every row read, not the filtered ones, so the columns keep still while the
    // user types in the search.
    rule.follow_model = false;
    room_ = keep_column_room(table, std::move(rule));
}

void WarehousePage::_measure_cells() {
    StockModel all;
    std::vector<int> every(rows.size());
    std::iota(every.begin(), every.end(), 0);
    all.set_rows(&rows, std::move(every));
    room_->measure(&all);
}

}  // namespace malvek::ui
