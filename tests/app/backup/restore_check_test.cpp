// What a restore lets in from a copy made or changed elsewhere, on real files: what the pages
// cannot use is refused with the record named, a setting the program cannot use is set back
// and said once, and a copy kept with its log is restored with it.

#include "app/backup/restore_job.h"
#include "app/backup/backup.h"
#include "app/backup/restore.h"
#include "app/base/money.h"
#include "app/model/limits.h"
#include "app/store/storage.h"
#include "support/old_database.h"
#include "support/small_disk.h"
#include "support/storage_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <optional>

using namespace malvek;

namespace {

void exec(sqlite3* db, const QString& sql) {
    ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
}

// A workshop's database: an order № 57 with a work and a part, a stock card with a movement, a mechanic.
void make_workshop(const QString& path) {
    Storage s(path);
    Order o;
    o.number = 57;
    o.client = QStringLiteral("Иванов");
    o.works.push_back(WorkLine{});
    o.works[0].name = QStringLiteral("Замена масла");
    o.works[0].price = as_decimal("1500");
    o.parts.push_back(PartLine{});
    o.parts[0].name = QStringLiteral("Фильтр");
    o.parts[0].price = as_decimal("700");
    s.save_order(o);
    Item it;
    it.name = QStringLiteral("Масло 5W-30");
    it.sale_price = as_decimal("900");
    s.save_item(it);
    s.add_movement(*it.id, QStringLiteral("in"), as_decimal("4"), as_decimal("600"));
    exec(raw(s).db(), "INSERT INTO masters (name, pay_mode, pay_value) VALUES ('Петров', 'percent', '40')");
}

class RestoreCheck : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString at(const QString& rel) const { return tmp.filePath(rel); }
    // A workshop's copy changed by the statements, as another program could.
    QString crafted(const QString& name, const QString& sql) const {
        const QString path = at(name + QStringLiteral(".db"));
        make_workshop(path);
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        exec(db, sql);
        sqlite3_close(db);
        return path;
    }
    QTemporaryDir tmp;
};

const QString ORDER_DATA = QStringLiteral("UPDATE orders SET data = replace(data, '%1', '%2')");

// The workshop's one order with its work line repeated until it holds `lines` lines, its part
// line among them.
QString lines_of_order(qsizetype lines) {
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "UPDATE orders SET data = json_set(data, '$.works', "
                          "(SELECT json_group_array(json(w)) FROM n, (SELECT json_extract(data, '$.works[0]') AS w FROM orders)))")
        .arg(lines - 1);
}

}  // namespace

TEST_F(RestoreCheck, WhatThePagesCannotUseIsRefusedWithTheRecordNamed) {
    const QString long_name = QString(MAX_TEXT_CHARS + 1, u'я');
    const struct {
        const char* name;
        QString sql;
        QString names;  // the record the reason names
    } cases[] = {
        {"price_huge", ORDER_DATA.arg("\"price\": \"1500\"", "\"price\": 1e308"), QStringLiteral("наряд № 0057")},
        {"price_digits", ORDER_DATA.arg("\"price\": \"1500\"", "\"price\": \"" + QString(40, u'9') + "\""),
         QStringLiteral("наряд № 0057")},
        {"price_nan", ORDER_DATA.arg("\"price\": \"700\"", "\"price\": NaN"), QStringLiteral("наряд № 0057")},
        {"price_infinity", ORDER_DATA.arg("\"price\": \"700\"", "\"price\": \"Infinity\""), QStringLiteral("наряд № 0057")},
        {"total_huge", QStringLiteral("UPDATE orders SET total = '1e308'"), QStringLiteral("наряд № 0057")},
        {"total_nan", QStringLiteral("UPDATE orders SET total = 'NaN'"), QStringLiteral("наряд № 0057")},
        {"work_name", ORDER_DATA.arg("Замена масла", long_name), QStringLiteral("наряд № 0057")},
        {"movement_low", QStringLiteral("UPDATE movements SET qty_milli = -9223372036854775808"),
         QStringLiteral("«Масло 5W-30»")},
        {"movement_high", QStringLiteral("UPDATE movements SET qty_milli = 4611686018427387904"),
         QStringLiteral("«Масло 5W-30»")},
        {"item_price", QStringLiteral("UPDATE items SET sale_price = 'сколько-то'"),
         QStringLiteral("позиция склада «Масло 5W-30»")},
        {"master_pay", QStringLiteral("UPDATE masters SET pay_value = '1e400'"), QStringLiteral("мастер «Петров»")},
        {"setting_text", QStringLiteral("INSERT OR REPLACE INTO settings VALUES ('org_name', '\"%1\"')").arg(long_name),
         QStringLiteral("настройка «Название автосервиса»")},
        {"client_name", QStringLiteral("INSERT INTO clients (name) VALUES ('%1')").arg(long_name), QStringLiteral("клиент «")},
        // Each line within its bounds, but more of them than an order holds: opening it took a minute.
        {"order_lines", lines_of_order(MAX_ORDER_LINES + 1), QStringLiteral("наряд № 0057: строк в нём 2001")},
    };
    for (const auto& c : cases) {
        const QString path = crafted(QString::fromLatin1(c.name), c.sql);
        const BackupCheck check = check_backup(path, {});
        EXPECT_FALSE(check.ok()) << c.name;
        EXPECT_TRUE(check.reason.contains(c.names)) << c.name << ": " << check.reason.toStdString();
        EXPECT_LT(check.reason.size(), 300) << c.name;
    }
    // The workshop itself passes, and so does an order of as many lines as an order holds.
    EXPECT_TRUE(check_backup(crafted(QStringLiteral("sound"), QStringLiteral("SELECT 1")), {}).ok());
    EXPECT_TRUE(check_backup(crafted(QStringLiteral("full_order"), lines_of_order(MAX_ORDER_LINES)), {}).ok());
}

