// The main window's answers to the pages: every page's requests reach the editor here, after
// the orders page is brought forward.
#include "app/ui/window/main_window.h"

#include "app/booking/booking.h"
#include "app/store/storage.h"
#include "app/ui/editor/order_editor.h"
#include "app/ui/order_list/order_list.h"

namespace malvek::ui {

void MainWindow::connect_requests(Page* page) {
    connect(page, &Page::open_order_requested, this, [this, page](long long id) {
        // The page is asked at each request, not once at connecting, so its answer may change
        // between two requests.
        if (page->requested_order_view() == Page::ListView::InWork)
            open_from_warehouse(id);
        else
            open_any_order(id);
    });
    connect(page, &Page::new_order_requested, this, [this](const OrderFields& values) { new_order_for(values); });
    connect(page, &Page::arrive_requested, this, [this](const Appointment& appt) { arrive_from_booking(appt); });
}

void MainWindow::open_from_warehouse(long long order_id) {
    switch_page(PAGE_ORDERS);
    orders().show_status(QStringLiteral("open"));
    editor().open_order(order_id);
}

void MainWindow::open_any_order(long long order_id) {
    // Read before anything is switched: the order's state decides which list is shown, so a closed
    // order opens beside the closed ones.
    const Order o = storage_.load_order(order_id);
    switch_page(PAGE_ORDERS);
    orders().show_status(o.is_closed() ? QStringLiteral("closed") : QStringLiteral("open"));
    editor().open_order(order_id);
}

void MainWindow::arrive_from_booking(const Appointment& appt) {
    // An appointment without an order id, with id 0, or whose order is not in the store falls
    // through to a start from the appointment itself; the id is tested before it is dereferenced.
    if (appt.order_id && *appt.order_id != 0 && storage_.order_exists(*appt.order_id)) {
        open_from_warehouse(*appt.order_id);
        return;
    }
    switch_page(PAGE_ORDERS);
    editor().start_from_appointment(appt);
}

void MainWindow::new_order_for(const OrderFields& values) {
    switch_page(PAGE_ORDERS);
    editor().start_for(values);
}

}  // namespace malvek::ui
