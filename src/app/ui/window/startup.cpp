#include "app/ui/window/startup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QMainWindow>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>
#include <QTranslator>

#include <clocale>
#include <cstdio>
#include <exception>
#include <thread>

#include "app/backup/backup.h"
#include "app/backup/daily_copy.h"
#include "app/base/text.h"
#include "app/documents/output_file.h"
#include "app/demo/demo.h"
#include "app/model/paths.h"
#include "app/selftest/selftest.h"
#include "app/store/storage.h"
#include "app/ui/window/error_hook.h"
#include "app/ui/window/first_run.h"
#include "app/ui/window/main_window.h"
#include "app/ui/window/page.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/dialog_look.h"
#include "app/ui/kit/style.h"
#include "app/model/version.h"

namespace malvek::ui {

CommandLine parse_command_line(const QStringList& args) {
    CommandLine cl;
    if (args.size() >= 2 && args[0] == QLatin1String("--selftest")) {
        cl.selftest = true;
        cl.selftest_dir = args[1];
        return cl;
    }
    cl.demo = args.contains(QStringLiteral("--demo"));
    return cl;
}

QString open_failure_text(const QString& db_path, const QString& error, const QString& log_path) {
    return QStringLiteral("Не удалось открыть базу данных:\n%1\n\n%2\n\n").arg(QDir::toNativeSeparators(db_path), error) +
           copies_to_put_back(db_path) + QStringLiteral("\n\nПодробности записаны в файл:\n") +
           QDir::toNativeSeparators(log_path);
}

void remove_leftovers(const Storage& storage) {
    const Settings settings = storage.settings();
    _remove_leftovers(backup_dir(storage.path));
    if (const QString second = trim(setting_text(settings, QStringLiteral("backup_dir2"))); !second.isEmpty())
        _remove_leftovers(QDir::cleanPath(second));
    const QString out = output_dir(settings);
    remove_export_leftovers(out);
    remove_export_leftovers(QDir(out).filePath(QStringLiteral("Отчёты")));
}

DailyCopy* copy_after_first_paint(Storage& storage, QMainWindow& window) {
    auto* copy = new DailyCopy(DailyCopy::When::FirstOfDay, storage.path,
                               setting_text(storage.settings(), QStringLiteral("backup_dir2")), storage.backup_crypto(),
                               &window);
    QObject::connect(copy, &DailyCopy::finished, &window, [copy, &window, db = storage.path] {
        const BackupResult& r = copy->outcome().result;
        if (!r.damaged.isEmpty()) {
            show_critical(DAMAGED_TITLE, damaged_copy_text(db, r, copy->outcome().last_good));
        } else if (!r.ok()) {
            log_copy_failures(r, QStringLiteral("copying the database at start-up"));
            const QString text = (r.main_failed ? QStringLiteral("Копия базы за сегодня не сделана: ")
                                                : QStringLiteral("Копия на второй диск не сделана: ")) +
                                 backup_failures_text(r).replace(QLatin1Char('\n'), QStringLiteral("; "));
            if (auto* main = qobject_cast<MainWindow*>(&window))
                main->notice(text, 60000, true);
            else
                window.statusBar()->showMessage(text, 60000);
        }
    });
    // The window is on the screen before the copy's work starts; a second at most when no paint comes.
    after_next_paint(&window, [copy] { copy->start(); }, 1000);
    return copy;
}

namespace {

// The start-up benchmark sets MALVEK_FIRST_PAINT: the program tells it on the standard output when
// the window's first frame is on the screen (and the window's size, for the bare window beside it),
// and again when the orders page is, then closes the window as a user would.
void report_paint(QMainWindow& window, const char* what, bool then_close) {
    after_next_paint(&window, [&window, what, then_close] {
        std::printf("%s %dx%d\n", what, window.width(), window.height());
        std::fflush(stdout);
        if (then_close) window.close();
    }, 60000);
}

}  // namespace

std::unique_ptr<Storage> open_with_progress(const QString& path) {
    // Opened off the window's thread: the upgrade of an older file takes seconds, and its box
    // answers meanwhile. The store is handed over once opened and used on this thread only.
    // Made on the first report only: a file that is up to date opens without a dialog.
    std::unique_ptr<QProgressDialog> dialog;
    const auto show = [&dialog](int done, int total) {
        if (!dialog) {
            dialog = progress_box(nullptr, PRODUCT_NAME, QStringLiteral("Обновление базы данных…"), false);
            dialog->show();
        }
        dialog->setMaximum(total);
        dialog->setValue(done);
    };
    QObject here;  // the reports and the end are queued to this thread
    QEventLoop loop;
    std::unique_ptr<Storage> opened;
    std::exception_ptr failed;
    std::thread opening([&] {
        try {
            opened = std::make_unique<Storage>(path, [&here, &show](int done, int total) {
                QMetaObject::invokeMethod(&here, [&show, done, total] { show(done, total); }, Qt::QueuedConnection);
            });
            // An earlier version's settings are completed here, off the window's thread (the
            // question asked again after finds them done); and what the first order shown asks of
            // the store first, the open orders' reserves, is read here too: the store keeps it.
            opened->needs_setup();
            try {
                opened->reserves(std::nullopt);
            } catch (...) {
                // the order tells its failure when it asks
            }
        } catch (...) {
            failed = std::current_exception();
        }
        QMetaObject::invokeMethod(&here, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // Joined however the loop ends: the opening uses what lives in this frame.
    const struct Join {
        std::thread& t;
        ~Join() { t.join(); }
    } join{opening};
    loop.exec();
    if (failed) std::rethrow_exception(failed);
    return opened;
}

std::unique_ptr<Storage> open_storage(bool demo) {
    if (demo) {
        const QString path = QDir(data_dir()).filePath(QStringLiteral("demo.db"));
        if (QFile::exists(path)) {
            auto s = open_with_progress(path);
            if (demo_is_current(*s)) return s;
            s.reset();
            if (!QFile::remove(path))
                throw Error(QStringLiteral("Не удалось удалить устаревшую демо-базу: ") + QDir::toNativeSeparators(path));
        }
        auto s = std::make_unique<Storage>(path);
        fill_demo(*s);
        mark_demo_current(*s);
        return s;
    }
    auto s = open_with_progress();
    if (s->needs_setup()) {
        FirstRunDialog wizard(*s);
        const int result = wizard.exec();
        if (result == DEMO_CHOSEN) {
            relaunch({QStringLiteral("--demo")});
            return nullptr;
        }
        if (result != QDialog::Accepted) return nullptr;
    }
    return s;
}

int run_program(int argc, char** argv) {
    // The self-test opens no window and must run where there is no display at all.
    if (argc >= 3 && qstrcmp(argv[1], "--selftest") == 0 && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    // Qt sets the C locale from the environment; C libraries must keep writing "1.5".
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(PRODUCT_NAME);
    QApplication::setApplicationVersion(APP_VERSION);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    auto* translator = new QTranslator(&app);
    bool ru_ok = translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!ru_ok) ru_ok = translator->load(QStringLiteral("qtbase_ru"), resource(QStringLiteral("translations")));
    if (ru_ok) QApplication::installTranslator(translator);
    app.setProperty("ru_ok", ru_ok);

    const CommandLine cl = parse_command_line(app.arguments().mid(1));
    if (cl.selftest) {
        // No hook in this mode: a failed step ends the run with 1 and no report; the reason goes
        // to the error stream only, for whoever ran the check from a console.
        try {
            return selftest(cl.selftest_dir, ru_ok);
        } catch (const Error& e) {
            std::fprintf(stderr, "selftest: %s\n", e.text().toUtf8().constData());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "selftest: %s\n", e.what());
        }
        return 1;
    }

    _install_error_handler();
    set_error_log_dir([] { return data_dir(); });
    try {
        substitute_faces();
        QFont font(body_face());
        font.setPointSize(11);
        QApplication::setFont(font);
        app.setStyleSheet(QSS());
        install_dialog_look();

        // One program per data folder, held until everything below has ended (it is destroyed last).
        const QString folder = data_dir();
        std::unique_ptr<QLockFile> lock = lock_data_folder(folder);
        // A program running on the folder comes forward instead of a message behind its window.
        if (!lock && !QFileInfo::exists(ClosingMark::path(folder)) && knock(folder)) return 0;
        if (!lock) {
            bool came_forward = false;
            lock = wait_for_data_folder(folder, &came_forward);
            if (came_forward) return 0;
        }
        if (!lock) {
            if (const QString stuck = stuck_lock(folder); !stuck.isEmpty()) {
                show_critical(QStringLiteral("Папка данных занята"), stuck_lock_text(stuck));
                return 1;
            }
            show_critical(QStringLiteral("Программа уже запущена"), already_running_text(folder));
            return 1;
        }
        QFile::remove(ClosingMark::path(folder));  // left by a closing that was killed
        FrontDoor front_door(folder);

        // The window is on the screen while the store opens (an older file's upgrade, the first
        // run's wizard and a refusal come in front of it); its pages are made once it is open.
        QEventLoop painted_wait;
        bool painted = false;
        const std::optional<FirstLook> looked =
            first_look(QDir(folder).filePath(cl.demo ? QStringLiteral("demo.db") : QStringLiteral("data.db")));
        MainWindow window(looked ? *looked : FirstLook{DEFAULT_SETTINGS.map(), false}, cl.demo);
        front_door.set_window(&window);
        after_next_paint(&window, [&] {
            painted = true;
            painted_wait.quit();
        }, 1000);
        window.show();
        const bool bench = qEnvironmentVariableIsSet("MALVEK_FIRST_PAINT");
        if (bench) report_paint(window, "first paint", false);

        std::unique_ptr<Storage> storage;
        try {
            storage = open_storage(cl.demo);
        } catch (const UnwritableData&) {
            window.hide();
            throw;
        } catch (...) {
            window.hide();
            if (cl.demo) throw;  // the demo is made anew; its copies are never kept
            const QString log = log_error(std::current_exception(), QStringLiteral("opening the database"));
            const QString error = user_reason(std::current_exception());
            show_critical(QStringLiteral("База данных не открывается"),
                          open_failure_text(QDir(folder).filePath(QStringLiteral("data.db")), error, log));
            return 1;
        }
        if (!storage || window.closed_before_attach()) return 0;
        set_database_path([path = storage->path] { return path; });
        remove_leftovers(*storage);
        // However fast the store opened, the empty window is seen before the pages hold it up.
        if (!painted) painted_wait.exec();
        window.attach_in_steps(*storage, [&] {
            if (bench) report_paint(window, "ready", true);
            // The first start of a day copies the database once the window is on the screen.
            if (!cl.demo) copy_after_first_paint(*storage, window);
        });
        const int code = app.exec();
        {
            const ClosingMark closing(folder);
            window.finish_closing();
        }
        return code;
    } catch (const UnwritableData& e) {
        // Nothing is broken but the folder's rights: the user gets the reason, not an error report.
        show_critical(QStringLiteral("Нет доступа к базе данных"), e.text());
        return 1;
    } catch (...) {
        hook(std::current_exception(), QStringLiteral("during start-up"));
        return 1;
    }
}

}  // namespace malvek::ui
