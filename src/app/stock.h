#pragma once

#include "app/decimal.h"
#include "app/models.h"

#include <optional>

namespace malvek {

// What the stock lacks for an order: one row per short item.
struct Shortage {
    std::optional<Item> item{};  // none when no card has the id
    Decimal need{};
    Decimal have{};
    Decimal lack{};
};

// What closing an order writes off, taken before the closing transaction.
struct WriteOffPlan {};

}  // namespace malvek
