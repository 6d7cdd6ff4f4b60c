#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include "app/backup/daily_copy.h"
#include "app/base/json.h"
#include "app/store/storage.h"
#include "app/ui/kit/error_hook.h"
#include "app/ui/window/first_run.h"
#include "app/ui/window/startup.h"
#include "support/damaged_db.h"
#include "support/old_database.h"
#include "support/read_only.h"
#include "support/small_disk.h"
#include "support/storage_probe.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMainWindow>
#include <QProcess>
#include <QSysInfo>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

using namespace malvek;
using namespace malvek::ui;

TEST(CommandLine, Cases) {
    struct Case {
        QStringList args;
        bool selftest;
        QString dir;
        bool demo;
    } cases[] = {
        {{}, false, {}, false},
        {{"--selftest"}, false, {}, false},  // alone it is just a word
        {{"--demo", "--selftest", "out"}, false, {}, true},
        {{"--selftest", "out", "--demo"}, true, "out", false},
        {{"--selftest", "--demo"}, true, "--demo", false},
        {{"x", "--demo"}, false, {}, true},
        {{"--DEMO"}, false, {}, false},
    };
    for (const Case& c : cases) {
        const CommandLine cl = parse_command_line(c.args);
        EXPECT_EQ(cl.selftest, c.selftest) << c.args.join(' ').toStdString();
        EXPECT_EQ(cl.selftest_dir, c.dir) << c.args.join(' ').toStdString();
        EXPECT_EQ(cl.demo, c.demo) << c.args.join(' ').toStdString();
    }
}

// A store in a temporary folder, and the wizard's parts as the tests reach them.
class FirstRunFixture {
public:
    QTemporaryDir dir;
    std::unique_ptr<Storage> s;
    FirstRunFixture() { s = std::make_unique<Storage>(dir.filePath(QStringLiteral("data.db"))); }

    static QLineEdit* f_name(FirstRunDialog& w) { return w.f_name; }
    static QLineEdit* f_sub(FirstRunDialog& w) { return w.f_sub; }
    static QLineEdit* f_phone(FirstRunDialog& w) { return w.f_phone; }
    static QLineEdit* f_addr(FirstRunDialog& w) { return w.f_addr; }
    static QDoubleSpinBox* f_rate(FirstRunDialog& w) { return w.f_rate; }
    static QSpinBox* f_posts(FirstRunDialog& w) { return w.f_posts; }
    static QString& logo_file(FirstRunDialog& w) { return w.logo_file; }
    static QLabel* logo_preview(FirstRunDialog& w) { return w.logo_preview; }
    static auto& inform(FirstRunDialog& w) { return w.inform; }
    static void _save(FirstRunDialog& w) { w._save(); }
};

namespace {

using Db = FirstRunFixture;

QString text(const Settings& s, const char* key) { return s.at(QString::fromLatin1(key)).to_string(); }

}  // namespace

TEST(FirstRun, StartValuesOnANewDatabase) {
    Db db;
    FirstRunDialog w(*db.s);
    EXPECT_EQ(Db::f_rate(w)->value(), 1500);
    EXPECT_EQ(Db::f_posts(w)->value(), 2);
    EXPECT_TRUE(Db::f_name(w)->text().isEmpty());
    EXPECT_EQ(Db::f_sub(w)->text(), text(db.s->settings(), "org_subtitle"));
    EXPECT_FALSE(Db::logo_preview(w)->pixmap().isNull());  // the shipped logo
    // The window's own icon, the program having none yet.
    ASSERT_TRUE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(w.windowIcon().isNull());
}

TEST(FirstRun, StartValuesAreClamped) {
    Db db;
    Settings s;
    s[QStringLiteral("hour_rate")] = Json(QStringLiteral("1500.50"));
    Json many = Json::array();
    for (int i = 0; i < 25; ++i) many.push_back(Json(QStringLiteral("П")));
    s[QStringLiteral("posts")] = many;
    db.s->save_settings(s);
    {
        FirstRunDialog w(*db.s);
        EXPECT_EQ(Db::f_rate(w)->value(), 1500.5);  // kopecks and all, as the settings show it
        EXPECT_EQ(Db::f_posts(w)->value(), 20);
    }
    s[QStringLiteral("hour_rate")] = Json(QStringLiteral("50"));
    s[QStringLiteral("posts")] = Json::array();
    db.s->save_settings(s);
    FirstRunDialog w(*db.s);
    EXPECT_EQ(Db::f_rate(w)->value(), 100);
    EXPECT_EQ(Db::f_posts(w)->value(), 2);  // an empty list reads as the default two
}

TEST(FirstRun, BlankNameRefusedAndNothingWritten) {
    Db db;
    FirstRunDialog w(*db.s);
    QStringList shown;
    Db::inform(w) = [&](QWidget*, const QString& title, const QString& t) { shown << title << t; };
    Db::f_name(w)->setText(QStringLiteral("   "));
    Db::_save(w);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Название"), QStringLiteral("Впишите название автосервиса.")}));
    EXPECT_EQ(w.result(), 0);
    EXPECT_TRUE(db.s->needs_setup());
}

