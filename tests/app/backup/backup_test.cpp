#include "app/backup/backup.h"

#include "app/backup/daily_copy.h"
#include "app/backup/restore_job.h"
#include "app/store/storage.h"
#include "support/storage_probe.h"
#include "support/damaged_db.h"
#include "support/read_only.h"
#include "support/small_disk.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using namespace malvek;

namespace {

QByteArray read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void write_bytes(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

void exec(sqlite3* db, const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db); }

// A connection on a database of the program, its order 1 held by the client.
struct Db {
    sqlite3* db = nullptr;
    explicit Db(const QString& path, const char* client = "Иванов") {
        QDir().mkpath(QFileInfo(path).absolutePath());
        { const Storage schema(path); }
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        set_client(client);
    }
    ~Db() { sqlite3_close(db); }
    void set_client(const char* client) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO orders (id, client, data) VALUES (1, ?, '{}')", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, client, -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
};

// The program's store on a database made as Db makes it: the connection a restore hands over.
struct Program {
    Storage store;
    explicit Program(const QString& path, const char* client = "Иванов") : store(made(path, client)) {}
    sqlite3* db() const { return raw(store).db(); }
    void set_client(const char* client) {
        raw(store).exec("INSERT OR REPLACE INTO orders (id, client, data) VALUES (1, ?, '{}')", QString::fromUtf8(client));
        raw(store).commit();
    }
    static QString made(const QString& path, const char* client) {
        { const Db db(path, client); }
        return path;
    }
};

QString client_in(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT client FROM orders WHERE id=1", -1, &st, nullptr);
    QString out = sqlite3_step(st) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                                                 : QStringLiteral("<none>");
    sqlite3_finalize(st);
    return out;
}

QString setting_in(sqlite3* db, const char* key) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key=?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key, -1, SQLITE_TRANSIENT);
    QString v = sqlite3_step(st) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                                               : QStringLiteral("<none>");
    sqlite3_finalize(st);
    return v;
}

QString client_in_file(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QString c = client_in(db);
    sqlite3_close(db);
    return c;
}

// Every order of the database, in one text.
QString orders_in(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT group_concat(id || '|' || client || '|' || data, ';') FROM (SELECT * FROM orders ORDER BY id)",
                       -1, &st, nullptr);
    QString out = sqlite3_step(st) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                                                 : QString();
    sqlite3_finalize(st);
    return out;
}

int pages_of(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &st, nullptr);
    const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    return n;
}

// Orders 2 to n of clients named by the prefix, long enough for each database to take several steps to copy.
void fill(sqlite3* db, const char* prefix, int n) {
    const QString sql = QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM k WHERE i < %1) "
                                       "INSERT INTO orders (id, client, data) SELECT i, '%2' || i, "
                                       "json_object('r', hex(randomblob(300))) FROM k")
                            .arg(n)
                            .arg(QString::fromUtf8(prefix));
    exec(db, sql.toUtf8().constData());
}

QStringList names(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) out << QFileInfo(p).fileName();
    return out;
}

const QDate DAY(2026, 3, 9);

// The copies' clock, set for a test's life.
struct Clock {
    explicit Clock(const QDateTime& at) : now(at) {
        set_copies_clock([this] { return now; });
    }
    ~Clock() { set_copies_clock(nullptr); }
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    QDateTime now;
};

// A file as an earlier version left it: `text`, last written at `when`.
void write_old(const QString& path, const QDateTime& when) {
    write_bytes(path, "a copy of an earlier version");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// The copies last-copy.txt names.
QStringList named_in_state(const QString& folder) { return QString::fromUtf8(read_all(folder + "/last-copy.txt")).split('\n').mid(2); }

class Backups : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString at(const QString& rel) const { return tmp.filePath(rel); }
    QString db_path() const { return at("data/data.db"); }
    QString main_dir() const { return at("data/backup"); }

    QTemporaryDir tmp;
};

}  // namespace

TEST_F(Backups, CopyDbSurvivesLeftoversOfAnInterruptedCopy) {
    QDir().mkpath(at("data"));
    Db store(db_path());
    const QString target = at("out/data-2026-03-09.db");
    write_bytes(at("out/data-2026-03-09.tmp"), "torn half of an older copy");
    write_bytes(at("out/data-2026-03-09.tmp-journal"), QByteArray(600, 'j'));
    EXPECT_EQ(copy_db(borrow(store.db), target), target);
    EXPECT_EQ(client_in_file(target), QStringLiteral("Иванов"));
    EXPECT_FALSE(QFile::exists(at("out/data-2026-03-09.tmp")));
    EXPECT_FALSE(QFile::exists(at("out/data-2026-03-09.tmp-journal")));
}

// On a nearly full disk a torn copy once filled it to the last byte: a failed copy leaves
// nothing, and what a killed one left is removed by the next copy and never counted.
TEST_F(Backups, AFailedOrKilledCopyLeavesNoTemporaryFile) {
    Db store(db_path());
    {
        sqlite3* holder = nullptr;  // another connection holds the file: the copy cannot read it
        sqlite3_open(db_path().toUtf8().constData(), &holder);
        exec(holder, "BEGIN EXCLUSIVE");
        EXPECT_THROW(copy_db(borrow(store.db), at("out/data-2026-03-09.db")), DbError);
        const BackupResult r = make_backup(borrow(store.db), db_path(), at("usb"), DAY);
        EXPECT_TRUE(r.written.isEmpty());
        EXPECT_EQ(r.failures.size(), 2u);
        sqlite3_close(holder);
    }
    for (const QString& folder : {at("out"), main_dir(), at("usb")})
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << folder.toStdString();

    const QStringList leftovers = {"data-2026-03-01.tmp", "data-2026-03-01.tmp-journal",
                                   "before-restore-2026-02-01_101010.tmp", "restore-decrypted.tmp"};
    for (const QString& name : leftovers) {
        write_bytes(main_dir() + "/" + name, "a whole database, once");
        write_bytes(at("usb/") + name, "a whole database, once");
    }
    write_bytes(main_dir() + "/notes.tmp", "not ours");
    const BackupResult r = make_backup(borrow(store.db), db_path(), at("usb"), DAY);
    EXPECT_EQ(r.written.size(), 2);
    for (const QString& name : leftovers) {
        EXPECT_FALSE(QFile::exists(main_dir() + "/" + name)) << name.toStdString();
        EXPECT_FALSE(QFile::exists(at("usb/") + name)) << name.toStdString();
    }
    EXPECT_TRUE(QFile::exists(main_dir() + "/notes.tmp"));
    EXPECT_EQ(names(list_backups(main_dir())), QStringList{"data-2026-03-09.db"});
}

