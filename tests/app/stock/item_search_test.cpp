#include "app/stock/item_search.h"

#include "app/base/money.h"

#include <gtest/gtest.h>

namespace malvek {
namespace {

Item card(long long id, const QString& name, const QString& article = {}, const QString& brand = {}) {
    Item it;
    it.id = id;
    it.name = name;
    it.article = article;
    it.brand = brand;
    return it;
}

std::vector<long long> ids(const std::vector<Item>& items) {
    std::vector<long long> out;
    for (const Item& it : items) out.push_back(it.id.value_or(-1));
    return out;
}

TEST(Norm, FoldsLookalikesOneWayAndDropsTheEightSeparators) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("W 712/75"), QStringLiteral("w71275")},
        {QStringLiteral("w712.75"), QStringLiteral("w71275")},
        {QStringLiteral("Рено"), QStringLiteral("peho")},
        {QStringLiteral("PEHO"), QStringLiteral("peho")},
        {QStringLiteral("МАНН"), QStringLiteral("mahh")},  // Cyrillic н stands for Latin h
        {QStringLiteral("MANN"), QStringLiteral("mann")},
        {QStringLiteral("ВАЗ 2110-1003"), QStringLiteral("baз21101003")},
        // ё is е, and so e; й, з, л stay Cyrillic; Latin is never made Cyrillic.
        {QStringLiteral("Ёлка йод"), QStringLiteral("eлkaйoд")},
        {QStringLiteral("ёлка"), QStringLiteral("eлka")},
        {QStringLiteral("abcehkmoptxyi"), QStringLiteral("abcehkmoptxyi")},
        {QStringLiteral("авекмнорстухі"), QStringLiteral("abekmhopctyxi")},
        {QStringLiteral("a b-c_d.e/f\\g·h,i"), QStringLiteral("abcdefghi")},
        // Kept: a tab, a no-break space, other dashes.
        {QStringLiteral("a\tb\u00A0c\u2013d\u2014e"), QStringLiteral("a\tb\u00A0c\u2013d\u2014e")},
        {QString(), QString()},
        // Outside the two blocks: the general lower case; İ maps to two characters.
        {QStringLiteral("ѢÄÖ Σ"), QStringLiteral("ѣäöσ")},
        {QStringLiteral("İ-1"), QStringLiteral("i\u03071")},
        {QStringLiteral("\U0001D400А"), QStringLiteral("\U0001D400a")},
        {QStringLiteral(" -_./\\·,"), QString()},
    };
    for (const auto& [text, key] : cases) EXPECT_EQ(norm(text), key) << text.toStdString();
    // No Cyrillic letter but the thirteen above (and ё) turns Latin, capital or small.
    const QString lookalikes = QStringLiteral("авекмнорстухіё");
    for (char16_t c = 0x0400; c < 0x0460; ++c) {
        const QString key = norm(QString(QChar(c)));
        if (!lookalikes.contains(QString(QChar(c)).toLower())) {
            EXPECT_GE(key.at(0).unicode(), 0x0400) << int(c);
        }
    }
}

TEST(Norm, ALongNameIsFoldedWholeAndFound) {
    const QString name = QString(10000, QChar(u'а'));
    EXPECT_EQ(norm(name), QString(10000, QLatin1Char('a')));
    const std::vector<Item> items = {card(1, name), card(2, QStringLiteral("Другое"))};
    EXPECT_TRUE(matches(items[0], QString(9999, QChar(u'А'))));
    EXPECT_EQ(ids(find_items(name, items)), (std::vector<long long>{1}));
    EXPECT_TRUE(find_items(name + QLatin1Char('x'), items).empty());
}

TEST(Matches, EmptyOrSeparatorQueriesPassAndQueriesSpanFields) {
    const Item it = card(1, QStringLiteral("Масло 5W30"), QStringLiteral("OC-90"), QStringLiteral("Mahle"));
    for (const char* q : {"", "   ", "-", " . / "}) EXPECT_TRUE(matches(it, QString::fromUtf8(q))) << q;
    EXPECT_TRUE(matches(it, QStringLiteral("5w30oc")));      // end of the name, start of the article
    EXPECT_TRUE(matches(it, QStringLiteral("oc90ma")));      // article into brand
    EXPECT_TRUE(matches(it, QStringLiteral("МАСЛО")));        // case
    EXPECT_TRUE(matches(it, QStringLiteral("ОС-90")));        // Cyrillic О and С for the Latin ones
    EXPECT_FALSE(matches(it, QStringLiteral("Масло\u00A05W30")));  // a no-break space is no separator
    EXPECT_FALSE(matches(it, QStringLiteral("bosch")));
    // ё and е are one letter, in the card and in the query.
    EXPECT_TRUE(matches(card(2, QStringLiteral("Щётка стеклоочистителя")), QStringLiteral("щетка")));
    EXPECT_TRUE(matches(card(3, QStringLiteral("Щетка")), QStringLiteral("ЩЁТКА")));
}

