/*
 * Checks how closing, reopening and deleting an order move stock, through both the Storage calls
 * and the raw movements table. Closing first compares the order's needs with the stock and returns
 * any shortages without changing anything; otherwise it saves the order and writes one "out" row
 * per item. Reopening removes those rows and lets the order reserve its parts again, and deleting
 * a closed order removes them too. Quantities sit in the table as whole thousandths, negative for
 * goods going out.
 */
#include "stock_fixture.h"

#include "app/base/errors.h"
#include "support/storage_probe.h"

using namespace malvek;
using malvek::test::StockTest;

namespace {

// "-" marks an item absent from the map, so it cannot be mistaken for a balance of "0".
QString text_of(const StockMap& m, long long id) {
    const auto it = m.find(id);
    return it == m.end() ? QStringLiteral("-") : it->second.to_string();
}

}  // namespace

using StockClosing = StockTest;

TEST_F(StockClosing, ShortagesCompareWithStockAlone) {
    const long long a = card(QStringLiteral("A"));
    const long long b = card(QStringLiteral("B"));
    s().add_movement(a, QStringLiteral("initial"), as_decimal("2"));
    s().add_movement(b, QStringLiteral("initial"), as_decimal("0.5"));
    Order other;  // an open order holding the same parts does not matter
    // This order reserves all 2 of A, yet the same 2 are still free of shortage for the order
    // below.
    other.parts.push_back(part(QStringLiteral("A"), a, "2", "1"));
    s().save_order(other);

    Order o;
    o.parts.push_back(part(QStringLiteral("A"), a, "1", "1"));
    o.parts.push_back(part(QStringLiteral("A"), a, "1", "1"));
    o.parts.push_back(part(QStringLiteral(" "), b, "100", "1"));  // blank name: never counts
    // The two A lines add up to 1 + 1 = 2, exactly the stock, and an exact match is no shortage.
    EXPECT_TRUE(s().shortages(o).empty());
    // One thousandth more makes the need 2.001 against 2, so the lack is 0.001.
    o.parts.push_back(part(QStringLiteral("A"), a, "0.001", "1"));
    o.parts.push_back(part(QStringLiteral("B"), b, "2", "1"));
    o.parts.push_back(part(QStringLiteral("Нет карточки"), 999, "1", "1"));
    const std::vector<Shortage> sh = s().shortages(o);
    ASSERT_EQ(sh.size(), 3u);
    EXPECT_EQ(sh[0].item->id, a);
    EXPECT_EQ(sh[0].need.to_string(), QStringLiteral("2.001"));
    EXPECT_EQ(sh[0].have.to_string(), QStringLiteral("2"));
    EXPECT_EQ(sh[0].lack.to_string(), QStringLiteral("0.001"));
    EXPECT_EQ(sh[1].have.to_string(), QStringLiteral("0.5"));
    EXPECT_EQ(sh[1].lack.to_string(), QStringLiteral("1.5"));
    // An id without a card is still reported, with no item and a stock of 0, so callers must check
    // item before using it.
    EXPECT_FALSE(sh[2].item.has_value());
    EXPECT_EQ(sh[2].have.to_string(), QStringLiteral("0"));

    const long long before = count("SELECT COUNT(*) FROM movements");
    // The returned shortages are the refusal: the order stays open and unsaved, and the journal
    // gains no row.
    EXPECT_EQ(s().close_order(o, QStringLiteral("01.01.2025")).size(), 3u);
    EXPECT_EQ(o.status, QStringLiteral("open"));
    EXPECT_FALSE(o.db_id.has_value());
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), before);
}

