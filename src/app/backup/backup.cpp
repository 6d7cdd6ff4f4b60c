#include "app/backup/backup.h"

#include "app/base/platform.h"
#include "app/base/text.h"
#include "app/base/whole_file.h"
#include "app/store/second_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace malvek {

namespace {

// A daily copy's name; ASCII digits only, so nothing the program did not write is ever pruned.
const QRegularExpression NAME(QStringLiteral("\\Adata-([0-9]{4}-[0-9]{2}-[0-9]{2})\\.(db|mbak)\\z"));

const QRegularExpression SAFETY(QStringLiteral("\\Abefore-restore-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}\\.db\\z"));

// The temporary files of copies and of a restore, with the journals SQLite may add to them, and
// those of the small files written beside the copies.
const QRegularExpression LEFTOVER(QStringLiteral(
    "\\A((data-[0-9]{4}-[0-9]{2}-[0-9]{2}|before-restore-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}|restore-decrypted)"
    "\\.tmp(-journal|-wal|-shm)?|\\.~[0-9a-fA-F]{12}\\.tmp)\\z"));

// Beside the daily copies: what the last of them was made from, and which copies it wrote.
const QString STATE = QStringLiteral("last-copy.txt");

// Beside the daily copies of a folder: the order in which they were made, when, and what each holds,
// one line each ("name<TAB>order<TAB>time<TAB>mark"; an earlier version wrote no mark). A copy's
// name carries the day the clock said, which a clock set back makes the oldest; the order is what
// makes the newest copy the newest, and the mark finds a copy again under another name.
const QString MADE = QStringLiteral("copies-made.txt");

void make_dir(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        throw FileError(QStringLiteral("не удалось создать папку «%1»").arg(QDir::toNativeSeparators(folder)));
    }
}

// The first answer of SQLite's full check of the file: empty when it says "ok". A file SQLite
// cannot read as a database fails the check; any other failure is no answer and is thrown.
QString integrity_check(const QString& path) {
    try {
        return FileConnection(path, FileConnection::Access::ReadOnly).integrity_check();
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::Damaged) return e.text();
        throw;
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
    const QByteArray text =
        (QStringList{state.stem, QString::fromLatin1(state.made_from)} + state.written).join(QLatin1Char('\n')).toUtf8();
    try {
        write_whole_bytes(QDir(folder).filePath(STATE), text);
    } catch (const Error&) {
    }
}

struct Made {
    qint64 order = 0;  // 0: the folder has no record of the copy
    QDateTime when;
    QByteArray mark;  // content_mark of the copy when recorded; empty in an earlier version's record
};

// What a copy holds, in short: its size, the time it was written, and a hash of its first and last
// pages (an encrypted copy's start is its own random nonce). Two copies of one day may differ only
// in pages between, but never in the time they were written, which a rename, or a copy in the
// file manager, keeps. Empty when unreadable. Each file is read once a run while it stays so.
QByteArray content_mark(const QString& path) {
    struct Seen {
        qint64 size;
        QDateTime time;
        QByteArray mark;
    };
    static std::mutex m;
    static std::map<QString, Seen> seen;
    const QFileInfo info(path);
    const qint64 size = info.size();
    const QDateTime time = info.lastModified();
    {
        const std::lock_guard lock(m);
        if (const auto it = seen.find(path); it != seen.end() && it->second.size == size && it->second.time == time)
            return it->second.mark;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    constexpr qint64 SPAN = 16 * 1024;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(size) + ' ' + QByteArray::number(time.toMSecsSinceEpoch()));
    hash.addData(f.read(SPAN));
    if (size > SPAN && f.seek(std::max(SPAN, size - SPAN))) hash.addData(f.read(SPAN));
    const QByteArray mark = hash.result().toHex().left(32);
    const std::lock_guard lock(m);
    seen[path] = {size, time, mark};
    return mark;
}

