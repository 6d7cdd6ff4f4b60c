#include "app/ui/window/orders_page.h"

#include <QHBoxLayout>

#include "app/ui/editor/order_editor.h"
#include "app/ui/window/order_list.h"

namespace malvek::ui {

OrdersPage::OrdersPage(Storage& storage, SettingsSource settings, bool demo, QWidget* parent) : Page(parent) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    list_ = new OrderList(storage, settings());
    h->addWidget(list_);
    editor_ = new OrderEditor(storage, std::move(settings), *list_, demo);
    h->addWidget(editor_, 1);
}

void OrdersPage::reload() {
    editor_->refresh_from_store();
    list_->reload();
}

}  // namespace malvek::ui