// The rate field took whole roubles and dropped the comma: «1250,50» became 12 505 ₽ an hour. It
// takes money as the settings dialog does, and says what it cannot take.
TEST(FirstRun, TheRateTakesRoublesAndKopecksOrSaysWhy) {
    // The program's own locale, which writes a decimal comma.
    const struct Russian {
        Russian() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
        ~Russian() { QLocale::setDefault(QLocale::c()); }
    } russian;
    const struct {
        const char* typed;
        const char* stored;  // none: refused with this text
        const char* refusal;
    } cases[] = {
        {"1250,50", "1250.50", nullptr},
        {"1250.50", "1250.50", nullptr},  // a point where the locale writes a comma
        {"1 250,50 ₽", "1250.50", nullptr},
        {"2000", "2000", nullptr},
        // (thousands apart by a no-break space, as every sum is shown)
        {"50", nullptr, "Стоимость нормочаса 50 ₽ не принята: впишите от 100 до 100\u00a0000 ₽."},
        {"200000", nullptr, "Стоимость нормочаса 200\u00a0000 ₽ не принята: впишите от 100 до 100\u00a0000 ₽."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Db db;
        FirstRunDialog w(*db.s);
        QStringList shown;
        Db::inform(w) = [&](QWidget*, const QString& title, const QString& t) { shown << title << t; };
        w.show();
        Db::f_name(w)->setText(QStringLiteral("Автомастер"));
        QDoubleSpinBox* rate = Db::f_rate(w);
        rate->setFocus();
        rate->selectAll();
        for (QChar ch : QString::fromUtf8(c.typed))
            QTest::sendKeyEvent(QTest::Click, rate, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::keyClick(rate, Qt::Key_Return);  // the field's Enter presses НАЧАТЬ РАБОТУ
        if (c.stored) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(' ').toStdString();
            EXPECT_EQ(w.result(), QDialog::Accepted);
            EXPECT_EQ(text(db.s->settings(), "hour_rate"), QString::fromUtf8(c.stored));
        } else {
            EXPECT_EQ(shown.join('|').toStdString(), "Стоимость нормочаса|" + std::string(c.refusal));
            EXPECT_TRUE(w.isVisible());
            EXPECT_TRUE(db.s->needs_setup());
        }
    }
}

TEST(FirstRun, AcceptedWritesExactlyItsKeysTrimmed) {
    Db db;
    const Settings before = db.s->settings();
    FirstRunDialog w(*db.s);
    Db::f_name(w)->setText(QStringLiteral("  Автомастер  "));
    Db::f_sub(w)->setText(QStringLiteral(" ремонт "));
    Db::f_phone(w)->setText(QString());
    Db::f_addr(w)->setText(QStringLiteral(" Тверь "));
    Db::f_posts(w)->setValue(5);
    Db::_save(w);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const Settings after = db.s->settings();
    EXPECT_EQ(text(after, "org_name"), QStringLiteral("Автомастер"));
    EXPECT_EQ(text(after, "org_subtitle"), QStringLiteral("ремонт"));
    EXPECT_EQ(text(after, "phone1"), QString());
    EXPECT_EQ(text(after, "phone2"), QString());
    EXPECT_EQ(text(after, "address"), QStringLiteral("Тверь"));
    EXPECT_EQ(text(after, "hour_rate"), QStringLiteral("1500"));
    EXPECT_EQ(text(after, "logo_path"), QString());
    EXPECT_EQ(after.at(QStringLiteral("setup_done")), Json(true));
    Json posts = Json::array();
    for (int k = 1; k <= 5; ++k) posts.push_back(Json(QStringLiteral("Пост ") + QString::number(k)));
    EXPECT_EQ(after.at(QStringLiteral("posts")), posts);
    const QStringList written = {"org_name", "org_subtitle", "phone1", "phone2", "address",
                                 "hour_rate", "posts", "logo_path", "setup_done"};
    for (const auto& [key, value] : before) {
        if (written.contains(key)) continue;
        EXPECT_EQ(after.at(key), value) << key.toStdString();
    }
    EXPECT_FALSE(db.s->needs_setup());
}

TEST(FirstRun, DemoAndCloseWriteNothing) {
    Db db;
    const Settings before = db.s->settings();
    {
        FirstRunDialog w(*db.s);
        Db::f_name(w)->setText(QStringLiteral("Сервис"));
        QTimer::singleShot(0, &w, [&w] {
            for (QPushButton* b : w.findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("ПОСМОТРЕТЬ ДЕМО")) QTest::mouseClick(b, Qt::LeftButton);
        });
        EXPECT_EQ(w.exec(), DEMO_CHOSEN);
    }
    {
        FirstRunDialog w(*db.s);
        Db::logo_file(w) = QStringLiteral("/tmp/x.png");
        QTimer::singleShot(0, &w, [&w] { QTest::keyClick(&w, Qt::Key_Escape); });
        EXPECT_EQ(w.exec(), QDialog::Rejected);
    }
    EXPECT_TRUE(db.s->needs_setup());
    EXPECT_EQ(db.s->settings(), before);
}

namespace {

// Waits, answering events, until the copies have started (after the first paint), ended and
// told so.
bool copy_wait(DailyCopy* copy) {
    bool told = false;
    QObject::connect(copy, &DailyCopy::finished, [&told] { told = true; });
    return QTest::qWaitFor([&] { return told; }, 30000);
}

// A copy of the program in a folder of its own, its data folder "data" beside it.
struct ProgramCopy {
    QTemporaryDir tmp;
    QString exe_dir = tmp.filePath("Malvek"), data = tmp.filePath("Malvek/data");
    QString program = QDir(exe_dir).filePath(QFileInfo(QStringLiteral(MALVEK_PROGRAM)).fileName());
    QProcess run;
    ProgramCopy() {
        QDir().mkpath(data);
        QFile::copy(QStringLiteral(MALVEK_PROGRAM), program);
    }
    ~ProgramCopy() {
        run.kill();
        run.waitForFinished();
        QLocalServer::removeServer(window_raiser_key(data));  // the killed program's socket name
    }
    void start(const QStringList& set = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : set) env.insert(name, "1");
        env.insert("APPDATA", tmp.filePath("appdata"));
        env.insert("HOME", tmp.filePath("home"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        run.setProcessEnvironment(env);
        run.start(program, {});
        ASSERT_TRUE(run.waitForStarted());
    }
    // Waits until the condition holds or the time is up; whether it holds.
    bool wait_for(const std::function<bool()>& cond, int ms) {
        QElapsedTimer t;
        t.start();
        while (!cond() && t.elapsed() < ms) run.waitForFinished(50);
        return cond();
    }
};

}  // namespace

// A copy of the program, run in its own folder, whose data folder or database cannot be written:
// it stops on its message, before it makes a database elsewhere or copies the one it has.
TEST(StartUp, AnUnwritableDataFolderOrDatabaseMakesNothingElsewhere) {
    ProgramCopy copy;
    {
        Storage s(QDir(copy.data).filePath("data.db"));
        Settings done;
        done[QStringLiteral("setup_done")] = Json(true);
        s.save_settings(done);
    }
    const QString appdata = copy.tmp.filePath("appdata"), backup = QDir(copy.data).filePath("backup");
    for (const QString& target : {copy.data, QDir(copy.data).filePath("data.db")}) {
        test_support::ReadOnly guard(target);
        if (!guard.works()) GTEST_SKIP() << "cannot make a path read-only here";
        copy.start();
        copy.wait_for([&] { return QFileInfo::exists(appdata) || QFileInfo::exists(backup); }, 2000);
        // Still there: waiting on its message box, not ended by an error.
        EXPECT_EQ(copy.run.state(), QProcess::Running) << target.toStdString();
        copy.run.kill();
        copy.run.waitForFinished();
        EXPECT_FALSE(QFileInfo::exists(appdata)) << target.toStdString();
        EXPECT_FALSE(QFileInfo::exists(backup)) << target.toStdString();
        QDir(appdata).removeRecursively();
    }
}

namespace {

std::vector<QProgressDialog*> progress_dialogs() {
    std::vector<QProgressDialog*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w)) out.push_back(d);
    return out;
}

}  // namespace

