// The work-order editor: new orders asked for by the other pages.
#include "app/ui/editor/order_editor.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include <optional>

#include "app/booking/booking.h"
#include "app/model/paths.h"
#include "app/store/storage.h"
#include "app/ui/order_list/order_list.h"

namespace malvek::ui {

void OrderEditor::start_from_appointment(Appointment appt) {
    Order tmpl;
    tmpl.client = appt.client;
    tmpl.phone = appt.phone;
    tmpl.car = appt.car;
    tmpl.plate_vin = appt.plate;
    new_order(tmpl);
    f_reason->setPlainText(appt.reason);
    try {
        if (!_save_with([&] { storage.save_arrival(order, appt); })) return;
    } catch (...) {
        // Neither was stored. The form keeps the booking's data but is left clean, so the next
        // order shown does not write it: pressing again makes the one order.
        dirty = false;
        more_btn->setEnabled(order.db_id.has_value());
        orders.current_id = order.db_id;
        // The first error is the one reported.
        try {
            orders.reload();
        } catch (...) {
        }
        _refresh();
        throw;
    }
    Q_EMIT notice(QStringLiteral("Наряд № ") + order_title(settings(), order.number) +
                      QStringLiteral(" создан из записи ") + appt.date().toString(QStringLiteral("dd.MM")) +
                      QLatin1Char(' ') + appt.time_text(),
                  6000);
}

void OrderEditor::start_for(const OrderFields& values) {
    auto get = [&values](const char* key) {
        auto it = values.find(QString::fromLatin1(key));
        return it == values.end() ? QString() : it->second;
    };
    new_order();
    f_client->setText(get("client"));
    f_phone->setText(get("phone"));
    f_plate->setText(get("plate"));
    f_car->setText(get("car"));
    const QString mileage = get("mileage");
    if (!mileage.isEmpty()) f_mileage->setPlaceholderText(QStringLiteral("в прошлый раз: ") + mileage);
    _mark_dirty();
    f_mileage->setFocus();
}

}  // namespace malvek::ui
