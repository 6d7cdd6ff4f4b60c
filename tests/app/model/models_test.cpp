/*
 * Checks how an order adds up its money, when it counts as empty or closed, which stock it needs,
 * and how it turns into JSON text and back. Figures are mostly compared as text through s(), so a
 * change in the number of decimals fails a test even where the value is equal. The reading tests
 * feed in JSON that is odd or broken and separate what falls back to a default from what throws
 * JsonError. The last tests cover the conversion of JSON values to decimals, which order reading
 * follows too, and the texts of a stock card.
 */
#include <gtest/gtest.h>

#include "app/model/models.h"

using namespace malvek;

namespace {

// The parse result is dereferenced unchecked, so the text must be one that Decimal::parse accepts.
// Texts with a comma or odd spacing go through as_decimal in these tests.
Decimal d(const char* text) { return *Decimal::parse(QString::fromUtf8(text)); }
// Keeps trailing zeros and exponents: "750.00" and "750" are different texts here, though equal as
// values.
std::string s(const Decimal& v) { return v.to_string().toStdString(); }

// Quantity stays at its default of 1, so the subtotal is exactly the amount given.
Order order_with_subtotal(const char* amount) {
    Order o;
    PartLine p;
    p.name = QStringLiteral("Деталь");
    p.price = d(amount);
    o.parts.push_back(p);
    return o;
}

}  // namespace

// A discount of 10, as a sum or as a percentage, cannot push an empty order below zero. Money
// comes out with two decimals even with no lines, while hours stay a bare "0" because they are not
// rounded to money.
TEST(OrderSums, EmptyOrderIsZeroInBothModes) {
    for (bool percent : {false, true}) {
        Order o;
        o.discount_percent = percent;
        o.discount = d("10");
        EXPECT_EQ(s(o.works_total()), "0.00");
        EXPECT_EQ(s(o.parts_total()), "0.00");
        EXPECT_EQ(s(o.subtotal()), "0.00");
        EXPECT_EQ(s(o.discount_amount()), "0.00");
        EXPECT_EQ(s(o.total()), "0.00");
        EXPECT_EQ(s(o.total_hours()), "0");
        EXPECT_TRUE(o.stock_needs().empty());
    }
}

TEST(OrderSums, LinesRatesAndHours) {
    WorkLine w;
    w.hours = d("0.5");
    w.qty = d("2");
    // The price is for one unit of work: 0.5 h * 1500 = 750.00. The quantity enters only in
    // total(), 750.00 * 2 = 1500.00.
    w.recalc_price(1500);
    EXPECT_EQ(s(w.price), "750.00");
    EXPECT_EQ(s(w.total()), "1500.00");

    WorkLine manual = w;
    // The manual flag makes recalc_price leave the price alone. Without it, the rate of 2000 would
    // replace 999 with 1000.00.
    manual.price_manual = true;
    manual.price = d("999");
    manual.recalc_price(QStringLiteral("2000"));
    EXPECT_EQ(s(manual.price), "999");

    Order o;
    o.works = {w, manual};
    // The rate may be typed with a space between thousands. apply_rate stores it as 1500 and
    // reprices the lines, again passing over the manual one.
    o.apply_rate(QStringLiteral("1 500"));
    EXPECT_EQ(s(o.hour_rate), "1500");
    EXPECT_EQ(s(o.works[0].price), "750.00");
    EXPECT_EQ(s(o.works[1].price), "999");
    EXPECT_EQ(s(o.total_hours()), "2.0");  // 0.5 * 2 twice, not rounded
    PartLine p;
    p.qty = d("1.5");
    p.price = d("0.333");
    o.parts = {p};
    // 1.5 * 0.333 = 0.4995, rounded to 0.50 on the line itself.
    EXPECT_EQ(s(p.total()), "0.50");
    // 750.00 * 2 + 999 * 2 = 1500 + 1998 = 3498.00; the part adds 0.50 to the subtotal.
    EXPECT_EQ(s(o.works_total()), "3498.00");
    EXPECT_EQ(s(o.subtotal()), "3498.50");
}

