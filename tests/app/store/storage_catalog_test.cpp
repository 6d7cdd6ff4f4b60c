/*
 * Checks how the work catalogue is seeded into a new database, upgraded in an older one, cleaned
 * when replaced and left whole when a write fails. The fixture makes an older file by opening a
 * store, overwriting its catalogue and settings rows and closing it. The test then opens the same
 * path again, and the upgrade under test happens in that opening. Where a test opens the file
 * twice, the first store stands in an inner block, so it is closed before the next one starts.
 * Stored text is read with plain SQL wherever it may differ from what the store's own reading
 * returns.
 */
#include <gtest/gtest.h>

#include "app/model/catalog_data.h"
#include "app/base/money.h"
#include "app/store/storage.h"
#include "support/storage_probe.h"

#include <sqlite3.h>

#include <QTemporaryDir>

#include <map>

using namespace malvek;

namespace {

class CatalogStore : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString file() const { return tmp.filePath("data.db"); }

    // A database made by an earlier version: catalogue rows and service rows as given.
    void make_old(const std::vector<std::tuple<const char*, const char*, const char*>>& rows,
                  std::optional<const char*> version, bool seeded) {
        {
            // Opening the store first creates the tables. The deletes then drop whatever that
            // opening seeded or upgraded, so a test can call this repeatedly on one file and each
            // time start from exactly the rows given.
            Storage s(file());
            raw(s).exec("DELETE FROM catalog");
            raw(s).exec("DELETE FROM settings");
            for (const auto& [cat, name, hours] : rows)
                raw(s).exec("INSERT INTO catalog(category, name, hours) VALUES (?, ?, ?)", QString::fromUtf8(cat),
                       QString::fromUtf8(name), QString::fromUtf8(hours));
            // Without a version the row is missing altogether, which is a different case from an
            // old number standing in it.
            if (version) raw(s).exec("INSERT INTO settings VALUES ('catalog_version', ?)", QString::fromUtf8(*version));
            if (seeded) raw(s).exec("INSERT INTO settings VALUES ('catalog_seeded', 'true')");
            raw(s).commit();
        }
    }

    static long long count(const Storage& s, const char* name) {
        Statement st = raw(s).prepare("SELECT COUNT(*) FROM catalog WHERE name=?");
        st.bind_all(QString::fromUtf8(name));
        st.step();
        return st.int64(0);
    }
    // Gives a null string when no row has the name, so a missing work never equals an expected
    // group.
    static QString category_of(const Storage& s, const char* name) {
        Statement st = raw(s).prepare("SELECT category FROM catalog WHERE name=?");
        st.bind_all(QString::fromUtf8(name));
        return st.step() ? st.text(0) : QString();
    }
};

// A standard work whose group changed: the current catalogue has it under "Рулевое", older files
// under "Ходовая".
const char* const TIE_ROD = "Замена рулевой тяги (1 шт.)";

}  // namespace

TEST_F(CatalogStore, NewDatabaseIsSeededOnce) {
    {
        Storage s(file());
        const auto rows = s.catalog();
        ASSERT_EQ(rows.size(), CATALOG.size());
        EXPECT_EQ(rows.size(), 427u);
        EXPECT_EQ(s.settings_row("catalog_version"), "3");
        EXPECT_EQ(s.settings_row("catalog_seeded"), "true");
        EXPECT_EQ(rows.front().category, "Автосвет");
        EXPECT_EQ(rows.front().name, "Бронирование фар плёнкой (пара)");
        EXPECT_EQ(rows.front().hours.to_string(), "0.8");
        QStringList groups;
        // Rows come sorted by group, so comparing with the last group seen lists each one once. A
        // group split into two runs would appear twice and fail the comparison.
        for (const auto& r : rows)
            if (groups.isEmpty() || groups.back() != r.category) groups << r.category;
        EXPECT_EQ(groups, (QStringList{"Автосвет", "Автоэлектрика", "Выпуск", "Двигатель", "Диагностика", "Дизель",
                                       "Кондиционер", "Кузов и прочее", "Охлаждение", "Рулевое", "Сцепление и КПП",
                                       "ТО", "Топливная система", "Тормоза", "Ходовая", "Шиномонтаж"}));
        // With 427 rows, a lowest id of 1 and a highest of 427 leave no gaps.
        Statement ids = raw(s).prepare("SELECT MIN(id), MAX(id) FROM catalog");
        ids.step();
        EXPECT_EQ(ids.int64(0), 1);
        EXPECT_EQ(ids.int64(1), 427);
    }
    Storage again(file());
    EXPECT_EQ(again.catalog().size(), 427u);
}

TEST_F(CatalogStore, VersionOneMovesOnlyWhatStillStandsInTheOldGroup) {
    // A seeded file without a version row counts as version one. The work is moved to its new
    // group, and the 426 missing works are added around it, making 427.
    make_old({{"Ходовая", TIE_ROD, "0.8"}}, std::nullopt, true);
    {
        Storage s(file());
        EXPECT_EQ(category_of(s, TIE_ROD), "Рулевое");
        EXPECT_EQ(count(s, TIE_ROD), 1);
        EXPECT_EQ(s.catalog().size(), 427u);
    }
    // The same work in a group of the user's own stays there.
    make_old({{"Своя группа", TIE_ROD, "0.8"}}, std::nullopt, true);
    {
        Storage s(file());
        EXPECT_EQ(category_of(s, TIE_ROD), "Своя группа");
    }
    // From version 2 on the move is not made again, even for a work standing in the old group, yet
    // the file is still marked as version 3.
    make_old({{"Ходовая", TIE_ROD, "0.8"}}, "2", false);
    {
        Storage s(file());
        EXPECT_EQ(category_of(s, TIE_ROD), "Ходовая");
        EXPECT_EQ(s.settings_row("catalog_version"), "3");
    }
}

