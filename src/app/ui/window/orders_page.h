#pragma once

#include "app/ui/window/page.h"

namespace malvek {
class Storage;
}

namespace malvek::ui {

class OrderEditor;
class OrderList;

// The orders page: the order list on the left, the work-order editor on the right.
class OrdersPage : public Page {
    Q_OBJECT
public:
    OrdersPage(Storage& storage, SettingsSource settings, bool demo, QWidget* parent = nullptr);

    OrderList& list() const { return *list_; }
    OrderEditor& editor() const { return *editor_; }

    // Coming forward writes nothing: the part lines' availability, the suggestions and the list
    // are read again, so the page shows what the other pages changed.
    void reload() override;

private:
    OrderList* list_ = nullptr;
    OrderEditor* editor_ = nullptr;
};

}  // namespace malvek::ui
