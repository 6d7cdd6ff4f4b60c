#pragma once

// The five texts that linking needs, read straight from a stored order's JSON text.

#include <QString>

#include <optional>
#include <string_view>

namespace malvek {

struct LinkFields {
    QString client, phone, car, plate_vin, mileage;  // null when the member is null or missing
};

// The texts of an order of the plain form our writer gives: strict JSON, an object, no \u escapes,
// each of client, phone, car, plate_vin and mileage a text or null or missing, number an integer
// or null or missing, works and parts lists or missing, none of these members twice. Any other
// text gives no value, and the order is to be loaded in full, so that it links, or fails, as
// loading it does. Only the members' kinds are looked at, not the lines in the lists.
std::optional<LinkFields> plain_link_fields(std::string_view json);

}  // namespace malvek
