/*
 * Keeps the owner's secrets in the settings table, each read through settings_row and changed
 * together through write_settings_rows. Setting a password stores its hash, the hash of a fresh
 * recovery code, the backup key and a header that wraps this key with the password. Checking tries
 * typed text against both hashes, and backup_crypto turns the stored key and header back into
 * bytes.
 */
#include "app/store/owner.h"

namespace malvek {

namespace {

const QString OWNER = QStringLiteral("_owner");
const QString RECOVERY = QStringLiteral("_owner_recovery");
const QString BK = QStringLiteral("_bk");
const QString BKHDR = QStringLiteral("_bkhdr");

// Text that hex_bytes refuses throws. set_owner_password calls this before its write, so a damaged
// key row leaves the four rows as they were.
QByteArray key_bytes(const QString& hex) {
    const std::optional<QByteArray> b = hex_bytes(hex);
    if (!b) throw Error(QStringLiteral("запись ключа резервных копий повреждена"));
    return *b;
}

}  // namespace

std::optional<QString> OwnerMixin::settings_row(const QString& key) const {
    Statement st = prepare("SELECT value FROM settings WHERE key=?");
    st.bind_all(key);
    if (!st.step() || st.is_null(0)) return std::nullopt;
    return st.text(0);
}

void OwnerMixin::write_settings_rows(const std::vector<std::pair<QString, std::optional<QString>>>& values) {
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
    const std::optional<QString> v = settings_row(OWNER);
    return v && !v->isEmpty();
}

bool owner_password_in(sqlite3* db) {
    Statement st(db, "SELECT value FROM settings WHERE key=?");
    st.bind_all(OWNER);
    return st.step() && !st.is_null(0) && !st.text(0).isEmpty();
}

// The recovery code was hashed after _clean_code, so the typed text goes through it too before the
// second test; the password is compared untouched.
bool OwnerMixin::check_owner(const QString& text) const {
    return verify_secret(text, settings_row(OWNER)) || verify_secret(_clean_code(text), settings_row(RECOVERY));
}

QString OwnerMixin::set_owner_password(const QString& new_password) {
    const QString code = new_recovery_code();
    std::optional<QString> bk = settings_row(BK);
    // A key already stored is used again, so a changed password only wraps the same key anew. A
    // missing or empty row gets KEY_LEN random bytes.
    if (!bk || bk->isEmpty()) bk = QString::fromLatin1(random_bytes(KEY_LEN).toHex());
    const QByteArray header = wrap_key(key_bytes(*bk), new_password);
    write_settings_rows({{OWNER, hash_secret(new_password)},
              {RECOVERY, hash_secret(_clean_code(code))},
              {BK, *bk},
              {BKHDR, QString::fromLatin1(header.toHex())}});
    // The row holds only the code's hash, so the caller has to show the code now.
    return code;
}

void OwnerMixin::remove_owner_password() {
    write_settings_rows({{OWNER, std::nullopt}, {RECOVERY, std::nullopt}, {BK, std::nullopt}, {BKHDR, std::nullopt}});
}

// A missing or empty row gives no value, but a row with damaged hex throws from key_bytes.
std::optional<CryptoPair> OwnerMixin::backup_crypto() const {
    const std::optional<QString> bk = settings_row(BK);
    const std::optional<QString> hdr = settings_row(BKHDR);
    if (!bk || bk->isEmpty() || !hdr || hdr->isEmpty()) return std::nullopt;
    return CryptoPair{key_bytes(*bk), key_bytes(*hdr)};
}

}  // namespace malvek
