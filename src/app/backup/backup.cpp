#include "app/backup/backup.h"

#include "app/backup/db_file.h"
#include "app/backup/second_folder.h"
#include "app/base/text.h"
#include "app/store/storage_base.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <mutex>

namespace malvek {

using namespace backup_detail;

namespace {

// A daily copy's name; ASCII digits only, so nothing the program did not write is ever pruned.
const QRegularExpression NAME(QStringLiteral("\\Adata-([0-9]{4}-[0-9]{2}-[0-9]{2})\\.(db|mbak)\\z"));

const QRegularExpression SAFETY(QStringLiteral("\\Abefore-restore-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}\\.db\\z"));

// The temporary files of copies and of a restore, with the journals SQLite may add to them.
const QRegularExpression LEFTOVER(QStringLiteral(
    "\\A(data-[0-9]{4}-[0-9]{2}-[0-9]{2}|before-restore-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}|restore-decrypted)"
    "\\.tmp(-journal|-wal|-shm)?\\z"));

// Beside the daily copies: what the last of them was made from, and which copies it wrote.
const QString STATE = QStringLiteral("last-copy.txt");

void make_dir(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        throw FileError(QStringLiteral("не удалось создать папку «%1»").arg(QDir::toNativeSeparators(folder)));
    }
}

// The names in a folder that match the pattern, largest first; none for a missing folder.
QStringList matching(const QString& folder, const QRegularExpression& pattern) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return {};
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                      QDir::NoSort)) {
        if (pattern.match(name).hasMatch()) names << name;
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a > b; });
    return names;
}

// What the database file holds at this moment, told by its header: the change counter that
// every committed write advances, the number of pages and the size. Read through SQLite's own
// handle of the file (another descriptor, once closed, would drop SQLite's locks). None when the
// header cannot be read, or for a write-ahead log, whose commits leave the counter alone.
std::optional<QByteArray> file_state(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return std::nullopt;
    unsigned char header[100];
    if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK) return std::nullopt;
    if (header[18] == 2 || header[19] == 2) return std::nullopt;
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return std::nullopt;
    const auto* h = reinterpret_cast<const char*>(header);
    return (QByteArray(h + 24, 8) + QByteArray(h + 92, 8)).toHex() + ':' + QByteArray::number(size);
}

struct CopyState {
    QString stem;
    QByteArray made_from;
    QStringList written;
};

std::optional<CopyState> read_state(const QString& folder) {
    QFile f(QDir(folder).filePath(STATE));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QStringList lines = QString::fromUtf8(f.read(64 * 1024)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() < 2) return std::nullopt;
    return CopyState{lines[0], lines[1].toLatin1(), lines.mid(2)};
}

// Best effort: a state that cannot be written only means the next closing copies again.
void write_state(const QString& folder, const CopyState& state) {
    QFile f(QDir(folder).filePath(STATE));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write((QStringList{state.stem, QString::fromLatin1(state.made_from)} + state.written).join(QLatin1Char('\n')).toUtf8());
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
        result.failures.push_back({target, e.reason(), e.text()});
    }
    return false;
}

// Pages copied at a step: between steps the program's own connection may write, so a copy made
// beside it holds its writes back for a moment at most.
constexpr int COPY_STEP = 1024;

