/*
 * Turns passwords into stored forms and checks them, makes recovery codes, and seals a key under a
 * password. Both uses of a password go through pbkdf2_sha256: hash_secret writes its round count
 * and salt into the text that verify_secret later takes apart, while wrap_key and unwrap_key
 * derive an AES-256-GCM key through _kek with a fixed count. A Gcm object serves one message in
 * one direction: construct it, call update, then finish once with the call that matches the
 * direction. Malformed stored forms give false, whereas a header that does not open throws
 * AuthError.
 */
#include "app/base/secrets.h"
#include "app/base/secret_rounds.h"

#include <QList>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>

namespace malvek {

namespace {

const unsigned char* bytes(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }

bool is_hex_digit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool is_ascii_space(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Blanks may stand between pairs of digits but not inside one: "0a 1F" gives two bytes, "0 a"
// gives none. Empty text gives an empty array. The check comes first because QByteArray::fromHex
// skips characters it does not know instead of refusing them.
std::optional<QByteArray> from_hex_text(const QString& s) {
    QByteArray hex;
    for (qsizetype i = 0; i < s.size();) {
        if (is_ascii_space(s[i].unicode())) {
            ++i;
            continue;
        }
        if (i + 1 >= s.size() || !is_hex_digit(s[i].unicode()) || !is_hex_digit(s[i + 1].unicode())) {
            return std::nullopt;
        }
        hex += char(s[i].unicode());
        hex += char(s[i + 1].unicode());
        i += 2;
    }
    return QByteArray::fromHex(hex);
}

// A decimal integer: blanks around, a sign, decimal digits of
// any script, single underscores between digits. Values beyond `limit` give limit + 1.
std::optional<long long> int_field(const QString& text, long long limit) {
    // Whole code points are needed because some scripts have their digits outside the 16-bit
    // range, where a QChar holds only half of one.
    const QList<uint> cps = text.trimmed().toUcs4();
    qsizetype i = 0;
    bool negative = false;
    if (i < cps.size() && (cps[i] == '+' || cps[i] == '-')) negative = cps[i++] == '-';
    long long value = 0;
    bool any = false;
    bool after_underscore = false;
    for (; i < cps.size(); ++i) {
        const uint c = cps[i];
        if (c == '_') {
            // An underscore needs a digit on both sides: "1_000" reads as 1000, while "_1", "1__0"
            // and "1_" give none, the last through the check after the loop.
            if (!any || after_underscore) return std::nullopt;
            after_underscore = true;
            continue;
        }
        if (QChar::category(c) != QChar::Number_DecimalDigit) return std::nullopt;
        // Capped at every digit, so that long text cannot overflow. With a limit of 100, "1234"
        // goes 1, 12, 101, 101 and so ends just above the limit, where the caller can tell that it
        // was too large.
        value = std::min(value * 10 + QChar::digitValue(c), limit + 1);
        any = true;
        after_underscore = false;
    }
    if (!any || after_underscore) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

// EVP_CIPHER_CTX_free also wipes the key material held in the context.
void Gcm::Free::operator()(evp_cipher_ctx_st* ctx) const { EVP_CIPHER_CTX_free(ctx); }

Gcm::Gcm(bool encrypt, const QByteArray& key, const QByteArray& nonce, const QByteArray& aad)
    : ctx_(EVP_CIPHER_CTX_new()), encrypt_(encrypt) {
    int len = 0;
    const int enc = encrypt ? 1 : 0;
    // The order matters: the cipher is chosen first, then the nonce length is set, and only then
    // are key and nonce given, as they are read by those lengths. OpenSSL gets bare pointers for
    // both, so their sizes are checked beforehand. The last call has no output buffer, which marks
    // its input as data that is authenticated but not encrypted.
    if (!ctx_ || key.size() != KEY_LEN || nonce.size() != NONCE_LEN ||
        EVP_CipherInit_ex(ctx_.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_GCM_SET_IVLEN, NONCE_LEN, nullptr) != 1 ||
        EVP_CipherInit_ex(ctx_.get(), nullptr, nullptr, bytes(key), bytes(nonce), enc) != 1 ||
        EVP_CipherUpdate(ctx_.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1) {
        throw AuthError(QStringLiteral("шифр не принял ключ"));
    }
}

Gcm::~Gcm() = default;

void Gcm::update(const char* in, int n, char* out) {
    int len = 0;
    // GCM gives as many bytes as it takes, so out must have room for n. An empty piece skips the
    // cipher.
    if (n > 0 &&
        EVP_CipherUpdate(ctx_.get(), reinterpret_cast<unsigned char*>(out), &len,
                         reinterpret_cast<const unsigned char*>(in), n) != 1) {
        throw AuthError(QStringLiteral("ошибка шифра"));
    }
}

QByteArray Gcm::finish_encrypt() {
    int len = 0;
    // GCM has no padding and nothing left to write at the end; the buffer is there because the
    // call asks for one. The tag can be read only after EVP_CipherFinal_ex.
    unsigned char rest[16];
    QByteArray tag(TAG_LEN, Qt::Uninitialized);
    if (!encrypt_ || EVP_CipherFinal_ex(ctx_.get(), rest, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_GCM_GET_TAG, TAG_LEN, tag.data()) != 1) {
        throw AuthError(QStringLiteral("ошибка шифра"));
    }
    return tag;
}

// The expected tag has to be set before the final call, which does the comparison. Whatever update
// produced is unproven until this returns true, so callers must not use it earlier. The tag is
// taken by value because the control call wants a writable pointer.
bool Gcm::finish_decrypt(QByteArray tag) {
    int len = 0;
    unsigned char rest[16];
    return !encrypt_ && tag.size() == TAG_LEN &&
           EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_GCM_SET_TAG, TAG_LEN, tag.data()) == 1 &&
           EVP_CipherFinal_ex(ctx_.get(), rest, &len) == 1;
}

namespace {

// Gives the ciphertext with the tag appended, the layout unwrap_key splits again.
QByteArray gcm_seal(const QByteArray& key, const QByteArray& nonce, const QByteArray& aad,
                    const QByteArray& plain) {
    Gcm g(true, key, nonce, aad);
    QByteArray out(plain.size(), Qt::Uninitialized);
    g.update(plain.constData(), int(plain.size()), out.data());
    return out + g.finish_encrypt();
}

}  // namespace

QByteArray random_bytes(int n) {
    QByteArray b(n, Qt::Uninitialized);
    // A failure throws, so a caller never goes on with the uninitialized buffer as its salt, nonce
    // or code.
    if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), n) != 1) {
        throw Error(QStringLiteral("системный источник случайных чисел недоступен"));
    }
    return b;
}

QByteArray pbkdf2_sha256(const QByteArray& secret, const QByteArray& salt, int iterations) {
    QByteArray out(KEY_LEN, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), KEY_LEN,
                          reinterpret_cast<unsigned char*>(out.data())) != 1) {
        throw Error(QStringLiteral("ошибка PBKDF2"));
    }
    return out;
}

