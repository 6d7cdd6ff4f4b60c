#include <QRegularExpression>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/demo/demo.h"
#include "app/store/storage.h"

#include <set>

using namespace malvek;

namespace {

// Everything the demo decides, as text: order rows and lines, items, mechanics, bookings.
QStringList contents(Storage& s) {
    QStringList out;
    for (const auto& status : {QStringLiteral("open"), QStringLiteral("closed")})
        for (const OrderRow& r : s.list_orders(status, QString())) out << s.load_order(r.id).to_json();
    for (const Item& it : s.items()) out << it.name + it.sale_price.to_string() + it.purchase_price.to_string();
    for (const auto& [id, qty] : s.stock()) {
        out << QString::number(id) + QLatin1Char('=') + qty.to_string();
        for (const Movement& m : s.movements(id)) out << m.date + m.type + m.qty.to_string();
    }
    for (const QString& m : s.master_names()) out << m;
    for (const Appointment& a : s.appointments(QDate(2000, 1, 1), QDate(2100, 1, 1)))
        out << a.day + QString::number(a.start) + a.client;
    return out;
}

}  // namespace

// The demo's orders closed in past months were written off on the day the demo was built: an
// order of 19.11 showed «18.12.2026» in its part's history. Its movements carry its orders' days,
// and the stock they take was received before the first of them.
TEST(Demo, MovementsCarryTheDaysOfTheirOrders) {
    const QDate day(2026, 12, 18);
    QTemporaryDir dir;
    Storage s(dir.filePath(QStringLiteral("demo.db")));
    fill_demo(s, day);
    int outs = 0, ins = 0;
    for (const Item& it : s.items(true)) {
        for (const Movement& m : s.movements(*it.id)) {
            SCOPED_TRACE((it.name + QLatin1Char(' ') + m.type + QLatin1Char(' ') + m.date).toStdString());
            const QDate on = QDate::fromString(m.date.left(10), Qt::ISODate);
            ASSERT_TRUE(on.isValid());
            if (m.type == QStringLiteral("out")) {
                ASSERT_TRUE(m.order_id);
                EXPECT_EQ(on.toString(QStringLiteral("dd.MM.yyyy")), s.load_order(*m.order_id).closed);
                EXPECT_LT(on, day);
                ++outs;
            } else {
                EXPECT_EQ(m.type, QStringLiteral("in"));
                EXPECT_EQ(on, day.addDays(-181));
                ++ins;
            }
        }
    }
    EXPECT_GT(outs, 20);
    EXPECT_EQ(ins, 8);
}

