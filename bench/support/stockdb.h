#pragma once

// The large database of bigdb.h with 5,000 item cards and 500,000 journal rows added: made
// once beside it and shared by the stock benchmarks.

#include "app/store/storage.h"

#include <cstdint>

namespace malvek::bench {

constexpr int ITEMS = 5000;
constexpr int MOVEMENTS = 500000;

// A small fixed generator, so every run builds the same database.
struct Rng {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};


// The store over that database, opened once.
Storage& stock_store();

}  // namespace malvek::bench
