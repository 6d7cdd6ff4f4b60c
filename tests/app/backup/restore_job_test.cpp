// A restore is driven by its job from the question to the relaunch; the host only answers what it
// is asked. What it is asked, in order, for each kind of copy and answer.

#include "app/backup/restore_job.h"

#include "app/backup/backup.h"
#include "app/backup/security.h"
#include "app/store/storage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace malvek;

namespace {

struct Script : RestoreJob::Host {
    std::optional<QString> password;
    bool replace = true;
    QStringList asked;

    std::optional<QString> ask_password() override {
        asked << "password";
        return password;
    }
    bool ask_to_replace(const QString&) override {
        asked << "replace?";
        return replace;
    }
    bool save_open_order() override {
        asked << "save";
        return true;
    }
    bool run_step(const QString& text, bool can_stop, std::function<void(const CheckProgress&)> step) override {
        asked << text + (can_stop ? " (can stop)" : "");
        step([](int, int) { return true; });
        return true;
    }
    void refused(const RestoreJob::Refusal& refusal) override { asked << "refused: " + refusal.text; }
    bool tell(const QString&) override {
        asked << "told";
        return true;
    }
    void record(std::exception_ptr, const QString& where) override { asked << "recorded: " + where; }
    void relaunch() override { asked << "relaunch"; }
};

const QString CHECK = QStringLiteral("Проверка копии… (can stop)");
const QString PUT_BACK = QStringLiteral("Копия ставится на место базы…");

}  // namespace

TEST(RestoreJob, AsksItsHostInItsOwnOrder) {
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("data"));
    Storage program(tmp.filePath("data/data.db"));
    const QString plain = tmp.filePath("copy.db");
    { const Storage copy(plain); }
    const QString encrypted = tmp.filePath("copy.mbak");
    const QByteArray key = random_bytes(32);
    encrypt_file(plain, encrypted, key, wrap_key(key, QStringLiteral("верный")));
    const QString text = tmp.filePath("notes.db");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("не база, а текст\n");
    }

    const struct {
        QString file;
        std::optional<QString> password;
        bool replace;
        QStringList asked;  // the last one, a refusal, as it begins
        bool restored;
    } cases[] = {
        // a plain copy is checked before the question, and the order saved after it
        {plain, std::nullopt, true, {CHECK, "replace?", "save", PUT_BACK, "relaunch"}, true},
        {plain, std::nullopt, false, {CHECK, "replace?"}, false},
        {text, std::nullopt, true, {CHECK, "refused: Этот файл не подходит: это не база программы"}, false},
        // an encrypted one is checked only once the user has confirmed
        {encrypted, QStringLiteral("верный"), true, {"password", "replace?", "save", CHECK, PUT_BACK, "relaunch"}, true},
        {encrypted, QStringLiteral("неверный"), true,
         {"password", "replace?", "save", CHECK, "refused: Не получилось: неверный пароль владельца"}, false},
        {encrypted, std::nullopt, true, {"password"}, false},
    };
    for (const auto& c : cases) {
        Script host;
        host.password = c.password;
        host.replace = c.replace;
        RestoreJob job(program, c.file);
        EXPECT_EQ(job.run(host), c.restored) << c.asked.join(" → ").toStdString();
        ASSERT_EQ(host.asked.size(), c.asked.size()) << host.asked.join(" → ").toStdString();
        for (qsizetype i = 0; i < c.asked.size(); ++i)
            EXPECT_TRUE(host.asked[i].startsWith(c.asked[i])) << host.asked[i].toStdString();
        EXPECT_EQ(job.refusal().has_value(), c.asked.back().startsWith("refused")) << c.asked.join(" → ").toStdString();
    }
}

// A second restore started while the first waits behind its box (the settings dialog took a click
// meanwhile) once checked and held a second copy beside the first: it is refused, and the first
// goes on; once that has ended, the next one runs.
TEST(RestoreJob, ASecondRestoreWhileOneRunsIsRefused) {
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("data"));
    Storage program(tmp.filePath("data/data.db"));
    const QString plain = tmp.filePath("copy.db");
    { const Storage copy(plain); }

    struct Nested : Script {
        Storage* store = nullptr;
        QString file;
        std::optional<bool> inner_restored;
        QStringList inner_asked;
        bool run_step(const QString& text, bool can_stop, std::function<void(const CheckProgress&)> step) override {
            if (!inner_restored) {
                Script inner;
                RestoreJob second(*store, file);
                inner_restored = second.run(inner);
                inner_asked = inner.asked;
            }
            return Script::run_step(text, can_stop, std::move(step));
        }
    } host;
    host.store = &program;
    host.file = plain;
    RestoreJob first(program, plain);
    EXPECT_TRUE(first.run(host));
    EXPECT_EQ(host.asked, (QStringList{CHECK, "replace?", "save", PUT_BACK, "relaunch"}));
    EXPECT_EQ(host.inner_restored, false);
    EXPECT_EQ(host.inner_asked, QStringList{"refused: Восстановление уже идёт: дождитесь, пока оно закончится."});

    Storage again(tmp.filePath("data/data.db"));
    Script next;
    EXPECT_TRUE(RestoreJob(again, plain).run(next)) << next.asked.join(" → ").toStdString();
}

// A database put in the open one's place is another workshop's: a restore puts no copy over it and
// makes no safety copy of it, and says why.
TEST(RestoreJob, NoCopyGoesOverAFileThatReplacedTheOpenOne) {
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("data"));
    const QString data = tmp.filePath("data/data.db");
    Storage program(data);
    const QString plain = tmp.filePath("copy.db");
    { const Storage copy(plain); }
    const QString other = tmp.filePath("other.db");
    { const Storage theirs(other); }
    ASSERT_TRUE(QFile::remove(data));
    ASSERT_TRUE(QFile::copy(other, data));
    QFile put(data);
    ASSERT_TRUE(put.open(QIODevice::ReadOnly));
    const QByteArray theirs = put.readAll();
    put.close();

    Script host;
    EXPECT_FALSE(RestoreJob(program, plain).run(host));
    ASSERT_EQ(host.asked.size(), 1) << host.asked.join(" → ").toStdString();
    EXPECT_TRUE(host.asked.front().startsWith("refused: Файл базы данных")) << host.asked.front().toStdString();
    EXPECT_TRUE(host.asked.front().contains("заменён или перемещён"));
    ASSERT_TRUE(put.open(QIODevice::ReadOnly));
    EXPECT_EQ(put.readAll(), theirs);
    EXPECT_TRUE(safety_copies(backup_dir(data)).isEmpty());
}