TEST_F(CatalogStore, OwnSpellingKeepsTheStandardWorkOut) {
    // Names are compared without regard to case or outer spaces, so this row stands for the
    // standard work. The other 426 are added and the exact standard spelling is not.
    make_old({{"Моё", "  замена РУЛЕВОЙ тяги (1 шт.) ", "2"}}, std::nullopt, false);
    Storage s(file());
    EXPECT_EQ(count(s, TIE_ROD), 0);
    EXPECT_EQ(s.catalog().size(), 427u);
}

TEST_F(CatalogStore, BadVersionFailsTheOpeningAndKeepsNothing) {
    make_old({}, "три", false);
    EXPECT_THROW(Storage s(file()), Error);
    // The store refuses to open this file, so the table is read through SQLite directly. It must
    // still be empty, as the fixture left it.
    sqlite3* db = nullptr;
    sqlite3_open(file().toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM catalog", -1, &st, nullptr);
    sqlite3_step(st);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(CatalogStore, ReplaceCleansAndKeepsItEmpty) {
    {
        Storage s(file());
        // Of six items four survive: a name that is blank after trimming, no-break space included,
        // and a missing name drop their items. A comma is read as a decimal point, unreadable or
        // absent hours become 0, and a decimal keeps its scale, as in 1.50.
        std::vector<CatalogItem> items(6);
        items[0] = {QStringLiteral(" ТО "), QStringLiteral(" Замена масла "), QStringLiteral("1,5")};
        items[1] = {QStringLiteral("ТО"), QStringLiteral(" \u00a0 "), QStringLiteral("1")};
        items[2] = {std::nullopt, QStringLiteral("Без группы"), std::monostate{}};
        items[3] = {QStringLiteral("Б"), QStringLiteral("Непонятные часы"), QStringLiteral("много")};
        items[4] = {QStringLiteral("А"), QStringLiteral("Точные"), as_decimal("1.50")};
        items[5] = {QStringLiteral("А"), std::nullopt, as_decimal("1")};
        s.replace_catalog(items);
        EXPECT_FALSE(raw(s).in_transaction());
        Statement st = raw(s).prepare("SELECT category, name, hours FROM catalog ORDER BY id");
        QStringList got;
        while (st.step()) got << st.text(0) + "|" + st.text(1) + "|" + st.text(2);
        EXPECT_EQ(got, (QStringList{"ТО|Замена масла|1.5", "|Без группы|0", "Б|Непонятные часы|0", "А|Точные|1.50"}));
        // Sorted by group, the item without one comes first and "А" second, unlike the insertion
        // order checked above.
        const auto rows = s.catalog();
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].category, "");
        EXPECT_EQ(rows[1].hours.to_string(), "1.50");
        // New rows take ids after the 427 seeded ones, although those were deleted.
        EXPECT_GT(rows[0].id, 427);

        s.replace_catalog({});
        EXPECT_TRUE(s.catalog().empty());
    }
    // An emptied catalogue must not be filled again by the next opening.
    Storage again(file());
    EXPECT_TRUE(again.catalog().empty());
}

TEST_F(CatalogStore, FailedReplaceKeepsTheOldCatalogue) {
    Storage s(file());
    raw(s).exec_script("CREATE TRIGGER no_x BEFORE INSERT ON catalog WHEN NEW.name = 'x' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger accepts "a" and refuses "x", so the replacement fails halfway and has to be
    // undone as a whole.
    std::vector<CatalogItem> items(2);
    items[0].name = QStringLiteral("a");
    items[1].name = QStringLiteral("x");
    EXPECT_THROW(s.replace_catalog(items), DbError);
    EXPECT_FALSE(raw(s).in_transaction());
    EXPECT_EQ(s.catalog().size(), 427u);
}

// No work takes a negative time or more than a thousand hours: such hours, stored by an earlier
// version or by hand, read as 0 and are written as 0, so that no order line is priced from them.
TEST_F(CatalogStore, HoursOutsideZeroToAThousandReadAndAreStoredAsZero) {
    make_old({{"А", "Минус", "-1"}, {"А", "Много", "1e9"}, {"А", "Край", "1000"}, {"А", "Чуть больше", "1000.01"},
              {"А", "Ноль", "-0"}},
             "1", true);
    Storage s(file());
    std::map<QString, QString> hours;
    for (const CatalogEntry& e : s.catalog()) hours[e.name] = e.hours.to_string();
    EXPECT_EQ(hours.at("Минус"), "0");
    EXPECT_EQ(hours.at("Много"), "0");
    EXPECT_EQ(hours.at("Край"), "1000");
    EXPECT_EQ(hours.at("Чуть больше"), "0");
    // Compared by value, since a stored "-0" may keep its sign when written out as text.
    EXPECT_TRUE(as_decimal(hours.at("Ноль")).is_zero());
    s.replace_catalog({{QStringLiteral("Б"), QStringLiteral("Минус"), QStringLiteral("-2,5")},
                       {QStringLiteral("Б"), QStringLiteral("Тысяча"), as_decimal("1000")}});
    // Reading the table itself shows that the 0 was written, and is not just the correction made
    // on reading.
    Statement st = raw(s).prepare("SELECT name, hours FROM catalog ORDER BY id");
    QStringList got;
    while (st.step()) got << st.text(0) + "=" + st.text(1);
    EXPECT_EQ(got, (QStringList{"Минус=0", "Тысяча=1000"}));
}
