#include "app/stock/item_search.h"

#include "app/base/money.h"
#include "app/base/text.h"

#include <QStringList>

namespace malvek {

namespace {

constexpr char16_t DROP = 0xFFFF;

// A lower-case letter as a key holds it: "ё" is "е", and a look-alike is its Latin letter.
constexpr char16_t latin_of(char16_t c) {
    if (c == u'ё') c = u'е';
    for (const auto& [from, to] : _LOOKALIKE)
        if (c == from) return to;
    return c;
}

// What each character of the Basic Latin and Cyrillic blocks becomes in a key: lower case,
// look-alikes Latin, separators dropped. Other characters take the general way.
struct FoldTable {
    static constexpr char16_t CYR = 0x0400, CYR_END = 0x0460;
    char16_t ascii[128] = {};
    char16_t cyr[CYR_END - CYR] = {};
    constexpr FoldTable() {
        for (char16_t c = 0; c < 128; ++c) ascii[c] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        for (char16_t c = CYR; c < CYR_END; ++c) {
            cyr[c - CYR] = latin_of(c < 0x0410 ? char16_t(c + 0x50) : c < 0x0430 ? char16_t(c + 0x20) : c);
        }
        for (char16_t sep : _SEPARATORS)
            if (sep < 128) ascii[sep] = DROP;
    }
};
constexpr FoldTable FOLD;

bool is_separator(char16_t c) {
    for (char16_t s : _SEPARATORS)
        if (c == s) return true;
    return false;
}

// The key of text in the general way: the whole text lower-cased first, as full case mapping
// may turn one character into two.
void append_slow(QString& out, const QString& text) {
    for (QChar ch : text.toLower()) {
        const char16_t c = latin_of(ch.unicode());
        if (!is_separator(c)) out.append(QChar(c));
    }
}

// Appends the key of text; false, with nothing appended, when text needs the general way.
bool append_fast(QString& out, const QString& text) {
    const qsizetype start = out.size();
    out.resize(start + text.size());
    QChar* w = out.data() + start;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        char16_t k;
        if (c < 128) k = FOLD.ascii[c];
        else if (c >= FoldTable::CYR && c < FoldTable::CYR_END) k = FOLD.cyr[c - FoldTable::CYR];
        else if (c == u'·') k = DROP;
        else if (ch.isSurrogate() || c == 0x0130) {  // full mapping: İ becomes two characters
            out.truncate(start);
            return false;
        } else k = latin_of(QChar::toLower(c));
        if (k != DROP) *w++ = QChar(k);
    }
    out.truncate(w - out.constData());
    return true;
}

void append_key(QString& out, const QString& text) {
    if (!append_fast(out, text)) append_slow(out, text);
}

QString joined_key(const Item& it) {
    QString out;
    out.reserve(it.name.size() + it.article.size() + it.brand.size());
    append_key(out, it.name);
    append_key(out, it.article);
    append_key(out, it.brand);
    return out;
}

}  // namespace

QString norm(const QString& text) {
    QString out;
    out.reserve(text.size());
    append_key(out, text);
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

QString take_suggestion_key(const Item& it, ItemsByKey& taken) {
    QString key = item_key(it);
    if (taken.count(key.toLower()))
        key += QStringLiteral(" (#") + QString::number(it.id.value_or(0)) + QLatin1Char(')');
    taken.insert_or_assign(key.toLower(), it);
    return key;
}

QString suggestion_shown(const Item& it, const Decimal& free) {
    const QString sep = QStringLiteral("   ·   ");
    QString shown = it.name;
    const QString ab = it.article_brand();
    if (!ab.isEmpty()) shown += sep + ab;
    shown += sep + (free > Decimal(0) ? QStringLiteral("есть ") + _qty_unit(free, it.unit)
                                      : QStringLiteral("нет в наличии"));
    shown += sep + fmt_money(it.sale_price) + QStringLiteral(" ₽");
    return shown;
}

std::pair<SuggestionPairs, ItemsByKey> item_suggestions(const std::vector<WarehouseRow>& rows, const FreeFn& free_fn) {
    SuggestionPairs pairs;
    pairs.reserve(static_cast<qsizetype>(rows.size()));
    ItemsByKey by_key;
    for (const WarehouseRow& row : rows) {
        const Item& it = row.item;
        const QString key = take_suggestion_key(it, by_key);
        pairs.append({key, suggestion_shown(it, free_fn ? free_fn(it, row.free) : row.free)});
    }
    return {std::move(pairs), std::move(by_key)};
}

}  // namespace malvek
