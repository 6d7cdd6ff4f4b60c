/*
 * Checks the two reports over closed orders, workshop output by performer and sales by period,
 * together with the period presets and date texts they rest on. Store-backed cases close orders
 * through the fixture, run workshop_output or sales over a range of dates and compare sums as
 * text. The fixture class goes under several aliases, so each group of tests gets its own suite
 * name. The last part builds both reports a second way, from whole orders, and requires the same
 * texts from the one-call reading and from FactsReader, which is stepped until it reports
 * completion before its result goes to output_of and sales_of.
 */
#include "support/report_store.h"

#include "app/base/errors.h"
#include "app/base/text.h"
#include "app/reports/report_facts.h"
#include "app/reports/reports.h"
#include "support/storage_probe.h"

#include <map>

using namespace malvek;
using report_test::part;
using report_test::ReportStore;
using report_test::work;

namespace {

QDate day(int y, int m, int d) { return QDate(y, m, d); }

// Sums are compared as written, so the number of decimals is checked along with the value: "4.0"
// and "4" are different results here.
QString text(const Decimal& d) { return d.to_string(); }

}  // namespace

// A preset covers the whole calendar unit around today, both ends included, even where it runs
// past today: from 10.02.2024 the month ends on the 29th. The cases sit where the arithmetic can
// slip. A Sunday goes back six days to its Monday, a Monday stays put, and prev_month from January
// lands in December of the year before.
TEST(ReportPeriods, Presets) {
    struct Case {
        const char* name;
        QDate today, first, last;
    };
    const Case cases[] = {
        {"week", day(2025, 3, 16), day(2025, 3, 10), day(2025, 3, 16)},  // a Sunday
        {"week", day(2025, 3, 17), day(2025, 3, 17), day(2025, 3, 23)},  // a Monday
        {"month", day(2024, 2, 10), day(2024, 2, 1), day(2024, 2, 29)},
        {"month", day(2025, 1, 31), day(2025, 1, 1), day(2025, 1, 31)},
        {"prev_month", day(2025, 1, 15), day(2024, 12, 1), day(2024, 12, 31)},
        {"prev_month", day(2024, 3, 15), day(2024, 2, 1), day(2024, 2, 29)},
        {"year", day(2025, 7, 5), day(2025, 1, 1), day(2025, 12, 31)},
        {"today", day(2025, 7, 5), day(2025, 7, 5), day(2025, 7, 5)},
    };
    for (const Case& c : cases) {
        const ReportPeriod p = preset(QString::fromUtf8(c.name), c.today);
        EXPECT_EQ(p.first, c.first) << c.name << " " << c.today.toString().toStdString();
        EXPECT_EQ(p.last, c.last) << c.name << " " << c.today.toString().toStdString();
    }
    // A custom period has no dates to derive, so preset must throw, with the refused name itself
    // as the message. If it returns instead, FAIL() ends the test at once.
    try {
        preset(QStringLiteral("custom"));
        FAIL() << "custom must be refused";
    } catch (const Error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("custom"));
    }
    // Without a second argument the preset counts from the current date, so the expected first day
    // has to come from the clock as well.
    EXPECT_EQ(preset(QStringLiteral("month")).first, QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
}

// Outer spaces and a one-digit day or month are accepted, but the year needs exactly four digits
// and nothing may follow it. The shape alone is not enough: 31.02.2025 is well formed and still
// refused, because there is no such day.
TEST(ReportPeriods, ClosingDateText) {
    EXPECT_EQ(parse_ru(u" 05.03.2025 "), day(2025, 3, 5));
    EXPECT_EQ(parse_ru(u"5.3.2025"), day(2025, 3, 5));
    for (const char* bad : {"2025-03-05", "05.03.25", "05.03.2025 10:00", "31.02.2025", "", "005.03.2025",
                            "05.03.20251", ".03.2025", "05..2025"})
        EXPECT_FALSE(parse_ru(QString::fromUtf8(bad)).has_value()) << bad;
    // A null QString is distinct from an empty one in Qt; both must give no date.
    EXPECT_FALSE(parse_ru(QString()).has_value());
}

// The key is the first day of the group and the title is its label. 01.01.2026 is a Thursday, so
// its week is keyed by Monday 29.12.2025, and only the closing end of the title carries a year,
// the later one.
TEST(ReportPeriods, SalesPeriods) {
    const SalesPeriod w = _period(day(2026, 1, 1), QStringLiteral("week"));
    EXPECT_EQ(w.key, day(2025, 12, 29));
    EXPECT_EQ(w.title, QStringLiteral("29.12–04.01.2026"));
    const SalesPeriod m = _period(day(2025, 3, 17), QStringLiteral("month"));
    EXPECT_EQ(m.key, day(2025, 3, 1));
    EXPECT_EQ(m.title, QStringLiteral("март 2025"));
    const SalesPeriod d = _period(day(2025, 3, 5), QStringLiteral("day"));
    EXPECT_EQ(d.key, day(2025, 3, 5));
    EXPECT_EQ(d.title, QStringLiteral("05.03.2025"));
    // An unknown group name falls back to grouping by day instead of failing.
    EXPECT_EQ(_period(day(2025, 3, 5), QStringLiteral("other")).title, QStringLiteral("05.03.2025"));
    // The year is padded to four digits, so 987 is written as 0987.
    EXPECT_EQ(ru_date(day(987, 11, 30)), QStringLiteral("30.11.0987"));
}

