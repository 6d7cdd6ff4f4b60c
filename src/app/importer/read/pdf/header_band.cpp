#include "app/importer/read/pdf/header_band.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "app/importer/read/pdf/text_lines.h"

namespace malvek::pdf {

namespace {

// Lines of one header cell looked for under its first, and words a header band may hold, far above
// any form's.
constexpr size_t kCellLines = 6;
constexpr size_t kHeaderWords = 1000;

// A column's number as forms number them: up to two digits, a letter before or after them, or a
// capital alone («А», «1а», «10»).
bool column_number(const QString& t) {
    qsizetype i = 0, digits = 0;
    if (i < t.size() && t[i].isUpper()) ++i;
    while (i < t.size() && t[i].isDigit()) ++i, ++digits;
    if (i < t.size() && t[i].isLower() && digits > 0) ++i;
    return i == t.size() && i > 0 && digits <= 2 && (digits > 0 || t.size() == 1);
}

// A line of columns' numbers standing in four columns or more: the row numbering the columns under
// a form's header.
bool numbers_columns(const WordLine& line, const std::vector<double>& xs) {
    std::set<size_t> columns;
    for (const Word* w : line) {
        if (!column_number(w->text)) return false;
        columns.insert(size_t(std::upper_bound(xs.begin(), xs.end(), w->box.cx()) - xs.begin()));
    }
    return columns.size() >= 4;
}

// Whether the first `storeys` lines of a header band stand in one storey: in each column their
// texts make one cell's lines, each line's text lined up with the one above by its left edge, its
// middle or its right edge.
bool one_storey(const std::vector<WordLine>& lines, size_t storeys, const std::vector<double>& xs) {
    std::vector<std::optional<Box>> last(xs.size() + 1);  // by column: its text on the line before
    for (size_t l = 0; l < storeys; ++l) {
        std::vector<std::optional<Box>> here(xs.size() + 1);
        for (const Word* w : lines[l]) {
            std::optional<Box>& b = here[size_t(std::upper_bound(xs.begin(), xs.end(), w->box.cx()) - xs.begin())];
            b = b ? Box{std::min(b->x0, w->box.x0), std::min(b->top, w->box.top), std::max(b->x1, w->box.x1),
                        std::max(b->bottom, w->box.bottom)}
                  : w->box;
        }
        for (size_t k = 0; k < here.size(); ++k) {
            if (!here[k]) continue;
            if (last[k] && std::abs(last[k]->x0 - here[k]->x0) > 2 * kAlign && std::abs(last[k]->cx() - here[k]->cx()) > 2 * kAlign &&
                std::abs(last[k]->x1 - here[k]->x1) > 2 * kAlign)
                return false;
            last[k] = here[k];
        }
    }
    return true;
}

}  // namespace

bool close_words(const Word& a, const Word& b) { return b.box.x0 - a.box.x1 <= kPhraseGap * std::min(a.box.height(), b.box.height()); }

bool thousands(const Word& a, const Word& b) {
    const auto digits = [](QStringView t) { return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }); };
    const QString& t = b.text;
    const bool group = t.size() >= 3 && digits(QStringView(t).left(3)) &&
                       (t.size() == 3 || ((t[3] == u',' || t[3] == u'.') && digits(QStringView(t).mid(4))));
    return a.text.size() <= 3 && digits(a.text) && group &&
           b.box.x0 - a.box.x1 <= kPhraseGap * std::min(a.box.height(), b.box.height());
}

std::vector<LineText> line_texts(const std::vector<const Word*>& line) {
    std::vector<LineText> out;
    for (size_t i = 0; i < line.size();) {
        size_t end = i + 1;
        const bool figure = is_figure(line[i]->text);
        while (end < line.size() && (figure ? thousands(*line[end - 1], *line[end]) : close_words(*line[end - 1], *line[end])))
            ++end;
        out.push_back({line[i]->box.x0, line[end - 1]->box.x1, figure});
        i = end;
    }
    return out;
}