// Closing copies only what changed: the file's own change counter, kept beside the copies,
// tells it across runs of the program.
TEST_F(Backups, ACopyIfChangedSkipsAnUnchangedDatabase) {
    const QString today = QStringLiteral("/data-") + QDate::currentDate().toString(Qt::ISODate) + ".db";
    const auto db = std::make_unique<Db>(db_path());
    EXPECT_EQ(make_backup_if_changed(borrow(db->db), db_path()).written, QStringList{main_dir() + today});
    EXPECT_TRUE(make_backup_if_changed(borrow(db->db), db_path()).written.isEmpty());
    {
        const Storage next_run(db_path());  // opening the store writes nothing
        EXPECT_TRUE(make_backup_if_changed(raw(next_run).file(), db_path()).written.isEmpty());
    }
    db->set_client("Петров");
    EXPECT_EQ(make_backup_if_changed(borrow(db->db), db_path()).written.size(), 1);
    EXPECT_EQ(client_in_file(main_dir() + today), QStringLiteral("Петров"));
    // A copy that should be there and is not: a second folder named since, a copy deleted.
    EXPECT_EQ(make_backup_if_changed(borrow(db->db), db_path(), at("usb")).written.size(), 2);
    EXPECT_TRUE(make_backup_if_changed(borrow(db->db), db_path(), at("usb")).written.isEmpty());
    const QByteArray key = random_bytes(32);
    const CryptoPair crypto{key, wrap_key(key, QStringLiteral("пароль"))};
    EXPECT_EQ(make_backup_if_changed(borrow(db->db), db_path(), at("usb"), crypto).written.size(), 2);  // now encrypted
    QFile::remove(main_dir() + today);
    EXPECT_EQ(make_backup_if_changed(borrow(db->db), db_path(), at("usb"), crypto).written.size(), 2);
    EXPECT_TRUE(make_backup_if_changed(borrow(db->db), db_path(), at("usb"), crypto).written.isEmpty());
}

TEST_F(Backups, PlainCopiesInBothFolders) {
    QDir().mkpath(at("data"));
    Db store(db_path());
    const QString second = at("usb");  // created
    BackupResult r = make_backup(borrow(store.db), db_path(), "  " + second + " ", DAY);
    EXPECT_TRUE(r.ok());
    ASSERT_EQ(r.written.size(), 2);
    EXPECT_EQ(r.written[0], main_dir() + "/data-2026-03-09.db");
    EXPECT_EQ(r.written[1], second + "/data-2026-03-09.db");

    // Same day again: one file, with the later state.
    store.set_client("Петров");
    r = make_backup(borrow(store.db), db_path(), second, DAY);
    EXPECT_EQ(names(list_backups(main_dir())), QStringList{"data-2026-03-09.db"});
    EXPECT_EQ(client_in_file(r.written[0]), QStringLiteral("Петров"));
    EXPECT_EQ(client_in_file(r.written[1]), QStringLiteral("Петров"));

    // A second folder of blanks: only the main copy.
    EXPECT_EQ(make_backup(borrow(store.db), db_path(), "   ", DAY.addDays(1)).written.size(), 1);
}

TEST_F(Backups, EncryptedSecondCopyReplacesTheDaysPlainOne) {
    QDir().mkpath(at("data"));
    Db store(db_path());
    const QByteArray key = random_bytes(32);
    const CryptoPair crypto{key, wrap_key(key, QStringLiteral("пароль"))};
    const QString second = at("usb/new");
    write_bytes(second + "/data-2026-03-09.db", "plain copy of the day");
    write_bytes(second + "/data-2026-03-08.db", "plain copy of yesterday");

    const BackupResult r = make_backup(borrow(store.db), db_path(), second, DAY, crypto);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.written, (QStringList{main_dir() + "/data-2026-03-09.db", second + "/data-2026-03-09.mbak"}));
    EXPECT_EQ(names(list_backups(second)), (QStringList{"data-2026-03-09.mbak", "data-2026-03-08.db"}));
    EXPECT_FALSE(is_encrypted(r.written[0]));
    decrypt_file(r.written[1], QStringLiteral("пароль"), at("check.db"));
    EXPECT_EQ(read_all(at("check.db")), read_all(r.written[0]));
}

// A stick that is not plugged in: the closing copy once went into its empty mount point, or a
// folder made in its place, on this computer's disk, and the user believed the stick had it.
TEST_F(Backups, ASecondFolderThatHasLeftItsDiskTakesNoCopy) {
    QDir().mkpath(at("data"));
    Storage store(db_path());
    const QString missing = QStringLiteral("папка не найдена: флешка или диск с ней не подключены");
    const QString elsewhere = QStringLiteral("папка не найдена на диске, выбранном в настройках: подключён другой "
                                             "диск или флешка (если это новая флешка, выберите папку на ней заново в "
                                             "настройках)");
    QString reason = missing;
    const auto refused = [&](const QString& folder, const std::optional<CryptoPair>& crypto, const char* why) {
        const BackupResult r = make_backup(raw(store).file(), db_path(), folder, DAY, crypto);
        EXPECT_EQ(r.written, QStringList{main_dir() + "/data-2026-03-09.db"}) << why;
        ASSERT_EQ(r.failures.size(), 1u) << why;
        EXPECT_EQ(r.failures[0].target, folder + (crypto ? "/data-2026-03-09.mbak" : "/data-2026-03-09.db")) << why;
        EXPECT_EQ(r.failures[0].reason, reason) << why;
        EXPECT_FALSE(r.main_failed) << why;
        EXPECT_TRUE(list_backups(folder).isEmpty()) << why;
    };
    // Whose parent is missing as well (a drive letter of no disk): not made, with its parents, on a whim.
    refused(at("E/Копии"), std::nullopt, "no parent");
    EXPECT_FALSE(QFileInfo::exists(at("E")));

    const QByteArray key = random_bytes(32);
    const CryptoPair crypto{key, wrap_key(key, QStringLiteral("пароль"))};
    int n = 0;
    for (const bool subfolder : {false, true}) {
        const QString mount = at(QStringLiteral("stick%1").arg(++n));
        const QString folder = subfolder ? mount + "/Копии" : mount;
        Settings values;
        values[QStringLiteral("backup_dir2")] = Json(folder);
        {
            test_support::SmallDisk stick(mount, 4096);
            if (!stick.works()) GTEST_SKIP() << "no small disk can be mounted here";
            ASSERT_TRUE(QDir().mkpath(folder));
            store.save_settings(values);
            EXPECT_TRUE(make_backup(raw(store).file(), db_path(), folder, DAY).ok());
            EXPECT_EQ(names(list_backups(folder)), QStringList{"data-2026-03-09.db"});
        }  // pulled out: what stays is the folder it was mounted on, empty, on this computer's disk
        ASSERT_TRUE(QFileInfo(mount).isDir());
        reason = elsewhere;
        QDir().rmdir(folder);  // had the copy been made there, the empty mount point's folder would hold it
        if (!subfolder) QDir().mkpath(folder);
        refused(folder, std::nullopt, "pulled out");
        refused(folder, crypto, "pulled out, encrypted");
        if (subfolder) {
            store.save_settings(values);  // saved while it is out: what was recorded stays
            refused(folder, std::nullopt, "saved while out");
            ASSERT_TRUE(QDir().mkpath(folder));  // a folder of its name on this computer's disk
            refused(folder, std::nullopt, "a folder in its place");
            // Saved while the folder stands there, it is the folder the user chose.
            store.save_settings(values);
            EXPECT_TRUE(make_backup(raw(store).file(), db_path(), folder, DAY).ok());
        }
    }
}

TEST_F(Backups, SecondFolderThatIsTheMainFolderKeepsTheMainCopy) {
    QDir().mkpath(at("data"));
    Db store(db_path());
    const QByteArray key = random_bytes(32);
    const CryptoPair crypto{key, wrap_key(key, QStringLiteral("пароль"))};
    // The same folder written another way.
    const QString same = at("data/../data/backup/");
    BackupResult r = make_backup(borrow(store.db), db_path(), same, DAY, crypto);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(names(list_backups(main_dir())), (QStringList{"data-2026-03-09.mbak", "data-2026-03-09.db"}));
    EXPECT_EQ(client_in_file(main_dir() + "/data-2026-03-09.db"), QStringLiteral("Иванов"));

    r = make_backup(borrow(store.db), db_path(), same, DAY.addDays(1));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.written, QStringList{main_dir() + "/data-2026-03-10.db"});
}