// Lines are grouped by item in order of first appearance, and the price is the total sum over the
// total quantity. For item 7 that is (2 × 450 + 1 × 480) / 3 = 460.00; for item 8, 300.02 / 3 =
// 100.0067, rounded to 100.01. A zero quantity gives price 0 instead of a division by zero.
TEST_F(StockClosing, AveragePricePerItem) {
    Order o;
    o.parts.push_back(part(QStringLiteral("A"), 7, "2", "450.00"));
    o.parts.push_back(part(QStringLiteral("B"), 8, "1", "100.00"));
    o.parts.push_back(part(QStringLiteral("A"), 7, "1", "480.00"));
    o.parts.push_back(part(QStringLiteral("B"), 8, "2", "100.01"));
    o.parts.push_back(part(QStringLiteral("C"), 9, "0.000", "5"));
    o.parts.push_back(part(QStringLiteral("Своя"), 0, "1", "5"));  // id 0 is a real id
    PartLine own = part(QStringLiteral("Без склада"), 0, "1", "5");
    // A line without an id is the one left out, which is why four entries come back; id 0 must not
    // be treated as "no id".
    own.item_id.reset();
    o.parts.push_back(own);
    const std::vector<OrderLinesEntry> lines = _order_lines_by_item(o);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].item_id, 7);
    EXPECT_EQ(lines[0].qty.to_string(), QStringLiteral("3"));
    EXPECT_EQ(lines[0].price.to_string(), QStringLiteral("460.00"));
    EXPECT_EQ(lines[1].price.to_string(), QStringLiteral("100.01"));
    EXPECT_EQ(lines[2].price.to_string(), QStringLiteral("0"));
    EXPECT_EQ(lines[3].item_id, 0);
}

TEST_F(StockClosing, WriteOffAndItsReturn) {
    const long long a = card(QStringLiteral("A"), {}, "90.00");
    const long long b = card(QStringLiteral("B"), {}, "1.10", "0", true);  // archived: written off all the same
    const long long c = card(QStringLiteral("C"));
    s().add_movement(a, QStringLiteral("initial"), as_decimal("5"));
    s().add_movement(b, QStringLiteral("initial"), as_decimal("1"));
    const StockMap before = s().stock();

    Order o;  // never saved
    o.client = QStringLiteral("Анна");
    o.parts.push_back(part(QStringLiteral("A"), a, "1", "100.00"));
    o.parts.push_back(part(QStringLiteral("A"), a, "2", "100.01"));
    // Half a thousandth rounds away from zero to 1 milli. The line's sum 0.0005 × 10 = 0.005
    // becomes 0.01 before the division, and 0.01 / 0.0005 gives the 20.00 expected below.
    o.parts.push_back(part(QStringLiteral("B"), b, "0.0005", "10"));
    o.parts.push_back(part(QStringLiteral("C"), c, "0", "10"));
    // Closing saves an order that has no db_id yet, since the rows need that id for order_id and
    // batch.
    ASSERT_TRUE(s().close_order(o, QStringLiteral("05.03.2025")).empty());
    ASSERT_TRUE(o.db_id.has_value());
    EXPECT_EQ(o.status, QStringLiteral("closed"));

    // The cost is copied into the row at closing, so the rows read below must still say 90.00.
    Item changed = *s().get_item(a);  // a later price change leaves the rows alone
    changed.purchase_price = as_decimal("999");
    s().save_item(changed);

    Statement st(raw(s()).db(),
                 "SELECT item_id, type, qty_milli, price, cost, order_id, doc, comment, batch, date FROM movements "
                 "WHERE type = 'out' ORDER BY id");
    // The two A lines become one row of -3000 at 300.02 / 3 = 100.01, and the zero quantity of C
    // still gets a row of its own.
    const struct {
        long long item;
        long long milli;
        const char* price;
        const char* cost;
    } want[] = {{a, -3000, "100.01", "90.00"}, {b, -1, "20.00", "1.10"}, {c, 0, "0", "0"}};
    QString date;
    for (const auto& w : want) {
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.int64(0), w.item);
        EXPECT_EQ(st.int64(2), w.milli);
        EXPECT_EQ(st.text(3), QString::fromUtf8(w.price));
        EXPECT_EQ(st.text(4), QString::fromUtf8(w.cost));
        EXPECT_EQ(st.int64(5), *o.db_id);
        EXPECT_EQ(st.text(6), QString(""));
        EXPECT_EQ(st.text(7), QString(""));
        EXPECT_EQ(st.text(8), QStringLiteral("order:%1").arg(*o.db_id));
        // The first row's date is the reference for the others, so this checks that one closing
        // shares one date, not which date it is.
        if (date.isEmpty()) date = st.text(9);
        EXPECT_EQ(st.text(9), date);
    }
    EXPECT_FALSE(st.step());
    EXPECT_TRUE(s().reserves().empty());

    s().reopen_order(o);
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements WHERE type = 'out'"), 0);
    const StockMap after = s().stock();
    EXPECT_EQ(text_of(after, a), text_of(before, a));
    EXPECT_EQ(text_of(after, b), text_of(before, b));
    // Open again, the order reserves its 1 + 2 = 3 of A.
    EXPECT_EQ(text_of(s().reserves(), a), QStringLiteral("3"));

    ASSERT_TRUE(s().close_order(o, QStringLiteral("06.03.2025")).empty());
    // A second closing takes the cost afresh from the card, now 999.
    EXPECT_EQ(scalar("SELECT cost FROM movements WHERE type = 'out' AND item_id = ?", a), QStringLiteral("999"));
    s().delete_order(*o.db_id);
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements WHERE type = 'out'"), 0);
    EXPECT_EQ(text_of(s().stock(), a), text_of(before, a));
}