// What a progress box shows while it is up: its text, and its bar's length once it moves.
class ProgressWatch : public QObject {
public:
    bool shown = false;
    QString label;
    int maximum = -1;
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* d = qobject_cast<QProgressDialog*>(watched);
        if (!d || event->type() != QEvent::Show) return false;
        shown = true;
        label = d->labelText();
        if (auto* bar = d->findChild<QProgressBar*>())
            connect(bar, &QProgressBar::valueChanged, this, [this, d, bar] {
                maximum = bar->maximum();
                const QByteArray png = qgetenv("MALVEK_GRAB_PROGRESS");
                if (!png.isEmpty()) d->grab().save(QString::fromLocal8Bit(png));
            });
        return false;
    }
};

// The upgrade of an older file, made off the window's thread, shows its progress while it runs
// and leaves no dialog behind; a file that is up to date opens without one.
TEST(StartUp, UpgradingAnOlderFileShowsItsProgress) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("data.db");
    ASSERT_TRUE(test_support::make_old_database(path));
    std::unique_ptr<Storage> s;
    {
        const ProgressWatch watch;
        s = open_with_progress(path);
        EXPECT_TRUE(watch.shown);
        EXPECT_EQ(watch.label, QStringLiteral("Обновление базы данных…"));
        EXPECT_EQ(watch.maximum, 2);  // the helper's two orders
    }
    EXPECT_EQ(s->list_orders().size(), 2u);  // the store works on this thread once handed over
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(progress_dialogs().empty());
    s.reset();

    const ProgressWatch watch;
    s = open_with_progress(path);
    QCoreApplication::processEvents();
    EXPECT_FALSE(watch.shown);
}