using ClosedOrders = ReportStore;

// An order belongs to the result when it is closed and its closing date can be read and lies
// within the bounds, both included. The result goes by date, then by order number.
TEST_F(ClosedOrders, BoundsStatusAndOrder) {
    closed(order(1, {}), "31.12.2024");  // the day before
    // 101 is closed before 12 on purpose: neither the order of closing nor a comparison of the
    // numbers as text, where "101" precedes "12", would give the expected sequence.
    const long long on_first = closed(order(101, {}), "01.01.2025");
    const long long twelve = closed(order(12, {}), "01.01.2025");
    const long long on_last = closed(order(3, {}), "31.01.2025");
    closed(order(4, {}), "01.02.2025");  // the day after
    Order open = order(5, {});
    // save_order fills in db_id on the object, and the raw update below needs it to find the row.
    s().save_order(open);
    // An open order with a closing date left in its row, and a closed one whose date is unreadable.
    raw(s()).exec("UPDATE orders SET closed='10.01.2025' WHERE id=?", *open.db_id);
    const long long unreadable = closed(order(6, {}), "10.01.2025");
    raw(s()).exec("UPDATE orders SET closed='2025-01-10' WHERE id=?", unreadable);
    // A date written elsewhere by hand, with one-digit parts and spaces around: still read.
    const long long by_hand = closed(order(7, {}), "01.01.2025");
    raw(s()).exec("UPDATE orders SET closed=' 5.1.2025 ' WHERE id=?", by_hand);
    const long long impossible = closed(order(8, {}), "01.01.2025");
    raw(s()).exec("UPDATE orders SET closed='30.02.2025' WHERE id=?", impossible);
    raw(s()).commit();

    const std::vector<ClosedOrder> got = closed_orders(s(), day(2025, 1, 1), day(2025, 1, 31));
    // Nine orders were stored. Orders 1 and 4 lie outside the month, 5 is open, and 6 and 8 have
    // dates that cannot be read, which leaves four. An unreadable date drops the order quietly
    // instead of failing the whole report.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(*got[0].order.db_id, twelve);  // 12 before 101 on the same day
    EXPECT_EQ(*got[1].order.db_id, on_first);
    EXPECT_EQ(*got[2].order.db_id, by_hand);
    EXPECT_EQ(got[2].date, day(2025, 1, 5));
    EXPECT_EQ(*got[3].order.db_id, on_last);
    EXPECT_EQ(got[3].date, day(2025, 1, 31));
    // Bounds given in reverse make an empty period, not an error, and are not swapped.
    EXPECT_TRUE(closed_orders(s(), day(2025, 1, 31), day(2025, 1, 1)).empty());
}

using OutputReportTest = ReportStore;

// With nothing closed the money totals still carry two decimals, while hours are only required to
// be zero, since they are not rounded to a fixed scale.
TEST_F(OutputReportTest, EmptyPeriod) {
    const OutputReport r = workshop_output(s(), day(2025, 1, 1), day(2025, 1, 31));
    EXPECT_TRUE(r.rows.empty());
    EXPECT_TRUE(r.details.empty());
    EXPECT_TRUE(r.hours.is_zero());
    EXPECT_EQ(text(r.works_sum), "0.00");
    EXPECT_EQ(text(r.pay), "0.00");
    EXPECT_EQ(r.orders, 0);
}

