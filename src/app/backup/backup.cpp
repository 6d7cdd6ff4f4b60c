#include "app/backup/backup.h"

#include "app/store/storage_base.h"
#include "app/base/text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace malvek {

namespace {

// A daily copy's name; ASCII digits only, so nothing the program did not write is ever pruned.
const QRegularExpression NAME(QStringLiteral("\\Adata-([0-9]{4}-[0-9]{2}-[0-9]{2})\\.(db|mbak)\\z"));

const QString TMP_RESTORE = QStringLiteral("restore-decrypted.tmp");

[[noreturn]] void db_fail(sqlite3* db, int rc) {
    throw DbError(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)), rc);
}

void make_dir(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        throw FileError(QStringLiteral("не удалось создать папку «%1»").arg(QDir::toNativeSeparators(folder)));
    }
}

// Closes the connection whatever happened to it.
struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close(db); }
};

void open_db(Connection& c, const QString& path, int flags) {
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &c.db, flags, nullptr);
    if (rc != SQLITE_OK) db_fail(c.db, rc);
}

// Copies the main database of `from` into the main database of `to`, all pages in one step.
void backup_all(sqlite3* to, sqlite3* from) {
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) db_fail(to, sqlite3_errcode(to));
    const int step = sqlite3_backup_step(b, -1);
    const int fin = sqlite3_backup_finish(b);
    if (step != SQLITE_DONE) db_fail(nullptr, step);
    if (fin != SQLITE_OK) db_fail(to, fin);
}

bool same_folder(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
#ifdef _WIN32
    return !ca.isEmpty() && ca.compare(cb, Qt::CaseInsensitive) == 0;
#else
    return !ca.isEmpty() && ca == cb;
#endif
}

// Runs one copy step; a file-system or database failure is noted against its target.
bool attempt(BackupResult& result, const QString& target, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const FileError& e) {
        result.failures.push_back({target, e.text()});
    } catch (const DbError& e) {
        result.failures.push_back({target, e.text()});
    }
    return false;
}

QString restore_plain(sqlite3* dest, const QString& db_path, const QString& source) {
    const QString reason = check_backup(source);
    if (!reason.isEmpty()) throw BackupError(reason);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    const QString safety =
        copy_db(dest, QDir(backup_dir(db_path)).filePath(QStringLiteral("before-restore-%1.db").arg(stamp)));

    Connection src;
    open_db(src, source, SQLITE_OPEN_READONLY);
    // A statement left mid-step holds a read transaction, which would make the copy fail.
    for (sqlite3_stmt* st = sqlite3_next_stmt(dest, nullptr); st; st = sqlite3_next_stmt(dest, st)) {
        if (sqlite3_stmt_busy(st)) sqlite3_reset(st);
    }
    backup_all(dest, src.db);
    return safety;
}

}  // namespace

QString backup_dir(const QString& db_path) {
    return QFileInfo(db_path).absoluteDir().filePath(QStringLiteral("backup"));
}

QString copy_db(sqlite3* source, const QString& target) {
    make_dir(QFileInfo(target).absolutePath());
    const QString tmp = tmp_sibling(target);
    // A copy interrupted earlier may have left a torn file or a hot journal; either would spoil this one.
    for (const char* tail : {"", "-journal", "-wal", "-shm"}) {
        const QString f = tmp + QString::fromLatin1(tail);
        if (QFileInfo::exists(f) && !QFile::remove(f)) {
            throw FileError(QStringLiteral("не удалось удалить старый файл «%1»").arg(QDir::toNativeSeparators(f)));
        }
    }
    {
        Connection out;
        open_db(out, tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // The temporary file is thrown away whenever a copy fails, so it needs no journal; one
        // flush at the end is much quicker than SQLite's own syncs.
        const char* fast = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF";
        if (const int rc = sqlite3_exec(out.db, fast, nullptr, nullptr, nullptr); rc != SQLITE_OK) db_fail(out.db, rc);
        backup_all(out.db, source);
    }
    // The copy is on the device before it gets the final name.
    flush_to_disk(tmp);
    rename_over(tmp, target);
    return target;
}

QStringList list_backups(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir()) return {};
    const QDir dir(folder);
    QStringList names;
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort)) {
        if (NAME.match(name).hasMatch()) names << name;
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a > b; });
    QStringList paths;
    for (const QString& name : names) paths << dir.filePath(name);
    return paths;
}

