/*
 * Answers a plate from two sources, the car's card with its linked client and the plate's newest
 * order, and merges them field by field, the client base first.
 */
#include "app/store/crm_plate.h"

#include "app/store/crm_rows.h"
#include "app/store/storage.h"

namespace malvek {

QString client_title(const ClientRecord& c) {
    if (!c.name.isEmpty()) return c.name;
    if (!c.phone.isEmpty()) return c.phone;
    return QStringLiteral("без имени");
}

// Takes a key already made by norm_plate; of several cards with one key the highest id wins.
std::optional<CarRecord> CrmMixin::newest_car_of_plate(const QString& plate_key) const {
    Statement st = prepare("SELECT * FROM cars WHERE plate_norm = ? ORDER BY id DESC LIMIT 1");
    st.bind_all(plate_key);
    if (!st.step()) return std::nullopt;
    return crm_rows::read_car(st);
}

std::optional<PlateContact> plate_contact(const Storage& storage, const QString& plate) {
    const QString key = norm_plate(plate);
    if (key.isEmpty()) return std::nullopt;
    PlateContact out;
    const std::optional<CarRecord> car = storage.newest_car_of_plate(key);
    if (car && car->client_id && *car->client_id != 0) out.owner = storage.client(*car->client_id);
    out.last_order = storage.find_by_plate(plate);
    if (!out.owner && !out.last_order) return std::nullopt;
    if (out.owner) {
        out.client = out.owner->name;
        out.phone = out.owner->phone;
    } else {
        // The return above leaves last_order set here.
        out.client = out.last_order->client;
        out.phone = out.last_order->phone;
    }
    // Chosen apart from the name: when the car's card has no model, the order's car is taken even
    // beside an owner's name.
    out.car = car && !car->model.isEmpty() ? car->model : out.last_order ? out.last_order->car : QString();
    return out;
}

}  // namespace malvek
