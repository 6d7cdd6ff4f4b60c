#pragma once

// Dated copies of the database file, checking a copy, restoring it into the open database,
// and re-keying the encrypted copies after the owner password changes.

#include "app/backup/security.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

struct sqlite3;

namespace malvek {

// Daily copies kept in each folder.
inline constexpr int KEEP = 30;
// Safety copies ("before-restore-…") kept in the main folder: each is a whole database.
inline constexpr int KEEP_SAFETY = 5;

// A copy that could not be made: its intended path and why.
struct BackupFailure {
    QString target{};
    QString reason{};
};

// What one call wrote, in order (the main copy first), and which copies failed.
struct BackupResult {
    QStringList written{};
    std::vector<BackupFailure> failures{};
    bool ok() const { return failures.empty(); }
};

// The failures for the user, one line each: the copy's path, a dash, why.
QString backup_failures_text(const BackupResult& result);

// The folder "backup" beside the database file; creates nothing.
QString backup_dir(const QString& db_path);
// A whole copy of the source connection's database at target, through its ".tmp" sibling.
// Throws FileError or DbError.
QString copy_db(sqlite3* source, const QString& target);
// Daily copies ("data-YYYY-MM-DD.db" / ".mbak") in the folder, newest first; empty for a missing folder.
QStringList list_backups(const QString& folder);
// Deletes the daily copies beyond the newest `keep`; one that cannot be deleted is skipped.
void _prune(const QString& folder, int keep = KEEP);
// The safety copies a restore left in the folder, newest first.
QStringList safety_copies(const QString& folder);
// Deletes what killed copies left in the folder: their temporary files, which are whole
// databases (a decrypted one among them) and are never copies themselves.
void _remove_leftovers(const QString& folder);

// The day's copies: plain beside the database, and in the second folder when one is named
// (encrypted while crypto is given). File-system and database failures are not raised: they
// leave the path out of `written` and are listed in `failures`.
BackupResult make_backup(sqlite3* source, const QString& db_path, const QString& second_dir = QString(),
                         std::optional<QDate> day = std::nullopt,
                         const std::optional<CryptoPair>& crypto = std::nullopt);
// make_backup, unless the database file has not changed since the last copy of the day and
// every copy it would write is still there (then nothing is written). What the last copy was
// made from is kept beside it, so this holds across runs of the program.
BackupResult make_backup_if_changed(sqlite3* source, const QString& db_path, const QString& second_dir = QString(),
                                    const std::optional<CryptoPair>& crypto = std::nullopt);
// make_backup, unless the day's main copy already exists (then nothing is written).
BackupResult backup_if_needed(sqlite3* source, const QString& db_path, const QString& second_dir = QString(),
                              std::optional<QDate> day = std::nullopt,
                              const std::optional<CryptoPair>& crypto = std::nullopt);

// Empty when the file is a sound database of the program, else a lower-case reason. Never throws
// for a bad file. Beyond SQLite's own check, a temporary copy of it is opened as the program
// opens its database, and its settings and orders are read: a file that passes starts.
QString check_backup(const QString& path);
// Saves the open database as "before-restore-<date_time>.db" in the main backup folder (keeping
// the newest KEEP_SAFETY of them), then copies
// the source (decrypted with the password when it is an encrypted copy) into the destination
// connection. Statements of that connection that are mid-step are reset first. Returns the safety
// copy's path. Throws BackupError with the reason, FileError or DbError.
QString restore(sqlite3* dest, const QString& db_path, const QString& source,
                const QString& password = QString());
// Re-keys the encrypted copies of the folder with the new header; returns how many succeeded.
int rewrap_folder(const QString& folder_text, const std::optional<CryptoPair>& crypto);

}  // namespace malvek
