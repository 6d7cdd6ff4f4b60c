#include "support/report_store.h"

#include "app/base/errors.h"
#include "app/reports/reports.h"

using namespace malvek;
using report_test::part;
using report_test::ReportStore;
using report_test::work;

namespace {

QDate day(int y, int m, int d) { return QDate(y, m, d); }

QString text(const Decimal& d) { return d.to_string(); }

}  // namespace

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
    try {
        preset(QStringLiteral("custom"));
        FAIL() << "custom must be refused";
    } catch (const Error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("custom"));
    }
    EXPECT_EQ(preset(QStringLiteral("month")).first, QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
}

TEST(ReportPeriods, ClosingDateText) {
    EXPECT_EQ(parse_ru(u" 05.03.2025 "), day(2025, 3, 5));
    EXPECT_EQ(parse_ru(u"5.3.2025"), day(2025, 3, 5));
    for (const char* bad : {"2025-03-05", "05.03.25", "05.03.2025 10:00", "31.02.2025", "", "005.03.2025",
                            "05.03.20251", ".03.2025", "05..2025"})
        EXPECT_FALSE(parse_ru(QString::fromUtf8(bad)).has_value()) << bad;
    EXPECT_FALSE(parse_ru(QString()).has_value());
}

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
    EXPECT_EQ(_period(day(2025, 3, 5), QStringLiteral("other")).title, QStringLiteral("05.03.2025"));
    EXPECT_EQ(ru_date(day(987, 11, 30)), QStringLiteral("30.11.0987"));
}

using ClosedOrders = ReportStore;

TEST_F(ClosedOrders, BoundsStatusAndOrder) {
    closed(order(1, {}), "31.12.2024");  // the day before
    const long long on_first = closed(order(101, {}), "01.01.2025");
    const long long twelve = closed(order(12, {}), "01.01.2025");
    const long long on_last = closed(order(3, {}), "31.01.2025");
    closed(order(4, {}), "01.02.2025");  // the day after
    Order open = order(5, {});
    s().save_order(open);
    // An open order with a closing date left in its row, and a closed one whose date is unreadable.
    s().exec("UPDATE orders SET closed='10.01.2025' WHERE id=?", *open.db_id);
    const long long unreadable = closed(order(6, {}), "10.01.2025");
    s().exec("UPDATE orders SET closed='2025-01-10' WHERE id=?", unreadable);
    // A date written elsewhere by hand, with one-digit parts and spaces around: still read.
    const long long by_hand = closed(order(7, {}), "01.01.2025");
    s().exec("UPDATE orders SET closed=' 5.1.2025 ' WHERE id=?", by_hand);
    const long long impossible = closed(order(8, {}), "01.01.2025");
    s().exec("UPDATE orders SET closed='30.02.2025' WHERE id=?", impossible);
    s().commit();

    const std::vector<ClosedOrder> got = closed_orders(s(), day(2025, 1, 1), day(2025, 1, 31));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(*got[0].order.db_id, twelve);  // 12 before 101 on the same day
    EXPECT_EQ(*got[1].order.db_id, on_first);
    EXPECT_EQ(*got[2].order.db_id, by_hand);
    EXPECT_EQ(got[2].date, day(2025, 1, 5));
    EXPECT_EQ(*got[3].order.db_id, on_last);
    EXPECT_EQ(got[3].date, day(2025, 1, 31));
    EXPECT_TRUE(closed_orders(s(), day(2025, 1, 31), day(2025, 1, 1)).empty());
}

using OutputReportTest = ReportStore;

TEST_F(OutputReportTest, EmptyPeriod) {
    const OutputReport r = workshop_output(s(), day(2025, 1, 1), day(2025, 1, 31));
    EXPECT_TRUE(r.rows.empty());
    EXPECT_TRUE(r.details.empty());
    EXPECT_TRUE(r.hours.is_zero());
    EXPECT_EQ(text(r.works_sum), "0.00");
    EXPECT_EQ(text(r.pay), "0.00");
    EXPECT_EQ(r.orders, 0);
}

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
    EXPECT_EQ(text(petr.hours), "4.0");  // 1.5 x 2 + 1
    EXPECT_EQ(text(petr.works_sum), "250.00");
    EXPECT_EQ(text(petr.pay), "2000.00");
    EXPECT_EQ(petr.lines, 2);
    EXPECT_EQ(petr.orders, (std::set<long long>{a, b}));
    EXPECT_EQ(petr.pay_text, "500 ₽ за н/ч");
    EXPECT_EQ(text(r.rows[1].pay), "20.00");
    EXPECT_EQ(r.rows[2].pay_text, "");  // no such mechanic
    EXPECT_EQ(text(r.rows[2].pay), "0");
    EXPECT_EQ(text(r.rows[3].pay), "0.52");  // 5 % of 10.50 = 0.525, tie to the even kopeck
    EXPECT_EQ(r.rows[3].lines, 1);
    EXPECT_EQ(text(r.rows[4].hours), "0.999");  // never rounded
    EXPECT_EQ(r.rows[4].pay_text, "");

    EXPECT_EQ(text(r.hours), "7.999");
    EXPECT_EQ(text(r.works_sum), "9610.50");
    EXPECT_EQ(text(r.pay), "2020.52");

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