// A file that cannot be opened is refused on the window's thread as it would be there.
TEST(StartUp, AFailedOpeningIsThrownWhereTheOpeningWasAsked) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("data.db");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    EXPECT_ANY_THROW(open_with_progress(path));
    EXPECT_TRUE(progress_dialogs().empty());
}

// Two programs on one folder once numbered two orders alike and wiped each other's edits: the
// second start is refused and opens nothing; the lock of a run that was killed is taken over.
TEST(StartUp, OneProgramPerDataFolder) {
    ProgramCopy copy;
    {
        const std::unique_ptr<QLockFile> held = lock_data_folder(copy.data);
        ASSERT_TRUE(held);
        EXPECT_FALSE(lock_data_folder(copy.data));
        copy.start();
        // Past its wait for a program that is closing, it stays on its message and makes no database.
        EXPECT_FALSE(copy.wait_for([&] { return copy.run.state() != QProcess::Running; }, 4500));
        EXPECT_FALSE(QFileInfo::exists(QDir(copy.data).filePath("data.db")));
        copy.run.kill();
        copy.run.waitForFinished();
    }
    EXPECT_TRUE(lock_data_folder(copy.data));  // released with the program that held it

    copy.start();  // a run that takes the lock (it waits in its first-run wizard), then is killed
    ASSERT_TRUE(copy.wait_for([&] { return QFileInfo::exists(QDir(copy.data).filePath("data.db")); }, 10000));
    EXPECT_FALSE(lock_data_folder(copy.data));
    copy.run.kill();
    copy.run.waitForFinished();
    EXPECT_TRUE(QFileInfo::exists(QDir(copy.data).filePath("malvek.lock")));
    EXPECT_TRUE(lock_data_folder(copy.data));
}

// A database the program cannot open names the copies that can be put in its place.
TEST(StartUp, ADatabaseThatDoesNotOpenNamesTheCopiesToPutBack) {
    QTemporaryDir tmp;
    const QString db = tmp.filePath("data.db"), folder = tmp.filePath("backup");
    EXPECT_TRUE(open_failure_text(db, QStringLiteral("no such column: id"), tmp.filePath("errors.log"))
                    .contains(QStringLiteral("Копий базы в папке «") + QDir::toNativeSeparators(folder) + "» нет."));
    QDir().mkpath(folder);
    for (const char* name : {"data-2026-03-08.db", "data-2026-03-09.db", "before-restore-2026-03-09_101500.db",
                             "before-restore-2026-03-09_093000.db", "data-2026-03-10.tmp"}) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString text = open_failure_text(db, QStringLiteral("no such column: id"), tmp.filePath("errors.log"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Не удалось открыть базу данных:\n") + QDir::toNativeSeparators(db) +
                                "\n\nno such column: id\n\n"));
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(QDir(folder).filePath("before-restore-2026-03-09_101500.db"))));
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(QDir(folder).filePath("data-2026-03-09.db"))));
    EXPECT_FALSE(text.contains(QStringLiteral("093000")));
    EXPECT_FALSE(text.contains(QStringLiteral("2026-03-08")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Подробности записаны в файл:\n") +
                              QDir::toNativeSeparators(tmp.filePath("errors.log"))));

    // The real program on such a file: it records the failure and waits on that message.
    ProgramCopy copy;
    {
        QFile bad(QDir(copy.data).filePath("data.db"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray("не база, а текст\n").repeated(100));
    }
    copy.start();
    const QString log = QDir(copy.data).filePath("errors.log");
    ASSERT_TRUE(copy.wait_for([&] { return QFileInfo::exists(log); }, 10000));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("opening the database"));
    EXPECT_EQ(copy.run.state(), QProcess::Running);
}

// Another program's database in the data folder once got the first-run wizard and the program's
// tables, and its closing copy replaced the day's good one. It is refused as a file that does not
// open is: untouched, and no copy is made of it.
TEST(StartUp, AnotherProgramsDatabaseIsRefusedAndNoCopyIsMade) {
    // Its own tables; and a settings table such as the program's, which was taken for its own.
    for (const char* sql : {"CREATE TABLE contacts(id, name); INSERT INTO contacts VALUES (1, 'Пётр')",
                            "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT); CREATE TABLE contacts(id, name);"
                            "INSERT INTO settings VALUES ('theme', '\"dark\"'); INSERT INTO contacts VALUES (1, 'Пётр')"}) {
        ProgramCopy copy;
        const QString db = QDir(copy.data).filePath("data.db");
        const QString good = QDir(copy.data).filePath("backup/data-2026-03-09.db");
        {
            QDir().mkpath(QFileInfo(good).absolutePath());
            { const Storage s(good); }
            sqlite3* other = nullptr;
            sqlite3_open(db.toUtf8().constData(), &other);
            ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(other);
        }
        const auto bytes = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray db_before = bytes(db), good_before = bytes(good);
        copy.start();
        const QString log = QDir(copy.data).filePath("errors.log");
        ASSERT_TRUE(copy.wait_for([&] { return QFileInfo::exists(log); }, 10000)) << sql;
        const QByteArray logged = bytes(log);
        EXPECT_TRUE(logged.contains("opening the database"));
        EXPECT_TRUE(logged.contains(QStringLiteral("Это база другой программы").toUtf8())) << logged.toStdString();
        EXPECT_EQ(copy.run.state(), QProcess::Running);  // on its message
        copy.run.kill();
        copy.run.waitForFinished();
        EXPECT_EQ(bytes(db), db_before) << sql;
        EXPECT_EQ(bytes(good), good_before);
        EXPECT_EQ(QDir(QFileInfo(good).absolutePath()).entryList(QDir::Files), QStringList{"data-2026-03-09.db"});
        EXPECT_TRUE(open_failure_text(db, QStringLiteral("x"), log).contains(QDir::toNativeSeparators(good)));
    }
}

