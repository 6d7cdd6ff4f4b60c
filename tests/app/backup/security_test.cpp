/*
 * Checks how secrets become stored text forms, how recovery codes are made and cleaned, and how a
 * file key is wrapped under a password and used to encrypt a whole file. The file tests follow one
 * path: a random key is wrapped into a header, encrypt_file writes header and body, and
 * decrypt_file gets the key back from the password. Damage is made by changing or cutting bytes at
 * known offsets, and the refusal is compared by its text. The hashing tests share the process-wide
 * round count, so a test that sets it has to put it back.
 */
#include "app/backup/security.h"
#include "app/base/secret_rounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>
#include <set>

using namespace malvek;

namespace {

// A file that can't be opened reads as empty, the same as one with no bytes. Where the difference
// matters, the test has to check that the file exists as well.
QByteArray read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// ASSERT macros return without a value, so this has to stay a void function. A failed write ends
// only this helper, not the test that called it.
void write_bytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

// Turns a thrown BackupError into its text, so that one comparison checks both that a refusal came
// and which one. Other exceptions pass through and fail the test.
QString refusal_of(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const BackupError& e) {
        return e.text();
    }
    // Matches none of the expected reasons, so a call that wrongly succeeds fails the comparison.
    return QStringLiteral("<no refusal>");
}

// The same form as the program writes, but cheap to verify.
QString form_with(const QString& text, int iterations, const QByteArray& salt) {
    // Four fields split by "$": label, decimal count, salt and hash, the last two in lower-case
    // hex. The malformed cases below change them one at a time.
    return QStringLiteral("pbkdf2$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()),
             QString::fromLatin1(pbkdf2_sha256(text.toUtf8(), salt, iterations).toHex()));
}

}  // namespace

