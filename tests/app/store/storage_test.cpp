/*
 * Tests the SQLite storage against real database files in temporary folders, and then the
 * functions that choose the data folder. A typical test prepares a file, through Storage itself or
 * through plain SQLite calls, opens it with Storage, and compares the result by column listing,
 * row dump or byte hash. The helpers that judge a file from outside use a connection of their own,
 * so they see what was committed and not what one Storage object holds. For that reason Storage
 * objects often live in short inner blocks: the connection has to be closed before the file is
 * examined or opened again. The folder tests at the end change environment variables and
 * permissions, and use scoped guards for it.
 */
#include <gtest/gtest.h>

#include "app/store/storage.h"
#include "support/old_database.h"
#include "support/read_only.h"
#include "support/storage_probe.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>

using namespace malvek;

namespace {

// Every column as name|type|notnull|default|pk.
QStringList table_info(const Storage& s, const QString& table) {
    Statement st = raw(s).prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid");
    st.bind_all(table);
    QStringList out;
    while (st.step()) {
        // A dash means no default at all, which keeps it apart from an empty-string default: that
        // one arrives as the literal text ''. The default is the SQL text as declared, quotes
        // included, so the status column of orders becomes status|TEXT|1|'open'|0. The last number
        // is the column's place in the primary key counted from 1, or 0 outside it.
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(st.text(0), st.text(1), QString::number(st.int64(2)),
                        st.is_null(3) ? QStringLiteral("-") : st.text(3), QString::number(st.int64(4)));
    }
    return out;
}

// Collects the first column of each row in the order the query gives, so a query whose whole list
// is compared needs an ORDER BY.
QStringList names(const Storage& s, const char* sql) {
    Statement st = raw(s).prepare(sql);
    QStringList out;
    while (st.step()) out << st.text(0);
    return out;
}

// The mark in the file's header, read by a connection of its own.
int mark_of(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &st, nullptr);
    // Anything but a row, a failed open or prepare included, gives -1. That stays distinct from 0,
    // which SQLite reports for a file whose application id was never set.
    const int mark = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return mark;
}

// Compares raw bytes, so it also works on files SQLite cannot read and notices header changes that
// leave the rows the same. A failed open is recorded as a test failure but does not stop the test.
QByteArray file_hash(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A full dump of the database's rows and schema, for "nothing changed" checks.
QString dump(const QString& path) {
    sqlite3* db = nullptr;
    // Read-only, so that taking the dump can neither create the file nor alter it.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QString out;
    std::vector<QString> tables;
    {
        sqlite3_stmt* st = nullptr;
        // Sorting by name makes two dumps of the same content equal text. Indexes, triggers and
        // views are listed along with the tables, so a change to any of them shows up too.
        sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master ORDER BY name", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            out += name + QLatin1Char(':') +
                   QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))) + QLatin1Char('\n');
            // Names are gathered first, so the schema query is finished before the rows are read.
            tables.push_back(name);
        }
        sqlite3_finalize(st);
    }
    for (const QString& t : tables) {
        sqlite3_stmt* st = nullptr;
        // The list also holds indexes and triggers, which cannot be selected from. Their prepare
        // fails and leaves the statement null, so skipping them leaves nothing to finalize.
        if (sqlite3_prepare_v2(db, ("SELECT * FROM \"" + t + "\"").toUtf8().constData(), -1, &st, nullptr) !=
            SQLITE_OK)
            continue;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                // A null pointer here means SQL NULL. Writing it as a word keeps NULL apart from
                // an empty string in the dump.
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                out += (p ? QString::fromUtf8(p) : QStringLiteral("NULL")) + QLatin1Char('|');
            }
            out += QLatin1Char('\n');
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Each test gets a temporary folder of its own, removed with the fixture. file() only builds a
// path: nothing exists there until a test writes it or opens a Storage on it.
class StoreFile : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString file(const char* name = "data.db") const { return tmp.filePath(QString::fromUtf8(name)); }
};

}  // namespace

