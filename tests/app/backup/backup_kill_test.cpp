// The program's long writes killed at moments spread over each phase, on real files: what they
// leave never replaces a good copy, never holds the decrypted data of an encrypted copy, and is
// gone after the next start.

#include <gtest/gtest.h>

#include "app/backup/backup.h"
#include "app/store/storage.h"
#include "app/ui/window/startup.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <thread>

using namespace malvek;
using std::chrono::microseconds;

namespace {

constexpr int KILLS = 6;

// Runs the child and kills it `delay` after it said it starts (lets it end when none); how long
// it ran from then.
microseconds run_child(const QStringList& args, std::optional<microseconds> delay, const QString& tmpdir = QString()) {
    QProcess child;
    if (!tmpdir.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmpdir);
        child.setProcessEnvironment(env);
    }
    child.start(QStringLiteral(BACKUP_KILL_CHILD), args);
    EXPECT_TRUE(child.waitForStarted());
    while (!child.canReadLine() && child.waitForReadyRead(20000)) {
    }
    QElapsedTimer t;
    t.start();
    if (delay) {
        std::this_thread::sleep_for(*delay);
        child.kill();
    }
    child.waitForFinished(60000);
    if (!delay) {
        EXPECT_TRUE(child.readAll().contains("done")) << args.join(' ').toStdString();
    }
    return microseconds(t.nsecsElapsed() / 1000);
}

void exec(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A database of the program with `orders` orders of the client, long enough to take a while.
void make_database(const QString& path, int orders, const QString& client) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    { const Storage s(path); }
    exec(path, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO orders (number, date, client, total, data, status) "
                              "SELECT i, '01.03.2026', '%2', '1500', json_object('reason', hex(randomblob(300))), 'open' FROM n")
                   .arg(orders)
                   .arg(client));
}

// "ok" from SQLite's check, then the orders and their one client, or what went wrong.
QString database_state(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT (SELECT integrity_check FROM pragma_integrity_check), count(*), "
                           "count(DISTINCT client), min(client) FROM orders", -1, &st, nullptr);
    QString out = QString::fromUtf8(sqlite3_errmsg(db));
    if (sqlite3_step(st) == SQLITE_ROW) {
        const auto text = [&](int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
        out = text(0) != QStringLiteral("ok") ? text(0)
              : sqlite3_column_int(st, 2) != 1 ? QStringLiteral("clients mixed")
                                                : text(1) + QLatin1Char(' ') + text(3);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Files under root whose bytes hold `needle`, but for those named in `except`.
QStringList files_holding(const QString& root, const QByteArray& needle, const QStringList& except) {
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (except.contains(QFileInfo(path).fileName())) continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) found << path;
    }
    return found;
}

// Names in the folder that are no finished file of the program's: temporary files and journals.
QStringList unfinished(const QString& folder) {
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.contains(QLatin1String(".tmp")) || name.endsWith(QLatin1String("-journal"))) out << name;
    return out;
}

// A start of the program on the database: its settings name the folders it sweeps.
void start_on(const QString& db, const QString& second, const QString& out) {
    Storage s(db);
    Settings values;
    values[QStringLiteral("backup_dir2")] = Json(second);
    values[QStringLiteral("output_dir")] = Json(out);
    s.save_settings(values);
    ui::remove_leftovers(s);
}

}  // namespace

// A copy killed at any moment leaves the day's copies as they were or whole, in both folders;
// what it was writing is gone after the next start.
TEST(BackupKill, AKilledCopyKeepsTheDaysCopiesAndTheNextStartClearsWhatItLeft) {
    QTemporaryDir tmp;
    const QString db = tmp.filePath("data/data.db"), main_dir = tmp.filePath("data/backup"), usb = tmp.filePath("usb");
    make_database(db, 20000, QStringLiteral("Клиент"));
    const auto whole = run_child({"copy", db, usb}, std::nullopt);
    ASSERT_EQ(list_backups(main_dir).size(), 1);
    const QString day = QFileInfo(list_backups(main_dir).first()).fileName();
    bool left = false;
    for (int i = 1; i <= KILLS; ++i) {
        exec(db, QStringLiteral("UPDATE orders SET client = 'Клиент %1' WHERE id = 1").arg(i));
        run_child({"copy", db, usb}, whole * i / (KILLS + 1));
        for (const QString& folder : {main_dir, usb}) {
            const QString copy = QDir(folder).filePath(day);
            ASSERT_TRUE(QFileInfo::exists(copy)) << i;
            EXPECT_EQ(last_good_copy(folder), copy) << "killed at " << i;
            left = left || !unfinished(folder).isEmpty();
        }
    }
    start_on(db, usb, tmp.filePath("out"));
    EXPECT_TRUE(unfinished(main_dir).isEmpty()) << unfinished(main_dir).join(' ').toStdString();
    EXPECT_TRUE(unfinished(usb).isEmpty()) << unfinished(usb).join(' ').toStdString();
    if (!left) std::fputs("note: no kill fell inside a copy\n", stderr);
}

