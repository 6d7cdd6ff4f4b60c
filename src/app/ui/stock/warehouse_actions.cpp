// The stock page's commands that change items or write files.
#include "app/ui/stock/warehouse_page.h"

#include <QDir>

#include "app/base/errors.h"
#include "app/base/money.h"
#include "app/documents/output_file.h"
#include "app/documents/stock_list_xlsx.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/outside.h"

namespace malvek::ui {

// The 30 applies only when the key is absent; a stored value is used as it stands, even if it is
// zero.
Decimal WarehousePage::_markup() const {
    const Settings& settings = settings_fn();
    if (settings.find(QStringLiteral("default_markup")) == settings.end()) return Decimal(30);
    return as_decimal(setting_text(settings, QStringLiteral("default_markup")));
}

// Flips the flag on a copy of the item, so nothing changes until save_item stores it.
void WarehousePage::toggle_archive() {
    std::optional<Item> it = _item();
    if (!it) return;
    it->archived = !it->archived;
    storage.save_item(*it);
    _changed();
}

void WarehousePage::delete_item() {
    if (!owner_check()) return;
    const std::optional<Item> it = _item();
    if (!it) return;
    const QString title = QStringLiteral("Удалить позицию");
    if (!ask().question(this, title, QStringLiteral("Удалить «") + it->name + QStringLiteral("» из номенклатуры?")))
        return;
    try {
        storage.delete_item(*it->id);
    } catch (const UserError& e) {
        // A refused deletion leaves current_id alone and skips _changed, so the item stays chosen.
        ask().warning(this, title, e.text());
        return;
    }
    // Reset before _changed, which would otherwise run with the deleted item still set as current.
    current_id.reset();
    _changed();
}

// Each handled failure has its own warning and returns, so open_written is reached only with the
// path of a finished export. Other exceptions pass on to the caller.
void WarehousePage::export_xlsx() {
    QString path;
    try {
        path = export_stock(storage, settings_fn());
    } catch (const OutputPathError& e) {
        ask().warning(this, QStringLiteral("Файл не записан"), e.text());
        return;
    } catch (const FolderError& e) {
        ask().warning(this, QStringLiteral("Папка не создана"), e.text());
        return;
    } catch (const PermissionError& e) {
        const WriteRefusal why = write_refusal(e);
        ask().warning(this, why.title, why.text);
        return;
    }
    open_written(this, *opener_, ask(), path);
}

}  // namespace malvek::ui