// The two modes have different limits. A percentage is held within 0 to 100, so 150 takes the
// whole subtotal and -5 takes nothing. A fixed sum is capped only from above: 5000 off 3000
// becomes 3000, but -100 passes through and raises the total to 3100.
TEST(OrderSums, DiscountModesAndCaps) {
    struct Case {
        const char* subtotal;
        bool percent;
        const char* discount;
        const char* amount;
        const char* total;
    };
    // The amount is rounded before it is subtracted, so amount and total add up to the subtotal:
    // 92.59 + 1141.91 = 1234.50. In the last row the comma is a decimal point, and 12.345 becomes
    // 12.35.
    const Case cases[] = {
        {"1234.50", true, "7.5", "92.59", "1141.91"},  // 92.5875 rounded half up
        {"1234.50", true, "150", "1234.50", "0.00"},
        {"1234.50", true, "-5", "0.00", "1234.50"},
        {"3000", true, "100", "3000.00", "0.00"},
        {"3000", false, "5000", "3000.00", "0.00"},
        {"3000", false, "-100", "-100.00", "3100.00"},
        {"3000", false, "3000", "3000.00", "0.00"},
        {"3000", false, "12,345", "12.35", "2987.65"},
    };
    for (const Case& c : cases) {
        Order o = order_with_subtotal(c.subtotal);
        o.discount_percent = c.percent;
        o.discount = as_decimal(c.discount);
        EXPECT_EQ(s(o.discount_amount()), c.amount) << c.subtotal << " " << c.discount;
        EXPECT_EQ(s(o.total()), c.total) << c.subtotal << " " << c.discount;
    }
}

TEST(OrderSums, SpecialValuesFail) {
    Order o = order_with_subtotal("100");
    // A NaN discount must throw in both modes and not slip past the caps, where comparing with it
    // has no meaningful answer.
    o.discount = Decimal::nan();
    EXPECT_THROW(o.discount_amount(), InvalidOperation);
    o.discount_percent = true;
    EXPECT_THROW(o.discount_amount(), InvalidOperation);
    // An infinite price throws while the parts are summed, so no infinite total is returned.
    o.parts[0].price = Decimal::infinity();
    EXPECT_THROW(o.parts_total(), InvalidOperation);
}

TEST(OrderState, EmptinessAndClosing) {
    Order o;
    EXPECT_TRUE(o.is_empty());
    // Mileage, warranty and discount do not make an order count as filled in.
    o.mileage = QStringLiteral("120000");
    o.warranty = QStringLiteral("30 дней");
    o.discount = d("5");
    EXPECT_TRUE(o.is_empty());
    Order spaced;
    // Text is not trimmed for this check, so a single space in the client's name is already
    // content.
    spaced.client = QStringLiteral(" ");
    EXPECT_FALSE(spaced.is_empty());
    Order with_line;
    // A line counts by its presence, even when nothing in it has been filled in.
    with_line.works.push_back(WorkLine{});
    EXPECT_FALSE(with_line.is_empty());
    EXPECT_FALSE(o.is_closed());
    // The status is compared with exact case: "Closed" still leaves the order open.
    o.status = QStringLiteral("Closed");
    EXPECT_FALSE(o.is_closed());
    o.status = QStringLiteral("closed");
    EXPECT_TRUE(o.is_closed());
}

TEST(OrderStock, NeedsKeepFirstInsertionOrderAndIdZero) {
    auto line = [](const char* name, std::optional<long long> id, const char* qty) {
        PartLine p;
        p.name = QString::fromUtf8(name);
        p.item_id = id;
        p.qty = d(qty);
        return p;
    };
    // Item 7 is met twice and gives one entry, 1.5 + 2 = 3.5. The third line has a blank name, so
    // its 10 is not added in spite of the id. A line without an id needs no stock, while id 0 is
    // an ordinary id and must not be taken for a missing one.
    Order o;
    o.parts = {line("Фильтр", 7, "1.5"), line("Фильтр", 7, "2"), line("  ", 7, "10"), line("Своё", std::nullopt, "1"),
               line("Прокладка", 0, "1")};
    const StockNeeds needs = o.stock_needs();
    ASSERT_EQ(needs.size(), 2u);
    // Item 7 comes before item 0, so the result follows the order of the lines and is not sorted
    // by id.
    EXPECT_EQ(needs[0].first, 7);
    EXPECT_EQ(s(needs[0].second), "3.5");
    EXPECT_EQ(needs[1].first, 0);
    EXPECT_EQ(s(needs[1].second), "1");
}

