#pragma once

// What a copy must hold for the program's pages to show and compute it: texts within the
// program's bounds, sums and quantities it can compute with. Read before a copy is restored.

#include "app/backup/restore.h"

namespace malvek {

class Storage;
struct Order;

namespace backup_detail {

// The reason, empty when every text of every table of the store is within its bound.
QString long_text(const Storage& s);
// The reason, empty when the stock, the catalogue and the mechanics hold only numbers the
// program can compute with.
QString bad_numbers(const Storage& s);
// The reason, empty when the loaded order and its stored total are ones the program can show.
QString bad_order(const Storage& s, const Order& order, const QString& stored_total);

}  // namespace backup_detail
}  // namespace malvek
