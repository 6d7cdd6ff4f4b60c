// Shortages of an order, and the write-off of its stock parts when it is closed.

#include "app/store/storage.h"

#include "app/base/money.h"
#include "app/store/stock_rows.h"
#include "app/base/text.h"

#include <unordered_map>

namespace malvek {

// Merges an order's part lines into one entry per card, in order of first appearance. The map
// holds each card's position, which is the same in out and totals; lines without a card or a name
// are skipped.
std::vector<OrderLinesEntry> _order_lines_by_item(const Order& order) {
    std::vector<OrderLinesEntry> out;
    std::vector<Decimal> totals;
    std::unordered_map<long long, size_t> at;
    for (const PartLine& p : order.parts) {
        if (!p.item_id || trim(p.name).isEmpty()) continue;
        auto [pos, fresh] = at.try_emplace(*p.item_id, out.size());
        if (fresh) {
            out.push_back(OrderLinesEntry{*p.item_id, Decimal(), Decimal()});
            totals.emplace_back();
        }
        out[pos->second].qty += as_decimal(p.qty);
        totals[pos->second] += p.total();
    }
    // The price is the average weighted by quantity: 1 piece for 100 and 3 for 240 in total give
    // 340 / 4 = 85. A zero quantity gets price 0 instead of a division by zero.
    for (size_t i = 0; i < out.size(); ++i)
        out[i].price = out[i].qty.is_zero() ? Decimal() : money(totals[i] / out[i].qty);
    return out;
}

std::vector<Shortage> Storage::shortages(const Order& order) const {
    const StockMap balances = stock();
    std::vector<Shortage> out;
    for (const auto& [item_id, need] : order.stock_needs()) {
        const auto b = balances.find(item_id);
        const Decimal have = b == balances.end() ? Decimal() : b->second;
        // A card without movements counts as 0, and a need equal to the stock is no shortage:
        // needing 5 with 3 in stock reports 2 missing.
        if (need > have) out.push_back(Shortage{get_item(item_id), need, have, need - have});
    }
    return out;
}

// Only works out the rows; write_off inserts them later with the date fixed here.
WriteOffPlan Storage::prepare_write_off(const Order& order) const {
    WriteOffPlan plan;
    plan.date = _now();
    // A quantity the journal cannot hold is refused in words before any price is worked out.
    for (const PartLine& p : order.parts)
        if (p.item_id && !trim(p.name).isEmpty()) _milli(as_decimal(p.qty));
    for (const OrderLinesEntry& e : _order_lines_by_item(order)) {
        WriteOffPlan::Row r;
        r.item_id = e.item_id;
        // Negative because a balance is the sum of qty_milli: 1.5 becomes -1500.
        r.qty_milli = -_milli(e.qty);
        r.price = e.price.to_string();
        // A card that is gone must not stop the closing: its parts are costed at 0.
        const std::optional<Item> card = get_item(e.item_id);
        r.cost = card ? card->purchase_price.to_string() : QStringLiteral("0");
        plan.rows.push_back(std::move(r));
    }
    return plan;
}

void Storage::write_off(const WriteOffPlan& plan, long long order_id) {
    if (plan.rows.empty()) return;
    Statement ins = prepare(
        "INSERT INTO movements (item_id, date, type, qty_milli, price, cost, order_id, doc, comment, batch) "
        "VALUES (?, ?, 'out', ?, ?, ?, ?, '', '', ?)");
    const QString batch = QStringLiteral("order:%1").arg(order_id);
    for (const WriteOffPlan::Row& r : plan.rows) {
        ins.bind_all(r.item_id, plan.date, r.qty_milli, r.price, r.cost, order_id, batch);
        ins.exec();
    }
}

// Deleting the rows is enough to return the parts to stock, since balances are summed from the
// journal. The type condition spares any other movements of the order.
void Storage::remove_write_off(long long order_id) {
    exec("DELETE FROM movements WHERE order_id = ? AND type = 'out'", order_id);
}

}  // namespace malvek
