/*
 * Sorts a page's words by the middle of their height, then tests each horizontal line against the
 * words near it. A line that strikes is left out and its words are flagged; other lines are kept.
 * Flagged words go only at the end, so two lines striking one word are both recognised.
 */
#include "app/importer/read/pdf/struck.h"

#include <algorithm>

namespace malvek::pdf {

namespace {

// The part of a word's height a strike runs through, from its top and from its bottom.
constexpr double kStrikeFromTop = 0.25;
// With the share above, a word from 100 down to 110 is struck between 102.5 and 108.5; an
// underline at 109.5 does not count.
constexpr double kStrikeFromBottom = 0.15;

}  // namespace

PdfPage without_struck(const PdfPage& page, FinderBudget& budget) {
    if (page.rulings.horizontal.empty() || page.words.empty()) return page;
    std::vector<size_t> by_middle(page.words.size());
    for (size_t i = 0; i < by_middle.size(); ++i) by_middle[i] = i;
    const auto cy = [&](size_t i) { return page.words[i].box.cy(); };
    std::sort(by_middle.begin(), by_middle.end(), [&](size_t a, size_t b) { return cy(a) < cy(b); });
    double tallest = 0;
    for (const Word& w : page.words) tallest = std::max(tallest, w.box.height());

    std::vector<char> struck(page.words.size(), 0);
    PdfPage out;
    out.rulings.vertical = page.rulings.vertical;
    std::vector<size_t> covered;
    for (const Line& h : page.rulings.horizontal) {
        covered.clear();
        double first = h.to, last = h.from, height = 0;
        bool through_other = false;  // the line runs through a word it does not cover whole
        // A line inside a word lies within half that word's height of its middle, so looking one
        // tallest height either way misses none.
        auto it = std::lower_bound(by_middle.begin(), by_middle.end(), h.at - tallest,
                                   [&](size_t i, double v) { return cy(i) < v; });
        for (; it != by_middle.end() && cy(*it) <= h.at + tallest; ++it) {
            budget.spend(1);
            const Box& b = page.words[*it].box;
            if (h.at < b.top + kStrikeFromTop * b.height() || h.at > b.bottom - kStrikeFromBottom * b.height()) continue;
            if (b.x1 < h.from || b.x0 > h.to) continue;
            const double tolerance = kCross;
            if (b.x0 < h.from - tolerance || b.x1 > h.to + tolerance) {
                through_other = true;
                break;
            }
            covered.push_back(*it);
            first = std::min(first, b.x0);
            last = std::max(last, b.x1);
            height = std::max(height, b.height());
        }
        // Over one word from 100 to 140 and 10 high, a line from 92 to 148 is a strike; one
        // starting at 85 overhangs by 15 and is kept.
        const bool strike = !covered.empty() && !through_other && first - h.from <= height && h.to - last <= height;
        if (!strike) {
            out.rulings.horizontal.push_back(h);
            continue;
        }
        for (size_t i : covered) struck[i] = 1;
    }
    // Goes by page index, not by_middle, so the words left keep their order.
    for (size_t i = 0; i < page.words.size(); ++i)
        if (!struck[i]) out.words.push_back(page.words[i]);
    return out;
}

}  // namespace malvek::pdf
