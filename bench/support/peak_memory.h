#pragma once

// The memory an operation adds at its peak, from the process's high-water mark (Linux only:
// elsewhere the figures are 0).

namespace malvek::bench {

class PeakMemory {
public:
    // Starts counting from now: the high-water mark is brought down to what is in use.
    PeakMemory();
    // Megabytes above the start that the process held at its peak since.
    double added_mb() const;

private:
    long long start_kb_ = 0;
};

}  // namespace malvek::bench