namespace {
// Atomic, so that it may be read and changed from different threads.
std::atomic<int> rounds_of_new_forms{ITERATIONS};
}

int secret_rounds() {
    return rounds_of_new_forms.load();
}

void set_secret_rounds(int rounds) {
    rounds_of_new_forms = int(std::clamp<long long>(rounds, 1, MAX_ITERATIONS));
}

QString hash_secret(const QString& text, const QByteArray& salt) {
    const QByteArray s = salt.isEmpty() ? random_bytes(SALT_LEN) : salt;
    // Read once, so the count written into the form is the one used for the hash even if
    // set_secret_rounds is called in between.
    const int rounds = secret_rounds();
    const QByteArray h = pbkdf2_sha256(text.toUtf8(), s, rounds);
    return QStringLiteral("pbkdf2$%1$%2$%3")
        .arg(rounds)
        .arg(QString::fromLatin1(s.toHex()), QString::fromLatin1(h.toHex()));
}

bool verify_secret(const QString& text, const std::optional<QString>& stored) {
    if (!stored || stored->isEmpty()) return false;
    const QStringList fields = stored->split(u'$');
    if (fields.size() != 4) return false;
    const std::optional<QByteArray> salt = from_hex_text(fields[2]);
    if (!salt) return false;
    // The count is checked before any derivation, so a damaged form cannot keep the program busy
    // for an unbounded time. Numbers too long for the limit arrive as MAX_ITERATIONS + 1 and are
    // refused here too.
    const std::optional<long long> iters = int_field(fields[1], MAX_ITERATIONS);
    if (!iters || *iters < 1 || *iters > MAX_ITERATIONS) return false;
    const QString& want = fields[3];
    for (QChar c : want) {
        // toLatin1 below would replace characters it cannot hold, so anything outside ASCII is
        // refused first.
        if (c.unicode() > 0x7f) return false;
    }
    // toHex writes small letters and the comparison is exact, so a stored hash in capitals does
    // not match.
    const QByteArray got = pbkdf2_sha256(text.toUtf8(), *salt, int(*iters)).toHex();
    const QByteArray want_bytes = want.toLatin1();
    // CRYPTO_memcmp reads the same number of bytes from both sides, hence the size check first.
    // Its running time does not tell where they differ.
    return got.size() == want_bytes.size() &&
           CRYPTO_memcmp(got.constData(), want_bytes.constData(), size_t(got.size())) == 0;
}

