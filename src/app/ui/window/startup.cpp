#include "app/ui/window/startup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFuture>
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
#include <memory>
#include <optional>

#include "app/backup/backup.h"
#include "app/backup/daily_copy.h"
#include "app/backup/restore_job.h"
#include "app/base/platform.h"
#include "app/base/text.h"
#include "app/base/whole_file.h"
#include "app/base/worker.h"
#include "app/documents/output_file.h"
#include "app/demo/demo.h"
#include "app/model/paths.h"
#include "app/selftest/selftest.h"
#include "app/store/storage.h"
#include "app/ui/kit/error_hook.h"
#include "app/ui/window/application.h"
#include "app/ui/window/first_run.h"
#include "app/ui/window/main_window.h"
#include "app/ui/window/opening_frame.h"
#include "app/ui/kit/page.h"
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

QString open_failure_text(const QString& db_path, const QString& error, const QString& log_path,
                          const CopiesToPutBack& copies) {
    return QStringLiteral("Не удалось открыть базу данных:\n%1\n\n%2\n\n").arg(QDir::toNativeSeparators(db_path), error) +
           put_back_text(db_path, copies) + details_line(log_path);
}

QString open_failure_text(const QString& db_path, const QString& error, const QString& log_path) {
    return open_failure_text(db_path, error, log_path, copies_to_put_back(db_path));
}

