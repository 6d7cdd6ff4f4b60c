// Stock item cards: save, read, list, duplicates, use and deletion.

#include "app/store/storage.h"

#include "app/base/json.h"
#include "app/base/money.h"
#include "app/store/stock_rows.h"
#include "app/base/text.h"

#include <sqlite3.h>

#include <algorithm>

namespace malvek {

namespace stock_detail {

// Columns are found by name because the queries use SELECT *, whose column order follows the table
// in the file. The positions hold for any row of the same statement.
ItemColumns::ItemColumns(const Statement& st)
    : id(st.column_index("id")),
      kind(st.column_index("kind")),
      name(st.column_index("name")),
      article(st.column_index("article")),
      brand(st.column_index("brand")),
      unit(st.column_index("unit")),
      purchase_price(st.column_index("purchase_price")),
      sale_price(st.column_index("sale_price")),
      min_qty(st.column_index("min_qty")),
      note(st.column_index("note")),
      archived(st.column_index("archived")) {}

// Looks up every column name again on each call, which suits a single row. A loop should build
// ItemColumns once and pass it, as Storage::items does.
Item item_of_row(const Statement& st) { return item_of_row(st, ItemColumns(st)); }

Item item_of_row(const Statement& st, const ItemColumns& c) {
    Item it;
    it.id = st.int64(c.id);
    it.kind = st.text(c.kind);
    it.name = st.text(c.name);
    it.article = st.text(c.article);
    it.brand = st.text(c.brand);
    it.unit = st.text(c.unit);
    // Prices and the minimum quantity are stored as decimal text, the form save_item writes, so
    // they never pass through a binary float.
    it.purchase_price = as_decimal(st.text(c.purchase_price));
    it.sale_price = as_decimal(st.text(c.sale_price));
    it.min_qty = as_decimal(st.text(c.min_qty));
    it.note = st.text(c.note);
    it.archived = st.int64(c.archived) != 0;
    return it;
}

std::optional<long long> id_of_json(const Json& v) {
    if (v.is_int()) return v.to_int();
    if (v.is_double()) {
        const double d = v.to_double();
        // The range is tested first because the cast is undefined outside it; NaN fails these
        // comparisons too. The round trip then refuses fractions: 7.0 gives 7, while 7.5 gives
        // nothing.
        if (d >= -9.2e18 && d <= 9.2e18 && d == static_cast<double>(static_cast<long long>(d)))
            return static_cast<long long>(d);
    }
    if (v.is_bool()) return v.to_bool() ? 1 : 0;  // a stored flag counts as the id 1 or 0
    return std::nullopt;
}

// A missing key, an empty text and an empty object all count as no parts; anything else that is
// not a list throws, null included. The reference may point into the order itself, so use it only
// while the order lives.
const std::vector<Json>& parts_of(const Json& order) {
    static const std::vector<Json> none;
    if (!order.is_object()) throw JsonError(QStringLiteral("Заказ-наряд хранится не как объект JSON"));
    const Json* parts = order.find(QStringLiteral("parts"));
    if (!parts) return none;
    if (parts->is_array()) return parts->items();
    if ((parts->is_string() && parts->to_string().isEmpty()) || (parts->is_object() && parts->size() == 0))
        return none;
    throw JsonError(QStringLiteral("Строки запчастей заказ-наряда хранятся не списком"));
}

}  // namespace stock_detail

using namespace stock_detail;

// Inserts a card without an id and updates one that has it. The trimmed texts and normalized
// decimals go to the database only: of the caller's Item just the id is changed, so read the card
// again to see it as stored.
long long Storage::save_item(Item& item) {
    QString unit = item.unit.isEmpty() ? QStringLiteral("шт") : item.unit;
    const QString kind = item.kind;
    const QString name = trim(item.name);
    const QString article = trim(item.article);
    const QString brand = trim(item.brand);
    unit = trim(unit);
    const QString purchase = as_decimal(item.purchase_price).to_string();
    const QString sale = as_decimal(item.sale_price).to_string();
    const QString min_qty = as_decimal(item.min_qty).to_string();
    const QString note = trim(item.note);
    const int archived = item.archived ? 1 : 0;

    WriteScope scope = write_scope();
    if (!item.id) {
        exec("INSERT INTO items (kind, name, article, brand, unit, purchase_price, sale_price, min_qty, note, archived) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             kind, name, article, brand, unit, purchase, sale, min_qty, note, archived);
        const long long id = last_insert_id();
        scope.commit();
        // Set only after the commit. If the insert or the commit throws, the Item still has no id
        // and saving it again inserts it instead of updating a row that does not exist.
        item.id = id;
    } else {
        // The message is for an update that finds no row, so that edits to a card deleted
        // meanwhile are reported and not lost silently.
        exec_changing(QStringLiteral("Позиция склада «%1» не найдена в базе: её удалили, пока карточка была открыта. "
                                     "Изменения не записаны.")
                          .arg(name),
                      "UPDATE items SET kind = ?, name = ?, article = ?, brand = ?, unit = ?, purchase_price = ?, "
                      "sale_price = ?, min_qty = ?, note = ?, archived = ? WHERE id = ?",
                      kind, name, article, brand, unit, purchase, sale, min_qty, note, archived, *item.id);
        scope.commit();
    }
    return *item.id;
}

std::optional<Item> Storage::get_item(long long item_id) const {
    Statement st = prepare("SELECT * FROM items WHERE id = ?");
    st.bind(1, item_id);
    if (!st.step()) return std::nullopt;
    return item_of_row(st);
}

// Returns the cards by lower-cased name in code point order. An index is sorted instead of the
// cards, which are then each moved about once.
std::vector<Item> Storage::items(bool include_archived) const {
    std::vector<Item> rows;
    std::vector<QString> keys;
    {
        // Cards are large: one allocation, not a dozen growing copies.
        Statement n = prepare("SELECT COUNT(*) FROM items");
        // Archived cards are counted too, so the reserved room may be more than the list needs.
        n.step();
        rows.reserve(static_cast<size_t>(n.int64(0)));
        keys.reserve(rows.capacity());
    }
    Statement st = prepare(include_archived ? "SELECT * FROM items" : "SELECT * FROM items WHERE archived = 0");
    std::optional<ItemColumns> cols;
    while (st.step()) {
        if (!cols) cols.emplace(st);
        rows.push_back(item_of_row(st, *cols));
        // The key is made once a card here; made inside the comparison it would be built again for
        // every pair compared.
        keys.push_back(code_point_key(rows.back().name.toLower()));
    }
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Afterwards order[i] is the index of the card that belongs at place i. Cards with equal keys
    // stay in the order they were read.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    // Put the cards in that order in place, following each cycle of the permutation.
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == i) continue;
        size_t at = i;
        // For cards c, a, b the order is 1, 2, 0. c is held, a moves to place 0, b to place 1, and
        // place 2, whose source is the start of the cycle, gets the held c.
        Item held = std::move(rows[i]);
        while (order[at] != i) {
            const size_t from = order[at];
            rows[at] = std::move(rows[from]);
            // Marks the place as settled, so the outer loop skips the rest of this cycle when it
            // gets there.
            order[at] = at;
            at = from;
        }
        rows[at] = std::move(held);
        order[at] = at;
    }
    return rows;
}