// The first start shows the first-run wizard alone, and a file that is no database its refusal
// alone: the main window, which tells the start-up benchmark of its first frame, never shows; an
// ordinary start shows it at once. A set-up file that cannot be written once showed the window for
// five seconds, then hid it behind its refusal: the refusal comes alone there. One that another
// program holds a write on showed nothing for those five seconds: its frame is on the screen
// while the start waits a moment for the lock.
TEST(StartUp, TheFirstStartAndARefusalShowNoWindow) {
    // `lay` makes the data folder; what it returns is held while the start is watched.
    using Held = std::shared_ptr<void>;
    // A window that should not show is watched for four seconds; one that should is waited for
    // longer, as a loaded machine may take more than four seconds to start the program.
    const auto first_frame = [](const std::function<Held(const QString& data)>& lay, int watch_ms = 4000) {
        ProgramCopy copy;
        const Held held = lay(copy.data);
        copy.start({QStringLiteral("MALVEK_FIRST_PAINT")});
        QByteArray said;
        copy.wait_for([&] {
            said += copy.run.readAllStandardOutput();
            return said.contains("first paint");
        }, watch_ms);
        EXPECT_EQ(copy.run.state(), QProcess::Running);  // on its wizard, its box, or its window
        return said.contains("first paint");
    };
    const auto set_up = [](const QString& data) -> Held {
        Storage s(QDir(data).filePath("data.db"));
        Settings values = s.settings();
        values[QStringLiteral("setup_done")] = true;
        s.save_settings(values);
        return {};
    };
    EXPECT_FALSE(first_frame([](const QString&) { return Held(); }));
    EXPECT_FALSE(first_frame([](const QString& data) {
        QFile bad(QDir(data).filePath("data.db"));
        EXPECT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray("не база, а текст\n").repeated(100));
        return Held();
    }));
    EXPECT_TRUE(first_frame(set_up, 20000));
    // Another program writing in it.
    EXPECT_TRUE(first_frame([&](const QString& data) {
        set_up(data);
        sqlite3* other = nullptr;
        EXPECT_EQ(sqlite3_open(QDir(data).filePath("data.db").toUtf8().constData(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        return Held(other, [](void* db) { sqlite3_close(static_cast<sqlite3*>(db)); });
    }));
    bool read_only = false;
    const bool shown = first_frame([&](const QString& data) {
        set_up(data);
        auto guard = std::make_shared<test_support::ReadOnly>(QDir(data).filePath("data.db"));
        read_only = guard->works();
        return guard;
    });
    if (!read_only) GTEST_SKIP() << "cannot make a file read-only here";
    EXPECT_FALSE(shown);
}

namespace {

// The boxes the start-up raises, caught instead of shown.
struct StartBoxes {
    QStringList titles, texts;
    StartBoxes() {
        set_error_box([this](const QString& t, const QString& x) {
            titles << t;
            texts << x;
        });
    }
    ~StartBoxes() { set_error_box(nullptr); }
};

void set_up_database(const QString& path) {
    Storage s(path);
    Settings values = s.settings();
    values[QStringLiteral("setup_done")] = true;
    s.save_settings(values);
}

// When an opening frame was first shown, in milliseconds from `clock`'s start.
class FrameWatch : public QObject {
public:
    explicit FrameWatch(const QElapsedTimer& clock) : clock_(clock) { qApp->installEventFilter(this); }
    ~FrameWatch() override { qApp->removeEventFilter(this); }
    std::optional<qint64> shown_at;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !shown_at && watched->inherits("malvek::ui::OpeningFrame"))
            shown_at = clock_.elapsed();
        return false;
    }

private:
    const QElapsedTimer& clock_;
};

}  // namespace

// A data folder on a disk without a free byte, or without room for one more file, once read «Нет
// доступа к базе данных … Разрешите запись», sending the user after rights that were never missing.
TEST(StartUp, AFullDataDiskIsNamedAtTheStart) {
    QTemporaryDir tmp;
    for (const int files : {0, 64}) {
        const QString data = tmp.filePath(files ? QStringLiteral("few") : QStringLiteral("full"));
        test_support::SmallDisk disk(data, 1024, files);
        if (!disk.works()) GTEST_SKIP() << "no small disk can be made here";
        set_up_database(QDir(data).filePath("data.db"));
        if (files) disk.use_up_files();
        else disk.fill();
        const StartBoxes boxes;
        Startup start({}, data);
        EXPECT_EQ(start.run(), 1) << files;
        ASSERT_EQ(boxes.titles, QStringList{QStringLiteral("Диск заполнен")}) << boxes.texts.join(' ').toStdString();
        EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Диск заполнен: на диске с папкой данных\n") +
                                              QDir::toNativeSeparators(data) + QStringLiteral("\nне осталось места.")))
            << boxes.texts[0].toStdString();
    }
}