void _prune(const QString& folder, int keep) {
    const QStringList all = list_backups(folder);
    for (qsizetype i = std::max(keep, 0); i < all.size(); ++i) QFile::remove(all[i]);
}

BackupResult make_backup(sqlite3* source, const QString& db_path, const QString& second_dir,
                         std::optional<QDate> day, const std::optional<CryptoPair>& crypto) {
    BackupResult result;
    const QString stem = QStringLiteral("data-") + day.value_or(QDate::currentDate()).toString(Qt::ISODate);
    const QString main_dir = backup_dir(db_path);
    const QString main_copy = QDir(main_dir).filePath(stem + QStringLiteral(".db"));

    const bool main_made = attempt(result, main_copy, [&] {
        result.written << copy_db(source, main_copy);
        _prune(main_dir);
    });

    const QString second_text = trim(second_dir);
    if (second_text.isEmpty()) return result;
    const QString second = QDir::cleanPath(second_text);

    if (crypto) {
        const QString target = QDir(second).filePath(stem + ENC_SUFFIX);
        if (!main_made) {
            result.failures.push_back({target, QStringLiteral("основная копия не сделана")});
            return result;
        }
        attempt(result, target, [&] {
            make_dir(second);
            encrypt_file(main_copy, target, crypto->first, crypto->second);
            // The day's plain copy from a time without a password goes, unless it is the main copy itself.
            const QString plain = QDir(second).filePath(stem + QStringLiteral(".db"));
            if (!same_folder(second, main_dir) && QFileInfo::exists(plain) && !QFile::remove(plain)) {
                throw FileError(QStringLiteral("не удалось удалить «%1»").arg(QDir::toNativeSeparators(plain)));
            }
            result.written << target;
            _prune(second);
        });
    } else {
        const QString target = QDir(second).filePath(stem + QStringLiteral(".db"));
        if (main_made && QFileInfo(second).isDir() && same_folder(second, main_dir)) return result;
        attempt(result, target, [&] {
            result.written << copy_db(source, target);
            _prune(second);
        });
    }
    return result;
}

BackupResult backup_if_needed(sqlite3* source, const QString& db_path, const QString& second_dir,
                              std::optional<QDate> day, const std::optional<CryptoPair>& crypto) {
    const QDate d = day.value_or(QDate::currentDate());
    const QString main_copy =
        QDir(backup_dir(db_path)).filePath(QStringLiteral("data-") + d.toString(Qt::ISODate) + QStringLiteral(".db"));
    if (QFileInfo::exists(main_copy)) return {};
    return make_backup(source, db_path, second_dir, d, crypto);
}

QString check_backup(const QString& path) {
    try {
        Connection c;
        open_db(c, path, SQLITE_OPEN_READONLY);
        {
            Statement st(c.db, "PRAGMA integrity_check");
            if (!st.step() || st.text(0) != QStringLiteral("ok")) return QStringLiteral("файл повреждён");
        }
        bool settings = false;
        bool orders = false;
        Statement st(c.db, "SELECT name FROM sqlite_master WHERE type='table'");
        while (st.step()) {
            const QString name = st.text(0);
            settings = settings || name == QStringLiteral("settings");
            orders = orders || name == QStringLiteral("orders");
        }
        return settings && orders ? QString() : QStringLiteral("это не база программы");
    } catch (const DbError& e) {
        return QStringLiteral("это не база программы (%1)").arg(e.text());
    }
}

QString restore(sqlite3* dest, const QString& db_path, const QString& source, const QString& password) {
    if (!is_encrypted(source)) return restore_plain(dest, db_path, source);
    const QString folder = backup_dir(db_path);
    make_dir(folder);
    const QString tmp = QDir(folder).filePath(TMP_RESTORE);
    struct Cleanup {
        QString file;
        ~Cleanup() {
            if (QFileInfo::exists(file)) QFile::remove(file);
        }
    } cleanup{tmp};
    decrypt_file(source, password, tmp);
    return restore_plain(dest, db_path, tmp);
}

int rewrap_folder(const QString& folder_text, const std::optional<CryptoPair>& crypto) {
    const QString folder = trim(folder_text);
    if (!crypto || folder.isEmpty()) return 0;
    int count = 0;
    for (const QString& path : list_backups(folder)) {
        if (!path.endsWith(ENC_SUFFIX)) continue;
        try {
            rewrap_file(path, crypto->first, crypto->second);
            ++count;
        } catch (...) {
            // A copy that fails keeps its old key; the others are still re-keyed.
        }
    }
    return count;
}

}  // namespace malvek
