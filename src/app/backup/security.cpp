#include "app/backup/security.h"
#include "app/backup/secret_rounds.h"
#include "app/base/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <system_error>

namespace malvek {

namespace {

constexpr int SALT_LEN = 16;
constexpr int NONCE_LEN = 12;
constexpr int TAG_LEN = 16;
constexpr int KEY_LEN = 32;
constexpr qint64 BODY_AT = 16 + HEADER_LEN + NONCE_LEN;  // 104
constexpr qint64 CHUNK = 1 << 20;

std::filesystem::path fs_path(const QString& p) {
    return std::filesystem::path(QDir::toNativeSeparators(p).toStdU16String());
}

QString shown(const QString& path) { return QStringLiteral("«%1»").arg(QDir::toNativeSeparators(path)); }

[[noreturn]] void file_fail(const char* what, const QFile& f) {
    throw FileError(QString::fromUtf8(what) + QStringLiteral(" ") + shown(f.fileName()) +
                    QStringLiteral(": ") + f.errorString());
}

// Unbuffered: the chunks are large, and Qt's own buffer would only add a copy.
void open_file(QFile& f, QIODevice::OpenMode mode) {
    if (!f.open(mode | QIODevice::Unbuffered)) {
        file_fail(mode & QIODevice::WriteOnly ? "не удалось записать файл" : "не удалось открыть файл", f);
    }
}

// Up to n bytes; fewer only at the end of the file.
QByteArray read_up_to(QFile& f, qint64 n) {
    QByteArray buf(n, Qt::Uninitialized);
    qint64 got = 0;
    while (got < n) {
        const qint64 r = f.read(buf.data() + got, n - got);
        if (r < 0) file_fail("не удалось прочитать файл", f);
        if (r == 0) break;
        got += r;
    }
    buf.truncate(got);
    return buf;
}

void write_all(QFile& f, const char* p, qint64 n) {
    if (f.write(p, n) != n) file_fail("не удалось записать файл", f);
}
void write_all(QFile& f, const QByteArray& b) { write_all(f, b.constData(), b.size()); }

// Flushes Qt's buffer and the system's cache, then closes; a torn copy must never get the final name.
void sync_close(QFile& f) {
    if (!f.flush() || !sync_to_device(f.handle())) file_fail("не удалось записать файл", f);
    f.close();
    if (f.error() != QFileDevice::NoError) file_fail("не удалось записать файл", f);
}

void discard(QFile& f) {
    if (f.isOpen()) f.close();
    QFile::remove(f.fileName());
}

// AES-256-GCM over a stream: associated data first, then any number of updates.
class Gcm {
public:
    Gcm(bool encrypt, const QByteArray& key, const QByteArray& nonce, const QByteArray& aad)
        : ctx_(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free), encrypt_(encrypt) {
        int len = 0;
        const int enc = encrypt ? 1 : 0;
        if (!ctx_ || key.size() != KEY_LEN || nonce.size() != NONCE_LEN ||
            EVP_CipherInit_ex(ctx_.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1 ||
            EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_GCM_SET_IVLEN, NONCE_LEN, nullptr) != 1 ||
            EVP_CipherInit_ex(ctx_.get(), nullptr, nullptr, bytes(key), bytes(nonce), enc) != 1 ||
            EVP_CipherUpdate(ctx_.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1) {
            throw AuthError(QStringLiteral("шифр не принял ключ"));
        }
    }

    // GCM is a stream mode: out receives exactly n bytes.
    void update(const char* in, int n, char* out) {
        int len = 0;
        if (n > 0 &&
            EVP_CipherUpdate(ctx_.get(), reinterpret_cast<unsigned char*>(out), &len,
                             reinterpret_cast<const unsigned char*>(in), n) != 1) {
            throw AuthError(QStringLiteral("ошибка шифра"));
        }
    }

    QByteArray finish_encrypt() {
        int len = 0;
        unsigned char rest[16];
        QByteArray tag(TAG_LEN, Qt::Uninitialized);
        if (!encrypt_ || EVP_CipherFinal_ex(ctx_.get(), rest, &len) != 1 ||
            EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_GCM_GET_TAG, TAG_LEN, tag.data()) != 1) {
            throw AuthError(QStringLiteral("ошибка шифра"));
        }
        return tag;
    }