void remove_leftovers(const Storage& storage) {
    const Settings settings = storage.settings();
    remove_copy_leftovers(backup_dir(storage.path));
    remove_check_leftovers(RestoreJob::work_dir(storage.path));
    if (const QString second = trim(setting_text(settings, QStringLiteral("backup_dir2"))); !second.isEmpty())
        remove_copy_leftovers(QDir::cleanPath(second));
    remove_export_leftovers(QFileInfo(storage.path).absolutePath());  // the logo copied beside the database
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
        if (auto* main = qobject_cast<MainWindow*>(&window)) main->tell_clock_behind(r);
        if (!r.damaged.isEmpty()) {
            show_critical(DAMAGED_TITLE, damaged_copy_text(db, r, copy->outcome().last_good, log_copy_damage(r)));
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
    // The box is made on the opening's first report (a file that is up to date opens without
    // one). The reports come as queued calls on this thread; one that comes after the opening
    // has ended finds the box gone, which only this thread ever holds.
    struct Shown {
        std::unique_ptr<QProgressDialog> dialog;
        void report(int done, int total) {
            if (!dialog) {
                dialog = progress_box(nullptr, PRODUCT_NAME, QStringLiteral("Обновление базы данных…"), false);
                dialog->show();
            }
            show_progress(*dialog, done, total);
        }
    };
    const auto shown = std::make_shared<Shown>();
    QFuture<std::unique_ptr<Storage>> opening = run_off_thread([seen = std::weak_ptr<Shown>(shown), path] {
        auto opened = std::make_unique<Storage>(path, [seen](int done, int total) {
            QMetaObject::invokeMethod(
                qApp,
                [seen, done, total] {
                    if (const std::shared_ptr<Shown> box = seen.lock()) box->report(done, total);
                },
                Qt::QueuedConnection);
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
        return opened;
    });
    wait_answering(opening);
    return take_result(opening);
}

std::unique_ptr<Storage> open_storage(const QString& folder, bool demo) {
    if (demo) {
        const QString path = QDir(folder).filePath(QStringLiteral("demo.db"));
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
    auto s = open_with_progress(QDir(folder).filePath(QStringLiteral("data.db")));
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

Startup::Startup(const CommandLine& cl, const QString& folder)
    : demo_(cl.demo), folder_(folder), bench_(qEnvironmentVariableIsSet("MALVEK_FIRST_PAINT")) {}

Startup::~Startup() = default;

QString Startup::db_path() const {
    return QDir(folder_).filePath(demo_ ? QStringLiteral("demo.db") : QStringLiteral("data.db"));
}

int Startup::run() {
    if (!lock()) return code_;
    show_frame();
    if (!open()) return code_;
    // However fast the store opened, the frame is seen before the window's pages hold the thread
    // up; one the user closed meanwhile ends the run, before the event loop that would wait for
    // a window's close.
    if (frame_ && !frame_->wait_until_seen()) return 0;
    set_up();
    show_window();
    return close(QApplication::exec());
}

bool Startup::lock() {
    // One program per data folder, held until everything below has ended.
    lock_ = lock_data_folder(folder_);
    // A program running on the folder comes forward instead of a message behind its window.
    if (!lock_ && !QFileInfo::exists(ClosingMark::path(folder_)) && raise_running_window(folder_)) return false;
    if (!lock_) {
        bool came_forward = false;
        lock_ = wait_for_data_folder(folder_, &came_forward);
        if (came_forward) return false;
    }
    if (!lock_) {
        code_ = 1;
        if (const QString stuck = stuck_lock(folder_); !stuck.isEmpty())
            show_critical(QStringLiteral("Папка данных занята"), stuck_lock_text(stuck));
        else
            show_critical(QStringLiteral("Программа уже запущена"), already_running_text(folder_));
        return false;
    }
    QFile::remove(ClosingMark::path(folder_));  // left by a closing that was killed
    window_raiser_ = std::make_unique<WindowRaiser>(folder_);
    return true;
}

void Startup::show_frame() {
    held_ = !demo_ && write_held(db_path());
    const std::optional<DatabasePeek> peek = peek_database(db_path());
    if (!peek || !peek->set_up || (!peek->takes_writes && !held_)) return;
    frame_ = std::make_unique<OpeningFrame>(*peek, demo_);
    window_raiser_->set_window(frame_.get());
    frame_->show();
    if (bench_) report_paint(*frame_, "first paint", false);
}

namespace {

// The store's failure kind, none for a failure of another sort.
std::optional<DbError::Kind> db_failure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DbError& e) {
        return e.kind();
    } catch (...) {
        return std::nullopt;
    }
}

// The disk holding the database has no room left: not a byte to spare, or no entry for a new file.
bool disk_full_at(const QString& db) {
    return out_of_room(db) || probe_write(sibling_temp_path(db), 0) == WriteProbe::Full;
}

QString data_disk_full_text(const QString& folder) {
    return QStringLiteral("Диск заполнен: на диске с папкой данных\n%1\nне осталось места. Программа не сможет сохранить "
                          "ни одного изменения, поэтому она закроется. Освободите место на этом диске и запустите "
                          "программу снова.")
        .arg(QDir::toNativeSeparators(folder));
}

}  // namespace

Refusal unwritable_refusal(const UnwritableData& e) {
    if (!e.db_path().isEmpty() && disk_full_at(e.db_path()))
        return {QStringLiteral("Диск заполнен"), data_disk_full_text(QFileInfo(e.db_path()).absolutePath())};
    return {QStringLiteral("Нет доступа к базе данных"), e.text()};
}

bool Startup::still_held() const {
    // Long enough for another program's own write to end; its lock held past that is no moment's.
    constexpr int GRACE_MS = 700;
    QFuture<bool> waiting = run_off_thread([path = db_path()] { return write_held(path, GRACE_MS); });
    wait_answering(waiting);
    return take_result(waiting);
}

bool Startup::refused_for_full_disk() {
    const std::exception_ptr failure = std::current_exception();
    const std::optional<DbError::Kind> kind = db_failure(failure);
    bool unwritable = false;
    try {
        std::rethrow_exception(failure);
    } catch (const UnwritableData&) {
        unwritable = true;
    } catch (...) {
    }
    // SQLite names a full disk only where a write met it; a file that cannot even be made beside
    // the database (no room for one more file) comes as a refusal to write.
    const bool full = kind == DbError::Kind::DiskFull ||
                      ((unwritable || kind == DbError::Kind::NoAccess) && disk_full_at(db_path()));
    if (!full) return false;
    code_ = 1;
    log_error(failure, QStringLiteral("opening the database"));
    show_critical(QStringLiteral("Диск заполнен"), data_disk_full_text(folder_));
    return true;
}

void Startup::refuse_opening() {
    code_ = 1;
    const QString log = log_error(std::current_exception(), QStringLiteral("opening the database"));
    const QString reason = user_reason(std::current_exception());
    const QString db = QDir(folder_).filePath(QStringLiteral("data.db"));
    // A file another program holds is whole: putting a copy in its place would lose what the copy lacks.
    if (db_failure(std::current_exception()) == DbError::Kind::Busy) {
        show_critical(QStringLiteral("База данных не открывается"),
                      QStringLiteral("Не удалось открыть базу данных:\n%1\n\n%2\n\nЗакройте программу, которая держит "
                                     "этот файл открытым, и запустите программу снова.\n\n")
                              .arg(QDir::toNativeSeparators(db), reason) +
                          details_line(log));
        return;
    }
    show_critical(QStringLiteral("База данных не открывается"),
                  open_failure_text(db, reason, log, find_copies_to_put_back(db)));
}

bool Startup::open() {
    try {
        // The store would wait five seconds for a lock no write of a moment holds that long.
        if (held_ && still_held())
            throw DbError(QStringLiteral("database is locked by another program"), DbError::Kind::Busy);
        store_ = open_storage(folder_, demo_);
        return store_ != nullptr;
    } catch (const UnwritableData&) {
        frame_.reset();  // the refusal stands alone, told by run_program
        if (refused_for_full_disk()) return false;
        throw;
    } catch (...) {
        frame_.reset();
        if (refused_for_full_disk()) return false;
        if (demo_) throw;  // the demo is made anew; its copies are never kept
        refuse_opening();
        return false;
    }
}

void Startup::set_up() {
    set_database_path([path = store_->path] { return path; });
    remove_leftovers(*store_);
    // A setting the program cannot use (the file edited outside it) reads as its default: it is
    // written so, and the user told once the window shows its pages.
    try {
        reset_settings_ = store_->reset_unusable_settings();
    } catch (...) {
        log_error(std::current_exception(), QStringLiteral("setting back unusable settings"));
    }
}

void Startup::show_window() {
    window_ = std::make_unique<MainWindow>(*store_, demo_);
    window_raiser_->set_window(window_.get());
    if (frame_) frame_->hand_place_to(*window_);
    window_->show();
    if (bench_ && !frame_) report_paint(*window_, "first paint", false);
    if (!reset_settings_.isEmpty()) {
        window_->notice(QStringLiteral("Настройки, которыми программа не может пользоваться, поставлены по умолчанию — "
                                       "проверьте их: ") +
                            reset_settings_.join(QStringLiteral(", ")),
                        60000, true);
        // Their note is kept until the notice is on the screen: a start ended before tells it again.
        after_next_paint(window_.get(), [store = store_.get()] {
            try {
                store->settings_reset_shown();
            } catch (...) {
                log_error(std::current_exception(), QStringLiteral("clearing the note of settings set back"));
            }
        }, 1000);
    }
    if (bench_) report_paint(*window_, "ready", true);
    // The first start of a day copies the database once the window is on the screen.
    if (!demo_) window_->keep_day_copy(copy_after_first_paint(*store_, *window_));
}

int Startup::close(int code) {
    const ClosingMark closing(folder_);
    // What the closing meets is told as the closing's: the run itself went as it went.
    guarded([this] { window_->finish_closing(); }, QStringLiteral("closing the program"));
    return code;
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

    turn_on_error_hook();
    set_error_log_dir([] { return data_dir(); });
    try {
        substitute_faces();
        QFont font(body_face());
        font.setPointSize(11);
        QApplication::setFont(font);
        app.setStyleSheet(QSS());
        install_dialog_look();
        Startup startup(cl, data_dir());
        return startup.run();
    } catch (const UnwritableData& e) {
        // Nothing is broken but the folder's rights or its disk: the user gets the reason, not an error report.
        const Refusal why = unwritable_refusal(e);
        show_critical(why.title, why.text);
        return 1;
    } catch (...) {
        hook(std::current_exception(), QStringLiteral("during start-up"));
        return 1;
    }
}

}  // namespace malvek::ui