// Lines are grouped by trimmed performer name, and a line whose work name is blank is left out of
// rows, details and sums. The helper takes hours, quantity and price in that order, so "1.5", "2",
// "100" means 3.0 hours and 200 of money.
TEST_F(OutputReportTest, PerformersPayAndOrdering) {
    mechanic("Иван", PAY_PERCENT, "5");
    mechanic("Пётр", PAY_HOUR, "500");
    mechanic("Уволен", PAY_PERCENT, "10", false);  // removed from the list, still paid
    const long long a = closed(order(7, {work("Замена масла", "  Иван ", "1", "1", "10.50"),
                                         work("   ", "Иван", "5", "1", "9999"),  // blank name: nowhere
                                         work("Диагностика", "", "0.333", "3", "3000"),
                                         work("Развал", "Пётр", "1.5", "2", "100")}),
                               "10.01.2025");
    const long long b = closed(order(8, {work("Колодки", "Уволен", "1", "1", "200"),
                                         work("Свечи", "Гость", "1", "1", "150"),
                                         work("Фильтр", "Пётр", "1", "1", "50")}),
                               "11.01.2025");
    closed(order(9, {work(" ", "Иван", "1", "1", "100")}), "12.01.2025");  // counts as an order only

    const OutputReport r = workshop_output(s(), day(2025, 1, 1), day(2025, 1, 31));
    EXPECT_EQ(r.orders, 3);
    ASSERT_EQ(r.rows.size(), 5u);
    // By falling works sum, "Без исполнителя" last although its sum is the largest.
    EXPECT_EQ(r.rows[0].master, "Пётр");
    EXPECT_EQ(r.rows[1].master, "Уволен");
    EXPECT_EQ(r.rows[2].master, "Гость");
    EXPECT_EQ(r.rows[3].master, "Иван");
    EXPECT_EQ(r.rows[4].master, NO_MASTER);

    const MasterRow& petr = r.rows[0];
    // Hours keep the scale of their factors: 1.5 x 2 gives 3.0, and adding 1 gives 4.0, not 4.
    EXPECT_EQ(text(petr.hours), "4.0");  // 1.5 x 2 + 1
    EXPECT_EQ(text(petr.works_sum), "250.00");
    EXPECT_EQ(text(petr.pay), "2000.00");
    EXPECT_EQ(petr.lines, 2);
    EXPECT_EQ(petr.orders, (std::set<long long>{a, b}));
    EXPECT_EQ(petr.pay_text, "500 ₽ за н/ч");
    EXPECT_EQ(text(r.rows[1].pay), "20.00");
    EXPECT_EQ(r.rows[2].pay_text, "");  // no such mechanic
    // A performer without a pay rule keeps the untouched zero, written "0"; a computed pay would
    // have two decimals.
    EXPECT_EQ(text(r.rows[2].pay), "0");
    EXPECT_EQ(text(r.rows[3].pay), "0.52");  // 5 % of 10.50 = 0.525, tie to the even kopeck
    EXPECT_EQ(r.rows[3].lines, 1);
    EXPECT_EQ(text(r.rows[4].hours), "0.999");  // never rounded
    EXPECT_EQ(r.rows[4].pay_text, "");

    // The totals are the sums of the rows: hours 4.0 + 1 + 1 + 1 + 0.999, works 250 + 200 + 150 +
    // 10.50 + 9000, and pay 2000 + 20 + 0.52, which adds pays already rounded per row.
    EXPECT_EQ(text(r.hours), "7.999");
    EXPECT_EQ(text(r.works_sum), "9610.50");
    EXPECT_EQ(text(r.pay), "2020.52");

    // Three named lines from each of the first two orders. The blank ones are missing here too, so
    // the order of 12.01 adds no detail although it is counted in orders.
    ASSERT_EQ(r.details.size(), 6u);
    const WorkDetail& first = r.details[0];
    EXPECT_EQ(first.date, day(2025, 1, 10));
    EXPECT_EQ(first.number, 7);
    EXPECT_EQ(first.order_id, a);
    EXPECT_EQ(first.work, "Замена масла");
    EXPECT_EQ(first.master, "Иван");
    EXPECT_EQ(text(first.sum), "10.50");
    EXPECT_EQ(first.car, "Kia Rio");
    EXPECT_EQ(first.plate, "А123ВС77");
    EXPECT_EQ(r.details[1].master, NO_MASTER);
}

// Percent pay is taken once from the performer's sum for the period. Rounding each line first
// would give 1.515 -> 1.52 twice, 3.04 in all, instead of 3.03.
TEST_F(OutputReportTest, PayOnPeriodTotalsAndTiesInFirstSeenOrder) {
    mechanic("Иван", PAY_PERCENT, "15");
    closed(order(1, {work("Б", "Второй", "1", "1", "100"), work("А", "Иван", "1", "1", "10.10")}), "01.03.2025");
    closed(order(2, {work("В", "Первый", "1", "1", "100"), work("Г", "Иван", "1", "1", "10.10")}), "02.03.2025");
    const OutputReport r = workshop_output(s(), day(2025, 3, 1), day(2025, 3, 31));
    ASSERT_EQ(r.rows.size(), 3u);
    // Both have 100.00, so the one met first, in the order of 01.03, stays ahead.
    EXPECT_EQ(r.rows[0].master, "Второй");
    EXPECT_EQ(r.rows[1].master, "Первый");
    EXPECT_EQ(text(r.rows[2].pay), "3.03");  // 15 % of 20.20, once
    EXPECT_EQ(text(r.pay), "3.03");
}

