#include <gtest/gtest.h>

#include "app/model/paths.h"
#include "app/store/storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace malvek;

namespace {

class SettingsStore : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    Storage s{tmp.filePath("data.db")};

    std::optional<QString> raw(const char* key) const { return s._sec_get(QString::fromUtf8(key)); }
    void put_order() {
        s.exec("INSERT INTO orders(number, data) VALUES (1, '{}')");
        s.commit();
    }
};

}  // namespace

TEST_F(SettingsStore, NewDatabaseGivesDefaultsInTheirOrder) {
    ASSERT_EQ(DEFAULT_SETTINGS.size(), 24u);
    EXPECT_EQ(DEFAULT_SETTINGS.entries().front().first, "org_name");
    EXPECT_EQ(DEFAULT_SETTINGS.entries().back().first, "setup_done");
    const Settings got = s.settings();
    ASSERT_EQ(got.size(), 24u);
    auto want = DEFAULT_SETTINGS.begin();
    for (const auto& [key, value] : got) {
        EXPECT_EQ(key, want->first);
        EXPECT_EQ(value, want->second) << key.toStdString();
        ++want;
    }
    EXPECT_EQ(json_dumps(got.at("posts")), "[\"Пост 1\", \"Пост 2\"]");
    EXPECT_EQ(got.at("next_number"), Json(1));
    EXPECT_TRUE(s.needs_setup());
    EXPECT_EQ(raw("setup_done"), std::nullopt);
}

TEST_F(SettingsStore, StoredFormAndRoundTrip) {
    Settings v;
    v["org_subtitle"] = QStringLiteral("Автосервис");
    v["posts"] = Json::array({QStringLiteral("Пост 1"), QStringLiteral("Пост 2")});
    v["slogan"] = QStringLiteral("Строка \"1\"\nСтрока\t2");
    v["slot_minutes"] = 15;
    // A service row's name is no setting: a settings map refuses to hold it.
    EXPECT_THROW(v["catalog_version"] = QStringLiteral("99"), Error);
    EXPECT_THROW(v["_owner"] = QStringLiteral("x"), Error);
    s.save_settings(v);
    EXPECT_FALSE(s.in_transaction());
    EXPECT_EQ(raw("org_subtitle"), "\"Автосервис\"");
    EXPECT_EQ(raw("posts"), "[\"Пост 1\", \"Пост 2\"]");
    EXPECT_EQ(raw("slogan"), "\"Строка \\\"1\\\"\\nСтрока\\t2\"");
    EXPECT_EQ(raw("slot_minutes"), "15");
    EXPECT_EQ(raw("_owner"), std::nullopt);
    const Settings got = s.settings();
    EXPECT_EQ(got.at("posts"), v["posts"]);
    EXPECT_EQ(got.at("slogan"), v["slogan"]);
    EXPECT_EQ(got.at("slot_minutes"), Json(15));
    EXPECT_EQ(got.count("catalog_version"), 0u);
    EXPECT_EQ(got.count("_owner"), 0u);
    EXPECT_EQ(got.size(), 24u);
}

TEST_F(SettingsStore, ReadingANameThatIsNoSettingIsAnError) {
    const Settings got = s.settings();
    EXPECT_THROW(got.at("hour_rat"), Error);
    EXPECT_THROW(got.find("_owner"), Error);
    EXPECT_THROW(setting_text(got, "org"), Error);
    EXPECT_THROW(order_title(Settings{{"number_widht", 4}}, 1), Error);
    // A setting a partial map does not hold reads as missing, never as an empty 0.
    const Settings partial{{"org_name", QStringLiteral("Ромашка")}};
    EXPECT_THROW(partial.at("hour_rate"), Error);
    EXPECT_EQ(setting_text(partial, "hour_rate"), QString());
}

TEST_F(SettingsStore, PartialMapsKeepTheDefaultsOrder) {
    Settings v;
    v["setup_done"] = true;
    v["org_name"] = QStringLiteral("Ромашка");
    v["hour_rate"] = QStringLiteral("1800");
    QStringList keys;
    for (const auto& [key, value] : v) keys << key;
    EXPECT_EQ(keys, (QStringList{"org_name", "hour_rate", "setup_done"}));
}

TEST_F(SettingsStore, ServiceRowsNeverShow) {
    s._sec_set({{"_crm", QStringLiteral("2")}, {"_bk", QStringLiteral("ab")}, {"_demo_v", QStringLiteral("3")}});
    const Settings got = s.settings();
    for (const char* k : {"_crm", "_bk", "_demo_v", "catalog_version", "catalog_seeded"}) EXPECT_EQ(got.count(k), 0u);
}

// A row that is not JSON, holds no value or one of the wrong type reads as the default: such a
// row once stopped every start.
TEST_F(SettingsStore, BadRowsReadAsTheDefault) {
    s.exec("INSERT INTO settings VALUES ('hour_rate', 'not json')");
    s.commit();
    EXPECT_EQ(s.settings().at("hour_rate"), Json(QStringLiteral("1500")));
    EXPECT_EQ(s.hour_rate(), as_decimal("1500"));
    s.exec("UPDATE settings SET value=NULL WHERE key='hour_rate'");
    s.commit();
    EXPECT_EQ(s.settings().at("hour_rate"), Json(QStringLiteral("1500")));
    s.exec("UPDATE settings SET value='null' WHERE key='hour_rate'");
    s.commit();
    EXPECT_EQ(s.settings().at("hour_rate"), Json(QStringLiteral("1500")));
    EXPECT_EQ(s.reset_unusable_settings(), QStringList{QStringLiteral("Стоимость нормо-часа")});
    EXPECT_EQ(s._sec_get("hour_rate"), "\"1500\"");
}

