/*
 * Answers stock queries for an order with empty results; the write-off calls change nothing.
 */
#include "app/storage.h"

namespace malvek {

std::vector<Shortage> Storage::shortages(const Order&) const { return {}; }

WriteOffPlan Storage::_prepare_write_off(const Order&) const { return {}; }

void Storage::_write_off(const WriteOffPlan&, long long) {}

void Storage::_remove_write_off(long long) {}

}  // namespace malvek