// A mechanic renamed in the settings lost the pay of his closed work, which keeps his old name.
TEST_F(OutputReportTest, ARenamedMechanicKeepsThePayOfHisClosedWork) {
    mechanic("Иванов Пётр Сергеевич", PAY_PERCENT, "10");
    mechanic("Петров", PAY_HOUR, "126");
    closed(order(1, {work("Замена ремня ГРМ", "Иванов Пётр Сергеевич", "2", "1", "3000"),
                     work("Диагностика", "Петров", "1", "1", "500")}),
           "10.03.2025");
    // Reads both reports afresh on each call, so the state before a rename can be compared with
    // the state after it.
    const auto reports = [this] {
        return std::pair{workshop_output(s(), day(2025, 3, 1), day(2025, 3, 31)),
                         sales(s(), day(2025, 3, 1), day(2025, 3, 31))};
    };
    const auto [output_before, sales_before] = reports();
    // 10 % of 3000 is 300, plus one hour at 126.
    ASSERT_EQ(text(output_before.pay), "426.00");

    // The existing entry is edited in place and the whole list is handed back. Adding a new entry
    // under the new name would describe another mechanic, not a rename.
    team[0].name = QStringLiteral("Иванов П. С.");
    s().replace_masters(team);
    closed(order(2, {work("Сход-развал", "Иванов П. С.", "1", "1", "1000")}), "11.03.2025");
    {
        const auto [output, by_day] = reports();
        // One row for the mechanic, under the name he bears now, his rule paying all of it; the
        // works list shows that name on every line of his.
        ASSERT_EQ(output.rows.size(), 2u);
        EXPECT_EQ(output.rows[0].master, "Иванов П. С.");
        EXPECT_EQ(output.rows[0].pay_text, "10 % от работ");
        EXPECT_EQ(text(output.rows[0].works_sum), "4000.00");
        EXPECT_EQ(text(output.rows[0].hours), "3");
        EXPECT_EQ(output.rows[0].lines, 2);
        EXPECT_EQ(output.rows[0].orders.size(), 2u);
        EXPECT_EQ(text(output.rows[0].pay), "400.00");
        EXPECT_EQ(output.rows[1].master, "Петров");
        // 400 for the renamed mechanic, 10 % of 3000 + 1000, plus the unchanged 126.
        EXPECT_EQ(text(output.pay), "526.00");
        ASSERT_EQ(output.details.size(), 3u);
        EXPECT_EQ(output.details[0].master, "Иванов П. С.");
        EXPECT_EQ(output.details[0].work, "Замена ремня ГРМ");
        EXPECT_EQ(output.details[2].master, "Иванов П. С.");
        // The new work was closed a day later, so the first row is still 10.03 alone and must
        // equal the total from before the rename.
        EXPECT_EQ(text(by_day.rows[0].master_pay), text(sales_before.total.master_pay));
        EXPECT_EQ(text(by_day.rows[0].earned()), text(sales_before.total.earned()));
        EXPECT_EQ(text(by_day.total.master_pay), "526.00");
    }

    // Renamed again and then taken off the list: still paid under every name, by the rule he has.
    team[0].name = QStringLiteral("Иванов П.");
    team[0].pay_value = as_decimal("20");
    // This save has to come before the removal: it is what records the third name and the 20 %
    // rule that the report must find after the mechanic has left the list.
    s().replace_masters(team);
    team.erase(team.begin());
    s().replace_masters(team);
    const auto [output, by_day] = reports();
    ASSERT_EQ(output.rows.size(), 2u);
    EXPECT_EQ(output.rows[0].master, "Иванов П.");
    EXPECT_EQ(output.rows[0].pay_text, "20 % от работ");
    // The present rule pays for all of the 4000, including the work closed while the rule was
    // still 10 %.
    EXPECT_EQ(text(output.rows[0].pay), "800.00");
    EXPECT_EQ(text(by_day.total.master_pay), "926.00");
}

// Lines under a name no mechanic bears or bore stay a row of their own under that name, beside
// the row of the mechanic whose former name is different.
TEST_F(OutputReportTest, AnUnknownNameKeepsItsOwnRowBesideARenamedMechanic) {
    mechanic("Сидоров", PAY_HOUR, "100");
    // One name is the beginning of the other, so matching former names by prefix instead of in
    // full would merge the two rows.
    closed(order(1, {work("А", "Сидоров", "1", "1", "300"), work("Б", "Сидорович", "1", "1", "200")}),
           "10.03.2025");
    team[0].name = QStringLiteral("Сидоров А.");
    s().replace_masters(team);
    const OutputReport r = workshop_output(s(), day(2025, 3, 1), day(2025, 3, 31));
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0].master, "Сидоров А.");
    EXPECT_EQ(text(r.rows[0].pay), "100.00");
    EXPECT_EQ(r.rows[1].master, "Сидорович");
    EXPECT_EQ(r.rows[1].pay_text, "");
}

using SalesReportTest = ReportStore;

// An empty period gives no rows, but the total row is still there with its label and with margin
// and earnings written as money.
TEST_F(SalesReportTest, EmptyPeriod) {
    const SalesReport r = sales(s(), day(2025, 1, 1), day(2025, 1, 31));
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.total.period, "Итого");
    EXPECT_EQ(r.total.orders, 0);
    EXPECT_EQ(text(r.total.parts_margin()), "0.00");
    EXPECT_EQ(text(r.total.earned()), "0.00");
}

// Each column of one order can be followed by hand. The discount is taken from works and parts
// together: 10 % of 1500.00 is 150.00, which leaves a revenue of 1350.00.
TEST_F(SalesReportTest, MoneyColumnsOfOneOrder) {
    mechanic("Иван", PAY_PERCENT, "15");
    const long long item = stock_item("Колодки", "120.00");
    Order o = order(1, {work("А", "Иван", "1", "1", "500.00"), work("Б", " Иван ", "1", "1", "500.00")},
                    {part("Масло", "1", "300.00"), part("Колодки", "1", "200.00", item)});
    o.discount = as_decimal("10");
    o.discount_percent = true;
    closed(o, "05.03.2025");
    const SalesReport r = sales(s(), day(2025, 3, 1), day(2025, 3, 31));
    ASSERT_EQ(r.rows.size(), 1u);
    const SalesRow& row = r.rows[0];
    EXPECT_EQ(row.period, "05.03.2025");
    EXPECT_EQ(row.orders, 1);
    EXPECT_EQ(text(row.works), "1000.00");
    EXPECT_EQ(text(row.parts), "500.00");
    EXPECT_EQ(text(row.discount), "150.00");
    EXPECT_EQ(text(row.revenue), "1350.00");
    // Only the part tied to a stock item has a purchase cost. The 300.00 of the other part is
    // reported apart as having none.
    EXPECT_EQ(text(row.parts_cost), "120.00");
    EXPECT_EQ(text(row.parts_no_cost), "300.00");
    // The margin covers stock parts only, before the discount: 500.00 - 300.00 - 120.00 = 80.00.
    EXPECT_EQ(text(row.parts_margin()), "80.00");
    EXPECT_EQ(text(row.master_pay), "150.00");
    // Revenue less parts cost and pay: 1350.00 - 120.00 - 150.00. The parts without a known cost
    // are not deducted.
    EXPECT_EQ(text(row.earned()), "1080.00");
}

