#include <algorithm>
#include <memory>

#include "app/importer/recognise/column_search.h"
#include "app/importer/recognise/figures.h"
#include "app/importer/recognise/parse_internals.h"
#include "app/importer/recognise/vocabulary.h"

namespace malvek {

namespace {

// The roles of the last table with a header, for its continuation on the next page.
struct LastHeader {
    Roles roles;
    std::vector<QString> texts;
    std::size_t cells = 0;
};

// A table printed in two blocks side by side under one header row naming the same columns twice
// (a shop's receipt, the first lines left, the rest right): the blocks one under the other, the
// right one's goods after the left one's, as one table; none for any other table.
std::shared_ptr<Table> blocks_one_under_another(const Table& table, int header) {
    const Row& h = table[std::size_t(header)];
    std::vector<int> names;
    for (std::size_t c = 0; c < h.size(); ++c)
        if (role_of_cell(h[c]) == Role::name) names.push_back(int(c));
    if (names.size() != 2) return nullptr;
    int first = 0;
    while (first < names[0] && h[std::size_t(first)].isEmpty()) ++first;
    const int right = names[1] - (names[0] - first), width = right - first;
    if (right <= names[0]) return nullptr;
    const auto at = [](const Row& row, int c) { return c >= 0 && c < int(row.size()) ? row[std::size_t(c)] : QString(); };
    // the right block's header names the columns the left one does, in its order
    bool money = false;
    for (int i = 0; i < width; ++i) {
        const auto a = role_of_cell(at(h, first + i)), b = role_of_cell(at(h, right + i));
        if (a != b || at(h, first + i).isEmpty() != at(h, right + i).isEmpty()) return nullptr;
        money = money || a == Role::price || a == Role::sum || a == Role::price_gross || a == Role::sum_gross || a == Role::sum_net;
    }
    if (!money) return nullptr;
    const auto left_of = [&](const Row& row) {
        Row out(static_cast<std::size_t>(right), QString());
        for (int c = 0; c < right; ++c) out[std::size_t(c)] = at(row, c);
        return out;
    };
    const auto right_of = [&](const Row& row) {
        Row out(static_cast<std::size_t>(right), QString());
        for (int i = 0; i < width; ++i) out[std::size_t(first + i)] = at(row, right + i);
        return out;
    };
    const auto empty = [](const Row& row) { return std::all_of(row.begin(), row.end(), [](const QString& c) { return c.isEmpty(); }); };
    auto out = std::make_shared<Table>();
    std::size_t i = 0;
    for (; i <= std::size_t(header); ++i) out->push_back(left_of(table[i]));
    // the goods rows, up to the totals under both blocks
    std::size_t end = i;
    while (end < table.size()) {
        QStringList cells;
        for (const QString& c : table[end])
            if (!c.isEmpty()) cells << c;
        if (found(words::TOTALS_ROW, lowered(cells.join(u' ')))) break;
        ++end;
    }
    for (std::size_t k = i; k < end; ++k) out->push_back(left_of(table[k]));
    for (std::size_t k = i; k < end; ++k)
        if (Row r = right_of(table[k]); !empty(r)) out->push_back(std::move(r));
    // the rows under them: the right block's cells where the left one's are empty
    for (std::size_t k = end; k < table.size(); ++k) {
        Row r = left_of(table[k]);
        const Row more = right_of(table[k]);
        for (std::size_t c = 0; c < r.size(); ++c)
            if (r[c].isEmpty()) r[c] = more[c];
        out->push_back(std::move(r));
    }
    return out;
}

}  // namespace

bool join_kopecks(Planned& p) {
    std::vector<std::pair<int, int>> pairs;  // the rouble columns and their kopecks'
    for (std::size_t c = 1; c < p.texts.size(); ++c) {
        // the roubles stand in the nearest named column to the left: a cell merged over two
        // columns leaves the second without a text of its own
        std::size_t r = c - 1;
        while (r > 0 && p.texts[r].trimmed().isEmpty() && !p.roles.count(int(r))) --r;
        QString h = header_words(p.texts[c]), before = header_words(p.texts[r]);
        // a group header over both («Цена, руб» over «руб.» and «коп.») is neither's own
        const QStringList a = h.split(u' '), b = before.split(u' ');
        qsizetype shared = 0;
        while (shared + 1 < a.size() && shared + 1 < b.size() && a[shared] == b[shared]) ++shared;
        if (shared > 0) {
            h = a.mid(shared).join(u' ');
            before = b.mid(shared).join(u' ');
        }
        // «Цена, руб. коп.» is one column of both
        if (!found(words::KOPECKS_HEADER, h) || found(words::ROUBLES_HEADER, h) || found(words::KOPECKS_HEADER, before)) continue;
        if (found(words::ROUBLES_HEADER, before) || p.roles.count(int(r))) pairs.push_back({int(r), int(c)});
    }
    if (pairs.empty()) return false;
    std::shared_ptr<Table> table;
    std::vector<int> joined;
    for (std::size_t i = static_cast<std::size_t>(p.start); i < p.table->size(); ++i) {
        for (const auto& [c, k] : pairs) {
            const Row& row = table ? (*table)[i] : (*p.table)[i];
            if (k >= int(row.size())) continue;
            const QString rub = row[c].trimmed(), kop = row[k].trimmed();
            const bool digits = !kop.isEmpty() && kop.size() <= 2 &&
                                std::all_of(kop.begin(), kop.end(), [](QChar ch) { return ch.isDigit(); });
            if (!digits || rub.isEmpty() || rub.contains(u',') || rub.contains(u'.') || !rub.back().isDigit()) continue;
            if (!table) table = std::make_shared<Table>(*p.table);
            Row& own = (*table)[i];
            own[c] = rub + u',' + kop.rightJustified(2, u'0');
            own[k].clear();
            if (std::find(joined.begin(), joined.end(), k) == joined.end()) joined.push_back(k);
        }
    }
    if (!table) return false;
    for (int k : joined) {
        // a role the kopecks' header took by a word over them («Цена за ед.» over the roubles and
        // the kopecks) goes back to the column before that names it
        const auto had = p.roles.find(k);
        const bool named = had != p.roles.end();
        const Role lost = named ? had->second : Role::num;
        p.roles.erase(k);
        p.texts[std::size_t(k)].clear();
        if (named && std::none_of(p.roles.begin(), p.roles.end(), [&](const auto& cr) { return cr.second == lost; }))
            for (int c = k - 1; c >= 0; --c)
                if (!p.roles.count(c) && role_of_cell(p.texts[std::size_t(c)]) == lost) {
                    p.roles[c] = lost;
                    break;
                }
    }
    p.joined = std::move(table);
    p.table = p.joined.get();
    return true;
}

void name_unit_column(const Table& table, Roles& roles, int start, int columns) {
    const auto qty = std::find_if(roles.begin(), roles.end(), [](const auto& r) { return r.second == Role::qty; });
    if (qty == roles.end() ||
        std::any_of(roles.begin(), roles.end(), [](const auto& r) { return r.second == Role::unit; }))
        return;
    std::optional<int> column;
    for (int c = 0; c < columns; ++c) {
        if (roles.count(c)) continue;
        int units = 0, goods = 0;
        bool others = false;
        for (std::size_t i = static_cast<std::size_t>(start); i < table.size() && !others; ++i) {
            const Row& row = table[i];
            if (qty->first >= static_cast<int>(row.size()) || row[qty->first].trimmed().isEmpty()) continue;
            ++goods;
            if (c >= static_cast<int>(row.size()) || row[c].trimmed().isEmpty()) continue;
            if (found(words::UNIT_CELL, row[c])) ++units;
            else others = true;
        }
        if (others || units < 2 || units * 2 < goods) continue;
        if (column) return;  // two such columns: neither is sure
        column = c;
    }
    if (column) roles[*column] = Role::unit;
}

std::vector<Decimal> stated_amounts(const QString& text) {
    std::vector<Decimal> out;
    for (const StatedFigure& f : stated_figures(text_figures(text, NumberForm::usual), {}))
        if (f.kind != StatedFigure::Kind::count) out.push_back(f.value);
    return out;
}

std::vector<Planned> plan_tables(const DocContent& content) {
    std::vector<Planned> out;
    std::optional<LastHeader> last;
    static const std::vector<CellSpan> no_spans;
    std::optional<std::vector<Decimal>> stated;
    const auto stated_once = [&]() -> const std::vector<Decimal>& {
        if (!stated) stated = stated_amounts(content.text);
        return *stated;
    };
    for (std::size_t k = 0; k < content.tables.size(); ++k) {
        const Table& table = content.tables[k];
        if (table.empty()) continue;
        const auto& spans = k < content.table_info.size() ? content.table_info[k].spans : no_spans;
        if (const auto header = find_header(table)) {
            if (std::shared_ptr<Table> blocks = blocks_one_under_another(table, header->index)) {
                MergedHeader merged = merge_header(*blocks, header->index);
                name_unit_column(*blocks, merged.roles, merged.start, static_cast<int>(merged.texts.size()));
                last.reset();
                out.push_back({blocks.get(), k, std::move(merged.roles), std::move(merged.texts), merged.start, {}, blocks});
                continue;
            }
            MergedHeader merged = merge_header(table, header->index, spans);
            name_unit_column(table, merged.roles, merged.start, static_cast<int>(merged.texts.size()));
            last = LastHeader{merged.roles, merged.texts, table[header->index].size()};
            out.push_back({&table, k, std::move(merged.roles), std::move(merged.texts), merged.start, spans});
        } else if (last && table.front().size() == last->cells) {
            out.push_back({&table, k, last->roles, last->texts, 0, {}, {}, true});
        } else if (auto by_figures = goods_table_by_figures(table, spans, stated_once())) {
            // no header in the vocabulary's words: the rows' arithmetic makes it a goods table
            MergedHeader& merged = by_figures->header;
            name_unit_column(table, merged.roles, merged.start, static_cast<int>(merged.texts.size()));
            last = LastHeader{merged.roles, merged.texts, table[std::size_t(std::max(merged.start - 1, 0))].size()};
            out.push_back({&table, k, std::move(merged.roles), std::move(merged.texts), merged.start, spans, {}, false,
                           by_figures->choice.trace(), by_figures->choice.doubt, true});
        }
    }
    return out;
}

std::optional<Planned> planned_item_blocks(const DocContent& content) {
    auto table = std::make_shared<Table>(item_blocks_table(content.text));
    const auto header = table->empty() ? std::nullopt : find_header(*table);
    if (!header) return std::nullopt;
    MergedHeader merged = merge_header(*table, header->index);
    Planned p{table.get(), content.tables.size(), std::move(merged.roles), std::move(merged.texts), merged.start};
    p.joined = std::move(table);
    return p;
}

}  // namespace malvek
