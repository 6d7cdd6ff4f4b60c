#include "app/importer/read/pdf/row_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

#include "app/importer/read/pdf/alignment.h"
#include "app/importer/read/pdf/header_band.h"
#include "app/importer/read/pdf/rulings.h"
#include "app/importer/read/pdf/text_lines.h"
#include "app/importer/read/pdf/wrapped_rows.h"

namespace malvek::pdf {

namespace {

// Horizontal lines of one extent, top to bottom.
struct Stack {
    double from = 0;
    double to = 0;
    std::vector<double> ys{};
};

// Lines whose starts lie within kSnap of the first start of their group, then whose ends do.
std::vector<Stack> stacks_of(const std::vector<Line>& lines) {
    std::vector<const Line*> order;
    for (const Line& l : lines) order.push_back(&l);
    std::sort(order.begin(), order.end(), [](const Line* a, const Line* b) { return a->from < b->from; });
    std::vector<Stack> out;
    for (size_t first = 0; first < order.size();) {
        size_t end = first;
        while (end < order.size() && order[end]->from - order[first]->from <= kSnap) ++end;
        std::vector<const Line*> same(order.begin() + std::ptrdiff_t(first), order.begin() + std::ptrdiff_t(end));
        std::sort(same.begin(), same.end(), [](const Line* a, const Line* b) { return a->to < b->to; });
        for (size_t i = 0; i < same.size();) {
            size_t j = i;
            Stack s{same[i]->from, same[i]->to, {}};
            while (j < same.size() && same[j]->to - same[i]->to <= kSnap) {
                s.from = std::min(s.from, same[j]->from);
                s.to = std::max(s.to, same[j]->to);
                s.ys.push_back(same[j++]->at);
            }
            std::sort(s.ys.begin(), s.ys.end());
            s.ys.erase(std::unique(s.ys.begin(), s.ys.end()), s.ys.end());
            if (s.ys.size() >= 3) out.push_back(std::move(s));
            i = j;
        }
        first = end;
    }
    return out;
}

// The words whose centres lie inside the box.
std::vector<Word> words_in(const std::vector<Word>& words, double x0, double top, double x1, double bottom) {
    std::vector<Word> out;
    for (const Word& w : words)
        if (w.box.cx() > x0 && w.box.cx() < x1 && w.box.cy() > top && w.box.cy() < bottom) out.push_back(w);
    return out;
}

// The tops of the rows after the first of the band between two rules, its columns beginning at
// `from` and at the edges `xs`, ending at `to`: none where no two columns hold words on two or more
// text lines, or where one line alone holds figures in two columns or more (a goods row whose long
// texts wrap in their cells, its figures on one line); else a row a text line, but for the lines
// that a goods or header line takes as its cells' wrapped lines (wrapped_rows.h).
std::vector<double> rows_of_band(const std::vector<Word>& band, double from, const std::vector<double>& xs, double to) {
    std::vector<const Word*> all;
    for (const Word& w : band) all.push_back(&w);
    std::vector<std::set<size_t>> lines_of(xs.size() + 1);  // by column: the text lines it has words on
    const std::vector<WordLine> lines = text_lines(std::move(all));
    std::vector<double> tops;
    std::vector<PlacedText> placed;
    size_t figure_lines = 0;  // lines with figures in two columns or more
    for (size_t l = 0; l < lines.size(); ++l) {
        double top = lines[l].front()->box.top;
        std::set<size_t> figures;
        for (const Word* w : lines[l]) {
            top = std::min(top, w->box.top);
            const auto column = size_t(std::upper_bound(xs.begin(), xs.end(), w->box.cx()) - xs.begin());
            lines_of[column].insert(l);
            if (is_figure(w->text)) figures.insert(column);
            placed.push_back({w->box, is_figure(w->text)});
        }
        figure_lines += figures.size() >= 2;
        tops.push_back(top);
    }
    const auto stacked = std::count_if(lines_of.begin(), lines_of.end(), [](const std::set<size_t>& s) { return s.size() >= 2; });
    if (stacked < 2 || figure_lines == 1) return {};
    std::sort(tops.begin(), tops.end());
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    std::vector<double> lefts{from};
    lefts.insert(lefts.end(), xs.begin(), xs.end());
    std::vector<double> rows = wrapped_rows(tops, placed, lefts, to);
    rows.erase(rows.begin());
    return rows;
}

// Two neighbouring words of a line set as one text (a word space apart) across a column's edge
// standing between them.
bool spaced_across(const Word& a, const Word& b, const std::vector<double>& xs) {
    const double gap = b.box.x0 - a.box.x1;
    if (gap > kPhraseGap * std::min(a.box.height(), b.box.height())) return false;
    const auto edge = std::upper_bound(xs.begin(), xs.end(), a.box.cx());
    return edge != xs.end() && *edge < b.box.cx();
}

// Where the columns of a stack's bands part when fewer than kMinColumnWords bands below the first
// hold goods rows (two figures or more: too few for alignment's runs): halfway across each gap
// that every such row leaves between its texts (words a word space apart are one text, a figure
// only with its thousands: a count set right beside its unit is two). None for more rows.
std::vector<double> gaps_of_rows(const std::vector<Word>& words, const Stack& s) {
    std::vector<std::pair<double, double>> taken;  // across, by the rows' texts
    int rows = 0;
    for (size_t b = 1; b + 1 < s.ys.size(); ++b) {
        const std::vector<Word> band = words_in(words, s.from, s.ys[b], s.to, s.ys[b + 1]);
        if (std::none_of(band.begin(), band.end(), [](const Word& w) { return is_figure(w.text); })) continue;
        std::vector<const Word*> all;
        for (const Word& w : band) all.push_back(&w);
        std::vector<LineText> texts;
        for (const WordLine& line : text_lines(std::move(all))) {
            const std::vector<LineText> more = line_texts(line);
            texts.insert(texts.end(), more.begin(), more.end());
        }
        // a goods row holds two figures at least (a quantity and a sum); a totals row's one sum
        // under the table says nothing of where its columns part
        if (std::count_if(texts.begin(), texts.end(), [](const LineText& t) { return t.figure; }) < 2) continue;
        if (++rows >= kMinColumnWords) return {};
        for (const LineText& t : texts) taken.push_back({t.x0, t.x1});
    }
    std::sort(taken.begin(), taken.end());
    std::vector<double> out;
    double reach = taken.empty() ? 0 : taken.front().second;
    for (size_t i = 1; i < taken.size(); ++i) {
        if (taken[i].first > reach) out.push_back((reach + taken[i].first) / 2);
        reach = std::max(reach, taken[i].second);
    }
    return out;
}

// The top of a text line standing right over a stack of rules whose bands have no columns drawn,
// close over its first rule as a header stands on the rule under it, and holding words in two or
// more of the columns `xs`; none when there is no such line.
std::optional<double> header_over(const std::vector<Word>& words, const Stack& s, const std::vector<double>& xs) {
    std::vector<double> heights;
    for (size_t i = 0; i + 1 < s.ys.size(); ++i) heights.push_back(s.ys[i + 1] - s.ys[i]);
    std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2), heights.end());
    const double band = heights[heights.size() / 2];
    const double rule = s.ys.front();
    const std::vector<Word> above = words_in(words, s.from, rule - 1.5 * band, s.to, rule);
    if (above.empty()) return std::nullopt;
    std::vector<const Word*> all;
    for (const Word& w : above) all.push_back(&w);
    const std::vector<WordLine> lines = text_lines(std::move(all));
    // a text running on across a column's edge (a title, a line of the parties) is no header's
    // cell: a header's words keep to their columns
    const auto runs_across = [&](const WordLine& line) {
        for (size_t i = 1; i < line.size(); ++i)
            if (spaced_across(*line[i - 1], *line[i], xs)) return true;
        return false;
    };
    const auto extent = [](const WordLine& line) {
        std::pair<double, double> e{line.front()->box.top, line.front()->box.bottom};
        for (const Word* w : line) e = {std::min(e.first, w->box.top), std::max(e.second, w->box.bottom)};
        return e;
    };
    if (runs_across(lines.back())) return std::nullopt;
    auto [top, bottom] = extent(lines.back());
    std::set<size_t> columns;
    const auto take = [&](const WordLine& line) {
        for (const Word* w : line) columns.insert(size_t(std::upper_bound(xs.begin(), xs.end(), w->box.cx()) - xs.begin()));
    };
    take(lines.back());
    // the lines a header's names wrap onto in their cells, each right over the next
    for (size_t l = lines.size() - 1; l-- > 0;) {
        const auto [t, b] = extent(lines[l]);
        if (top - b > 0.5 * (b - t) || runs_across(lines[l])) break;
        take(lines[l]);
        top = t;
    }
    if (rule - bottom > 0.6 * band || columns.size() < 2) return std::nullopt;
    return top - std::min(1.0, (rule - bottom) / 2 + 0.5);
}

