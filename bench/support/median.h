#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace malvek::bench {

// The median of the runs' figures; -1 when there were none.
inline double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace malvek::bench
