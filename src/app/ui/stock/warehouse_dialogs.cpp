// The stock page's commands that open the item, receipt and adjustment dialogs.
#include "app/ui/stock/warehouse_page.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include "app/ui/stock/adjust_dialog.h"
#include "app/ui/stock/item_dialog.h"
#include "app/ui/stock/receipt_dialog.h"

namespace malvek::ui {

void WarehousePage::new_item() {
    ItemDialog dlg(storage, std::nullopt, _markup(), {}, this);
    dlg.asker = &ask();
    if (exec_dialog(dlg) != QDialog::Accepted) return;
    current_id = dlg.item.id;
    {
        // Cleared quietly: a refill now, before the new card is read, would choose another row.
        const QSignalBlocker quiet(search);
        search->clear();
    }
    _changed();
}

void WarehousePage::edit_item() {
    const std::optional<Item> it = _item();
    if (!it) return;
    ItemDialog dlg(storage, *it, _markup(), {}, this);
    dlg.asker = &ask();
    if (exec_dialog(dlg) == QDialog::Accepted) _changed();
}

void WarehousePage::receipt(const std::optional<Item>& item) {
    ReceiptDialog dlg(storage, _markup(), item, this);
    dlg.asker = &ask();
    dlg.exec_dialog = exec_dialog;
    // A card made from the receipt is stored even when the receipt is then cancelled.
    if (exec_dialog(dlg) == QDialog::Accepted || dlg.created_items) _changed();
}

void WarehousePage::adjust(const QString& mode) {
    const std::optional<Item> it = _item();
    if (!it) return;
    AdjustDialog dlg(storage, *it, mode, this);
    dlg.asker = &ask();
    if (exec_dialog(dlg) == QDialog::Accepted) _changed();
}

}  // namespace malvek::ui
