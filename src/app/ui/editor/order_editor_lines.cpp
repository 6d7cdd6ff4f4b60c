// The work-order editor: adding works and parts, stock figures, suggestions.
#include "app/ui/editor/order_editor.h"


#include "app/model/catalog_links.h"
#include "app/base/money.h"
#include "app/store/storage.h"
#include "app/base/text.h"
#include "app/ui/editor/catalog_picker.h"
#include "app/ui/stock/item_search.h"
#include "app/ui/stock/stock_picker.h"
#include "app/ui/editor/lines_table.h"
#include "app/ui/kit/outside.h"

#include <set>

namespace malvek::ui {

namespace {

// An absent id and an item missing from the map both count as zero, so callers can add and
// subtract without checks of their own.
Decimal of(const StockMap& m, const std::optional<long long>& id) {
    if (!id) return Decimal(0);
    auto it = m.find(*id);
    return it == m.end() ? Decimal(0) : it->second;
}

// What the open order needs of one item, taken from its lines as they are now, saved or not. The
// first match is returned, so it relies on stock_needs listing an item once.
Decimal need_of(const Order& o, const std::optional<long long>& id) {
    if (!id) return Decimal(0);
    for (const auto& [item, qty] : o.stock_needs())
        if (item == *id) return qty;
    return Decimal(0);
}

// Units written alike: letter case, blanks around and a closing point aside ("шт." is "шт"). A unit
// left out on either side is taken to agree.
bool same_unit(const QString& a, const QString& b) {
    const auto key = [](const QString& u) {
        QString k = trim(u).toLower();
        if (k.endsWith(u'.')) k.chop(1);
        return k;
    };
    // One closing point is dropped after trimming and lowering, so " Шт. " and "шт" agree while
    // "л" and "шт" do not.
    return key(a).isEmpty() || key(b).isEmpty() || key(a) == key(b);
}

}  // namespace

// ---- stock figures

void OrderEditor::refresh_from_store() {
    // The figures are read first, so that whatever asks for availability during the redraw gets
    // the new ones.
    _refresh_stock_cache();
    parts->refresh_all();
    _reload_suggestions();
}

void OrderEditor::_refresh_stock_cache() {
    // The open order's own items only: summing the whole journal waits until a list of every
    // card is shown, so that showing an order (at start-up too) reads only its own items' rows.
    std::vector<long long> ids;
    for (const PartLine& p : order.parts)
        if (p.item_id) ids.push_back(*p.item_id);
    stock = storage.stock_of(ids);
    // The map now holds only some items. Without this reset _free_for_order would take an item
    // missing from it as having no stock.
    stock_whole = false;
    // The order's id is passed so that its own stored reserve stays out. _avail and
    // _free_for_order subtract this order's need from its live lines, and counting both would take
    // it off twice. A new order has no id to pass.
    reserved_other = storage.reserves(order.db_id);
}

// Reads an item missing from the partial map once and keeps the answer, zero included, so the next
// call finds it. When the whole stock is loaded, a missing item simply has none.
Decimal OrderEditor::_balance(const std::optional<long long>& item_id) const {
    if (!item_id) return Decimal(0);
    if (!stock_whole && !stock.count(*item_id)) {
        const StockMap one = storage.stock_of({*item_id});
        stock[*item_id] = of(one, item_id);
    }
    return of(stock, item_id);
}

Decimal OrderEditor::_free_for_order(const Item& it, const std::optional<Decimal>& /*free_in_db*/) const {
    // Asked for card after card of a list: the whole journal at once.
    if (!stock_whole) {
        // Replaces the partial map, and from then on _balance needs no reads of its own. The
        // figures stay in use until _refresh_stock_cache runs again.
        stock = storage.stock();
        stock_whole = true;
    }
    // With 10 in stock, 4 held by other orders and 3 on this one, 3 are free. The result goes
    // below zero when more is promised than there is.
    return of(stock, it.id) - of(reserved_other, it.id) - need_of(order, it.id);
}

// Reads the catalog and the stock cards and hands both entry bars their lists. A bar asks for a
// row's text by position, so names must keep the order of catalog_rows, and keys the order of
// suggested_items.
void OrderEditor::_reload_suggestions() {
    std::vector<CatalogEntry> rows = storage.catalog();
    std::map<QString, CatalogEntry> by_name;
    QStringList names;
    for (const CatalogEntry& row : rows) {
        // Keyed in lower case for _add_work and _offer_related. Of names that differ only in case
        // the last one wins here, though each keeps its own row in the list.
        by_name[row.name.toLower()] = row;
        names << row.name;
    }
    catalog = std::move(by_name);
    catalog_rows = std::move(rows);
    // Prices are those of the order open when the list shows them.
    works_bar->set_suggestions(names, [this](int i) {
        // The cast turns a negative index into a huge one, so this one test refuses both ends.
        if (static_cast<std::size_t>(i) >= catalog_rows.size()) return QString();
        const CatalogEntry& row = catalog_rows[static_cast<std::size_t>(i)];
        const QString dot = QStringLiteral("   ·   ");
        return row.name + dot + fmt_num(row.hours) + QStringLiteral(" н/ч") + dot +
               fmt_money(row.hours * order.hour_rate) + QStringLiteral(" ₽");
    });

    // The cards that are not archived, in the stock table's order. The free quantity shown comes
    // from the editor's own stock figures and the open order's lines when the list shows a row,
    // so neither the journal nor the orders are summed for every card.
    std::vector<Item> cards = storage.items();
    // Set before the early return below, because an unchanged list counts as loaded too.
    suggestions_loaded = true;
    // Equal cards keep the old list and its keys. Free quantities do not go stale by this, since
    // they are worked out when a row is shown.
    if (cards == suggested_items) return;
    ItemsByKey by_key;
    QStringList keys;
    // The call returns the key and also files the item under it in by_key, which later lets a
    // picked suggestion lead to exactly its card.
    for (const Item& it : cards) keys << take_suggestion_key(it, by_key);
    items_by_key = std::move(by_key);
    suggested_items = std::move(cards);
    parts_bar->set_suggestions(keys, [this](int i) {
        if (static_cast<std::size_t>(i) >= suggested_items.size()) return QString();
        const Item& it = suggested_items[static_cast<std::size_t>(i)];
        return suggestion_shown(it, _free_for_order(it));
    });
}

// Loads on first need only. While the lists are held this does nothing, though a direct
// _reload_suggestions still reads them.
void OrderEditor::_load_suggestions_once() {
    if (!suggestions_loaded && !suggestions_held) _reload_suggestions();
}

// Lifting the hold loads nothing by itself; the next call of _load_suggestions_once does.
void OrderEditor::hold_suggestions(bool hold) { suggestions_held = hold; }

void OrderEditor::load_suggestions() { _load_suggestions_once(); }

// ---- parts

Avail OrderEditor::_avail(const PartLine& line) const {
    if (!line.item_id)
        return {QStringLiteral("не со склада"), QStringLiteral("none"),
                QStringLiteral("Вписана вручную — склад её не учитывает")};
    // Comes before any figures: a closed order's parts have already left the stock, and setting
    // its need against what remains would show a lack that is not there.
    if (order.is_closed())
        return {QStringLiteral("списано"), QStringLiteral("ok"), QStringLiteral("Списано со склада при закрытии наряда")};
    const Decimal s = _balance(line.item_id);
    const Decimal o = of(reserved_other, line.item_id);
    // The need of the whole order, not of this line, so two lines of one item show the same state.
    const Decimal n = need_of(order, line.item_id);
    const QString u = line.unit;
    const QString t = QStringLiteral("На складе: ") + fmt_num(s) + QLatin1Char(' ') + u +
                      QStringLiteral(". В других нарядах: ") + fmt_num(o) + QLatin1Char(' ') + u +
                      QStringLiteral(". В этом наряде: ") + fmt_num(n) + QLatin1Char(' ') + u + QLatin1Char('.');
    // Take 10 in stock and 4 in other orders. A need of 5 fits the 6 that are free and leaves 5
    // after closing; 8 fits the stock but eats into the others' reserve; 12 is 2 short. The tests
    // must run in this order, as a need that passes the first also passes the second when the
    // reserve is not negative.
    if (n <= s - o)
        return {QStringLiteral("✓ есть ") + fmt_num(s - o), QStringLiteral("ok"),
                t + QStringLiteral(" После закрытия останется ") + fmt_num(s - n) + QLatin1Char(' ') + u +
                    QLatin1Char('.')};
    if (n <= s)
        return {QStringLiteral("в резерве"), QStringLiteral("warn"),
                t + QStringLiteral(" Закрыть наряд можно, но другим нарядам тогда не хватит.")};
    return {QStringLiteral("не хватает ") + fmt_num(n - s), QStringLiteral("bad"),
            t + QStringLiteral(" Наряд не закроется, пока не оформлен приход на склад.")};
}

// Adds to the line that already has this item, or makes a new one. The existing line keeps its
// price and only its quantity grows: 2 on the line and 1 added give 3. A closed order is left
// untouched.
void OrderEditor::add_stock_item(const Item& it, const Decimal& qty) {
    if (order.is_closed()) return;
    const PartLine* line = nullptr;
    for (PartLine& p : order.parts) {
        if (p.item_id && it.id && *p.item_id == *it.id) {
            p.qty = as_decimal(p.qty) + qty;
            line = &p;
            break;
        }
    }
    if (line) {
        // The quantity was changed behind the table's back, so the table is filled again and the
        // order marked by hand.
        parts->set_lines(order.parts, order.hour_rate);
        _mark_dirty();
    } else {
        PartLine p;
        p.name = it.name;
        p.article = it.article_brand();
        p.qty = qty;
        p.price = it.sale_price;
        p.item_id = it.id;
        p.unit = it.unit.isEmpty() ? QStringLiteral("шт") : it.unit;
        const bool no_price = it.sale_price <= Decimal(0);
        parts->add_line(p, no_price ? QStringLiteral("price") : QString());
        // add_line puts the line into order.parts, and the pointer is taken from there, since the
        // local one ends with this block.
        line = &order.parts.back();
    }
    // One notice at most is sent, and a missing price goes first, so a card that lacks both price
    // and stock is told about the price. Availability is asked after the line is in, so the new
    // quantity is counted.
    if (it.sale_price <= Decimal(0))
        Q_EMIT notice(QStringLiteral("У позиции «") + it.name +
                                     QStringLiteral("» не указана цена продажи — впишите цену в строке или на "
                                                    "вкладке «Склад»."),
                                 9000, true);
    else if (_avail(*line).state == QLatin1String("bad"))
        Q_EMIT notice(
            QStringLiteral("«") + it.name + QStringLiteral("»: на складе не хватает. Наряд не закроется, пока не оформлен приход."),
            9000, true);
    else
        Q_EMIT notice(QStringLiteral("Добавлено со склада: ") + it.name, 3000);
}

// Turns typed text into a stock line if a card is found, or into a line outside the stock if none
// is.
void OrderEditor::_add_part(const QString& text) {
    _load_suggestions_once();
    // A suggestion's key names exactly its item; a typed name or article goes through the
    // search levels, and several candidates are the user's choice.
    const std::vector<Item> found = find_items(text, storage.items(), &items_by_key);
    if (!found.empty()) {
        const std::optional<Item> chosen = choose_item(this, text, found, *asker);
        // Nothing chosen means nothing added; the text does not then become a line outside the
        // stock.
        if (chosen) add_stock_item(*chosen, Decimal(1));
        return;
    }
    // The line has no item_id, which is what makes _avail show it as not from stock.
    PartLine p;
    p.name = text;
    parts->add_line(p, QStringLiteral("article"));
    Q_EMIT notice(QStringLiteral("Позиции нет на складе — добавлена как «не со склада» (склад не "
                                            "учитывается). Чтобы списывать со склада, заведите её на вкладке «Склад»."),
                             9000, true);
}

void OrderEditor::_pick_stock() {
    StockPicker picker(
        storage, [this](const Item& it, const Decimal& free) { return _free_for_order(it, free); },
        [this](const Item& it, const Decimal& qty) { add_stock_item(it, qty); }, this);
    dialogs->run(picker);
    // Read again however the dialog was closed.
    _reload_suggestions();
}

// ---- works

QString OrderEditor::_default_master() const {
    // The latest line with a master decides, so a run of works goes to the same person. Failing
    // that a sole master in the list is taken; with several, the field stays empty.
    for (auto it = order.works.rbegin(); it != order.works.rend(); ++it)
        if (!it->master.isEmpty()) return it->master;
    if (works->masters.size() == 1) return works->masters.front();
    return {};
}

void OrderEditor::_add_catalog_work(const CatalogEntry& row, const Decimal& qty) {
    WorkLine w;
    w.name = row.name;
    w.hours = row.hours;
    w.qty = qty;
    w.master = _default_master();
    // Called last, once the line has its hours and quantity.
    w.recalc_price(order.hour_rate);
    works->add_line(w);
}

void OrderEditor::_add_work(const QString& text) {
    _load_suggestions_once();
    auto hit = catalog.find(text.toLower());
    if (hit != catalog.end()) {
        // A copy, so that the row stays valid even if the catalog map is replaced while the work
        // is being added.
        const CatalogEntry row = hit->second;
        _add_catalog_work(row, Decimal(1));
        _offer_related(row.name);
        return;
    }
    // A work not in the catalog gets no hours and no price here; the user fills them in.
    WorkLine w;
    w.name = text;
    w.master = _default_master();
    works->add_line(w, QStringLiteral("hours"));
    Q_EMIT notice(QStringLiteral("Работы нет в справочнике: впишите нормочасы или цену. Добавить её в "
                                            "справочник можно в Настройках."),
                             8000, true);
}

// Builds the list of works and parts that go with a work just added, leaving out what the order
// already has. Each option carries a complete RelatedChoice, so _add_related needs no second
// search.
void OrderEditor::_offer_related(const QString& work_name) {
    if (order.is_closed()) return;
    _load_suggestions_once();
    std::set<QString> have_works;
    for (const WorkLine& w : order.works) have_works.insert(trim(w.name).toLower());
    QStringList part_names;
    for (const PartLine& p : order.parts) part_names << p.name.toLower();
    // Parts are compared by containment, unlike works, which must match whole: "масло моторное"
    // counts as present when a line reads "масло моторное 5w-30". The separator keeps the end of
    // one name and the start of the next from forming a match.
    const QString have_parts = part_names.join(QStringLiteral(" | "));
    const std::vector<Item> items = storage.items();

    QList<std::pair<QString, QVariant>> options;
    for (const RelatedEntry& e : related_for(work_name)) {
        const Decimal qty = as_decimal(e.qty);
        RelatedChoice choice;
        choice.qty = qty;
        if (e.kind == W) {
            auto row = catalog.find(e.name.toLower());
            // A related work missing from the catalog has no hours to offer and is passed over.
            if (row == catalog.end()) continue;
            if (have_works.count(e.name.toLower())) continue;
            // Hours by rate by quantity: 0.5 hours at 2000, taken twice, makes 2000.
            const Decimal price = row->second.hours * order.hour_rate * qty;
            const QString times = qty == Decimal(1) ? QString() : QStringLiteral(" × ") + fmt_num(qty);
            choice.tag = W;
            choice.row = row->second;
            options.append({QStringLiteral("Работа: ") + row->second.name + times + QStringLiteral(" — ") +
                                fmt_num(row->second.hours) + QStringLiteral(" н/ч, ") + fmt_money(price) +
                                QStringLiteral(" ₽"),
                            QVariant::fromValue(choice)});
        } else {
            if (have_parts.contains(e.name.toLower())) continue;
            const std::vector<Item> found = find_items(e.name, items, &items_by_key);
            QString place;
            QString amount = fmt_num(qty) + QLatin1Char(' ') + e.unit;
            if (!found.empty()) {
                // The first candidate is taken without asking, unlike in _add_part; its name and
                // price are shown in the option, so the user sees which card it is.
                choice.item = found.front();
                place = QStringLiteral("со склада: ") + found.front().name + QStringLiteral(", ") +
                        fmt_money(found.front().sale_price) + QStringLiteral(" ₽");
                // 4,5 л of oil is no 4,5 cans: in a unit of its own the card is offered once, to be counted.
                if (!same_unit(e.unit, found.front().unit)) {
                    choice.qty = Decimal(1);
                    amount += QStringLiteral(" → 1 ") + found.front().unit + QStringLiteral(": проверьте количество");
                }
            } else {
                place = QStringLiteral("нет на складе — цену впишете в строке");
            }
            choice.tag = P;
            choice.name = e.name;
            choice.unit = e.unit;
            options.append({QStringLiteral("Запчасть: ") + e.name + QStringLiteral(" — ") + amount +
                                QStringLiteral(" (") + place + QLatin1Char(')'),
                            QVariant::fromValue(choice)});
        }
    }
    related->offer(work_name, options);
}

void OrderEditor::_add_related(const QVariantList& chosen) {
    for (const QVariant& v : chosen) {
        // A work is added from its catalog row, a part with a card goes through add_stock_item and
        // may join an existing line, and a part without one becomes a line outside the stock with
        // no price.
        const RelatedChoice c = v.value<RelatedChoice>();
        if (c.tag == W) {
            _add_catalog_work(c.row, c.qty);
        } else if (c.item) {
            add_stock_item(*c.item, c.qty);
        } else {
            PartLine p;
            p.name = c.name;
            p.qty = c.qty;
            p.unit = c.unit;
            parts->add_line(p);
        }
    }
    Q_EMIT notice(QStringLiteral("Добавлено строк: ") + QString::number(chosen.size()), 5000);
}

void OrderEditor::_pick_works() {
    const std::vector<CatalogEntry> rows = storage.catalog();
    CatalogPicker picker(CatalogPicker::picks_of(rows), order.hour_rate, this);
    if (dialogs->run(picker) != QDialog::Accepted) return;
    if (picker.chosen.empty()) return;
    // The chosen numbers are positions in rows, the same list the picker was built from, so rows
    // must not be read again in between.
    for (int i : picker.chosen) _add_catalog_work(rows[static_cast<std::size_t>(i)], Decimal(1));
    // Related items are offered once, for the last work chosen. The check for an empty choice
    // above is what makes back() valid.
    _offer_related(rows[static_cast<std::size_t>(picker.chosen.back())].name);
}

}  // namespace malvek::ui