TEST(PartLineText, QuantityWithUnit) {
    struct Case {
        const char* qty;
        const char* unit;
        const char* text;
    };
    // The usual unit "шт" is left out, but only in that exact case: "ШТ" is shown. The number
    // loses trailing zeros and takes a decimal comma, and the unit is trimmed, so 1.50 with "
    // компл " reads "1,5 компл".
    const Case cases[] = {{"2", "шт", "2"}, {"4.5", "л", "4,5 л"}, {"1.50", " компл ", "1,5 компл"},
                          {"2", "", "2"},   {"2", "ШТ", "2 ШТ"}};
    for (const Case& c : cases) {
        PartLine p;
        p.qty = d(c.qty);
        p.unit = QString::fromUtf8(c.unit);
        EXPECT_EQ(p.qty_text(), QString::fromUtf8(c.text)) << c.unit;
    }
}

TEST(OrderDict, DefaultOrderForm) {
    Order o;
    // Set to show that db_id never reaches the JSON: the text below has 19 keys and none of them
    // is the id.
    o.db_id = 42;
    EXPECT_EQ(o.to_json(),
              QStringLiteral(R"({"number": 1, "date": "", "client": "", "phone": "", "car": "", "plate_vin": "", )"
                             R"("mileage": "", "reason": "", "works": [], "parts": [], "hour_rate": "0", "discount": "0", )"
                             R"("discount_percent": false, "warranty": "", "recommendations": "", "next_visit": "", )"
                             R"("master": "", "status": "open", "closed": ""})"));
    EXPECT_EQ(o.to_dict().size(), 19u);
}

TEST(OrderDict, StoredTextByteForByteAndBack) {
    Order o;
    o.number = 12;
    o.date = QStringLiteral("05.03.2026");
    o.client = QStringLiteral("Иванов \"Ваня\"");
    o.phone = QStringLiteral("+7 900 000-00-00");
    o.car = QStringLiteral("Лада Веста\t2019");
    o.plate_vin = QStringLiteral("А123ВС77");
    o.mileage = QStringLiteral("85000");
    o.reason = QStringLiteral("Стук C:\\справа") + QChar(0x01);
    WorkLine w;
    w.name = QStringLiteral("Замена масла ДВС и масляного фильтра");
    w.comment = QStringLiteral("строка\nвторая");
    w.hours = d("0.5");
    w.qty = d("1");
    w.price = d("750.00");
    w.master = QStringLiteral("Пётр");
    WorkLine m;
    m.name = QStringLiteral("Диагностика");
    // An exponent must survive as typed; writing 1000 would change the stored text.
    m.hours = d("1E+3");
    m.price = d("1.50");
    m.price_manual = true;
    o.works = {w, m};
    PartLine p;
    p.name = QStringLiteral("Масло моторное");
    p.article = QStringLiteral("5W-30");
    p.qty = d("4.5");
    p.price = d("890.00");
    // Id 0 is written as 0. The second part has no id and is written as null, so the two stay
    // distinct when read back.
    p.item_id = 0;
    p.unit = QStringLiteral("л");
    PartLine own;
    own.name = QStringLiteral("Фильтр клиента");
    o.parts = {p, own};
    o.hour_rate = d("1500");
    o.discount = d("7.5");
    o.discount_percent = true;
    o.warranty = QStringLiteral("6 мес.");
    o.status = QStringLiteral("closed");
    o.closed = QStringLiteral("06.03.2026");
    o.db_id = 3;

    const QString expected = QString::fromUtf8(
        R"({"number": 12, "date": "05.03.2026", "client": "Иванов \"Ваня\"", "phone": "+7 900 000-00-00", )"
        R"("car": "Лада Веста\t2019", "plate_vin": "А123ВС77", "mileage": "85000", "reason": "Стук C:\\справа\u0001", )"
        R"("works": [{"name": "Замена масла ДВС и масляного фильтра", "comment": "строка\nвторая", "hours": "0.5", )"
        R"("qty": "1", "price": "750.00", "price_manual": false, "master": "Пётр"}, {"name": "Диагностика", )"
        R"("comment": "", "hours": "1E+3", "qty": "1", "price": "1.50", "price_manual": true, "master": ""}], )"
        R"("parts": [{"name": "Масло моторное", "article": "5W-30", "qty": "4.5", "price": "890.00", "item_id": 0, )"
        R"("unit": "л"}, {"name": "Фильтр клиента", "article": "", "qty": "1", "price": "0", "item_id": null, )"
        R"("unit": "шт"}], "hour_rate": "1500", "discount": "7.5", "discount_percent": true, "warranty": "6 мес.", )"
        R"("recommendations": "", "next_visit": "", "master": "", "status": "closed", "closed": "06.03.2026"})");
    EXPECT_EQ(o.to_json(), expected);

    // The text holds no db_id, so the 3 is passed beside it.
    const Order back = Order::from_json(expected, 3);
    EXPECT_EQ(back, o);
    EXPECT_EQ(back.to_json(), expected);
    // Orders compare decimals by value, and 1E+3 equals 1000, so the written form is checked
    // separately.
    EXPECT_EQ(back.works[1].hours.to_string(), QStringLiteral("1E+3"));
    EXPECT_EQ(back.works[0].price.to_string(), QStringLiteral("750.00"));
}