bool is_figure(const QString& t) {
    bool digit = false;
    for (const QChar c : t) {
        if (c.isDigit()) digit = true;
        else if (c != u',' && c != u'.' && !c.isSpace()) return false;
    }
    return digit;
}

void mend_header_edges(const std::vector<Word>& words, double from, double to, double top, double values, double bottom,
                       std::vector<double>& xs) {
    // the columns' starts as the text's alignment gave them may stand out of order
    std::sort(xs.begin(), xs.end());
    const auto column = [&](double x) { return size_t(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin()); };
    // where each column's values reach
    std::vector<double> lo, hi;
    std::vector<const Word*> header, below;
    for (const Word& w : words) {
        if (w.box.cx() <= from || w.box.cx() >= to || w.box.cy() <= top || w.box.cy() >= bottom) continue;
        (w.box.cy() < values ? header : below).push_back(&w);
    }
    if (header.size() > kHeaderWords) return;
    // a figure whose thousands stand apart («3 536,00») is one value, in the column of its end
    std::vector<LineText> figures;  // across: where each value reaches
    for (const WordLine& line : text_lines(std::move(below))) {
        const std::vector<LineText> texts = line_texts(line);
        figures.insert(figures.end(), texts.begin(), texts.end());
    }
    // the line numbering the columns under the header gives each its own: two numbers standing in
    // one column part it across the widest gap the values leave between them (columns holding no
    // values show no other sign)
    if (const std::vector<WordLine> lines = text_lines(header); lines.size() >= 2 && numbers_columns(lines.back(), xs)) {
        // across, by the values, joined where they overlap; a text standing over two numbers or more
        // runs across columns (a heading, a total's name) and leaves them apart
        const WordLine& numbers = lines.back();
        std::vector<double> centres;
        for (const Word* w : numbers) centres.push_back(w->box.cx());
        std::vector<std::pair<double, double>> taken;
        for (const auto& [x0, x1, figure] : figures)
            if (std::lower_bound(centres.begin(), centres.end(), x0) + 1 >= std::upper_bound(centres.begin(), centres.end(), x1))
                taken.push_back({x0, x1});
        std::sort(taken.begin(), taken.end());
        std::vector<std::pair<double, double>> joined;
        for (const auto& t : taken) {
            if (!joined.empty() && t.first <= joined.back().second) joined.back().second = std::max(joined.back().second, t.second);
            else joined.push_back(t);
        }
        std::vector<double> more;
        for (size_t i = 1; i < numbers.size(); ++i) {
            const double a = numbers[i - 1]->box.cx(), b = numbers[i]->box.cx();
            if (column(a) != column(b)) continue;
            // the free stretches of (a, b), from the first value reaching past a
            auto it = std::lower_bound(joined.begin(), joined.end(), a, [](const auto& j, double x) { return j.second < x; });
            double free_from = a, best = 0, at = 0;
            for (; it != joined.end() && it->first < b; ++it) {
                if (it->first - free_from > best) best = it->first - free_from, at = (free_from + it->first) / 2;
                free_from = std::max(free_from, it->second);
            }
            if (b - free_from > best) best = b - free_from, at = (free_from + b) / 2;
            if (best > kAlign) more.push_back(at);
        }
        xs.insert(xs.end(), more.begin(), more.end());
        std::sort(xs.begin(), xs.end());
    }
    const auto reaches = [&](bool uncut) {
        lo.assign(xs.size() + 1, std::numeric_limits<double>::max());
        hi.assign(xs.size() + 1, std::numeric_limits<double>::lowest());
        for (const auto& [x0, x1, figure] : figures) {
            if (uncut && figure && column(x0 + kAlign) != column(x1 - kAlign)) continue;
            const size_t k = column(figure ? x1 - kAlign : (x0 + x1) / 2);
            lo[k] = std::min(lo[k], x0);
            hi[k] = std::max(hi[k], x1);
        }
    };
    // a column's values are never cut: the figures an edge runs through join the column beside
    // whose own values leave room for them, the left one where the right one's begin past them
    std::vector<std::pair<double, double>> cut(xs.size(), {std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()});
    for (const auto& [x0, x1, figure] : figures)
        for (size_t e = column(x0 + kAlign); figure && e < xs.size() && xs[e] < x1 - kAlign; ++e)
            cut[e] = {std::min(cut[e].first, x0), std::max(cut[e].second, x1)};
    reaches(true);
    for (size_t k = 0; k < xs.size(); ++k) {
        const auto [first, last] = cut[k];
        if (first > last) continue;
        const double after = k + 1 < xs.size() ? xs[k + 1] : to;
        if (lo[k + 1] > last && last < after) xs[k] = lo[k + 1] > hi[k + 1] ? std::min(after, last + 2 * kAlign) : (last + lo[k + 1]) / 2;
        else if (lo[k] > hi[k]) xs[k] = k > 0 ? xs[k - 1] : from;
        else if (hi[k] < first) xs[k] = (hi[k] + first) / 2;
    }
    reaches(false);
    // nor a cell's text: an edge running through texts that all begin where every text left of it
    // begins (a cell's lines, the first one longer) stands inside one column
    std::vector<std::pair<double, double>> begins(xs.size() + 1, {std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()});
    std::vector<char> through(xs.size(), 0);
    for (const auto& [x0, x1, figure] : figures) {
        auto& [first, last] = begins[column(figure ? x1 - kAlign : (x0 + x1) / 2)];
        first = std::min(first, x0);
        last = std::max(last, x0);
        for (size_t e = column(x0 + kAlign); !figure && e < xs.size() && xs[e] < x1 - kAlign; ++e) through[e] = 1;
    }
    for (size_t k = 0; k < xs.size(); ++k) {
        const auto& [first, last] = begins[k];
        const auto& [next_first, next_last] = begins[k + 1];
        if (through[k] && last - first <= kAlign && first <= next_first + kAlign && first >= next_first - kAlign)
            xs[k] = k > 0 ? xs[k - 1] : from;
    }
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    xs.erase(std::remove_if(xs.begin(), xs.end(), [&](double x) { return x <= from; }), xs.end());
    reaches(false);
    // whether the columns on either side of edge k have headers of their own below `below`, the
    // middle `cx` between them: the text standing there heads both (numbers numbering the columns
    // are no header)
    const auto group_over = [&](size_t k, double cx, double below) {
        const Word* left = nullptr;
        const Word* right = nullptr;
        for (const Word* w : header) {
            if (w->box.top < below || is_figure(w->text)) continue;
            const size_t c = column(w->box.cx());
            if (c == k && (!left || left->box.cx() < w->box.cx())) left = w;
            if (c == k + 1 && (!right || right->box.cx() > w->box.cx())) right = w;
        }
        return left && right && left->box.cx() < cx && cx < right->box.cx();
    };
    for (const WordLine& line : text_lines(header)) {
        for (size_t first = 0; first < line.size();) {
            size_t end = first + 1;
            while (end < line.size() &&
                   line[end]->box.x0 - line[end - 1]->box.x1 <= kPhraseGap * std::min(line[end]->box.height(), line[end - 1]->box.height()))
                ++end;
            const double x0 = line[first]->box.x0, x1 = line[end - 1]->box.x1, cx = (x0 + x1) / 2;
            // each edge standing inside the text, clear of its ends
            for (size_t k = column(x0 + kAlign); k < xs.size() && xs[k] < x1 - kAlign; ++k) {
                if (group_over(k, cx, line[first]->box.bottom)) continue;
                const bool left_values = lo[k] <= hi[k], right_values = lo[k + 1] <= hi[k + 1];
                // of two columns holding values, the one whose values the text stands over, where
                // it stands over one's only (a name set right over its figures)
                const bool over_left = left_values && x0 < hi[k] && x1 > lo[k];
                const bool over_right = right_values && x0 < hi[k + 1] && x1 > lo[k + 1];
                const bool right = left_values != right_values ? right_values
                                   : over_left != over_right  ? over_right
                                                              : cx > xs[k];
                // the edge moves to the text's end away from its values, staying between the
                // columns' values and the edges beside, clear of the text where there is room
                const double before = k > 0 ? xs[k - 1] : from, after = k + 1 < xs.size() ? xs[k + 1] : to;
                const double at = right ? std::max(x0 - 2 * kAlign, (std::max(before, hi[k]) + x0) / 2)
                                        : std::min(x1 + 2 * kAlign, (std::min(after, lo[k + 1]) + x1) / 2);
                if (at > std::max(before, hi[k]) && at < std::min(after, lo[k + 1])) xs[k] = at;
                // a column of no values holding only part of the text is no column: it joins the
                // one the text heads
                else if (right && !left_values && at <= before) xs[k] = before;
                else if (!right && !right_values && at >= after) xs[k] = after;
            }
            first = end;
        }
    }
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    xs.erase(std::remove_if(xs.begin(), xs.end(), [&](double x) { return x <= from || x >= to; }), xs.end());
}