TEST_F(RestoreCheck, SettingsTheProgramCannotUseAreSetBackAndSaidOnce) {
    const QString setting = QStringLiteral("INSERT OR REPLACE INTO settings VALUES ('%1', '%2')");
    const struct {
        const char* key;
        QString stored;
        QString title;
    } cases[] = {
        {"number_width", QStringLiteral("1000000000"), QStringLiteral("Цифр в номере наряда")},
        {"logo_path", QStringLiteral("42"), QStringLiteral("Логотип")},
        {"logo_path", QStringLiteral("{\"a\": 1}"), QStringLiteral("Логотип")},
        {"logo_path", QStringLiteral("[\"a\"]"), QStringLiteral("Логотип")},
        {"slot_minutes", QStringLiteral("\"полчаса\""), QStringLiteral("Шаг записи")},
        {"next_number", QStringLiteral("9223372036854775808"), QStringLiteral("Номер следующего наряда")},
        {"org_name", QStringLiteral("не JSON"), QStringLiteral("Название автосервиса")},
        {"posts", QStringLiteral("\"Пост 1\""), QStringLiteral("Посты")},
        // Restored and kept once: a rate of NaN refused every norm hour typed, one below 0 priced
        // works below 0 while the total showed 0.
        {"hour_rate", QStringLiteral("\"NaN\""), QStringLiteral("Стоимость нормо-часа")},
        {"hour_rate", QStringLiteral("\"-1500\""), QStringLiteral("Стоимость нормо-часа")},
        {"hour_rate", QStringLiteral("\"1e308\""), QStringLiteral("Стоимость нормо-часа")},
        {"default_markup", QStringLiteral("\"1e308\""), QStringLiteral("Наценка по умолчанию")},
        {"work_start", QStringLiteral("\"25:99\""), QStringLiteral("Начало рабочего дня")},
        {"work_end", QStringLiteral("\"00:00\""), QStringLiteral("Конец рабочего дня")},
        {"posts", QStringLiteral("[]"), QStringLiteral("Посты")},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString source = crafted(QStringLiteral("setting%1").arg(n), setting.arg(c.key, c.stored));
        const QString db_path = at(QStringLiteral("data%1/data.db").arg(n++));
        QDir().mkpath(QFileInfo(db_path).absolutePath());
        EXPECT_TRUE(check_backup(source, {}).ok()) << c.key;
        const RestoreResult r = [&] {
            Storage program(db_path);
            return restore(program, source);
        }();
        EXPECT_EQ(r.settings_reset, QStringList{c.title}) << c.key;

        Storage s(db_path);
        // Told again until the notice has been shown, then no more.
        EXPECT_EQ(s.reset_unusable_settings(), QStringList{c.title}) << c.key;
        s.settings_reset_shown();
        EXPECT_TRUE(s.reset_unusable_settings().isEmpty()) << c.key;
        const Settings got = s.settings();
        if (QLatin1String(c.key) == QLatin1String("next_number")) {
            EXPECT_EQ(s.peek_next_number(), 58);  // past the order № 57, never back to 1
        } else {
            EXPECT_EQ(got.at(QString::fromLatin1(c.key)), DEFAULT_SETTINGS.at(QString::fromLatin1(c.key))) << c.key;
        }
        EXPECT_EQ(order_title(got, 57), QStringLiteral("0057"));
        EXPECT_EQ(logo_path(got), logo_path(DEFAULT_SETTINGS.map()));
        // Two norm hours of a new order cost two hours at the default rate.
        WorkLine work;
        work.hours = as_decimal("2");
        work.recalc_price(as_decimal(got.at(QStringLiteral("hour_rate"))));
        EXPECT_EQ(work.price, as_decimal("3000")) << c.key;
    }
}