// Name and article must both match, ignoring case and outer blanks, so two cards of one name
// without articles are duplicates. Archived cards count as well. With several matches the first in
// name order is returned.
std::optional<Item> Storage::find_duplicate_item(const QString& name, const QString& article,
                                                 std::optional<long long> exclude_id) const {
    const QString kname = trim(name).toLower();
    const QString karticle = trim(article).toLower();
    for (Item& it : items(true)) {
        if (exclude_id && it.id == exclude_id) continue;
        if (trim(it.name).toLower() == kname && trim(it.article).toLower() == karticle) return std::move(it);
    }
    return std::nullopt;
}

bool Storage::item_in_use(long long item_id) const {
    // Must come before the query: it creates and fills order_part_items when the file does not
    // have it yet.
    ensure_part_lines();
    Statement st = prepare(
        "SELECT EXISTS(SELECT 1 FROM movements WHERE item_id = ?1) "
        "OR EXISTS(SELECT 1 FROM order_part_items WHERE item_id = ?1)");
    st.bind(1, item_id);
    return st.step() && st.int64(0) != 0;
}

void Storage::delete_item(long long item_id) {
    // Movements and order part lines refer to a card by its id and would be left pointing at
    // nothing, so a used card can only be archived.
    if (item_in_use(item_id))
        throw UserError(QStringLiteral("Позиция уже использовалась — её можно только убрать в архив"));
    WriteScope scope = write_scope();
    // The aliases go in the same write scope as the card, so both deletions are committed
    // together.
    exec("DELETE FROM item_aliases WHERE item_id = ?", item_id);
    exec("DELETE FROM items WHERE id = ?", item_id);
    scope.commit();
}

}  // namespace malvek
