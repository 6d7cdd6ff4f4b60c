#include "app/importer/recognise/columns.h"

#include <algorithm>

#include "app/base/text.h"
#include "app/importer/recognise/row_words.h"
#include "app/importer/recognise/vocabulary.h"

namespace malvek {

TableColumns::TableColumns(const Roles& roles, const TableContext& ctx) {
    col_.fill(-1);
    Roles own = roles;
    // every column that could be a price, and the discount columns that never are
    for (std::size_t c = 0; c < ctx.header_texts.size(); ++c) {
        const QString& text = ctx.header_texts[c];
        if (text.isEmpty()) continue;
        const QString h = header_words(text);
        const auto r = role_of_cell(text);
        const bool discount = found(words::DISCOUNT_HEADER, h) && !found(words::AFTER_DISCOUNT_HEADER, h);
        const int column = static_cast<int>(c);
        if (discount) {
            discount_ = true;
            const auto it = own.find(column);
            if (it != own.end() && is_money_role(it->second)) own.erase(it);
            continue;
        }
        if (r == Role::price || r == Role::price_gross) candidates_[index(*r)].push_back(column);
    }
    // a money role a discount column held goes to the next column of that role; the figures may
    // have left a role to no column (a price in another currency), which stays so
    for (std::size_t c = 0; c < ctx.header_texts.size() && discount_; ++c) {
        const auto r = role_of_cell(ctx.header_texts[c]);
        if (!r || !is_money_role(*r) || own.count(static_cast<int>(c))) continue;
        const bool held = std::any_of(own.begin(), own.end(), [&](const auto& e) { return e.second == *r; });
        const QString h = header_words(ctx.header_texts[c]);
        if (!held && !(found(words::DISCOUNT_HEADER, h) && !found(words::AFTER_DISCOUNT_HEADER, h))) own[static_cast<int>(c)] = *r;
    }
    for (const QString& text : ctx.header_texts) headerless_.push_back(trim(text).isEmpty());
    header_texts_ = ctx.header_texts;
    other_units_ = columns_naming(ctx.header_texts, Role::unit, own);
    for (Role r : {Role::article, Role::brand})
        if (const auto it = std::find_if(own.begin(), own.end(), [&](const auto& e) { return e.second == r; });
            it != own.end() && std::size_t(it->first) < ctx.header_texts.size() &&
            heads_article_and_brand(header_words(ctx.header_texts[std::size_t(it->first)])))
            two_headed_ = r;
    take_count_columns(ctx.header_texts, own);
    for (const auto& [c, r] : own) {
        col_[index(r)] = c;
        header_.push_back({r, c});
    }
    // a header's words cut over two columns («Кат.» | «номер»), the first naming none alone, the
    // second going on in lower case: one column, its value cut the same way
    for (Role r : {Role::article, Role::code}) {
        const int c = col_[index(r)];
        if (c < 1 || std::size_t(c) >= ctx.header_texts.size() || own.count(c - 1)) continue;
        const QString& first = ctx.header_texts[std::size_t(c - 1)];
        const QString second = trim(ctx.header_texts[std::size_t(c)]);
        const bool word = std::count_if(first.begin(), first.end(), [](QChar ch) { return ch.isLetter(); }) >= 2 &&
                          std::all_of(first.begin(), first.end(), [](QChar ch) { return ch.isLetter() || ch == u'.' || ch.isSpace(); });
        if (word && !role_of_cell(first) && !second.isEmpty() && second.front().isLower() &&
            role_of_cell(first + u' ' + ctx.header_texts[std::size_t(c)]) == r)
            split_head_[index(r)] = c - 1;
    }
    if (has(Role::name) && std::size_t(col_[index(Role::name)]) < ctx.header_texts.size())
        name_holds_article_ = role_of_cell(ctx.header_texts[std::size_t(col_[index(Role::name)])]) == Role::article;
    if (has(Role::name))
        for (const CellSpan& sp : ctx.spans) {
            const int name_col = col_[index(Role::name)];
            if (sp.col > name_col || sp.col + sp.cols <= name_col) continue;
            // a cell merged across the name and a further column of the header: a group's title
            if (std::any_of(own.begin(), own.end(), [&](const auto& e) {
                    return e.first != name_col && e.first >= sp.col && e.first < sp.col + sp.cols;
                }))
                merged_rows_.push_back(sp.row);
        }
    std::sort(merged_rows_.begin(), merged_rows_.end());
    for (Role r : {Role::price, Role::price_gross})
        if (has(r) && std::size_t(col_[index(r)]) < ctx.header_texts.size())
            if (const auto m = words::PER_UNITS.match(header_words(ctx.header_texts[std::size_t(col_[index(r)])])); m.hasMatch() && !per_units_)
                per_units_ = m.captured(1).toLongLong();
    for (Role r : {Role::price, Role::price_gross}) {
        auto& list = candidates_[index(r)];
        // the header's own column first: it is the reading when no sum decides
        if (has(r)) {
            list.erase(std::remove(list.begin(), list.end(), col_[index(r)]), list.end());
            list.insert(list.begin(), col_[index(r)]);
        }
    }
}

TableColumns::Count TableColumns::count_kind(const QString& h, std::optional<Role> role) {
    if (found(words::PACK_SIZE_HEADER, h)) return Count::pack_size;
    if (found(words::PACKS_HEADER, h)) return Count::packs;
    if (role != Role::qty) return Count::none;
    if (found(words::DELIVERED_HEADER, h)) return Count::delivered;
    if (found(words::ORDERED_HEADER, h)) return Count::ordered;
    return Count::plain;
}

// Every column that counts the goods; the quantity is the best of them unless a line's sum
// says otherwise.
void TableColumns::take_count_columns(const std::vector<QString>& texts, Roles& own) {
    for (std::size_t c = 0; c < texts.size(); ++c) {
        if (texts[c].isEmpty()) continue;
        const QString h = header_words(texts[c]);
        const Count k = count_kind(h, role_of_cell(texts[c]));
        if (k == Count::none) continue;
        QString u;
        if (k == Count::packs)
            u = h.contains(QStringLiteral("компл")) ? QStringLiteral("компл")
                : h.contains(QStringLiteral("кор")) ? QStringLiteral("кор")
                                                      : QStringLiteral("уп");
        counts_.push_back({static_cast<int>(c), k, u});
    }
    std::stable_sort(counts_.begin(), counts_.end(),
                     [](const CountColumn& a, const CountColumn& b) { return a.kind < b.kind; });
    pack_size_ = std::any_of(counts_.begin(), counts_.end(), [](const CountColumn& c) { return c.kind == Count::pack_size; });
    int qty_col = -1;
    for (const auto& [c, r] : own)
        if (r == Role::qty) qty_col = c;
    if (qty_col < 0 || counts_.empty()) return;
    const CountColumn& best = counts_.front();
    const auto mine = std::find_if(counts_.begin(), counts_.end(), [&](const CountColumn& c) { return c.column == qty_col; });
    if (best.kind < Count::ordered && best.column != qty_col && !own.count(best.column) &&
        (mine == counts_.end() || mine->kind > best.kind)) {
        own.erase(qty_col);
        own[best.column] = Role::qty;
    }
}

// The count columns that are the goods' own count, not a pack's size.
int TableColumns::real_counts() const {
    return static_cast<int>(std::count_if(counts_.begin(), counts_.end(), [](const CountColumn& c) {
        return c.kind == Count::delivered || c.kind == Count::plain || c.kind == Count::ordered;
    }));
}

const TableColumns::CountColumn* TableColumns::count_at(int column) const {
    for (const CountColumn& c : counts_)
        if (c.column == column) return &c;
    return nullptr;
}

bool TableColumns::is_money_role(Role r) {
    return r == Role::price || r == Role::price_gross || r == Role::sum || r == Role::sum_net ||
           r == Role::sum_gross;
}

std::array<int, TableColumns::ROLES> TableColumns::filled(int v) {
    std::array<int, ROLES> a{};
    a.fill(v);
    return a;
}

}  // namespace malvek
