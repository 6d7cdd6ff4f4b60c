#pragma once

#include "app/base/errors.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace malvek {

// Tells how far a long step has come: done of total.
using Progress = std::function<void(int done, int total)>;

// A failure reported by SQLite (bad file, locked file, constraint, I/O ...).
class DbError : public Error {
public:
    // What the failure is, for those who answer it: the codes themselves stay the store's.
    // NoAccess: the file or its folder refused the store (not opened, read-only, no right, I/O).
    enum class Kind { Damaged, DiskFull, Busy, NoAccess, Other };

    DbError(const QString& text, int code) : Error(text), code_(code) {}
    // A failure of this kind found by the program itself, before SQLite would meet it.
    DbError(const QString& text, Kind kind);
    int code() const noexcept { return code_; }
    Kind kind() const noexcept;
    // Of the Damaged ones: SQLite found the file's pages damaged, not merely no database in it.
    bool corrupt() const noexcept;
    // What the failure means to the user, in Russian, where its kind tells; else text().
    QString reason() const;

private:
    int code_;
};

// A write that must change a row found none: the record is no longer in the file (deleted from
// elsewhere, or the file was replaced), and the change would otherwise be lost without a word.
class RowMissing : public UserError {
public:
    using UserError::UserError;
};

// The database file at the store's path is no longer the one it opened: another file was copied or
// renamed over it while the program ran, or it was moved away. Nothing is written into it, and
// nothing of it is copied, for the rest of the run: the window keeps what it shows.
class FileReplaced : public UserError {
public:
    explicit FileReplaced(const QString& db_path);
    // What happened, for a sentence of the caller's.
    QString reason() const { return reason_; }

private:
    QString reason_;
};

// How the program waits for another program's lock on the store's file: between short tries,
// handing the thread back meanwhile (the window's side keeps the window answering and shows that it
// waits). Without one the store waits inside SQLite.
class LockWait {
public:
    virtual ~LockWait() = default;
    // The file was found locked: a wait begins.
    virtual void started() = 0;
    // Between two tries: returns after a short while.
    virtual void wait_a_while() = 0;
    // The wait has ended, the lock taken or not.
    virtual void over() = 0;
};

// One prepared statement. Values are always bound, never spliced into SQL.
// The first data-changing statement (INSERT, UPDATE, DELETE, REPLACE) on a connection
// without an open transaction begins one; reads and schema statements never do.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;

    // Binding, 1-based positions.
    Statement& bind(int pos, std::nullptr_t);
    Statement& bind(int pos, int v);
    Statement& bind(int pos, long long v);
    Statement& bind(int pos, long v) { return bind(pos, static_cast<long long>(v)); }
    Statement& bind(int pos, bool v) { return bind(pos, v ? 1 : 0); }
    Statement& bind(int pos, double v);
    Statement& bind(int pos, const QString& v);
    Statement& bind(int pos, const char* v) { return bind(pos, QString::fromUtf8(v)); }
    template <class T>
    Statement& bind(int pos, const std::optional<T>& v) {
        return v ? bind(pos, *v) : bind(pos, nullptr);
    }
    // Binds every argument in order from position 1.
    template <class... A>
    Statement& bind_all(const A&... args) {
        int pos = 1;
        (bind(pos++, args), ...);
        return *this;
    }

    // Runs one step: true while a row is ready.
    bool step();
    // Runs the statement to its end (for writes), then resets it for reuse.
    void exec();
    void reset();
    // Rows changed by the connection's last finished write: this statement's, right after exec().
    long long changes() const;

    // Columns of the current row, by position or by name.
    int column_count() const;
    int column_index(std::string_view name) const;  // throws when there is no such column
    QString column_name(int col) const;
    bool is_null(int col) const;
    long long int64(int col) const;
    double real(int col) const;
    QString text(int col) const;  // a NULL gives a null QString
    std::optional<long long> opt_int64(int col) const;
    bool is_null(std::string_view name) const { return is_null(column_index(name)); }
    long long int64(std::string_view name) const { return int64(column_index(name)); }
    QString text(std::string_view name) const { return text(column_index(name)); }
    std::optional<long long> opt_int64(std::string_view name) const { return opt_int64(column_index(name)); }
    int column_type(int col) const;
    // Whether the column holds an integer (not a text of digits, a real or a null).
    bool is_integer(int col) const;

    sqlite3_stmt* handle() const { return stmt_; }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool changes_data_ = false;
    mutable std::vector<QByteArray> names_;
};

