/*
 * Checks how orders are listed, counted and searched. Rows are inserted with plain SQL and read
 * back through list_orders and count_orders, in a new database for each test.
 */
#include <gtest/gtest.h>

#include "app/storage.h"

#include <QDateTime>
#include <QTemporaryDir>

#include "app/money.h"

using namespace malvek;

namespace {

class OrderList : public ::testing::Test {
protected:
    // Must stay ahead of the store, which opens its file inside this directory and has to close it
    // first.
    QTemporaryDir tmp;
    Storage s{tmp.filePath("data.db")};

    // Car and date are the same for every row made here, which is why the searches for "vesta" and
    // "05.03" find both.
    long long row(long long number, const QString& client, const QString& phone, const QString& plate,
                  const char* status = "open") {
        s.exec("INSERT INTO orders(number, date, client, phone, car, plate, total, data, updated, status) "
               "VALUES (?, '05.03.2024', ?, ?, 'Lada Vesta', ?, '100.00', '{}', '', ?)",
               number, client, phone, plate, QString::fromUtf8(status));
        s.commit();
        return s.last_insert_id();
    }
    // Keeps the order of the rows, so comparing ids checks the sorting as well.
    static std::vector<long long> ids(const std::vector<OrderRow>& rows) {
        std::vector<long long> out;
        for (const auto& r : rows) out.push_back(r.id);
        return out;
    }
};

}  // namespace

TEST_F(OrderList, OrderAndStatus) {
    const long long a = row(1, "Иван Петров", "+7 912 345-67-89", "А123ВС77");
    const long long b = row(2, "Ольга", "", "", "closed");
    const long long c = row(12, "Пётр", "", "");
    // Status is compared exactly: "Open" is not counted as "open". Open orders come oldest first,
    // the unfiltered list newest first.
    const long long d = row(13, "Open?", "", "", "Open");
    EXPECT_EQ(ids(s.list_orders(QStringLiteral("open"))), (std::vector<long long>{a, c}));
    EXPECT_EQ(ids(s.list_orders(QStringLiteral("closed"))), (std::vector<long long>{b}));
    EXPECT_EQ(ids(s.list_orders()), (std::vector<long long>{d, c, b, a}));
    EXPECT_EQ(ids(s.list_orders(QStringLiteral(""))), (std::vector<long long>{d, c, b, a}));
    EXPECT_EQ(s.count_orders("open"), 2);
    EXPECT_EQ(s.count_orders("closed"), 1);
    EXPECT_EQ(s.count_orders("Open"), 1);
    const OrderRow first = s.list_orders(QStringLiteral("open")).front();
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.total, "100.00");
    EXPECT_EQ(first.status, "open");
    EXPECT_EQ(first.closed, "");
}

TEST_F(OrderList, Search) {
    const long long a = row(1, "Иван Петров", "+7 912 345-67-89", "А123ВС77");
    const long long b = row(12, "Ёлкин", "", "x");
    // A row of NULLs, with id a + 2: a blank query lists it, a query with text passes over it.
    s.exec("INSERT INTO orders(number, client, status) VALUES (NULL, NULL, 'open')");
    s.commit();
    // Matching is on text as stored: "0012" does not find number 12, and the phone's digits run
    // together do not find a phone written with spaces and hyphens. Letter case and surrounding
    // white space, a no-break space included, do not matter.
    const std::vector<std::pair<const char*, std::vector<long long>>> cases{
        {"   ", {a, b, a + 2}},
        {"ИВАН", {a}},
        {"петров", {a}},
        {" \u00a0петров\t", {a}},
        {"0012", {}},
        {"12", {a, b}},  // "+7 912 …" holds 12 as well
        {"79123456789", {}},
        {"ёлк", {b}},
        {"ЁЛК", {b}},
        {"vesta", {a, b}},
        {"100.00", {}},  // the total is not searched
        {"05.03", {a, b}},
        {"а123", {a}},
    };
    for (const auto& [q, want] : cases)
        EXPECT_EQ(ids(s.list_orders(QStringLiteral("open"), QString::fromUtf8(q))), want) << q;
}

