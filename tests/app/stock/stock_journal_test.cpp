/*
 * Checks the journal of stock movements and what is computed from it: balances, stock value,
 * history and the documents that movements are grouped into. Quantities are stored as whole
 * thousandths in qty_milli, and a balance is the sum of a card's rows. The storage keeps the
 * balances between calls, so many cases change the journal by another route, such as a rollback, a
 * second connection or raw SQL, and then ask again. Documents are asked for by the id of one
 * movement and return the lines that belong with it. The last case takes quantities to the 64-bit
 * limit.
 */
#include "stock_fixture.h"

#include "app/base/errors.h"
#include "support/storage_probe.h"

using namespace malvek;
using malvek::test::StockTest;

using StockJournal = StockTest;

// Each call makes a batch of its own, so two write-offs in a row do not merge into one document.
// The document text and the comment are trimmed on the way in.
TEST_F(StockJournal, SingleMovementIsItsOwnDocument) {
    const long long id = card(QStringLiteral("Колодки"), {}, "120.00");
    s().add_movement(id, QStringLiteral("writeoff"), as_decimal("-2"), Decimal(0), QStringLiteral("  акт 5 "),
                     QStringLiteral(" брак "));
    s().add_movement(id, QStringLiteral("writeoff"), as_decimal("-1"));
    Statement st(raw(s()).db(), "SELECT qty_milli, price, cost, order_id, doc, comment, batch, date FROM movements ORDER BY id");
    ASSERT_TRUE(st.step());
    // -2 pieces are stored as -2000 thousandths.
    EXPECT_EQ(st.int64(0), -2000);
    EXPECT_EQ(st.text(1), QStringLiteral("0"));
    // The cost is taken from the card's purchase price, while the price stays the 0 that was
    // passed.
    EXPECT_EQ(st.text(2), QStringLiteral("120.00"));
    EXPECT_TRUE(st.is_null(3));
    EXPECT_EQ(st.text(4), QStringLiteral("акт 5"));
    EXPECT_EQ(st.text(5), QStringLiteral("брак"));
    const QString batch1 = st.text(6);
    EXPECT_EQ(batch1.size(), 32);
    ASSERT_TRUE(st.step());
    EXPECT_NE(st.text(6), batch1);

    const std::vector<Movement> rows = s().movements(id);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_GT(rows[0].id, rows[1].id);  // newest first
    // The rows come newest first, so index 1 is the first write-off, the one with a document text.
    const MovementDocument doc = s().movement_document(rows[1].id);
    ASSERT_EQ(doc.lines.size(), 1u);
    EXPECT_EQ(doc.lines[0].qty.to_string(), QStringLiteral("-2"));
    EXPECT_EQ(doc.doc, QStringLiteral("акт 5"));
    // The total is made from the price and not from the cost: 2 at price 0 is 0.00, where the cost
    // would have given 240.00.
    EXPECT_EQ(doc.total.to_string(), QStringLiteral("0.00"));
}

TEST_F(StockJournal, MovementOfAMissingCardWritesNothing) {
    EXPECT_THROW(s().add_movement(404, QStringLiteral("initial"), as_decimal("1")), Error);
    const long long id = card(QStringLiteral("Лампа"));
    // The card exists here, so it is the infinite quantity alone that is refused. Neither refusal
    // may leave a row behind.
    EXPECT_THROW(s().add_movement(id, QStringLiteral("inventory"), as_decimal("inf")), UserError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), 0);
    EXPECT_THROW(s().movement_document(12345), Error);
}

