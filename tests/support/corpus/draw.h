#pragma once

// A small deterministic generator of choices: the same seed gives the same sequence on every
// compiler and library (the standard distributions are not portable).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace corpus {

class Draw {
public:
    explicit Draw(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 … n−1; n above 0.
    int below(int n) { return int(next() % std::uint64_t(n)); }
    // lo … hi, both included.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True with the chance of `percent` in a hundred.
    bool chance(int percent) { return below(100) < percent; }
    template <class T>
    const T& pick(const std::vector<T>& from) { return from[size_t(below(int(from.size())))]; }
    QString pick(const QStringList& from) { return from[below(int(from.size()))]; }
    // An independent stream for one part of a document, so that adding a choice in one part does
    // not shift every choice of the others.
    Draw fork(std::uint64_t salt) { return Draw(next() ^ (salt * 0xD1B54A32D192ED03ull)); }

private:
    std::uint64_t state_;
};

}  // namespace corpus