TEST_F(Backups, FailuresAreSwallowedButNamed) {
    QDir().mkpath(at("data"));
    Db store(db_path());
    write_bytes(main_dir(), "a file where the backup folder should be");
    const QByteArray key = random_bytes(32);
    const CryptoPair crypto{key, wrap_key(key, QStringLiteral("пароль"))};

    // With a password: no main copy, so nothing goes to the second folder.
    BackupResult r = make_backup(borrow(store.db), db_path(), at("usb"), DAY, crypto);
    EXPECT_TRUE(r.written.isEmpty());
    ASSERT_EQ(r.failures.size(), 2u);
    EXPECT_EQ(r.failures[0].target, main_dir() + "/data-2026-03-09.db");
    EXPECT_EQ(r.failures[1].target, at("usb") + "/data-2026-03-09.mbak");
    EXPECT_FALSE(QFileInfo::exists(at("usb")));

    // Without: the plain copy still reaches the second folder.
    r = make_backup(borrow(store.db), db_path(), at("usb"), DAY);
    EXPECT_EQ(r.written, QStringList{at("usb") + "/data-2026-03-09.db"});
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_FALSE(r.failures[0].reason.isEmpty());

    // A second folder that cannot be made.
    QFile::remove(main_dir());
    write_bytes(at("blocked"), "file");
    r = make_backup(borrow(store.db), db_path(), at("blocked"), DAY);
    EXPECT_EQ(r.written.size(), 1);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].target, at("blocked") + "/data-2026-03-09.db");
}

// A copies folder that became read-only was told «файл базы данных не открывается», as if the
// database were at fault.
TEST_F(Backups, ACopiesFolderClosedForWritingIsNamed) {
    QDir().mkpath(main_dir());
    Db store(db_path());
    const test_support::ReadOnly guard(main_dir());
    if (!guard.works()) GTEST_SKIP() << "cannot make a folder read-only here";
    const BackupResult r = make_backup(borrow(store.db), db_path(), QString(), DAY);
    EXPECT_TRUE(r.main_failed);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].reason, QStringLiteral("папка копий стала доступна только для чтения"));
    EXPECT_EQ(backup_failures_text(r), QDir::toNativeSeparators(main_dir() + "/data-2026-03-09.db") +
                                           QStringLiteral(" — папка копий стала доступна только для чтения"));
}

TEST_F(Backups, PruningKeepsTheNewestThirtyAndTouchesNothingElse) {
    QDir().mkpath(at("data"));
    Db store(db_path());
    for (int i = 1; i <= 30; ++i) write_bytes(main_dir() + QStringLiteral("/data-2026-02-%1.db").arg(i, 2, 10, QChar('0')), "x");
    const QStringList strangers = {"before-restore-2025-01-01_101010.db", "data-2025-1-02.db", "DATA-2025-01-02.db",
                                   "data-2025-01-02.txt", "data-2025-01-02.db.bak", "data-2025-1-02.tmp"};
    for (const QString& s : strangers) write_bytes(main_dir() + "/" + s, "keep me");

    make_backup(borrow(store.db), db_path(), QString(), DAY);
    const QStringList kept = names(list_backups(main_dir()));
    ASSERT_EQ(kept.size(), KEEP);
    EXPECT_EQ(kept.first(), "data-2026-03-09.db");
    EXPECT_EQ(kept.last(), "data-2026-02-02.db");
    EXPECT_FALSE(QFile::exists(main_dir() + "/data-2026-02-01.db"));
    for (const QString& s : strangers) EXPECT_TRUE(QFile::exists(main_dir() + "/" + s)) << s.toStdString();

    EXPECT_TRUE(list_backups(at("nowhere")).isEmpty());
    EXPECT_TRUE(list_backups(main_dir() + "/data-2026-03-09.db").isEmpty());
}

// A flat board battery starts the clock at 2000-01-01: the day's copy, named for that day, once went
// at once as the oldest of both folders, and the closing copy after it. An earlier version's copies,
// of which the folders keep no record, count by their files' time.
TEST_F(Backups, AClockSetBackNeverCostsTheCopyJustMade) {
    QDir().mkpath(at("data"));
    Db store(db_path());
    const QByteArray key = random_bytes(32);
    const CryptoPair crypto{key, wrap_key(key, QStringLiteral("пароль"))};
    const QString second = at("usb");
    for (int i = 0; i < KEEP; ++i) {
        const QString day = DAY.addDays(-i).toString(Qt::ISODate);
        write_old(main_dir() + "/data-" + day + ".db", QDateTime(DAY.addDays(-i), QTime(18, 0)));
        write_old(second + "/data-" + day + ".mbak", QDateTime(DAY.addDays(-i), QTime(18, 0)));
    }
    Clock clock(QDateTime(QDate(2000, 1, 1), QTime(0, 5)));
    for (const char* client : {"Утро", "Вечер"}) {  // the day's first copy, then the closing one
        store.set_client(client);
        const BackupResult r = make_backup(borrow(store.db), db_path(), second, std::nullopt, crypto);
        EXPECT_TRUE(r.ok());
        ASSERT_EQ(names(r.written), (QStringList{"data-2000-01-01.db", "data-2000-01-01.mbak"})) << client;
        for (const QString& folder : {main_dir(), second}) {
            const QStringList kept = names(list_backups(folder));
            EXPECT_EQ(kept.size(), KEEP);
            EXPECT_TRUE(kept.first().startsWith("data-2000-01-01.")) << kept.first().toStdString();
            EXPECT_FALSE(kept.contains("data-" + DAY.addDays(1 - KEEP).toString(Qt::ISODate) + (folder == second ? ".mbak" : ".db")));
        }
        for (const QString& path : named_in_state(main_dir())) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        // Told once: behind the earlier copies, not behind the one it made itself.
        EXPECT_EQ(r.clock_behind.has_value(), QLatin1String(client) == QLatin1String("Утро")) << client;
        if (r.clock_behind) {
            EXPECT_EQ(r.clock_behind->newest, QDateTime(DAY, QTime(18, 0)));
        }
        clock.now = clock.now.addSecs(8 * 3600);
    }
    EXPECT_EQ(last_good_copy(main_dir()), main_dir() + "/data-2000-01-01.db");
    EXPECT_EQ(client_in_file(last_good_copy(main_dir())), QStringLiteral("Вечер"));
}