// The value is the balance times the purchase price, summed over the cards, and a negative balance
// takes away from it: 3 × 100 − 1 × 50 + 0 × 10 = 250.00.
TEST_F(StockJournal, BalancesAndValue) {
    const long long a = card(QStringLiteral("A"), {}, "100.00");
    const long long b = card(QStringLiteral("B"), {}, "50.00");
    const long long c = card(QStringLiteral("C"));
    const long long z = card(QStringLiteral("Z"), {}, "10.00", "0", true);  // archived counts
    EXPECT_EQ(s().stock_value().to_string(), QStringLiteral("0.00"));
    s().add_movement(a, QStringLiteral("initial"), as_decimal("2"));
    s().add_movement(a, QStringLiteral("writeoff"), as_decimal("-0.5"));
    // An inventory row holds a difference that is added like any other row and does not replace
    // the balance: 2 − 0.5 + 1.5 = 3.
    s().add_movement(a, QStringLiteral("inventory"), as_decimal("1.5"));
    s().add_movement(b, QStringLiteral("writeoff"), as_decimal("-1"));
    s().add_movement(z, QStringLiteral("initial"), as_decimal("1"));
    s().add_movement(z, QStringLiteral("writeoff"), as_decimal("-1"));
    const StockMap m = s().stock();
    EXPECT_EQ(stock_of(m, a).to_string(), QStringLiteral("3"));
    EXPECT_EQ(stock_of(m, b).to_string(), QStringLiteral("-1"));
    EXPECT_EQ(stock_of(m, z).to_string(), QStringLiteral("0"));
    // A card that was never moved has no entry in the map, while one whose rows cancel out has an
    // entry of zero. stock_of is the way to read a balance without minding the difference.
    EXPECT_EQ(m.count(c), 0u);
    EXPECT_EQ(s().stock_value().to_string(), QStringLiteral("250.00"));
    // 0.333 × 10.00 adds 3.33 to the 250.00, which also shows that an archived card counts towards
    // the value.
    s().add_movement(z, QStringLiteral("initial"), as_decimal("0.333"));
    EXPECT_EQ(s().stock_value().to_string(), QStringLiteral("253.33"));
}

TEST_F(StockJournal, KeptBalancesFollowEveryChange) {
    const long long a = card(QStringLiteral("A"));
    s().add_movement(a, QStringLiteral("initial"), as_decimal("2"));
    EXPECT_EQ(stock_of(s().stock(), a).to_string(), QStringLiteral("2"));
    s().add_movement(a, QStringLiteral("writeoff"), as_decimal("-0.5"));
    EXPECT_EQ(stock_of(s().stock(), a).to_string(), QStringLiteral("1.5"));
    {  // sums read inside a transaction that is rolled back are not kept
        // The scope ends without a commit, which undoes the movement. The balance is read inside
        // it on purpose: 11.5 is right there and must be forgotten afterwards.
        WriteScope scope(raw(s()).db());
        s().add_movement(a, QStringLiteral("initial"), as_decimal("10"));
        EXPECT_EQ(stock_of(s().stock(), a).to_string(), QStringLiteral("11.5"));
    }
    EXPECT_EQ(stock_of(s().stock(), a).to_string(), QStringLiteral("1.5"));
    {  // a change made through another connection
        // Written and closed within the block, so the first storage has to find out about the row
        // from the database itself.
        Storage other(s().path);
        other.add_movement(a, QStringLiteral("initial"), as_decimal("1"));
    }
    EXPECT_EQ(stock_of(s().stock(), a).to_string(), QStringLiteral("2.5"));
    // A row taken away by raw SQL cannot be allowed for by adding newer rows, so the sum must be
    // made again: the first row of 2 goes and 2.5 becomes 0.5.
    raw(s()).exec("DELETE FROM movements WHERE qty_milli = 2000");
    EXPECT_EQ(stock_of(s().stock(), a).to_string(), QStringLiteral("0.5"));
}