TEST_F(StoreFile, NewFileHasTheStoreSchema) {
    Storage s(file());
    EXPECT_EQ(s.path, file());
    // A TEXT primary key shows notnull 0 because SQLite does not imply NOT NULL for it. The whole
    // list is compared, so an added, missing or moved column fails the test.
    EXPECT_EQ(table_info(s, "settings"), (QStringList{"key|TEXT|0|-|1", "value|TEXT|0|-|0"}));
    EXPECT_EQ(table_info(s, "catalog"), (QStringList{"id|INTEGER|0|-|1", "category|TEXT|1|''|0",
                                                      "name|TEXT|1|-|0", "hours|TEXT|1|'0'|0"}));
    const QStringList orders = table_info(s, "orders");
    const QStringList orders_own{"id|INTEGER|0|-|1", "number|INTEGER|0|-|0", "date|TEXT|0|-|0",
                                 "client|TEXT|0|-|0", "phone|TEXT|0|-|0",   "car|TEXT|0|-|0",
                                 "plate|TEXT|0|-|0",  "total|TEXT|0|-|0",   "data|TEXT|0|-|0",
                                 "updated|TEXT|0|-|0", "status|TEXT|1|'open'|0", "closed|TEXT|1|''|0",
                                 "client_id|INTEGER|0|-|0", "car_id|INTEGER|0|-|0"};
    EXPECT_EQ(orders, orders_own);
    EXPECT_EQ(table_info(s, "items"),
              (QStringList{"id|INTEGER|0|-|1", "kind|TEXT|1|'part'|0", "name|TEXT|1|-|0", "article|TEXT|1|''|0",
                           "brand|TEXT|1|''|0", "unit|TEXT|1|'шт'|0", "purchase_price|TEXT|1|'0'|0",
                           "sale_price|TEXT|1|'0'|0", "min_qty|TEXT|1|'0'|0", "note|TEXT|1|''|0",
                           "archived|INTEGER|1|0|0"}));
    EXPECT_EQ(table_info(s, "movements"),
              (QStringList{"id|INTEGER|0|-|1", "item_id|INTEGER|1|-|0", "date|TEXT|1|-|0", "type|TEXT|1|-|0",
                           "qty_milli|INTEGER|1|-|0", "price|TEXT|1|'0'|0", "cost|TEXT|1|'0'|0",
                           "order_id|INTEGER|0|-|0", "doc|TEXT|1|''|0", "comment|TEXT|1|''|0",
                           "batch|TEXT|1|''|0"}));
    EXPECT_EQ(table_info(s, "appointments"),
              (QStringList{"id|INTEGER|0|-|1", "day|TEXT|1|-|0", "start|INTEGER|1|-|0", "minutes|INTEGER|1|-|0",
                           "post|INTEGER|1|0|0", "client|TEXT|1|''|0", "phone|TEXT|1|''|0", "car|TEXT|1|''|0",
                           "plate|TEXT|1|''|0", "reason|TEXT|1|''|0", "status|TEXT|1|'planned'|0",
                           "order_id|INTEGER|0|-|0", "created|TEXT|1|''|0"}));
    EXPECT_EQ(table_info(s, "item_aliases"), (QStringList{"alias|TEXT|0|-|1", "item_id|INTEGER|1|-|0"}));
    // The last numbers give the order within a composite key: kind is 1, key is 2 and client_id is
    // 3, so the key is (kind, key, client_id) although client_id is declared first.
    EXPECT_EQ(table_info(s, "client_keys"),
              (QStringList{"client_id|INTEGER|1|-|3", "kind|TEXT|1|-|1", "key|TEXT|1|-|2"}));
    EXPECT_EQ(table_info(s, "master_former_names"), (QStringList{"master_id|INTEGER|1|-|2", "name|TEXT|1|-|1"}));

    // The filter leaves out SQLite's own tables, such as sqlite_sequence, which appears once a
    // table uses AUTOINCREMENT.
    EXPECT_EQ(names(s, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
              (QStringList{"appointments", "cars", "catalog", "client_keys", "clients", "item_aliases", "items",
                           "master_former_names", "masters", "movements", "order_part_items", "orders", "settings"}));
    // Indexes that SQLite makes by itself for PRIMARY KEY and UNIQUE have no SQL text and are
    // dropped here. The loop only asks that the named ones exist on the right table, so a further
    // index does not fail the test.
    const QStringList indexes = names(s, "SELECT name || ':' || tbl_name FROM sqlite_master WHERE type='index' "
                                         "AND sql IS NOT NULL ORDER BY name");
    for (const char* i : {"appointments_day:appointments", "cars_plate:cars", "clients_phone:clients",
                          "movements_item:movements", "movements_order:movements"})
        EXPECT_TRUE(indexes.contains(QString::fromUtf8(i))) << i;
    // These rows are written by the opening alone. A new row added at creation has to be added to
    // this list as well.
    EXPECT_EQ(names(s, "SELECT key FROM settings ORDER BY key"),
              (QStringList{"_crm", "_file_mark", "catalog_seeded", "catalog_version"}));
    // Opening must end its own transaction, or a later write would join it and stay uncommitted
    // with it.
    EXPECT_FALSE(raw(s).in_transaction());
}

TEST_F(StoreFile, SecondOpeningChangesNothing) {
    { Storage s(file()); }
    // Taken after the first Storage is closed. The dump includes the settings rows, so a second
    // opening that rewrote one with another value would be caught, not only a schema change.
    const QString before = dump(file());
    { Storage s(file()); }
    EXPECT_EQ(dump(file()), before);
}

TEST_F(StoreFile, OlderFileGainsItsColumns) {
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().toUtf8().constData(), &db), SQLITE_OK);
        // These tables lack status and closed in orders and batch in movements. Both already hold
        // a row, so each NOT NULL column added later needs a default that fits old rows. The
        // movement may name an item although no items table exists yet, as long as foreign keys
        // are not enforced on this connection.
        const char* old = R"(
            CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, number INTEGER, date TEXT, client TEXT,
                phone TEXT, car TEXT, plate TEXT, total TEXT, data TEXT, updated TEXT);
            CREATE TABLE movements (id INTEGER PRIMARY KEY AUTOINCREMENT, item_id INTEGER NOT NULL REFERENCES items(id),
                date TEXT NOT NULL, type TEXT NOT NULL, qty_milli INTEGER NOT NULL, price TEXT NOT NULL DEFAULT '0',
                cost TEXT NOT NULL DEFAULT '0', order_id INTEGER, doc TEXT NOT NULL DEFAULT '',
                comment TEXT NOT NULL DEFAULT '');
            INSERT INTO orders(number, date, client, data) VALUES (7, '01.02.2023', 'Иван', '{}');
            INSERT INTO movements(item_id, date, type, qty_milli) VALUES (1, '2023-02-01 10:00', 'in', 1000);
        )";
        ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    Storage s(file());
    Statement o = raw(s).prepare("SELECT number, status, closed FROM orders");
    ASSERT_TRUE(o.step());
    EXPECT_EQ(o.int64("number"), 7);
    EXPECT_EQ(o.text("status"), "open");
    EXPECT_EQ(o.text("closed"), "");
    Statement m = raw(s).prepare("SELECT batch FROM movements");
    ASSERT_TRUE(m.step());
    EXPECT_EQ(m.text("batch"), "");
    // An added column goes to the end of the table, which is also where a new file declares batch,
    // so both kinds of file share one column order.
    EXPECT_EQ(s.table_columns("movements").back(), "batch");
}