    bool finish_decrypt(QByteArray tag) {
        int len = 0;
        unsigned char rest[16];
        return !encrypt_ && tag.size() == TAG_LEN &&
               EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_GCM_SET_TAG, TAG_LEN, tag.data()) == 1 &&
               EVP_CipherFinal_ex(ctx_.get(), rest, &len) == 1;
    }

private:
    static const unsigned char* bytes(const QByteArray& b) {
        return reinterpret_cast<const unsigned char*>(b.constData());
    }
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx_;
    bool encrypt_;
};

QByteArray gcm_seal(const QByteArray& key, const QByteArray& nonce, const QByteArray& aad,
                    const QByteArray& plain) {
    Gcm g(true, key, nonce, aad);
    QByteArray out(plain.size(), Qt::Uninitialized);
    g.update(plain.constData(), int(plain.size()), out.data());
    return out + g.finish_encrypt();
}

// Runs body_len bytes of `in` (from its current position) through the cipher, writing the
// result to out when given. False when the file ends early.
bool stream_body(QFile& in, qint64 body_len, Gcm& gcm, QFile* out) {
    QByteArray buf(int(std::min(CHUNK, std::max<qint64>(body_len, 1))), Qt::Uninitialized);
    QByteArray res(buf.size(), Qt::Uninitialized);
    qint64 left = body_len;
    while (left > 0) {
        const qint64 want = std::min<qint64>(left, buf.size());
        const qint64 r = in.read(buf.data(), want);
        if (r < 0) file_fail("не удалось прочитать файл", in);
        if (r == 0) return false;
        gcm.update(buf.constData(), int(r), res.data());
        if (out) write_all(*out, res.constData(), r);
        left -= r;
    }
    return true;
}

// The three fixed parts after the magic, and the tag at the end of the file.
struct Layout {
    QByteArray header, nonce, tag;
    qint64 body_len = -1;  // -1: too short to hold a body and its tag
};

Layout read_layout(QFile& in) {
    Layout l;
    const qint64 size = in.size();
    if (!in.seek(16)) file_fail("не удалось прочитать файл", in);
    l.header = read_up_to(in, HEADER_LEN);
    l.nonce = read_up_to(in, NONCE_LEN);
    if (size >= BODY_AT + TAG_LEN) {
        l.body_len = size - BODY_AT - TAG_LEN;
        if (!in.seek(size - TAG_LEN)) file_fail("не удалось прочитать файл", in);
        l.tag = read_up_to(in, TAG_LEN);
        if (!in.seek(BODY_AT)) file_fail("не удалось прочитать файл", in);
    }
    return l;
}

bool is_hex_digit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool is_ascii_space(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Hex text: pairs of digits, ASCII blanks allowed between pairs, nothing else.
std::optional<QByteArray> from_hex(const QString& s) {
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
            if (!any || after_underscore) return std::nullopt;
            after_underscore = true;
            continue;
        }
        if (QChar::category(c) != QChar::Number_DecimalDigit) return std::nullopt;
        value = std::min(value * 10 + QChar::digitValue(c), limit + 1);
        any = true;
        after_underscore = false;
    }
    if (!any || after_underscore) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

// ---- password form and recovery code -------------------------------------------------------

QByteArray random_bytes(int n) {
    QByteArray b(n, Qt::Uninitialized);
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
    const std::optional<QByteArray> salt = from_hex(fields[2]);
    if (!salt) return false;
    const std::optional<long long> iters = int_field(fields[1], MAX_ITERATIONS);
    if (!iters || *iters < 1 || *iters > MAX_ITERATIONS) return false;
    const QString& want = fields[3];
    for (QChar c : want) {
        if (c.unicode() > 0x7f) return false;
    }
    const QByteArray got = pbkdf2_sha256(text.toUtf8(), *salt, int(*iters)).toHex();
    const QByteArray want_bytes = want.toLatin1();
    return got.size() == want_bytes.size() &&
           CRYPTO_memcmp(got.constData(), want_bytes.constData(), size_t(got.size())) == 0;
}

QString new_recovery_code() {
    const QByteArray r = random_bytes(12);
    QString code;
    for (int i = 0; i < 12; ++i) {
        if (i == 4 || i == 8) code += u'-';
        code += QLatin1Char(ALPHABET[static_cast<unsigned char>(r[i]) & 31]);  // 256 = 8 × 32: uniform
    }
    return code;
}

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

// ---- encrypted backup files -----------------------------------------------------------------

QByteArray _kek(const QString& password, const QByteArray& salt) {
    return pbkdf2_sha256(password.toUtf8(), salt, ITERATIONS);
}

QByteArray wrap_key(const QByteArray& key, const QString& password) {
    const QByteArray salt = random_bytes(SALT_LEN);
    const QByteArray nonce = random_bytes(NONCE_LEN);
    return salt + nonce + gcm_seal(_kek(password, salt), nonce, MAGIC, key);
}

QByteArray unwrap_key(const QByteArray& header, const QString& password) {
    if (header.size() < SALT_LEN + NONCE_LEN + TAG_LEN) {
        throw AuthError(QStringLiteral("заголовок ключа обрезан"));
    }
    const QByteArray salt = header.left(SALT_LEN);
    const QByteArray nonce = header.mid(SALT_LEN, NONCE_LEN);
    const QByteArray sealed = header.mid(SALT_LEN + NONCE_LEN);
    const qsizetype n = sealed.size() - TAG_LEN;
    Gcm g(false, _kek(password, salt), nonce, MAGIC);
    QByteArray key(n, Qt::Uninitialized);
    g.update(sealed.constData(), int(n), key.data());
    if (!g.finish_decrypt(sealed.right(TAG_LEN))) {
        throw AuthError(QStringLiteral("ключ не открылся"));
    }
    return key;
}

void encrypt_file(const QString& plain, const QString& target, const QByteArray& key,
                  const QByteArray& header) {
    QFile in(plain);
    open_file(in, QIODevice::ReadOnly);
    const QByteArray nonce = random_bytes(NONCE_LEN);
    Gcm gcm(true, key, nonce, MAGIC + header);
    QFile out(tmp_sibling(target));
    open_file(out, QIODevice::WriteOnly | QIODevice::Truncate);
    try {
        write_all(out, MAGIC + header + nonce);
        if (!stream_body(in, in.size(), gcm, &out)) file_fail("файл изменился во время чтения", in);
        write_all(out, gcm.finish_encrypt());
        sync_close(out);
        in.close();
        rename_over(out.fileName(), target);
    } catch (...) {
        discard(out);
        throw;
    }
}

bool is_encrypted(const QString& path) {
    if (QFileInfo(path).isDir()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(MAGIC.size()) == MAGIC;
}

namespace {

const QString DAMAGED = QStringLiteral("файл повреждён");

// An encrypted copy opened with the password: its parts and the backup key, the file standing
// at the body. Refuses as decrypt_file does.
struct Opened {
    Layout l;
    QByteArray key;
};

Opened open_encrypted(QFile& in, const QString& password) {
    open_file(in, QIODevice::ReadOnly);
    if (read_up_to(in, MAGIC.size()) != MAGIC) throw BackupError(QStringLiteral("файл не зашифрован"));
    // Too short for the key header, the nonce and the tag: cut off, whatever the password.
    if (in.size() < BODY_AT + TAG_LEN) throw BackupError(DAMAGED);
    Opened o{read_layout(in), {}};
    try {
        o.key = unwrap_key(o.l.header, password);
    } catch (...) {
        // A changed byte of the header fails the same check as a wrong password: the file alone
        // cannot tell the two apart.
        throw BackupError(QStringLiteral("неверный пароль владельца или файл повреждён"));
    }
    if (o.l.body_len < 0 || o.key.size() != KEY_LEN) throw BackupError(DAMAGED);
    return o;
}

}  // namespace

void decrypt_file(const QString& path, const QString& password, const QString& target) {
    QFile in(path);
    const auto [l, key] = open_encrypted(in, password);
    const BackupError damaged(DAMAGED);
    const QByteArray aad = MAGIC + l.header;

    // First pass only checks the tag: no plaintext reaches the disk from a copy that fails it.
    {
        Gcm check(false, key, l.nonce, aad);
        if (!stream_body(in, l.body_len, check, nullptr) || !check.finish_decrypt(l.tag)) throw damaged;
    }
    if (!in.seek(BODY_AT)) file_fail("не удалось прочитать файл", in);
    Gcm gcm(false, key, l.nonce, aad);
    QFile out(target);
    open_file(out, QIODevice::WriteOnly | QIODevice::Truncate);
    try {
        // The file changing between the passes is caught by the second tag check.
        if (!stream_body(in, l.body_len, gcm, &out) || !gcm.finish_decrypt(l.tag)) throw damaged;
        out.close();
        if (out.error() != QFileDevice::NoError) file_fail("не удалось записать файл", out);
    } catch (...) {
        discard(out);
        throw;
    }
}

QByteArray decrypt_bytes(const QString& path, const QString& password) {
    QFile in(path);
    const auto [l, key] = open_encrypted(in, password);
    const BackupError damaged(DAMAGED);
    // In memory only: the tag is checked before anyone reads what was decrypted.
    Gcm gcm(false, key, l.nonce, MAGIC + l.header);
    QByteArray plain(l.body_len, Qt::Uninitialized);
    qint64 at = 0;
    while (at < l.body_len) {
        const qint64 r = in.read(plain.data() + at, std::min(CHUNK, l.body_len - at));
        if (r < 0) file_fail("не удалось прочитать файл", in);
        if (r == 0) throw damaged;
        gcm.update(plain.constData() + at, int(r), plain.data() + at);
        at += r;
    }
    if (!gcm.finish_decrypt(l.tag)) throw damaged;
    return plain;
}

void rewrap_file(const QString& path, const QByteArray& key, const QByteArray& header) {
    QFile in(path);
    open_file(in, QIODevice::ReadOnly);
    const Layout l = read_layout(in);
    if (l.body_len < 0) throw AuthError(QStringLiteral("копия обрезана"));
    Gcm dec(false, key, l.nonce, MAGIC + l.header);
    const QByteArray nonce = random_bytes(NONCE_LEN);
    Gcm enc(true, key, nonce, MAGIC + header);

    // Only ciphertext goes to the temporary file; the old tag decides whether it replaces the copy.
    QFile out(tmp_sibling(path));
    open_file(out, QIODevice::WriteOnly | QIODevice::Truncate);
    try {
        write_all(out, MAGIC + header + nonce);
        QByteArray buf(int(std::min(CHUNK, std::max<qint64>(l.body_len, 1))), Qt::Uninitialized);
        QByteArray plain(buf.size(), Qt::Uninitialized);
        QByteArray sealed(buf.size(), Qt::Uninitialized);
        qint64 left = l.body_len;
        while (left > 0) {
            const qint64 r = in.read(buf.data(), std::min<qint64>(left, buf.size()));
            if (r < 0) file_fail("не удалось прочитать файл", in);
            if (r == 0) break;
            dec.update(buf.constData(), int(r), plain.data());
            enc.update(plain.constData(), int(r), sealed.data());
            write_all(out, sealed.constData(), r);
            left -= r;
        }
        if (left > 0 || !dec.finish_decrypt(l.tag)) throw AuthError(QStringLiteral("копия не открылась ключом"));
        write_all(out, enc.finish_encrypt());
        sync_close(out);
        in.close();
        rename_over(out.fileName(), path);
    } catch (...) {
        discard(out);
        throw;
    }
}

// ---- owner security of the store ------------------------------------------------------------

namespace {

const QString OWNER = QStringLiteral("_owner");
const QString RECOVERY = QStringLiteral("_owner_recovery");
const QString BK = QStringLiteral("_bk");
const QString BKHDR = QStringLiteral("_bkhdr");

QByteArray key_bytes(const QString& hex) {
    const std::optional<QByteArray> b = from_hex(hex);
    if (!b) throw Error(QStringLiteral("запись ключа резервных копий повреждена"));
    return *b;
}

}  // namespace

std::optional<QString> OwnerMixin::_sec_get(const QString& key) const {
    Statement st = prepare("SELECT value FROM settings WHERE key=?");
    st.bind_all(key);
    if (!st.step() || st.is_null(0)) return std::nullopt;
    return st.text(0);
}

void OwnerMixin::_sec_set(const std::vector<std::pair<QString, std::optional<QString>>>& values) {
    WriteScope scope = write_scope();
    for (const auto& [key, value] : values) {
        if (value) {
            exec("INSERT OR REPLACE INTO settings VALUES (?, ?)", key, *value);
        } else {
            exec("DELETE FROM settings WHERE key=?", key);
        }
    }
    scope.commit();
}

bool OwnerMixin::owner_password_set() const {
    const std::optional<QString> v = _sec_get(OWNER);
    return v && !v->isEmpty();
}

bool owner_password_in(sqlite3* db) {
    Statement st(db, "SELECT value FROM settings WHERE key=?");
    st.bind_all(OWNER);
    return st.step() && !st.is_null(0) && !st.text(0).isEmpty();
}

bool OwnerMixin::check_owner(const QString& text) const {
    return verify_secret(text, _sec_get(OWNER)) || verify_secret(_clean_code(text), _sec_get(RECOVERY));
}

QString OwnerMixin::set_owner_password(const QString& new_password) {
    const QString code = new_recovery_code();
    std::optional<QString> bk = _sec_get(BK);
    if (!bk || bk->isEmpty()) bk = QString::fromLatin1(random_bytes(KEY_LEN).toHex());
    const QByteArray header = wrap_key(key_bytes(*bk), new_password);
    _sec_set({{OWNER, hash_secret(new_password)},
              {RECOVERY, hash_secret(_clean_code(code))},
              {BK, *bk},
              {BKHDR, QString::fromLatin1(header.toHex())}});
    return code;
}

void OwnerMixin::remove_owner_password() {
    _sec_set({{OWNER, std::nullopt}, {RECOVERY, std::nullopt}, {BK, std::nullopt}, {BKHDR, std::nullopt}});
}

std::optional<CryptoPair> OwnerMixin::backup_crypto() const {
    const std::optional<QString> bk = _sec_get(BK);
    const std::optional<QString> hdr = _sec_get(BKHDR);
    if (!bk || bk->isEmpty() || !hdr || hdr->isEmpty()) return std::nullopt;
    return CryptoPair{key_bytes(*bk), key_bytes(*hdr)};
}

// ---- small file helpers ---------------------------------------------------------------------

QString tmp_sibling(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    return path.left(path.size() - name.size()) + stem + QStringLiteral(".tmp");
}

void flush_to_disk(const QString& path) {
    QFile f(path);
    open_file(f, QIODevice::ReadWrite);
    sync_close(f);
}

void rename_over(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(fs_path(from), fs_path(to), ec);
    if (ec) {
        throw FileError(QStringLiteral("не удалось заменить файл %1: %2")
                            .arg(shown(to), QString::fromLocal8Bit(ec.message())));
    }
}

}  // namespace malvek