TEST(FindItems, EachLevelWinsOverTheNext) {
    const std::vector<Item> items = {
        card(1, QStringLiteral("Фильтр W712 кронштейн")),         // contains the text only
        card(2, QStringLiteral("W712")),                           // name equals it
        card(3, QStringLiteral("Фильтр масляный"), QStringLiteral("W 712")),  // article equals it
        card(4, QStringLiteral("Фильтр салона"), QStringLiteral("w-712"), QStringLiteral("Mann")),
    };
    // Exact article beats exact name and part; all articles that equal come, in list order.
    EXPECT_EQ(ids(find_items(QStringLiteral("w712"), items)), (std::vector<long long>{3, 4}));
    // Without article hits, the exact name beats the part.
    const std::vector<Item> no_articles(items.begin(), items.begin() + 2);
    EXPECT_EQ(ids(find_items(QStringLiteral("W.712"), no_articles)), (std::vector<long long>{2}));
    // Part of name, article and brand.
    EXPECT_EQ(ids(find_items(QStringLiteral("фильтр"), items)), (std::vector<long long>{1, 3, 4}));
    EXPECT_EQ(ids(find_items(QStringLiteral("712mann"), items)), (std::vector<long long>{4}));
    EXPECT_TRUE(find_items(QStringLiteral("свеча"), items).empty());
}

TEST(FindItems, TheKeyMapWinsAndBlankOrSeparatorTextsFindNothing) {
    const std::vector<Item> items = {card(1, QStringLiteral("Фильтр"), QStringLiteral("W 712")),
                                     card(2, QStringLiteral("Фильтр"), QStringLiteral("W 712")),
                                     card(3, QStringLiteral("Без артикула"))};
    ItemsByKey by_key;
    by_key[QStringLiteral("фильтр · w 712 (#2)")] = items[1];
    EXPECT_EQ(ids(find_items(QStringLiteral("  Фильтр · W 712 (#2) "), items, &by_key)), (std::vector<long long>{2}));
    // A text outside the map goes through the levels.
    EXPECT_EQ(ids(find_items(QStringLiteral("w712"), items, &by_key)), (std::vector<long long>{1, 2}));
    for (const char* t : {"", "   ", "\t", "-", " . , "})
        EXPECT_TRUE(find_items(QString::fromUtf8(t), items, &by_key).empty()) << t;
}

TEST(ItemSuggestions, KeysShownLinesAndTheKeyMap) {
    Item a = card(7, QStringLiteral("Фильтр масляный"), QStringLiteral("W 712/75"), QStringLiteral("MANN"));
    a.sale_price = as_decimal("850");
    Item b = card(9, QStringLiteral("ФИЛЬТР масляный"), QStringLiteral("w 712/75"));
    b.unit = QStringLiteral("шт");
    Item c = card(11, QStringLiteral("Антифриз"), QStringLiteral("  "));
    c.unit = QStringLiteral("л");
    c.sale_price = as_decimal("1234.5");
    const std::vector<WarehouseRow> rows = {{a, as_decimal("5"), as_decimal("3"), as_decimal("2"), false},
                                            {b, as_decimal("0"), as_decimal("0"), as_decimal("0"), false},
                                            {c, as_decimal("1.5"), as_decimal("0"), as_decimal("1.5"), false}};
    auto [pairs, by_key] = item_suggestions(rows);
    ASSERT_EQ(pairs.size(), 3);
    EXPECT_EQ(pairs[0].first, QStringLiteral("Фильтр масляный · W 712/75"));
    EXPECT_EQ(pairs[0].second, QStringLiteral("Фильтр масляный   ·   W 712/75 / MANN   ·   есть 2 шт   ·   850 ₽"));
    EXPECT_EQ(pairs[1].first, QStringLiteral("ФИЛЬТР масляный · w 712/75 (#9)"));
    EXPECT_EQ(pairs[1].second, QStringLiteral("ФИЛЬТР масляный   ·   w 712/75   ·   нет в наличии   ·   0 ₽"));
    EXPECT_EQ(pairs[2].first, QStringLiteral("Антифриз"));  // a blank article adds nothing
    EXPECT_EQ(pairs[2].second, QStringLiteral("Антифриз   ·   есть 1,5 л   ·   1\u00A0234,50 ₽"));
    // Each key found again, as the completer inserts it, through the map.
    std::vector<Item> items;
    for (const WarehouseRow& r : rows) items.push_back(r.item);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ids(find_items(pairs[i].first, items, &by_key)), (std::vector<long long>{*items[i].id}));

    // The callback's free quantity replaces the row's own.
    auto [with_fn, unused] = item_suggestions(rows, [](const Item& it, const Decimal& free) {
        return it.id == 11 ? Decimal(0) : free + Decimal(10);
    });
    EXPECT_TRUE(with_fn[0].second.contains(QStringLiteral("есть 12 шт")));
    EXPECT_TRUE(with_fn[2].second.contains(QStringLiteral("нет в наличии")));
}

}  // namespace
}  // namespace malvek