// A start never fails on a stored value: each reads as its default until it is set back.
TEST_F(RestoreCheck, TheStoreReadsAnUnusableSettingAsItsDefault) {
    Storage s(at("data.db"));
    for (const char* row : {"('number_width', '1000000000')", "('logo_path', '42')", "('slot_minutes', '\"полчаса\"')",
                            "('hour_rate', NULL)", "('setup_done', '\"да\"')"})
        raw(s).exec(QStringLiteral("INSERT OR REPLACE INTO settings VALUES %1").arg(QLatin1String(row)).toStdString());
    raw(s).commit();
    const Settings got = s.settings();
    for (const char* key : {"number_width", "logo_path", "slot_minutes", "hour_rate", "setup_done"})
        EXPECT_EQ(got.at(QString::fromLatin1(key)), DEFAULT_SETTINGS.at(QString::fromLatin1(key))) << key;
    EXPECT_EQ(s.reset_unusable_settings().size(), 5);
    s.settings_reset_shown();
    EXPECT_TRUE(s.reset_unusable_settings().isEmpty());
}

TEST_F(RestoreCheck, NumberingNeverRepeatsANumber) {
    Storage s(at("data.db"));
    s.save_settings({{"next_number", MAX_ORDER_NUMBER}});
    Order last;
    last.number = s.peek_next_number();
    last.client = QStringLiteral("Последний");
    s.save_order(last);
    // Every later order once got № 9999999 again.
    EXPECT_THROW(s.peek_next_number(), UserError);
    raw(s).exec("INSERT OR REPLACE INTO settings VALUES ('next_number', '9223372036854775807')");
    raw(s).commit();
    EXPECT_THROW(s.peek_next_number(), UserError);
    s.save_settings({{"next_number", 12}});
    EXPECT_EQ(s.peek_next_number(), 12);
}

// The log's rows were once left out: the pair is read by SQLite, and nothing is left beside it.
TEST_F(RestoreCheck, ACopyWithItsLogIsRestoredWithIt) {
    QDir().mkpath(at("wal"));
    make_workshop(at("wal/copy.db"));
    sqlite3* writer = nullptr;
    sqlite3_open(at("wal/copy.db").toUtf8().constData(), &writer);
    exec(writer, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                 "UPDATE orders SET client='Из журнала'; INSERT INTO masters (name) VALUES ('Сидоров')");
    // The pair as a file manager copies it while the writer keeps it open.
    QDir().mkpath(at("pair"));
    ASSERT_TRUE(QFile::copy(at("wal/copy.db"), at("pair/copy.db")));
    ASSERT_TRUE(QFile::copy(at("wal/copy.db-wal"), at("pair/copy.db-wal")));
    sqlite3_close(writer);
    ASSERT_GT(QFileInfo(at("pair/copy.db-wal")).size(), 0);

    const QString db_path = at("data/data.db");
    QDir().mkpath(at("data"));
    {
        Storage program(db_path);
        restore(program, at("pair/copy.db"));
    }
    Storage s(db_path);
    EXPECT_EQ(s.list_orders(QStringLiteral("open")).at(0).client, QStringLiteral("Из журнала"));
    EXPECT_EQ(QDir(at("pair")).entryList(QDir::Files), (QStringList{"copy.db", "copy.db-wal"}));
}

