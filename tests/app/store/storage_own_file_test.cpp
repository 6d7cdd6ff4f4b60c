#include <gtest/gtest.h>

#include "app/store/storage.h"
#include "support/storage_probe.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace malvek;

namespace {

QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// As `cp` does: the same file, its bytes replaced.
bool copy_over(const QString& from, const QString& to) {
    const QByteArray bytes = bytes_of(from);
    QFile f(to);
    return !bytes.isEmpty() && f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// As `mv` does: another file under the same name.
bool rename_over(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

Settings named(const QString& workshop) {
    Settings values;
    values[QStringLiteral("org_name")] = Json(workshop);
    return values;
}

Order order_numbered(long long number, const QString& client) {
    Order o;
    o.number = number;
    o.client = client;
    return o;
}

// Two workshops' databases: the program's open on data.db, another's in other.db.
class OwnFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString data = dir.filePath(QStringLiteral("data.db"));
    QString other = dir.filePath(QStringLiteral("other.db"));
    void SetUp() override {
        Storage theirs(other);
        Order o = order_numbered(138, QStringLiteral("Их клиент"));
        theirs.save_order(o);
    }
};

}  // namespace

// A database copied or renamed over the open one is never written into: the write is refused
// with its reason, the other file stays byte for byte as it was, and so does every later write.
TEST_F(OwnFile, AFileCopiedOrRenamedOverTheOpenOneIsNeverWrittenInto) {
    const struct {
        const char* how;
        std::function<bool(const QString&, const QString&)> replace;
    } ways[] = {{"copied over", copy_over}, {"renamed over", rename_over}};
    const struct {
        const char* what;
        std::function<void(Storage&, long long item)> write;
    } writes[] = {
        {"save", [](Storage& s, long long) {
             Order o = s.load_order(1);
             o.mileage = QStringLiteral("120500");
             s.save_order(o);
         }},
        {"receipt", [](Storage& s, long long item) { s.receipt({{item, as_decimal("2"), as_decimal("500")}}, QStringLiteral("ТН-7"), {}, Decimal()); }},
        {"settings", [](Storage& s, long long) { s.save_settings(named(QStringLiteral("Наша"))); }},
    };
    for (const auto& way : ways) {
        for (const auto& w : writes) {
            QFile::remove(data);
            Storage s(data);
            Order ours = order_numbered(138, QStringLiteral("Наш клиент"));
            s.save_order(ours);
            Item item;
            item.name = QStringLiteral("Фильтр");
            const long long item_id = s.save_item(item);
            const QString put = dir.filePath(QStringLiteral("put.db"));
            QFile::remove(put);
            ASSERT_TRUE(QFile::copy(other, put));
            ASSERT_TRUE(way.replace(put, data)) << way.how;
            const QByteArray theirs = bytes_of(data);
            try {
                w.write(s, item_id);
                ADD_FAILURE() << way.how << ", " << w.what << ": written";
            } catch (const FileReplaced& e) {
                EXPECT_TRUE(e.text().startsWith(QStringLiteral("Файл базы данных\n") + QDir::toNativeSeparators(data) +
                                                QStringLiteral("\nзаменён или перемещён, пока программа работала")))
                    << e.text().toStdString();
                EXPECT_TRUE(e.text().contains(QStringLiteral("Закройте программу")));
            }
            EXPECT_EQ(bytes_of(data), theirs) << way.how << ", " << w.what;
            EXPECT_FALSE(QFile::exists(data + QStringLiteral("-journal"))) << way.how << ", " << w.what;
            EXPECT_FALSE(raw(s).in_transaction());
            // So for the rest of the run, the closing's check too.
            EXPECT_THROW(s.save_order(ours), FileReplaced);
            EXPECT_THROW(s.check_own_file(), FileReplaced);
            EXPECT_EQ(bytes_of(data), theirs);
        }
    }
    // Started again, the program opens the file that lies there, and writes into it.
    Storage again(data);
    EXPECT_EQ(again.load_order(1).client, QStringLiteral("Их клиент"));
    Order o = again.load_order(1);
    o.mileage = QStringLiteral("1");
    EXPECT_NO_THROW(again.save_order(o));
}

// A file moved away (or deleted) under the store is no longer its file either; a store whose file
// stays where it was writes as always, and the same workshop's file opened anew is its own.
TEST_F(OwnFile, AFileMovedAwayIsRefusedAndTheOwnFileIsWrittenAsAlways) {
    Storage s(data);
    Order o = order_numbered(1, QStringLiteral("Клиент"));
    for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(s.save_order(o));
    EXPECT_NO_THROW(s.check_own_file());
    { Storage reopened(data); EXPECT_NO_THROW(reopened.save_order(o)); }
    EXPECT_NO_THROW(s.save_order(o));
    ASSERT_TRUE(QFile::rename(data, dir.filePath(QStringLiteral("moved.db"))));
    EXPECT_THROW(s.save_order(o), FileReplaced);
    EXPECT_FALSE(QFile::exists(data));
}

namespace {

// A lock wait that counts, and lets the other program's lock go after `release_after` tries.
struct CountingWait : LockWait {
    int started_n = 0, tries = 0, overs = 0;
    int release_after = -1;
    std::function<void()> release;
    void started() override { ++started_n; }
    void wait_a_while() override {
        if (++tries == release_after && release) release();
    }
    void over() override { ++overs; }
};

}  // namespace

// A write or a read that meets another program's lock hands the thread back between short tries
// (the window answers meanwhile) and goes on once the lock is gone; held past the store's wait, it
// fails as a locked file, and the wait is over either way.
TEST_F(OwnFile, ALockedFileIsWaitedForBetweenTriesThatHandTheThreadBack) {
    Storage s(data);
    Order o = order_numbered(5, QStringLiteral("Клиент"));
    s.save_order(o);
    CountingWait wait;
    s.set_lock_wait(&wait);
    sqlite3* another = nullptr;
    ASSERT_EQ(sqlite3_open(data.toUtf8().constData(), &another), SQLITE_OK);
    const auto hold = [&] {
        ASSERT_EQ(sqlite3_exec(another, "BEGIN EXCLUSIVE; UPDATE orders SET client = 'x'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    };
    wait.release = [&] { sqlite3_exec(another, "ROLLBACK", nullptr, nullptr, nullptr); };

    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"save", [&] { o.mileage = QStringLiteral("77"); s.save_order(o); }},
        {"read", [&] { EXPECT_EQ(s.count_orders(QStringLiteral("open")), 1); }},
        {"settings", [&] { s.save_settings(named(QStringLiteral("Своя"))); }},
    };
    for (const auto& c : cases) {
        wait = CountingWait{};
        wait.release = [&] { sqlite3_exec(another, "ROLLBACK", nullptr, nullptr, nullptr); };
        wait.release_after = 3;
        hold();
        EXPECT_NO_THROW(c.run()) << c.what;
        EXPECT_EQ(wait.started_n, 1) << c.what;
        EXPECT_GE(wait.tries, 3) << c.what;
        EXPECT_EQ(wait.overs, 1) << c.what;
        EXPECT_FALSE(raw(s).in_transaction()) << c.what;
    }
    EXPECT_EQ(s.load_order(o.db_id.value()).mileage, QStringLiteral("77"));

    wait = CountingWait{};
    hold();
    try {
        s.save_order(o);
        ADD_FAILURE() << "written under another program's lock";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Busy);
    }
    EXPECT_GT(wait.tries, 10);
    EXPECT_EQ(wait.overs, 1);
    EXPECT_FALSE(raw(s).in_transaction());
    sqlite3_exec(another, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(another);
    s.set_lock_wait(nullptr);
    EXPECT_NO_THROW(s.save_order(o));
}