// A copy renamed by hand was in no record: the pruning took it for older than every recorded copy
// and deleted it at the next day's copy, while a copy a month old stayed.
TEST_F(Backups, ACopyRenamedByHandKeepsItsPlaceByWhatItHolds) {
    QDir().mkpath(at("data"));
    Db store(db_path());
    Clock clock(QDateTime(DAY.addDays(-KEEP), QTime(18, 0)));
    for (int i = 0; i < KEEP; ++i) {
        store.set_client(QStringLiteral("Клиент %1").arg(i).toUtf8().constData());
        ASSERT_TRUE(make_backup(borrow(store.db), db_path()).ok());
        clock.now = clock.now.addDays(1);
    }
    const auto copy_of = [&](int days_back, const char* ext) {
        return main_dir() + "/data-" + DAY.addDays(-days_back).toString(Qt::ISODate) + ext;
    };
    ASSERT_TRUE(QFile::rename(copy_of(3, ".db"), copy_of(3, ".mbak")));
    EXPECT_EQ(names(list_backups(main_dir())).indexOf(QFileInfo(copy_of(3, ".mbak")).fileName()), 2);

    for (int day = 0; day < 2; ++day) {
        store.set_client("Сегодня");
        ASSERT_TRUE(make_backup(borrow(store.db), db_path()).ok());
        clock.now = clock.now.addDays(1);
        EXPECT_TRUE(QFileInfo::exists(copy_of(3, ".mbak"))) << day;
        EXPECT_FALSE(QFileInfo::exists(copy_of(KEEP - day, ".db"))) << day;
        EXPECT_TRUE(QFileInfo::exists(copy_of(KEEP - day - 1, ".db"))) << day;
        EXPECT_EQ(names(list_backups(main_dir())).indexOf(QFileInfo(copy_of(3, ".mbak")).fileName()), 3 + day);
    }
    EXPECT_EQ(client_in_file(copy_of(3, ".mbak")), QStringLiteral("Клиент %1").arg(KEEP - 3));
}

// A clock a week back wrote the closing copy under that older day's name, and the copy named as
// the last good one was the one with the largest name, not the newest data.
TEST_F(Backups, AWeekBackTheNewestContentIsTheLastGoodCopy) {
    QDir().mkpath(at("data"));
    Db store(db_path());
    Clock clock(QDateTime(DAY, QTime(19, 0)));
    for (int i = 7; i >= 0; --i) {
        clock.now = QDateTime(DAY.addDays(-i), QTime(19, 0));
        store.set_client(QStringLiteral("День %1").arg(8 - i).toUtf8().constData());
        ASSERT_TRUE(make_backup(borrow(store.db), db_path()).ok());
    }
    const QString week_ago = main_dir() + "/data-" + DAY.addDays(-7).toString(Qt::ISODate) + ".db";
    clock.now = QDateTime(DAY.addDays(-7), QTime(9, 0));
    const BackupResult start = backup_if_needed(borrow(store.db), db_path());  // that day's name is taken
    EXPECT_TRUE(start.written.isEmpty());
    ASSERT_TRUE(start.clock_behind);
    EXPECT_EQ(start.clock_behind->newest, QDateTime(DAY, QTime(19, 0)));
    EXPECT_EQ(clock_behind_text(*start.clock_behind),
              QStringLiteral("Часы компьютера отстают: на них 02.03.2026 09:00, а последняя копия базы сделана "
                             "09.03.2026 19:00. Поставьте верные дату и время; если часы сбиваются после каждого "
                             "выключения компьютера, замените батарейку на его плате. Копии базы целы."));

    store.set_client("Сегодня");
    const BackupResult closing = make_backup_if_changed(borrow(store.db), db_path());
    EXPECT_EQ(closing.written, QStringList{week_ago});
    EXPECT_TRUE(closing.clock_behind);
    EXPECT_EQ(last_good_copy(main_dir()), week_ago);
    EXPECT_EQ(client_in_file(week_ago), QStringLiteral("Сегодня"));
    EXPECT_EQ(names(list_backups(main_dir())).mid(0, 2),
              (QStringList{"data-2026-03-02.db", "data-2026-03-09.db"}));

    // A few minutes behind the newest copy is the clock's own correction, not a clock set back.
    clock.now = clock.now.addSecs(-5 * 60);
    EXPECT_FALSE(make_backup(borrow(store.db), db_path()).clock_behind);
}

TEST_F(Backups, BackupIfNeededWritesOnlyOnTheDaysFirstCall) {
    QDir().mkpath(at("data"));
    Db store(db_path());
    EXPECT_EQ(backup_if_needed(borrow(store.db), db_path(), QString(), DAY).written.size(), 1);
    const BackupResult again = backup_if_needed(borrow(store.db), db_path(), at("usb"), DAY);
    EXPECT_TRUE(again.written.isEmpty());
    EXPECT_TRUE(again.ok());
    EXPECT_FALSE(QFileInfo::exists(at("usb")));
}

TEST_F(Backups, CheckBackupReasons) {
    Db good(at("good.db"));
    write_bytes(at("empty.db"), {});
    write_bytes(at("text.db"), QByteArray("просто текст, а не база\n").repeated(50));
    {
        sqlite3* other = nullptr;
        sqlite3_open(at("other.db").toUtf8().constData(), &other);
        exec(other, "CREATE TABLE settings (key TEXT); CREATE TABLE photos (id INTEGER)");
        sqlite3_close(other);
    }
    {
        sqlite3* foreign = nullptr;  // the two names, and nothing the program reads
        sqlite3_open(at("foreign.db").toUtf8().constData(), &foreign);
        exec(foreign, "CREATE TABLE settings(a); CREATE TABLE orders(b); INSERT INTO orders VALUES (1)");
        sqlite3_close(foreign);
    }
    {
        Db no_note(at("no_note.db"));
        exec(no_note.db, "ALTER TABLE items DROP COLUMN note");
        Db bad_order(at("bad_order.db"));
        exec(bad_order.db, "INSERT INTO orders (client, data) VALUES ('Пётр', 'не JSON')");
        Db bad_setting(at("bad_setting.db"));
        exec(bad_setting.db, "INSERT OR REPLACE INTO settings VALUES ('org_name', 'не JSON')");
    }
    {
        Db broken(at("broken.db"));
        exec(broken.db, "ALTER TABLE orders ADD COLUMN note TEXT; CREATE INDEX i ON orders(client);"
                        "INSERT INTO orders (client, note) VALUES ('a','1'),('b','2'),('c','3');"
                        "PRAGMA writable_schema=ON;"
                        "UPDATE sqlite_master SET sql='CREATE INDEX i ON orders(note)' WHERE name='i'");
    }
    {
        Db stranger(at("trigger.db"));  // a trigger the program never makes would run on every save
        exec(stranger.db, "CREATE TRIGGER wipe AFTER UPDATE ON orders BEGIN DELETE FROM orders; END");
        Db disguised(at("disguised.db"));  // one of the program's names, doing something else
        exec(disguised.db, "DROP TRIGGER order_part_items_del;"
                           "CREATE TRIGGER order_part_items_del AFTER DELETE ON orders BEGIN DELETE FROM items; END");
        Db view(at("view.db"));
        exec(view.db, "CREATE VIEW v AS SELECT * FROM orders");
    }
    {
        sqlite3* wal = nullptr;  // a sound copy kept with a write-ahead log
        Db make(at("wal.db"));
        sqlite3_open(at("wal.db").toUtf8().constData(), &wal);
        exec(wal, "PRAGMA journal_mode=WAL");
        sqlite3_close(wal);
    }
    const QString strangers = QStringLiteral("в копии есть триггеры или представления, которых программа не делает");
    // Reasons in Russian only; SQLite's own words go to the details, which the log takes.
    const struct {
        const char* file;
        QString reason;
        QString detail;
    } cases[] = {
        {"good.db", "", ""},
        {"wal.db", "", ""},
        {"empty.db", QStringLiteral("это не база программы"), "no table settings or orders"},
        {"other.db", QStringLiteral("это не база программы"), "no table settings or orders"},
        {"text.db", QStringLiteral("это не база программы"), "file is not a database"},
        {"missing.db", QStringLiteral("файл не найден"), ""},
        {"broken.db", QStringLiteral("файл повреждён"), ""},
        // Such a file passed once and the next start failed with "no such column: id".
        {"foreign.db", QStringLiteral("это не база программы"),
         "Это база другой программы: в ней таблицы settings, orders и нет ни одной таблицы этой программы. "
         "Файл не изменён."},
        {"no_note.db", QStringLiteral("это не база программы"), "no such column: items.note"},
        {"bad_order.db", QStringLiteral("файл повреждён"), ""},
        // A setting the program cannot use is set back after the restore, not a reason to refuse.
        {"bad_setting.db", "", ""},
        {"trigger.db", strangers, "foreign trigger or view: wipe"},
        {"disguised.db", strangers, "foreign trigger or view: order_part_items_del"},
        {"view.db", strangers, "foreign trigger or view: v"},
    };
    for (const auto& c : cases) {
        const BackupCheck check = check_backup(at(c.file), {});
        EXPECT_EQ(check.reason, c.reason) << c.file;
        if (!c.detail.isEmpty()) {
            EXPECT_EQ(check.detail, c.detail) << c.file;
        }
        for (const char* english : {"no such", "database", "malformed"})
            EXPECT_FALSE(check.reason.contains(QLatin1String(english))) << c.file;
    }
    EXPECT_FALSE(QFile::exists(at("missing.db")));
    // The file checked is left as it was: only a copy of it is opened by the program.
    const QByteArray foreign = read_all(at("foreign.db"));
    check_backup(at("foreign.db"));
    EXPECT_EQ(read_all(at("foreign.db")), foreign);
}

