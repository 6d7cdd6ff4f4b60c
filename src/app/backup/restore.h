#pragma once

// Checking a copy of the database, putting it in place of the open one, and re-keying the
// encrypted copies after the owner password changes.

#include "app/backup/security.h"
#include "app/store/file_connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace malvek {

// What the working copies of the checks left behind in the folder, deleted: a killed check leaves
// one as large as its copy.
void remove_check_leftovers(const QString& folder);

// What a check of a copy found.
struct BackupCheck {
    // Empty when the copy can be restored, else a lower-case Russian reason for the user.
    QString reason{};
    // What SQLite or the store said, in their words, for the log; may be empty.
    QString detail{};
    // The check was stopped before it ended: it says nothing of the copy.
    bool stopped = false;
    // The reason is the disk's, not the copy's: no room for the check's working copy.
    bool no_room = false;
    bool ok() const { return reason.isEmpty() && !stopped; }
};

// How far a check has come (total 0 while that is not known); returning false stops it.
using CheckProgress = std::function<bool(int done, int total)>;

// A copy opened for the check and the restore by a connection of its own. A plain copy is read
// from its file (with its write-ahead log when one lies beside it), under a read held until the
// end, so that what is checked is what is restored; an encrypted one is decrypted into memory,
// never to disk. Used on one thread at a time.
class LoadedCopy {
public:
    // Throws BackupError: "файл не найден", "файл не читается", or a refusal of decrypt_bytes.
    // An encrypted copy beyond MAX_DECRYPTED_BYTES, or one memory cannot hold, is refused too.
    // `progress` hears an encrypted copy's decryption; its false stops it with BackupStopped.
    static LoadedCopy load(const QString& path, const QString& password = QString(),
                           const CheckProgress& progress = {});
    LoadedCopy(LoadedCopy&& other) noexcept;
    LoadedCopy& operator=(LoadedCopy&& other) noexcept;
    LoadedCopy(const LoadedCopy&) = delete;
    ~LoadedCopy();

    // Whether the copy is a sound database of the program: SQLite's integrity check, the tables
    // and columns the program reads, no triggers or views it does not make, and a working copy
    // of it opened as the program opens its database, its settings and every order read, and
    // every text, sum and quantity within what the pages show and compute (copy_values.h).
    // A plain copy's working copy is the file check_file(work_dir), deleted after the check; an
    // encrypted one's lives in memory. An empty work_dir is the system's temporary folder.
    // `progress` is asked at every step and within each long one, so that its false stops the
    // check within a moment, whatever it is doing (the result's `stopped`).
    BackupCheck check(const CheckProgress& progress = {}, const QString& work_dir = QString()) const;
    // The working copy's file in the folder (a killed check leaves it, and the journal beside it).
    static QString check_file(const QString& work_dir);
    const FileConnection& connection() const { return *db_; }
    const QString& path() const { return path_; }

private:
    LoadedCopy() = default;
    QByteArray image_;  // an encrypted copy's database; empty for a plain one
    std::optional<FileConnection> db_;
    QString path_;
    QStringList made_;  // the files beside the copy that SQLite may make, none there before
};

// The largest encrypted copy a restore decrypts: it and its checked working copy are held in memory.
inline constexpr qint64 MAX_DECRYPTED_BYTES = 2LL << 30;

// The check of a file: its reason, empty when it can be restored. Never throws for a bad file.
QString check_backup(const QString& path);
BackupCheck check_backup(const QString& path, const CheckProgress& progress);

struct RestoreResult {
    QString safety_copy{};
    // This computer's settings that were empty and that the copy filled, for the user:
    // "what it is: value" lines.
    QStringList taken_from_copy{};
    // This computer's settings could not be written back after the copy was put in place.
    QString local_settings_failed{};
    // Settings of the copy the program could not use, set back to their defaults (their titles).
    QStringList settings_reset{};
};

// How far putting a copy back has come: pages written of the safety copy and of the copy together.
using PutBackProgress = std::function<void(int done, int total)>;

// Re-keys the encrypted copies of the folder with the new header; returns how many succeeded.
int rewrap_folder(const QString& folder_text, const std::optional<CryptoPair>& crypto);

}  // namespace malvek
