#pragma once

// Dated copies of the database file, checking a copy, restoring it into the open database,
// and re-keying the encrypted copies after the owner password changes.

#include "app/backup/security.h"
#include "app/store/file_connection.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace malvek {

// Daily copies kept in each folder.
inline constexpr int KEEP = 30;
// Safety copies ("before-restore-…") kept in the main folder: each is a whole database.
inline constexpr int KEEP_SAFETY = 5;

// A copy that could not be made: its intended path and why.
struct BackupFailure {
    QString target{};
    QString reason{};  // for the user
    QString detail{};  // in SQLite's words where it said more, for the log
};

// The computer's clock read earlier than the newest daily copy was made.
struct ClockBehind {
    QDateTime now;     // what the clock said
    QDateTime newest;  // when the newest copy was made
};
// Behind by less than this is no clock set back: the clock's own small corrections.
inline constexpr int CLOCK_SLACK_SECONDS = 10 * 60;

// What one call wrote, in order (the main copy first), and which copies failed.
struct BackupResult {
    QStringList written{};
    std::vector<BackupFailure> failures{};
    // The database failed SQLite's full check (the one a restore applies): the day's copy was set beside the daily copies
    // under this name, replaced none of them and went to no second folder. Empty when it passed.
    QString damaged{};
    // The check's first answer, in SQLite's words, for the log.
    QString damage{};
    // The main copy beside the database failed: otherwise every failure is the second folder's.
    bool main_failed = false;
    // Set when the clock is behind the newest copy of the folders, whatever was written.
    std::optional<ClockBehind> clock_behind{};
    bool ok() const { return failures.empty() && damaged.isEmpty(); }
};

// The failures for the user, one line each: the copy's path, a dash, why.
QString backup_failures_text(const BackupResult& result);
// What the user is told of a clock behind the copies.
QString clock_behind_text(const ClockBehind& clock);

// The clock the copies read: the computer's, or the one a test sets (none: the computer's again).
void set_copies_clock(std::function<QDateTime()> clock);
QDateTime copies_now();

// The folder "backup" beside the database file; creates nothing.
QString backup_dir(const QString& db_path);
// A whole copy of the source connection's database at target, through its ".tmp" sibling;
// `told` hears the pages copied and the pages in all as it goes. Throws FileError or DbError.
QString copy_db(const FileConnection& source, const QString& target, const std::function<void(int done, int total)>& told = {});
// Daily copies ("data-YYYY-MM-DD.db" / ".mbak") in the folder, newest first; empty for a missing folder.
// A copy is as new as its content: the folder records the order in which its copies were made
// (`copies-made.txt`), whatever the clock said, and what each holds, so a copy renamed or copied by
// hand is as new as the recorded copy it holds; a copy it knows nothing of (an earlier version's) is
// older than every recorded one and as new as its file's time among the others.
QStringList list_backups(const QString& folder);
// Deletes the daily copies beyond the newest `keep`, never `made` (the copy just written); one that
// cannot be deleted is skipped.
void _prune(const QString& folder, int keep = KEEP, const QString& made = QString());
// The safety copies a restore left in the folder, newest first.
QStringList safety_copies(const QString& folder);
// The newest plain daily copy of the folder that passes SQLite's full check; empty when none does.
QString last_good_copy(const QString& folder);
// The copies a damaged or unopened database can be put back from.
struct CopiesToPutBack {
    QString folder;
    QString last_good;     // the newest daily copy that passes the check, or empty
    QString last_safety;   // the newest safety copy of a restore, or empty
    bool any_copy = false;  // the folder holds daily copies at all
};
// Found now: `last_good` when the caller already knows it, else every daily copy is checked
// (seconds for many large ones: off the window's thread).
CopiesToPutBack copies_to_put_back(const QString& db_path, const std::optional<QString>& last_good = std::nullopt);
// Deletes what killed copies left in the folder: their temporary files, which are whole
// databases (a decrypted one among them) and are never copies themselves.
void remove_copy_leftovers(const QString& folder);

// The day's copies: plain beside the database, and in the second folder when one is named
// (encrypted while crypto is given), unless that folder is missing or lies on another disk than
// when the setting was saved (see second_folder.h). A copy that fails SQLite's full check
// replaces nothing (see BackupResult::damaged). File-system and database failures are not
// raised: they leave the path out of `written` and are listed in `failures`.
BackupResult make_backup(const FileConnection& source, const QString& db_path, const QString& second_dir = QString(),
                         std::optional<QDate> day = std::nullopt,
                         const std::optional<CryptoPair>& crypto = std::nullopt);
// make_backup, unless the database file has not changed since the last copy of the day and
// every copy it would write is still there (then nothing is written). What the last copy was
// made from is kept beside it, so this holds across runs of the program.
BackupResult make_backup_if_changed(const FileConnection& source, const QString& db_path, const QString& second_dir = QString(),
                                    const std::optional<CryptoPair>& crypto = std::nullopt);
// make_backup, unless the day's main copy already exists (then nothing is written).
BackupResult backup_if_needed(const FileConnection& source, const QString& db_path, const QString& second_dir = QString(),
                              std::optional<QDate> day = std::nullopt,
                              const std::optional<CryptoPair>& crypto = std::nullopt);

}  // namespace malvek

#include "app/backup/restore.h"