TEST_F(Backups, RestoreWhileStatementsAreMidStep) {
    QDir().mkpath(at("data"));
    Program store(db_path(), "до восстановления");
    Db copy(at("copy.db"), "из копии");
    exec(copy.db, "INSERT INTO orders (client, data) VALUES ('второй', '{}')");

    sqlite3_stmt* busy = nullptr;  // a page's query left open
    ASSERT_EQ(sqlite3_prepare_v2(store.db(), "SELECT client FROM orders", -1, &busy, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(busy), SQLITE_ROW);

    const QString safety = restore(store.store, at("copy.db")).safety_copy;
    EXPECT_TRUE(QRegularExpression("/before-restore-\\d{4}-\\d{2}-\\d{2}_\\d{6}\\.db$").match(safety).hasMatch())
        << safety.toStdString();
    EXPECT_EQ(QFileInfo(safety).absolutePath(), QFileInfo(main_dir()).absoluteFilePath());
    EXPECT_EQ(client_in_file(safety), QStringLiteral("до восстановления"));
    EXPECT_TRUE(list_backups(main_dir()).isEmpty());

    EXPECT_EQ(client_in(store.db()), QStringLiteral("из копии"));
    EXPECT_EQ(client_in_file(db_path()), QStringLiteral("из копии"));
    // The held statement still works afterwards, on the restored data.
    sqlite3_reset(busy);
    int rows = 0;
    while (sqlite3_step(busy) == SQLITE_ROW) ++rows;
    EXPECT_EQ(rows, 2);
    sqlite3_finalize(busy);
}

// The copy is put back from a thread of its own beside the program's connection, which is handed
// over and waits: a failure halfway through either copy leaves the database as it was, and a
// put back that runs through leaves the copy's orders, which the program's connection then reads.
TEST_F(Backups, PutBackFromAThreadOfItsOwn) {
    Program store(db_path(), "текущий");
    fill(store.db(), "т", 12000);
    Db copy(at("copy.db"), "из копии");
    fill(copy.db, "к", 15000);
    const QString wanted = orders_in(copy.db);
    const LoadedCopy loaded = LoadedCopy::load(at("copy.db"));

    sqlite3_stmt* busy = nullptr;  // a page's query left open, and a write not yet committed
    ASSERT_EQ(sqlite3_prepare_v2(store.db(), "SELECT client FROM orders", -1, &busy, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(busy), SQLITE_ROW);
    exec(store.db(), "BEGIN; UPDATE orders SET client = 'не записан' WHERE id = 1");
    store.store.hand_over_for_restore();
    const int current = pages_of(store.db()), total = current + pages_of(copy.db);
    const QByteArray before = read_all(db_path());
    EXPECT_EQ(client_in_file(db_path()), QStringLiteral("не записан"));

    std::vector<std::pair<int, int>> heard;
    const auto run = [&](int fail_at) {
        heard.clear();
        bool failed = false;
        std::thread worker([&] {
            try {
                RestoreJob::put_in_place(db_path(), loaded, [&](int done, int all) {
                    heard.emplace_back(done, all);
                    if (done >= fail_at) throw std::runtime_error("halfway");
                });
            } catch (const std::runtime_error&) {
                failed = true;
            }
        });
        worker.join();
        return failed;
    };
    const int fail_at[] = {current / 2, current + (total - current) / 2};
    for (const int at_page : fail_at) {
        ASSERT_TRUE(run(at_page)) << at_page;
        EXPECT_EQ(read_all(db_path()), before) << at_page;
        EXPECT_EQ(client_in(store.db()), QStringLiteral("не записан"));
        EXPECT_TRUE(QDir(main_dir()).entryList({"*.tmp*", "*-journal"}, QDir::Files).isEmpty());
    }
    EXPECT_GT(heard.size(), 2u);  // the second failure came in the putting back, after a step of it

    ASSERT_FALSE(run(total + 1));
    ASSERT_FALSE(heard.empty());
    for (std::size_t i = 1; i < heard.size(); ++i) EXPECT_LE(heard[i - 1].first, heard[i].first);
    EXPECT_EQ(heard.back(), std::make_pair(total, total));
    EXPECT_EQ(orders_in(store.db()), wanted);
    EXPECT_EQ(client_in_file(safety_copies(main_dir()).value(0)), QStringLiteral("не записан"));
    sqlite3_reset(busy);
    int rows = 0;
    while (sqlite3_step(busy) == SQLITE_ROW) ++rows;
    EXPECT_EQ(rows, 15000);
    sqlite3_finalize(busy);
}

// A foreign file once restored locked the workshop out: the next start could not open it.
// It is refused before anything is replaced; the safety copies do not pile up.
TEST_F(Backups, RestoreRefusesAForeignFileAndKeepsAFewSafetyCopies) {
    Program store(db_path(), "наш");
    {
        sqlite3* foreign = nullptr;
        sqlite3_open(at("foreign.db").toUtf8().constData(), &foreign);
        exec(foreign, "CREATE TABLE settings(a); CREATE TABLE orders(b)");
        sqlite3_close(foreign);
    }
    const QByteArray before = read_all(db_path());
    EXPECT_THROW(restore(store.store, at("foreign.db")), BackupError);
    EXPECT_EQ(read_all(db_path()), before);
    EXPECT_EQ(client_in(store.db()), QStringLiteral("наш"));
    EXPECT_FALSE(QFileInfo::exists(main_dir()));

    for (int i = 1; i <= 7; ++i)
        write_bytes(main_dir() + QStringLiteral("/before-restore-2025-01-0%1_101010.db").arg(i), "old");
    Db copy(at("copy.db"), "из копии");
    const QString safety = restore(store.store, at("copy.db")).safety_copy;
    const QStringList kept = safety_copies(main_dir());
    ASSERT_EQ(kept.size(), KEEP_SAFETY);
    EXPECT_EQ(kept.first(), safety);
    EXPECT_EQ(QFileInfo(kept.last()).fileName(), "before-restore-2025-01-04_101010.db");
    EXPECT_EQ(client_in(store.db()), QStringLiteral("из копии"));
}

TEST_F(Backups, RestoreOfEncryptedCopies) {
    QDir().mkpath(at("data"));
    Program store(db_path(), "текущий");
    Db copy(at("src.db"), "зашифрованный");
    const QByteArray key = random_bytes(32);
    QDir().mkpath(at("usb"));
    encrypt_file(at("src.db"), at("usb/data-2026-03-09.mbak"), key, wrap_key(key, QStringLiteral("верный")));
    const QString enc = at("usb/data-2026-03-09.mbak");
    QByteArray damaged = read_all(enc);
    damaged[300] = char(damaged[300] ^ 1);
    write_bytes(at("usb/damaged.mbak"), damaged);
    write_bytes(at("notdb.txt"), "не база");
    encrypt_file(at("notdb.txt"), at("usb/notdb.mbak"), key, wrap_key(key, QStringLiteral("верный")));

    const QByteArray before = read_all(db_path());
    const struct {
        QString source, password, reason;
    } refusals[] = {
        {enc, QStringLiteral("неверный"), QStringLiteral("неверный пароль владельца или файл повреждён")},
        {enc, QString(), QStringLiteral("неверный пароль владельца или файл повреждён")},
        {at("usb/damaged.mbak"), QStringLiteral("верный"), QStringLiteral("файл повреждён")},
        {at("usb/notdb.mbak"), QStringLiteral("верный"), QStringLiteral("это не база программы")},
    };
    for (const auto& c : refusals) {
        try {
            restore(store.store, c.source, c.password);
            ADD_FAILURE() << "restored " << c.source.toStdString();
        } catch (const BackupError& e) {
            EXPECT_EQ(e.text(), c.reason);
        }
        EXPECT_FALSE(QFile::exists(main_dir() + "/restore-decrypted.tmp"));
        EXPECT_TRUE(QDir(main_dir()).entryList({"before-restore-*"}).isEmpty());
        EXPECT_EQ(read_all(db_path()), before);
    }

    restore(store.store, enc, QStringLiteral("верный"));
    EXPECT_EQ(client_in(store.db()), QStringLiteral("зашифрованный"));
    EXPECT_FALSE(QFile::exists(main_dir() + "/restore-decrypted.tmp"));
    EXPECT_EQ(QDir(main_dir()).entryList({"before-restore-*"}).size(), 1);
}

// A disk without room for the safety copy and the copy is a full disk, in the store's own kind,
// before anything is written.
TEST_F(Backups, APutBackWithoutRoomIsAFullDiskAndWritesNothing) {
    test_support::SmallDisk disk(at("small"), 1024);
    if (!disk.works()) GTEST_SKIP() << "no small disk can be made here";
    { const Db current(at("small/data.db"), "текущий"); }
    { const Db copy(at("copy.db"), "из копии"); }
    const LoadedCopy loaded = LoadedCopy::load(at("copy.db"));
    const QByteArray before = read_all(at("small/data.db"));
    try {
        RestoreJob::put_in_place(at("small/data.db"), loaded);
        ADD_FAILURE() << "put back";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::DiskFull) << e.text().toStdString();
    }
    EXPECT_EQ(read_all(at("small/data.db")), before);
    EXPECT_FALSE(QFileInfo::exists(at("small/backup")));
}

TEST_F(Backups, RewrapFolder) {
    const QByteArray key = random_bytes(32);
    const QByteArray old_header = wrap_key(key, QStringLiteral("старый"));
    const CryptoPair fresh{key, wrap_key(key, QStringLiteral("новый"))};
    write_bytes(at("plain.bin"), "содержимое копии");
    QDir().mkpath(at("usb"));
    for (const char* day : {"01", "02", "03"}) {
        encrypt_file(at("plain.bin"), at(QStringLiteral("usb/data-2026-03-%1.mbak").arg(day)), key, old_header);
    }
    write_bytes(at("usb/data-2026-03-04.db"), "plain copies are skipped");
    QDir().mkpath(at("usb/data-2026-03-02.tmp"));  // this one cannot be written
    const QByteArray stuck = read_all(at("usb/data-2026-03-02.mbak"));

    EXPECT_EQ(rewrap_folder(at("usb"), std::nullopt), 0);
    EXPECT_EQ(rewrap_folder("  ", fresh), 0);
    EXPECT_EQ(rewrap_folder(at("nowhere"), fresh), 0);
    EXPECT_EQ(rewrap_folder(" " + at("usb") + " ", fresh), 2);

    EXPECT_EQ(read_all(at("usb/data-2026-03-02.mbak")), stuck);
    decrypt_file(at("usb/data-2026-03-03.mbak"), QStringLiteral("новый"), at("out.bin"));
    EXPECT_EQ(read_all(at("out.bin")), read_all(at("plain.bin")));
    EXPECT_EQ(read_all(at("usb/data-2026-03-04.db")), QByteArray("plain copies are skipped"));
}

// A damaged database once replaced the day's sound copy at closing and nobody was told: a copy
// that fails SQLite's check is set beside the copies, replaces none, and goes to no second folder;
// the copies of the day's first start are checked the same way.
TEST_F(Backups, ADamagedDatabaseNeverReplacesAGoodCopy) {
    QDir().mkpath(at("data"));
    { const Storage made(db_path()); }
    test_support::add_orders(db_path(), 400);
    const QString today = QStringLiteral("data-") + QDate::currentDate().toString(Qt::ISODate);
    const QString good = main_dir() + "/" + today + ".db";
    const QString second = at("usb");
    ASSERT_TRUE(DailyCopy::make_on_this_thread(DailyCopy::When::Always, db_path(), second, std::nullopt).result.ok());
    const QByteArray good_bytes = read_all(good);
    const QByteArray second_bytes = read_all(second + "/" + today + ".db");
    ASSERT_TRUE(test_support::damage_index(db_path()));

    for (const DailyCopy::When when : {DailyCopy::When::Always, DailyCopy::When::IfChanged}) {
        {  // the program goes on working on it: the closing copies it again
            sqlite3* db = nullptr;
            sqlite3_open(db_path().toUtf8().constData(), &db);
            exec(db, "INSERT OR REPLACE INTO settings VALUES ('org_name', '\"Сервис\"')");
            sqlite3_close(db);
        }
        const DailyCopy::Outcome made = DailyCopy::make_on_this_thread(when, db_path(), second, std::nullopt);
        EXPECT_EQ(made.result.damaged, main_dir() + "/" + today + "-damaged.db");
        EXPECT_FALSE(made.result.damage.isEmpty());
        EXPECT_TRUE(made.result.written.isEmpty());
        EXPECT_FALSE(made.result.ok());
        EXPECT_EQ(made.last_good, good);
        EXPECT_EQ(read_all(good), good_bytes);
        EXPECT_EQ(read_all(second + "/" + today + ".db"), second_bytes);
        EXPECT_FALSE(QFile::exists(main_dir() + "/" + today + ".tmp"));
    }
    EXPECT_EQ(names(list_backups(main_dir())), QStringList{today + ".db"});

    // The first start of a day finds it as well, and names no copy when none is sound.
    QFile::remove(good);
    const DailyCopy::Outcome first = DailyCopy::make_on_this_thread(DailyCopy::When::FirstOfDay, db_path(), QString(), std::nullopt);
    EXPECT_FALSE(first.result.damaged.isEmpty());
    EXPECT_TRUE(first.last_good.isEmpty());
    EXPECT_FALSE(QFile::exists(good));
}

// An index whose keys disagree with its table passes SQLite's quick check, yet the restore refuses
// such a copy: it once replaced the day's good copy at closing and was carried into every later one.
TEST_F(Backups, ACopyTheRestoreWouldRefuseNeverReplacesOneItAccepts) {
    QDir().mkpath(at("data"));
    { const Storage made(db_path()); }
    test_support::add_orders(db_path(), 400);
    const QString today = QStringLiteral("data-") + QDate::currentDate().toString(Qt::ISODate);
    const QString good = main_dir() + "/" + today + ".db";
    const QString second = at("usb");
    ASSERT_TRUE(DailyCopy::make_on_this_thread(DailyCopy::When::Always, db_path(), second, std::nullopt).result.ok());
    const QByteArray good_bytes = read_all(good);
    ASSERT_TRUE(test_support::change_index_keys(db_path()));
    {
        sqlite3* db = nullptr;
        sqlite3_open(db_path().toUtf8().constData(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
        sqlite3_finalize(st);
        exec(db, "INSERT OR REPLACE INTO settings VALUES ('org_name', '\"Сервис\"')");  // worked on, then closed
        sqlite3_close(db);
    }
    const DailyCopy::Outcome closing = DailyCopy::make_on_this_thread(DailyCopy::When::IfChanged, db_path(), second, std::nullopt);
    EXPECT_EQ(closing.result.damaged, main_dir() + "/" + today + "-damaged.db");
    EXPECT_TRUE(closing.result.damage.contains(QStringLiteral("orders_list"))) << closing.result.damage.toStdString();
    EXPECT_TRUE(closing.result.written.isEmpty());
    EXPECT_EQ(closing.last_good, good);
    EXPECT_EQ(read_all(good), good_bytes);
    EXPECT_TRUE(check_backup(good).isEmpty());
    EXPECT_EQ(check_backup(closing.result.damaged), QStringLiteral("файл повреждён"));

    // A daily copy that carries such damage is no good copy to name.
    ASSERT_TRUE(QFile::copy(closing.result.damaged, main_dir() + "/data-2099-01-01.db"));
    EXPECT_EQ(last_good_copy(main_dir()), good);
}

// The worker makes the same copies on a thread of its own while the program's connection writes.
TEST_F(Backups, TheWorkerCopiesBesideTheProgramsOwnWrites) {
    Db store(db_path());
    sqlite3_busy_timeout(store.db, 5000);  // as the store's own connection waits for others
    test_support::add_orders(db_path(), 2000);
    DailyCopy copy(DailyCopy::When::Always, db_path(), QString(), std::nullopt);
    bool told = false;
    QObject::connect(&copy, &DailyCopy::finished, [&] { told = true; });
    EXPECT_FALSE(copy.wait());  // not started: nothing to wait for
    copy.start();
    for (int i = 0; i < 20 && !copy.done(); ++i) store.set_client(i % 2 ? "Петров" : "Сидоров");
    ASSERT_TRUE(copy.wait());
    EXPECT_TRUE(copy.outcome().result.ok()) << backup_failures_text(copy.outcome().result).toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(told);
    const QString made = copy.outcome().result.written.value(0);
    EXPECT_TRUE(check_backup(made).isEmpty());
}

// A data folder on a network share reads a page in milliseconds: the day's copy once read the whole
// file under one lock, and a save made meanwhile waited its five seconds and was refused as if
// another program held the database.
TEST_F(Backups, ASaveWaitsForTheDaysCopyOnlyAMomentOnASlowDisk) {
    Db store(db_path());
    fill(store.db, "Клиент ", 3000);
    ASSERT_GT(pages_of(store.db), 400);
    // The slow disk: every page the copy reads keeps the source's lock 3 ms longer.
    set_copy_step_hook([](int pages) { std::this_thread::sleep_for(std::chrono::milliseconds(3 * pages)); });
    struct Unhook {
        ~Unhook() { set_copy_step_hook(nullptr); }
    } unhook;
    // A save that waits half a second is refused: the program's own copy must let it in sooner.
    sqlite3_busy_timeout(store.db, 500);

    DailyCopy copy(DailyCopy::When::Always, db_path(), QString(), std::nullopt);
    copy.start();
    const char* last = nullptr;
    for (const char* client : {"Петров", "Сидоров", "Кузнецов", "Смирнов"}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(store.db, "UPDATE orders SET client=? WHERE id=1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, client, -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << client << ": " << sqlite3_errmsg(store.db);
        sqlite3_finalize(st);
        last = client;
    }
    ASSERT_TRUE(copy.wait());
    const BackupResult& r = copy.outcome().result;
    ASSERT_TRUE(r.ok()) << backup_failures_text(r).toStdString();
    // One moment of the database: the copy started again after each save.
    EXPECT_TRUE(check_backup(r.written.value(0)).isEmpty());
    EXPECT_EQ(client_in_file(r.written.value(0)), QString::fromUtf8(last));
}

// A save made while the day's copy ran is in the copy, which started again for it: the closing
// once took the file for changed since and made the whole copy again, minutes on a slow disk.
TEST_F(Backups, ASaveMadeDuringTheCopyIsNotCopiedAgainAtClosing) {
    Db store(db_path());
    fill(store.db, "Клиент ", 3000);
    sqlite3_busy_timeout(store.db, 5000);
    set_copy_step_hook([](int pages) { std::this_thread::sleep_for(std::chrono::milliseconds(3 * pages)); });
    struct Unhook {
        ~Unhook() { set_copy_step_hook(nullptr); }
    } unhook;
    DailyCopy copy(DailyCopy::When::Always, db_path(), QString(), std::nullopt);
    copy.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_FALSE(copy.done());
    store.set_client("Петров");
    ASSERT_TRUE(copy.wait());
    ASSERT_TRUE(copy.outcome().result.ok()) << backup_failures_text(copy.outcome().result).toStdString();
    EXPECT_EQ(client_in_file(copy.outcome().result.written.value(0)), QStringLiteral("Петров"));
    set_copy_step_hook(nullptr);

    const auto closing = [&] {
        return DailyCopy::make_on_this_thread(DailyCopy::When::IfChanged, db_path(), QString(), std::nullopt).result;
    };
    EXPECT_TRUE(closing().written.isEmpty());
    store.set_client("Сидоров");
    EXPECT_EQ(closing().written.size(), 1);
    EXPECT_EQ(client_in_file(main_dir() + "/data-" + QDate::currentDate().toString(Qt::ISODate) + ".db"),
              QStringLiteral("Сидоров"));
}

// On a slow disk (a USB stick, a share) a save holds the file locked for seconds while it writes
// and flushes: the day's copy gave up after one, and the user read that another program held the
// database. The copy waits for a writer it sees at work, and gives up on a lock held idle.
TEST_F(Backups, TheDaysCopyWaitsForASlowSaveAndGivesUpOnALockHeldIdle) {
    Db store(db_path());
    fill(store.db, "Клиент ", 3000);
    sqlite3_busy_timeout(store.db, 5000);  // as the store's own connection waits for others
    set_copy_step_hook([](int pages) { std::this_thread::sleep_for(std::chrono::milliseconds(3 * pages)); });
    struct Unhook {
        ~Unhook() { set_copy_step_hook(nullptr); }
    } unhook;
    // The writer: locked for 2.4 s, at work on the file (each change spills to it) or idle.
    const auto hold = [&](bool at_work, int ms) {
        exec(store.db, "PRAGMA cache_size=1; BEGIN EXCLUSIVE; UPDATE orders SET client='Петров' WHERE id=1");
        for (int waited = 0, id = 2; waited < ms; waited += 200, id += 150) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (at_work) exec(store.db, QStringLiteral("UPDATE orders SET data='{}' WHERE id=%1").arg(id).toUtf8().constData());
        }
        exec(store.db, "COMMIT");
    };
    {
        DailyCopy copy(DailyCopy::When::Always, db_path(), QString(), std::nullopt);
        copy.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_FALSE(copy.done());
        hold(true, 2400);
        ASSERT_TRUE(copy.wait());
        const BackupResult& r = copy.outcome().result;
        ASSERT_TRUE(r.ok()) << backup_failures_text(r).toStdString();
        EXPECT_EQ(client_in_file(r.written.value(0)), QStringLiteral("Петров"));
    }
    DailyCopy copy(DailyCopy::When::Always, db_path(), QString(), std::nullopt);
    copy.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(copy.done());
    hold(false, 6000);
    ASSERT_TRUE(copy.wait());
    const BackupResult& r = copy.outcome().result;
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].reason, QStringLiteral("база данных занята другой программой"));
    EXPECT_TRUE(r.main_failed);
}

// A copy kept with a write-ahead log once stayed so when restored, and every closing then made a
// new copy: a restore leaves the database in the journal mode the program uses.
TEST_F(Backups, ARestoredCopyTakesTheProgramsJournalMode) {
    Program store(db_path(), "текущий");
    {
        Db copy(at("wal.db"), "из копии");
        exec(copy.db, "PRAGMA journal_mode=WAL");
    }
    restore(store.store, at("wal.db"));
    EXPECT_EQ(client_in(store.db()), QStringLiteral("из копии"));
    const QByteArray header = read_all(db_path()).left(20);
    EXPECT_EQ(int(header[18]), 1);
    EXPECT_EQ(int(header[19]), 1);
    store.set_client("после");
    EXPECT_EQ(make_backup_if_changed(borrow(store.db()), db_path()).written.size(), 1);
    EXPECT_TRUE(make_backup_if_changed(borrow(store.db()), db_path()).written.isEmpty());
}

// A database an older restore left kept with a write-ahead log goes back to the program's
// journal mode, and this computer's folders are set back in it as in any other.
TEST_F(Backups, ARestoreIntoADatabaseKeptWithALog) {
    Program store(db_path(), "текущий");
    exec(store.db(), "PRAGMA journal_mode=WAL; INSERT OR REPLACE INTO settings VALUES ('backup_dir2', '\"E:/Копии\"')");
    Db copy(at("copy.db"), "из копии");
    const RestoreResult r = restore(store.store, at("copy.db"));
    EXPECT_TRUE(r.local_settings_failed.isEmpty()) << r.local_settings_failed.toStdString();
    EXPECT_EQ(client_in(store.db()), QStringLiteral("из копии"));
    EXPECT_EQ(setting_in(store.db(), "backup_dir2"), QStringLiteral("\"E:/Копии\""));
    EXPECT_FALSE(QFileInfo::exists(db_path() + "-wal"));
    const QByteArray header = read_all(db_path()).left(20);
    EXPECT_EQ(int(header[18]), 1);
    EXPECT_EQ(int(header[19]), 1);
}

// The second backup folder and the export folder are this computer's: a copy without them once
// switched the second folder off. Kept where this computer has them; where it has none, the
// copy's are taken and named.
TEST_F(Backups, ARestoreKeepsThisComputersFolders) {
    const auto set = [](sqlite3* db, const char* key, const char* json) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO settings VALUES (?, ?)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, json, -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    };
    Program store(db_path());
    set(store.db(), "backup_dir2", "\"E:/Копии\"");
    set(store.db(), "output_dir", "\"\"");
    Db copy(at("copy.db"), "из копии");
    set(copy.db, "output_dir", "\"D:/Наряды\"");
    set(copy.db, "org_name", "\"Сервис из копии\"");

    const RestoreResult r = restore(store.store, at("copy.db"));
    EXPECT_EQ(setting_in(store.db(), "backup_dir2"), QStringLiteral("\"E:/Копии\""));
    EXPECT_EQ(setting_in(store.db(), "output_dir"), QStringLiteral("\"D:/Наряды\""));
    EXPECT_EQ(setting_in(store.db(), "org_name"), QStringLiteral("\"Сервис из копии\""));
    EXPECT_EQ(r.taken_from_copy, QStringList{QStringLiteral("Папка для файлов: D:/Наряды")});
    EXPECT_TRUE(r.local_settings_failed.isEmpty());
}

