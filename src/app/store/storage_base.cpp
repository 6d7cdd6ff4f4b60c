#include "app/store/storage_base.h"

#include <sqlite3.h>

#include "app/base/platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace malvek {

namespace {

// Whether the statement's first keyword changes data, skipping blanks and comments.
bool changes_data(std::string_view sql) {
    size_t i = 0;
    for (;;) {
        while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\n' || sql[i] == '\r' ||
                                  sql[i] == '\f' || sql[i] == '\v'))
            ++i;
        if (sql.substr(i, 2) == "--") {
            while (i < sql.size() && sql[i] != '\n') ++i;
        } else if (sql.substr(i, 2) == "/*") {
            const size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    auto starts = [&](std::string_view word) {
        if (sql.size() - i < word.size()) return false;
        for (size_t k = 0; k < word.size(); ++k) {
            char c = sql[i + k];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != word[k]) return false;
        }
        return true;
    };
    return starts("INSERT") || starts("UPDATE") || starts("DELETE") || starts("REPLACE");
}

[[noreturn]] void raise(sqlite3* db, int rc) {
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw DbError(QString::fromUtf8(msg ? msg : sqlite3_errstr(rc)), rc);
}

// How long a locked file is waited for, and how long each try waits inside SQLite while the
// program waits between tries.
constexpr int LOCK_WAIT_MS = 5000;
constexpr int LOCK_TRY_MS = 100;

bool is_busy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// The service row of the settings table that tells the store's file from any other copy of the
// program's database: a random text written at the file's first opening.
const char* const MARK_KEY = "_file_mark";

// What the store knows of the file it opened, asked before every write.
struct OwnGuard {
    QString path;
    QString mark;
    std::optional<QString> identity;  // none for a database in memory
    bool replaced = false;
    bool adopt = false;  // a restore put a copy in its place: that copy's mark is the store's now
    LockWait* lock_wait = nullptr;
    std::optional<Statement> read_mark;

    QString mark_in(sqlite3* db) {
        if (!read_mark) read_mark.emplace(db, "SELECT value FROM settings WHERE key = ?");
        read_mark->bind(1, MARK_KEY);
        const QString found = read_mark->step() ? read_mark->text(0) : QString();
        read_mark->reset();
        return found;
    }
    // Inside the write's transaction: its lock makes SQLite read the file anew.
    void check(sqlite3* db) {
        if (replaced) throw FileReplaced(path);
        if (adopt) {
            adopt = false;
            mark = mark_in(db);
            if (identity) identity = file_identity(path);
            return;
        }
        if ((identity && file_identity(path) != identity) || mark_in(db) != mark) {
            replaced = true;
            throw FileReplaced(path);
        }
    }
};

// The guarded connections: a statement knows only its connection. The day's copy and a restore
// use connections of their own on workers, so the map is shared.
struct Guards {
    std::mutex mutex;
    std::unordered_map<sqlite3*, OwnGuard*> of;
};

Guards& guards() {
    static Guards g;
    return g;
}

OwnGuard* guard_of(sqlite3* db) {
    Guards& g = guards();
    const std::lock_guard lock(g.mutex);
    const auto it = g.of.find(db);
    return it == g.of.end() ? nullptr : it->second;
}

// Tries again, through the connection's LockWait, what met another program's lock (rc), up to
// LOCK_WAIT_MS in all; the last try's answer.
template <class Attempt>
int waited_out(sqlite3* db, int rc, Attempt attempt) {
    if (!is_busy(rc)) return rc;
    OwnGuard* g = guard_of(db);
    if (!g || !g->lock_wait) return rc;
    LockWait* wait = g->lock_wait;
    wait->started();
    const struct Over {
        LockWait* wait;
        ~Over() { wait->over(); }
    } over{wait};
    QElapsedTimer waited;
    waited.start();
    while (is_busy(rc) && waited.elapsed() < LOCK_WAIT_MS) {
        wait->wait_a_while();
        rc = attempt();
    }
    return rc;
}

int commit_waiting(sqlite3* db) {
    const auto commit = [db] { return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); };
    return waited_out(db, commit(), commit);
}

