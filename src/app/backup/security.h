#pragma once

// The encrypted backup file format (its key wrapped under the owner password, base/secrets.h).

#include "app/base/errors.h"
#include "app/base/secrets.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace malvek {

// The backup code's refusal: a lower-case Russian reason that the caller shows behind its own prefix.
class BackupError : public UserError {
public:
    using UserError::UserError;
};

// Long work on a copy was stopped by its caller (its progress answered false) before it ended.
class BackupStopped {};

// The operating system refused a file operation (missing file, no permission, full disk).
class FileError : public Error {
public:
    using Error::Error;
};

// ---- encrypted backup files -----------------------------------------------------------------

inline constexpr int HEADER_LEN = 76;
inline const QString ENC_SUFFIX = QStringLiteral(".mbak");

// Writes target (through its ".tmp" sibling, flushed to disk, then renamed) as an encrypted copy of plain.
void encrypt_file(const QString& plain, const QString& target, const QByteArray& key,
                  const QByteArray& header);
// Whether the file begins with MAGIC; any file-system failure gives false.
bool is_encrypted(const QString& path);
// Writes the database held by an encrypted copy to target. Refuses with BackupError:
// "файл не зашифрован", "неверный пароль владельца или файл повреждён" (the key header does not
// open) or "файл повреждён" (cut short, or the body does not decrypt); nothing is written to
// target until the body's tag has been verified.
void decrypt_file(const QString& path, const QString& password, const QString& target);
// The database held by an encrypted copy, in memory only; the same refusals as decrypt_file.
// `progress` hears the megabytes decrypted and the megabytes in all after each one; its false
// stops the decryption with BackupStopped.
QByteArray decrypt_bytes(const QString& path, const QString& password,
                         const std::function<bool(int done, int total)>& progress = {});
// Re-keys the copy with a new header; throws AuthError (file unchanged) when key does not open it.
void rewrap_file(const QString& path, const QByteArray& key, const QByteArray& header);

// ---- small file helpers shared with the backup code -------------------------------------------

// The path with its last extension replaced by ".tmp" (appended when there is none).
QString tmp_sibling(const QString& path);
// Flushes a closed file's contents from the system's cache to the device; throws FileError.
void flush_to_disk(const QString& path);
// Moves from over to, replacing an existing file in one step; throws FileError.
void rename_over(const QString& from, const QString& to);

}  // namespace malvek
