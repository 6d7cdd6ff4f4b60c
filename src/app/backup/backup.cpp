#include "app/backup/backup.h"

#include "app/base/text.h"
#include "app/store/storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>

namespace malvek {

namespace {

// A daily copy's name; ASCII digits only, so nothing the program did not write is ever pruned.
const QRegularExpression NAME(QStringLiteral("\\Adata-([0-9]{4}-[0-9]{2}-[0-9]{2})\\.(db|mbak)\\z"));

const QString TMP_RESTORE = QStringLiteral("restore-decrypted.tmp");

const QRegularExpression SAFETY(QStringLiteral("\\Abefore-restore-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}\\.db\\z"));

// The temporary files of copies and of a restore, with the journals SQLite may add to them.
const QRegularExpression LEFTOVER(QStringLiteral(
    "\\A(data-[0-9]{4}-[0-9]{2}-[0-9]{2}|before-restore-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}|restore-decrypted)"
    "\\.tmp(-journal|-wal|-shm)?\\z"));

// Beside the daily copies: what the last of them was made from, and which copies it wrote.
const QString STATE = QStringLiteral("last-copy.txt");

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
        result.failures.push_back({target, e.text()});
    }
    return false;
}

QString restore_plain(sqlite3* dest, const QString& db_path, const QString& source) {
    const QString reason = check_backup(source);
    if (!reason.isEmpty()) throw BackupError(reason);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    const QString folder = backup_dir(db_path);
    const QString safety = copy_db(dest, QDir(folder).filePath(QStringLiteral("before-restore-%1.db").arg(stamp)));
    const QStringList kept = safety_copies(folder);
    for (qsizetype i = KEEP_SAFETY; i < kept.size(); ++i) QFile::remove(kept[i]);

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

QString backup_failures_text(const BackupResult& result) {
    QStringList lines;
    for (const BackupFailure& f : result.failures)
        lines << QDir::toNativeSeparators(f.target) + QStringLiteral(" — ") + f.reason;
    return lines.join(QLatin1Char('\n'));
}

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
    try {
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
    } catch (...) {
        // A torn copy is as large as the database: on a nearly full disk it would fill it.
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

void _remove_leftovers(const QString& folder) {
    for (const QString& name : matching(folder, LEFTOVER)) QFile::remove(QDir(folder).filePath(name));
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
    const std::optional<QByteArray> made_from = file_state(source);
    // Recorded whatever becomes of the second folder: a copy missing there is made next time.
    const auto record = [&] {
        if (made_from) write_state(main_dir, {stem, *made_from, result.written});
    };
    _remove_leftovers(main_dir);

    const bool main_made = attempt(result, main_copy, [&] {
        result.written << copy_db(source, main_copy);
        _prune(main_dir);
    });

    const QString second_text = trim(second_dir);
    if (second_text.isEmpty()) {
        if (main_made) record();
        return result;
    }
    const QString second = QDir::cleanPath(second_text);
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
            result.written << copy_db(source, target);
            _prune(second);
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

namespace {

// The tables and columns the program reads: those of a database it makes itself.
const std::map<QString, std::vector<QString>>& program_columns() {
    static const std::map<QString, std::vector<QString>> columns = [] {
        QTemporaryDir dir;
        if (!dir.isValid()) throw FileError(QStringLiteral("не удалось создать временную папку"));
        const Storage fresh(dir.filePath(QStringLiteral("fresh.db")));
        std::map<QString, std::vector<QString>> out;
        Statement st = fresh.prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'");
        while (st.step()) out[st.text(0)] = fresh._columns(st.text(0));
        return out;
    }();
    return columns;
}

// Opens a copy of the file as the program opens its database (the schema and every upgrade
// step), then reads what a start reads; the reason it fails, or empty.
QString open_as_program(sqlite3* candidate) {
    QTemporaryDir dir;
    if (!dir.isValid()) throw FileError(QStringLiteral("не удалось создать временную папку"));
    const QString copy = dir.filePath(QStringLiteral("candidate.db"));
    {
        Connection out;
        open_db(out, copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        backup_all(out.db, candidate);
    }
    try {
        Storage s(copy);
        for (const auto& [table, wanted] : program_columns()) {
            const std::vector<QString> have = s._columns(table);
            for (const QString& column : wanted)
                if (std::find(have.begin(), have.end(), column) == have.end())
                    return QStringLiteral("no such column: %1.%2").arg(table, column);
        }
        s.settings();
        std::vector<long long> ids;
        {
            Statement st = s.prepare("SELECT id FROM orders");
            while (st.step()) ids.push_back(st.int64(0));
        }
        for (long long id : ids) s.load_order(id);
        s.items(true);
    } catch (const Error& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace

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
        {
            Statement st(c.db, "SELECT name FROM sqlite_master WHERE type='table'");
            while (st.step()) {
                const QString name = st.text(0);
                settings = settings || name == QStringLiteral("settings");
                orders = orders || name == QStringLiteral("orders");
            }
        }
        if (!settings || !orders) return QStringLiteral("это не база программы");
        // Two tables of those names are not yet the program's: the next start must open it.
        const QString unfit = open_as_program(c.db);
        return unfit.isEmpty() ? QString() : QStringLiteral("это не база программы (%1)").arg(unfit);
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