// Raises DbError with the connection's last message when rc is not OK/ROW/DONE.
void check_sqlite(sqlite3* db, int rc);

// The write scope: nothing happens on entry; the first data-changing statement begins the
// transaction; commit() commits whatever transaction is open (a scope thus commits a bare
// transaction it joined); leaving without commit() -- by an exception -- rolls it back.
// A scope opened inside another scope leaves the commit to the outermost one, so that
// several operations can be made one transaction.
class WriteScope {
public:
    explicit WriteScope(sqlite3* db);
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    void commit();

private:
    sqlite3* db_;
    bool done_ = false;
};

// Hears every row the connection writes, rows written by triggers included.
class RowListener {
public:
    virtual ~RowListener() = default;
    // op is SQLITE_INSERT, SQLITE_UPDATE or SQLITE_DELETE.
    virtual void row_changed(int op, const char* table, long long rowid) = 0;
};

class BookingMixin;
class CrmMixin;
class OwnerMixin;
class ClientListReader;
class ReportReader;
class Storage;
class StoredOrders;
struct StorageProbe;

// The connection shared by every part of the store. It belongs to the window's thread: only the
// store's own parts reach it, and what others need of it is a named operation of the store.
class StorageBase {
public:
    virtual ~StorageBase();

    // Grows whenever a row of one of the tables changes through this connection, and whenever data
    // may have changed where no row event tells (see unseen_changes): an unchanged stamp means the
    // tables hold what they held when it was taken.
    long long change_stamp(std::initializer_list<std::string_view> tables) const;
    // Grows with every change no row event reports: a commit by another connection, a rolled back
    // transaction (what was read inside it may be gone), a schema change, rows SQLite changed
    // without telling (a DELETE of a whole table, a REPLACE's removed row).
    long long unseen_changes() const;
    // The connection's row events also go to this one listener (the stock caches); none stops them.
    // SQLite has one hook of each kind per connection, which the store keeps for itself.
    void set_row_listener(RowListener* listener) const;
    // Readies the connection for a restore made by connections of the restore's own: statements
    // mid-step are reset, a transaction left open is committed and a write-ahead log given up, so
    // that it holds no lock the restore would wait on. Until the restore ends it is not used.
    void hand_over_for_restore();
    // FileReplaced when the file at path is no longer the one the store opened (its own mark in it,
    // its identity on the disk); once found, so for the rest of the run. Every write asks it inside
    // its transaction, before it writes.
    void check_own_file() const;
    // From now on a locked file is waited for through `wait` (none: inside SQLite); the caller
    // keeps it until it sets another.
    void set_lock_wait(LockWait* wait) const;
    LockWait* lock_wait() const;

    QString path;

protected:
    StorageBase();
    // Opens the connection on path: library defaults, a 5-second wait for a locked file.
    void open_connection(const QString& file);
    // Takes the open file as the store's own: its mark (written where it has none yet) and its
    // identity on the disk, which every write checks from now on.
    void own_file();

private:
    friend class BookingMixin;
    friend class CrmMixin;
    friend class OwnerMixin;
    friend class Storage;
    friend class StoredOrders;     // the store's readers of its own rows
    friend class ClientListReader;
    friend class ReportReader;     // the reports' rows
    friend struct StorageProbe;  // the tests' raw look at the file (tests/support)

    Statement prepare(std::string_view sql) const { return Statement(db, sql); }
    // Runs one statement with the given values to its end.
    template <class... A>
    void exec(std::string_view sql, const A&... args) const {
        Statement st(db, sql);
        st.bind_all(args...);
        st.exec();
    }
    // The same for a write that must change at least one row: RowMissing with `missing` when it
    // changed none (the transaction it joined is left to its scope to roll back).
    template <class... A>
    void exec_changing(const QString& missing, std::string_view sql, const A&... args) const {
        exec(sql, args...);
        if (changes() == 0) throw RowMissing(missing);
    }
    // A write scope on the connection (see WriteScope).
    WriteScope write_scope() const { return WriteScope(db); }
    // Rows changed by the connection's last finished INSERT, UPDATE or DELETE.
    long long changes() const;
    // Runs a script of statements without values (schema scripts).
    void exec_script(const char* sql) const;
    // Commits the open transaction, if any; rolls it back, if any.
    void commit() const;
    void rollback() const noexcept;
    bool in_transaction() const;
    long long last_insert_id() const;

    sqlite3* db = nullptr;
    struct Changes;
    std::unique_ptr<Changes> changes_;
    struct OwnFile;
    std::unique_ptr<OwnFile> own_;
};

}  // namespace malvek
