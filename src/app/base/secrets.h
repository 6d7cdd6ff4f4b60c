#pragma once

// The program's secrets: the stored form of the owner password and its recovery code, random
// bytes, and the backup key wrapped under a password (AES-256-GCM over a key from PBKDF2).

#include "app/base/errors.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

struct evp_cipher_ctx_st;

namespace malvek {

// The cipher's authentication check failed: a wrong key or password, or changed bytes.
class AuthError : public Error {
public:
    using Error::Error;
};

inline constexpr int SALT_LEN = 16;
inline constexpr int NONCE_LEN = 12;
inline constexpr int TAG_LEN = 16;
inline constexpr int KEY_LEN = 32;

// ---- password form and recovery code -------------------------------------------------------

// PBKDF2-HMAC-SHA256 iteration count of every key derivation in the program.
inline constexpr int ITERATIONS = 600000;
// A stored form asking for more than this is treated as damaged, so a bad row cannot hang the program.
inline constexpr long long MAX_ITERATIONS = 10LL * ITERATIONS;
// The symbols of a recovery code: no I, O, 0 or 1.
inline constexpr char ALPHABET[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

QByteArray random_bytes(int n);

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

// Hex text: pairs of digits, ASCII blanks allowed between pairs, nothing else; none otherwise.
std::optional<QByteArray> hex_bytes(const QString& s);

// ---- the wrapped backup key -------------------------------------------------------------------

// 16-byte signature of an encrypted copy, also the associated data of the key wrap.
inline const QByteArray MAGIC = QByteArrayLiteral("MALVEK-BACKUP-1\n");

// (backup key, key header) while an owner password is set.
using CryptoPair = std::pair<QByteArray, QByteArray>;

// Key-encryption key: PBKDF2 of the password with the header's salt.
QByteArray _kek(const QString& password, const QByteArray& salt);
// salt(16) + nonce(12) + AES-256-GCM(key) with its tag; 76 bytes for a 32-byte key.
QByteArray wrap_key(const QByteArray& key, const QString& password);
// Throws AuthError when the password is wrong or the header was changed or cut.
QByteArray unwrap_key(const QByteArray& header, const QString& password);

// AES-256-GCM over a stream: associated data first, then any number of updates.
class Gcm {
public:
    // AuthError when the cipher does not take the key or the nonce.
    Gcm(bool encrypt, const QByteArray& key, const QByteArray& nonce, const QByteArray& aad);
    ~Gcm();
    Gcm(const Gcm&) = delete;
    Gcm& operator=(const Gcm&) = delete;

    // GCM is a stream mode: out receives exactly n bytes.
    void update(const char* in, int n, char* out);
    QByteArray finish_encrypt();
    bool finish_decrypt(QByteArray tag);

private:
    struct Free {
        void operator()(evp_cipher_ctx_st* ctx) const;
    };
    std::unique_ptr<evp_cipher_ctx_st, Free> ctx_;
    bool encrypt_;
};

}  // namespace malvek