// A program folder whose data folder lies on a full disk is refused before any store opens: that
// refusal named the folder's rights too.
TEST(StartUp, AFullDataDiskBesideTheProgramIsNamed) {
    QTemporaryDir tmp;
    const QString data = tmp.filePath("Malvek/data");
    test_support::SmallDisk disk(data, 1024);
    if (!disk.works()) GTEST_SKIP() << "no small disk can be made here";
    set_up_database(QDir(data).filePath("data.db"));
    disk.fill();
    try {
        _install_root_in(tmp.filePath("Malvek"));
        ADD_FAILURE() << "a data folder without room taken";
    } catch (const UnwritableData& e) {
        const Refusal why = unwritable_refusal(e);
        EXPECT_EQ(why.title, QStringLiteral("Диск заполнен"));
        EXPECT_TRUE(why.text.contains(QDir::toNativeSeparators(data))) << why.text.toStdString();
    }
}

// A database another program holds locked showed nothing for five seconds, the store's wait, before
// its refusal: a file it can still read shows its frame at once, and the refusal follows once the
// lock is still held a moment later; a file locked against reading too is refused as soon.
TEST(StartUp, ADatabaseAnotherProgramHoldsIsRefusedWithoutTheStoresWait) {
    for (const char* lock : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
        QTemporaryDir tmp;
        const QString db = tmp.filePath("data.db");
        set_up_database(db);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, lock, nullptr, nullptr, nullptr), SQLITE_OK);
        const StartBoxes boxes;
        QElapsedTimer clock;
        clock.start();
        const FrameWatch frame(clock);
        Startup start({}, tmp.path());
        EXPECT_EQ(start.run(), 1) << lock;
        const qint64 took = clock.elapsed();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        ASSERT_EQ(boxes.titles, QStringList{QStringLiteral("База данных не открывается")}) << lock;
        EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("база данных занята другой программой\n\nЗакройте программу, "
                                                           "которая держит этот файл открытым")))
            << boxes.texts[0].toStdString();
        // The file is whole: no copy is offered in its place.
        EXPECT_FALSE(boxes.texts[0].contains(QStringLiteral("копи"))) << boxes.texts[0].toStdString();
        EXPECT_LT(took, 4000) << lock;  // the store's own wait is five seconds
        if (QByteArray(lock) == "BEGIN IMMEDIATE") {
            ASSERT_TRUE(frame.shown_at) << "no frame while the lock was waited for";
            EXPECT_LT(*frame.shown_at, 1000);
        }
    }
    // A lock let go within the moment opens the file.
    QTemporaryDir tmp;
    const QString db = tmp.filePath("data.db");
    set_up_database(db);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(write_held(db));
    std::thread letting_go([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    EXPECT_FALSE(write_held(db, 2000));
    letting_go.join();
    sqlite3_close(other);
}

namespace {

// Every main window's first frame is held back, as for a window covered or minimised, and the
// first one shown is closed by the user `after_ms` later.
class UnpaintedThenClosed : public QObject {
public:
    explicit UnpaintedThenClosed(int after_ms) : after_ms_(after_ms) { qApp->installEventFilter(this); }
    ~UnpaintedThenClosed() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!qobject_cast<QMainWindow*>(widget->window())) return false;
        if (event->type() == QEvent::Paint) return true;
        if (event->type() == QEvent::Show && widget->isWindow() && !closing_) {
            closing_ = true;
            QTimer::singleShot(after_ms_, widget, [widget] { widget->close(); });
        }
        return false;
    }

private:
    int after_ms_;
    bool closing_ = false;
};

}  // namespace

// A window closed before its first frame once left the program running with no window and the
// data folder locked, the store having opened meanwhile: the start ends there.
TEST(StartUp, AWindowClosedBeforeItsFirstFrameEndsTheStart) {
    QTemporaryDir tmp;
    {
        Storage s(tmp.filePath("data.db"));
        Settings values;
        values[QStringLiteral("setup_done")] = Json(true);
        s.save_settings(values);
    }
    // Should the run wait for a close that has come and gone, this ends it with a code of its own.
    QTimer hung;
    hung.setSingleShot(true);
    QObject::connect(&hung, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    hung.start(8000);
    int code = -1;
    {
        const UnpaintedThenClosed user(500);
        Startup start({}, tmp.path());
        code = start.run();
    }
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(lock_data_folder(tmp.path()));
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<QMainWindow*>(w)) << w->metaObject()->className();
}

