#include "app/importer/read/pdf/grid.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "app/importer/read/pdf/text_lines.h"

namespace malvek::pdf {

namespace {

class UnionFind {
public:
    explicit UnionFind(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), size_t{0}); }
    size_t find(size_t i) {
        while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    void unite(size_t a, size_t b) { parent_[find(a)] = find(b); }

private:
    std::vector<size_t> parent_;
};

// The lines at one position: a range of a vector sorted by position, then start.
struct Track {
    double at = 0;
    size_t first = 0;
    size_t end = 0;
};

std::vector<Track> tracks_of(const std::vector<Line>& lines) {
    std::vector<Track> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (out.empty() || out.back().at != lines[i].at) out.push_back({lines[i].at, i, i});
        out.back().end = i + 1;
    }
    return out;
}

// The last line of the track starting at or before x, or none.
const Line* last_starting_by(const std::vector<Line>& lines, const Track& t, double x) {
    const auto b = lines.begin() + std::ptrdiff_t(t.first);
    const auto it = std::upper_bound(b, lines.begin() + std::ptrdiff_t(t.end), x,
                                     [](double v, const Line& l) { return v < l.from; });
    return it == b ? nullptr : &*(it - 1);
}

// Whether one line of the track runs over [a, b], give or take kCross at either end.
bool covers(const std::vector<Line>& lines, const Track& t, double a, double b) {
    const Line* l = last_starting_by(lines, t, a + kCross);
    return l && l->to >= b - kCross;
}

// The groups of lines that meet, each as its horizontal and vertical lines in sorted order.
std::vector<Rulings> connected_groups(const Rulings& r, FinderBudget& budget) {
    const std::vector<Line>& hs = r.horizontal;
    const std::vector<Line>& vs = r.vertical;
    const std::vector<Track> vtracks = tracks_of(vs);
    UnionFind groups(hs.size() + vs.size());
    for (size_t hi = 0; hi < hs.size(); ++hi) {
        const Line& h = hs[hi];
        auto vt = std::lower_bound(vtracks.begin(), vtracks.end(), h.from - kCross,
                                   [](const Track& t, double v) { return t.at < v; });
        for (; vt != vtracks.end() && vt->at <= h.to + kCross; ++vt) {
            budget.spend(1);
            // Lines of one track are disjoint and in order: walk back while they still reach h.
            const Line* last = last_starting_by(vs, *vt, h.at + kCross);
            if (!last) continue;
            for (size_t vi = size_t(last - vs.data()) + 1; vi-- > vt->first && vs[vi].to >= h.at - kCross;) {
                budget.spend(1);
                groups.unite(hi, hs.size() + vi);
            }
        }
    }
    std::map<size_t, size_t> index_of_root;
    std::vector<Rulings> out;
    auto group_of = [&](size_t id) -> Rulings& {
        const auto [it, fresh] = index_of_root.try_emplace(groups.find(id), out.size());
        if (fresh) out.emplace_back();
        return out[it->second];
    };
    for (size_t i = 0; i < hs.size(); ++i) group_of(i).horizontal.push_back(hs[i]);
    for (size_t i = 0; i < vs.size(); ++i) group_of(hs.size() + i).vertical.push_back(vs[i]);
    return out;
}

struct PlacedTable {
    double top = 0;
    double left = 0;
    PdfTable table{};
    std::vector<CellSpan> spans{};
    Box area{};
    bool open_foot = false;  // its last row left open at the page's foot
};

// A table broken by the page's foot may leave its last row open there: its column lines run on
// past its last rule to one end, the left and right edges among them. That end closes the row.
Rulings closed_at_foot(const Rulings& g, bool& closed) {
    closed = false;
    if (g.horizontal.empty() || g.vertical.size() < 3) return g;
    const double last = g.horizontal.back().at;
    double left = g.vertical.front().at, right = g.vertical.back().at, low = -1, high = -1;
    long long running = 0;
    bool edges_left = false, edges_right = false;
    for (const Line& v : g.vertical) {
        if (v.to <= last + kCross) continue;
        ++running;
        low = low < 0 ? v.to : std::min(low, v.to);
        high = std::max(high, v.to);
        edges_left = edges_left || v.at == left;
        edges_right = edges_right || v.at == right;
    }
    if (running < 3 || !edges_left || !edges_right || high - low > kCross) return g;
    Rulings out = g;
    out.horizontal.push_back({high, left, right});
    closed = true;
    return out;
}

