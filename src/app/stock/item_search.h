#pragma once

// Finding stock items by what a person types: letter case, separators and Cyrillic letters
// that look like Latin ones do not count.

#include "app/base/decimal.h"
#include "app/model/models.h"
#include "app/stock/stock.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace malvek {

// Lower-case Cyrillic letters drawn like a Latin letter, and that letter. Only this way round:
// a Latin letter is never made Cyrillic, and every other letter (й, з, л ...) stays; "ё" is
// read as "е" first, and so becomes e too.
inline constexpr std::array<std::pair<char16_t, char16_t>, 13> _LOOKALIKE{{
    {u'а', u'a'}, {u'в', u'b'}, {u'е', u'e'}, {u'к', u'k'}, {u'м', u'm'}, {u'н', u'h'}, {u'о', u'o'},
    {u'р', u'p'}, {u'с', u'c'}, {u'т', u't'}, {u'у', u'y'}, {u'х', u'x'}, {u'і', u'i'},
}};

// Characters a search key drops; tabs, no-break spaces and other dashes are kept.
inline constexpr std::array<char16_t, 8> _SEPARATORS{u' ', u'-', u'_', u'.', u'/', u'\\', u'·', u','};

// The search key: lower case, "ё" as "е", look-alike Cyrillic letters as Latin, separators removed.
QString norm(const QString& text);

// Whether the item passes a filter text; an empty key lets every item through.
bool matches(const Item& it, const QString& query);

// Suggestion key (lower-cased) -> its item.
using ItemsByKey = std::map<QString, Item>;

// The candidates of the most exact level that found anything: a suggestion key, then the
// article, then the name, then any part of name, article and brand; in the order of items.
// A text whose key is empty (blank, or separators only) finds nothing.
std::vector<Item> find_items(const QString& text, const std::vector<Item>& items, const ItemsByKey* by_key = nullptr);

// The item's natural suggestion key: "name · article", or the name alone.
QString item_key(const Item& it);

// The item's key among suggestions: its natural key, or that key with the item's id when an
// earlier suggestion took it (taken holds the earlier keys, lower-cased). The key is then taken
// for the item.
QString take_suggestion_key(const Item& it, ItemsByKey& taken);
// What a suggestion shows: name, article and brand, the free quantity or its absence, the price.
QString suggestion_shown(const Item& it, const Decimal& free);

using FreeFn = std::function<Decimal(const Item&, const Decimal&)>;
using SuggestionPairs = QList<std::pair<QString, QString>>;  // (key, shown)

// One (key, shown) pair per row in row order and the map from each key, lower-cased, to its
// item. free_fn, when given, replaces the row's own free quantity.
std::pair<SuggestionPairs, ItemsByKey> item_suggestions(const std::vector<WarehouseRow>& rows,
                                                        const FreeFn& free_fn = {});

}  // namespace malvek
