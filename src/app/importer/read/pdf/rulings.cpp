/*
 * Turns drawn pieces into ruling lines in two steps for each direction: snap gives nearby pieces
 * one shared position, then join merges those that meet along their run.
 */
#include "app/importer/read/pdf/rulings.h"

#include <algorithm>

namespace malvek::pdf {

namespace {

void snap(std::vector<Line>& lines) {
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.at < b.at; });
    // The span is measured from the run's first piece, so a ladder of close pieces cannot chain
    // into one position.
    for (size_t first = 0; first < lines.size();) {
        size_t end = first;
        double sum = 0;
        while (end < lines.size() && lines[end].at - lines[first].at <= kSnap) sum += lines[end++].at;
        const double mean = sum / double(end - first);
        for (size_t i = first; i < end; ++i) lines[i].at = mean;
        first = end;
    }
}

std::vector<Line> join(std::vector<Line> lines) {
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.at != b.at ? a.at < b.at : a.from < b.from; });
    std::vector<Line> out;
    for (const Line& l : lines) {
        // Comparing positions exactly works because snap wrote one mean into the whole run; join
        // must come after it.
        if (!out.empty() && out.back().at == l.at && l.from <= out.back().to + kJoin)
            out.back().to = std::max(out.back().to, l.to);
        else
            out.push_back(l);
    }
    // Dropped only after joining, so a long line drawn in short dashes survives.
    std::erase_if(out, [](const Line& l) { return l.to - l.from < kMinRuling; });
    return out;
}

}  // namespace

Rulings normalise(Rulings pieces) {
    snap(pieces.horizontal);
    snap(pieces.vertical);
    return {join(std::move(pieces.horizontal)), join(std::move(pieces.vertical))};
}

}  // namespace malvek::pdf