TEST_F(StockJournal, KeptBalancesAddOnlyTheRowsWrittenSinceAndMatchAFreshSum) {
    const long long a = card(QStringLiteral("A"));
    const long long b = card(QStringLiteral("B"));
    s().add_movement(a, QStringLiteral("initial"), as_decimal("5"));
    // The comparison below opens a second connection, which sees committed rows only.
    raw(s()).commit();
    // A new storage has nothing kept from earlier calls, so its balances are summed from the table
    // and serve as the measure for the kept ones.
    const auto fresh = [&] { return Storage(s().path).stock(); };
    const auto same = [&](const char* when) {
        const StockMap kept = s().stock();
        const StockMap sum = fresh();
        // The sizes are compared as well, because the loop goes over the fresh sum and would not
        // notice an extra card left in the kept map.
        EXPECT_EQ(kept.size(), sum.size()) << when;
        for (const auto& [id, qty] : sum) EXPECT_EQ(stock_of(kept, id).to_string(), qty.to_string()) << when;
    };
    same("start");
    s().add_movement(b, QStringLiteral("initial"), as_decimal("3"));  // a card new to the kept map
    Order o;
    o.number = 7;
    o.parts.push_back(StockTest::part(QStringLiteral("A"), a, "1.5", "10.00"));
    o.parts.push_back(StockTest::part(QStringLiteral("B"), b, "2", "10.00"));
    s().save_order(o);
    // The close writes off 1.5 of A and 2 of B, so the balances of 5 and 3 become 3.5 and 1. The
    // reopening has to bring both back.
    ASSERT_TRUE(s().close_order(o, QStringLiteral("05.03.2025")).empty());
    same("after a close");
    s().reopen_order(o);
    same("after a reopen");
    {  // a row added and rolled back, then another that may take its id
        // This row of 100 never becomes part of the journal, yet its id may be given to the next
        // row. Kept balances that went by the highest id alone could take the new row for one
        // already counted.
        WriteScope scope(raw(s()).db());
        s().add_movement(a, QStringLiteral("initial"), as_decimal("100"));
    }
    s().add_movement(b, QStringLiteral("initial"), as_decimal("0.001"));
    same("after a rollback and a new row");
    // B is back at 3 after the reopening, and the last row adds 0.001. The exact figure is checked
    // because two sums wrong in the same way would still agree.
    EXPECT_EQ(stock_of(s().stock(), b).to_string(), QStringLiteral("3.001"));
}

TEST_F(StockJournal, HistoryCarriesOrderNumbers) {
    const long long id = card(QStringLiteral("Свеча"), {}, "300.00");
    s().add_movement(id, QStringLiteral("initial"), as_decimal("10"));
    Order o;
    o.number = 42;
    o.client = QStringLiteral("Пётр");
    o.parts.push_back(StockTest::part(QStringLiteral("Свеча"), id, "2", "150.00"));
    // The order was not saved beforehand, so the close must store it as well; the checks below
    // rely on the db_id and number it then has.
    ASSERT_TRUE(s().close_order(o, QStringLiteral("05.03.2025")).empty());
    std::vector<Movement> rows = s().movements(id);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].type, QStringLiteral("out"));
    EXPECT_EQ(rows[0].order_id, o.db_id);
    EXPECT_EQ(rows[0].order_number, 42);
    EXPECT_EQ(rows[0].qty.to_string(), QStringLiteral("-2"));
    // The opening balance was entered without an order, so it has no number to show.
    EXPECT_FALSE(rows[1].order_number.has_value());

    const MovementDocument doc = s().movement_document(rows[0].id);
    EXPECT_EQ(doc.order_id, o.db_id);
    ASSERT_EQ(doc.lines.size(), 1u);
    // The sum is the quantity without its sign times the price in the order, 2 × 150.00, although
    // the movement itself holds -2. The card's purchase price of 300.00 plays no part in it.
    EXPECT_EQ(doc.lines[0].sum.to_string(), QStringLiteral("300.00"));
    EXPECT_EQ(doc.total.to_string(), QStringLiteral("300.00"));

    raw(s()).exec("DELETE FROM orders");  // an order that is gone leaves a null number
    raw(s()).commit();
    rows = s().movements(id);
    // The movement keeps the id of the deleted order; the number is looked up in the orders table,
    // so it is the number alone that is lost.
    EXPECT_EQ(rows[0].order_id, o.db_id);
    EXPECT_FALSE(rows[0].order_number.has_value());
}

