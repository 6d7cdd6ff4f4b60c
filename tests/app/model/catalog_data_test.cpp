/*
 * Checks the built-in table of works against fixed expectations: its size, group order, names,
 * hours format and a sample of rows. The tests read the same table through catalog() and change
 * nothing, so they do not depend on the order they run in. Because the counts are exact, adding or
 * removing a row means updating the total, the count of its group and the frequency of its hours
 * value together.
 */
#include <gtest/gtest.h>

#include "app/model/catalog_data.h"
#include "app/model/catalog_links.h"
#include "app/base/decimal.h"
#include "app/base/money.h"

#include <map>
#include <set>

using namespace malvek;

TEST(Catalog, GroupsAndCountsInOrder) {
    const auto& rows = catalog();
    // Fatal on mismatch, because the lines below index rows[0] and the split at 262 relies on this
    // total.
    ASSERT_EQ(rows.size(), 427u);
    EXPECT_EQ(CATALOG_VERSION, 3);
    // Compares addresses, not contents: catalog() must return the very object that CATALOG names,
    // not a copy.
    EXPECT_EQ(&CATALOG, &rows);
    EXPECT_EQ(rows[0].group, QStringLiteral("Диагностика"));
    EXPECT_EQ(rows[0].name, QStringLiteral("Компьютерная диагностика"));
    EXPECT_EQ(rows[0].hours, QStringLiteral("0.5"));

    struct G {
        const char* name;
        int first, second;
    };
    // The first numbers add up to 262 and the second to 165, which together give 427. A zero means
    // the group is absent from that list.
    const G groups[] = {{"Диагностика", 12, 8},   {"ТО", 20, 13},          {"Ходовая", 30, 13},
                        {"Тормоза", 17, 8},       {"Рулевое", 10, 6},      {"Автоэлектрика", 46, 18},
                        {"Автосвет", 28, 4},      {"Двигатель", 27, 21},   {"Охлаждение", 10, 8},
                        {"Топливная система", 9, 7}, {"Выпуск", 9, 4},     {"Сцепление и КПП", 14, 12},
                        {"Кондиционер", 9, 5},    {"Шиномонтаж", 5, 8},    {"Кузов и прочее", 16, 17},
                        {"Дизель", 0, 13}};
    // The first 262 rows are the first list, grouped in the table's order; the rest the second,
    // where Дизель stands between Топливная система and Выпуск.
    std::vector<QString> order1, order2;
    std::map<QString, int> n1, n2;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& order = i < 262 ? order1 : order2;
        auto& n = i < 262 ? n1 : n2;
        // A name is added only when the group changes from the previous row, so a group split into
        // two runs shows up twice. ТО, Ходовая, ТО would give three entries and fail the
        // comparison below.
        if (order.empty() || order.back() != rows[i].group) order.push_back(rows[i].group);
        ++n[rows[i].group];
    }
    std::vector<QString> expect1, expect2;
    for (const G& g : groups) {
        const QString name = QString::fromUtf8(g.name);
        // For a missing group operator[] yields 0, which is how Дизель matches its zero in the
        // first list.
        EXPECT_EQ(n1[name], g.first) << g.name;
        EXPECT_EQ(n2[name], g.second) << g.name;
        if (g.first) expect1.push_back(name);
    }
    for (const char* g : {"Диагностика", "ТО", "Ходовая", "Тормоза", "Рулевое", "Автоэлектрика", "Автосвет",
                          "Двигатель", "Охлаждение", "Топливная система", "Дизель", "Выпуск", "Сцепление и КПП",
                          "Кондиционер", "Шиномонтаж", "Кузов и прочее"})
        expect2.push_back(QString::fromUtf8(g));
    // Besides order, this catches a group that the table above lacks, which the count loop would
    // never look up.
    EXPECT_EQ(order1, expect1);
    EXPECT_EQ(order2, expect2);
}

TEST(Catalog, NamesAreDistinctAndClean) {
    std::set<QString> lower;
    for (const CatalogRow& r : catalog()) {
        // Names that differ only in letter case count as duplicates here.
        EXPECT_TRUE(lower.insert(r.name.toLower()).second) << r.name.toStdString();
        EXPECT_EQ(r.name, r.name.trimmed());
        EXPECT_FALSE(r.name.isEmpty());
    }
}