TEST_F(OutputReportTest, PayOnPeriodTotalsAndTiesInFirstSeenOrder) {
    mechanic("Иван", PAY_PERCENT, "15");
    closed(order(1, {work("Б", "Второй", "1", "1", "100"), work("А", "Иван", "1", "1", "10.10")}), "01.03.2025");
    closed(order(2, {work("В", "Первый", "1", "1", "100"), work("Г", "Иван", "1", "1", "10.10")}), "02.03.2025");
    const OutputReport r = workshop_output(s(), day(2025, 3, 1), day(2025, 3, 31));
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[0].master, "Второй");
    EXPECT_EQ(r.rows[1].master, "Первый");
    EXPECT_EQ(text(r.rows[2].pay), "3.03");  // 15 % of 20.20, once
    EXPECT_EQ(text(r.pay), "3.03");
}

using SalesReportTest = ReportStore;

TEST_F(SalesReportTest, EmptyPeriod) {
    const SalesReport r = sales(s(), day(2025, 1, 1), day(2025, 1, 31));
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.total.period, "Итого");
    EXPECT_EQ(r.total.orders, 0);
    EXPECT_EQ(text(r.total.parts_margin()), "0.00");
    EXPECT_EQ(text(r.total.earned()), "0.00");
}

TEST_F(SalesReportTest, MoneyColumnsOfOneOrder) {
    mechanic("Иван", PAY_PERCENT, "15");
    const long long item = stock_item("Колодки", "120.00");
    Order o = order(1, {work("А", "Иван", "1", "1", "500.00"), work("Б", " Иван ", "1", "1", "500.00")},
                    {part("Масло", "1", "300.00"), part("Колодки", "1", "200.00", item)});
    o.discount = D("10");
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
    EXPECT_EQ(text(row.parts_cost), "120.00");
    EXPECT_EQ(text(row.parts_no_cost), "300.00");
    EXPECT_EQ(text(row.parts_margin()), "80.00");
    EXPECT_EQ(text(row.master_pay), "150.00");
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
    EXPECT_EQ(text(order_parts_cost(s(), two)), "0.01");
}

TEST_F(SalesReportTest, ReopenedAndClosedAgainCountsOnce) {
    mechanic("Иван", PAY_PERCENT, "10");
    const long long item = stock_item("Колодки", "100.00");
    Order o = order(1, {work("А", "Иван", "1", "1", "1000")}, {part("Колодки", "2", "150", item)});
    o.discount = D("50");
    ASSERT_TRUE(s().close_order(o, "03.03.2025").empty());
    s().reopen_order(o);
    Item it = *s().get_item(item);
    it.purchase_price = D("110.00");  // the cost of the last closing counts
    s().save_item(it);
    ASSERT_TRUE(s().close_order(o, "20.03.2025").empty());

    const SalesReport r = sales(s(), day(2025, 3, 1), day(2025, 3, 31), QStringLiteral("month"));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].period, "март 2025");
    EXPECT_EQ(r.rows[0].orders, 1);
    EXPECT_EQ(text(r.rows[0].discount), "50.00");
    EXPECT_EQ(text(r.rows[0].parts_cost), "220.00");
    EXPECT_EQ(text(r.rows[0].master_pay), "100.00");
    EXPECT_TRUE(sales(s(), day(2025, 3, 1), day(2025, 3, 19)).rows.empty());
    EXPECT_EQ(workshop_output(s(), day(2025, 3, 1), day(2025, 3, 31)).orders, 1);
}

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
    const SalesReport m = sales(s(), day(2025, 12, 1), day(2026, 1, 31), QStringLiteral("month"));
    ASSERT_EQ(m.rows.size(), 2u);
    EXPECT_EQ(m.rows[0].period, "декабрь 2025");
    EXPECT_EQ(m.rows[1].period, "январь 2026");
}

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

TEST_F(SalesReportTest, OrderSumsAsTheOrderHasThem) {
    struct Case {
        const char* discount;
        bool percent;
    };
    const Case cases[] = {{"150", true}, {"-5", true}, {"12.5", true}, {"99999", false}, {"10.005", false}, {"0", false}};
    int day_no = 1;
    for (const Case& c : cases) {
        Order o = order(day_no, {work("А", "", "1", "1.5", "333.33"), work("Б", "", "0.5", "3", "10.01")},
                        {part("Масло", "2.5", "99.99"), part("Фильтр", "1", "450")});
        o.discount = D(c.discount);
        o.discount_percent = c.percent;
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
