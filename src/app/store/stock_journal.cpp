// The movement journal: single movements, balances, an item's history, documents, stock value.

#include "app/store/storage.h"

#include "app/base/money.h"
#include "app/store/stock_rows.h"
#include "app/base/text.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>

namespace malvek {

using namespace stock_detail;

namespace {

// Compares against the limit less b, because adding first would be the very overflow being tested
// for, which is undefined for signed numbers. With a one below the maximum and b = 2, a is greater
// than the maximum less 2, so it reports true.
bool add_overflows(long long a, long long b) {
    return b > 0 ? a > std::numeric_limits<long long>::max() - b : a < std::numeric_limits<long long>::min() - b;
}

// Every item's balance added row by row without a bound: for a journal whose sums SQLite cannot
// give (rows written before quantities were bounded).
StockMap exact_balances(Statement st) {
    std::map<long long, Decimal::Coef> sums;
    while (st.step()) sums[st.int64(0)] += st.int64(1);
    StockMap out;
    // The sign is passed apart from the size, which is why the sum goes in as an absolute value.
    for (auto& [item, milli] : sums) out.emplace(item, qty_of_milli(boost::multiprecision::abs(milli), milli < 0));
    return out;
}

}  // namespace

// Records one movement tied to no order. The card's purchase price of this moment is copied into
// cost, so a later change of the card does not alter the row.
void Storage::add_movement(long long item_id, const QString& type_, const Decimal& qty, const Decimal& price,
                           const QString& doc, const QString& comment) {
    const std::optional<Item> item = get_item(item_id);
    if (!item) throw Error(QStringLiteral("Нет позиции склада с кодом %1").arg(item_id));
    long long milli = 0;
    if (type_ == QLatin1String("inventory")) {
        // A count sets the balance, whatever the journal held before: the count is what is bounded.
        const StockMap balances = stock();
        const auto b = balances.find(item_id);
        // Called for its bound alone; the result is dropped. For a count, qty is the difference
        // from the balance: with 5 in stock and qty -2 the number checked is 3.
        _milli((b == balances.end() ? Decimal() : b->second) + as_decimal(qty));
        // The difference itself is not bounded, since it may have to cancel a balance that is far
        // out of range.
        milli = _milli_unbounded(as_decimal(qty));
    } else {
        milli = _milli(as_decimal(qty));
    }
    WriteScope scope = write_scope();
    exec("INSERT INTO movements (item_id, date, type, qty_milli, price, cost, order_id, doc, comment, batch) "
         "VALUES (?, ?, ?, ?, ?, ?, NULL, ?, ?, ?)",
         item_id, _now(), type_, milli, as_decimal(price).to_string(), item->purchase_price.to_string(), trim(doc),
         trim(comment), _batch_id());
    scope.commit();
}

// Tries the cheapest way first: add the newly inserted rows to the kept balances, else return
// those balances as they are, else sum the whole journal. An item without movements is absent from
// the result, and callers take that as zero.
StockMap Storage::stock() const {
    StockCaches& c = stock_caches();
    // Inside a transaction the rows added may yet be rolled back, which no hook reports.
    if (c.balances_valid && !c.fresh_movements.empty() && !in_transaction()) {
        std::vector<long long> ids = std::move(c.fresh_movements);
        // A moved-from vector has no promised content, and the test after this block needs it to
        // be empty.
        c.fresh_movements.clear();
        std::sort(ids.begin(), ids.end());
        // An id can be listed twice when its first row was rolled back and the number was used
        // again; counting it twice would double the quantity.
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        Statement row = prepare("SELECT item_id, qty_milli FROM movements WHERE id = ?");
        for (const long long id : ids) {
            row.bind(1, id);
            // No row means the insert was rolled back, so there is nothing to add.
            if (row.step()) {
                const long long item = row.int64(0);
                // An item seen for the first time starts here at 0.
                long long& milli = c.balances_milli[item];
                if (add_overflows(milli, row.int64(1))) {
                    c.drop_balances();  // summed afresh below, exactly
                    break;
                }
                milli += row.int64(1);
                c.balances[item] = qty_of_milli(milli);
            }
            // SQLite refuses a new binding on a statement that has been stepped and not reset.
            row.reset();
        }
    }
    // Rows still waiting here mean a transaction is open; the kept balances lack them, so the
    // journal is summed instead.
    if (c.balances_valid && c.fresh_movements.empty()) return c.balances;
    StockMap out;
    std::unordered_map<long long, long long> milli;
    try {
        Statement st = prepare("SELECT item_id, SUM(qty_milli) FROM movements GROUP BY item_id");
        while (st.step()) {
            milli.emplace(st.int64(0), st.int64(1));
            out.emplace(st.int64(0), qty_of_milli(st.int64(1)));
        }
    } catch (const DbError& e) {
        // SUM's "integer overflow": the sums are right, only not kept, so the next call looks again.
        if (e.code() != SQLITE_ERROR) throw;
        return exact_balances(prepare("SELECT item_id, qty_milli FROM movements"));
    }
    // Sums read inside a transaction may include rows that are rolled back later, so they are
    // returned but not kept.
    if (!in_transaction()) {
        c.drop_balances();
        c.balances = out;
        c.balances_milli = std::move(milli);
        c.balances_valid = true;
    }
    return out;
}

// Picks from the kept balances when there are any, and otherwise sums only the items asked for,
// without filling the cache. An id given twice still gives one entry.
StockMap Storage::stock_of(const std::vector<long long>& item_ids) const {
    StockMap out;
    if (stock_caches().balances_valid) {
        const StockMap all = stock();
        for (long long id : item_ids)
            if (const auto it = all.find(id); it != all.end()) out.emplace(id, it->second);
        return out;
    }
    Statement st = prepare("SELECT SUM(qty_milli) FROM movements WHERE item_id = ?");
    for (long long id : item_ids) {
        st.bind(1, id);
        // SUM over no rows yields one row holding NULL, so this test leaves out an item without
        // movements, just as stock() does.
        if (st.step() && !st.is_null(0)) out.emplace(id, qty_of_milli(st.int64(0)));
        st.reset();
    }
    return out;
}

// Newest first, by id. The left join keeps movements that belong to no order or whose order is
// gone; their order number is empty.
std::vector<Movement> Storage::movements(long long item_id) const {
    Statement st = prepare(
        "SELECT m.id, m.date, m.type, m.qty_milli, m.price, m.order_id, o.number AS order_number, m.doc, m.comment, "
        "m.batch FROM movements m LEFT JOIN orders o ON o.id = m.order_id WHERE m.item_id = ? ORDER BY m.id DESC");
    st.bind(1, item_id);
    std::vector<Movement> out;
    while (st.step()) {
        Movement m;
        m.id = st.int64(0);
        m.date = st.text(1);
        m.type = st.text(2);
        m.qty = qty_of_milli(st.int64(3));
        m.price = as_decimal(st.text(4));
        m.order_id = st.opt_int64(5);
        m.order_number = st.opt_int64(6);
        m.doc = st.text(7);
        m.comment = st.text(8);
        m.batch = st.text(9);
        out.push_back(std::move(m));
    }
    return out;
}

// Starts from any one movement and gathers all lines entered with it. Rows sharing a batch belong
// together; a row without one is matched by equal type, document, date and order.
MovementDocument Storage::movement_document(long long movement_id) const {
    Statement row = prepare("SELECT type, date, doc, comment, order_id, batch FROM movements WHERE id = ?");
    row.bind(1, movement_id);
    if (!row.step()) throw Error(QStringLiteral("Нет движения склада с номером %1").arg(movement_id));
    MovementDocument d;
    d.type = row.text(0);
    d.date = row.text(1);
    d.doc = row.text(2);
    d.comment = row.text(3);
    d.order_id = row.opt_int64(4);
    const QString batch = row.text(5);

    Statement st = batch.isEmpty()
                       ? prepare("SELECT item_id, qty_milli, price FROM movements WHERE batch = '' AND type = ? "
                                 "AND doc = ? AND date = ? AND IFNULL(order_id, 0) = ? ORDER BY id")
                       : prepare("SELECT item_id, qty_milli, price FROM movements WHERE batch = ? ORDER BY id");
    if (batch.isEmpty())
        st.bind_all(d.type, d.doc, d.date, d.order_id.value_or(0));
    else
        st.bind(1, batch);

    // Each card is read once, however many lines name it. A card that no longer exists is
    // remembered as empty, and its lines are still listed.
    std::unordered_map<long long, std::optional<Item>> cards;
    Decimal total;
    while (st.step()) {
        const long long item_id = st.int64(0);
        auto card = cards.find(item_id);
        if (card == cards.end()) card = cards.emplace(item_id, get_item(item_id)).first;
        MovementLine line;
        line.item = card->second;
        line.qty = qty_of_milli(st.int64(1));
        line.price = as_decimal(st.text(2));
        // Outgoing quantities are negative, so the sign is dropped: -2 at 150 gives 300. Each line
        // is rounded before it is added, so the total agrees with the line sums.
        line.sum = money(line.qty.copy_abs() * line.price);
        total += line.sum;
        d.lines.push_back(std::move(line));
    }
    d.total = money(total);
    return d;
}

// Values the stock at the cards' present purchase prices, not at the prices in the journal.
// Archived cards count, and a negative balance lowers the result. Unlike a document's total it is
// rounded only once, at the end.
Decimal Storage::stock_value() const {
    const StockMap balances = stock();
    Decimal sum;
    for (const Item& it : items(true)) {
        const auto b = balances.find(*it.id);
        if (b == balances.end()) continue;
        sum += b->second * it.purchase_price;
    }
    return money(sum);
}

}  // namespace malvek