// The first band no line crosses that holds two text lines or more each set as one phrase (its
// words a word space apart) across more than half of the rules' width: a paragraph (the parties, a
// title) between two tables of one width, not a row of either; none where no band is. A table's
// row parts its texts into columns; a heading across it is one line.
std::optional<size_t> paragraph_band(const std::vector<Word>& words, const Stack& s, const std::vector<char>& crossed,
                                     FinderBudget& budget) {
    for (size_t b = 0; b < crossed.size(); ++b) {
        if (crossed[b]) continue;
        const std::vector<Word> band = words_in(words, s.from, s.ys[b], s.to, s.ys[b + 1]);
        budget.spend(qsizetype(band.size()));
        std::vector<const Word*> all;
        for (const Word& w : band) all.push_back(&w);
        int wide = 0;
        for (const WordLine& line : text_lines(std::move(all))) {
            bool phrase = true;
            for (size_t i = 1; i < line.size() && phrase; ++i)
                phrase = line[i]->box.x0 - line[i - 1]->box.x1 <=
                         kPhraseGap * std::min(line[i]->box.height(), line[i - 1]->box.height());
            wide += phrase && line.back()->box.x1 - line.front()->box.x0 > (s.to - s.from) / 2;
        }
        if (wide >= 2) return b;
    }
    return std::nullopt;
}