TEST_F(StoreFile, HalfUpgradedFileIsCompleted) {
    // Earlier versions added status and closed in two commits; a kill between them left this.
    ASSERT_TRUE(test_support::make_old_database(file(), "ALTER TABLE orders ADD COLUMN status TEXT NOT NULL DEFAULT 'open'"));
    Storage s(file());
    // The ten older columns take positions 0 to 9, so positions 10 and 11 are status and closed.
    // The upgrade has to look at each column by itself: adding status a second time would be an
    // error, and skipping both because status exists would leave closed out.
    EXPECT_EQ(table_info(s, "orders").mid(10, 2), (QStringList{"status|TEXT|1|'open'|0", "closed|TEXT|1|''|0"}));
    const std::vector<OrderRow> rows = s.list_orders(QStringLiteral("open"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].client, "Иванов");
    EXPECT_EQ(rows[0].closed, "");
    EXPECT_EQ(s.clients().size(), 2u);
}

TEST_F(StoreFile, FailedUpgradeLeavesTheFileAsItWas) {
    // A step that fails half-way (here: a foreign object already named like the new index)
    // takes the columns added before it back with it.
    ASSERT_TRUE(test_support::make_old_database(file(), "CREATE VIEW orders_list AS SELECT 1"));
    const QString before = dump(file());
    EXPECT_THROW(Storage s(file()), DbError);
    // The dump holds the CREATE text of every table, so a column left behind would show even where
    // no row uses it.
    EXPECT_EQ(dump(file()), before);
}