TEST_F(StockJournal, ReceiptDocumentListsAllItsLines) {
    const long long a = card(QStringLiteral("A"));
    const long long b = card(QStringLiteral("B"));
    // Card A stands on two lines with different prices, and they must stay two lines. The sums are
    // 3.33, 3.00 and 3.00, which make the total of 9.33.
    s().receipt({{a, as_decimal("0.333"), as_decimal("10")}, {b, as_decimal("2"), as_decimal("1.5")}, {a, as_decimal("1"), as_decimal("3")}}, QStringLiteral("ТН-1"), {},
                Decimal(30));
    s().add_movement(a, QStringLiteral("initial"), as_decimal("1"));
    const long long first = scalar("SELECT MIN(id) FROM movements").toLongLong();
    // Asked for by its third row, the document still comes back whole and in the order its lines
    // were entered. The separate movement made after the receipt stays out.
    const MovementDocument doc = s().movement_document(first + 2);
    ASSERT_EQ(doc.lines.size(), 3u);
    EXPECT_EQ(doc.lines[0].item->id, a);
    EXPECT_EQ(doc.lines[1].item->id, b);
    EXPECT_EQ(doc.lines[0].sum.to_string(), QStringLiteral("3.33"));
    EXPECT_EQ(doc.total.to_string(), QStringLiteral("9.33"));
    EXPECT_EQ(doc.type, QStringLiteral("in"));
}

TEST_F(StockJournal, OldRowsWithoutBatchGroupByTypeDocMinuteAndOrder) {
    const long long a = card(QStringLiteral("A"));
    // Rows are written directly because add_movement gives its rows a batch, and rows with an
    // empty one are what is needed here. The quantity of 1000 is one piece.
    const auto old_row = [&](const char* type, const char* doc, const char* date, std::optional<long long> order,
                             const char* batch) {
        Statement st(raw(s()).db(),
                     "INSERT INTO movements (item_id, date, type, qty_milli, price, order_id, doc, batch) "
                     "VALUES (?, ?, ?, 1000, '1', ?, ?, ?)");
        st.bind_all(a, QString::fromUtf8(date), QString::fromUtf8(type), order, QString::fromUtf8(doc),
                    QString::fromUtf8(batch));
        st.exec();
    };
    old_row("in", "D1", "2020-01-01 10:00", std::nullopt, "");  // the one asked for
    old_row("in", "D1", "2020-01-01 10:00", 0, "");             // null order counts as 0
    old_row("in", "D1", "2020-01-01 10:00", std::nullopt, "x");  // has a batch: never joins
    old_row("in", "D1", "2020-01-01 10:01", std::nullopt, "");  // other minute
    old_row("in", "d1", "2020-01-01 10:00", std::nullopt, "");  // other text
    old_row("out", "D1", "2020-01-01 10:00", std::nullopt, ""); // other type
    old_row("in", "D1", "2020-01-01 10:00", 7, "");             // other order
    raw(s()).commit();
    const long long first = scalar("SELECT MIN(id) FROM movements").toLongLong();
    // The first two rows group together: they agree in type, document text and minute, and a null
    // order equals order 0. The other rows differ in one of these or have a batch.
    EXPECT_EQ(s().movement_document(first).lines.size(), 2u);
    // The row with batch 'x' is grouped by that batch and stands alone, though its other fields
    // equal those of the first row.
    EXPECT_EQ(s().movement_document(first + 2).lines.size(), 1u);
}