bool heading(const std::vector<Word>& band, const std::vector<double>& xs) {
    if (band.empty()) return false;
    std::vector<const Word*> all;
    for (const Word& w : band) all.push_back(&w);
    const std::vector<WordLine> lines = text_lines(std::move(all));
    if (lines.size() != 1) return false;
    const WordLine& line = lines.front();
    for (size_t i = 0; i < line.size(); ++i) {
        if (is_figure(line[i]->text)) return false;
        if (i > 0 && line[i]->box.x0 - line[i - 1]->box.x1 > kPhraseGap * std::min(line[i]->box.height(), line[i - 1]->box.height()))
            return false;
    }
    const auto first = std::upper_bound(xs.begin(), xs.end(), line.front()->box.x0);
    return first != xs.end() && *first < line.back()->box.x1;
}

namespace {

// A group over columns: the edges it stands across, the lowest of its texts and the highest of its
// own below.
struct Group {
    size_t e0, e1;
    double over, under;
};

// Where the storeys part, every group's texts ending and their own beginning: each group's edges
// reach up to there, and a line parts the storeys across every column but those whose cell spans
// both. Whether the groups give such a place.
bool part_storeys(const std::vector<Word>& band, const std::vector<Group>& groups, const std::vector<double>& xs, double from,
                  double to, double top, double bottom, std::vector<double>& reach, Rulings& added) {
    if (groups.empty()) return false;
    bool storeyed = false;
    // the storeys part where every group's texts end and their own begin
    double over = top, under = bottom;
    for (const Group& g : groups) over = std::max(over, g.over), under = std::min(under, g.under);
    if (over < under) {
        storeyed = true;
        const double y = (over + under) / 2;
        for (const Group& g : groups)
            for (size_t k = g.e0; k < g.e1; ++k) reach[k] = y;
        // across each column but those whose text goes on over it, its lines centred on one
        // axis: a cell over both storeys
        std::vector<char> whole(xs.size() + 1, 0);
        std::vector<const Word*> above(xs.size() + 1, nullptr), below(xs.size() + 1, nullptr);
        for (const Word& w : band) {
            const size_t k = size_t(std::upper_bound(xs.begin(), xs.end(), w.box.cx()) - xs.begin());
            if (w.box.top < y && w.box.bottom > y) whole[k] = 1;
            else if (w.box.bottom <= y && (!above[k] || above[k]->box.bottom < w.box.bottom)) above[k] = &w;
            else if (w.box.top >= y && (!below[k] || below[k]->box.top > w.box.top)) below[k] = &w;
        }
        // a group's columns have names of their own under it, none its cell's line
        std::vector<char> grouped(xs.size() + 1, 0);
        for (const Group& g : groups)
            for (size_t k = g.e0; k <= g.e1; ++k) grouped[k] = 1;
        for (size_t k = 0; k <= xs.size(); ++k)
            if (!grouped[k] && above[k] && below[k] && std::abs(above[k]->box.cx() - below[k]->box.cx()) <= 2 * kAlign &&
                below[k]->box.top - above[k]->box.bottom < std::min(above[k]->box.height(), below[k]->box.height()) / 2)
                whole[k] = 1;
        for (size_t k = 0; k <= xs.size(); ++k)
            if (!whole[k]) added.horizontal.push_back({y, k > 0 ? xs[k - 1] : from, k < xs.size() ? xs[k] : to});
    }
    return storeyed;
}

}  // namespace