TEST_F(SettingsStore, FailedSaveLeavesNothingBehind) {
    // A trigger makes the second row fail after the first was written.
    s.exec_script("CREATE TRIGGER no_posts BEFORE INSERT ON settings WHEN NEW.key = 'posts' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Settings v;
    v["org_name"] = QStringLiteral("Ромашка");  // sorts before "posts"
    v["posts"] = Json::array({QStringLiteral("A")});
    EXPECT_THROW(s.save_settings(v), DbError);
    EXPECT_FALSE(s.in_transaction());
    EXPECT_EQ(raw("org_name"), std::nullopt);
    // A later write does not carry the half-done save with it.
    s._sec_set({{"_x", QStringLiteral("1")}});
    EXPECT_EQ(raw("org_name"), std::nullopt);
}

// A rate of the wrong type (true) reads as the default; a text that is no number as 0.
TEST_F(SettingsStore, HourRate) {
    const std::vector<std::pair<Json, const char*>> cases{
        {QStringLiteral("1 500,50"), "1500.50"}, {QStringLiteral(""), "0"}, {QStringLiteral("abc"), "0"},
        {QStringLiteral("1500"), "1500"},        {Json(1200), "1200"},     {Json(true), "1500"}};
    for (const auto& [value, want] : cases) {
        s.save_settings({{"hour_rate", value}});
        EXPECT_EQ(s.hour_rate().to_string(), QString::fromUtf8(want)) << json_dumps(value).toStdString();
    }
}

TEST_F(SettingsStore, SetupDoneShortCuts) {
    put_order();
    s.save_settings({{"setup_done", true}});
    EXPECT_FALSE(s.needs_setup());
    EXPECT_EQ(raw("org_name"), std::nullopt);
}

TEST_F(SettingsStore, EarlierVersionIsUpgradedWithoutWizard) {
    put_order();
    s.save_settings({{"org_name", QStringLiteral("Своя мастерская")}});
    const QString logo = QDir(tmp.path()).filePath("logo.png");
    const bool shipped = QFileInfo(resource("assets/legacy_logo.png")).isFile();
    EXPECT_FALSE(s.needs_setup());
    const Settings got = s.settings();
    EXPECT_EQ(got.at("org_name"), Json(QStringLiteral("Своя мастерская")));
    EXPECT_EQ(got.at("org_subtitle"), Json(QStringLiteral("Автосервис")));
    EXPECT_EQ(raw("org_subtitle"), "\"Автосервис\"");
    EXPECT_EQ(got.at("slogan"), Json(LEGACY_DEFAULTS[2].second));
    EXPECT_EQ(got.at("setup_done"), Json(true));
    if (shipped) {
        EXPECT_TRUE(QFile::exists(logo));
        EXPECT_EQ(got.at("logo_path"), Json(QDir::toNativeSeparators(logo)));
    }
    // The next call stops at once.
    s.exec("DELETE FROM settings WHERE key='org_subtitle'");
    s.commit();
    EXPECT_FALSE(s.needs_setup());
    EXPECT_EQ(raw("org_subtitle"), std::nullopt);
}

TEST_F(SettingsStore, UpgradeKeepsOwnLogoAndExistingFile) {
    put_order();
    const QString logo = QDir(tmp.path()).filePath("logo.png");
    {
        QFile f(logo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    EXPECT_FALSE(s.needs_setup());
    QFile f(logo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "mine");
    EXPECT_EQ(s.settings().at("logo_path"), Json(QDir::toNativeSeparators(logo)));

    QTemporaryDir other;
    Storage t(other.filePath("data.db"));
    t.exec("INSERT INTO orders(number, data) VALUES (1, '{}')");
    t.commit();
    t.save_settings({{"logo_path", QStringLiteral("/some/where.png")}});
    EXPECT_FALSE(t.needs_setup());
    EXPECT_FALSE(QFile::exists(other.filePath("logo.png")));
    EXPECT_EQ(t.settings().at("logo_path"), Json(QStringLiteral("/some/where.png")));
}

TEST_F(SettingsStore, NextNumberReading) {
    const std::vector<std::pair<const char*, long long>> good{{"13", 13}, {"13.9", 13}, {"\" 42 \"", 42}, {"\"7\"", 7}};
    for (const auto& [text, want] : good) {
        s._sec_set({{"next_number", QString::fromUtf8(text)}});
        EXPECT_EQ(s.peek_next_number(), want) << text;
    }
    // A counter the program cannot use once gave an error box on every new order: it goes on
    // past the highest number given instead.
    for (const char* bad : {"\"x\"", "\"1.5\"", "null", "[1]", "\"\"", "-2.5", "9223372036854775808"}) {
        s._sec_set({{"next_number", QString::fromUtf8(bad)}});
        EXPECT_EQ(s.peek_next_number(), 1) << bad;
    }
    s.exec("INSERT INTO orders (number, data) VALUES (41, '{}')");
    s.commit();
    EXPECT_EQ(s.peek_next_number(), 42);
}
