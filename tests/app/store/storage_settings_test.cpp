#include <gtest/gtest.h>

#include "app/model/paths.h"
#include "app/store/storage.h"
#include "support/storage_probe.h"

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

    std::optional<QString> raw(const char* key) const { return s.settings_row(QString::fromUtf8(key)); }
    void put_order() {
        malvek::raw(s).exec("INSERT INTO orders(number, data) VALUES (1, '{}')");
        malvek::raw(s).commit();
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
    EXPECT_FALSE(malvek::raw(s).in_transaction());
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
    s.write_settings_rows({{"_crm", QStringLiteral("2")}, {"_bk", QStringLiteral("ab")}, {"_demo_v", QStringLiteral("3")}});
    const Settings got = s.settings();
    for (const char* k : {"_crm", "_bk", "_demo_v", "catalog_version", "catalog_seeded"}) EXPECT_EQ(got.count(k), 0u);
}

// A row that is not JSON, holds no value or one of the wrong type reads as the default: such a
// row once stopped every start.
TEST_F(SettingsStore, BadRowsReadAsTheDefault) {
    malvek::raw(s).exec("INSERT INTO settings VALUES ('hour_rate', 'not json')");
    malvek::raw(s).commit();
    EXPECT_EQ(s.settings().at("hour_rate"), Json(QStringLiteral("1500")));
    EXPECT_EQ(s.hour_rate(), as_decimal("1500"));
    malvek::raw(s).exec("UPDATE settings SET value=NULL WHERE key='hour_rate'");
    malvek::raw(s).commit();
    EXPECT_EQ(s.settings().at("hour_rate"), Json(QStringLiteral("1500")));
    malvek::raw(s).exec("UPDATE settings SET value='null' WHERE key='hour_rate'");
    malvek::raw(s).commit();
    EXPECT_EQ(s.settings().at("hour_rate"), Json(QStringLiteral("1500")));
    EXPECT_EQ(s.reset_unusable_settings(), QStringList{QStringLiteral("Стоимость нормо-часа")});
    EXPECT_EQ(s.settings_row("hour_rate"), "\"1500\"");
}

// Each setting has a type and a range: a value beyond it once reached the pages (a rate of NaN
// refused every norm hour typed, a rate below 0 priced works below 0). Every value the program's
// own fields can save stays.
TEST_F(SettingsStore, AValueBeyondItsRangeReadsAsTheDefaultAndIsSetBack) {
    QStringList many_posts;
    for (long long i = 1; i <= MAX_POSTS; ++i) many_posts << QStringLiteral("\"Пост %1\"").arg(i);
    const struct {
        const char* key;
        QString stored;
        bool usable;
    } cases[] = {
        {"hour_rate", "\"NaN\"", false},
        {"hour_rate", "\"-1500\"", false},
        {"hour_rate", "-1500", false},
        {"hour_rate", "\"1e308\"", false},
        {"hour_rate", "1e308", false},
        {"hour_rate", "\"Infinity\"", false},
        {"hour_rate", "\"1000000.01\"", false},
        {"hour_rate", "\"0\"", true},
        {"hour_rate", "\"1000000.00\"", true},  // the dialog's highest
        {"hour_rate", "\"1 500,50\"", true},
        {"default_markup", "\"1e308\"", false},
        {"default_markup", "\"-5\"", false},
        {"default_markup", "\"10000.0\"", true},
        {"next_number", "10000001", false},
        {"next_number", "0", false},
        {"next_number", "9999999", true},
        {"next_number", "10000000", true},  // where the numbering stands once the last number is given
        {"number_width", "9", false},
        {"number_width", "1", true},
        {"number_width", "8", true},
        {"work_start", "\"25:99\"", false},
        {"work_start", "\"24:00\"", false},
        {"work_start", "\"09:60\"", false},
        {"work_start", "\"05:00\"", true},
        {"work_start", "\" 9.30 \"", true},  // as the booking screens read it
        {"work_end", "\"24:00\"", true},
        {"work_end", "\"24:30\"", false},
        {"work_end", "\"полдень\"", false},
        {"posts", "[]", false},
        {"posts", "[\"  \"]", false},
        {"posts", "[\"Пост 1\", 2]", false},
        {"posts", "[" + many_posts.join(", ") + ", \"Ещё\"]", false},
        {"posts", "[" + many_posts.join(", ") + "]", true},
        {"posts", "[\"Развал\"]", true},
        {"slot_minutes", "0", false},
        {"slot_minutes", "15", true},
        {"slot_minutes", "60", true},
        {"import_kind", "\"стул\"", false},
        {"import_kind", "\"consumable\"", true},
    };
    for (const auto& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        s.write_settings_rows({{key, c.stored}});
        const Json want = c.usable ? json_loads(c.stored) : DEFAULT_SETTINGS.at(key);
        EXPECT_EQ(s.settings().at(key), want) << c.key << " " << c.stored.left(60).toStdString();
        EXPECT_EQ(s.reset_unusable_settings(), c.usable ? QStringList() : QStringList{setting_title(key)})
            << c.key << " " << c.stored.left(60).toStdString();
        EXPECT_EQ(raw(c.key), c.usable ? c.stored : json_dumps(DEFAULT_SETTINGS.at(key)));
        s.settings_reset_shown();
        s.write_settings_rows({{key, json_dumps(DEFAULT_SETTINGS.at(key))}});
    }
}

