#pragma once

#include <QDate>

#include "app/ui/kit/page.h"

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
    // Shown again: the editor's stock figures and suggestions, and the list, are each read again
    // only when the store's change stamps say what they show changed since they were read.
    void refresh() override;
    // The list alone, read again only when the orders changed (or the day, which its cards show).
    void refresh_list();
    // What the page shows was read just now (the window's first order and its list).
    void mark_read();

private:
    void _reload_editor();
    void _reload_list();

    Storage& storage_;
    OrderList* list_ = nullptr;
    OrderEditor* editor_ = nullptr;
    long long editor_stamp_ = -1;
    long long list_stamp_ = -1;
    QDate list_day_;
};

}  // namespace malvek::ui
