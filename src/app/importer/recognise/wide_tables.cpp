// A goods table printed wider than its page (a spreadsheet printed at full size, not fitted to the
// page's width): the columns that did not fit go on on the next page, the same rows again, so that
// row k there continues row k of the page before. Read side by side, the two are the one table.

#include <algorithm>

#include "app/importer/recognise/parse_internals.h"

namespace malvek {

namespace {

// A header is looked for among a table's first rows, as the header of any goods table is.
constexpr int HEADER_ROWS = 80;

// What a row names of a goods table's columns.
struct Named {
    bool goods = false;  // the name or the quantity
    bool name = false, qty = false;
    bool money = false;  // a price or a sum
};

Named named_in(const Row& row) {
    Named out;
    for (const QString& cell : row) {
        const auto r = role_of_cell(cell);
        if (!r) continue;
        out.name = out.name || *r == Role::name;
        out.qty = out.qty || *r == Role::qty;
        out.goods = out.goods || *r == Role::name || *r == Role::qty;
        out.money = out.money || *r == Role::price || *r == Role::price_gross || *r == Role::sum ||
                    *r == Role::sum_net || *r == Role::sum_gross;
    }
    return out;
}

// The first of the first rows whose names pass `wanted`.
template <typename Wanted>
std::optional<std::size_t> row_naming(const Table& t, Wanted wanted) {
    const std::size_t n = std::min<std::size_t>(t.size(), HEADER_ROWS);
    for (std::size_t i = 0; i < n; ++i)
        if (wanted(named_in(t[i]))) return i;
    return std::nullopt;
}

// A table the reader placed on a printed page of its own: a workbook's sheets are no pages.
bool own_page(const DocContent& c, std::size_t k) {
    return k < c.table_info.size() && c.table_info[k].text_size >= 0 && c.table_info[k].sheet_name.isEmpty();
}

std::size_t width_of(const Table& t) {
    std::size_t w = 0;
    for (const Row& r : t) w = std::max(w, r.size());
    return w;
}

// The left part's rows with the right part's beside them, the headers on one row: the rows above
// the left part's header as they stand.
Table side_by_side(const Table& left, std::size_t left_header, const Table& right, std::size_t right_header) {
    const std::size_t width = width_of(left);
    Table out;
    out.reserve(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        Row row = left[i];
        if (i >= left_header) {
            row.resize(width);
            const Row& more = right[right_header + (i - left_header)];
            row.insert(row.end(), more.begin(), more.end());
        }
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace

std::optional<DocContent> tables_joined_across_pages(const DocContent& content) {
    std::optional<DocContent> out;
    const auto& tables = [&]() -> const DocContent& { return out ? *out : content; };
    for (std::size_t k = 0; k + 1 < tables().tables.size(); ++k) {
        const DocContent& c = tables();
        const Table& left = c.tables[k];
        const Table& right = c.tables[k + 1];
        // two pages of their own, the second's part no goods table by itself
        if (left.empty() || right.empty() || !own_page(c, k) || !own_page(c, k + 1) ||
            c.table_info[k].text_from == c.table_info[k + 1].text_from || find_header(left) || find_header(right))
            continue;
        // the goods' names and quantities on the left and no price; on the right prices or sums,
        // and nothing naming the goods
        const auto l = row_naming(left, [](const Named& n) { return n.name && n.qty && !n.money; });
        const auto r = row_naming(right, [](const Named& n) { return n.money && !n.goods; });
        if (!l || !r || left.size() - *l != right.size() - *r || left.size() - *l < 2) continue;
        Table joined = side_by_side(left, *l, right, *r);
        if (!find_header(joined)) continue;
        if (!out) out = content;
        DocContent& d = *out;
        // the right part's wide cells move over by the left part's width and down to its rows
        TableInfo& info = d.table_info[k];
        const int shift = static_cast<int>(width_of(left));
        for (CellSpan s : d.table_info[k + 1].spans) {
            s.row += static_cast<int>(*l) - static_cast<int>(*r);
            s.col += shift;
            if (s.row >= static_cast<int>(*l)) info.spans.push_back(s);
        }
        d.tables[k] = std::move(joined);
        d.tables.erase(d.tables.begin() + static_cast<std::ptrdiff_t>(k + 1));
        d.table_info.erase(d.table_info.begin() + static_cast<std::ptrdiff_t>(k + 1));
    }
    return out;
}

}  // namespace malvek