// A whole copy of the source at target's ".tmp" sibling, on the device; its path. Nothing is left
// when it fails.
QString write_tmp(sqlite3* source, const QString& target, const std::function<void(int, int)>& told = {}) {
    make_dir(QFileInfo(target).absolutePath());
    const QString tmp = tmp_sibling(target);
    // A copy interrupted earlier may have left a torn file or a hot journal; either would spoil this one.
    for (const char* tail : {"", "-journal", "-wal", "-shm"}) {
        const QString f = tmp + QString::fromLatin1(tail);
        if (QFileInfo::exists(f) && !QFile::remove(f)) {
            throw FileError(QStringLiteral("не удалось удалить старый файл «%1»").arg(QDir::toNativeSeparators(f)));
        }
    }
    try {
        {
            Connection out;
            open_db(out, tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            // The temporary file is thrown away whenever a copy fails, so it needs no journal; one
            // flush at the end is much quicker than SQLite's own syncs.
            const char* fast = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF";
            if (const int rc = sqlite3_exec(out.db, fast, nullptr, nullptr, nullptr); rc != SQLITE_OK) db_fail(out.db, rc);
            backup_all(out.db, source, COPY_STEP, told);
        }
        // The copy is on the device before it gets the final name.
        flush_to_disk(tmp);
    } catch (...) {
        // A torn copy is as large as the database: on a nearly full disk it would fill it.
        QFile::remove(tmp);
        throw;
    }
    return tmp;
}

// The day's copy at target, unless the copy fails SQLite's full check: then it goes to
// `damaged` instead, the copy it would have replaced stays, and the check's answer is noted.
// Whether target was written.
bool copy_checked(BackupResult& result, sqlite3* source, const QString& target, const QString& damaged) {
    const QString tmp = write_tmp(source, target);
    try {
        result.damage = integrity_check(tmp);
        if (!result.damage.isEmpty()) {
            rename_over(tmp, damaged);
            result.damaged = damaged;
            return false;
        }
        rename_over(tmp, target);
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    result.written << target;
    return true;
}

// One set of copies at a time: the day's first copy may still be under way when the window
// closes or a copy is asked for, and both write the same files.
std::mutex& copies_mutex() {
    static std::mutex m;
    return m;
}

QString damaged_name(const QString& stem) { return stem + QStringLiteral("-damaged.db"); }

}  // namespace

QString backup_failures_text(const BackupResult& result) {
    QStringList lines;
    for (const BackupFailure& f : result.failures)
        lines << QDir::toNativeSeparators(f.target) + QStringLiteral(" — ") + f.reason;
    return lines.join(QLatin1Char('\n'));
}

QString backup_dir(const QString& db_path) {
    return QFileInfo(db_path).absoluteDir().filePath(QStringLiteral("backup"));
}

QString copy_db(sqlite3* source, const QString& target, const std::function<void(int, int)>& told) {
    const QString tmp = write_tmp(source, target, told);
    try {
        rename_over(tmp, target);
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    return target;
}

QStringList list_backups(const QString& folder) {
    QStringList paths;
    for (const QString& name : matching(folder, NAME)) paths << QDir(folder).filePath(name);
    return paths;
}

QStringList safety_copies(const QString& folder) {
    QStringList paths;
    for (const QString& name : matching(folder, SAFETY)) paths << QDir(folder).filePath(name);
    return paths;
}

QString last_good_copy(const QString& folder) {
    for (const QString& path : list_backups(folder)) {
        if (!path.endsWith(QStringLiteral(".db"))) continue;
        try {
            if (integrity_check(path).isEmpty()) return path;
        } catch (const Error&) {
            // A copy that cannot be opened is no good copy either.
        }
    }
    return {};
}

CopiesToPutBack copies_to_put_back(const QString& db_path, const std::optional<QString>& last_good) {
    CopiesToPutBack copies;
    copies.folder = backup_dir(db_path);
    copies.last_good = last_good ? *last_good : last_good_copy(copies.folder);
    if (const QStringList safety = safety_copies(copies.folder); !safety.isEmpty()) copies.last_safety = safety.first();
    copies.any_copy = !list_backups(copies.folder).isEmpty();
    return copies;
}

void _remove_leftovers(const QString& folder) {
    for (const QString& name : matching(folder, LEFTOVER)) QFile::remove(QDir(folder).filePath(name));
}

void _prune(const QString& folder, int keep) {
    const QStringList all = list_backups(folder);
    for (qsizetype i = std::max(keep, 0); i < all.size(); ++i) QFile::remove(all[i]);
}

BackupResult make_backup(sqlite3* source, const QString& db_path, const QString& second_dir,
                         std::optional<QDate> day, const std::optional<CryptoPair>& crypto) {
    const std::lock_guard one_at_a_time(copies_mutex());
    BackupResult result;
    const QString stem = QStringLiteral("data-") + day.value_or(QDate::currentDate()).toString(Qt::ISODate);
    const QString main_dir = backup_dir(db_path);
    const QString main_copy = QDir(main_dir).filePath(stem + QStringLiteral(".db"));
    const std::optional<QByteArray> made_from = file_state(source);
    // Recorded whatever becomes of the second folder: a copy missing there is made next time.
    const auto record = [&] {
        if (made_from) write_state(main_dir, {stem, *made_from, result.written});
    };
    _remove_leftovers(main_dir);

    bool main_made = false;
    result.main_failed = !attempt(result, main_copy, [&] {
        main_made = copy_checked(result, source, main_copy, QDir(main_dir).filePath(damaged_name(stem)));
        if (main_made) _prune(main_dir);
    });
    // A damaged database is copied over no good copy, here or in the second folder.
    if (!result.damage.isEmpty()) return result;

    const QString second_text = trim(second_dir);
    if (second_text.isEmpty()) {
        if (main_made) record();
        return result;
    }
    const QString second = QDir::cleanPath(second_text);
    // A stick that is not plugged in: its empty mount point or a folder made in its place on this
    // computer's disk would take the copy the user believes is on the stick.
    if (const QString missing = second_folder_missing(source, second); !missing.isEmpty()) {
        result.failures.push_back({QDir(second).filePath(stem + (crypto ? ENC_SUFFIX : QStringLiteral(".db"))), missing});
        if (main_made) record();
        return result;
    }
    _remove_leftovers(second);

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
        if (main_made && QFileInfo(second).isDir() && same_folder(second, main_dir)) {
            record();
            return result;
        }
        attempt(result, target, [&] {
            if (copy_checked(result, source, target, QDir(second).filePath(damaged_name(stem)))) _prune(second);
        });
    }
    if (main_made) record();
    return result;
}

BackupResult make_backup_if_changed(sqlite3* source, const QString& db_path, const QString& second_dir,
                                    const std::optional<CryptoPair>& crypto) {
    const QDate day = QDate::currentDate();
    const QString stem = QStringLiteral("data-") + day.toString(Qt::ISODate);
    const QString main_dir = backup_dir(db_path);
    QStringList due{QDir(main_dir).filePath(stem + QStringLiteral(".db"))};
    if (const QString second = trim(second_dir); !second.isEmpty())
        due << QDir(QDir::cleanPath(second)).filePath(stem + (crypto ? ENC_SUFFIX : QStringLiteral(".db")));
    const std::optional<CopyState> last = read_state(main_dir);
    const std::optional<QByteArray> now = file_state(source);
    const bool unchanged = last && now && last->stem == stem && last->made_from == *now &&
                           std::all_of(due.begin(), due.end(), [&](const QString& path) {
                               return last->written.contains(path) && QFileInfo::exists(path);
                           });
    if (unchanged) return {};
    return make_backup(source, db_path, second_dir, day, crypto);
}

BackupResult backup_if_needed(sqlite3* source, const QString& db_path, const QString& second_dir,
                              std::optional<QDate> day, const std::optional<CryptoPair>& crypto) {
    const QDate d = day.value_or(QDate::currentDate());
    const QString main_copy =
        QDir(backup_dir(db_path)).filePath(QStringLiteral("data-") + d.toString(Qt::ISODate) + QStringLiteral(".db"));
    if (QFileInfo::exists(main_copy)) return {};
    return make_backup(source, db_path, second_dir, d, crypto);
}

}  // namespace malvek
