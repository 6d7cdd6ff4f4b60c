// The stock page's commands that open the item, receipt and adjustment dialogs, and the import
// of a supplier's document, chosen or dropped.
#include "app/ui/stock/warehouse_page.h"

#include "app/ui/kit/outside.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>

#include "app/importer/records.h"
#include "app/store/storage.h"
#include "app/ui/stock/adjust_dialog.h"
#include "app/ui/stock/item_dialog.h"
#include "app/ui/stock/receipt_dialog.h"

namespace malvek::ui {

void WarehousePage::new_item() {
    ItemDialog dlg(storage, std::nullopt, _markup(), {}, this);
    dlg.asker = &ask();
    if (dialogs_->run(dlg) != QDialog::Accepted) return;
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
    if (dialogs_->run(dlg) == QDialog::Accepted) _changed();
}

void WarehousePage::receipt(const std::optional<Item>& item) {
    ReceiptDialog dlg(storage, _markup(), item, this);
    dlg.asker = &ask();
    dlg.set_dialog_runner(dialogs_);
    dlg.set_import([this](QWidget* parent) { return _import(parent, {}); });
    // A card made from the receipt is stored even when the receipt is then cancelled.
    if (dialogs_->run(dlg) == QDialog::Accepted || dlg.created_items) _changed();
}

void WarehousePage::adjust(const QString& mode) {
    const std::optional<Item> it = _item();
    if (!it) return;
    AdjustDialog dlg(storage, *it, mode, this);
    dlg.asker = &ask();
    if (dialogs_->run(dlg) == QDialog::Accepted) _changed();
}

void WarehousePage::set_import(ImportFn import) { import_ = std::move(import); }

bool WarehousePage::_import(QWidget* parent, const QString& path) {
    if (!import_) return false;
    // the child of a drag serves the file dropped, never a file asked for later
    std::unique_ptr<ReadingChild> started = path.isEmpty() ? nullptr : std::move(drag_child_);
    drag_child_.reset();
    const std::optional<PostingResult> result = import_(parent, path, ask(), std::move(started));
    return result && (result->lines > 0 || result->new_items > 0);
}

void WarehousePage::import_file(const QString& path) {
    if (_import(this, path)) _changed();
}

std::optional<QString> WarehousePage::_dropped_file(const QDropEvent* e) {
    const QMimeData* mime = e->mimeData();
    const QList<QUrl> urls = mime && mime->hasUrls() ? mime->urls() : QList<QUrl>();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (!is_supported(path)) return std::nullopt;
    return path;
}

void WarehousePage::dragEnterEvent(QDragEnterEvent* e) {
    if (!_dropped_file(e)) return;
    e->acceptProposedAction();
    // Its start passes while the user still drags.
    if (import_ && !drag_child_) drag_child_ = std::make_unique<ReadingChild>();
}

void WarehousePage::dragLeaveEvent(QDragLeaveEvent* e) {
    drag_child_.reset();
    Page::dragLeaveEvent(e);
}

bool WarehousePage::eventFilter(QObject* watched, QEvent* e) {
    // A document dropped on the search field is imported like anywhere else on the page, not
    // typed in as its path: ignored there, the drag goes on to the page.
    const QEvent::Type t = e->type();
    if (watched == search && (t == QEvent::DragEnter || t == QEvent::DragMove || t == QEvent::Drop) &&
        _dropped_file(static_cast<QDropEvent*>(e))) {
        e->ignore();
        return true;
    }
    return Page::eventFilter(watched, e);
}

void WarehousePage::dropEvent(QDropEvent* e) {
    const std::optional<QString> path = _dropped_file(e);
    if (!path) return;
    e->acceptProposedAction();
    // The import's modal dialogs run after the drop has returned to the event loop.
    QTimer::singleShot(0, this, [this, file = *path] { import_file(file); });
}

}  // namespace malvek::ui