// One imported document with two lines of 5e15 once overflowed a balance, and after a restart
// every stock read failed with "integer overflow". Such quantities are refused wherever they
// enter; rows stored before the bound still sum, exactly.
TEST_F(StockJournal, QuantitiesPastTheBoundAreRefusedAndStoredOnesStillSum) {
    const long long a = card(QStringLiteral("A"), QStringLiteral("A1"), "2.00");
    const long long b = card(QStringLiteral("B"), {}, "1.00");
    // 5e15 pieces are 5e18 thousandths, which still fits in 64 bits, where the limit is about
    // 9.22e18. Two such rows make 1e19 and do not, so the bound has to be well below what one row
    // could hold.
    const Decimal huge = as_decimal("5e15");
    EXPECT_THROW(s().add_movement(a, QStringLiteral("initial"), huge), UserError);
    EXPECT_THROW(s().add_movement(a, QStringLiteral("writeoff"), -huge), UserError);
    EXPECT_THROW(s().add_movement(a, QStringLiteral("inventory"), huge), UserError);  // the count itself
    EXPECT_THROW(s().receipt({{a, huge, as_decimal("1")}}, {}, {}, as_decimal(30)), UserError);
    const PostingRow line{a, {}, {}, {}, {}, {}, huge, as_decimal("1"), {}};
    // Two lines in one document, each refused for its size before their sum could matter.
    EXPECT_THROW(s().post_import({line, line}, QStringLiteral("Д"), {}, as_decimal(30)), UserError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), 0);

    // Rows an earlier version wrote: their sum is past 64 bits.
    s().add_movement(b, QStringLiteral("initial"), as_decimal("2"));
    // The balances are read here so that a kept map exists before the oversized rows arrive and
    // has to take them in.
    EXPECT_EQ(stock_of(s().stock(), b).to_string(), QStringLiteral("2"));
    // Raw inserts go past the bound. Twice 5e18 thousandths is 1e19, which is the
    // 10000000000000000 pieces expected below.
    for (int i = 0; i < 2; ++i)
        raw(s()).exec("INSERT INTO movements (item_id, date, type, qty_milli, batch) VALUES (?, '2025-01-01 10:00', 'in', ?, 'x')",
                 a, 5000000000000000000LL);
    raw(s()).commit();
    for (int pass = 0; pass < 2; ++pass) {  // kept and summed afresh alike
        const StockMap m = Storage(s().path).stock();
        EXPECT_EQ(stock_of(m, a).to_plain_string(), QStringLiteral("10000000000000000"));
        EXPECT_EQ(stock_of(m, b).to_string(), QStringLiteral("2"));
        EXPECT_EQ(stock_of(s().stock(), a).to_plain_string(), QStringLiteral("10000000000000000"));
    }
    // 10000000000000000 × 2.00 for A and 2 × 1.00 for B; the last digit shows that no precision
    // was lost in floating point.
    EXPECT_EQ(s().stock_value().to_plain_string(), QStringLiteral("20000000000000002.00"));
    EXPECT_EQ(s().stock_table(true).size(), 2u);
    // An order's part line of such a size is not written off, even from such a stock.
    Order o;
    o.number = 1;
    o.parts.push_back(part(QStringLiteral("A"), a, "5e15", "1"));
    s().save_order(o);
    // The stock of 1e16 would cover the 5e15 asked for, so the refusal comes from the bound and
    // not from a shortage. The order stays open and no outgoing row is left.
    EXPECT_THROW(s().close_order(o, QStringLiteral("05.03.2025")), UserError);
    EXPECT_EQ(o.status, QStringLiteral("open"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements WHERE type = 'out'"), 0);
    // A row added to a balance that is near the 64-bit end is still added exactly.
    raw(s()).exec("DELETE FROM movements WHERE item_id = ?", a);
    // The largest 64-bit value is 9223372036854775807, so this row leaves room for 807
    // thousandths. The one piece added below needs 1000 and goes past the end.
    raw(s()).exec("INSERT INTO movements (item_id, date, type, qty_milli, batch) VALUES (?, '2025-01-01 10:00', 'in', ?, 'x')",
             a, 9223372036854775000LL);
    raw(s()).commit();
    EXPECT_EQ(stock_of(s().stock(), a).to_plain_string(), QStringLiteral("9223372036854775"));
    s().add_movement(a, QStringLiteral("initial"), as_decimal("1"));
    EXPECT_EQ(stock_of(s().stock(), a).to_plain_string(), QStringLiteral("9223372036854776"));
    // A stocktaking sets such a balance right: the count is bounded, not the correction.
    s().add_movement(a, QStringLiteral("inventory"), as_decimal("5") - stock_of(s().stock(), a));
    // The correction here is about -9.2e15, larger than the 5e15 refused above, and still it is
    // accepted because the balance it leads to is 5.
    EXPECT_EQ(stock_of(s().stock(), a).to_string(), QStringLiteral("5"));
}