// An encrypted copy's decrypted database once stayed on disk after a kill during its restore:
// whenever the restore is killed, no file but the database itself holds what the copy held.
TEST(BackupKill, AKilledEncryptedRestoreLeavesNoDecryptedData) {
    QTemporaryDir tmp, outside;
    const QString marker = QStringLiteral("Секретный-Клиент-4242");
    const QString plain = outside.filePath("plain.db");
    make_database(plain, 8000, marker);
    const QString enc = tmp.filePath("usb/data-2026-03-09.mbak");
    QDir().mkpath(tmp.filePath("usb"));
    const QByteArray key = random_bytes(32);
    encrypt_file(plain, enc, key, wrap_key(key, QStringLiteral("пароль")));
    const QString pristine = outside.filePath("data.db");
    make_database(pristine, 10, QStringLiteral("Текущий"));

    const auto run = [&](int i, std::optional<microseconds> delay) {
        const QString folder = tmp.filePath(QStringLiteral("run%1").arg(i));
        QDir().mkpath(folder + "/tmp");
        QFile::copy(pristine, folder + "/data.db");
        const auto took = run_child({"restore", folder + "/data.db", enc, QStringLiteral("пароль")}, delay, folder + "/tmp");
        const QStringList holding =
            files_holding(folder, marker.toUtf8(), {QStringLiteral("data.db"), QStringLiteral("data.db-journal")});
        EXPECT_TRUE(holding.isEmpty()) << "run " << i << ": " << holding.join(' ').toStdString();
        return took;
    };
    const auto whole = run(0, std::nullopt);
    for (int i = 1; i <= KILLS; ++i) run(i, whole * i / (KILLS + 1));
    EXPECT_TRUE(files_holding(tmp.filePath("usb"), marker.toUtf8(), {}).isEmpty());
}

// A copy killed while it is put in place, from a thread of its own as the window puts it, leaves
// the database as it was or the whole copy, never a mix, once the next opening has rolled back
// what was left.
TEST(BackupKill, AKilledPutBackLeavesTheDatabaseAsItWasOrWhole) {
    QTemporaryDir tmp;
    const QString copy = tmp.filePath("copy.db"), pristine = tmp.filePath("pristine.db");
    make_database(copy, 12000, QStringLiteral("Из копии"));
    make_database(pristine, 9000, QStringLiteral("Текущий"));
    const QString before = QStringLiteral("9000 Текущий"), after = QStringLiteral("12000 Из копии");
    bool inside = false;
    const auto run = [&](int i, std::optional<microseconds> delay) {
        const QString db = tmp.filePath(QStringLiteral("run%1/data.db").arg(i));
        QDir().mkpath(QFileInfo(db).absolutePath());
        QFile::copy(pristine, db);
        const auto took = run_child({"put_back", db, copy}, delay);
        inside = inside || QFileInfo::exists(db + "-journal");
        const QString state = database_state(db);
        if (delay)
            EXPECT_TRUE(state == before || state == after) << "killed at " << i << ": " << state.toStdString();
        else
            EXPECT_EQ(state, after);
        return took;
    };
    const auto whole = run(0, std::nullopt);
    for (int i = 1; i <= KILLS; ++i) run(i, whole * i / (KILLS + 1));
    if (!inside) std::fputs("note: no kill fell inside a put back\n", stderr);
}

// A check of a copy to restore, killed, once left its working copy as large as the copy in the
// system's temporary folder, one more at every kill: what a killed check leaves lies in the
// program's own folder, and the next start removes it.
TEST(BackupKill, AKilledCheckLeavesNothingAfterTheNextStart) {
    QTemporaryDir tmp;
    const QString db = tmp.filePath("data/data.db"), copy = tmp.filePath("usb/copy.db");
    const QString main_dir = tmp.filePath("data/backup"), system_tmp = tmp.filePath("tmp");
    make_database(db, 10, QStringLiteral("Текущий"));
    make_database(copy, 20000, QStringLiteral("Из копии"));
    QDir().mkpath(system_tmp);
    const auto whole = run_child({"check", db, copy}, std::nullopt, system_tmp);
    EXPECT_TRUE(unfinished(main_dir).isEmpty());
    // Killed at moments spread over the check until a kill leaves something behind.
    bool left = false;
    for (int round = 0; round < 3 && !left; ++round) {
        for (int i = 1; i <= KILLS && !left; ++i) {
            run_child({"check", db, copy}, whole * i / (KILLS + 1), system_tmp);
            left = !unfinished(main_dir).isEmpty() ||
                   !QDir(system_tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
        }
    }
    ASSERT_TRUE(left) << "no kill fell inside a check";
    start_on(db, QString(), tmp.filePath("out"));
    EXPECT_TRUE(unfinished(main_dir).isEmpty()) << unfinished(main_dir).join(' ').toStdString();
    EXPECT_TRUE(QDir(system_tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << QDir(system_tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(' ').toStdString();
    EXPECT_EQ(database_state(copy), QStringLiteral("20000 Из копии"));
}

// A report workbook killed while it is written leaves its hidden temporary file, as large as the
// report; the next start removes those and nothing else.
TEST(BackupKill, AKilledReportExportLeavesNothingAfterTheNextStart) {
    QTemporaryDir tmp;
    const QString out = tmp.filePath("out"), reports = tmp.filePath("out/Отчёты");
    const QString report = reports + "/Продажи_2016-01-01_2025-12-31.xlsx";
    const auto whole = run_child({"export", report, "150000"}, std::nullopt);
    ASSERT_TRUE(QFileInfo::exists(report));
    const QByteArray done = [&] {
        QFile f(report);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // On a loaded machine a child may start late enough for every kill to miss its export: a
    // few more rounds, spread the same way, until one falls inside.
    for (int round = 0; round < 4 && unfinished(reports).isEmpty(); ++round)
        for (int i = 1; i <= KILLS; ++i) run_child({"export", report, "150000"}, whole * i / (KILLS + 1));
    EXPECT_GT(unfinished(reports).size(), 0) << "no kill fell inside an export";
    QFile strangers(reports + "/.~notours.tmp");
    ASSERT_TRUE(strangers.open(QIODevice::WriteOnly));
    strangers.close();

    const QString db = tmp.filePath("data/data.db");
    make_database(db, 1, QStringLiteral("Клиент"));
    start_on(db, QString(), out);
    EXPECT_EQ(unfinished(reports), QStringList{".~notours.tmp"});
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), done.size());  // a finished report stays as it was, or as the next one made it
}