TEST(Demo, SameTwiceForOneDayWithTheFixedContent) {
    const QDate day(2026, 3, 5);
    QTemporaryDir dir;
    Storage a(dir.filePath(QStringLiteral("a.db")));
    Storage b(dir.filePath(QStringLiteral("b.db")));
    fill_demo(a, day);
    fill_demo(b, day);
    EXPECT_EQ(contents(a), contents(b));

    EXPECT_EQ(a.items().size(), 8u);
    EXPECT_EQ(a.master_names().size(), 3);
    const auto open = a.list_orders(QStringLiteral("open"), QString());
    const auto closed = a.list_orders(QStringLiteral("closed"), QString());
    ASSERT_EQ(open.size(), 2u);
    const long long total = static_cast<long long>(open.size() + closed.size());
    // Numbered from 1 without gaps; the open orders carry the two highest numbers.
    std::set<long long> numbers;
    for (const auto& r : open) numbers.insert(*r.number);
    for (const auto& r : closed) numbers.insert(*r.number);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), total);
    EXPECT_EQ(long(numbers.size()), total);
    EXPECT_EQ(a.peek_next_number(), total + 1);
    EXPECT_EQ(*open[0].number, total - 1);
    EXPECT_EQ(*open[1].number, total);
    EXPECT_EQ(open[0].date, QStringLiteral("03.03.2026"));
    EXPECT_EQ(open[1].date, QStringLiteral("05.03.2026"));
    // The generated history: at least one visit per client, all between 2 and 180 days back.
    const long long generated = total - 14;
    EXPECT_GE(generated, 40);
    EXPECT_LE(generated, 400);
    for (const auto& r : closed) {
        const QDate d = QDate::fromString(r.date, QStringLiteral("dd.MM.yyyy"));
        EXPECT_GE(d.daysTo(day), 1) << r.date.toStdString();
        EXPECT_LE(d.daysTo(day), 180);
        EXPECT_EQ(r.closed, r.date);
    }
    // The fixed history in its order, then the two closed current orders.
    const QStringList fixed_days = {"60", "41", "27", "20", "15", "11", "8", "4", "3", "1", "9", "6"};
    for (int i = 0; i < fixed_days.size(); ++i) {
        const Order o = a.load_order(closed[static_cast<std::size_t>(fixed_days.size() - 1 - i)].id);
        EXPECT_EQ(o.number, generated + 1 + i);
        EXPECT_EQ(QDate::fromString(o.date, QStringLiteral("dd.MM.yyyy")).daysTo(day), fixed_days[i].toInt());
        if (i == 4) {
            ASSERT_EQ(o.works.size(), 2u);
            EXPECT_EQ(o.works[1].qty, Decimal(4));
            EXPECT_EQ(o.works[0].qty, Decimal(1));
        }
    }
    // Stock: 30 times the table less what was written off; the open orders reserve.
    const auto items = a.items();
    const auto reserves = a.reserves();
    std::map<QString, Item> by_name;
    for (const Item& it : items) by_name[it.name] = it;
    const Item plug = by_name.at(QStringLiteral("Свеча зажигания"));
    const Item link = by_name.at(QStringLiteral("Стойка стабилизатора"));
    EXPECT_EQ(reserves.at(*plug.id), Decimal(4));
    EXPECT_EQ(reserves.at(*link.id), Decimal(1));
    EXPECT_EQ(by_name.at(QStringLiteral("Фильтр масляный")).sale_price, Decimal(559));
    EXPECT_EQ(by_name.at(QStringLiteral("Фильтр масляный")).purchase_price, Decimal(430));
    EXPECT_LE(a.stock().at(*plug.id), Decimal(360));

    const auto appts = a.appointments(day, day.addDays(3));
    ASSERT_EQ(appts.size(), 4u);
    EXPECT_EQ(appts[0].day, QStringLiteral("2026-03-05"));
    EXPECT_EQ(appts[0].start, 600);
    EXPECT_EQ(appts[3].day, QStringLiteral("2026-03-07"));
    EXPECT_EQ(appts[3].minutes, 120);
    for (const auto& ap : appts) {
        EXPECT_EQ(ap.status, QStringLiteral("planned"));
        EXPECT_FALSE(ap.order_id);
    }
    const Settings s = a.settings();
    EXPECT_EQ(s.at(QStringLiteral("org_name")).to_string(), QStringLiteral("АВТОМАСТЕР"));
}

TEST(Demo, VersionMark) {
    QTemporaryDir dir;
    Storage s(dir.filePath("demo.db"));
    EXPECT_FALSE(demo_is_current(s));
    mark_demo_current(s);
    EXPECT_TRUE(demo_is_current(s));
    EXPECT_EQ(s.settings_row("_demo_v"), QString::number(DEMO_VERSION));
    EXPECT_FALSE(s.needs_setup());
    s.write_settings_rows({{"_demo_v", QString::number(DEMO_VERSION - 1)}});
    EXPECT_FALSE(demo_is_current(s));
}

TEST(Demo, GeneratorIsFixedByHand) {
    DemoRandom r(2026);
    DemoRandom again(2026);
    for (int i = 0; i < 100; ++i) {
        const int v = r.integer(3, 12);
        EXPECT_EQ(v, again.integer(3, 12));
        EXPECT_GE(v, 3);
        EXPECT_LE(v, 12);
        const double x = r.real();
        EXPECT_EQ(x, again.real());
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
    }
    // Known first output of the seed, so that a change of the generator shows.
    DemoRandom fresh(2026);
    EXPECT_EQ(fresh.next(), 15824617304438902051ULL);
    const QString plate = _plate(fresh);
    // letter, three digits, two letters of the plate alphabet, one blank, the region's digits
    static const QRegularExpression form(QStringLiteral("^[АВЕКМНОРСТУХ][1-9][0-9]{2}[АВЕКМНОРСТУХ]{2} [0-9]{2,3}$"));
    EXPECT_TRUE(form.match(plate).hasMatch()) << plate.toStdString();
}
