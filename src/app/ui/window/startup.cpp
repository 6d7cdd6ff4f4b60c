#include "app/ui/window/startup.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>
#include <QTranslator>

#include <clocale>
#include <cstdio>

#include "app/backup/backup.h"
#include "app/demo/demo.h"
#include "app/model/paths.h"
#include "app/selftest/selftest.h"
#include "app/store/storage.h"
#include "app/ui/window/error_hook.h"
#include "app/ui/window/first_run.h"
#include "app/ui/window/main_window.h"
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

std::unique_ptr<Storage> open_with_progress(const QString& path) {
    // Made on the first report only: a file that is up to date opens without a dialog.
    std::unique_ptr<QProgressDialog> dialog;
    const auto show = [&dialog](int done, int total) {
        if (!dialog) {
            dialog = std::make_unique<QProgressDialog>();
            dialog->setWindowTitle(PRODUCT_NAME);
            dialog->setLabelText(QStringLiteral("Обновление базы данных…"));
            dialog->setCancelButton(nullptr);
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setMinimumDuration(0);
            dialog->setAutoReset(false);
            dialog->setAutoClose(false);
            dialog->setMinimumWidth(420);
            // The application's style has no rule for a progress bar: this one takes its colours.
            dialog->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: 1px solid %2; border-radius: 3px;"
                                                 " color: %3; text-align: center; min-height: 22px; }"
                                                 " QProgressBar::chunk { background: %4; }")
                                      .arg(C.panel2, C.line2, C.text, C.accent));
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

        std::unique_ptr<Storage> storage = open_storage(cl.demo);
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
        window.finish_closing();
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