TEST_F(StoreFile, UnwritableFileOrFolderIsRefused) {
    { Storage s(file()); }
    const QString before = dump(file());
    // The folder matters as much as the file, because SQLite creates its rollback journal beside
    // the database.
    for (const QString& target : {file(), tmp.path()}) {
        test_support::ReadOnly guard(target);
        // Permissions do not bind every account; a superuser can usually write regardless. The
        // test is then skipped, since the refusal could not be provoked.
        if (!guard.works()) GTEST_SKIP() << "cannot make a path read-only here";
        try {
            Storage s(file());
            ADD_FAILURE() << "opened read-only " << target.toStdString();
        } catch (const UnwritableData& e) {
            // The message must name the database file even in the pass where it is the folder that
            // is read-only.
            EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(file()))) << e.text().toStdString();
        }
    }
    EXPECT_EQ(dump(file()), before);
    EXPECT_FALSE(QFile::exists(file() + "-journal"));
    // Once the guards are gone the same file opens again, so the refusals left nothing behind that
    // blocks it.
    EXPECT_NO_THROW(Storage s(file()));
}

TEST_F(StoreFile, ForeignOrCorruptFileIsLeftAsItIs) {
    // SQLite's file signature is 16 bytes: these 15 characters and a zero byte. Building from a C
    // string stops before the terminator, so the zero is appended by hand. The filler after it
    // makes a file that passes for a database by its signature alone.
    QByteArray header_only("SQLite format 3");
    header_only.append('\0');
    header_only.append(QByteArray(200, '\x7f'));
    const std::vector<QByteArray> contents{
        QByteArray("Это не база данных, а заметки мастера.\n").repeated(50),
        header_only,
        QByteArray(4096, '\0') + QByteArray("junk"),
    };
    for (const QByteArray& bytes : contents) {
        {
            // The inner block closes the file, so the bytes are flushed before they are hashed and
            // opened.
            QFile f(file());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        const QByteArray before = file_hash(file());
        EXPECT_THROW(Storage s(file()), DbError);
        EXPECT_EQ(file_hash(file()), before);
        EXPECT_FALSE(QFile::exists(file() + "-journal"));
    }
}

// Another program's SQLite file in the database's place was once taken over: its tables got the
// program's beside them and it read as an empty workshop. The schema goes only into a new file,
// an empty one, or the program's own.
TEST_F(StoreFile, AnotherProgramsDatabaseIsRefusedUntouched) {
    // Removes the file of the case before, so each script starts on a new database, and runs it on
    // a plain connection without Storage.
    const auto make = [&](const char* sql) {
        QFile::remove(file());
        sqlite3* db = nullptr;
        sqlite3_open(file().toUtf8().constData(), &db);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    // Both texts are compared as beginnings only. The first is expected when no table matches one
    // of the program's, the second when a matching table stands beside a foreign one.
    // settings(name, data) has a known name but other columns, so it gets the first.
    const QString others = QStringLiteral("Это база другой программы: в ней таблицы contacts");
    const QString beside = QStringLiteral("Это база другой программы: в ней есть таблицы, которых эта программа не делает (contacts)");
    // Its tables, some of a name the program uses for a table of its own; its own mark.
    const struct {
        const char* sql;
        QString says;
    } refused[] = {
        {"CREATE TABLE contacts(id, name); INSERT INTO contacts VALUES (1, 'Пётр')", others},
        {"CREATE TABLE contacts(id, name); CREATE TABLE settings(name, data)", others},
        // A settings table such as the program's brought the first-run wizard, and its tables were
        // written in before the wizard was answered.
        {"CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT); CREATE TABLE contacts(id, name);"
         "INSERT INTO settings VALUES ('theme', '\"dark\"'); INSERT INTO contacts VALUES (1, 'Пётр')",
         beside},
        {"CREATE TABLE orders(id INTEGER PRIMARY KEY AUTOINCREMENT, number INTEGER, date TEXT, "
         "client TEXT, phone TEXT, car TEXT, plate TEXT, total TEXT, data TEXT, updated TEXT); "
         "CREATE TABLE contacts(id, name)",
         beside},
        {"PRAGMA application_id = 42; CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT)",
         QStringLiteral("Это файл другой программы")},
    };
    for (const auto& c : refused) {
        make(c.sql);
        const QByteArray before = file_hash(file());
        try {
            Storage s(file());
            ADD_FAILURE() << "opened: " << c.sql;
        } catch (const DbError& e) {
            // This handler stands before the one for Error, so a DbError counts as a failure. A
            // foreign file has to be refused with its own explanation, not reported as a database
            // error.
            ADD_FAILURE() << e.text().toStdString();
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().startsWith(c.says)) << e.text().toStdString();
        }
        EXPECT_EQ(file_hash(file()), before) << c.sql;
        EXPECT_FALSE(QFile::exists(file() + "-journal"));
        EXPECT_EQ(peek_database(file()), std::nullopt) << c.sql;  // no window is shown for it either
    }

    // What is the program's to fill: no tables at all (a page of its own counts as none); it is
    // marked as the program's.
    for (const char* sql : {"PRAGMA user_version = 3", "CREATE TABLE t(x); DROP TABLE t"}) {
        // The first script leaves a file with a header but no schema, the second a file that once
        // had a table and still has its pages. Neither is empty by size, so the decision has to
        // rest on the tables.
        make(sql);
        { const Storage s(file()); }
        EXPECT_EQ(mark_of(file()), FILE_MARK) << sql;
    }
    QFile::remove(file());
    // SQLite treats a file of zero length as a new database.
    QFile(file()).open(QIODevice::WriteOnly);  // a file of no bytes
    EXPECT_NO_THROW(Storage s(file()));
}

// The program knows its file by its mark; files of earlier versions, which had none, are known by
// holding its tables alone, and get the mark.
TEST_F(StoreFile, AFileOfTheProgramsTablesWithoutTheMarkIsItsOwn) {
    // Today's tables, every one of them, as a version before the mark left them.
    {
        Storage s(file());
        // Sets the id back to 0, the value of a file that was never marked. The order is saved
        // afterwards, so the next opening must both keep the data and restore the mark.
        raw(s).exec_script("PRAGMA application_id = 0");
        Order o;
        o.client = QStringLiteral("Иванов");
        s.save_order(o);
    }
    EXPECT_EQ(mark_of(file()), 0);
    // The temporary Storage is destroyed at the end of this statement, so the mark is then read
    // from a closed file.
    EXPECT_EQ(Storage(file()).count_orders(QStringLiteral("open")), 1);
    EXPECT_EQ(mark_of(file()), FILE_MARK);
    // An earlier version's fewer tables.
    const QString old = file("old.db");
    ASSERT_TRUE(test_support::make_old_database(old));
    EXPECT_EQ(Storage(old).count_orders(QStringLiteral("open")), 2);
    EXPECT_EQ(mark_of(old), FILE_MARK);
}

TEST_F(StoreFile, LockedFileIsWaitedForThenFails) {
    { Storage s(file()); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().toUtf8().constData(), &other), SQLITE_OK);
    // EXCLUSIVE takes the lock at once instead of at the first write, and outside WAL mode it
    // keeps other connections from reading too.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_THROW(Storage s(file()), DbError);
    // The lower bound shows that the opening kept retrying before it gave up. It also means this
    // test takes several seconds to run.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(4500));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_NO_THROW(Storage s(file()));
}

