#pragma once

// The large workshop database of bigdb with everything a workshop has after ten years: its
// linked clients and cars, its bookings, six mechanics paid by their rules, and a stock of 5,000
// item cards (every 50th archived, every 3rd with a minimum of 2, every card selling at 130 % of
// its price) with 500,000 journal rows in documents of 1 to 20 lines (receipts, write-offs by
// orders, single write-offs), beside the write-off of every closed order's stock part lines.

#include <QString>

#include "app/store/storage.h"

#include <cstdint>

namespace malvek::bench {

inline constexpr int ITEMS = 5000;
inline constexpr int MOVEMENTS = 500000;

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

// That database, made once beside the large database and reused (read-only).
QString stock_big_db();

// The store over this program's own working copy of that database, opened once.
Storage& stock_store();

}  // namespace malvek::bench
