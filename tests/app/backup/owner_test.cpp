/*
 * Checks how the owner password, its recovery code and the backup key live together in four
 * service rows of the settings table. Tests open a Storage on a fresh temporary file, change the
 * password through it, then compare snapshots of those rows taken before and after. The restore
 * test carries the rows through an encrypted backup and back into an open store, and the last test
 * checks that ordinary settings traffic cannot reach them.
 */
#include "app/backup/restore_job.h"
#include "app/backup/backup.h"
#include "app/backup/security.h"
#include "app/store/storage.h"
#include "support/storage_probe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace malvek;

namespace {

const QStringList ROWS = {"_owner", "_owner_recovery", "_bk", "_bkhdr"};

class Owner : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no Storage opens on an
    // invalid path.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString file(const QString& name = "data.db") const { return tmp.filePath(name); }

    // Reads the rows one by one through settings_row, because settings() leaves them out. A
    // missing row stays nullopt, distinct from an empty one, so two snapshots compare exactly.
    std::map<QString, std::optional<QString>> rows(const Storage& s) const {
        std::map<QString, std::optional<QString>> out;
        for (const QString& k : ROWS) out[k] = s.settings_row(k);
        return out;
    }

    // Belongs to the fixture, so it outlives the Storage objects local to a test body: they close
    // before the directory is removed.
    QTemporaryDir tmp;
};

// A file that cannot be opened reads as empty.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(Owner, WithoutPasswordEverythingIsClosed) {
    Storage s(file());
    EXPECT_FALSE(s.owner_password_set());
    EXPECT_EQ(s.backup_crypto(), std::nullopt);
    EXPECT_FALSE(s.check_owner(QString()));
    EXPECT_FALSE(s.check_owner("anything"));
    // An empty row counts as no password.
    s.write_settings_rows({{"_owner", QString("")}});
    EXPECT_FALSE(s.owner_password_set());
}

TEST_F(Owner, PasswordAndRecoveryCode) {
    Storage s(file());
    const QString pw = QStringLiteral("Секрет 42");
    const QString code = s.set_owner_password(pw);
    for (const auto& [key, value] : rows(s)) EXPECT_TRUE(value && !value->isEmpty()) << key.toStdString();
    EXPECT_TRUE(s.owner_password_set());
    EXPECT_FALSE(s.settings_row("_owner")->contains(pw));

    QString spaced = code.toLower();
    spaced.replace('-', ' ');
    // The recovery code is accepted in any case, with dashes, spaces or neither, and with spaces
    // around it.
    for (const QString& ok : {pw, code, code.toLower(), spaced, QString(code).remove('-'), " " + code + " "}) {
        EXPECT_TRUE(s.check_owner(ok)) << ok.toStdString();
    }
    // The password itself must match exactly: one trailing space or a lowered Cyrillic letter is
    // enough to refuse it.
    for (const QString& bad : {pw + " ", pw.toLower(), QStringLiteral("секрет 42"), QString()}) {
        EXPECT_FALSE(s.check_owner(bad)) << bad.toStdString();
    }

    const std::optional<CryptoPair> crypto = s.backup_crypto();
    ASSERT_TRUE(crypto);
    EXPECT_EQ(crypto->first.size(), 32);
    EXPECT_EQ(crypto->second.size(), HEADER_LEN);
    // The header carries the key wrapped under the password, while _bk keeps the same 32 bytes as
    // 64 hex digits, which is how a backup can be made without asking for the password.
    EXPECT_EQ(unwrap_key(crypto->second, pw), crypto->first);
    EXPECT_EQ(*s.settings_row("_bk"), QString::fromLatin1(crypto->first.toHex()));
}

