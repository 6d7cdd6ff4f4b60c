#include <gtest/gtest.h>

#include "app/model/models.h"
#include "app/store/plain_order.h"

#include <sqlite3.h>

using namespace malvek;

namespace {

// What loading the order in full gives for the five texts, or "fails".
QString loaded(const QByteArray& text) {
    try {
        const Order o = Order::from_json(QString::fromUtf8(text));
        return QStringList{o.client, o.phone, o.car, o.plate_vin, o.mileage}.join(u'|');
    } catch (const std::exception&) {
        return QStringLiteral("fails");
    }
}

}  // namespace

// Whatever the quick reading takes, it reads as loading the order does; what it leaves to loading
// is the unusual forms.
TEST(PlainPlainOrder, TakesOnlyWhatLoadingReadsTheSame) {
    struct Case {
        const char* json;
        bool plain;
    } cases[] = {
        {R"({"client": "Иван", "phone": "+7 900", "car": "Лада", "plate_vin": "А123ВС", "mileage": "1000"})", true},
        {R"( {"number": 5, "works": [{"name": "x"}], "parts": [], "client": null} )", true},
        {R"({})", true},
        {R"({"client": "say \"hi\"\\ \/ \n\t\r\b\f", "extra": {"a": [1, -0.5e+3, true, false, null]}})", true},
        {"{\"client\": \"\xff\xfe broken bytes\"}", true},
        {R"({"client": "\u0418"})", false},          // left to the full reader
        {R"({"client": "a", "client": "b"})", false},  // twice
        {R"({"phone": 9000000011})", false},
        {R"({"number": 1.0})", false},
        {R"({"number": 99999999999999999999})", false},
        {R"({"number": "5"})", false},
        {R"({"works": 5})", false},
        {R"({"parts": {}})", false},
        {R"({"works": null})", false},
        {R"([])", false},
        {R"({"client": "a"} x)", false},
        {R"({"client": "a",})", false},
        {R"({"a": 01})", false},
        {R"({"a": 1.})", false},
        {R"({"a": NaN})", false},
        {R"({"a": tru})", false},
        {"{\"client\": \"tab\there\"}", false},
        {R"({"cli\nent": "a"})", false},
        {"\xef\xbb\xbf{}", false},
        {R"({"client": "a")", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const std::optional<PlainOrder> f = read_plain_order(c.json);
        EXPECT_EQ(f.has_value(), c.plain) << c.json;
        if (!f) continue;
        const QString got = QStringList{f->client, f->phone, f->car, f->plate_vin, f->mileage}.join(u'|');
        EXPECT_EQ(got, loaded(c.json)) << c.json;
    }
    // Nesting deeper than the quick reader goes is left to the full one.
    const QByteArray deep = "{\"a\": " + QByteArray(100, '[') + QByteArray(100, ']') + "}";
    EXPECT_FALSE(read_plain_order(deep.toStdString()));
    EXPECT_NE(loaded(deep), QStringLiteral("fails"));
}

// The slices follow on by id wherever the ids have gaps, and what is read stays read.
TEST(PlainStoredOrders, ReadInSlicesOfAscendingId) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE orders (id INTEGER PRIMARY KEY, number INTEGER, date TEXT, data TEXT);"
                           "INSERT INTO orders VALUES (9, 3, '03.01.2024', '{\"client\": \"В\"}'), "
                           "(2, 1, '01.01.2024', '{\"client\": \"А\", \"parts\": [{\"item_id\": 7}]}'), "
                           "(5, NULL, NULL, 'не JSON'), (40, 4, '', '{\"client\": \"Г\"}'), (41, 5, '', NULL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        StoredOrders stored(db, 2);
        EXPECT_EQ(stored.read_more(), 2u);
        EXPECT_EQ(stored.read_more(), 2u);
        ASSERT_EQ(stored.kept().size(), 4u);
        EXPECT_EQ(stored.rows().size(), 5u);
        EXPECT_EQ(stored.read_more(), 0u);
        QStringList got;
        for (const StoredOrder& o : stored.kept())
            got << QStringLiteral("%1 %2 %3 %4").arg(o.id).arg(o.number).arg(o.date, o.plain ? o.plain->client : QStringLiteral("-"));
        EXPECT_EQ(got.join(u'|'), QStringLiteral("2 1 01.01.2024 А|5 0  -|9 3 03.01.2024 В|40 4  Г|41 5  -"));
        EXPECT_EQ(stored.kept().front().plain->part_item_ids, std::vector<long long>{7});
    }
    StoredOrders whole(db, 5);  // a last slice that is full is followed by an empty one
    EXPECT_EQ(whole.read_more(), 5u);
    EXPECT_EQ(whole.read_more(), 0u);
    sqlite3_close(db);
}