// One group's grid made into a table; none when no area of it is closed on four sides.
std::optional<PlacedTable> table_of(const Rulings& drawn, const std::vector<Word>& words, FinderBudget& budget) {
    bool open_foot = false;
    const Rulings g = closed_at_foot(drawn, open_foot);
    const std::vector<Track> rows = tracks_of(g.horizontal);  // one per y boundary
    const std::vector<Track> cols = tracks_of(g.vertical);    // one per x boundary
    if (rows.size() < 2 || cols.size() < 2) return std::nullopt;
    budget.spend((qsizetype(rows.size()) - 1) * (qsizetype(cols.size()) - 1));
    std::vector<double> ys, xs;
    for (const Track& t : rows) ys.push_back(t.at);
    for (const Track& t : cols) xs.push_back(t.at);
    const size_t R = ys.size() - 1, C = xs.size() - 1;
    auto sq = [C](size_t r, size_t c) { return r * C + c; };

    // Which sides of the grid squares are drawn: above square (r, c) and left of it.
    std::vector<char> above((R + 1) * C), left(R * (C + 1));
    for (size_t r = 0; r <= R; ++r)
        for (size_t c = 0; c < C; ++c) above[r * C + c] = covers(g.horizontal, rows[r], xs[c], xs[c + 1]);
    for (size_t r = 0; r < R; ++r)
        for (size_t c = 0; c <= C; ++c) left[r * (C + 1) + c] = covers(g.vertical, cols[c], ys[r], ys[r + 1]);

    UnionFind areas(R * C);
    for (size_t r = 0; r < R; ++r)
        for (size_t c = 0; c < C; ++c) {
            if (c + 1 < C && !left[r * (C + 1) + c + 1]) areas.unite(sq(r, c), sq(r, c + 1));
            if (r + 1 < R && !above[(r + 1) * C + c]) areas.unite(sq(r, c), sq(r + 1, c));
        }
    // An area that reaches the grid's edge where no line closes it is open, not a cell.
    std::vector<char> open(R * C, 0);
    for (size_t c = 0; c < C; ++c) {
        if (!above[c]) open[areas.find(sq(0, c))] = 1;
        if (!above[R * C + c]) open[areas.find(sq(R - 1, c))] = 1;
    }
    for (size_t r = 0; r < R; ++r) {
        if (!left[r * (C + 1)]) open[areas.find(sq(r, 0))] = 1;
        if (!left[r * (C + 1) + C]) open[areas.find(sq(r, C - 1))] = 1;
    }

    // Each cell sits at its first square in reading order.
    std::map<size_t, std::pair<size_t, size_t>> anchor;  // area root -> (row, column)
    std::vector<char> starts_row(R, 0), starts_col(C, 0);
    for (size_t r = 0; r < R; ++r)
        for (size_t c = 0; c < C; ++c) {
            const size_t root = areas.find(sq(r, c));
            if (!open[root] && anchor.try_emplace(root, r, c).second) starts_row[r] = starts_col[c] = 1;
        }
    if (anchor.empty()) return std::nullopt;

    std::map<size_t, std::vector<const Word*>> inside;
    for (const Word& w : words) {
        const double x = w.box.cx(), y = w.box.cy();
        if (x <= xs.front() || x >= xs.back() || y <= ys.front() || y >= ys.back()) continue;
        const size_t c = size_t(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin()) - 1;
        const size_t r = size_t(std::upper_bound(ys.begin(), ys.end(), y) - ys.begin()) - 1;
        const size_t root = areas.find(sq(r, c));
        if (!open[root]) inside[root].push_back(&w);
    }

    std::vector<size_t> row_at(R), col_at(C);  // grid row or column to table row or column
    size_t n_rows = 0, n_cols = 0;
    for (size_t r = 0; r < R; ++r) row_at[r] = starts_row[r] ? n_rows++ : 0;
    for (size_t c = 0; c < C; ++c) col_at[c] = starts_col[c] ? n_cols++ : 0;
    PlacedTable out{ys.front(), xs.front(), PdfTable(n_rows, std::vector<Cell>(n_cols)), {},
                    {xs.front(), ys.front(), xs.back(), ys.back()}, open_foot};
    // A cell wider than one column covers the table columns that start under it.
    std::vector<size_t> last_col(R * C, 0), starts_before(C + 1, 0);
    for (size_t r = 0; r < R; ++r)
        for (size_t c = 0; c < C; ++c) {
            size_t& last = last_col[areas.find(sq(r, c))];
            last = std::max(last, c);
        }
    for (size_t c = 0; c < C; ++c) starts_before[c + 1] = starts_before[c] + size_t(starts_col[c]);
    TableLines lines;
    std::map<size_t, size_t> line_cell;  // area root -> its cell among `lines`
    for (auto& [root, cell_words] : inside) {
        line_cell[root] = line_cell.size();
        lines.add(std::move(cell_words));
    }
    lines.finish();
    for (const auto& [root, rc] : anchor) {
        const auto it = line_cell.find(root);
        out.table[row_at[rc.first]][col_at[rc.second]] =
            it == line_cell.end() ? QString() : cell_text(lines, it->second, xs[rc.second], xs[last_col[root] + 1]);
        if (const size_t cols = starts_before[last_col[root] + 1] - starts_before[rc.second]; cols > 1)
            out.spans.push_back({int(row_at[rc.first]), int(col_at[rc.second]), int(cols)});
    }
    return out;
}

}  // namespace

std::vector<PdfTable> grid_tables(const Rulings& rulings, const std::vector<Word>& words, FinderBudget& budget,
                                  std::vector<std::vector<CellSpan>>* spans, std::vector<Box>* areas,
                                  std::vector<char>* open_feet) {
    std::vector<PlacedTable> placed;
    for (const Rulings& g : connected_groups(rulings, budget))
        if (std::optional<PlacedTable> t = table_of(g, words, budget)) placed.push_back(std::move(*t));
    std::stable_sort(placed.begin(), placed.end(), [](const PlacedTable& a, const PlacedTable& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    std::vector<PdfTable> out;
    if (spans) spans->clear();
    if (areas) areas->clear();
    if (open_feet) open_feet->clear();
    for (PlacedTable& p : placed) {
        if (open_feet) open_feet->push_back(p.open_foot);
        out.push_back(std::move(p.table));
        if (spans) spans->push_back(std::move(p.spans));
        if (areas) areas->push_back(p.area);
    }
    return out;
}

}  // namespace malvek::pdf