// Copies made before the program marked its file restore as before, and the file gets the mark;
// another program's file with a settings table such as the program's is refused.
TEST_F(RestoreCheck, ACopyWithoutTheMarkIsRestoredAndAnotherProgramsIsNot) {
    const QString unmarked = crafted(QStringLiteral("unmarked"), QStringLiteral("PRAGMA application_id = 0"));
    const QString old = at("old.db");
    ASSERT_TRUE(test_support::make_old_database(old));
    const struct {
        QString source;
        long long orders;
    } cases[] = {{unmarked, 1}, {old, 2}};
    int n = 0;
    for (const auto& c : cases) {
        const QString db_path = at(QStringLiteral("data%1/data.db").arg(n++));
        QDir().mkpath(QFileInfo(db_path).absolutePath());
        { const Storage fresh(db_path); }
        ASSERT_TRUE(check_backup(c.source, {}).ok()) << c.source.toStdString();
        {
            Storage dest(db_path);
            restore(dest, c.source);
        }
        const Storage s(db_path);
        EXPECT_EQ(s.count_orders(QStringLiteral("open")), c.orders);
        Statement mark = raw(s).prepare("PRAGMA application_id");
        ASSERT_TRUE(mark.step());
        EXPECT_EQ(mark.int64(0), FILE_MARK);
    }

    const QString taken = crafted(QStringLiteral("taken"), QStringLiteral("PRAGMA application_id = 0; CREATE TABLE contacts(id, name)"));
    const BackupCheck check = check_backup(taken, {});
    EXPECT_EQ(check.reason, QStringLiteral("это не база программы"));
    EXPECT_TRUE(check.detail.contains(QStringLiteral("(contacts)"))) << check.detail.toStdString();
}

// The copy is read where it lies: a 40 MB copy once took its size in memory twice over.
TEST_F(RestoreCheck, APlainCopyIsNeverHeldInMemory) {
    make_workshop(at("big.db"));
    {
        sqlite3* db = nullptr;
        sqlite3_open(at("big.db").toUtf8().constData(), &db);
        exec(db, "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 40000) "
                 "INSERT INTO clients (name, note) SELECT 'Клиент ' || i, hex(randomblob(500)) FROM k");
        sqlite3_close(db);
    }
    const qint64 size = QFileInfo(at("big.db")).size();
    ASSERT_GT(size, 40 << 20);
    sqlite3_memory_highwater(1);
    const sqlite3_int64 before = sqlite3_memory_used();
    {
        const LoadedCopy copy = LoadedCopy::load(at("big.db"));
        EXPECT_EQ(QFileInfo(copy.connection().file_name()).canonicalFilePath(),
                  QFileInfo(at("big.db")).canonicalFilePath());
        EXPECT_TRUE(copy.check().ok());
    }
    EXPECT_LT(sqlite3_memory_highwater(0) - before, size / 2);
}

// The check needs room for its working copy, a tenth more and 64 MB; it once told the copy and
// 64 MB alone, so that a disk freed up to the figure told was refused again.
TEST_F(RestoreCheck, TheRoomTheCheckAsksForIsTheRoomItNeeds) {
    make_workshop(at("big.db"));
    {
        sqlite3* db = nullptr;
        sqlite3_open(at("big.db").toUtf8().constData(), &db);
        exec(db, "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 30000) "
                 "INSERT INTO clients (name, note) SELECT 'Клиент ' || i, hex(randomblob(500)) FROM k");
        sqlite3_close(db);
    }
    const qint64 size = QFileInfo(at("big.db")).size();
    const LoadedCopy copy = LoadedCopy::load(at("big.db"));
    const auto told_mb = [&](int disk_mb) -> std::optional<int> {
        const QString folder = at(QStringLiteral("checks-%1").arg(disk_mb));
        test_support::SmallDisk disk(folder, disk_mb * 1024);
        if (!disk.works()) return std::nullopt;
        const BackupCheck check = copy.check({}, folder);
        if (!check.no_room) return 0;
        static const QRegularExpression FIGURE(QStringLiteral("нужно около (\\d+) МБ"));
        const QRegularExpressionMatch m = FIGURE.match(check.reason);
        EXPECT_TRUE(m.hasMatch()) << check.reason.toStdString();
        return m.captured(1).toInt();
    };
    // Above the copy and 64 MB, below what the check needs.
    const int short_mb = int(size >> 20) + 65;
    ASSERT_LT(qint64(short_mb) << 20, size + size / 10 + (64 << 20));
    const std::optional<int> told = told_mb(short_mb);
    if (!told) GTEST_SKIP() << "no small disk can be made here";
    EXPECT_GT(*told, short_mb);
    EXPECT_EQ(told_mb(*told), 0);  // that much room, and the check runs
}