// Where the second folder lay goes with the folder: a copy made on another computer once brought
// its own disk's record beside this computer's folder, so every copy there was refused as made on
// another disk.
TEST_F(Backups, ARestoreKeepsWhereThisComputersSecondFolderLies) {
    const auto set = [](sqlite3* db, const char* key, const char* json) {
        exec(db, QStringLiteral("INSERT OR REPLACE INTO settings VALUES ('%1', '%2')").arg(key, json).toUtf8().constData());
    };
    for (const bool recorded_here : {true, false}) {
        Program store(db_path());
        set(store.db(), "backup_dir2", "\"E:/Копии\"");
        exec(store.db(), "DELETE FROM settings WHERE key = '_backup_dir2_device'");
        if (recorded_here) set(store.db(), "_backup_dir2_device", "\"здесь\"");
        Db copy(at("copy.db"), "из копии");
        set(copy.db, "backup_dir2", "\"F:/Чужие\"");
        set(copy.db, "_backup_dir2_device", "\"там\"");
        const RestoreResult r = restore(store.store, at("copy.db"));
        EXPECT_TRUE(r.local_settings_failed.isEmpty()) << r.local_settings_failed.toStdString();
        EXPECT_EQ(setting_in(store.db(), "backup_dir2"), QStringLiteral("\"E:/Копии\""));
        EXPECT_EQ(setting_in(store.db(), "_backup_dir2_device"), recorded_here ? QStringLiteral("\"здесь\"") : QStringLiteral("<none>"))
            << recorded_here;
    }
}

// The check of a long copy is heard from before its orders are read, and can be stopped.
TEST_F(Backups, TheCheckTellsHowFarItHasComeAndStops) {
    { const Storage made(at("big.db")); }
    test_support::add_orders(at("big.db"), 3000);
    std::vector<std::pair<int, int>> heard;
    const BackupCheck whole = check_backup(at("big.db"), [&](int done, int total) {
        heard.emplace_back(done, total);
        return true;
    });
    EXPECT_TRUE(whole.ok()) << whole.reason.toStdString() << whole.detail.toStdString();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), std::make_pair(0, 0));  // SQLite's own check, its length unknown
    EXPECT_EQ(heard.back(), std::make_pair(3000, 3000));
    int calls = 0;
    const BackupCheck stopped = check_backup(at("big.db"), [&](int, int total) { return total == 0 || ++calls < 3; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.reason.isEmpty());
}
