/*
 * Feeds exceptions to the program's error handling and checks the two things that come out: a
 * record in errors.log and a message box. The box is replaced by a catcher that keeps titles and
 * texts, and the log's folder and the database path are handed over as functions. Those settings
 * are global, so each test that sets them clears them before it ends. The first tests use
 * exceptions made by hand, the later ones mostly take failures from a real store whose file is
 * damaged, read-only or full.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "app/backup/daily_copy.h"
#include "app/base/errors.h"
#include "app/store/storage.h"
#include "app/ui/kit/error_hook.h"
#include "app/model/version.h"
#include "support/damaged_db.h"
#include "support/read_only.h"
#include "support/storage_probe.h"

#include <sqlite3.h>

using namespace malvek;
using namespace malvek::ui;

namespace {

struct BoxCatcher {
    QStringList titles, texts;
    BoxCatcher() {
        // The function holds this object's address, so a catcher has to stay where it was made.
        set_error_box([this](const QString& t, const QString& x) {
            titles << t;
            texts << x;
        });
    }
    // Takes the function out before the lists it writes to are destroyed.
    ~BoxCatcher() { set_error_box(nullptr); }
};

std::exception_ptr make(const QString& text) { return std::make_exception_ptr(UserError(text)); }

QString read_all(const QString& path) {
    QFile f(path);
    // A missing log reads as empty text, so callers that expect a log check for that first.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

}  // namespace

TEST(ErrorHook, RecordHeaderAndLastLine) {
    // Day, month and hour parts below ten show that the header pads them with zeros: 05.03.2026
    // 14:07:09.
    QDateTime when(QDate(2026, 3, 5), QTime(14, 7, 9));
    QString rec = error_record(error_diagnostic(make(QStringLiteral("нет связи")), QStringLiteral("here")), when);
    EXPECT_TRUE(rec.startsWith(QStringLiteral("\n=== 05.03.2026 14:07:09  v") + APP_VERSION + QStringLiteral(" ===\n")));
    EXPECT_TRUE(rec.endsWith(QStringLiteral("\nmalvek::UserError: нет связи\n")));

    // An empty message leaves the full type name alone on the last line.
    QString bare = error_diagnostic(make(QString()), QString());
    EXPECT_TRUE(bare.endsWith(QStringLiteral("\nmalvek::UserError\n")));
    // The box uses the short type name without its namespace. Unlike the record, it keeps the
    // colon and space even when the message is empty.
    EXPECT_EQ(error_box_text(make(QString()), QStringLiteral("/x/errors.log")),
              QStringLiteral("Что-то пошло не так. Данные нарядов не потеряны.\n\nUserError: \n\n"
                             "Подробности записаны в файл:\n") + QDir::toNativeSeparators(QStringLiteral("/x/errors.log")));
}

// An error with its cause attached is recorded as chained tracebacks are: the cause first, then
// what it caused, each named by its own type.
TEST(ErrorHook, ACauseIsRecordedBeforeWhatItCaused) {
    std::exception_ptr chained;
    try {
        try {
            throw std::runtime_error("disk gone");
        } catch (...) {
            // Must run inside a catch block: it attaches the exception being handled there, the
            // runtime_error, to the new one.
            std::throw_with_nested(UserError(QStringLiteral("нет диска")));
        }
    } catch (...) {
        chained = std::current_exception();
    }
    // Both tracebacks carry the same place text, since one place is passed in for the whole chain.
    EXPECT_EQ(error_diagnostic(chained, QStringLiteral("here")),
              QStringLiteral("Traceback (most recent call last):\n  here\nstd::runtime_error: disk gone\n\n"
                             "The above exception was the direct cause of the following exception:\n\n"
                             "Traceback (most recent call last):\n  here\nmalvek::UserError: нет диска\n"));
    // The box names only the outer error; the cause is for the log.
    EXPECT_TRUE(error_box_text(chained, QStringLiteral("/x/errors.log")).contains(QStringLiteral("\n\nUserError: нет диска\n\n")));
}

TEST(ErrorHook, TwoRecordsAppendedInOrderAndBoxShown) {
    QTemporaryDir dir;
    // A folder name outside ASCII shows that the log's path survives such letters.
    const QString sub = dir.filePath(QStringLiteral("данные"));
    QDir().mkpath(sub);
    set_error_log_dir([sub] { return sub; });
    BoxCatcher box;
    hook(make(QStringLiteral("первая")));
    // An exception that is not one of the program's own goes the same way and is recorded under
    // its full type name.
    hook(std::make_exception_ptr(std::runtime_error("second")));
    const QString log = read_all(QDir(sub).filePath(QStringLiteral("errors.log")));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.startsWith(QStringLiteral("\n=== ")));
    EXPECT_LT(log.indexOf(QStringLiteral("malvek::UserError: первая")), log.indexOf(QStringLiteral("std::runtime_error: second")));
    // Records are separated by an empty line.
    EXPECT_TRUE(log.contains(QStringLiteral("первая\n\n=== ")) || log.contains(QStringLiteral("первая\r\n\r\n=== ")));
    ASSERT_EQ(box.titles.size(), 2);
    EXPECT_EQ(box.titles[0], QStringLiteral("Ошибка программы"));
    EXPECT_TRUE(box.texts[0].endsWith(QDir::toNativeSeparators(QDir(sub).filePath(QStringLiteral("errors.log")))));
    set_error_log_dir(nullptr);
}

// The box once said the details were in a log that could not be written.
TEST(ErrorHook, UnwritableLogStillShowsTheBoxAndNamesNoLog) {
    QTemporaryDir dir;
    // The folder is never created, so the log file cannot be opened.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder"));
    set_error_log_dir([missing] { return missing; });
    BoxCatcher box;
    hook(make(QStringLiteral("x")));
    ASSERT_EQ(box.texts.size(), 1);
    // The text ends with the reason; the paragraph that points to the log is gone altogether.
    EXPECT_EQ(box.texts[0], QStringLiteral("Что-то пошло не так. Данные нарядов не потеряны.\n\nUserError: x"));
    // An empty result tells the caller that nothing was written, which is how the box can know to
    // name no log.
    EXPECT_TRUE(log_error(make(QStringLiteral("y"))).isEmpty());
    set_error_log_dir(nullptr);
}

TEST(ErrorHook, ExceptionInATimerSlotReachesTheHookAndTheLoopGoesOn) {
    QTemporaryDir dir;
    set_error_log_dir([&dir] { return dir.path(); });
    turn_on_error_hook();
    BoxCatcher box;
    bool after = false;
    QTimer::singleShot(0, [] { throw UserError(QStringLiteral("сбой")); });
    // Due after the throwing timer, so it fires only if the event loop outlived the exception.
    QTimer::singleShot(5, [&after] { after = true; });
    // processEvents() returns at once when nothing is waiting, so the short sleep gives the 5 ms
    // timer time to fall due. Fifty rounds bound the wait if it never fires.
    for (int i = 0; i < 50 && !after; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20), QThread::msleep(2);
    EXPECT_TRUE(after);
    ASSERT_EQ(box.texts.size(), 1);
    EXPECT_TRUE(box.texts[0].contains(QStringLiteral("UserError: сбой")));
    set_error_log_dir(nullptr);
}

namespace {

// The failure the store gives while it reads: the exception of a real query.
std::exception_ptr store_failure(const std::function<void()>& query) {
    try {
        query();
    } catch (...) {
        return std::current_exception();
    }
    // A query that succeeds fails the test here, and the null pointer returned then holds no
    // exception.
    ADD_FAILURE() << "the query ran through";
    return {};
}

}  // namespace

// Damage found after the opening once gave the generic box and named no copy: any «malformed» or
// «not a database» from the store names the last sound copy and how to put it back.
TEST(ErrorHook, ADamagedDatabaseNamesTheCopiesToPutBack) {
    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    { const Storage made(db); }
    test_support::add_orders(db, 400);
    // Made before the damage, so this copy is sound. Running on this thread means the result is
    // complete when the call returns.
    const BackupResult copied = DailyCopy::make_on_this_thread(DailyCopy::When::Always, db, QString(), std::nullopt).result;
    ASSERT_TRUE(copied.ok());
    ASSERT_TRUE(test_support::damage_index(db));
    set_error_log_dir([&dir] { return dir.path(); });
    set_database_path([db] { return db; });
    BoxCatcher box;
    // Opening the damaged file has to succeed; the damage comes to light only when the query below
    // reads.
    Storage s(db);
    hook(store_failure([&] { s.list_orders(QStringLiteral("open")); }));
    // The second kind of damage is made by hand from SQLite's code and must lead to the same box
    // as the real failure before it.
    hook(std::make_exception_ptr(DbError(QStringLiteral("file is not a database"), SQLITE_NOTADB)));
    ASSERT_EQ(box.titles, (QStringList{DAMAGED_TITLE, DAMAGED_TITLE}));
    for (const QString& text : box.texts) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("База данных повреждена:\n") + QDir::toNativeSeparators(db)));
        EXPECT_TRUE(text.contains(QStringLiteral("• последняя исправная ежедневная: ") +
                                  QDir::toNativeSeparators(copied.written[0])))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("положите на его место копию под именем data.db")));
        // SQLite's own wording stays out of the box, but the log checked below keeps it for
        // whoever looks into the fault.
        EXPECT_FALSE(text.contains(QLatin1String("malformed")));
    }
    EXPECT_TRUE(read_all(dir.filePath("errors.log")).contains(QStringLiteral("malformed")));
    set_database_path(nullptr);
    set_error_log_dir(nullptr);
}

// A full disk and a locked file say what they are, in Russian, where the generic box once said
// «DbError: database or disk is full».
// A data folder made read-only under the running program once gave «DbError: unable to open
// database file» and named errors.log, which could not be written there.
TEST(ErrorHook, ADataFolderTurnedReadOnlyIsNamed) {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    set_error_log_dir([data] { return data; });
    const QString db = QDir(data).filePath(QStringLiteral("data.db"));
    set_database_path([db] { return db; });
    // Clears the global settings on every way out, including the skip below, which returns from
    // the middle of the test.
    const struct Reset {
        ~Reset() {
            set_database_path(nullptr);
            set_error_log_dir(nullptr);
        }
    } reset;
    BoxCatcher box;
    Storage s(db);
    Order o;
    o.client = QStringLiteral("Иванов");
    {
        test_support::ReadOnly read_only(data);
        // Some accounts, such as root, can write in spite of the folder's permissions, and then
        // there is no failure to test.
        if (!read_only.works()) GTEST_SKIP() << "the folder cannot be made read-only here";
        const std::exception_ptr failure = store_failure([&] { s.save_order(o); });
        // Handled inside the block, while the folder is still read-only, as it would be in the
        // running program.
        hook(failure);
        EXPECT_EQ(user_reason(failure), QStringLiteral("папка данных стала доступна только для чтения"));
    }
    ASSERT_EQ(box.titles, QStringList{QStringLiteral("Папка данных только для чтения")});
    EXPECT_EQ(box.texts[0], read_only_folder_text(data));
    EXPECT_TRUE(box.texts[0].startsWith(QStringLiteral("Папка данных стала доступна только для чтения:\n") +
                                        QDir::toNativeSeparators(data)));
    // The log lives in the same folder and could not be written either, so the box must not send
    // the user to it.
    EXPECT_FALSE(QFile::exists(QDir(data).filePath(QStringLiteral("errors.log"))));
    // Writable again, the same order is saved.
    s.save_order(o);
    // Exactly one: the failed attempt left nothing behind, and the same order object could be
    // saved again.
    EXPECT_EQ(s.count_orders(QStringLiteral("open")), 1);
}

TEST(ErrorHook, AFullDiskAndALockedFileSaySo) {
    QTemporaryDir dir;
    set_error_log_dir([&dir] { return dir.path(); });
    BoxCatcher box;
    Storage s(dir.filePath("data.db"));
    // Refers to the store itself, so it has to be cleared before the store is destroyed at the end
    // of the test.
    set_database_path([&s] { return s.path; });
    Statement pages = raw(s).prepare("PRAGMA page_count");
    ASSERT_TRUE(pages.step());
    // Caps the file at the size it has now. SQLite reports a full disk as soon as it needs another
    // page, so no real disk has to be filled.
    raw(s).exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.int64(0)).toUtf8().constData());
    Order o;
    // Long enough to need new pages: 20 000 characters take about five pages of 4096 bytes.
    o.client = QString(20000, QLatin1Char('x'));
    hook(store_failure([&] { s.save_order(o); }));
    // Made by hand, so the test needs no second connection holding a lock.
    hook(std::make_exception_ptr(DbError(QStringLiteral("database is locked"), SQLITE_BUSY)));
    ASSERT_EQ(box.titles, (QStringList{"Диск заполнен", "База данных занята"}));
    EXPECT_EQ(box.texts[0], QStringLiteral("Диск заполнен: освободите место — наряд не потерян, он остался в окне"));
    // Named as the start-up names it: the file, and the program that holds it.
    EXPECT_TRUE(box.texts[1].startsWith(QStringLiteral("Изменение не записано в базу данных:\n") +
                                        QDir::toNativeSeparators(s.path) +
                                        QStringLiteral("\n\nБаза данных занята другой программой. Закройте программу, "
                                                       "которая держит этот файл открытым")))
        << box.texts[1].toStdString();
    // SQLITE_LOCKED is a different code from the SQLITE_BUSY used above, yet the user gets the
    // same reason for both.
    EXPECT_EQ(user_reason(std::make_exception_ptr(DbError(QStringLiteral("database is locked"), SQLITE_LOCKED))),
              QStringLiteral("база данных занята другой программой"));
    set_database_path(nullptr);
    set_error_log_dir(nullptr);
}
