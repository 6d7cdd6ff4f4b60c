#pragma once

// What a plate typed into a form fills in: the client base knows the car's owner as he is now
// (merged, his phone edited), the car's last order only as it was typed then.

#include "app/model/models.h"
#include "app/store/crm.h"

#include <optional>

namespace malvek {

class Storage;

struct PlateContact {
    QString client;
    QString phone;
    QString car;
    std::optional<ClientRecord> owner;  // the card the name and phone came from, if the car is linked
    std::optional<Order> last_order;    // the newest order of the plate, if any
};

// What a client is called on screen: the name, else the phone, else "без имени".
QString client_title(const ClientRecord& c);

// The name and phone of the car's current owner when the car is linked to one, else those of the
// plate's newest order; the car from the car's card, else from that order. None when the plate
// is known to neither.
std::optional<PlateContact> plate_contact(const Storage& storage, const QString& plate);

}  // namespace malvek