bool header_band(const std::vector<Word>& band, double from, const std::vector<double>& xs, double to, double top,
                 double bottom, Rulings& out) {
    if (band.size() > kHeaderWords) return false;
    Rulings added;
    std::vector<const Word*> all;
    for (const Word& w : band) all.push_back(&w);
    const std::vector<WordLine> lines = text_lines(std::move(all));
    std::vector<double> reach(xs.size(), top);  // how high each edge goes up
    size_t storeys = lines.size();
    if (lines.size() >= 2 && numbers_columns(lines.back(), xs)) {
        double above = lines[lines.size() - 2].front()->box.bottom, below = lines.back().front()->box.top;
        for (const Word* w : lines[lines.size() - 2]) above = std::max(above, w->box.bottom);
        for (const Word* w : lines.back()) below = std::min(below, w->box.top);
        if (above < below) {
            added.horizontal.push_back({(above + below) / 2, from, to});
            --storeys;
        }
    }
    const auto column = [&](double x) { return size_t(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin()); };
    const auto crossed = [&](const Box& b) {  // the edges a text stands across: [first, last)
        const auto first = std::upper_bound(xs.begin(), xs.end(), b.x0 + kAlign);
        const auto last = std::lower_bound(first, xs.end(), b.x1 - kAlign);
        return std::pair{size_t(first - xs.begin()), size_t(last - xs.begin())};
    };
    std::vector<Group> groups;
    const auto close = [](const Word& a, const Word& b) {
        return b.box.x0 - a.box.x1 <= kPhraseGap * std::min(a.box.height(), b.box.height());
    };
    // the lines right below a text of line `l` that are centred under it, its cell's lines: how
    // far down they reach and the line after them; a text whose cell has none comes back as it is
    const auto goes_on = [&](Box text, size_t l, size_t& next) {
        next = l + 1;
        for (size_t m = l + 1, looked = 0; m < storeys && looked < kCellLines; ++m) {
            const auto on = std::find_if(lines[m].begin(), lines[m].end(),
                                         [&](const Word* w) { return w->box.cx() > text.x0 && w->box.cx() < text.x1; });
            if (on == lines[m].end()) continue;  // a line of other columns' texts
            ++looked;
            // the whole text of that line the word is in
            auto first = on, last = on;
            while (first != lines[m].begin() && close(**(first - 1), **first)) --first;
            while (last + 1 != lines[m].end() && close(**last, **(last + 1))) ++last;
            const double cx = ((*first)->box.x0 + (*last)->box.x1) / 2;
            if (std::abs(cx - text.cx()) > 2 * kAlign || (*on)->box.top > text.bottom + text.height() / 2) break;
            text.bottom = std::max(text.bottom, (*on)->box.bottom);
            next = m + 1;
        }
        return text;
    };
    const auto box_of = [](const WordLine& line, size_t first, size_t end) {
        Box b = line[first]->box;
        for (size_t i = first + 1; i < end; ++i)
            b = {b.x0, std::min(b.top, line[i]->box.top), line[i]->box.x1, std::max(b.bottom, line[i]->box.bottom)};
        return b;
    };
    for (size_t l = 0; l + 1 < storeys; ++l) {
        const WordLine& line = lines[l];
        for (size_t first = 0; first < line.size();) {
            size_t end = first + 1;
            while (end < line.size() && close(*line[end - 1], *line[end])) ++end;
            size_t next = 0;
            const Box name = box_of(line, first, end);
            Box text = goes_on(name, l, next);
            first = end;
            auto [e0, e1] = crossed(text);
            if (e0 >= e1) {
                // a group's name narrower than its columns, set in the middle over the names of three,
                // its middle over the middle one's, stands across both that one's edges: the name
                // under it is no line of its cell where the names of the columns beside stand on
                // that line too, their middles as far from its middle; in the middle over the names of two, across the edge between them
                // however far it is set
                const size_t c = column(name.cx());
                for (size_t m = l + 1; m < storeys && c > 0 && c < xs.size() && e0 >= e1; ++m) {
                    bool middle = false;
                    // across: the names of the columns beside on that line
                    std::pair<double, double> left{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
                    std::pair<double, double> right = left;
                    for (const Word* w : lines[m]) {
                        const size_t k = column(w->box.cx());
                        for (auto [at, side] : {std::pair{c - 1, &left}, std::pair{c + 1, &right}})
                            if (k == at) side->first = std::min(side->first, w->box.x0), side->second = std::max(side->second, w->box.x1);
                        middle = middle || (k == c && std::abs(w->box.cx() - name.cx()) <= 2 * kAlign);
                    }
                    // their middles as far from its middle on either side, as a group sets them
                    const double between = (left.first + left.second + right.first + right.second) / 4;
                    if (middle && left.first < left.second && right.first < right.second && std::abs(between - name.cx()) <= 2 * kAlign)
                        e0 = c - 1, e1 = c + 1, text = name, next = m;
                }
                for (size_t e = c > 0 ? c - 1 : 0; e <= c && e < xs.size() && e0 >= e1; ++e) {
                    bool left = false, right = false;
                    for (size_t m = next; m < storeys; ++m)
                        for (const Word* w : lines[m]) {
                            left = left || (column(w->box.cx()) == e && w->box.cx() < text.cx());
                            right = right || (column(w->box.cx()) == e + 1 && w->box.cx() > text.cx());
                        }
                    if (left && right) e0 = e, e1 = e + 1;
                }
                if (e0 >= e1) continue;
            }
            if (std::any_of(groups.begin(), groups.end(), [&](const Group& g) { return g.e0 < e1 && e0 < g.e1; }))
                continue;
            const double x0 = e0 > 0 ? xs[e0 - 1] : from, x1 = e1 < xs.size() ? xs[e1] : to;
            // the texts of the storey below: inside the group's columns, across none of their edges
            std::set<size_t> own;
            double under = bottom;
            for (size_t m = next; m < storeys; ++m)
                for (const Word* w : lines[m]) {
                    if (w->box.x0 < x0 || w->box.x1 > x1 || w->box.top < text.bottom) continue;
                    if (const auto [c0, c1] = crossed(w->box); c0 < c1) continue;
                    own.insert(size_t(std::upper_bound(xs.begin(), xs.end(), w->box.cx()) - xs.begin()));
                    under = std::min(under, w->box.top);
                }
            if (own.size() < 2) continue;
            // over its columns the group's text stands alone: another beside it is a column not found
            if (std::any_of(lines.begin(), lines.begin() + std::ptrdiff_t(storeys), [&](const WordLine& other) {
                    return std::any_of(other.begin(), other.end(), [&](const Word* w) {
                        return w->box.cx() > x0 && w->box.cx() < x1 && w->box.top < text.bottom &&
                               (w->box.cx() < text.x0 || w->box.cx() > text.x1 || w->box.cy() < text.top || w->box.cy() > text.bottom);
                    });
                }))
                continue;
            double over = text.bottom;  // the group's lowest text over them
            for (size_t m = l; m < storeys; ++m)
                for (const Word* w : lines[m])
                    if (w->box.cx() > x0 && w->box.cx() < x1 && w->box.bottom < under) over = std::max(over, w->box.bottom);
            groups.push_back({e0, e1, over, under});
        }
    }
    const bool storeyed = part_storeys(band, groups, xs, from, to, top, bottom, reach, added);
    // storeys without a group found to part them: the band is read line by line
    if (!storeyed && !one_storey(lines, storeys, xs)) return false;
    for (size_t k = 0; k < xs.size(); ++k) added.vertical.push_back({xs[k], reach[k], bottom});
    out.horizontal.insert(out.horizontal.end(), added.horizontal.begin(), added.horizontal.end());
    out.vertical.insert(out.vertical.end(), added.vertical.begin(), added.vertical.end());
    return true;
}

}  // namespace malvek::pdf