std::map<QString, Made> read_made(const QString& folder) {
    std::map<QString, Made> made;
    QFile f(QDir(folder).filePath(MADE));
    if (!f.open(QIODevice::ReadOnly)) return made;
    for (const QString& line : QString::fromUtf8(f.read(1 << 20)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if ((parts.size() != 3 && parts.size() != 4) || !NAME.match(parts[0]).hasMatch()) continue;
        bool ok = false;
        const qint64 order = parts[1].toLongLong(&ok);
        const QDateTime when = QDateTime::fromString(parts[2], Qt::ISODateWithMs);
        if (ok && order > 0 && when.isValid()) made[parts[0]] = {order, when, parts.value(3).toLatin1()};
    }
    return made;
}

// The record of what the file at `name` holds, when the folder has one under another name: a
// copy renamed or copied by hand is as new as the copy it was.
std::optional<Made> found_by_content(const QString& folder, const QString& name, const std::map<QString, Made>& made) {
    bool any_mark = false;
    for (const auto& entry : made) any_mark = any_mark || !entry.second.mark.isEmpty();
    if (!any_mark) return std::nullopt;
    const QByteArray mark = content_mark(QDir(folder).filePath(name));
    if (mark.isEmpty()) return std::nullopt;
    std::optional<Made> found;
    for (const auto& [n, m] : made)
        if (m.mark == mark && (!found || m.order > found->order)) found = m;
    return found;
}

struct Aged {
    QString name;
    Made made;
};

// The daily copies of a folder, newest first: recorded ones by the order they were made in, a copy
// under a name the record does not hold by the record of what it holds; those of an earlier
// version, after them, by their files' time; a tie by name, so that one day's ".mbak" comes
// before its ".db".
std::vector<Aged> aged_copies(const QString& folder) {
    const std::map<QString, Made> made = read_made(folder);
    std::vector<Aged> copies;
    for (const QString& name : matching(folder, NAME)) {
        if (const auto it = made.find(name); it != made.end()) {
            copies.push_back({name, it->second});
        } else if (const std::optional<Made> same = found_by_content(folder, name, made)) {
            copies.push_back({name, *same});
        } else {
            copies.push_back({name, Made{0, QFileInfo(QDir(folder).filePath(name)).lastModified(), {}}});
        }
    }
    std::stable_sort(copies.begin(), copies.end(), [](const Aged& a, const Aged& b) {
        if (a.made.order != b.made.order) return a.made.order > b.made.order;
        return a.made.when > b.made.when;
    });
    return copies;
}

// Records `name` as the folder's newest copy, made at `when`, with what it holds. A copy the record
// finds again by its content under a new name keeps its place under that name; the records of
// copies gone go. False when the record could not be written.
bool record_made(const QString& folder, const QString& name, const QDateTime& when) {
    std::map<QString, Made> made = read_made(folder);
    const QDir dir(folder);
    qint64 top = 0;
    for (const auto& entry : made) top = std::max(top, entry.second.order);
    made[name] = {top + 1, when, content_mark(dir.filePath(name))};
    std::map<QString, Made> kept;
    for (const auto& [n, m] : made) {
        if (n == name || QFileInfo::exists(dir.filePath(n))) {
            kept[n] = m;
            // A record of an earlier version learns what its copy holds.
            if (kept[n].mark.isEmpty()) kept[n].mark = content_mark(dir.filePath(n));
        }
    }
    for (const QString& n : matching(folder, NAME)) {
        if (kept.count(n)) continue;
        if (const std::optional<Made> same = found_by_content(folder, n, made)) kept[n] = *same;
    }
    QByteArray text;
    for (const auto& [n, m] : kept) {
        text += (n + QLatin1Char('\t') + QString::number(m.order) + QLatin1Char('\t') +
                 m.when.toUTC().toString(Qt::ISODateWithMs) + QLatin1Char('\t') + QString::fromLatin1(m.mark) +
                 QLatin1Char('\n'))
                    .toUtf8();
    }
    try {
        write_whole_bytes(dir.filePath(MADE), text);
        return true;
    } catch (const Error&) {
        return false;
    }
}

// After a copy was made into the folder: its record, then the pruning, which never takes it. A
// copy left unrecorded would count as an earlier version's: the pruning waits for the next copy.
void after_copy(const QString& folder, const QString& path, const QDateTime& now) {
    if (record_made(folder, QFileInfo(path).fileName(), now)) _prune(folder, KEEP, path);
}

// The clock against the newest copy of each folder.
std::optional<ClockBehind> clock_against(const QStringList& folders, const QDateTime& now) {
    std::optional<QDateTime> newest;
    for (const QString& folder : folders) {
        const std::vector<Aged> copies = aged_copies(folder);
        if (copies.empty() || !copies.front().made.when.isValid()) continue;
        if (!newest || copies.front().made.when > *newest) newest = copies.front().made.when;
    }
    if (newest && now.secsTo(*newest) > CLOCK_SLACK_SECONDS) return ClockBehind{now, *newest};
    return std::nullopt;
}

// The folders whose copies the clock is held against: the main one, and the second one when named.
QStringList copy_folders(const QString& db_path, const QString& second_dir) {
    QStringList folders{backup_dir(db_path)};
    if (const QString second = trim(second_dir); !second.isEmpty()) folders << QDir::cleanPath(second);
    return folders;
}

std::mutex& clock_mutex() {
    static std::mutex m;
    return m;
}

std::function<QDateTime()>& clock_fn() {
    static std::function<QDateTime()> clock;
    return clock;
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
        // SQLite only says it could not open the copy's file; a folder that takes no new file says why.
        const bool closed = e.kind() == DbError::Kind::NoAccess &&
                            probe_write(sibling_temp_path(target), 0) == WriteProbe::Denied;
        result.failures.push_back(
            {target, closed ? QStringLiteral("папка копий стала доступна только для чтения") : e.reason(), e.text()});
    }
    return false;
}

