#include "app/ui/window/startup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>
#include <QTranslator>

#include <clocale>
#include <cstdio>

#include "app/backup/backup.h"
#include "app/demo/demo.h"
#include "app/importer/reader_child.h"
#include "app/model/paths.h"
#include "app/selftest/selftest.h"
#include "app/store/storage.h"
#include "app/ui/window/error_hook.h"
#include "app/ui/window/first_run.h"
#include "app/ui/window/main_window.h"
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

namespace {

const QString LOCK_NAME = QStringLiteral("malvek.lock");

// Runs `then` once the window has painted itself the first time (or after a second, should no
// paint come): the window is on the screen before the work holds the program.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> then) : QObject(window), then_(std::move(then)) {
        window->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // After the paint's flush: a zero timer fires once the painted frame is shown.
        if (e->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { run(); });
        return false;
    }

private:
    void run() {
        if (done_) return;
        done_ = true;
        then_();
        deleteLater();
    }
    std::function<void()> then_;
    bool done_ = false;
};

}  // namespace

std::unique_ptr<QLockFile> lock_data_folder(const QString& folder, int wait_ms) {
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(LOCK_NAME));
    // Held for the whole run, however long: only a lock whose program is gone counts as stale.
    lock->setStaleLockTime(0);
    // A folder where no lock file can be made at all is refused by the store's own opening.
    if (!lock->tryLock(wait_ms) && lock->error() == QLockFile::LockFailedError) return nullptr;
    return lock;
}

std::unique_ptr<QLockFile> wait_for_data_folder(const QString& folder) {
    // A program just relaunched waits for the one that started it to end.
    if (auto lock = lock_data_folder(folder, 3000)) return lock;
    std::unique_ptr<QProgressDialog> dialog;
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo::exists(ClosingMark::path(folder)) && waited.elapsed() < 10 * 60 * 1000) {
        if (!dialog) {
            dialog = progress_box(nullptr, PRODUCT_NAME,
                                  QStringLiteral("Программа закрывается и сохраняет копию базы. Подождите…"), false);
            dialog->show();
        }
        QCoreApplication::processEvents();
        if (auto lock = lock_data_folder(folder, 200)) return lock;
    }
    return nullptr;
}

ClosingMark::ClosingMark(const QString& folder) : path_(path(folder)) {
    QFile f(path_);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();  // without it a start just waits less
}

ClosingMark::~ClosingMark() { QFile::remove(path_); }

QString ClosingMark::path(const QString& folder) { return QDir(folder).filePath(QStringLiteral("malvek.closing")); }

QString already_running_text(const QString& folder) {
    return QStringLiteral(
               "Программа уже запущена с этой папкой данных:\n%1\n\n"
               "Две программы на одной базе портят записи друг друга, поэтому вторая не откроется. "
               "Перейдите в окно, которое уже открыто (оно может быть свёрнуто на панели задач).")
        .arg(QDir::toNativeSeparators(folder));
}

QString open_failure_text(const QString& db_path, const QString& error, const QString& log_path) {
    const QString folder = backup_dir(db_path);
    QStringList copies;
    if (const QStringList safety = safety_copies(folder); !safety.isEmpty())
        copies << QStringLiteral("• сохранённая перед последним восстановлением: ") + QDir::toNativeSeparators(safety.first());
    if (const QStringList daily = list_backups(folder); !daily.isEmpty())
        copies << QStringLiteral("• последняя ежедневная: ") + QDir::toNativeSeparators(daily.first());
    QString text = QStringLiteral("Не удалось открыть базу данных:\n%1\n\n%2\n\n")
                       .arg(QDir::toNativeSeparators(db_path), error);
    if (copies.isEmpty()) {
        text += QStringLiteral("Копий базы в папке «%1» нет.").arg(QDir::toNativeSeparators(folder));
    } else {
        text += QStringLiteral("Данные можно вернуть из копии. Закройте программу, переименуйте файл базы "
                               "(например, в data-old.db) и положите на его место копию под именем data.db:\n") +
                copies.join(QLatin1Char('\n'));
    }
    return text + QStringLiteral("\n\nПодробности записаны в файл:\n") + QDir::toNativeSeparators(log_path);
}

std::unique_ptr<Storage> open_with_progress(const QString& path) {
    // Made on the first report only: a file that is up to date opens without a dialog.
    std::unique_ptr<QProgressDialog> dialog;
    const auto show = [&dialog](int done, int total) {
        if (!dialog) {
            dialog = progress_box(nullptr, PRODUCT_NAME, QStringLiteral("Обновление базы данных…"), false);
            dialog->show();
        }
        dialog->setMaximum(total);
        dialog->setValue(done);
        QCoreApplication::processEvents();
    };
    return std::make_unique<Storage>(path, show);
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
    // A supplier's file read for the program's own import, in a process that makes nothing else.
    if (const std::optional<int> code = run_reader_child(argc, argv)) return *code;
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
        QFont font(BODY_FONT);
        font.setPointSize(11);
        QApplication::setFont(font);
        app.setStyleSheet(QSS());
        install_dialog_look();

        // One program per data folder, held until everything below has ended (it is destroyed last).
        const QString folder = data_dir();
        const std::unique_ptr<QLockFile> lock = wait_for_data_folder(folder);
        if (!lock) {
            show_critical(QStringLiteral("Программа уже запущена"), already_running_text(folder));
            return 1;
        }
        QFile::remove(ClosingMark::path(folder));  // left by a closing that was killed

        std::unique_ptr<Storage> storage;
        try {
            storage = open_storage(cl.demo);
        } catch (const UnwritableData&) {
            throw;
        } catch (...) {
            if (cl.demo) throw;  // the demo is made anew; its copies are never kept
            const QString log = log_error(std::current_exception(), QStringLiteral("opening the database"));
            QString error;
            try {
                throw;
            } catch (const Error& e) {
                error = e.text();
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            } catch (...) {
            }
            show_critical(QStringLiteral("База данных не открывается"),
                          open_failure_text(QDir(folder).filePath(QStringLiteral("data.db")), error, log));
            return 1;
        }
        if (!storage) return 0;
        MainWindow window(*storage, cl.demo);
        window.show();
        if (!cl.demo) {
            // The first start of a day copies the database once the window is on the screen.
            new AfterFirstPaint(&window, [&window, &storage] {
                const BackupResult copied = backup_if_needed(
                    storage->db, storage->path, setting_text(storage->settings(), QStringLiteral("backup_dir2")),
                    std::nullopt, storage->backup_crypto());
                if (!copied.ok())
                    window.statusBar()->showMessage(
                        QStringLiteral("Копия базы за сегодня не сделана: ") +
                            backup_failures_text(copied).replace(QLatin1Char('\n'), QStringLiteral("; ")),
                        60000);
            });
        }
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