TEST_F(RestoreCheck, AnEncryptedCopyBeyondWhatMemoryTakesIsRefusedBeforeItIsRead) {
    QFile f(at("huge.mbak"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(MAGIC);
    ASSERT_TRUE(f.resize(MAX_DECRYPTED_BYTES + 1024));  // sparse: nothing of it is written
    f.close();
    try {
        LoadedCopy::load(at("huge.mbak"), QStringLiteral("пароль"));
        ADD_FAILURE() << "loaded";
    } catch (const BackupError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("больше 2 ГБ"))) << e.text().toStdString();
    }
}

// ОТМЕНА once hid the box while the decryption ran on for seconds, holding the copy's size in
// memory, and the check after it: the decryption, the working copy and the readings of the tables
// ask whether to go on as they go, and a stop answered at any question ends the work right there.
TEST_F(RestoreCheck, AStopAnsweredAtAnyQuestionEndsTheDecryptionOrTheCheckThere) {
    make_workshop(at("big.db"));
    {
        sqlite3* db = nullptr;
        sqlite3_open(at("big.db").toUtf8().constData(), &db);
        exec(db, "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 6000) "
                 "INSERT INTO orders (number, date, client, total, data, status) "
                 "SELECT 100 + i, '01.03.2026', 'Клиент ' || i, '1500', json_object('reason', hex(randomblob(1200))), 'open' FROM k");
        sqlite3_close(db);
    }
    const QByteArray key = random_bytes(32);
    encrypt_file(at("big.db"), at("big.mbak"), key, wrap_key(key, QStringLiteral("пароль")));
    const int megabytes = int(QFileInfo(at("big.mbak")).size() >> 20);
    ASSERT_GE(megabytes, 12);

    struct Run {
        int load_asked = 0;
        int asked = 0;
        bool stopped = false;
        bool ok = false;
    };
    // Loads and checks the copy, answering false at the question `stop_at` (counted from 1).
    const auto run = [&](int stop_at) {
        Run r;
        const CheckProgress progress = [&](int, int) { return ++r.asked != stop_at; };
        try {
            const LoadedCopy copy = LoadedCopy::load(at("big.mbak"), QStringLiteral("пароль"), progress);
            r.load_asked = r.asked;
            const BackupCheck check = copy.check(progress, at("checks"));
            r.stopped = check.stopped;
            r.ok = check.ok();
        } catch (const BackupStopped&) {
            r.load_asked = r.asked;
            r.stopped = true;
        }
        return r;
    };
    const Run whole = run(0);
    ASSERT_TRUE(whole.ok);
    EXPECT_GE(whole.load_asked, megabytes);  // a question for each megabyte decrypted
    const int decrypting = whole.load_asked;
    const int checking = whole.asked - decrypting;
    ASSERT_GT(checking, 20);
    for (const int stop_at : {1, decrypting / 2, decrypting, decrypting + 1, decrypting + checking / 4,
                              decrypting + checking / 2, decrypting + 3 * checking / 4, whole.asked - 1, whole.asked}) {
        const Run stopped = run(stop_at);
        EXPECT_TRUE(stopped.stopped) << stop_at;
        EXPECT_EQ(stopped.asked, stop_at);  // nothing went on after the answer
        EXPECT_EQ(stopped.load_asked, std::min(stop_at, decrypting)) << stop_at;
    }
    EXPECT_FALSE(QFileInfo::exists(LoadedCopy::check_file(at("checks"))));
}

TEST(ShownNumbers, ValuesBeyondWhatTheProgramComputesShowAsAnErrorLine) {
    for (const char* v : {"1e308", "Infinity", "-Infinity", "1e30"}) {
        EXPECT_EQ(shown_money(as_decimal(v)), UNSHOWN) << v;
        EXPECT_THROW(fmt_money(as_decimal(v)), DecimalError) << v;
    }
    EXPECT_EQ(shown_num(as_decimal("Infinity")), UNSHOWN);
    EXPECT_EQ(shown_money(as_decimal("1500.5")), fmt_money(as_decimal("1500.5")));
}
