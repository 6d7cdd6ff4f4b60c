// The rows of a goods table that add up others: a group's title over its goods, a subtotal
// without words under them.

#include "app/importer/recognise/parse_internals.h"

#include <algorithm>

namespace malvek {

int leave_out_groups(std::vector<ParsedLine>& lines, std::vector<RowFacts>& facts) {
    const std::size_t n = std::min(lines.size(), facts.size());
    std::vector<bool> group(n, false);
    struct Sum {
        Decimal qty{}, sum{};
        int rows = 0;
        void add(const RowFacts& f) { qty += *f.qty, sum += *f.sum, ++rows; }
        bool heads(const RowFacts& f) const {
            return rows > 0 && *f.qty == qty && (*f.sum - sum).copy_abs() <= line_slack(Decimal(rows), false);
        }
    };
    const auto full = [&](std::size_t k) { return facts[k].qty && facts[k].sum; };
    bool priced = false, marked = false;
    for (std::size_t k = 0; k < n; ++k)
        if (full(k)) priced = priced || facts[k].priced, marked = marked || facts[k].marked;
    // a row that could head others; it is never one of the goods it adds up
    const auto head_like = [&](std::size_t k) {
        return (priced && !facts[k].priced) || (marked && !facts[k].marked);
    };
    // titles over their rows, also over groups of their own (all their goods below)
    Sum near, all;
    for (std::size_t k = n; k-- > 0;) {
        if (!full(k)) continue;
        if (!head_like(k)) {
            near.add(facts[k]);
            all.add(facts[k]);
        } else if (near.heads(facts[k])) {
            group[k] = true;
            near = {};
        } else if (all.heads(facts[k])) {
            group[k] = true;
            near = {}, all = {};
        }
    }
    // subtotals under their rows
    Sum above;
    for (std::size_t k = 0; k < n; ++k) {
        if (group[k]) {
            above = {};
            continue;
        }
        if (!full(k)) continue;
        if (!head_like(k)) {
            above.add(facts[k]);
        } else if (above.heads(facts[k])) {
            group[k] = true;
            above = {};
        }
    }
    return drop_rows(lines, facts, group);
}

int drop_rows(std::vector<ParsedLine>& lines, std::vector<RowFacts>& facts, const std::vector<bool>& dropped) {
    const std::size_t n = dropped.size();
    int left = 0;
    std::size_t w = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k < n && dropped[k]) {
            ++left;
            continue;
        }
        if (w != k) {
            lines[w] = std::move(lines[k]);
            if (k < facts.size()) facts[w] = std::move(facts[k]);
        }
        ++w;
    }
    lines.resize(w);
    facts.resize(std::min(facts.size(), w));
    return left;
}

}  // namespace malvek
