#include "app/ui/stock/item_search.h"

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/ui/kit/kit.h"

namespace malvek::ui {

namespace {

QChar latin_of(QChar c) {
    switch (c.unicode()) {
        case 0x0430: return QLatin1Char('a');
        case 0x0432: return QLatin1Char('b');
        case 0x0435: return QLatin1Char('e');
        case 0x043A: return QLatin1Char('k');
        case 0x043C: return QLatin1Char('m');
        case 0x043D: return QLatin1Char('h');
        case 0x043E: return QLatin1Char('o');
        case 0x0440: return QLatin1Char('p');
        case 0x0441: return QLatin1Char('c');
        case 0x0442: return QLatin1Char('t');
        case 0x0443: return QLatin1Char('y');
        case 0x0445: return QLatin1Char('x');
        case 0x0456: return QLatin1Char('i');
        default: return c;
    }
}

bool is_separator(QChar c) {
    switch (c.unicode()) {
        case 0x0020: case 0x002D: case 0x005F: case 0x002E:
        case 0x002F: case 0x005C: case 0x00B7: case 0x002C:
            return true;
        default:
            return false;
    }
}

QString joined_key(const Item& it) {
    return norm(it.name + QLatin1Char(' ') + it.article + QLatin1Char(' ') + it.brand);
}

}  // namespace

QString norm(const QString& text) {
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (QChar c : lower) {
        const QChar l = latin_of(c);
        if (!is_separator(l)) out += l;
    }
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
    const QString key = norm(t);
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

std::pair<QList<std::pair<QString, QString>>, ItemsByKey> item_suggestions(const std::vector<WarehouseRow>& rows,
                                                                            const FreeFn& free_fn) {
    QList<std::pair<QString, QString>> pairs;
    ItemsByKey by_key;
    const QString sep = QStringLiteral("   ·   ");
    for (const WarehouseRow& row : rows) {
        const Item& it = row.item;
        QString key = item_key(it);
        if (by_key.count(key.toLower()))
            key += QStringLiteral(" (#") + QString::number(it.id.value_or(0)) + QLatin1Char(')');
        const Decimal free = free_fn ? free_fn(it, row.free) : row.free;
        QStringList shown{it.name};
        const QString ab = it.article_brand();
        if (!ab.isEmpty()) shown << ab;
        shown << (free > Decimal(0) ? QStringLiteral("есть ") + _qty_unit(free, it.unit)
                                    : QStringLiteral("нет в наличии"));
        shown << fmt_money(it.sale_price) + QStringLiteral(" ₽");
        pairs.append({key, shown.join(sep)});
        by_key[key.toLower()] = it;
    }
    return {pairs, by_key};
}

}  // namespace malvek::ui
