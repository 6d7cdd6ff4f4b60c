#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <map>

#include "app/booking/booking.h"
#include "app/model/settings.h"

namespace malvek::ui {

struct Asker;

// The window's settings at the moment of the call. The window puts a fresh map in place when
// the settings change, so a page reads through this instead of keeping a copy.
using SettingsSource = std::function<const Settings&()>;

// A client's contact and car for a new order, by the keys "client", "phone", "plate", "car" and
// "mileage"; a missing key counts as empty.
using OrderFields = std::map<QString, QString>;

// What the main window asks of every page of its stack. The window brings a page up to date
// (refresh) just before showing it. A page never opens or starts a work order itself: it asks
// through its signals and the window brings the orders page forward and carries the request out.
class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(QWidget* parent = nullptr);

    // Re-reads from the store what the page shows.
    virtual void reload() {}
    // Brings the page up to date as the window shows it: the whole reload, unless the page can
    // tell that nothing it shows has changed since it last read it.
    virtual void refresh() { reload(); }

    // Where the order list stands when this page asks to open an order: on the view holding the
    // order (in work or archive), or on the orders in work whatever the order's state.
    enum class ListView { Holding, InWork };
    virtual ListView requested_order_view() const { return ListView::Holding; }

    // Whether the order list is re-read, after the open order is written, when this page is shown.
    virtual bool reloads_order_list() const { return false; }

    // Who answers the page's questions (the window's asker, replaced by tests).
    virtual void set_asker(Asker*) {}

Q_SIGNALS:
    // Open a stored order in the editor.
    void open_order_requested(long long order_id);
    // Start a new order with these contact and car fields filled; a mileage is only shown as the
    // last visit's.
    void new_order_requested(const OrderFields& fields);
    // The appointment's client has arrived: open its order, or start, save and link a new one.
    void arrive_requested(const Appointment& appointment);
};

// Runs `then` from the event loop once `watched` has been painted (the frame on the screen), or
// after `wait_ms` when no paint comes: a page shows what it read first before it reads the rest.
// Nothing runs once `watched` is gone.
void after_next_paint(QWidget* watched, std::function<void()> then, int wait_ms = 300);

}  // namespace malvek::ui