TEST_F(StockClosing, OldOutRowsWithoutBatchGoOnReopenAndOpenDeletesKeepTheJournal) {
    const long long a = card(QStringLiteral("A"));
    s().add_movement(a, QStringLiteral("initial"), as_decimal("5"));
    Order o;
    o.parts.push_back(part(QStringLiteral("A"), a, "1", "1"));
    ASSERT_TRUE(s().close_order(o, QStringLiteral("05.03.2025")).empty());
    // With the batch emptied, reopening has to recognise the rows by something other than
    // "order:<id>".
    raw(s()).exec("UPDATE movements SET batch = '' WHERE type = 'out'");
    raw(s()).commit();
    s().reopen_order(o);
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements WHERE type = 'out'"), 0);
    s().delete_order(*o.db_id);  // open: nothing of the journal goes
    // The one row left is the initial receipt.
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), 1);
}

// Quantities of 0 and -1 need no stock, so closing goes through although neither card exists. A
// return of 1 is booked as +1000 milli, and its price stays positive because -100 / -1 = 100.00.
TEST_F(StockClosing, MissingCardIsWrittenOffAtCostZero) {
    Order o;
    o.parts.push_back(part(QStringLiteral("Пропавшая"), 555, "0", "100"));
    o.parts.push_back(part(QStringLiteral("Возврат"), 556, "-1", "100"));
    ASSERT_TRUE(s().close_order(o, QStringLiteral("05.03.2025")).empty());
    EXPECT_EQ(scalar("SELECT cost FROM movements WHERE item_id = 555"), QStringLiteral("0"));
    EXPECT_EQ(scalar("SELECT qty_milli FROM movements WHERE item_id = 556"), QStringLiteral("1000"));
    EXPECT_EQ(scalar("SELECT price FROM movements WHERE item_id = 556"), QStringLiteral("100.00"));
}

TEST_F(StockClosing, UnholdableQuantityRefusesTheClosingAndChangesNothing) {
    // Negative quantities cause no shortage, so they get as far as the conversion to milli. There
    // even -1e17 becomes -1e20, beyond 64 bits, and the error must leave neither a saved order nor
    // a movement.
    for (const char* qty : {"-1e30", "-1e17"}) {
        Order o;
        o.parts.push_back(part(QStringLiteral("Много"), 1, qty, "1"));
        EXPECT_THROW(s().close_order(o, QStringLiteral("05.03.2025")), UserError) << qty;
        EXPECT_EQ(o.status, QStringLiteral("open"));
        EXPECT_FALSE(o.db_id.has_value());
        EXPECT_EQ(count("SELECT COUNT(*) FROM orders"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), 0);
    }
}

// The id is a JSON string here and stays one after saving. Needs, reserves and the write-off must
// all ignore it alike: if one of them read it as a number, reserved and written-off quantities
// would disagree.
TEST_F(StockClosing, AnIdStoredAsTextNamesNoCardForNeedsReservesOrTheWriteOff) {
    const long long a = card(QStringLiteral("A"));
    s().add_movement(a, QStringLiteral("initial"), as_decimal("5"));
    Order o = Order::from_json(QStringLiteral(R"({"parts": [{"name": "A", "qty": "2", "item_id": "%1"}]})").arg(a));
    ASSERT_EQ(o.parts.size(), 1u);
    EXPECT_TRUE(o.stock_needs().empty());
    s().save_order(o);
    EXPECT_EQ(scalar("SELECT json_type(data, '$.parts[0].item_id') FROM orders"), QStringLiteral("text"));
    EXPECT_EQ(s().reserves().count(a), 0u);
    EXPECT_TRUE(s().close_order(o, QStringLiteral("01.01.2025")).empty());
    EXPECT_EQ(o.status, QStringLiteral("closed"));
    EXPECT_EQ(text_of(s().stock(), a), QStringLiteral("5"));
}
