/*
 * Opens SQLite connections, copies one database into another through SQLite's online backup, and
 * asks a database for its integrity and journal mode. Failures are thrown as DbError, which
 * integrity_check turns into an answer when the file itself is bad.
 */
#include "app/backup/db_file.h"

#include "app/store/storage_base.h"

#include <QElapsedTimer>
#include <QThread>

#include <sqlite3.h>

namespace malvek::backup_detail {

void db_fail(sqlite3* db, int rc) {
    throw DbError(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)), rc);
}

Connection::~Connection() { sqlite3_close(db); }

void open_db(Connection& c, const QString& path, int flags) {
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &c.db, flags, nullptr);
    // SQLite usually leaves a handle in c even when opening fails: the message is read from it,
    // and c's destructor closes it.
    if (rc != SQLITE_OK) db_fail(c.db, rc);
}

void backup_all(sqlite3* to, sqlite3* from, int pages, const std::function<void(int, int)>& told) {
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) db_fail(to, sqlite3_errcode(to));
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
            if (told) {
                const int total = sqlite3_backup_pagecount(b);
                told(total - sqlite3_backup_remaining(b), total);
            }
            if (step == SQLITE_DONE) break;
            // A step that gets through resets the clock, so the one-second limit covers one
            // unbroken wait, not the whole copy.
            waited.invalidate();
        }
    } catch (...) {
        // Finishing a copy that has not ended rolls back what it wrote.
        sqlite3_backup_finish(b);
        throw;
    }
    const int fin = sqlite3_backup_finish(b);
    // Looked at before fin: after a wait that ran out, finish can still return SQLITE_OK, and only
    // step tells that the copy is incomplete.
    if (step != SQLITE_DONE) db_fail(nullptr, step);
    if (fin != SQLITE_OK) db_fail(to, fin);
}

QString integrity_check(const QString& path) {
    try {
        Connection c;
        open_db(c, path, SQLITE_OPEN_READONLY);
        Statement st(c.db, "PRAGMA integrity_check");
        if (!st.step()) return QStringLiteral("integrity_check gave no answer");
        const QString answer = st.text(0);
        return answer == QStringLiteral("ok") ? QString() : answer;
    } catch (const DbError& e) {
        // A file SQLite cannot read as a database fails the check; any other error is no answer.
        const int primary = e.code() & 0xff;
        // The low byte is the primary code: the extended 267 (SQLITE_CORRUPT_VTAB) gives 11,
        // SQLITE_CORRUPT.
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return e.text();
        throw;
    }
}

bool uses_wal(sqlite3* db) {
    Statement st(db, "PRAGMA journal_mode");
    return st.step() && st.text(0).compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0;
}

}  // namespace malvek::backup_detail