// A setting edited outside the program to what it cannot use once hung it at every start: it
// reads as its default, and the start writes it so. Which were set back stays in the file until
// the window has shown it: a start ended before it once lost the notice.
TEST(StartUp, AnUnusableSettingIsSetBackAtTheStart) {
    for (const bool ended_before_notice : {false, true}) {
        ProgramCopy copy;
        const QString db = QDir(copy.data).filePath("data.db");
        {
            Storage s(db);
            Settings values = s.settings();
            values[QStringLiteral("setup_done")] = true;
            s.save_settings(values);
            raw(s).exec("INSERT OR REPLACE INTO settings VALUES ('number_width', '1000000000')");
            raw(s).exec("INSERT OR REPLACE INTO settings VALUES ('hour_rate', '\"NaN\"')");
            raw(s).commit();
            if (ended_before_notice) {
                EXPECT_EQ(s.reset_unusable_settings().size(), 2);  // as that start left the file
                EXPECT_TRUE(s.settings_row(QStringLiteral("_settings_reset")).has_value());
            }
        }
        copy.start({QStringLiteral("MALVEK_FIRST_PAINT")});
        ASSERT_TRUE(copy.wait_for([&] { return copy.run.state() != QProcess::Running; }, 20000));
        EXPECT_TRUE(copy.run.readAllStandardOutput().contains("ready"));
        const Storage s(db);
        for (const char* key : {"number_width", "hour_rate"}) {
            Statement st = raw(s).prepare("SELECT value FROM settings WHERE key = ?");
            st.bind_all(QString::fromLatin1(key));
            ASSERT_TRUE(st.step());
            EXPECT_EQ(json_loads(st.text(0)), DEFAULT_SETTINGS.at(QString::fromLatin1(key))) << key;
        }
        // Shown, and so no more to tell.
        EXPECT_EQ(s.settings_row(QStringLiteral("_settings_reset")), std::nullopt) << ended_before_notice;
    }
}

// A start while the previous program still writes its closing copy (its window already gone)
// waits for it, saying why, instead of calling it a second program; also when that program's
// mark goes a moment before its lock (its store still closing), which once read as a second program.
TEST(StartUp, AStartWaitsForAProgramThatIsClosing) {
    for (const int lock_after_mark_ms : {0, 600}) {
        QTemporaryDir tmp;
        std::unique_ptr<QLockFile> held = lock_data_folder(tmp.path());
        ASSERT_TRUE(held);
        auto closing = std::make_unique<ClosingMark>(tmp.path());
        bool told = false;
        QTimer::singleShot(3500, [&] {
            for (QProgressDialog* d : progress_dialogs())
                told = told || (d->isVisible() && d->labelText().contains(QStringLiteral("сохраняет копию базы")));
            closing.reset();  // the copy is done
            QTimer::singleShot(lock_after_mark_ms, [&] { held.reset(); });  // the program ends
        });
        const std::unique_ptr<QLockFile> mine = wait_for_data_folder(tmp.path());
        EXPECT_TRUE(mine && mine->isLocked()) << lock_after_mark_ms;
        EXPECT_TRUE(told);
        EXPECT_FALSE(QFileInfo::exists(ClosingMark::path(tmp.path())));
    }
}

// A lock no program holds that this one cannot take over (another user's, a folder of that name)
// once read as «already running» on every start: it is told apart and named.
TEST(StartUp, ALockThatCannotBeTakenOverIsNamed) {
    QTemporaryDir tmp;
    const QString lock = QDir(tmp.path()).filePath("malvek.lock");
    EXPECT_TRUE(stuck_lock(tmp.path()).isEmpty());  // no lock at all
    {
        const std::unique_ptr<QLockFile> held = lock_data_folder(tmp.path());
        ASSERT_TRUE(held);
        EXPECT_TRUE(stuck_lock(tmp.path()).isEmpty());  // this program runs: a running copy
    }
    ASSERT_TRUE(QDir().mkpath(lock));
    EXPECT_FALSE(lock_data_folder(tmp.path()));
    EXPECT_EQ(stuck_lock(tmp.path()), lock);
    EXPECT_TRUE(stuck_lock_text(lock).contains(QDir::toNativeSeparators(lock)));
    EXPECT_TRUE(stuck_lock_text(lock).contains(QStringLiteral("это папка с таким именем (может понадобиться")));
    QDir().rmdir(lock);
    {  // a killed run's file that cannot be removed
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("999999999\nmalvek\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    test_support::ReadOnly guard(tmp.path());
    if (!guard.works()) GTEST_SKIP() << "cannot make a folder read-only here";
    EXPECT_FALSE(lock_data_folder(tmp.path()));
    EXPECT_EQ(stuck_lock(tmp.path()), lock);
}

// Two starts at once: the first has the lock but no window yet when the second asks it to bring
// its window forward. The second once waited for the lock without asking again and said
// «Программа уже запущена».
TEST(StartUp, ASecondStartAsksAgainWhileTheFirstShowsItsWindow) {
    ProgramCopy copy;
    const std::unique_ptr<QLockFile> held = lock_data_folder(copy.data);
    ASSERT_TRUE(held);
    // The first program's listener, while it has no window to bring forward: it lets the ask go unanswered.
    QLocalServer early;
    early.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(early.listen(window_raiser_key(copy.data)));
    int asks = 0;
    std::unique_ptr<WindowRaiser> raiser;
    QWidget window;
    QWidget* fronted = nullptr;
    QObject::connect(&early, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = early.nextPendingConnection()) {
            ++asks;
            socket->waitForReadyRead(2000);
            socket->disconnectFromServer();
        }
        QTimer::singleShot(0, [&] {
            if (raiser) return;
            early.close();
            window.show();
            raiser = std::make_unique<WindowRaiser>(copy.data);
            raiser->set_window(&window);
            raiser->on_front = [&](QWidget* w) { fronted = w; };
        });
    });
    copy.start();
    ASSERT_TRUE(copy.wait_for([&] {
        QCoreApplication::processEvents();
        return copy.run.state() != QProcess::Running;
    }, 10000));
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(copy.run.exitCode(), 0);
    EXPECT_EQ(fronted, &window);
}

