#include "app/stock/item_search.h"

#include "app/base/money.h"
#include "app/base/text.h"

#include <QStringList>

namespace malvek {

namespace {

// Latin letter of each code point from а (U+0430) to і (U+0456); 0 where there is none.
struct LookalikeTable {
    static constexpr char16_t FIRST = 0x0430, LAST = 0x0456;
    char16_t to[LAST - FIRST + 1] = {};
    constexpr LookalikeTable() {
        for (const auto& [cyr, lat] : _LOOKALIKE) to[cyr - FIRST] = lat;
    }
    char16_t operator()(char16_t c) const { return c >= FIRST && c <= LAST && to[c - FIRST] ? to[c - FIRST] : c; }
};
constexpr LookalikeTable latin_of;

bool is_separator(char16_t c) {
    for (char16_t s : _SEPARATORS)
        if (c == s) return true;
    return false;
}

QString joined_key(const Item& it) {
    return norm(it.name + QLatin1Char(' ') + it.article + QLatin1Char(' ') + it.brand);
}

}  // namespace

QString norm(const QString& text) {
    // Indexes, not iterators: the first write may detach a copy shared with text.
    QString out = text.toLower();
    qsizetype n = 0;
    for (qsizetype i = 0, size = out.size(); i < size; ++i) {
        const char16_t c = latin_of(out.at(i).unicode());
        if (is_separator(c)) continue;
        if (n != i || c != out.at(i).unicode()) out[n] = QChar(c);
        ++n;
    }
    out.truncate(n);
    return out;
}

bool matches(const Item& it, const QString& query) {
    const QString q = norm(query);
    if (q.isEmpty()) return true;
    return joined_key(it).contains(q);
}

std::vector<Item> find_items(const QString& text, const std::vector<Item>& items, const ItemsByKey* by_key) {
    const QString t = trim(text);
    if (t.isEmpty()) return {};
    if (by_key && !by_key->empty()) {
        auto hit = by_key->find(t.toLower());
        if (hit != by_key->end()) return {hit->second};
    }
    // Separators alone name nothing: as keys they would equal every empty article.
    const QString key = norm(t);
    if (key.isEmpty()) return {};
    std::vector<Item> out;
    for (const Item& it : items)
        if (norm(it.article) == key) out.push_back(it);
    if (!out.empty()) return out;
    for (const Item& it : items)
        if (norm(it.name) == key) out.push_back(it);
    if (!out.empty()) return out;
    for (const Item& it : items)
        if (joined_key(it).contains(key)) out.push_back(it);
    return out;
}

QString item_key(const Item& it) {
    if (!trim(it.article).isEmpty()) return it.name + QStringLiteral(" · ") + it.article;
    return it.name;
}

std::pair<SuggestionPairs, ItemsByKey> item_suggestions(const std::vector<WarehouseRow>& rows, const FreeFn& free_fn) {
    SuggestionPairs pairs;
    pairs.reserve(static_cast<qsizetype>(rows.size()));
    ItemsByKey by_key;
    const QString sep = QStringLiteral("   ·   ");
    for (const WarehouseRow& row : rows) {
        const Item& it = row.item;
        QString key = item_key(it);
        if (by_key.count(key.toLower()))
            key += QStringLiteral(" (#") + QString::number(it.id.value_or(0)) + QLatin1Char(')');
        const Decimal free = free_fn ? free_fn(it, row.free) : row.free;
        QString shown = it.name;
        const QString ab = it.article_brand();
        if (!ab.isEmpty()) shown += sep + ab;
        shown += sep + (free > Decimal(0) ? QStringLiteral("есть ") + _qty_unit(free, it.unit)
                                          : QStringLiteral("нет в наличии"));
        shown += sep + fmt_money(it.sale_price) + QStringLiteral(" ₽");
        pairs.append({key, shown});
        by_key.insert_or_assign(key.toLower(), it);
    }
    return {std::move(pairs), std::move(by_key)};
}

}  // namespace malvek