// SQLite creates a missing file but not the folders above it.
TEST_F(StoreFile, MissingFolderFails) { EXPECT_THROW(Storage s(tmp.filePath("no/such/data.db")), DbError); }

TEST_F(StoreFile, WriteScopeCommitsRollsBackAndJoins) {
    Storage s(file());
    {
        WriteScope scope(raw(s).db());
        raw(s).exec("INSERT INTO settings VALUES (?, ?)", QStringLiteral("a"), QStringLiteral("1"));
        EXPECT_TRUE(raw(s).in_transaction());
        scope.commit();
    }
    EXPECT_FALSE(raw(s).in_transaction());
    try {
        WriteScope scope(raw(s).db());
        raw(s).exec("INSERT INTO settings VALUES (?, ?)", QStringLiteral("b"), QStringLiteral("2"));
        // Leaves the scope without a commit, which must undo the insert of "b" while the exception
        // passes through.
        throw Error("boom");
    } catch (const Error&) {
    }
    EXPECT_FALSE(raw(s).in_transaction());
    EXPECT_EQ(s.settings_row("b"), std::nullopt);
    // A scope entered inside an open transaction joins it, and its commit commits all of it.
    raw(s).exec("INSERT INTO settings VALUES (?, ?)", QStringLiteral("c"), QStringLiteral("3"));
    // A row write outside any scope begins a transaction by itself and leaves it open until
    // someone commits. This is the open transaction the next scope joins.
    EXPECT_TRUE(raw(s).in_transaction());
    {
        WriteScope scope(raw(s).db());
        raw(s).exec("INSERT INTO settings VALUES (?, ?)", QStringLiteral("d"), QStringLiteral("4"));
        scope.commit();
    }
    EXPECT_FALSE(raw(s).in_transaction());
    EXPECT_EQ(s.settings_row("c"), QStringLiteral("3"));
    // Reads and schema statements begin nothing.
    raw(s).exec("SELECT 1");
    raw(s).exec_script("CREATE TABLE IF NOT EXISTS scratch (x)");
    EXPECT_FALSE(raw(s).in_transaction());
}