// The bottom of a last row standing under the stack's last rule with no rule under it, as the
// rows above stand between theirs: its first text line as far under the rule as the last band's
// words under its top, holding figures in two of the columns `xs` or more (a goods row), the lines
// below it as close as a cell's wrapped lines, the whole no taller than the tallest band; none
// where no such row stands there.
std::optional<double> row_under(const std::vector<Word>& words, const Stack& s, const std::vector<double>& xs) {
    const size_t n = s.ys.size();
    double tallest = 0;
    for (size_t i = 0; i + 1 < n; ++i) tallest = std::max(tallest, s.ys[i + 1] - s.ys[i]);
    const double rule = s.ys.back();
    const std::vector<Word> last_band = words_in(words, s.from, s.ys[n - 2], s.to, rule);
    if (last_band.empty()) return std::nullopt;
    double pad = rule;
    for (const Word& w : last_band) pad = std::min(pad, w.box.top);
    pad -= s.ys[n - 2];
    const std::vector<Word> below = words_in(words, s.from, rule, s.to, rule + tallest + 1);
    if (below.empty()) return std::nullopt;
    std::vector<const Word*> all;
    for (const Word& w : below) all.push_back(&w);
    const std::vector<WordLine> lines = text_lines(std::move(all));
    const auto box_of = [](const WordLine& l) {
        Box b = l.front()->box;
        for (const Word* w : l) b.top = std::min(b.top, w->box.top), b.bottom = std::max(b.bottom, w->box.bottom);
        return b;
    };
    const Box first = box_of(lines.front());
    if (first.top - rule > pad + 1.5) return std::nullopt;
    std::set<size_t> figures;
    for (const Word* w : lines.front())
        if (is_figure(w->text)) figures.insert(size_t(std::upper_bound(xs.begin(), xs.end(), w->box.cx()) - xs.begin()));
    if (figures.size() < 2) return std::nullopt;
    double bottom = first.bottom;
    for (size_t l = 1; l < lines.size(); ++l) {
        const Box b = box_of(lines[l]);
        if (b.top - bottom > 0.5 * b.height() || b.bottom - rule > tallest) break;
        bottom = b.bottom;
    }
    if (bottom - rule > tallest) return std::nullopt;
    return bottom + std::max(0.5, pad);
}

}  // namespace

