#include "app/store/file_connection.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>

namespace malvek {

namespace {

[[noreturn]] void fail(sqlite3* db, int rc) {
    throw DbError(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)), rc);
}

// How far a copy is, told as pages done of all.
void tell_done(sqlite3_backup* b, const std::function<void(int, int)>& told) {
    if (!told) return;
    const int total = sqlite3_backup_pagecount(b);
    told(total - sqlite3_backup_remaining(b), total);
}

// Ends a copy whose last step gave `step`: one that did not reach its end is rolled back and fails.
void end_copy(sqlite3* dest, sqlite3_backup* b, int step) {
    const int fin = sqlite3_backup_finish(b);
    if (step != SQLITE_DONE) fail(nullptr, step);
    if (fin != SQLITE_OK) fail(dest, fin);
}

int flags_of(FileConnection::Access access) {
    switch (access) {
    case FileConnection::Access::ReadOnly:
        return SQLITE_OPEN_READONLY;
    case FileConnection::Access::ReadWrite:
        return SQLITE_OPEN_READWRITE;
    case FileConnection::Access::Create:
        return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    case FileConnection::Access::SharedMemory:
        return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;
    }
    return SQLITE_OPEN_READONLY;
}

// Asks go_on from inside SQLite's long statements, so that it hears of them and can stop them.
class Listening {
public:
    Listening(sqlite3* db, const std::function<bool()>& go_on) : db_(db), go_on_(go_on) {
        if (go_on_) sqlite3_progress_handler(db_, 20000, &Listening::tick, this);
    }
    ~Listening() {
        if (go_on_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

private:
    static int tick(void* self) { return static_cast<Listening*>(self)->go_on_() ? 0 : 1; }
    sqlite3* db_;
    const std::function<bool()>& go_on_;
};

// A step of copy_stepped is sized to hold the source's lock about this long: a save of the program
// that comes meanwhile waits for one step at most, whatever the disk.
constexpr qint64 STEP_MS = 40;
constexpr int FIRST_STEP = 16;
// On a quick disk the steps grow to this many pages; more would only lengthen a stall of the disk.
constexpr int LARGEST_STEP = 4096;
// A step held off by a writer is tried again while the writer is seen at work on the file, and for
// this long after it was last seen so: a save on a slow disk keeps the lock for seconds (each flush
// of a USB stick or a share may take one), and a lock left held by another program is given up on
// as the store gives up on one.
constexpr qint64 HELD_OFF_MS = 5000;
// However long the writer goes on, the copy waits no longer than this.
constexpr qint64 HELD_OFF_LONGEST_MS = 60000;

std::mutex& hook_mutex() {
    static std::mutex m;
    return m;
}

std::function<void(int)>& step_hook() {
    static std::function<void(int)> hook;
    return hook;
}

// What a writer changes as it works on the database: the sizes and times of the file and of its
// journals.
QByteArray writer_trace(const QString& db_file) {
    QByteArray trace;
    for (const char* tail : {"", "-journal", "-wal"}) {
        const QFileInfo f(db_file + QString::fromLatin1(tail));
        if (!f.exists()) continue;
        trace += QByteArray::number(f.size()) + ' ' + QByteArray::number(f.lastModified().toMSecsSinceEpoch()) + ';';
    }
    return trace;
}

// One step of pages from the source; SQLite's code. The step runs inside a read transaction of
// the source's, taken here without waiting for a writer, as the step itself would take it: the
// hook runs before the lock goes, and so does at_done after the last step, when the source is
// still what the copy holds.
int one_step(sqlite3* source, int source_wait_ms, sqlite3_backup* b, int pages, const std::function<void(int)>& hook,
             const std::function<void()>& at_done) {
    const bool held_here = sqlite3_get_autocommit(source);
    if (held_here) {
        sqlite3_busy_timeout(source, 0);
        const int rc = sqlite3_exec(source, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(source, source_wait_ms);
        if (rc != SQLITE_OK) {
            sqlite3_exec(source, "ROLLBACK", nullptr, nullptr, nullptr);
            return rc;
        }
    }
    const int rc = sqlite3_backup_step(b, pages);
    if (hook && (rc == SQLITE_OK || rc == SQLITE_DONE)) hook(pages);
    if (rc == SQLITE_DONE) at_done();
    if (held_here) sqlite3_exec(source, "COMMIT", nullptr, nullptr, nullptr);
    return rc;
}

}  // namespace

void set_copy_step_hook(std::function<void(int pages)> hook) {
    const std::lock_guard lock(hook_mutex());
    step_hook() = std::move(hook);
}

FileConnection::FileConnection(const QString& name, Access access) {
    const int rc = sqlite3_open_v2(name.toUtf8().constData(), &db_, flags_of(access), nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still leave a handle, which holds the message and must be closed.
        const DbError error(db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc)), rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw error;
    }
}

FileConnection FileConnection::over_image(QByteArray& image) {
    FileConnection c;
    if (sqlite3_open_v2(":memory:", &c.db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail(c.db_, SQLITE_NOMEM);
    auto* bytes = reinterpret_cast<unsigned char*>(image.data());
    const auto size = sqlite3_int64(image.size());
    if (const int rc = sqlite3_deserialize(c.db_, "main", bytes, size, size, SQLITE_DESERIALIZE_READONLY); rc != SQLITE_OK)
        fail(c.db_, rc);
    return c;
}

QString FileConnection::memory_name() {
    return QStringLiteral("file:/malvek-%1?vfs=memdb").arg(QUuid::createUuid().toString(QUuid::Id128));
}

FileConnection FileConnection::borrowing(sqlite3* db) {
    FileConnection c;
    c.db_ = db;
    c.owned_ = false;
    return c;
}

FileConnection::FileConnection(FileConnection&& other) noexcept
    : db_(other.db_), owned_(other.owned_), wait_ms_(other.wait_ms_) {
    other.db_ = nullptr;
}

FileConnection& FileConnection::operator=(FileConnection&& other) noexcept {
    std::swap(db_, other.db_);
    std::swap(owned_, other.owned_);
    return *this;
}

FileConnection::~FileConnection() {
    if (owned_) sqlite3_close(db_);
}

Statement FileConnection::prepare(std::string_view sql) const { return Statement(db_, sql); }

void FileConnection::run(const char* sql) const {
    if (const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) fail(db_, rc);
}

WriteScope FileConnection::write_scope() const { return WriteScope(db_); }

void FileConnection::wait_when_busy(int milliseconds) const {
    sqlite3_busy_timeout(db_, milliseconds);
    wait_ms_ = milliseconds;
}

QString FileConnection::file_name() const {
    const char* name = sqlite3_db_filename(db_, "main");
    return name ? QString::fromUtf8(name) : QString();
}

int FileConnection::page_count() const {
    Statement st(db_, "PRAGMA page_count");
    return st.step() ? int(st.int64(0)) : 0;
}

qint64 FileConnection::page_size() const {
    Statement st(db_, "PRAGMA page_size");
    return st.step() ? st.int64(0) : 4096;
}

bool FileConnection::uses_wal() const {
    Statement st(db_, "PRAGMA journal_mode");
    return st.step() && st.text(0).compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0;
}

std::optional<QByteArray> FileConnection::header_state() const {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return std::nullopt;
    unsigned char header[100];
    if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK) return std::nullopt;
    if (header[18] == 2 || header[19] == 2) return std::nullopt;
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return std::nullopt;
    const auto* h = reinterpret_cast<const char*>(header);
    return (QByteArray(h + 24, 8) + QByteArray(h + 92, 8)).toHex() + ':' + QByteArray::number(size);
}

QString FileConnection::integrity_check(const std::function<bool()>& go_on) const {
    const Listening listening(db_, go_on);
    Statement st(db_, "PRAGMA integrity_check");
    if (!st.step()) return QStringLiteral("integrity_check gave no answer");
    const QString answer = st.text(0);
    return answer == QStringLiteral("ok") ? QString() : answer;
}

void FileConnection::copy_from(const FileConnection& from, int pages, const std::function<void(int, int)>& told) const {
    sqlite3_backup* b = sqlite3_backup_init(db_, "main", from.db_, "main");
    if (!b) fail(db_, sqlite3_errcode(db_));
    QElapsedTimer waited;
    int step = SQLITE_OK;
    try {
        for (;;) {
            step = sqlite3_backup_step(b, pages);
            if (step == SQLITE_BUSY || step == SQLITE_LOCKED) {
                if (!waited.isValid()) waited.start();
                if (waited.elapsed() > 1000) break;
                QThread::msleep(5);
                continue;
            }
            if (step != SQLITE_OK && step != SQLITE_DONE) break;
            tell_done(b, told);
            if (step == SQLITE_DONE) break;
            waited.invalidate();
        }
    } catch (...) {
        // Finishing a copy that has not ended rolls back what it wrote.
        sqlite3_backup_finish(b);
        throw;
    }
    end_copy(db_, b, step);
}

std::optional<QByteArray> FileConnection::copy_stepped(const FileConnection& from,
                                                       const std::function<void(int, int)>& told) const {
    // The copy's pages go to its file as the steps go: a large cache of them would all be written
    // by the last step, under the source's lock.
    run("PRAGMA cache_size=-512");
    std::function<void(int)> hook;
    {
        const std::lock_guard lock(hook_mutex());
        hook = step_hook();
    }
    sqlite3_backup* b = sqlite3_backup_init(db_, "main", from.db_, "main");
    if (!b) fail(db_, sqlite3_errcode(db_));
    const QString source_file = from.file_name();
    QElapsedTimer held_off;  // since the step was first held off
    QElapsedTimer unseen;    // since the writer was last seen at work
    QElapsedTimer looked;    // since the file was last looked at, a moment's work on a slow share
    QByteArray trace;
    std::optional<QByteArray> copied;
    const std::function<void()> at_done = [&] { copied = from.header_state(); };
    int pages = FIRST_STEP;
    int step = SQLITE_OK;
    try {
        for (;;) {
            QElapsedTimer took;
            took.start();
            step = one_step(from.db_, from.wait_ms_, b, pages, hook, at_done);
            if (step == SQLITE_BUSY || step == SQLITE_LOCKED) {
                // A writer waiting for the lock holds the next step off: it goes first.
                if (!held_off.isValid()) {
                    held_off.start();
                    unseen.start();
                    looked.start();
                    trace = writer_trace(source_file);
                } else if (looked.elapsed() >= 100) {
                    looked.start();
                    if (QByteArray now = writer_trace(source_file); now != trace) {
                        trace = std::move(now);
                        unseen.start();
                    }
                }
                if (unseen.elapsed() > HELD_OFF_MS || held_off.elapsed() > HELD_OFF_LONGEST_MS) break;
                QThread::msleep(5);
                continue;
            }
            if (step != SQLITE_OK && step != SQLITE_DONE) break;
            held_off.invalidate();
            tell_done(b, told);
            if (step == SQLITE_DONE) break;
            const qint64 ms = took.elapsed();
            if (ms * 2 < STEP_MS)
                pages = std::min(pages * 2, LARGEST_STEP);
            else if (ms > STEP_MS)
                pages = std::max(1, int(pages * STEP_MS / ms));
        }
    } catch (...) {
        sqlite3_backup_finish(b);
        throw;
    }
    end_copy(db_, b, step);
    return copied;
}

}  // namespace malvek
