#include "app/importer/read/pdf/wrapped_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace malvek::pdf {

namespace {

struct TextRow {
    double top = 0;
    double height = 0;
    std::vector<std::size_t> columns{};  // those it has texts in, in order, once each
    std::size_t figures = 0;             // columns it has figures in
    bool paragraph = false;
};

bool apart(const TextRow& a, const TextRow& b) {
    auto i = a.columns.begin();
    auto j = b.columns.begin();
    while (i != a.columns.end() && j != b.columns.end()) {
        if (*i == *j) return false;
        *i < *j ? ++i : ++j;
    }
    return true;
}

}  // namespace

std::vector<double> wrapped_rows(const std::vector<double>& tops, const std::vector<PlacedText>& texts,
                                 const std::vector<double>& lefts, double right) {
    if (tops.size() < 2 || lefts.empty()) return tops;
    std::vector<TextRow> lines(tops.size());
    std::vector<std::vector<std::size_t>> figures(tops.size());
    for (std::size_t l = 0; l < tops.size(); ++l) lines[l].top = tops[l];
    for (const PlacedText& t : texts) {
        const auto at = std::upper_bound(tops.begin(), tops.end(), t.box.top + kAlign);
        if (at == tops.begin()) continue;
        TextRow& line = lines[std::size_t(at - tops.begin()) - 1];
        line.height = std::max(line.height, t.box.height());
        if (t.box.cx() < lefts.front() || t.box.cx() > right) {
            line.paragraph = true;
            continue;
        }
        const auto column = std::size_t(std::upper_bound(lefts.begin(), lefts.end(), t.box.cx()) - lefts.begin()) - 1;
        line.columns.push_back(column);
        if (t.figure) figures[std::size_t(&line - lines.data())].push_back(column);
    }
    for (std::size_t l = 0; l < lines.size(); ++l) {
        std::sort(lines[l].columns.begin(), lines[l].columns.end());
        lines[l].columns.erase(std::unique(lines[l].columns.begin(), lines[l].columns.end()), lines[l].columns.end());
        std::sort(figures[l].begin(), figures[l].end());
        lines[l].figures = std::size_t(std::unique(figures[l].begin(), figures[l].end()) - figures[l].begin());
    }
    // a goods line, or a header's line naming most of the columns
    const auto goods = [&](std::size_t l) {
        return !lines[l].paragraph && (lines[l].figures >= 2 || lines[l].columns.size() * 2 > lefts.size());
    };
    // the goods line each line is a wrapped part of, or none
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> owner(lines.size(), kNone);
    std::vector<double> nearest(lines.size(), std::numeric_limits<double>::max());
    for (std::size_t g = 0; g < lines.size(); ++g) {
        if (!goods(g)) continue;
        const TextRow& row = lines[g];
        const double reach = 1.5 * row.height;
        for (int step : {-1, 1}) {
            TextRow joined = row;  // the goods line with the parts taken so far: their columns stay apart
            for (std::size_t f = g + std::size_t(step); f < lines.size(); f += std::size_t(step)) {
                const TextRow& part = lines[f];
                const double distance = std::abs(part.top - row.top);
                const auto lines_away = double(f > g ? f - g : g - f);
                if (part.paragraph || part.columns.empty() || distance > reach * lines_away ||
                    part.columns.size() >= row.columns.size() || !apart(joined, part))
                    break;
                if (distance < nearest[f]) {
                    nearest[f] = distance;
                    owner[f] = g;
                }
                joined.columns.insert(joined.columns.end(), part.columns.begin(), part.columns.end());
                std::sort(joined.columns.begin(), joined.columns.end());
            }
        }
    }
    // a goods line that is a part of a wider one (a wrapped figure's first digits) takes its
    // parts with it: owners have more columns than their parts, so this ends
    const auto row_of = [&](std::size_t l) {
        while (owner[l] != kNone) l = owner[l];
        return l;
    };
    // a row begins at the highest line of its goods line's parts
    std::vector<double> out;
    for (std::size_t l = 0; l < lines.size(); ++l)
        if (l == 0 || row_of(l - 1) != row_of(l)) out.push_back(tops[l]);
    return out;
}

}  // namespace malvek::pdf