Rulings complete_row_rulings(const Rulings& rulings, const std::vector<Word>& words, FinderBudget& budget) {
    Rulings added;
    // by where they stand, so that a stack looks only at the lines inside its extent: a page of
    // scattered strokes has hundreds of stacks and thousands of lines
    std::vector<const Line*> verticals;
    for (const Line& v : rulings.vertical) verticals.push_back(&v);
    std::sort(verticals.begin(), verticals.end(), [](const Line* a, const Line* b) { return a->at < b->at; });
    const auto at_least = [](const Line* v, double x) { return v->at < x; };
    const auto beyond = [](double x, const Line* v) { return x < v->at; };
    std::vector<Stack> stacks = stacks_of(rulings.horizontal);
    for (size_t p = 0; p < stacks.size(); ++p) {
        Stack s = stacks[p];
        size_t bands = s.ys.size() - 1;
        const auto lo = std::upper_bound(verticals.begin(), verticals.end(), s.from + kCross, beyond);
        const auto hi = std::max(lo, std::lower_bound(verticals.begin(), verticals.end(), s.to - kCross, at_least));
        budget.spend(qsizetype(bands) + (hi - lo));
        // which bands a line inside the extent crosses, and where those lines stand
        std::vector<char> crossed(bands, 0);
        std::vector<double> inner;
        for (auto it = lo; it != hi; ++it) {
            const Line& v = **it;
            const auto first = std::lower_bound(s.ys.begin(), s.ys.end(), v.from - kCross);
            const auto last = std::upper_bound(s.ys.begin(), s.ys.end(), v.to + kCross);
            bool any = false;
            for (auto y = first; y != last && y + 1 != last; ++y) crossed[size_t(y - s.ys.begin())] = any = true;
            if (any && (inner.empty() || inner.back() != v.at)) inner.push_back(v.at);
        }
        // two tables of one width, a paragraph between them: each part is a stack of its own
        if (const std::optional<size_t> cut = paragraph_band(words, s, crossed, budget)) {
            Stack above{s.from, s.to, {s.ys.begin(), s.ys.begin() + std::ptrdiff_t(*cut + 1)}};
            Stack under{s.from, s.to, {s.ys.begin() + std::ptrdiff_t(*cut + 1), s.ys.end()}};
            for (Stack* part : {&above, &under})
                if (part->ys.size() >= 3) stacks.push_back(std::move(*part));
            continue;
        }
        const auto bare = size_t(std::count(crossed.begin(), crossed.end(), 0));
        if (bare * 2 <= bands) continue;
        std::vector<double> xs = inner;  // the columns' edges inside the extent
        const bool inferred = xs.empty();
        if (inferred) {
            const std::vector<Word> region = words_in(words, s.from, s.ys.front(), s.to, s.ys.back());
            const std::optional<TextColumns> columns = text_columns(region, budget);
            if (columns) xs.assign(columns->lefts.begin() + 1, columns->lefts.end());
            // too few rows for their texts to line up in runs: the gaps every row leaves say more
            if (std::vector<double> gaps = gaps_of_rows(words, s); gaps.size() > xs.size()) xs = std::move(gaps);
            if (xs.empty()) continue;
            // a table's rows hold words in two columns or more, a header and a row at least
            size_t rows = 0;
            for (size_t b = 0; b < bands; ++b) {
                std::set<size_t> filled;
                for (const Word& w : words_in(region, s.from, s.ys[b], s.to, s.ys[b + 1]))
                    filled.insert(size_t(std::upper_bound(xs.begin(), xs.end(), w.box.cx()) - xs.begin()));
                rows += filled.size() >= 2;
            }
            if (rows < 2) continue;
            // a last row with no rule under it, as a table ruled only between its rows ends
            if (const std::optional<double> bottom = row_under(words, s, xs); bottom) {
                s.ys.push_back(*bottom);
                crossed.push_back(0);
                ++bands;
                added.horizontal.push_back({*bottom, s.from, s.to});
            }
            // a header standing on the rule under it, with no rule over it, is the table's first row
            if (const std::optional<double> top = header_over(words, s, xs); top) {
                // the columns again with the header's words, which say where a column begins
                const std::vector<Word> whole = words_in(words, s.from, *top, s.to, s.ys.back());
                if (const std::optional<TextColumns> with_header = columns && xs.size() + 1 == columns->lefts.size()
                                                                      ? text_columns(whole, budget)
                                                                      : std::nullopt;
                    with_header && with_header->lefts.size() == columns->lefts.size())
                    xs.assign(with_header->lefts.begin() + 1, with_header->lefts.end());
                s.ys.insert(s.ys.begin(), *top);
                crossed.insert(crossed.begin(), 0);
                ++bands;
                added.horizontal.push_back({*top, s.from, s.to});
            }
            mend_header_edges(words, s.from, s.to, s.ys[0], s.ys[1], s.ys.back(), xs);
        }
        for (size_t b = 0; b < bands; ++b) {
            if (crossed[b]) continue;
            const double top = s.ys[b], bottom = s.ys[b + 1];
            for (double x : {s.from, s.to}) added.vertical.push_back({x, top, bottom});
            const std::vector<Word> band = words_in(words, s.from, top, s.to, bottom);
            budget.spend(qsizetype(band.size()));
            // the first band over rows of their own is the header: one row, however many lines
            if (b == 0 && inferred && bands >= 2 &&
                header_band(band, s.from, xs, s.to, top, bottom, added))
                continue;
            // a heading alone in its row, running across the columns' edges, is one cell across them
            if (inferred && heading(band, xs)) continue;
            for (double x : xs) added.vertical.push_back({x, top, bottom});
            for (double y : rows_of_band(band, s.from, xs, s.to)) added.horizontal.push_back({y, s.from, s.to});
        }
    }
    if (added.vertical.empty()) return rulings;
    added.horizontal.insert(added.horizontal.end(), rulings.horizontal.begin(), rulings.horizontal.end());
    added.vertical.insert(added.vertical.end(), rulings.vertical.begin(), rulings.vertical.end());
    return normalise(std::move(added));
}

}  // namespace malvek::pdf