// Three values do not survive the trip: a numeric zero and empty texts count as unset when read,
// and the defaults 1, "open" and "шт" take their place.
TEST(OrderDict, RoundTripExceptions) {
    Order o;
    o.number = 0;
    o.status = QString();
    PartLine p;
    p.unit = QString();
    o.parts = {p};
    const Order back = Order::from_dict(o.to_dict());
    EXPECT_EQ(back.number, 1);
    EXPECT_EQ(back.status, QStringLiteral("open"));
    EXPECT_EQ(back.parts[0].unit, QStringLiteral("шт"));
}

TEST(OrderDict, ReadingRules) {
    const Order empty = Order::from_dict(Json::object());
    EXPECT_EQ(empty, Order{});

    struct NumberCase {
        const char* json;
        long long number;
    };
    // Zero, null and empty text give the default 1 before any conversion. The text "0" is not
    // empty, so it is converted and stays 0. Numbers lose their fraction (7.9 gives 7), and text
    // may have leading zeros and outer spaces.
    for (const NumberCase& c : {NumberCase{R"({"number": "0012"})", 12}, {R"({"number": " -3 "})", -3},
                                {R"({"number": 0})", 1}, {R"({"number": null})", 1}, {R"({"number": ""})", 1},
                                {R"({"number": 7.9})", 7}, {R"({"number": true})", 1}, {R"({"number": "0"})", 0}})
        EXPECT_EQ(Order::from_json(c.json).number, c.number) << c.json;

    const Order o = Order::from_json(QString::fromUtf8(
        R"({"works": [{"name": "a"}, {"qty": null, "price_manual": "false", "extra": 1}],)"
        R"( "parts": [{"unit": ""}, {"item_id": "5", "unit": null, "qty": 2.5}, {"item_id": null}],)"
        R"( "hour_rate": 1500, "discount": 0.1, "discount_percent": 0, "status": "", "client": null, "phone": 79001234567,)"
        R"( "unknown": [1]})"));
    ASSERT_EQ(o.works.size(), 2u);
    // A missing quantity takes the default 1, but a null that is present is converted like any
    // other value and gives 0.
    EXPECT_EQ(s(o.works[0].qty), "1");
    EXPECT_EQ(s(o.works[1].qty), "0");
    // The flag goes by whether the value is empty, so the non-empty text "false" reads as true.
    EXPECT_TRUE(o.works[1].price_manual);
    ASSERT_EQ(o.parts.size(), 3u);
    EXPECT_EQ(o.parts[0].unit, QStringLiteral("шт"));
    EXPECT_EQ(o.parts[1].unit, QStringLiteral("шт"));
    EXPECT_FALSE(o.parts[1].item_id.has_value());  // the text "5" stays that text and names no card
    EXPECT_EQ(o.parts[1].item_id_text, QStringLiteral("5"));
    // The unusable id is written back as the text it was, so loading and saving an order does not
    // lose it.
    EXPECT_EQ(o.parts[1].to_dict().find(QStringLiteral("item_id"))->to_string(), QStringLiteral("5"));
    EXPECT_TRUE(o.parts[2].item_id_text.isNull());
    EXPECT_EQ(s(o.parts[1].qty), "2.5");
    EXPECT_FALSE(o.parts[2].item_id.has_value());
    EXPECT_EQ(s(o.hour_rate), "1500");
    // A JSON fraction is converted through its short text, which avoids the long binary expansion
    // of 0.1.
    EXPECT_EQ(s(o.discount), "0.1");
    EXPECT_FALSE(o.discount_percent);
    EXPECT_EQ(o.status, QStringLiteral("open"));
    EXPECT_EQ(o.client, QString());
    EXPECT_EQ(o.phone, QStringLiteral("79001234567"));

    // Empty text and an empty object pass for an empty list; their non-empty forms are rejected in
    // ReadingFailures.
    EXPECT_TRUE(Order::from_json(R"({"works": "", "parts": {}})").works.empty());
    EXPECT_EQ(Order::from_json(R"({"status": "в работе"})").status, QStringLiteral("в работе"));
}

