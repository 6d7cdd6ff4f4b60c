#pragma once

// The columns of one goods table as its header names them, read once before its rows: the column
// of each role, every column a price may be read from, the columns that count the goods and how,
// a discount column, a price stated for several units, a header's words cut over two columns, and
// the rows of a group's title merged across the columns.

#include <QString>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "app/importer/recognise/parse_internals.h"

namespace malvek {

class TableColumns {
public:
    static constexpr std::size_t ROLES = static_cast<std::size_t>(Role::num) + 1;

    TableColumns(const Roles& roles, const TableContext& ctx);

protected:
    // How a column counts the goods, the delivery's own count first.
    enum class Count { delivered, plain, packs, ordered, pack_size, none };
    struct CountColumn {
        int column;
        Count kind;
        QString unit{};  // the pack's unit, for a column that counts packs
    };

    static std::size_t index(Role r) { return static_cast<std::size_t>(r); }
    bool has(Role r) const { return col_[index(r)] >= 0; }
    static bool is_money_role(Role r);
    bool is_merged(int row) const { return std::binary_search(merged_rows_.begin(), merged_rows_.end(), row); }

    static bool is_real_count(Count k) { return k == Count::delivered || k == Count::plain || k == Count::ordered; }
    // The count columns that are the goods' own count, not a pack's size.
    int real_counts() const;
    const CountColumn* count_at(int column) const;

    std::vector<std::pair<Role, int>> header_;  // the roles with their columns, left to right
    std::array<int, ROLES> col_{};              // column of each role, -1 for none
    std::array<std::vector<int>, ROLES> candidates_{};  // every column a price role could be read from
    std::vector<CountColumn> counts_{};  // every column that counts the goods, the best first
    bool pack_size_ = false;             // one of them is the pack's size
    std::vector<int> merged_rows_{};     // rows with a cell merged across the name and a further column
    std::vector<bool> headerless_{};  // by column: its header's text is empty
    std::vector<QString> header_texts_{};
    std::optional<Role> two_headed_{};  // the column whose header names an article and a brand
    std::vector<int> other_units_{};    // columns whose headers name the unit too, another read as it
    std::array<int, ROLES> split_head_ = filled(-1);  // of a role: the column its header's first words head
    // the name column's header names the article too («Артикул и наименование»)
    bool name_holds_article_ = false;
    bool discount_ = false;
    long long per_units_ = 0;  // the price column's header states the price for so many units

private:
    static Count count_kind(const QString& h, std::optional<Role> role);
    // Every column that counts the goods; the quantity is the best of them unless a line's sum
    // says otherwise.
    void take_count_columns(const std::vector<QString>& texts, Roles& own);
    static std::array<int, ROLES> filled(int v);
};

}  // namespace malvek