TEST_F(SalesReportTest, WriteOffCostFromTheJournal) {
    const long long item = stock_item("Масло", "350.00");
    const long long id = closed(order(1, {}, {part("Масло", "1.5", "500", item)}), "05.03.2025");
    EXPECT_EQ(text(order_parts_cost(s(), id)), "525.00");
    EXPECT_EQ(text(order_parts_cost(s(), 999)), "0.00");  // never closed

    // Two write-offs of half a unit at a kopeck: 0.005 + 0.005, rounded once.
    const long long cheap = stock_item("Шайба", "0.01");
    const long long cheap2 = stock_item("Шайба 2", "0.01");
    const long long two = closed(order(2, {}, {part("Шайба", "0.5", "1", cheap), part("Шайба 2", "0.5", "1", cheap2)}),
                                 "05.03.2025");
    // Rounding each write-off to the even kopeck would turn both 0.005 into 0.00 and lose the
    // whole cost.
    EXPECT_EQ(text(order_parts_cost(s(), two)), "0.01");
}

// Closing twice leaves two sets of stock movements for one order. The report must take the order
// once, on its last closing date, with the cost of that closing alone.
TEST_F(SalesReportTest, ReopenedAndClosedAgainCountsOnce) {
    mechanic("Иван", PAY_PERCENT, "10");
    const long long item = stock_item("Колодки", "100.00");
    Order o = order(1, {work("А", "Иван", "1", "1", "1000")}, {part("Колодки", "2", "150", item)});
    o.discount = as_decimal("50");
    ASSERT_TRUE(s().close_order(o, "03.03.2025").empty());
    s().reopen_order(o);
    // The item is read back before the price is changed, so that saving it does not overwrite the
    // stock left by the first closing and reopening.
    Item it = *s().get_item(item);
    it.purchase_price = as_decimal("110.00");  // the cost of the last closing counts
    s().save_item(it);
    ASSERT_TRUE(s().close_order(o, "20.03.2025").empty());

    const SalesReport r = sales(s(), day(2025, 3, 1), day(2025, 3, 31), QStringLiteral("month"));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].period, "март 2025");
    EXPECT_EQ(r.rows[0].orders, 1);
    EXPECT_EQ(text(r.rows[0].discount), "50.00");
    // Two units at the new price of 110.00. The first closing, at 100.00, adds nothing.
    EXPECT_EQ(text(r.rows[0].parts_cost), "220.00");
    EXPECT_EQ(text(r.rows[0].master_pay), "100.00");
    // The first closing date, 03.03, lies in this range, but the order has since moved to 20.03.
    EXPECT_TRUE(sales(s(), day(2025, 3, 1), day(2025, 3, 19)).rows.empty());
    EXPECT_EQ(workshop_output(s(), day(2025, 3, 1), day(2025, 3, 31)).orders, 1);
}

// Weeks run from Monday to Sunday, so neighbouring days 16.03 and 17.03 fall into different rows,
// while 17.03 and 23.03 share one.
TEST_F(SalesReportTest, GroupingByWeekFromMondayAndByMonth) {
    closed(order(1, {work("А", "", "1", "1", "100")}), "16.03.2025");  // Sunday
    closed(order(2, {work("А", "", "1", "1", "200")}), "17.03.2025");  // Monday
    closed(order(3, {work("А", "", "1", "1", "300")}), "23.03.2025");  // the same week's Sunday
    const SalesReport w = sales(s(), day(2025, 3, 1), day(2025, 3, 31), QStringLiteral("week"));
    ASSERT_EQ(w.rows.size(), 2u);
    EXPECT_EQ(w.rows[0].period, "10.03–16.03.2025");
    EXPECT_EQ(w.rows[1].period, "17.03–23.03.2025");
    EXPECT_EQ(w.rows[1].orders, 2);
    EXPECT_EQ(text(w.rows[1].works), "500.00");

    closed(order(4, {work("А", "", "1", "1", "50")}), "31.12.2025");
    closed(order(5, {work("А", "", "1", "1", "70")}), "01.01.2026");
    // The range spans a new year: months are told apart by year and follow one another by date.
    // The March orders stay outside.
    const SalesReport m = sales(s(), day(2025, 12, 1), day(2026, 1, 31), QStringLiteral("month"));
    ASSERT_EQ(m.rows.size(), 2u);
    EXPECT_EQ(m.rows[0].period, "декабрь 2025");
    EXPECT_EQ(m.rows[1].period, "январь 2026");
}

