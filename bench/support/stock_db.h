#pragma once

#include <cstdint>

// The large database of bigdb.h with a stock: 5,000 item cards (every 50th archived) and
// 500,000 journal rows, made once and kept beside it.

namespace malvek {
class Storage;
}

namespace malvek::bench {

inline constexpr int STOCK_ITEMS = 5000;
inline constexpr int STOCK_MOVEMENTS = 500000;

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

// The store over that database, opened once per run.
Storage& stock_store();

}  // namespace malvek::bench
