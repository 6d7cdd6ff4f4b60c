/*
 * Reads stock rows in chunks through Storage::stock_rows, so that the caller gets control back
 * between steps. Each step moves at_ along ids_ and appends to rows_, which take hands over once
 * step has returned true.
 */
#include "app/store/stock_list_reader.h"

#include "app/store/storage.h"

#include <algorithm>
#include <iterator>

namespace malvek {

bool StockListReader::step(std::chrono::milliseconds budget) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    Clock::duration chunk_took{};
    // The budget is checked after the body, so even a zero budget reads one chunk.
    do {
        const auto before = Clock::now();
        const std::size_t end = std::min(ids_.size(), at_ + chunk_);
        std::vector<WarehouseRow> part = store_.stock_rows({ids_.begin() + long(at_), ids_.begin() + long(end)});
        std::move(part.begin(), part.end(), std::back_inserter(rows_));
        at_ = end;
        chunk_took = Clock::now() - before;
    } while (at_ < ids_.size() && Clock::now() - start + chunk_took < budget);
    return at_ >= ids_.size();
}

std::vector<WarehouseRow> StockListReader::take() {
    ids_.clear();
    return std::move(rows_);
}

}  // namespace malvek
