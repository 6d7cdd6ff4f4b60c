#pragma once

// SQLite connections of the backup code's own, apart from the store's: the copies, their checks
// and the restore open these and close them again.

#include <QString>

#include <functional>

struct sqlite3;

namespace malvek::backup_detail {

[[noreturn]] void db_fail(sqlite3* db, int rc);

// Closes the connection whatever happened to it.
struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();
};

// Opens path with the flags; throws DbError.
void open_db(Connection& c, const QString& path, int flags);

// Copies the main database of `from` into the main database of `to`, `pages` at a step (-1: all
// in one). A step the other side's lock holds off is tried again for up to a second, so a copy
// made beside the program's own connection waits for its commits instead of failing. After each
// step `told` hears the pages copied and the pages in all; what it throws ends the copy, leaving
// `to` as it was.
void backup_all(sqlite3* to, sqlite3* from, int pages = -1, const std::function<void(int done, int total)>& told = {});

// The first answer of SQLite's full check of the file: empty when it says "ok". The restore
// refuses a copy on the same check; the quick one misses an index that disagrees with its table.
QString integrity_check(const QString& path);

// Whether the connection's main database is kept with a write-ahead log.
bool uses_wal(sqlite3* db);

}  // namespace malvek::backup_detail