// The store's writes take the file's write lock as they begin and check, under it, that the file
// is still the store's own; other connections begin as SQLite does by default.
void begin_write(sqlite3* db) {
    OwnGuard* g = guard_of(db);
    if (!g) {
        check_sqlite(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
        return;
    }
    const auto begin = [db] { return sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); };
    check_sqlite(db, waited_out(db, begin(), begin));
    try {
        g->check(db);
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace

FileReplaced::FileReplaced(const QString& db_path)
    : UserError(QStringLiteral("Файл базы данных\n%1\nзаменён или перемещён, пока программа работала: на его место "
                               "скопировали или переименовали другой файл, или его самого перенесли. Изменение не "
                               "записано, то, что открыто в окне, осталось как было.\n\nЗакройте программу — она "
                               "ничего не запишет в этот файл и не будет делать с него копию — и запустите её снова.")
                    .arg(QDir::toNativeSeparators(db_path))),
      reason_(QStringLiteral("файл базы данных %1 заменён или перемещён, пока программа работала")
                  .arg(QFileInfo(db_path).fileName())) {}

namespace {

int code_of(DbError::Kind kind) {
    switch (kind) {
    case DbError::Kind::Damaged:
        return SQLITE_CORRUPT;
    case DbError::Kind::DiskFull:
        return SQLITE_FULL;
    case DbError::Kind::Busy:
        return SQLITE_BUSY;
    case DbError::Kind::NoAccess:
        return SQLITE_CANTOPEN;
    case DbError::Kind::Other:
        break;
    }
    return SQLITE_ERROR;
}

}  // namespace

DbError::DbError(const QString& text, Kind kind) : Error(text), code_(code_of(kind)) {}

bool DbError::corrupt() const noexcept { return (code_ & 0xff) == SQLITE_CORRUPT; }

DbError::Kind DbError::kind() const noexcept {
    switch (code_ & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Kind::Damaged;
    case SQLITE_FULL:
        return Kind::DiskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Kind::Busy;
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_IOERR:
        return Kind::NoAccess;
    default:
        return Kind::Other;
    }
}

QString DbError::reason() const {
    switch (code_ & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("диск заполнен");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("база данных занята другой программой");
    case SQLITE_CORRUPT:
        return QStringLiteral("файл базы данных повреждён");
    case SQLITE_NOTADB:
        return QStringLiteral("файл не является базой данных");
    case SQLITE_CANTOPEN:
        return QStringLiteral("файл базы данных не открывается");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("нет права записи в файл базы данных");
    case SQLITE_IOERR:
        return QStringLiteral("ошибка чтения или записи на диске");
    case SQLITE_NOMEM:
        return QStringLiteral("не хватает памяти");
    default:
        return text();
    }
}

void check_sqlite(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) raise(db, rc);
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db), changes_data_(changes_data(sql)) {
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        raise(db, rc);
    }
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), changes_data_(other.changes_data_), names_(std::move(other.names_)) {
    other.stmt_ = nullptr;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int pos, std::nullptr_t) {
    check_sqlite(db_, sqlite3_bind_null(stmt_, pos));
    return *this;
}

Statement& Statement::bind(int pos, int v) {
    check_sqlite(db_, sqlite3_bind_int64(stmt_, pos, v));
    return *this;
}

Statement& Statement::bind(int pos, long long v) {
    check_sqlite(db_, sqlite3_bind_int64(stmt_, pos, v));
    return *this;
}

Statement& Statement::bind(int pos, double v) {
    check_sqlite(db_, sqlite3_bind_double(stmt_, pos, v));
    return *this;
}

Statement& Statement::bind(int pos, const QString& v) {
    if (v.isNull()) {
        // A null QString is still text: the store never writes NULL for a text value.
        check_sqlite(db_, sqlite3_bind_text(stmt_, pos, "", 0, SQLITE_STATIC));
        return *this;
    }
    const QByteArray utf8 = v.toUtf8();
    check_sqlite(db_, sqlite3_bind_text(stmt_, pos, utf8.constData(), static_cast<int>(utf8.size()),
                                        SQLITE_TRANSIENT));
    return *this;
}

bool Statement::step() {
    if (changes_data_ && sqlite3_get_autocommit(db_)) begin_write(db_);
    int rc = sqlite3_step(stmt_);
    // Outside a transaction, or a read that could not even take its shared lock: nothing is held,
    // and the statement may be tried again.
    if (is_busy(rc) && (sqlite3_get_autocommit(db_) || sqlite3_stmt_readonly(stmt_)))
        rc = waited_out(db_, rc, [this] {
            sqlite3_reset(stmt_);
            return sqlite3_step(stmt_);
        });
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The message belongs to the failed step; reset keeps the statement usable.
    DbError err(QString::fromUtf8(sqlite3_errmsg(db_)), rc);
    sqlite3_reset(stmt_);
    throw err;
}