QString new_recovery_code() {
    const QByteArray r = random_bytes(12);
    QString code;
    for (int i = 0; i < 12; ++i) {
        if (i == 4 || i == 8) code += u'-';
        // Each symbol takes the low five bits of its own random byte, 60 bits for the whole code:
        // a byte of 200 picks index 8. ALPHABET must therefore keep at least 32 symbols.
        code += QLatin1Char(ALPHABET[static_cast<unsigned char>(r[i]) & 31]);  // 256 = 8 × 32: uniform
    }
    return code;
}

// Keeps letters and numbers of any script, in capitals, and drops the rest, so a code can be typed
// with or without its dashes: "ab-12 cd" becomes "AB12CD".
QString _clean_code(const QString& text) {
    QString out;
    for (const uint cp : text.toUpper().toUcs4()) {
        switch (QChar::category(cp)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other: {
            const char32_t c = cp;
            out += QString::fromUcs4(&c, 1);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

std::optional<QByteArray> hex_bytes(const QString& s) { return from_hex_text(s); }

QByteArray _kek(const QString& password, const QByteArray& salt) {
    // Uses ITERATIONS and not secret_rounds(), because the wrapped header has no field for a
    // count. Changing the constant would leave existing headers unable to open.
    return pbkdf2_sha256(password.toUtf8(), salt, ITERATIONS);
}

QByteArray wrap_key(const QByteArray& key, const QString& password) {
    const QByteArray salt = random_bytes(SALT_LEN);
    const QByteArray nonce = random_bytes(NONCE_LEN);
    // The layout is salt, nonce, ciphertext, tag. Salt and nonce are new on each call, so the same
    // key and password give a different header every time. MAGIC is authenticated with the key, so
    // unwrap_key must pass the same value.
    return salt + nonce + gcm_seal(_kek(password, salt), nonce, MAGIC, key);
}

QByteArray unwrap_key(const QByteArray& header, const QString& password) {
    if (header.size() < SALT_LEN + NONCE_LEN + TAG_LEN) {
        throw AuthError(QStringLiteral("заголовок ключа обрезан"));
    }
    const QByteArray salt = header.left(SALT_LEN);
    const QByteArray nonce = header.mid(SALT_LEN, NONCE_LEN);
    const QByteArray sealed = header.mid(SALT_LEN + NONCE_LEN);
    // The shortest header accepted leaves n at 0, and then the tag alone decides.
    const qsizetype n = sealed.size() - TAG_LEN;
    Gcm g(false, _kek(password, salt), nonce, MAGIC);
    QByteArray key(n, Qt::Uninitialized);
    g.update(sealed.constData(), int(n), key.data());
    // A wrong password and a damaged header end here alike, since either makes the tag fail. The
    // decrypted bytes leave the function only after this check.
    if (!g.finish_decrypt(sealed.right(TAG_LEN))) {
        throw AuthError(QStringLiteral("ключ не открылся"));
    }
    return key;
}

}  // namespace malvek
