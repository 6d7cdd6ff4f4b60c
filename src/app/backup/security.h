#pragma once

// Owner password and recovery code, key wrapping and the encrypted backup file format.

#include "app/base/errors.h"
#include "app/store/storage_base.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace malvek {

// The backup code's refusal: a lower-case Russian reason that the caller shows behind its own prefix.
class BackupError : public UserError {
public:
    using UserError::UserError;
};

// The cipher's authentication check failed: a wrong key or password, or changed bytes.
class AuthError : public Error {
public:
    using Error::Error;
};

// The operating system refused a file operation (missing file, no permission, full disk).
class FileError : public Error {
public:
    using Error::Error;
};

// ---- password form and recovery code -------------------------------------------------------

// PBKDF2-HMAC-SHA256 iteration count of every key derivation in the program.
inline constexpr int ITERATIONS = 600000;
// A stored form asking for more than this is treated as damaged, so a bad row cannot hang the program.
inline constexpr long long MAX_ITERATIONS = 10LL * ITERATIONS;
// The symbols of a recovery code: no I, O, 0 or 1.
inline constexpr char ALPHABET[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// 32-byte PBKDF2-HMAC-SHA256 of the text's UTF-8 bytes.
QByteArray pbkdf2_sha256(const QByteArray& secret, const QByteArray& salt, int iterations);

// "pbkdf2$600000$<salt hex>$<hash hex>"; a fresh random salt unless a non-empty one is given.
QString hash_secret(const QString& text, const QByteArray& salt = {});
// True when text is the secret of the stored form; false for a missing or malformed form.
bool verify_secret(const QString& text, const std::optional<QString>& stored);
// A fresh code shown as "XXXX-XXXX-XXXX".
QString new_recovery_code();
// A typed recovery code reduced to its upper-cased letters and digits.
QString _clean_code(const QString& text);

// ---- encrypted backup files -----------------------------------------------------------------

// 16-byte signature of an encrypted copy, also the associated data of the key wrap.
inline const QByteArray MAGIC = QByteArrayLiteral("MALVEK-BACKUP-1\n");
inline constexpr int HEADER_LEN = 76;
inline const QString ENC_SUFFIX = QStringLiteral(".mbak");

QByteArray random_bytes(int n);

// Key-encryption key: PBKDF2 of the password with the header's salt.
QByteArray _kek(const QString& password, const QByteArray& salt);
// salt(16) + nonce(12) + AES-256-GCM(key) with its tag; 76 bytes for a 32-byte key.
QByteArray wrap_key(const QByteArray& key, const QString& password);
// Throws AuthError when the password is wrong or the header was changed or cut.
QByteArray unwrap_key(const QByteArray& header, const QString& password);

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
QByteArray decrypt_bytes(const QString& path, const QString& password);
// Re-keys the copy with a new header; throws AuthError (file unchanged) when key does not open it.
void rewrap_file(const QString& path, const QByteArray& key, const QByteArray& header);

// (backup key, key header) while an owner password is set.
using CryptoPair = std::pair<QByteArray, QByteArray>;

// ---- owner security of the store ------------------------------------------------------------

// The store's owner operations. Their state is four service rows of the settings table, which
// exist together while a password is set: _owner, _owner_recovery (stored forms), _bk (the
// backup key in hex) and _bkhdr (its key header in hex).
class OwnerMixin : public virtual StorageBase {
public:
    // The raw text of a settings row, or no value when there is none.
    std::optional<QString> _sec_get(const QString& key) const;
    // One transaction: no value deletes the row, a text replaces it.
    void _sec_set(const std::vector<std::pair<QString, std::optional<QString>>>& values);

    bool owner_password_set() const;
    // The password exactly as typed, or the recovery code in any case, with or without dashes.
    bool check_owner(const QString& text) const;
    // Sets or changes the password (the backup key is kept); returns the new recovery code.
    QString set_owner_password(const QString& new_password);
    // Deletes the password, the recovery code and the backup key.
    void remove_owner_password();
    // The backup key (32 bytes) and its header (76 bytes) while a password is set.
    std::optional<CryptoPair> backup_crypto() const;

protected:
    OwnerMixin() = default;
};

// owner_password_set on a connection of its own (the window's first look, before the store opens).
bool owner_password_in(sqlite3* db);

// ---- small file helpers shared with the backup code -------------------------------------------

// The path with its last extension replaced by ".tmp" (appended when there is none).
QString tmp_sibling(const QString& path);
// Flushes a closed file's contents from the system's cache to the device; throws FileError.
void flush_to_disk(const QString& path);
// Moves from over to, replacing an existing file in one step; throws FileError.
void rename_over(const QString& from, const QString& to);

}  // namespace malvek
