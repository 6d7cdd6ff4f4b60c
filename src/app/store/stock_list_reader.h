#pragma once

// The stock table's rows of many cards read a chunk at a time, as ClientListReader reads the
// clients: whoever reads it answers between the chunks.

#include "app/stock/stock.h"

#include <chrono>
#include <cstddef>
#include <vector>

namespace malvek {

class Storage;

class StockListReader {
public:
    // The rows of these cards, in this order.
    StockListReader(const Storage& store, std::vector<long long> item_ids, std::size_t chunk = 200)
        : store_(store), ids_(std::move(item_ids)), chunk_(chunk) {}
    // Whether every row is read. Another chunk is read only while one more like the last still
    // ends within the budget.
    bool step(std::chrono::milliseconds budget);
    // Once step has said so: the rows in the order of the ids.
    std::vector<WarehouseRow> take();
    // Cards read so far.
    std::size_t read() const { return at_; }

private:
    const Storage& store_;
    std::vector<long long> ids_;
    std::size_t chunk_;
    std::size_t at_ = 0;
    std::vector<WarehouseRow> rows_;
};

}  // namespace malvek
