#include "app/ui/window/startup.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QProgressDialog>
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

        std::unique_ptr<Storage> storage = open_storage(cl.demo);
        if (!storage) return 0;
        if (!cl.demo) {
            backup_if_needed(storage->db, storage->path,
                             setting_text(storage->settings(), QStringLiteral("backup_dir2")), std::nullopt,
                             storage->backup_crypto());
        }
        MainWindow window(*storage, cl.demo);
        window.show();
        return app.exec();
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
