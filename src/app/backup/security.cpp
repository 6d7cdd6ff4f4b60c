#include "app/backup/security.h"
#include "app/base/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace malvek {

namespace {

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

}  // namespace

// ---- encrypted backup files -----------------------------------------------------------------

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

QByteArray decrypt_bytes(const QString& path, const QString& password,
                         const std::function<bool(int done, int total)>& progress) {
    QFile in(path);
    const auto [l, key] = open_encrypted(in, password);
    const BackupError damaged(DAMAGED);
    // In memory only: the tag is checked before anyone reads what was decrypted.
    Gcm gcm(false, key, l.nonce, MAGIC + l.header);
    QByteArray plain(l.body_len, Qt::Uninitialized);
    const int pieces = int((l.body_len + CHUNK - 1) / CHUNK);
    qint64 at = 0;
    while (at < l.body_len) {
        if (progress && !progress(int(at / CHUNK), pieces)) throw BackupStopped();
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