// A second start on a folder whose program runs brings that program's window forward and ends,
// where a message once opened behind that window.
TEST(StartUp, ASecondStartBringsTheRunningWindowForward) {
    ProgramCopy copy;
    const std::unique_ptr<QLockFile> held = lock_data_folder(copy.data);
    ASSERT_TRUE(held);
    WindowRaiser raiser(copy.data);
    QWidget window;
    window.show();
    raiser.set_window(&window);
    QWidget* fronted = nullptr;
    raiser.on_front = [&](QWidget* w) { fronted = w; };
    copy.start();
    ASSERT_TRUE(copy.wait_for([&] {
        QCoreApplication::processEvents();
        return copy.run.state() != QProcess::Running;
    }, 10000));
    EXPECT_EQ(copy.run.exitCode(), 0);
    EXPECT_EQ(fronted, &window);
    EXPECT_FALSE(QFileInfo::exists(QDir(copy.data).filePath("data.db")));
}

// What killed runs left in the program's folders goes at the next start; nothing else does.
TEST(StartUp, AStartRemovesWhatKilledRunsLeft) {
    ProgramCopy copy;
    const QString out = copy.tmp.filePath("out"), second = copy.tmp.filePath("usb");
    {
        Storage s(QDir(copy.data).filePath("data.db"));
        Settings values;
        values[QStringLiteral("setup_done")] = Json(true);
        values[QStringLiteral("output_dir")] = Json(out);
        values[QStringLiteral("backup_dir2")] = Json(second);
        s.save_settings(values);
    }
    const QString backup = QDir(copy.data).filePath("backup");
    const QStringList leftovers = {backup + "/data-2026-03-09.tmp", backup + "/restore-decrypted.tmp",
                                   backup + "/before-restore-2026-03-09_101500.tmp", second + "/data-2026-03-09.tmp",
                                   out + "/.~0123456789ab.tmp", out + "/Отчёты/.~a1b2c3d4e5f6.tmp",
                                   backup + "/.~0123456789ab.tmp", second + "/.~a1b2c3d4e5f6.tmp",
                                   copy.data + "/.~0123456789ab.tmp"};
    const QStringList kept = {backup + "/notes.tmp", out + "/.~short.tmp", out + "/Заказ-наряд 0001.pdf",
                              copy.tmp.filePath("elsewhere/.~0123456789ab.tmp")};
    for (const QString& path : leftovers + kept) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left");
    }
    copy.start();
    EXPECT_TRUE(copy.wait_for([&] {
        return std::none_of(leftovers.begin(), leftovers.end(), [](const QString& p) { return QFileInfo::exists(p); });
    }, 15000));
    for (const QString& path : kept) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// The day's first copy is made once the window is on the screen, off its thread; a database
// found damaged then is told at once, naming the copy to put back.
TEST(StartUp, TheDaysFirstCopyChecksTheDatabase) {
    QTemporaryDir tmp;
    const QString db = tmp.filePath("data.db");
    auto s = std::make_unique<Storage>(db);
    test_support::add_orders(db, 400);
    QStringList titles;
    set_error_box([&](const QString& t, const QString&) { titles << t; });
    set_error_log_dir([&tmp] { return tmp.path(); });
    const auto first_start = [&] {
        QMainWindow window;
        window.show();
        DailyCopy* made = copy_after_first_paint(*s, window);
        EXPECT_TRUE(copy_wait(made));
        QCoreApplication::processEvents();
        return made->outcome().result;
    };
    const BackupResult sound = first_start();
    ASSERT_EQ(sound.written.size(), 1);
    EXPECT_TRUE(titles.isEmpty());
    QFile::remove(sound.written[0]);  // the next day
    ASSERT_TRUE(test_support::damage_index(db));
    const BackupResult damaged = first_start();
    EXPECT_TRUE(damaged.written.isEmpty());
    EXPECT_FALSE(damaged.damaged.isEmpty());
    EXPECT_EQ(titles, QStringList{QStringLiteral("База данных повреждена")});
    set_error_box(nullptr);
    set_error_log_dir(nullptr);
}
