// The stock page's commands that open the item, receipt and adjustment dialogs.
#include "app/ui/stock/warehouse_page.h"

namespace malvek::ui {

void WarehousePage::new_item() {}
void WarehousePage::edit_item() {}
void WarehousePage::receipt(const std::optional<Item>&) {}
void WarehousePage::adjust(const QString&) {}

}  // namespace malvek::ui
