#pragma once

// A connection of its own to a database file beside the store's: the day's copies read the
// database through one, write each copy through another and check it; a restore reads the copy
// and writes the database through such connections. Whoever holds one reaches SQLite only
// through it, and learns of its failures as DbError kinds.

#include "app/store/storage_base.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace malvek {

class FileConnection {
public:
    enum class Access {
        ReadOnly,   // an existing file, read only
        ReadWrite,  // an existing file
        Create,     // the file, made when missing
        // A database in memory under a name from memory_name(), made when missing, which other
        // connections of the process (a Storage among them) open by the same name: it lives while
        // one of them holds it, and never reaches the disk.
        SharedMemory,
    };

    // Throws DbError when the file cannot be opened so.
    FileConnection(const QString& name, Access access);
    // A database in memory over the bytes of a database file, read only. The bytes are not copied:
    // they must stay, unchanged, while the connection is open.
    static FileConnection over_image(QByteArray& image);
    // A name for Access::SharedMemory that no other database of the process has.
    static QString memory_name();

    FileConnection(FileConnection&& other) noexcept;
    FileConnection& operator=(FileConnection&& other) noexcept;
    FileConnection(const FileConnection&) = delete;
    FileConnection& operator=(const FileConnection&) = delete;
    ~FileConnection();

    Statement prepare(std::string_view sql) const;
    // Runs statements without values (pragmas, BEGIN); throws DbError.
    void run(const char* sql) const;
    // The first data-changing statement begins a transaction (see Statement); a write scope on the
    // connection commits or rolls it back.
    WriteScope write_scope() const;
    // A file another connection holds locked is waited for up to this long before a statement fails.
    void wait_when_busy(int milliseconds) const;

    // The file of the main database; empty for one in memory.
    QString file_name() const;
    int page_count() const;
    qint64 page_size() const;
    // Whether the main database is kept with a write-ahead log.
    bool uses_wal() const;
    // What the file holds at this moment, told by its header: the change counter every committed
    // write advances, the number of pages, and the size. Read through SQLite's own handle of the
    // file (another descriptor, once closed, would drop SQLite's locks). None when the header cannot
    // be read, or for a write-ahead log, whose commits leave the counter alone.
    std::optional<QByteArray> header_state() const;

    // The first answer of SQLite's full check of the main database: empty when it says "ok". The
    // restore refuses a copy on the same check; the quick one misses an index that disagrees with
    // its table. go_on is asked now and then while it runs: false stops it with a DbError.
    QString integrity_check(const std::function<bool()>& go_on = {}) const;

    // Copies the main database of `from` over this one's, `pages` at a step (-1: all in one). A
    // step the other side's lock holds off is tried again for up to a second, so a copy made beside
    // the program's own connection waits for its commits instead of failing. After each step
    // `told` hears the pages copied and the pages in all; what it throws ends the copy, leaving
    // this database as it was.
    void copy_from(const FileConnection& from, int pages = -1,
                   const std::function<void(int done, int total)>& told = {}) const;
    // The same for a database the program goes on writing meanwhile: steps short in time, not only
    // in pages, and the source's lock let go between them, so a save of the program waits a
    // fraction of a second for the copy on any disk. A save between steps makes the copy start
    // again from its first page, so it holds the database as it was at one moment: the source's
    // header_state() at that moment is returned.
    std::optional<QByteArray> copy_stepped(const FileConnection& from,
                                           const std::function<void(int done, int total)>& told = {}) const;

private:
    friend struct StorageProbe;  // the tests' copies of a connection they hold
    // The store's own operations on the connection (found by its argument).
    friend sqlite3* store_handle(const FileConnection& file) { return file.db_; }

    FileConnection() = default;
    // A connection the caller keeps and closes.
    static FileConnection borrowing(sqlite3* db);

    sqlite3* db_ = nullptr;
    bool owned_ = true;
    mutable int wait_ms_ = 0;  // as wait_when_busy last set it
};

// Called inside each step of copy_stepped with the pages it copies, while the step holds the
// source's lock: the tests' slow disk (none: no call). Process-wide.
void set_copy_step_hook(std::function<void(int pages)> hook);

// The settings table of a database on a connection of its own, as the store keeps it: a row's
// raw text (none for a missing row or a null), and rows written in one transaction (no value
// deletes a row, a text replaces it), committed at its end.
std::optional<QString> settings_row(const FileConnection& file, const QString& key);
void write_settings_rows(const FileConnection& file,
                         const std::vector<std::pair<QString, std::optional<QString>>>& rows);

}  // namespace malvek