void Statement::exec() {
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

QString Statement::column_name(int col) const { return QString::fromUtf8(sqlite3_column_name(stmt_, col)); }

int Statement::column_index(std::string_view name) const {
    if (names_.empty()) {
        const int n = sqlite3_column_count(stmt_);
        names_.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) names_.emplace_back(sqlite3_column_name(stmt_, i));
    }
    for (size_t i = 0; i < names_.size(); ++i) {
        if (std::string_view(names_[i].constData(), static_cast<size_t>(names_[i].size())) == name)
            return static_cast<int>(i);
    }
    throw DbError(QStringLiteral("no such column: %1")
                      .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))),
                  SQLITE_ERROR);
}

int Statement::column_type(int col) const { return sqlite3_column_type(stmt_, col); }

bool Statement::is_integer(int col) const { return column_type(col) == SQLITE_INTEGER; }

bool Statement::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

long long Statement::int64(int col) const { return sqlite3_column_int64(stmt_, col); }

double Statement::real(int col) const { return sqlite3_column_double(stmt_, col); }

QString Statement::text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    if (!p) return QString();
    const int n = sqlite3_column_bytes(stmt_, col);
    QString s = QString::fromUtf8(p, n);
    if (s.isNull()) s = QStringLiteral("");
    return s;
}

std::optional<long long> Statement::opt_int64(int col) const {
    if (is_null(col)) return std::nullopt;
    return sqlite3_column_int64(stmt_, col);
}

namespace {

// Open scopes per connection. Each connection is used by one thread at a time, but the day's
// copy, a restore and the opening write through connections of their own on workers: the map is
// shared by all of them.
struct ScopeDepths {
    std::mutex mutex;
    std::unordered_map<sqlite3*, int> depth;
};

ScopeDepths& scope_depths() {
    static ScopeDepths depths;
    return depths;
}

}  // namespace

WriteScope::WriteScope(sqlite3* db) : db_(db) {
    ScopeDepths& d = scope_depths();
    const std::lock_guard lock(d.mutex);
    ++d.depth[db_];
}

