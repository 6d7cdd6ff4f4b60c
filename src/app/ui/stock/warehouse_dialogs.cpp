// The stock page's commands that open the item, receipt and adjustment dialogs. Those dialogs
// are not in this build yet: their commands stay hidden and do nothing.
#include "app/ui/stock/warehouse_page.h"

#include <QPushButton>

namespace malvek::ui {

void WarehousePage::_hide_missing_commands() {
    for (QPushButton* b : {b_new, b_receipt, b_in, b_off, b_inv, b_edit}) b->hide();
}

void WarehousePage::new_item() {}
void WarehousePage::edit_item() {}
void WarehousePage::receipt(const std::optional<Item>&) {}
void WarehousePage::adjust(const QString&) {}

}  // namespace malvek::ui