// The working day ends after it starts: its end is set back, and its start as well when the
// default end does not lie after it.
TEST_F(SettingsStore, TheEndOfTheDayComesAfterItsStart) {
    const struct {
        const char* start;
        const char* end;
        const char* read_start;
        const char* read_end;
    } cases[] = {
        {"09:00", "00:00", "09:00", "20:00"},
        {"10:00", "10:00", "10:00", "20:00"},
        {"21:00", "20:30", "09:00", "20:00"},
        {"21:00", "25:99", "09:00", "20:00"},
        {"20:00", "24:00", "20:00", "24:00"},
    };
    for (const auto& c : cases) {
        s.save_settings({{"work_start", QString::fromLatin1(c.start)}, {"work_end", QString::fromLatin1(c.end)}});
        const Settings got = s.settings();
        EXPECT_EQ(got.at("work_start"), Json(QString::fromLatin1(c.read_start))) << c.start << "-" << c.end;
        EXPECT_EQ(got.at("work_end"), Json(QString::fromLatin1(c.read_end))) << c.start << "-" << c.end;
        QStringList told;
        if (qstrcmp(c.start, c.read_start) != 0) told << setting_title("work_start");
        if (qstrcmp(c.end, c.read_end) != 0) told << setting_title("work_end");
        EXPECT_EQ(s.reset_unusable_settings(), told) << c.start << "-" << c.end;
        EXPECT_EQ(s.settings(), got);
        s.settings_reset_shown();
    }
}

// A start ended after the settings were set back and before it told so once lost the notice:
// the note of them is in the file until the notice has been shown.
TEST_F(SettingsStore, TheNoticeOfSettingsSetBackIsKeptUntilShown) {
    s.write_settings_rows({{"hour_rate", QStringLiteral("\"NaN\"")}, {"posts", QStringLiteral("[]")}});
    const QStringList titles{setting_title("hour_rate"), setting_title("posts")};
    EXPECT_EQ(s.reset_unusable_settings(), titles);
    {
        Storage again(s.path);  // the next start, the notice not shown
        EXPECT_EQ(again.reset_unusable_settings(), titles);
        // A setting set back later joins the note.
        again.write_settings_rows({{"number_width", QStringLiteral("99")}});
        EXPECT_EQ(again.reset_unusable_settings(),
                  (QStringList{setting_title("hour_rate"), setting_title("number_width"), setting_title("posts")}));
        again.settings_reset_shown();
    }
    EXPECT_TRUE(s.reset_unusable_settings().isEmpty());
    EXPECT_EQ(raw("_settings_reset"), std::nullopt);
}

TEST_F(SettingsStore, FailedSaveLeavesNothingBehind) {
    // A trigger makes the second row fail after the first was written.
    malvek::raw(s).exec_script("CREATE TRIGGER no_posts BEFORE INSERT ON settings WHEN NEW.key = 'posts' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Settings v;
    v["org_name"] = QStringLiteral("Ромашка");  // sorts before "posts"
    v["posts"] = Json::array({QStringLiteral("A")});
    EXPECT_THROW(s.save_settings(v), DbError);
    EXPECT_FALSE(malvek::raw(s).in_transaction());
    EXPECT_EQ(raw("org_name"), std::nullopt);
    // A later write does not carry the half-done save with it.
    s.write_settings_rows({{"_x", QStringLiteral("1")}});
    EXPECT_EQ(raw("org_name"), std::nullopt);
}

// A rate of the wrong type (true), or a text that is no number, reads as the default.
TEST_F(SettingsStore, HourRate) {
    const std::vector<std::pair<Json, const char*>> cases{
        {QStringLiteral("1 500,50"), "1500.50"}, {QStringLiteral(""), "1500"}, {QStringLiteral("abc"), "1500"},
        {QStringLiteral("1500"), "1500"},        {Json(1200), "1200"},        {Json(true), "1500"}};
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
    malvek::raw(s).exec("DELETE FROM settings WHERE key='org_subtitle'");
    malvek::raw(s).commit();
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
    malvek::raw(t).exec("INSERT INTO orders(number, data) VALUES (1, '{}')");
    malvek::raw(t).commit();
    t.save_settings({{"logo_path", QStringLiteral("/some/where.png")}});
    EXPECT_FALSE(t.needs_setup());
    EXPECT_FALSE(QFile::exists(other.filePath("logo.png")));
    EXPECT_EQ(t.settings().at("logo_path"), Json(QStringLiteral("/some/where.png")));
}

TEST_F(SettingsStore, NextNumberReading) {
    const std::vector<std::pair<const char*, long long>> good{{"13", 13}, {"13.9", 13}, {"\" 42 \"", 42}, {"\"7\"", 7}};
    for (const auto& [text, want] : good) {
        s.write_settings_rows({{"next_number", QString::fromUtf8(text)}});
        EXPECT_EQ(s.peek_next_number(), want) << text;
    }
    // A counter the program cannot use once gave an error box on every new order: it goes on
    // past the highest number given instead.
    for (const char* bad : {"\"x\"", "\"1.5\"", "null", "[1]", "\"\"", "-2.5", "9223372036854775808"}) {
        s.write_settings_rows({{"next_number", QString::fromUtf8(bad)}});
        EXPECT_EQ(s.peek_next_number(), 1) << bad;
    }
    malvek::raw(s).exec("INSERT INTO orders (number, data) VALUES (41, '{}')");
    malvek::raw(s).commit();
    EXPECT_EQ(s.peek_next_number(), 42);
}