// A whole copy of the source at target's ".tmp" sibling, on the device; its path. What the source's
// header said at the moment the copy holds goes to copied_from when given. Nothing is left when it
// fails.
QString write_tmp(const FileConnection& source, const QString& target, const std::function<void(int, int)>& told = {},
                  std::optional<QByteArray>* copied_from = nullptr) {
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
            const FileConnection out(tmp, FileConnection::Access::Create);
            // The temporary file is thrown away whenever a copy fails, so it needs no journal; one
            // flush at the end is much quicker than SQLite's own syncs.
            out.run("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
            // The program goes on saving meanwhile: short steps.
            const std::optional<QByteArray> copied = out.copy_stepped(source, told);
            if (copied_from) *copied_from = copied;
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
// Whether target was written; copied_from as write_tmp sets it.
bool copy_checked(BackupResult& result, const FileConnection& source, const QString& target, const QString& damaged,
                  std::optional<QByteArray>* copied_from = nullptr) {
    const QString tmp = write_tmp(source, target, {}, copied_from);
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

QString clock_behind_text(const ClockBehind& clock) {
    const QString format = QStringLiteral("dd.MM.yyyy HH:mm");
    return QStringLiteral("Часы компьютера отстают: на них %1, а последняя копия базы сделана %2. Поставьте верные "
                          "дату и время; если часы сбиваются после каждого выключения компьютера, замените батарейку "
                          "на его плате. Копии базы целы.")
        .arg(clock.now.toLocalTime().toString(format), clock.newest.toLocalTime().toString(format));
}

void set_copies_clock(std::function<QDateTime()> clock) {
    const std::lock_guard lock(clock_mutex());
    clock_fn() = std::move(clock);
}

QDateTime copies_now() {
    const std::lock_guard lock(clock_mutex());
    return clock_fn() ? clock_fn()() : QDateTime::currentDateTime();
}

QString backup_dir(const QString& db_path) {
    return QFileInfo(db_path).absoluteDir().filePath(QStringLiteral("backup"));
}

QString copy_db(const FileConnection& source, const QString& target, const std::function<void(int, int)>& told) {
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
    for (const Aged& copy : aged_copies(folder)) paths << QDir(folder).filePath(copy.name);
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

void remove_copy_leftovers(const QString& folder) {
    for (const QString& name : matching(folder, LEFTOVER)) QFile::remove(QDir(folder).filePath(name));
}

void _prune(const QString& folder, int keep, const QString& made) {
    const QStringList all = list_backups(folder);
    const QString spared = made.isEmpty() ? QString() : QFileInfo(made).fileName();
    for (qsizetype i = std::max(keep, 0); i < all.size(); ++i)
        if (QFileInfo(all[i]).fileName() != spared) QFile::remove(all[i]);
}

BackupResult make_backup(const FileConnection& source, const QString& db_path, const QString& second_dir,
                         std::optional<QDate> day, const std::optional<CryptoPair>& crypto) {
    const std::lock_guard one_at_a_time(copies_mutex());
    BackupResult result;
    const QDateTime now = copies_now();
    const QString stem = QStringLiteral("data-") + day.value_or(now.date()).toString(Qt::ISODate);
    const QString main_dir = backup_dir(db_path);
    result.clock_behind = clock_against(copy_folders(db_path, second_dir), now);
    const QString main_copy = QDir(main_dir).filePath(stem + QStringLiteral(".db"));
    // A save made during the copy starts it again: the copy holds the file as the copy's end found it.
    std::optional<QByteArray> made_from = source.header_state();
    // Recorded whatever becomes of the second folder: a copy missing there is made next time.
    const auto record = [&] {
        if (made_from) write_state(main_dir, {stem, *made_from, result.written});
    };
    remove_copy_leftovers(main_dir);

    bool main_made = false;
    result.main_failed = !attempt(result, main_copy, [&] {
        std::optional<QByteArray> copied;
        main_made = copy_checked(result, source, main_copy, QDir(main_dir).filePath(damaged_name(stem)), &copied);
        if (copied) made_from = copied;
        if (main_made) after_copy(main_dir, main_copy, now);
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
    remove_copy_leftovers(second);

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
            after_copy(second, target, now);
        });
    } else {
        const QString target = QDir(second).filePath(stem + QStringLiteral(".db"));
        if (main_made && QFileInfo(second).isDir() && same_folder(second, main_dir)) {
            record();
            return result;
        }
        attempt(result, target, [&] {
            if (copy_checked(result, source, target, QDir(second).filePath(damaged_name(stem)))) after_copy(second, target, now);
        });
    }
    if (main_made) record();
    return result;
}

BackupResult make_backup_if_changed(const FileConnection& source, const QString& db_path, const QString& second_dir,
                                    const std::optional<CryptoPair>& crypto) {
    const QDateTime clock = copies_now();
    const QDate day = clock.date();
    const QString stem = QStringLiteral("data-") + day.toString(Qt::ISODate);
    const QString main_dir = backup_dir(db_path);
    QStringList due{QDir(main_dir).filePath(stem + QStringLiteral(".db"))};
    if (const QString second = trim(second_dir); !second.isEmpty())
        due << QDir(QDir::cleanPath(second)).filePath(stem + (crypto ? ENC_SUFFIX : QStringLiteral(".db")));
    const std::optional<CopyState> last = read_state(main_dir);
    const std::optional<QByteArray> now = source.header_state();
    const bool unchanged = last && now && last->stem == stem && last->made_from == *now &&
                           std::all_of(due.begin(), due.end(), [&](const QString& path) {
                               return last->written.contains(path) && QFileInfo::exists(path);
                           });
    if (unchanged) {
        BackupResult none;
        none.clock_behind = clock_against(copy_folders(db_path, second_dir), clock);
        return none;
    }
    return make_backup(source, db_path, second_dir, day, crypto);
}

BackupResult backup_if_needed(const FileConnection& source, const QString& db_path, const QString& second_dir,
                              std::optional<QDate> day, const std::optional<CryptoPair>& crypto) {
    const QDateTime now = copies_now();
    const QDate d = day.value_or(now.date());
    const QString main_copy =
        QDir(backup_dir(db_path)).filePath(QStringLiteral("data-") + d.toString(Qt::ISODate) + QStringLiteral(".db"));
    if (QFileInfo::exists(main_copy)) {
        // Nothing to write; a clock set back is told all the same, before the closing copy takes that day's name.
        BackupResult none;
        none.clock_behind = clock_against(copy_folders(db_path, second_dir), now);
        return none;
    }
    return make_backup(source, db_path, second_dir, d, crypto);
}

}  // namespace malvek