// Sales round the pay on every line, unlike the workshop output, which pays once on the total of
// the period. The two reports may therefore differ by kopecks for the same orders: 3.04 here
// against 3.03 there for two lines of 10.10 at 15 %.
TEST_F(SalesReportTest, PayLineByLineAndTotals) {
    mechanic("Иван", PAY_PERCENT, "15");
    mechanic("Уволен", PAY_HOUR, "100", false);
    closed(order(1, {work("А", "Иван", "1", "1", "10.10"), work("Б", "Иван", "1", "1", "10.10"),
                     work("  ", "Уволен", "2", "1", "0"),  // a blank name is paid here
                     work("В", "Никто", "1", "1", "100")}),
           "01.03.2025");
    closed(order(2, {}, {part("Свой материал", "1", "999.99")}), "02.03.2025");
    const SalesReport r = sales(s(), day(2025, 3, 1), day(2025, 3, 31));
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(text(r.rows[0].master_pay), "203.04");  // 1.52 + 1.52 + 200
    EXPECT_EQ(text(r.rows[1].earned()), "999.99");     // no purchase cost for parts not from stock
    EXPECT_EQ(r.total.orders, 2);
    EXPECT_EQ(text(r.total.revenue), "1120.19");  // 120.20 of works, 999.99 of parts
    EXPECT_EQ(text(r.total.parts_no_cost), "999.99");
    EXPECT_EQ(text(r.total.earned()), "917.15");    // less the 203.04 paid, with no parts cost
}

// The report must show the same works, parts, discount and total as the order computes for itself.
// The lines are chosen to end in half a kopeck: 1.5 x 333.33 = 499.995 and 2.5 x 99.99 = 249.975,
// so rounding at a different step would show.
TEST_F(SalesReportTest, OrderSumsAsTheOrderHasThem) {
    struct Case {
        const char* discount;
        bool percent;
    };
    // The discounts include a percentage over 100, a negative one, an amount far above the order's
    // sum and one with half a kopeck.
    const Case cases[] = {{"150", true}, {"-5", true}, {"12.5", true}, {"99999", false}, {"10.005", false}, {"0", false}};
    int day_no = 1;
    for (const Case& c : cases) {
        Order o = order(day_no, {work("А", "", "1", "1.5", "333.33"), work("Б", "", "0.5", "3", "10.01")},
                        {part("Масло", "2.5", "99.99"), part("Фильтр", "1", "450")});
        o.discount = as_decimal(c.discount);
        o.discount_percent = c.percent;
        // Each case is closed on a day of its own and queried for that day alone, so the single
        // row holds just this order. The day is padded to two digits.
        const QString date = QStringLiteral("%1.04.2025").arg(day_no, 2, 10, QLatin1Char('0'));
        closed(o, date);
        const SalesReport r = sales(s(), QDate(2025, 4, day_no), QDate(2025, 4, day_no));
        ASSERT_EQ(r.rows.size(), 1u) << c.discount;
        EXPECT_EQ(text(r.rows[0].works), text(o.works_total())) << c.discount;
        EXPECT_EQ(text(r.rows[0].parts), text(o.parts_total())) << c.discount;
        EXPECT_EQ(text(r.rows[0].discount), text(o.discount_amount())) << c.discount;
        EXPECT_EQ(text(r.rows[0].revenue), text(o.total())) << c.discount;
        ++day_no;
    }
}

// ---- the reading: whatever way an order is read, the reports are those of the orders themselves