TEST(OrderDict, ReadingFailures) {
    // A null list throws although a missing one is fine. A fraction given as text, "1.5", is
    // refused where the number 7.9 is cut to 7, and 1e300 does not fit the number's integer type.
    const char* bad[] = {
        R"([])",
        R"("order")",
        R"({"works": null})",
        R"({"parts": 5})",
        R"({"works": "abc"})",
        R"({"works": {"name": "a"}})",
        R"({"works": [1]})",
        R"({"parts": [{"name": "a"}, null]})",
        R"({"number": "12a"})",
        R"({"number": "1.5"})",
        R"({"number": [1]})",
        R"({"number": 1e300})",
    };
    for (const char* b : bad) EXPECT_THROW(Order::from_json(b), JsonError) << b;
}

// 1.5 and 1.50 are equal lines even though they are stored as different texts.
TEST(OrderEquality, ByValueOfDecimals) {
    WorkLine a, b;
    a.price = d("1.5");
    b.price = d("1.50");
    EXPECT_EQ(a, b);
    b.name = QStringLiteral("x");
    EXPECT_NE(a, b);
}

TEST(DecimalOfJson, ThroughItsText) {
    EXPECT_EQ(s(as_decimal(Json("1 234,56"))), "1234.56");
    EXPECT_EQ(s(as_decimal(Json(5))), "5");
    EXPECT_EQ(s(as_decimal(Json(2.0))), "2.0");
    EXPECT_EQ(s(as_decimal(Json(2.675))), "2.675");
    EXPECT_EQ(s(as_decimal(Json::big_int("123456789012345678901234567890"))), "123456789012345678901234567890");
    // A boolean, a null or a list gives zero and does not throw, unlike a bad order number.
    EXPECT_EQ(s(as_decimal(Json(true))), "0");
    EXPECT_EQ(s(as_decimal(Json())), "0");
    EXPECT_EQ(s(as_decimal(Json::array({1}))), "0");
    // 2.345 goes up to 2.35; rounding half to even would give 2.34.
    EXPECT_EQ(s(money(Json("2,345"))), "2.35");
}

TEST(StockItem, CardDefaultsAndTexts) {
    const Item fresh;
    EXPECT_FALSE(fresh.id.has_value());
    EXPECT_EQ(fresh.kind, QStringLiteral("part"));
    EXPECT_EQ(fresh.unit, QStringLiteral("шт"));
    EXPECT_TRUE(fresh.purchase_price.is_zero() && fresh.sale_price.is_zero() && fresh.min_qty.is_zero());
    EXPECT_FALSE(fresh.archived);

    struct Case {
        const char *article, *brand, *text;
    };
    // Both texts are trimmed first, and the slash appears only when both are left non-empty.
    for (const Case& c : {Case{" 123-45 ", " Bosch ", "123-45 / Bosch"}, Case{"   ", "Mann", "Mann"},
                          Case{"W712", "", "W712"}, Case{"", "", ""}}) {
        Item it;
        it.article = QString::fromUtf8(c.article);
        it.brand = QString::fromUtf8(c.brand);
        EXPECT_EQ(it.article_brand(), QString::fromUtf8(c.text));
    }
    Item it;
    // Anything but the exact "consumable" is titled as a part, including an empty, capitalised or
    // unknown kind.
    for (const char* kind : {"part", "", "Consumable", "другое"}) {
        it.kind = QString::fromUtf8(kind);
        EXPECT_EQ(it.kind_title(), QStringLiteral("Запчасть")) << kind;
    }
    it.kind = QStringLiteral("consumable");
    EXPECT_EQ(it.kind_title(), QStringLiteral("Расходник"));

    // Both the contents and the order of these lists are fixed here, so adding a kind or a unit
    // means changing the test.
    ASSERT_EQ(KINDS.size(), 2u);
    EXPECT_EQ(KINDS[1], (std::pair<QString, QString>{"consumable", QStringLiteral("Расходник")}));
    EXPECT_EQ(UNITS, (QStringList{"шт", "л", "кг", "м", "компл", "уп", "пара"}));
}
