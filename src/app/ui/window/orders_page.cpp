/*
 * Lays out the order list and the editor side by side and rereads them as the store changes. Each
 * half keeps the store's change stamp from its last read; refresh compares it with the present one
 * and reloads that half on a difference, while reload rereads both regardless.
 */
#include "app/ui/window/orders_page.h"

#include <QHBoxLayout>

#include "app/store/storage.h"
#include "app/ui/editor/order_editor.h"
#include "app/ui/order_list/order_list.h"

namespace malvek::ui {

namespace {

// What the editor's stock figures, part lines and suggestions are read from.
long long editor_stamp(const Storage& st) {
    return st.change_stamp({"items", "movements", "orders", "catalog", "item_aliases"});
}
long long list_stamp(const Storage& st) { return st.change_stamp({"orders"}); }

}  // namespace

OrdersPage::OrdersPage(Storage& storage, SettingsSource settings, bool demo, QWidget* parent)
    : Page(parent), storage_(storage) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    // The list is made first because the editor is handed a reference to it; settings is called
    // here, before it is moved from.
    list_ = new OrderList(storage, settings());
    h->addWidget(list_);
    editor_ = new OrderEditor(storage, std::move(settings), *list_, demo);
    h->addWidget(editor_, 1);
}

void OrdersPage::reload() {
    _reload_editor();
    _reload_list();
}

void OrdersPage::refresh() {
    if (editor_stamp(storage_) != editor_stamp_) _reload_editor();
    refresh_list();
}

void OrdersPage::refresh_list() {
    // The day counts too: a list read on the 4th is read again on the 5th even with no order
    // changed.
    if (list_stamp(storage_) != list_stamp_ || QDate::currentDate() != list_day_) _reload_list();
}

void OrdersPage::mark_read() {
    editor_stamp_ = editor_stamp(storage_);
    list_stamp_ = list_stamp(storage_);
    list_day_ = QDate::currentDate();
}

void OrdersPage::_reload_editor() {
    // The stamp before the reading: a change made meanwhile is read the next time.
    const long long stamp = editor_stamp(storage_);
    editor_->refresh_from_store();
    editor_stamp_ = stamp;
}

void OrdersPage::_reload_list() {
    const long long stamp = list_stamp(storage_);
    const QDate day = QDate::currentDate();
    list_->reload();
    list_stamp_ = stamp;
    list_day_ = day;
}

}  // namespace malvek::ui