namespace {

// The reports as they are defined, over the closed orders loaded whole and their own sums.
OutputReport reference_output(const Storage& st, const QDate& a, const QDate& b) {
    const std::map<QString, Master> masters = st.master_by_name();
    OutputReport r;
    std::vector<WorkDetail> details;
    // Holds positions, not pointers, because rows may move in memory as it grows. The positions
    // hold only until the sort at the end.
    std::map<QString, size_t> index;
    const std::vector<ClosedOrder> closed = closed_orders(st, a, b);
    for (const ClosedOrder& c : closed)
        for (const WorkLine& w : c.order.works) {
            if (trim(w.name).isEmpty()) continue;
            QString who = trim(w.master);
            if (who.isEmpty()) who = NO_MASTER;
            if (!index.count(who)) {
                index[who] = r.rows.size();
                r.rows.push_back(MasterRow{who});
            }
            MasterRow& row = r.rows[index[who]];
            row.hours += w.hours * w.qty;
            row.works_sum += w.total();
            row.lines += 1;
            row.orders.insert(*c.order.db_id);
        }
    // Pay waits until every line is added, since it is computed once from the whole sum and hours.
    // A name not found among the mechanics keeps zero pay and an empty rule text.
    for (MasterRow& row : r.rows)
        if (const auto m = masters.find(row.master); m != masters.end()) {
            row.pay = m->second.pay(row.works_sum, row.hours);
            row.pay_text = m->second.pay_text();
        }
    // The row without a performer goes last whatever its sum. The sort is stable, so performers
    // with equal sums stay in the order they were first met.
    std::stable_sort(r.rows.begin(), r.rows.end(), [](const MasterRow& x, const MasterRow& y) {
        if ((x.master == NO_MASTER) != (y.master == NO_MASTER)) return y.master == NO_MASTER;
        return x.works_sum > y.works_sum;
    });
    // Counts closed orders, not those that gave a row, so an order with only blank lines is
    // included.
    r.orders = static_cast<long long>(closed.size());
    return r;
}

// Builds a one-order row from the order's own methods and adds it to the row of its period. The
// map is keyed by the first day of the period, so rows come out by date and not by title.
SalesReport reference_sales(const Storage& st, const QDate& a, const QDate& b, const QString& group) {
    const std::map<QString, Master> masters = st.master_by_name();
    std::map<QDate, SalesRow> by_period;
    for (const ClosedOrder& c : closed_orders(st, a, b)) {
        const Order& o = c.order;
        const SalesPeriod p = _period(c.date, group);
        // try_emplace leaves an existing row untouched, so the zero row with the title is made
        // only for the first order of a period.
        SalesRow& row = by_period.try_emplace(p.key, SalesRow{p.title}).first->second;
        SalesRow own{p.title, 1, o.works_total(), o.parts_total(), o.discount_amount(), o.total(),
                     order_parts_cost(st, *o.db_id)};
        // Parts without a stock item are added up exactly and rounded once per order, not line by
        // line.
        Decimal no_cost = Z;
        for (const PartLine& line : o.parts)
            if (!line.item_id) no_cost += line.total();
        own.parts_no_cost = money(no_cost);
        // Lines with a blank work name are not skipped here, unlike in the output report: sales
        // pay for them. Pay is computed for each line and then added.
        for (const WorkLine& w : o.works)
            if (const auto m = masters.find(trim(w.master)); m != masters.end())
                own.master_pay += m->second.pay(w.total(), w.hours * w.qty);
        row.add(own);
    }
    SalesReport r;
    for (auto& [key, row] : by_period) r.rows.push_back(row);
    for (const SalesRow& row : r.rows) r.total.add(row);
    return r;
}

// Turns each row into one line of text, so that a comparison covers every digit and a mismatch
// prints readably. Order ids come from a set and are therefore always in ascending order.
std::vector<std::string> texts_of(const OutputReport& r) {
    std::vector<std::string> out;
    for (const MasterRow& m : r.rows) {
        QStringList ids;
        for (long long id : m.orders) ids << QString::number(id);
        out.push_back(QStringList{m.master, m.hours.to_string(), m.works_sum.to_string(), m.pay.to_string(),
                                  QString::number(m.lines), ids.join(','), m.pay_text}
                          .join('|')
                          .toStdString());
    }
    out.push_back(std::to_string(r.orders));
    return out;
}

std::vector<std::string> texts_of(const SalesReport& r) {
    std::vector<std::string> out;
    std::vector<SalesRow> rows = r.rows;
    // The total is compared as one more row at the end.
    rows.push_back(r.total);
    for (const SalesRow& s : rows)
        out.push_back(QStringList{s.period, QString::number(s.orders), s.works.to_string(), s.parts.to_string(),
                                  s.discount.to_string(), s.revenue.to_string(), s.parts_cost.to_string(),
                                  s.parts_no_cost.to_string(), s.master_pay.to_string(), s.parts_margin().to_string(),
                                  s.earned().to_string()}
                          .join('|')
                          .toStdString());
    return out;
}

std::vector<std::string> texts_of(const std::vector<WorkDetail>& details) {
    std::vector<std::string> out;
    for (const WorkDetail& d : details)
        out.push_back(QStringList{ru_date(d.date), QString::number(d.number), QString::number(d.order_id), d.work,
                                  d.master, d.hours.to_string(), d.sum.to_string(), d.car, d.plate}
                          .join('|')
                          .toStdString());
    return out;
}

}  // namespace

using ReportReading = ReportStore;