// The 64 hex digits are 32 bytes, one SHA-256 block. One round checks the basic construction and
// 80000 rounds check the loop.
TEST(Pbkdf2, KnownAnswersOfRfc7914) {
    EXPECT_EQ(pbkdf2_sha256("passwd", "salt", 1).toHex(),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
    EXPECT_EQ(pbkdf2_sha256("Password", "NaCl", 80000).toHex(),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56");
}

// A form records the rounds in force when it was made and stays readable under any other count.
TEST(HashSecret, FormKeepsTheRoundsItWasMadeWith) {
    const int tests_rounds = secret_rounds();
    // Declared before the count is changed, so an early exit also restores it for the tests that
    // run later in this process.
    const auto restore = qScopeGuard([&] { set_secret_rounds(tests_rounds); });
    set_secret_rounds(1234);
    const QString form = hash_secret(QStringLiteral("ключ"));
    EXPECT_TRUE(form.startsWith(QStringLiteral("pbkdf2$1234$"))) << form.toStdString();
    // The count in force now differs from the form's 1234, so verification can succeed only by
    // reading the count out of the form.
    set_secret_rounds(ITERATIONS);
    EXPECT_TRUE(verify_secret(QStringLiteral("ключ"), form));
    EXPECT_FALSE(verify_secret(QStringLiteral("ключи"), form));
    // Beyond what a stored form may ask for, in either direction.
    set_secret_rounds(0);
    // The setter clamps instead of refusing: 0 becomes 1, and the largest int becomes
    // MAX_ITERATIONS, the same bound that verify_secret holds stored counts to.
    EXPECT_EQ(secret_rounds(), 1);
    set_secret_rounds(std::numeric_limits<int>::max());
    EXPECT_EQ(secret_rounds(), MAX_ITERATIONS);
}

TEST(HashSecret, StoredFormShapeAndFreshSalt) {
    // The program's own count, not the tests' few rounds.
    const int tests_rounds = secret_rounds();
    set_secret_rounds(ITERATIONS);
    const auto restore = qScopeGuard([&] { set_secret_rounds(tests_rounds); });
    const QString a = hash_secret(QStringLiteral("Мастер Петров"));
    const QString b = hash_secret(QStringLiteral("Мастер Петров"));
    // The same text gives two different forms because a new salt is drawn for both, yet both
    // verify below.
    EXPECT_NE(a, b);
    // 6 for the label, 6 for the count 600000, 32 for a 16-byte salt in hex, 64 for the hash and 3
    // separators make 111.
    EXPECT_EQ(a.size(), 111);
    EXPECT_TRUE(QRegularExpression("^pbkdf2\\$600000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$").match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(verify_secret(QStringLiteral("Мастер Петров"), a));
    EXPECT_TRUE(verify_secret(QStringLiteral("Мастер Петров"), b));
    // Exactly the text: no trimming, no case folding.
    EXPECT_FALSE(verify_secret(QStringLiteral("Мастер Петров "), a));
    EXPECT_FALSE(verify_secret(QStringLiteral("мастер петров"), a));
    // A given salt is used as it is.
    EXPECT_EQ(hash_secret("x", QByteArray(16, 'A')), hash_secret("x", QByteArray(16, 'A')));
}

TEST(VerifySecret, FormsOfOtherMakers) {
    // Made by the fixture script with Python's hashlib: 1000 iterations, verified with its own count.
    const QString python_form = QStringLiteral(
        "pbkdf2$1000$67793fef6e10c3270f080a5a39d9c590$"
        "5c1210a4c514fcd13eb0bb71cff69b16f82406f01b03d201e451cba2323b6e8b");
    EXPECT_TRUE(verify_secret(QStringLiteral("Ключ мастерской 7"), python_form));
    EXPECT_FALSE(verify_secret(QStringLiteral("Ключ мастерской 8"), python_form));

    const QByteArray salt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    QString other_label = form_with("pw", 1000, salt);
    // Replaces the six characters of "pbkdf2". The label isn't compared, so a form with another
    // one still verifies as long as its other fields fit.
    other_label.replace(0, 6, QStringLiteral("sha-anything"));
    EXPECT_TRUE(verify_secret("pw", other_label));
    // The count is an integer text: blanks around, single underscores between digits allowed.
    QString padded = form_with("pw", 1000, salt);
    padded.replace(QStringLiteral("$1000$"), QStringLiteral("$ 1_000 $"));
    EXPECT_TRUE(verify_secret("pw", padded));
}

TEST(VerifySecret, MalformedFormsGiveFalse) {
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QString good = form_with("pw", 1000, salt);
    // The unchanged form has to verify first, or the false results below would prove nothing about
    // the damage.
    ASSERT_TRUE(verify_secret("pw", good));
    const QStringList f = good.split('$');
    const QString hash = f[3];
    // The cases keep the rest of the form valid where they can, so the named damage is what gets
    // refused. A trailing "$" makes a fifth, empty field; 31 hex digits are no whole number of
    // bytes; the long count doesn't fit an integer, while MAX_ITERATIONS + 1 does and is still
    // refused. The result has to be false, not an exception.
    const struct {
        const char* why;
        std::optional<QString> stored;
    } cases[] = {
        {"none", std::nullopt},
        {"empty", QString()},
        {"three fields", f[0] + "$" + f[1] + "$" + f[2]},
        {"five fields", good + "$"},
        {"non-hex salt", f[0] + "$" + f[1] + "$" + f[2].left(31) + "g$" + hash},
        {"odd salt", f[0] + "$" + f[1] + "$" + f[2].left(31) + "$" + hash},
        {"letters as count", f[0] + "$abc$" + f[2] + "$" + hash},
        {"zero count", f[0] + "$0$" + f[2] + "$" + hash},
        {"negative count", f[0] + "$-1000$" + f[2] + "$" + hash},
        {"count beyond the bound", f[0] + "$99999999999999999999999$" + f[2] + "$" + hash},
        {"count just over the bound", f[0] + "$" + QString::number(MAX_ITERATIONS + 1) + "$" + f[2] + "$" + hash},
        {"upper-case hash", f[0] + "$" + f[1] + "$" + f[2] + "$" + hash.toUpper()},
        {"short hash", f[0] + "$" + f[1] + "$" + f[2] + "$" + hash.left(63)},
        {"non-ASCII hash", f[0] + "$" + f[1] + "$" + f[2] + "$" + hash.left(63) + QStringLiteral("ж")},
    };
    for (const auto& c : cases) EXPECT_FALSE(verify_secret("pw", c.stored)) << c.why;
}

TEST(RecoveryCode, ShapeAndAlphabet) {
    std::set<QString> seen;
    const QString alphabet = QString::fromLatin1(ALPHABET);
    ASSERT_EQ(alphabet.size(), 32);
    // A code is 12 symbols in three groups of four, with hyphens at indexes 4 and 9, which makes
    // 14 characters.
    for (int n = 0; n < 300; ++n) {
        const QString code = new_recovery_code();
        ASSERT_EQ(code.size(), 14);
        ASSERT_EQ(code[4], u'-');
        ASSERT_EQ(code[9], u'-');
        for (int i = 0; i < 14; ++i) {
            if (i == 4 || i == 9) continue;
            ASSERT_TRUE(alphabet.contains(code[i])) << code.toStdString();
        }
        seen.insert(code);
    }
    // 12 symbols out of 32 give 60 bits, so a repeat among 300 evenly drawn codes is practically
    // impossible. One would point to a broken random source.
    EXPECT_EQ(seen.size(), 300u);
}

// Separators are dropped and letters upper-cased, but letters outside the alphabet stay. A
// mistyped Cyrillic letter thus makes a different code and isn't quietly lost.
TEST(RecoveryCode, CleaningAsTyped) {
    const struct {
        QString typed, cleaned;
    } cases[] = {
        {"abcd-efgh-jk23", "ABCDEFGHJK23"},
        {"  abcd efgh jk23 ", "ABCDEFGHJK23"},
        {"ABCDEFGHJK23", "ABCDEFGHJK23"},
        {"ab.cd,ef_gh!jk/23", "ABCDEFGHJK23"},
        {"", ""},
        // Cyrillic "А" and "В" look Latin but stay themselves, upper-cased.
        {QStringLiteral("аbcd-efgh-jk2в"), QStringLiteral("АBCDEFGHJK2В")},
    };
    for (const auto& c : cases) EXPECT_EQ(_clean_code(c.typed), c.cleaned) << c.typed.toStdString();
}

TEST(KeyWrap, RoundTripAndRefusals) {
    const QByteArray key = random_bytes(32);
    const QByteArray h1 = wrap_key(key, QStringLiteral("Пароль"));
    const QByteArray h2 = wrap_key(key, QStringLiteral("Пароль"));
    EXPECT_EQ(h1.size(), HEADER_LEN);
    // Wrapping draws fresh random bytes, so equal key and password still give different headers,
    // and both open to the same key.
    EXPECT_NE(h1, h2);
    EXPECT_EQ(unwrap_key(h1, QStringLiteral("Пароль")), key);
    EXPECT_EQ(unwrap_key(h2, QStringLiteral("Пароль")), key);
    EXPECT_THROW(unwrap_key(h1, QStringLiteral("пароль")), AuthError);
    // The offsets sit at the edges of the header's parts. Bytes 28 to 59 are 32 bytes, as long as
    // the key, and 60 to 75 are the last 16. One flipped bit at any of them has to be refused.
    for (int at : {0, 16, 28, 59, 60, 75}) {
        QByteArray bad = h1;
        bad[at] = char(bad[at] ^ 0x01);
        EXPECT_THROW(unwrap_key(bad, QStringLiteral("Пароль")), AuthError) << at;
    }
    // A header cut short gives the same AuthError as a wrong password, so callers need no separate
    // length check.
    EXPECT_THROW(unwrap_key(h1.left(40), QStringLiteral("Пароль")), AuthError);
}

// Gives the file tests a temporary directory, a key and its header. GoogleTest builds a new
// fixture for each test, so files and keys aren't shared between them.
class EncryptedFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        key = random_bytes(32);
        header = wrap_key(key, password);
    }
    QString at(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QString password = QStringLiteral("Владелец-1");
    // These two belong together: encrypt_file takes both, and a header wrapping another key gives
    // a file that opens with the password but whose body is refused.
    QByteArray key, header;
};

TEST_F(EncryptedFile, LayoutAndRoundTrip) {
    const QByteArray plain = random_bytes(3 * 1024 * 1024 + 12345);  // several chunks
    write_bytes(at("data.db"), plain);
    encrypt_file(at("data.db"), at("a.mbak"), key, header);
    encrypt_file(at("data.db"), at("b.mbak"), key, header);
    const QByteArray a = read_all(at("a.mbak"));
    // The fixed overhead is 16 bytes of magic, 76 of header, 12 before the body and 16 after it,
    // 120 in all.
    EXPECT_EQ(a.size(), plain.size() + 120);
    EXPECT_EQ(a.left(16), MAGIC);
    EXPECT_EQ(a.mid(16, HEADER_LEN), header);
    // Key, header and plain text are the same, so the difference comes from randomness drawn for
    // each encryption.
    EXPECT_NE(a, read_all(at("b.mbak")));
    // The temporary sibling has to be gone once the copy stands under its own name.
    EXPECT_FALSE(QFile::exists(at("a.tmp")));
    EXPECT_TRUE(is_encrypted(at("a.mbak")));

    decrypt_file(at("a.mbak"), password, at("out-a"));
    decrypt_file(at("b.mbak"), password, at("out-b"));
    EXPECT_EQ(read_all(at("out-a")), plain);
    EXPECT_EQ(read_all(at("out-b")), plain);

    // A target that exists is replaced whole.
    write_bytes(at("old.mbak"), "previous");
    encrypt_file(at("data.db"), at("old.mbak"), key, header);
    EXPECT_EQ(read_all(at("old.mbak")).size(), plain.size() + 120);
}

TEST_F(EncryptedFile, EmptyDatabase) {
    write_bytes(at("empty.db"), {});
    encrypt_file(at("empty.db"), at("e.mbak"), key, header);
    EXPECT_EQ(QFileInfo(at("e.mbak")).size(), 120);
    decrypt_file(at("e.mbak"), password, at("e.out"));
    // Needed beside the size check, since read_all gives empty bytes for a missing file too.
    EXPECT_TRUE(QFile::exists(at("e.out")));
    EXPECT_EQ(read_all(at("e.out")).size(), 0);
}

TEST_F(EncryptedFile, EveryDamageHasItsOwnReasonAndWritesNothing) {
    const QByteArray plain = random_bytes(5000);
    write_bytes(at("data.db"), plain);
    encrypt_file(at("data.db"), at("good.mbak"), key, header);
    const QByteArray good = read_all(at("good.mbak"));
    const QString not_enc = QStringLiteral("файл не зашифрован");
    // A changed header and a wrong password fail the same check; a file cut inside its header is
    // damaged whatever the password.
    const QString wrong_pw = QStringLiteral("неверный пароль владельца или файл повреждён");
    const QString damaged = QStringLiteral("файл повреждён");

    struct Case {
        QString why;
        QByteArray bytes;
        QString password;
        QString reason;
    };
    std::vector<Case> cases;
    // Works on a copy of the good bytes and flips a single bit, so the cases don't build on each
    // other's damage.
    auto flip = [&](int at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x40);
        return b;
    };
    for (int at : {0, 15}) cases.push_back({QStringLiteral("magic byte %1").arg(at), flip(at), password, not_enc});
    // The first and last bytes of the header's parts, which are the KeyWrap offsets moved on by
    // the 16 bytes of magic.
    for (int at : {16, 31, 32, 43, 44, 75, 76, 91})
        cases.push_back({QStringLiteral("header byte %1").arg(at), flip(at), password, wrong_pw});
    // With 5000 plain bytes the body runs from 104 to 5103. 92 to 103 lie before it, and 5104 to
    // 5119 are the closing 16 bytes.
    for (int at : {92, 103, 104, 2500, 104 + 4999, 104 + 5000, int(good.size()) - 1})
        cases.push_back({QStringLiteral("body byte %1").arg(at), flip(at), password, damaged});
    for (int len : {0, 15}) cases.push_back({QStringLiteral("cut to %1").arg(len), good.left(len), password, not_enc});
    // Below 120 bytes the file can't hold even an empty body, so its length alone makes it
    // damaged. From 120 on the header is whole and the password is checked first: a wrong one
    // gives its own reason, the right one goes on to find the body cut.
    for (int len : {16, 50, 91, 92, 100, 104, 119, 120, int(good.size()) - 16, int(good.size()) - 1})
        for (const QString& pw : {password, QStringLiteral("Владелец-2")})
            cases.push_back({QStringLiteral("cut to %1").arg(len), good.left(len), pw, len < 120 || pw == password ? damaged : wrong_pw});
    cases.push_back({"wrong password", good, QStringLiteral("Владелец-2"), wrong_pw});
    cases.push_back({"empty password", good, QString(), wrong_pw});
    {
        // The header opens with the password but holds another key than the body's.
        QByteArray other_key = good;
        // The new header is as long as the old one, so the body keeps its offset and only the key
        // no longer fits.
        other_key.replace(16, HEADER_LEN, wrap_key(random_bytes(32), password));
        cases.push_back({"header of another key", other_key, password, damaged});
    }
    cases.push_back({"plain SQLite file", QByteArray("SQLite format 3") + '\0' + QByteArray(200, 'x'), password, not_enc});

    for (const Case& c : cases) {
        write_bytes(at("bad.mbak"), c.bytes);
        EXPECT_EQ(refusal_of([&] { decrypt_file(at("bad.mbak"), c.password, at("bad.out")); }), c.reason)
            << c.why.toStdString();
        // The cases share one output path, so output left by one would also fail those after it.
        EXPECT_FALSE(QFile::exists(at("bad.out"))) << c.why.toStdString();
    }
    // A file that can't be read is a FileError, apart from the refusals about its content.
    EXPECT_THROW(decrypt_file(at("missing.mbak"), password, at("bad.out")), FileError);
    EXPECT_FALSE(QFile::exists(at("bad.out")));
}

TEST_F(EncryptedFile, RewrapChangesOnlyTheHeader) {
    const QByteArray plain = random_bytes(2 * 1024 * 1024 + 7);
    write_bytes(at("data.db"), plain);
    encrypt_file(at("data.db"), at("c.mbak"), key, header);

    // The same key under a new password: the copy has to open with the new one and refuse the old.
    const QByteArray new_header = wrap_key(key, QStringLiteral("Новый"));
    rewrap_file(at("c.mbak"), key, new_header);
    EXPECT_FALSE(QFile::exists(at("c.tmp")));
    EXPECT_EQ(read_all(at("c.mbak")).mid(16, HEADER_LEN), new_header);
    decrypt_file(at("c.mbak"), QStringLiteral("Новый"), at("c.out"));
    EXPECT_EQ(read_all(at("c.out")), plain);
    EXPECT_EQ(refusal_of([&] { decrypt_file(at("c.mbak"), password, at("c2.out")); }),
              QStringLiteral("неверный пароль владельца или файл повреждён"));

    // Another key, or a damaged copy: the file stays byte for byte.
    const QByteArray before = read_all(at("c.mbak"));
    // The key passed in has to open the copy. This one doesn't, so nothing is written and the
    // temporary file is gone too.
    EXPECT_THROW(rewrap_file(at("c.mbak"), random_bytes(32), header), AuthError);
    EXPECT_EQ(read_all(at("c.mbak")), before);
    EXPECT_FALSE(QFile::exists(at("c.tmp")));
    QByteArray damaged = before;
    // Byte 200 lies in the body, past offset 104. The refusal shows that a rewrap checks the body
    // as well and doesn't put a new header on a damaged copy.
    damaged[200] = char(damaged[200] ^ 1);
    write_bytes(at("c.mbak"), damaged);
    EXPECT_THROW(rewrap_file(at("c.mbak"), key, header), AuthError);
    EXPECT_EQ(read_all(at("c.mbak")), damaged);
}

TEST_F(EncryptedFile, IsEncrypted) {
    // The 16 bytes of magic alone are enough for a yes, though decrypt_file would call such a file
    // damaged. The answer says what kind of file it is, not that it opens.
    write_bytes(at("magic"), MAGIC);
    write_bytes(at("short"), MAGIC.left(15));
    write_bytes(at("plain.db"), "SQLite format 3");
    EXPECT_TRUE(is_encrypted(at("magic")));
    EXPECT_FALSE(is_encrypted(at("short")));
    EXPECT_FALSE(is_encrypted(at("plain.db")));
    EXPECT_FALSE(is_encrypted(at("missing")));
    EXPECT_FALSE(is_encrypted(dir.path()));
}

TEST_F(EncryptedFile, CopyMadeByAnotherImplementationDecrypts) {
    const QString fixture = QStringLiteral(MALVEK_FIXTURES_DIR "/sample.mbak");
    ASSERT_TRUE(is_encrypted(fixture));
    // The fixture has its own password, so the fixture class's one has to be refused before the
    // right one is tried.
    EXPECT_EQ(refusal_of([&] { decrypt_file(fixture, password, at("x.db")); }),
              QStringLiteral("неверный пароль владельца или файл повреждён"));
    decrypt_file(fixture, QStringLiteral("Ключ мастерской 7"), at("sample.db"));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(at("sample.db").toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT data FROM orders WHERE id=7", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // SQLite owns the returned text and drops it when the statement is finalized, so it is copied
    // into a QString first.
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
              QStringLiteral("заказ из питона"));
    // The statement goes before the connection, because sqlite3_close refuses while one is still
    // open.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Only the last suffix is replaced, and a dot in a directory name doesn't count as one.
TEST(FileHelpers, TmpSibling) {
    EXPECT_EQ(tmp_sibling("/a/b/data-2026-01-02.mbak"), "/a/b/data-2026-01-02.tmp");
    EXPECT_EQ(tmp_sibling("/a/b.c/data"), "/a/b.c/data.tmp");
    EXPECT_EQ(tmp_sibling("x.tar.gz"), "x.tar.tmp");
}
