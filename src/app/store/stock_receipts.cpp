// Receipts of goods, and matching and posting of imported supplier documents.

#include "app/store/storage.h"

#include "app/base/money.h"
#include "app/store/stock_rows.h"
#include "app/base/text.h"

#include <map>
#include <utility>

namespace malvek {

using namespace stock_detail;

namespace {

// Takes eight values: item, date, thousandths, price, cost, doc, comment, batch. order_id is NULL
// because a receipt belongs to no order.
constexpr const char* INSERT_IN =
    "INSERT INTO movements (item_id, date, type, qty_milli, price, cost, order_id, doc, comment, batch) "
    "VALUES (?, ?, 'in', ?, ?, ?, NULL, ?, ?, ?)";
constexpr const char* SET_PURCHASE = "UPDATE items SET purchase_price = ? WHERE id = ?";
// A sale price counts as unset while SQLite reads its text as the number 0.
constexpr const char* SET_SALE_IF_ZERO =
    "UPDATE items SET sale_price = ? WHERE id = ? AND CAST(sale_price AS REAL) = 0";

// The card a received line names must still be there: its receipt would count stock of nothing.
void set_purchase(Statement& purchase, const QString& price_text, long long item_id) {
    purchase.bind_all(price_text, item_id);
    purchase.exec();
    // SQLite counts a matched row as changed even when the new price equals the old one, so zero
    // means that no card has this id. The throw comes before the caller's commit.
    if (purchase.changes() == 0)
        throw RowMissing(QStringLiteral("Позиции склада с кодом %1 больше нет в базе: приход не проведён.").arg(item_id));
}

// The markup is a percentage added to the price: 200 with a markup of 25 gives 200 * 125 / 100 =
// 250.
Decimal with_markup(const Decimal& price, const Decimal& markup) {
    return money(price * (Decimal(100) + markup) / Decimal(100));
}

// The rule of match_item for one line, on the cards and the remembered articles (article to item id).
std::optional<ItemMatch> match_line(const MatchQuery& line, const StockCaches& cards, const QHash<QString, long long>& aliases) {
    using Card = StockCaches::Card;
    // The line's own article comes first, then its alternatives in their order. Empty forms are
    // left out because match_cards files cards without an article under the empty key, and such a
    // candidate would hit them.
    std::vector<QString> candidates;
    if (const QString n = _anorm(line.article); !n.isEmpty()) candidates.push_back(n);
    for (const QString& a : line.alts) {
        const QString n = _anorm(a);
        if (!n.isEmpty()) candidates.push_back(n);
    }

    // Every candidate is tried against the remembered articles before any is tried against the
    // cards' own, so a remembered alternative wins over a card that carries the line's main
    // article.
    for (const QString& c : candidates) {
        const auto alias = aliases.constFind(c);
        if (alias == aliases.constEnd()) continue;
        // An article remembered for a card that is gone points nowhere.
        if (const auto card = cards.by_id.constFind(*alias); card != cards.by_id.constEnd()) return ItemMatch{(*card)->item};
    }

    const QString& brand = line.brand;
    const QString brand_n = _anorm(brand);
    static const std::vector<const Card*> none;
    // Returns a reference either into the index or to the static empty list, so the result
    // outlives the call and a missing key adds nothing to the index.
    const auto listed = [](const QHash<QString, std::vector<const Card*>>& index, const QString& key) -> const auto& {
        const auto it = index.constFind(key);
        return it == index.constEnd() ? none : *it;
    };
    for (const QString& c : candidates) {
        std::vector<const Card*> hits = listed(cards.by_article, c);
        // The brand only chooses among several cards with one article. If none of them has it, all
        // stay in the running, and a single hit is taken whatever its brand.
        if (hits.size() > 1 && !brand.isEmpty()) {
            std::vector<const Card*> same_brand;
            for (const Card* h : hits)
                if (h->brand == brand_n) same_brand.push_back(h);
            if (!same_brand.empty()) hits = std::move(same_brand);
        }
        if (hits.empty()) continue;
        // A card in use goes before an archived one; if all hits are archived, the first in the
        // cards' order is taken.
        for (const Card* h : hits)
            if (!h->item.archived) return ItemMatch{h->item};
        return ItemMatch{hits.front()->item};
    }

    if (trim(line.name).isEmpty()) return std::nullopt;
    // A card whose article the line's contradicts holds other goods of the same name (a filter
    // W 712/75 is not the card W712/95): the name finds only where one of them has no article.
    const QString article_n = _anorm(line.article);
    const Card* found = nullptr;
    for (const Card* card : listed(cards.by_name, _anorm(line.name))) {
        // A brand missing on either side contradicts nothing; two brands are compared in their
        // normal forms.
        if (!(brand.isEmpty() || card->item.brand.isEmpty() || card->brand == brand_n)) continue;
        if (!article_n.isEmpty() && !card->article.isEmpty() && card->article != article_n) continue;
        // A second fitting card makes the name ambiguous, so the line stays unmatched rather than
        // landing on an arbitrary card. Archived cards count here too.
        if (found) return std::nullopt;
        found = card;
    }
    // The flag marks a match found by name alone; matches by article leave it at its default.
    if (found) return ItemMatch{found->item, true};
    return std::nullopt;
}

}  // namespace

// Posts all lines under one date and one batch id, and commits only after the last, so a line that
// throws keeps the commit from being reached. An empty stamp means the current time.
void Storage::receipt(const std::vector<ReceiptLine>& lines, const QString& doc, const QString& comment,
                      const Decimal& markup_percent, const QString& stamp) {
    const QString now = stamp.isEmpty() ? _now() : stamp;
    const Decimal markup = as_decimal(markup_percent);
    const QString batch = _batch_id();
    const QString doc_t = trim(doc);
    const QString comment_t = trim(comment);

    WriteScope scope = write_scope();
    Statement ins = prepare(INSERT_IN);
    Statement purchase = prepare(SET_PURCHASE);
    Statement sale = prepare(SET_SALE_IF_ZERO);
    for (const ReceiptLine& line : lines) {
        const Decimal price = as_decimal(line.price);
        const QString price_text = money(price).to_string();
        ins.bind_all(line.item_id, now, _milli(as_decimal(line.qty)), price_text, price_text, doc_t, comment_t, batch);
        ins.exec();
        // A line with no price adds its quantity but leaves the card's prices alone. Otherwise the
        // purchase price is overwritten and the sale price only filled in: at 100 with a markup of
        // 30, a card with sale price 0 gets 130, while one at 150 keeps 150.
        if (price > Decimal()) {
            set_purchase(purchase, price_text, line.item_id);
            sale.bind_all(with_markup(price, markup).to_string(), line.item_id);
            sale.exec();
        }
    }
    scope.commit();
}

// ---- imported documents ----

std::optional<Item> Storage::match_item(const QString& article, const std::vector<QString>& alts,
                                        const QString& name, const QString& brand) const {
    std::optional<ItemMatch> found = match_items({{article, alts, name, brand}}).front();
    if (!found) return std::nullopt;
    return std::move(found->item);
}

// Gives one result per line in the order of the lines, with no value where nothing matched;
// match_item relies on this when it takes the front of a one-line query.
std::vector<std::optional<ItemMatch>> Storage::match_items(const std::vector<MatchQuery>& lines) const {
    const StockCaches& cards = match_cards();
    // The remembered articles read at once, not one look-up (and one lock of the file) per line.
    QHash<QString, long long> aliases;
    Statement st = prepare("SELECT alias, item_id FROM item_aliases");
    while (st.step()) aliases.insert(st.text(0), st.int64(1));
    std::vector<std::optional<ItemMatch>> out;
    out.reserve(lines.size());
    for (const MatchQuery& line : lines) out.push_back(match_line(line, cards, aliases));
    return out;
}

StockCaches& Storage::match_cards() const {
    StockCaches& cache = stock_caches();
    if (cache.cards_valid) return cache;
    // Read once per change of the cards, not once per document line.
    cache.cards.clear();
    cache.by_id.clear();
    cache.by_article.clear();
    cache.by_name.clear();
    // The normal forms are taken before the item is moved into the card, since the move may empty
    // its texts.
    for (Item& it : items(true)) {
        StockCaches::Card card;
        card.article = _anorm(it.article);
        card.brand = _anorm(it.brand);
        card.name = _anorm(it.name);
        card.item = std::move(it);
        cache.cards.push_back(std::move(card));
    }
    // The indexes hold pointers into cache.cards, so they are built only when the vector is
    // complete: a later push_back could reallocate it and leave them dangling.
    for (const StockCaches::Card& card : cache.cards) {
        cache.by_id.insert(*card.item.id, &card);
        cache.by_article[card.article].push_back(&card);
        cache.by_name[card.name].push_back(&card);
    }
    // Set last, so a read that throws halfway leaves the cache invalid and the next call rebuilds
    // it.
    cache.cards_valid = true;
    return cache;
}

// Finds receipts by the trimmed reference, the form in which both receipt and post_import store
// it. An empty one is never reported as imported, because receipts without a document share the
// empty text.
bool Storage::doc_imported(const QString& doc_ref) const {
    const QString ref = trim(doc_ref);
    if (ref.isEmpty()) return false;
    Statement st = prepare("SELECT 1 FROM movements WHERE type = 'in' AND doc = ? LIMIT 1");
    st.bind(1, ref);
    return st.step();
}

PostingResult Storage::post_import(const std::vector<PostingRow>& rows, const QString& doc, const QString& comment,
                                   const Decimal& markup_in) {
    const QString now = _now();
    const Decimal markup = as_decimal(markup_in);
    // Cards created in this call, by normal article and name. Two rows for the same new goods
    // share one card, made from the first row's brand, unit and price, and each still adds its own
    // movement.
    std::map<std::pair<QString, QString>, long long> made;
    PostingResult result;
    const QString batch = _batch_id();
    const auto missing = [](const char* what) {
        return Error(QStringLiteral("В строке документа нет значения «%1»").arg(QString::fromUtf8(what)));
    };

    WriteScope scope = write_scope();
    Statement ins = prepare(INSERT_IN);
    Statement purchase = prepare(SET_PURCHASE);
    Statement sale = prepare(SET_SALE_IF_ZERO);
    Statement alias = prepare("INSERT OR REPLACE INTO item_aliases VALUES (?, ?)");
    for (const PostingRow& row : rows) {
        long long item_id = 0;
        if (row.item_id) {
            item_id = *row.item_id;
        } else {
            if (!row.name) throw missing("name");
            if (!row.article) throw missing("article");
            const std::pair<QString, QString> key{_anorm(*row.article), _anorm(*row.name)};
            if (const auto m = made.find(key); m != made.end()) {
                item_id = m->second;
            } else {
                if (!row.price) throw missing("price");
                const Decimal price = money(as_decimal(*row.price));
                const QString kind = row.kind && !row.kind->isEmpty() ? *row.kind : QStringLiteral("part");
                const QString unit = trim(row.unit && !row.unit->isEmpty() ? *row.unit : QStringLiteral("шт"));
                exec("INSERT INTO items (kind, name, article, brand, unit, purchase_price, sale_price, min_qty, "
                     "note, archived) VALUES (?, ?, ?, ?, ?, ?, ?, '0', '', 0)",
                     kind, trim(*row.name), trim(*row.article), trim(row.brand), unit, price.to_string(),
                     with_markup(price, markup).to_string());
                // Read straight after the insert, before the alias and movement inserts below
                // change the connection's last row id.
                item_id = last_insert_id();
                made.emplace(key, item_id);
                ++result.new_items;
            }
        }
        // Remembers the supplier's articles in the normal form that match_line looks up. The alias
        // is the table's primary key, so posting it again for another card moves it there.
        for (const QString& a : row.aliases) {
            const QString n = _anorm(a);
            if (n.isEmpty()) continue;
            alias.bind_all(n, item_id);
            alias.exec();
        }
        if (!row.qty) throw missing("qty");
        // Checked here as well because a row with a known card, or one that reuses a new card, has
        // skipped the check above.
        if (!row.price) throw missing("price");
        const Decimal price = money(as_decimal(*row.price));
        const QString price_text = price.to_string();
        ins.bind_all(item_id, now, _milli(as_decimal(*row.qty)), price_text, price_text, trim(doc), trim(comment), batch);
        ins.exec();
        if (price > Decimal()) {
            set_purchase(purchase, price_text, item_id);
            sale.bind_all(with_markup(price, markup).to_string(), item_id);
            sale.exec();
        }
        ++result.lines;
    }
    scope.commit();
    return result;
}

}  // namespace malvek