TEST_F(Owner, ChangeKeepsTheKeyRemoveDropsIt) {
    Storage s(file());
    const QString old_code = s.set_owner_password("first");
    const auto before = rows(s);

    const QString new_code = s.set_owner_password("second");
    const auto after = rows(s);
    // Only the wrapping changes with the password; the key in _bk stays.
    EXPECT_EQ(after.at("_bk"), before.at("_bk"));
    for (const char* k : {"_owner", "_owner_recovery", "_bkhdr"}) EXPECT_NE(after.at(k), before.at(k)) << k;
    EXPECT_FALSE(s.check_owner("first"));
    EXPECT_FALSE(s.check_owner(old_code));
    EXPECT_TRUE(s.check_owner(new_code));

    // The same password again still renews the forms, the header and the code.
    const QString again = s.set_owner_password("second");
    EXPECT_NE(again, new_code);
    for (const char* k : {"_owner", "_owner_recovery", "_bkhdr"}) EXPECT_NE(rows(s).at(k), after.at(k)) << k;
    EXPECT_EQ(rows(s).at("_bk"), before.at("_bk"));

    s.remove_owner_password();
    for (const auto& [key, value] : rows(s)) EXPECT_EQ(value, std::nullopt) << key.toStdString();
    EXPECT_FALSE(s.owner_password_set());
    EXPECT_EQ(s.backup_crypto(), std::nullopt);

    // Removal dropped the old key, so the next password starts with a new one.
    s.set_owner_password("third");
    EXPECT_NE(rows(s).at("_bk"), before.at("_bk"));
}

TEST_F(Owner, FourRowsAreWrittenTogether) {
    Storage s(file());
    s.set_owner_password("first");
    const auto before = rows(s);
    // ABORT undoes only the failing INSERT and leaves an open transaction open. Rows written
    // before the header go back only if set_owner_password rolls back itself, hence the
    // in_transaction check below.
    raw(s).exec_script(
        "CREATE TRIGGER refuse_header BEFORE INSERT ON settings WHEN NEW.key = '_bkhdr' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(s.set_owner_password("second"), DbError);
    EXPECT_EQ(rows(s), before);
    EXPECT_TRUE(s.check_owner("first"));
    EXPECT_FALSE(raw(s).in_transaction());
}

TEST_F(Owner, RestoreIntoTheLiveStore) {
    Storage s(file());
    s.set_owner_password("пароль");
    raw(s).exec("INSERT INTO settings VALUES (?, ?)", QStringLiteral("marker"), QStringLiteral("\"в копии\""));
    raw(s).commit();
    const BackupResult made = make_backup(raw(s).file(), s.path, tmp.filePath("usb"), QDate(2026, 5, 1), s.backup_crypto());
    ASSERT_TRUE(made.ok());
    ASSERT_EQ(made.written.size(), 2);
    // The live value now differs from the copy, so finding the old one later proves that the
    // restore brought it back.
    raw(s).exec("UPDATE settings SET value=? WHERE key=?", QStringLiteral("\"после копии\""), QStringLiteral("marker"));
    raw(s).commit();

    // A wrong password changes nothing on disk.
    const QByteArray before = read_all(s.path);
    EXPECT_THROW(restore(s, made.written[1], "не тот"), BackupError);
    EXPECT_EQ(read_all(s.path), before);

    // A query of the store still open mid-step.
    Statement held = raw(s).prepare("SELECT key FROM settings");
    // Stepping to a row keeps the read active while restore replaces the content under it; after a
    // reset the same statement must still run.
    ASSERT_TRUE(held.step());
    restore(s, made.written[1], "пароль");
    EXPECT_EQ(s.settings_row("marker"), QStringLiteral("\"в копии\""));
    EXPECT_TRUE(s.check_owner("пароль"));
    held.reset();
    EXPECT_TRUE(held.step());

    // Reopened from disk, the file holds the restored content.
    Storage again(tmp.filePath("data.db"));
    EXPECT_EQ(again.settings_row("marker"), QStringLiteral("\"в копии\""));
    EXPECT_TRUE(again.owner_password_set());
}

TEST_F(Owner, SettingsNeverShowOrTouchTheOwnerRows) {
    Storage s(file());
    s.set_owner_password("пароль");
    const auto before = rows(s);
    Settings values = s.settings();
    for (const QString& k : ROWS) EXPECT_EQ(values.count(k), 0u) << k.toStdString();
    // A service row's name is no setting: a settings map refuses to hold it.
    for (const QString& k : ROWS) EXPECT_THROW(values[k] = Json(QStringLiteral("подмена")), Error) << k.toStdString();
    // Writing the whole map back must neither delete nor alter the rows it lacks.
    s.save_settings(values);
    EXPECT_EQ(rows(s), before);
    EXPECT_TRUE(s.check_owner("пароль"));
}