TEST(Catalog, HoursFormAndFrequencies) {
    // The frequencies add up to 427, one per row. Keys are compared as text, so "1" and "1.0"
    // would be counted apart.
    const std::map<QString, int> expected = {
        {"0.1", 5},  {"0.15", 1}, {"0.2", 13}, {"0.25", 1}, {"0.3", 38}, {"0.35", 1}, {"0.4", 34},
        {"0.5", 49}, {"0.6", 36}, {"0.7", 2},  {"0.8", 37}, {"1", 68},   {"1.2", 19}, {"1.3", 2},
        {"1.4", 4},  {"1.5", 45}, {"1.8", 4},  {"2", 20},   {"2.5", 7},  {"3", 18},   {"3.5", 3},
        {"4", 8},    {"5", 5},    {"6", 3},    {"8", 2},    {"10", 1},   {"18", 1}};
    std::map<QString, int> seen;
    for (const CatalogRow& r : catalog()) {
        ++seen[r.hours];
        const auto d = Decimal::parse(r.hours);
        // Must stop the test on failure, since the next lines dereference the optional.
        ASSERT_TRUE(d.has_value()) << r.hours.toStdString();
        EXPECT_GT(*d, Decimal(0));
        // the plain text of its own reduced value: no trailing zeros, no fraction on whole numbers
        EXPECT_EQ(fmt_num(*d).replace(QLatin1Char(','), QLatin1Char('.')), r.hours);
    }
    EXPECT_EQ(seen, expected);
}

TEST(Catalog, TellingRows) {
    // Keyed by name alone, so with a duplicate name the later row would replace the earlier one.
    std::map<QString, std::pair<QString, QString>> by_name;
    for (const CatalogRow& r : catalog()) by_name[r.name] = {r.group, r.hours};
    struct T {
        const char *group, *name, *hours;
    };
    const T rows[] = {
        {"Автосвет", "Бронирование фар плёнкой (пара)", "0.8"},
        {"Тормоза", "Замена тормозных колодок передних (ось)", "0.6"},
        {"Тормоза", "Замена тормозных дисков и колодок (ось)", "1.2"},
        {"Рулевое", "Замена рулевого наконечника (1 шт.)", "0.5"},
        {"Рулевое", "Замена рулевой тяги (1 шт.)", "0.8"},
        {"Шиномонтаж", "Балансировка колеса (1 шт.)", "0.15"},
        {"Двигатель", "Капитальный ремонт двигателя, 4 цил. (без снятия)", "18"},
        {"Двигатель", "Снятие/установка двигателя", "10"},
        {"Кузов и прочее", "Слесарные работы (1 час)", "1"},
        {"ТО", "Прокачка системы ГУР", "0.3"},
        {"Кондиционер", "Заправка кондиционера (вакуумирование, проверка)", "0.8"},
    };
    for (const T& t : rows) {
        const auto it = by_name.find(QString::fromUtf8(t.name));
        ASSERT_NE(it, by_name.end()) << t.name;
        EXPECT_EQ(it->second.first, QString::fromUtf8(t.group)) << t.name;
        EXPECT_EQ(it->second.second, QString::fromUtf8(t.hours)) << t.name;
    }
    // Fatal, because index 3 is read below.
    ASSERT_EQ(moved_from_v1().size(), 4u);
    EXPECT_EQ(MOVED_FROM_V1[0].first, QStringLiteral("Замена тормозных колодок передних (ось)"));
    EXPECT_EQ(MOVED_FROM_V1[3].first, QStringLiteral("Замена рулевой тяги (1 шт.)"));
    // The paired group differs from the one the catalogue gives now: the front brake pads row sits
    // under Тормоза above but is paired with Ходовая here. The name itself must still exist in the
    // catalogue.
    for (const auto& [name, group] : MOVED_FROM_V1) {
        EXPECT_EQ(group, QStringLiteral("Ходовая"));
        EXPECT_TRUE(by_name.count(name)) << name.toStdString();
    }
}