// Orders as this program writes them and texts of every other form an older file or a hand may
// have left: both reports, to the last digit, as the orders themselves count.
TEST_F(ReportReading, EveryFormOfStoredOrderCountsAsTheOrderItself) {
    mechanic("Иван", PAY_PERCENT, "15");
    mechanic("Пётр", PAY_HOUR, "612.5");
    mechanic("Ушёл", PAY_PERCENT, "33.3", false);
    const long long oil = stock_item("Масло", "412.37", "1000");
    const long long pad = stock_item("Колодки", "0.01", "1000");
    std::vector<long long> ids;
    // 03.02 and 10.02 are Mondays and 09.02 is a Sunday, so grouping by week must put the first
    // three entries together and start a new row at the fourth.
    const char* const days[] = {"03.02.2025", "03.02.2025", "09.02.2025", "10.02.2025", "28.02.2025"};
    // The remainders by 2, 3, 4 and 5 vary discount kind, performer, presence of a car and date
    // independently. A removed mechanic, one who is not on the list, a blank name and a negative
    // price all take part.
    for (int i = 0; i < 25; ++i) {
        Order o = order(100 + i, {work("Замена масла", i % 3 ? " Иван " : "Пётр", "1.5", "2", "1250.55"),
                                      work("Диагностика", i % 4 ? "" : "Ушёл", "0.333", "3", "10.10"),
                                      work("   ", "Иван", "2", "1", "999.99"),
                                      work("Мойка", "Гость", "0.25", "1", "-100")},
                        {part("Масло", "2.5", "650.00", oil), part("Колодки", "0.5", "0.01", pad),
                         part("Свой материал", "1", "333.33")});
        o.discount = as_decimal(i % 2 ? "12.5" : "5000");
        o.discount_percent = i % 2 == 1;
        o.car = i % 5 ? QStringLiteral("Kia Rio") : QString();
        ids.push_back(closed(o, QString::fromLatin1(days[i % 5])));
    }
    // Texts of other forms, as a hand or an older version wrote them.
    const char* const texts[] = {
        // numbers as JSON numbers, a fraction among them, and a number text D reads its own way
        R"({"number": 7, "works": [{"name": "Сход-развал", "hours": 2, "qty": 1.5, "price": "1 500,50", "master": "Иван"}], "parts": []})",
        // escapes, an unknown member holding a list, a part id as text and as a whole fraction
        R"({"number": 8, "car": "Lada \"Vesta\"", "plate_vin": "А\u0031", "extra": [1, {"a": null}], "works": [{"name": "Замена\tсвечей", "master": "Пётр\n", "hours": "0.5", "qty": "4", "price": "300"}], "parts": [{"qty": "1", "price": "100", "item_id": "5"}, {"qty": "2", "price": "50", "item_id": 5.0}]})",
        // a member twice, a falsy number, an empty list as text, a flag given as a number
        R"({"number": 0, "discount": "10", "discount": "20", "discount_percent": 1, "works": [{"name": "А", "price": "1000", "master": "Иван"}], "parts": ""})",
        // figures past sixty-four bits
        R"({"number": 9, "works": [{"name": "Крупная", "hours": "1", "qty": "1", "price": "12345678901234567890.5", "master": "Пётр"}], "parts": [{"qty": "3", "price": "1e20"}]})",
        // plain, with nothing but a negative zero and null texts
        R"({"number": 10, "car": null, "plate_vin": null, "discount": "-0", "works": [{"name": "Б", "hours": "-0", "qty": "1", "price": "-0.00", "master": null}], "parts": []})",
    };
    long long number = 200;
    for (const char* text : texts) {
        // An ordinary empty order is closed first and only its data text is replaced. The row
        // keeps its closed status and date, and the order has no stock write-offs, whatever parts
        // the new text names.
        const long long id = closed(order(number++, {}), "15.02.2025");
        raw(s()).exec("UPDATE orders SET data=? WHERE id=?", QString::fromUtf8(text), id);
    }
    // A listing number that is not the order's own: the order's own counts.
    raw(s()).exec("UPDATE orders SET number=? WHERE id=?", 1, ids[3]);
    raw(s()).commit();

    const QDate a(2025, 2, 1), b(2025, 2, 28);
    const OutputReport want = reference_output(s(), a, b);
    // Expected details follow the sequence of closed_orders and the lines within each order. Blank
    // work names are skipped; the performer is trimmed, but the work name is kept as stored.
    std::vector<WorkDetail> want_details;
    for (const ClosedOrder& c : closed_orders(s(), a, b))
        for (const WorkLine& w : c.order.works)
            if (!trim(w.name).isEmpty())
                want_details.push_back({c.date, c.order.number, *c.order.db_id, w.name,
                                        trim(w.master).isEmpty() ? NO_MASTER : trim(w.master), w.hours * w.qty,
                                        w.total(), c.order.car, c.order.plate_vin});

    // Read at once with look-ups, in slices of one order with one pass over the journal.
    const OutputReport got = workshop_output(s(), a, b);
    FactsReader sliced(s(), a, b, 0);
    // A zero time budget makes every call do the least it can, so the reading is interrupted as
    // often as possible. step returns true once the result is complete.
    while (!sliced.step(std::chrono::milliseconds(0))) {
    }
    for (const OutputReport& r : {got, output_of(sliced.result())}) {
        EXPECT_EQ(texts_of(r), texts_of(want));
        // Details are copied through their iterators into a plain vector, the form texts_of takes.
        const std::vector<std::string> got_details = texts_of(std::vector<WorkDetail>(r.details.begin(), r.details.end()));
        const std::vector<std::string> want_texts = texts_of(want_details);
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(got_details.size(), want_texts.size());
        for (size_t i = 0; i < want_texts.size(); ++i) EXPECT_EQ(got_details[i], want_texts[i]) << i;
        // Hours are added without rounding and compared as text, so the total must keep each digit
        // and the scale of the rows.
        Decimal hours = Z;
        for (const MasterRow& m : want.rows) hours += m.hours;
        EXPECT_EQ(r.hours.to_string(), hours.to_string());
    }
    for (const char* group : {"day", "week", "month"}) {
        const SalesReport ref = reference_sales(s(), a, b, QString::fromLatin1(group));
        EXPECT_EQ(texts_of(sales(s(), a, b, QString::fromLatin1(group))), texts_of(ref)) << group;
        // The same finished reading serves all three groupings: grouping happens on the facts
        // already read, not in the store.
        EXPECT_EQ(texts_of(sales_of(*sliced.result(), QString::fromLatin1(group))), texts_of(ref)) << group;
    }
}

// A change while a long period is read: the reading starts again and counts it.
TEST_F(ReportReading, ChangeBetweenSlicesStartsTheReadingAgain) {
    for (int day = 1; day <= 4; ++day)
        closed(order(day, {work("А", "", "1", "1", "100")}), QStringLiteral("0%1.03.2025").arg(day));
    FactsReader r(s(), QDate(2025, 3, 1), QDate(2025, 3, 31));
    // Four orders must not fit into one slice with a zero budget. If they did, the order closed
    // next would come after the reading and not in the middle of it.
    EXPECT_FALSE(r.step(std::chrono::milliseconds(0)));
    closed(order(5, {work("Б", "", "1", "1", "100")}), "05.03.2025");
    while (!r.step(std::chrono::milliseconds(0))) {
    }
    // All five orders appear once each, 5 x 100 = 500.00. Going on without a restart could miss
    // the new order, and a restart that kept the earlier slice would count some orders twice.
    EXPECT_EQ(r.result()->closed.size(), 5u);
    EXPECT_EQ(output_of(r.result()).works_sum.to_string(), "500.00");
}
