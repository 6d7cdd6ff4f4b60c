#include "app/importer/pdf/alignment.h"

#include <algorithm>
#include <functional>

#include "app/importer/pdf/text_lines.h"

namespace malvek::pdf {

namespace {

using Run = std::vector<const Box*>;

Box bounds(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.top, b.top), std::max(a.x1, b.x1), std::max(a.bottom, b.bottom)};
}

Box bounds(const Run& run) {
    Box b = *run.front();
    for (const Box* p : run) b = bounds(b, *p);
    return b;
}

// The boxes of a line's words that stand no further apart than a word space: a cell's text
// lines up as a whole, not word by word.
std::vector<Box> phrases(const std::vector<Word>& words) {
    std::vector<const Word*> all;
    for (const Word& w : words) all.push_back(&w);
    std::vector<Box> out;
    for (const WordLine& line : text_lines(std::move(all))) {
        const Word* prev = nullptr;
        for (const Word* w : line) {
            if (prev && w->box.x0 - prev->box.x1 <= kPhraseGap * std::min(w->box.height(), prev->box.height()))
                out.back() = bounds(out.back(), w->box);
            else
                out.push_back(w->box);
            prev = w;
        }
    }
    return out;
}

// Boxes whose value lies within kAlign of the first box of their run.
std::vector<Run> runs_by(const std::vector<Box>& boxes, const std::function<double(const Box&)>& value) {
    std::vector<const Box*> sorted;
    for (const Box& b : boxes) sorted.push_back(&b);
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Box* a, const Box* b) { return value(*a) < value(*b); });
    std::vector<Run> runs;
    for (const Box* b : sorted) {
        if (runs.empty() || value(*b) - value(*runs.back().front()) > kAlign) runs.emplace_back();
        runs.back().push_back(b);
    }
    return runs;
}

// Areas that share more than a single point.
bool overlap(const Box& a, const Box& b) {
    const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w >= 0 && h >= 0 && w + h > 0;
}

// The strip of a run that each of its texts covers: where its column surely lies.
Box core(const Run& run) {
    Box b = bounds(run);
    for (const Box* p : run) {
        b.x0 = std::max(b.x0, p->x0);
        b.x1 = std::min(b.x1, p->x1);
    }
    return b;
}

struct Column {
    Box area;  // all the run's texts
    Box core;
};

std::vector<Column> columns_of(const std::vector<Box>& texts, FinderBudget& budget) {
    std::vector<Run> runs;
    for (auto value : {+[](const Box& b) { return b.x0; }, +[](const Box& b) { return b.x1; },
                       +[](const Box& b) { return b.cx(); }})
        for (Run& run : runs_by(texts, value))
            if (run.size() >= size_t(kMinColumnWords)) runs.push_back(std::move(run));
    // The longest runs first; a run whose strip overlaps a longer one's is the same column seen
    // by another edge, or text running across columns.
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.size() > b.size(); });
    std::vector<Column> out;
    for (const Run& run : runs) {
        const Column c{bounds(run), core(run)};
        budget.spend(qsizetype(out.size()));
        if (std::none_of(out.begin(), out.end(), [&](const Column& k) { return overlap(c.core, k.core); }))
            out.push_back(c);
    }
    return out;
}

}  // namespace

Rulings alignment_rulings(const std::vector<Word>& words, FinderBudget& budget) {
    const std::vector<Box> texts = phrases(words);
    const std::vector<Column> columns = columns_of(texts, budget);
    if (columns.empty()) return {};
    Box span = columns.front().area;  // where the columns reach
    for (const Column& c : columns) span = bounds(span, c.area);
    Box all = span;  // where the rows reach
    for (const Box& t : texts) all = bounds(all, t);
    Rulings out;
    for (const Column& c : columns) out.vertical.push_back({c.area.x0, span.top, span.bottom});
    out.vertical.push_back({span.x1, span.top, span.bottom});
    for (const Run& row : runs_by(texts, [](const Box& b) { return b.top; }))
        out.horizontal.push_back({row.front()->top, all.x0, all.x1});
    out.horizontal.push_back({span.bottom, all.x0, all.x1});  // closes the lowest row of the columns
    return out;
}

}  // namespace malvek::pdf