WriteScope::~WriteScope() {
    {
        ScopeDepths& d = scope_depths();
        const std::lock_guard lock(d.mutex);
        if (--d.depth[db_] == 0) d.depth.erase(db_);
    }
    if (!done_ && !sqlite3_get_autocommit(db_)) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void WriteScope::commit() {
    bool outermost = false;
    {
        ScopeDepths& d = scope_depths();
        const std::lock_guard lock(d.mutex);
        outermost = d.depth[db_] == 1;
    }
    if (outermost && !sqlite3_get_autocommit(db_)) check_sqlite(db_, commit_waiting(db_));
    done_ = true;
}

// The row hooks' counts. Each table's counter grows with its rows' events; `unseen` with what the
// events cannot show, found by comparing SQLite's own counters with what the hooks heard.
struct StorageBase::Changes {
    std::vector<std::pair<std::string, long long>> tables;
    long long events = 0;         // row events since the last look
    long long total_changes = 0;  // sqlite3_total_changes64 at the last look
    long long data_version = -1;
    long long schema_version = -1;
    long long unseen = 0;
    RowListener* listener = nullptr;

    static void on_row(void* self, int op, const char*, const char* table, sqlite3_int64 rowid) {
        auto* c = static_cast<Changes*>(self);
        ++c->events;
        auto it = c->tables.begin();
        while (it != c->tables.end() && it->first != table) ++it;
        if (it == c->tables.end()) it = c->tables.insert(it, {table, 0});
        ++it->second;
        if (c->listener) c->listener->row_changed(op, table, rowid);
    }
    static void on_rollback(void* self) { ++static_cast<Changes*>(self)->unseen; }
};

struct StorageBase::OwnFile : OwnGuard {};

StorageBase::StorageBase() : changes_(std::make_unique<Changes>()), own_(std::make_unique<OwnFile>()) {}

StorageBase::~StorageBase() {
    {
        Guards& g = guards();
        const std::lock_guard lock(g.mutex);
        g.of.erase(db);
    }
    own_->read_mark.reset();
    if (db) sqlite3_close_v2(db);
}

void StorageBase::own_file() {
    OwnFile& own = *own_;
    own.path = path;
    QString mark = own.mark_in(db);
    if (mark.isEmpty()) {
        mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
        WriteScope scope(db);
        exec("INSERT OR REPLACE INTO settings(key, value) VALUES (?, ?)", MARK_KEY, mark);
        scope.commit();
    }
    own.mark = mark;
    own.identity = file_identity(path);
    Guards& g = guards();
    const std::lock_guard lock(g.mutex);
    g.of[db] = &own;
}

void StorageBase::check_own_file() const {
    if (guard_of(db)) own_->check(db);
}

LockWait* StorageBase::lock_wait() const { return own_->lock_wait; }

void StorageBase::set_lock_wait(LockWait* wait) const {
    own_->lock_wait = wait;
    sqlite3_busy_timeout(db, wait ? LOCK_TRY_MS : LOCK_WAIT_MS);
}

long long StorageBase::unseen_changes() const {
    Changes& c = *changes_;
    const auto pragma = [this](const char* sql) {
        Statement st(db, sql);
        return st.step() ? st.int64(0) : 0;
    };
    const long long total = sqlite3_total_changes64(db);
    const long long dv = pragma("PRAGMA data_version");
    const long long sv = pragma("PRAGMA schema_version");
    if (total - c.total_changes != c.events || dv != c.data_version || sv != c.schema_version) ++c.unseen;
    c.total_changes = total;
    c.events = 0;
    c.data_version = dv;
    c.schema_version = sv;
    return c.unseen;
}

long long StorageBase::change_stamp(std::initializer_list<std::string_view> tables) const {
    long long stamp = unseen_changes();
    for (const auto& [name, count] : changes_->tables)
        for (std::string_view t : tables)
            if (name == t) stamp += count;
    return stamp;
}

void StorageBase::set_row_listener(RowListener* listener) const { changes_->listener = listener; }

void StorageBase::open_connection(const QString& file) {
    sqlite3* handle = nullptr;
    const QByteArray name = file.toUtf8();
    // A name beginning "file:" is read as a URI: the backup check opens its in-memory working copy
    // so. The program's own paths are absolute and never begin so.
    const int rc = sqlite3_open_v2(name.constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                                   nullptr);
    if (rc != SQLITE_OK) {
        DbError err(QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc)), rc);
        sqlite3_close_v2(handle);
        throw err;
    }
    sqlite3_busy_timeout(handle, LOCK_WAIT_MS);
    sqlite3_update_hook(handle, &Changes::on_row, changes_.get());
    sqlite3_rollback_hook(handle, &Changes::on_rollback, changes_.get());
    db = handle;
    path = file;
}

void StorageBase::exec_script(const char* sql) const {
    // Scripts hold schema statements only: none of them begins a transaction.
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        DbError err(QString::fromUtf8(msg ? msg : sqlite3_errstr(rc)), rc);
        sqlite3_free(msg);
        throw err;
    }
}

void StorageBase::commit() const {
    if (!sqlite3_get_autocommit(db)) check_sqlite(db, commit_waiting(db));
}

void StorageBase::rollback() const noexcept {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool StorageBase::in_transaction() const { return !sqlite3_get_autocommit(db); }

long long StorageBase::last_insert_id() const { return sqlite3_last_insert_rowid(db); }

long long StorageBase::changes() const { return sqlite3_changes64(db); }

long long Statement::changes() const { return sqlite3_changes64(db_); }

void StorageBase::hand_over_for_restore() {
    // A statement left mid-step holds a read transaction, which would keep the copy from its commit.
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st)) {
        if (sqlite3_stmt_busy(st)) sqlite3_reset(st);
    }
    commit();
    // A database an older restore left with a write-ahead log takes the program's journal mode
    // here: leaving that mode needs the only connection to the file, which the restore's are not.
    Statement mode(db, "PRAGMA journal_mode");
    const bool wal = mode.step() && mode.text(0).compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0;
    mode.reset();
    if (wal) exec_script("PRAGMA journal_mode=DELETE");
    // The copy put back is the store's file from now on, its mark with it.
    own_->adopt = true;
}

}  // namespace malvek
