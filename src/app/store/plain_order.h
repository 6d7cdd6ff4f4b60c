#pragma once

// What the opening of an older file needs of each stored order, read straight from its JSON text.

#include "app/store/storage_base.h"

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace malvek {

struct PlainOrder {
    QString client, phone, car, plate_vin, mileage;  // null when the member is null or missing
    // The item ids of the part lines, as the part-line index takes them: of each line object its
    // item_id when that is an integer (a flag as 1 or 0).
    std::vector<long long> part_item_ids;
};

// The texts of an order of the plain form our writer gives: strict JSON, an object, no \u escapes,
// each of client, phone, car, plate_vin and mileage a text or null or missing, number an integer
// or null or missing, works and parts lists or missing, none of these members twice. Any other
// text gives no value, and the order is to be loaded in full, so that it links, or fails, as
// loading it does. Of the lines only the part lines' item_id is looked at: a line with it twice,
// or with a fraction, also gives no value.
std::optional<PlainOrder> read_plain_order(std::string_view json);

// A stored order as the opening steps of an older file take it: the plain reading of its text
// (none for a text of another form, which is loaded in full where needed), its date and number.
struct StoredOrder {
    long long id = 0;
    std::optional<PlainOrder> plain;
    QString date;
    long long number = 0;
};

// Every stored order, read in slices of ascending id and kept for the rest of one opening: the
// part-line index and the linking of an older file both need each order's text, and a large
// file's reading costs a pass over all its pages. Nothing may write the orders' texts meanwhile.
class StoredOrders {
public:
    explicit StoredOrders(const StorageBase& store, int slice = 2000);
    // The same on a connection of the caller's own.
    explicit StoredOrders(sqlite3* db, int slice = 2000);
    // Reads the next slice; how many orders it added to kept() (none once all are read). No
    // statement stays open after it, so the caller may write the orders of the slice at once,
    // while their pages are still in the cache.
    size_t read_more();
    // What has been read so far, in ascending id.
    const std::vector<StoredOrder>& kept() const { return rows_; }
    // Every order, the rest read first.
    const std::vector<StoredOrder>& rows();

private:
    Statement read_;
    int slice_;
    std::vector<StoredOrder> rows_;
    bool complete_ = false;
};

}  // namespace malvek