// A page keeps what it read while the stamp of its tables stays: the stamp grows with every row of
// them written here (by triggers too) and with every change no row tells of, and only then.
TEST_F(StoreFile, ChangeStampsFollowTheirTables) {
    Storage s(file());
    const auto stamp = [&] { return s.change_stamp({"orders", "order_part_items"}); };
    const long long start = stamp();
    // Asking for the stamp must not advance it.
    EXPECT_EQ(stamp(), start);
    raw(s).exec("INSERT INTO settings VALUES (?, ?)", QStringLiteral("a"), QStringLiteral("1"));
    // The write above left its transaction open, so it is committed here before the next steps.
    raw(s).commit();
    EXPECT_EQ(stamp(), start);  // another table
    const long long other = s.change_stamp({"appointments"});
    Order o;
    o.client = QStringLiteral("Иванов");
    PartLine p;
    p.name = QStringLiteral("Фильтр");
    // The item id is what makes saving this order also produce a row in order_part_items.
    p.item_id = 3;
    o.parts.push_back(p);
    s.save_order(o);
    const long long saved = stamp();
    EXPECT_GT(saved, start);
    // Checked for this table alone, because the stamp of the pair above could have grown from the
    // orders row only. appointments has had no row written, so it serves as the lower mark.
    EXPECT_GT(s.change_stamp({"order_part_items"}), s.change_stamp({"appointments"}));  // the trigger's rows count
    EXPECT_EQ(s.change_stamp({"appointments"}), other);

    // A rolled back write: what was read inside it may be gone.
    raw(s).exec("UPDATE orders SET client='x' WHERE id=?", *o.db_id);
    const long long inside = stamp();
    raw(s).rollback();
    // The stamp must move on and not fall back to its value before the write. Otherwise a later
    // write could reach the same number again, and data read inside the undone transaction would
    // pass for current.
    EXPECT_GT(stamp(), inside);
    EXPECT_GT(s.change_stamp({"appointments"}), other);  // a change nothing tells of counts for every table

    // A commit by another connection, and a whole table emptied at once.
    const long long before = stamp();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().toUtf8().constData(), &db), SQLITE_OK);
        // The change is made on a separate connection, so no row of it is reported to the one
        // Storage uses.
        ASSERT_EQ(sqlite3_exec(db, "UPDATE orders SET client='y'", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const long long outside = stamp();
    EXPECT_GT(outside, before);
    raw(s).exec_script("CREATE TABLE scratch (x); INSERT INTO scratch VALUES (1);");
    const long long scratch = s.change_stamp({"scratch"});
    // For a DELETE without WHERE on a table without triggers, SQLite may clear the table without
    // visiting its rows, and then no row is reported as deleted. The stamp has to grow all the
    // same.
    raw(s).exec_script("DELETE FROM scratch;");
    EXPECT_GT(s.change_stamp({"scratch"}), scratch);
    EXPECT_GT(stamp(), outside);
}

TEST_F(StoreFile, OwnerRowsAreRawText) {
    Storage s(file());
    // A key with a value is written and a key with nullopt is deleted, and one call can mix both,
    // as the second call does. Keys not named keep their rows, which is why "_bk" is still there
    // afterwards.
    s.write_settings_rows({{"_owner", QStringLiteral("abc")}, {"_bk", QStringLiteral("00ff")}});
    EXPECT_EQ(s.settings_row("_owner"), QStringLiteral("abc"));
    s.write_settings_rows({{"_owner", std::nullopt}, {"_bkhdr", QStringLiteral("x")}});
    EXPECT_EQ(s.settings_row("_owner"), std::nullopt);
    EXPECT_EQ(s.settings_row("_bk"), QStringLiteral("00ff"));
    EXPECT_EQ(s.settings_row("_bkhdr"), QStringLiteral("x"));
    // The call commits its own work, unlike a bare row write.
    EXPECT_FALSE(raw(s).in_transaction());
}

TEST_F(StoreFile, IdsAreNeverReused) {
    Storage s(file());
    Appointment a{.day = "2024-03-05"};
    Appointment b{.day = "2024-03-05"};
    s.save_appointment(a);
    s.save_appointment(b);
    // The highest id is the one deleted, because that is the one a plain INTEGER PRIMARY KEY would
    // hand out again. With ids 1 and 2 in use, the next appointment would get 2 a second time;
    // here it must get more than 2.
    s.delete_appointment(*b.id);
    Appointment c{.day = "2024-03-05"};
    s.save_appointment(c);
    EXPECT_GT(*c.id, *b.id);
}

namespace {

// An environment variable set for a test's life, then as it was.
class EnvFor {
public:
    // The initializers read the old state before the body overwrites it. Whether the variable was
    // set is kept apart from its value, because qgetenv returns an empty array both for an unset
    // variable and for an empty one.
    EnvFor(const char* name, const QString& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {
        qputenv(name, value.toUtf8());
    }
    ~EnvFor() {
        if (had_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    EnvFor(const EnvFor&) = delete;
    EnvFor& operator=(const EnvFor&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    bool had_;
    QByteArray saved_;
};

}  // namespace

TEST(DataFolder, ProbeAndChoices) {
    QTemporaryDir tmp;
    // The probe creates missing folders on the way and removes its own test file, as the next two
    // checks show.
    EXPECT_TRUE(_writable(tmp.filePath("a/b/data")));
    EXPECT_TRUE(QDir(tmp.filePath("a/b/data")).exists());
    EXPECT_FALSE(QFile::exists(tmp.filePath("a/b/data/.write_test")));
    // A plain file cannot serve as a parent folder, so the probe below must answer false. This
    // works without relying on permissions.
    QFile blocker(tmp.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(_writable(tmp.filePath("file/data")));

    EXPECT_EQ(_data_dir_in(QStringLiteral("/opt/x")), "/opt/x/data");
    EXPECT_EQ(_default_output_dir_in(QStringLiteral("/opt/x")), QDir::toNativeSeparators("/opt/x/Наряды"));
    // nullopt stands for having no usable install folder, the same answer _install_root_in gives
    // for a read-only one in the next test.
    EXPECT_EQ(_default_output_dir_in(std::nullopt),
              QDir::toNativeSeparators(QDir::homePath() + "/Documents/Заказ-наряды"));

    // The guard keeps the original value until the end of the test, so APPDATA can be emptied
    // below without losing it.
    const EnvFor appdata("APPDATA", tmp.filePath("roaming"));
    EXPECT_EQ(_data_dir_in(std::nullopt), tmp.filePath("roaming/Brenhold"));
    EXPECT_TRUE(QDir(tmp.filePath("roaming/Brenhold")).exists());
    // Without it, the home folder: the test's own, never the user's.
    qputenv("APPDATA", "");
    const QString home = tmp.filePath("home");
    const EnvFor home_env("HOME", home);
    // Qt does not take the home folder from HOME on every platform. The check has to come before
    // the call below, which creates its folder and would otherwise do so in the real home.
    if (QDir::homePath() != home) GTEST_SKIP() << "the home folder is not told by HOME here";
    EXPECT_EQ(_data_dir_in(std::nullopt), QDir(home).filePath("Brenhold"));
    EXPECT_TRUE(QDir(QDir(home).filePath("Brenhold")).exists());
}

TEST(DataFolder, AnUnwritableFolderHoldingTheDatabaseStopsTheRun) {
    // The fallback elsewhere only while no database lies there; with one, the run stops
    // before anything is made elsewhere.
    QTemporaryDir tmp;
    const QString exe = tmp.filePath("exe"), data = tmp.filePath("exe/data");
    QDir(tmp.path()).mkpath("exe/data");
    EXPECT_EQ(_install_root_in(exe), exe);
    {
        test_support::ReadOnly guard(data);
        if (!guard.works()) GTEST_SKIP() << "cannot make a folder read-only here";
        // No database lies in the folder yet, so being unwritable only yields nullopt and leaves
        // the fallback open.
        EXPECT_EQ(_install_root_in(exe), std::nullopt);
    }
    {
        // Made between the two guards, while the folder can still be written. The file is empty:
        // its presence is enough to stop the run.
        QFile db(QDir(data).filePath("data.db"));
        ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    }
    const EnvFor appdata("APPDATA", tmp.filePath("fallback"));
    {
        test_support::ReadOnly guard(data);
        ASSERT_TRUE(guard.works());
        try {
            // Both calls sit inside the try, so it does not matter which of them throws.
            _data_dir_in(_install_root_in(exe));
            ADD_FAILURE() << "fell back to another folder";
        } catch (const UnwritableData& e) {
            EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(QDir(data).filePath("data.db"))));
        }
    }
    // Choosing the fallback would have created this folder, as the test above shows, so its
    // absence proves that the run stopped first.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("fallback")));
}
