/*
 * Turns a caught exception into a record in errors.log and a message box. guarded() catches it
 * and, once the hook is on, hands it to hook(), which logs first, because the box texts need to
 * know whether the record was written, and then picks a box by the store's failure kind, the
 * exception's type or the state of the data folder. Errors travel as std::exception_ptr and are
 * rethrown locally wherever their type or text is needed. The log folder, the database path and
 * the box itself come from functions kept by the setters.
 */
#include "app/ui/kit/error_hook.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>

#include <typeinfo>

#include "app/backup/backup.h"
#include "app/base/errors.h"
#include "app/base/platform.h"
#include "app/documents/output_file.h"
#include "app/model/version.h"
#include "app/store/storage.h"
#include "app/store/storage_base.h"
#include "app/ui/kit/progress.h"

#include <QApplication>
#include <QFileInfo>

namespace malvek::ui {

namespace {

// Each function may stay unset: without g_log_dir the log goes to the current directory, without
// g_db_path the database counts as unknown, and without g_box a real QMessageBox is shown.
bool g_hook_on = false;
std::function<QString()> g_log_dir;
std::function<QString()> g_db_path;
ErrorBox g_box;

// What kind of failure of the store the error is, when it is one.
std::optional<DbError::Kind> store_failure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const DbError& e) {
        return e.kind();
    } catch (...) {
        return std::nullopt;
    }
}

QString database_path() {
    // This runs while another error is being reported, so an exception from the path function
    // counts as "no path known" instead of replacing that error.
    try {
        return g_db_path ? g_db_path() : QString();
    } catch (...) {
        return {};
    }
}

// The open database's folder when a write the store could not make failed because that folder can
// no longer be written (its rights taken away, its disk remounted read-only); else empty.
QString read_only_data_folder(std::exception_ptr error) {
    // An empty optional also differs from NoAccess, so errors from outside the store leave here
    // too.
    if (store_failure(error) != DbError::Kind::NoAccess) return {};
    const QString db = database_path();
    if (db.isEmpty()) return {};
    const QString folder = QFileInfo(db).absolutePath();
    // The folder is tested as it is now: if it is gone, or can be written again, the result is
    // empty and the caller falls back to its general wording.
    return QFileInfo(folder).isDir() && !_writable(folder) ? folder : QString();
}

struct Described {
    QString full_type;
    QString short_type;
    QString message;
};

// An error with a cause attached is of a type the library makes around the error's own
// ("std::_Nested_exception<malvek::ImportRefusal>"): it is named by the error's own type.
Described described(const std::exception& e, const QString& message) {
    // For "std::_Nested_exception<malvek::ImportRefusal>" the part between the brackets is cut
    // out, giving "malvek::ImportRefusal" as the full name and "ImportRefusal" as the short one. A
    // template type with no cause attached keeps its whole name.
    QString name = type_full_name(typeid(e));
    const qsizetype open = name.indexOf(u'<');
    if (!dynamic_cast<const std::nested_exception*>(&e) || open < 0) return {name, type_short_name(typeid(e)), message};
    qsizetype end = open + 1;
    for (int depth = 0; end < name.size(); ++end) {
        const QChar c = name[end];
        // Only a bracket or comma at depth 0 ends the argument: from "Outer<A<B, C>, D>" this
        // takes "A<B, C>".
        if (depth == 0 && (c == u'>' || c == u',')) break;
        if (c == u'<') ++depth;
        if (c == u'>') --depth;
    }
    name = name.mid(open + 1, end - open - 1).trimmed();
    // Some compilers write the keyword before a type's name, inside template arguments too.
    for (const char* kind : {"class ", "struct "})
        if (name.startsWith(QLatin1String(kind))) name = name.mid(qsizetype(qstrlen(kind)));
    return {name, name.section(QStringLiteral("::"), -1), message};
}

Described describe(std::exception_ptr error) {
    try {
        // Error is itself a std::exception, so its handler must stand first; otherwise the message
        // would come from what() instead of text(). Anything that is not a std::exception gets a
        // fixed name and no message.
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return described(e, e.text());
    } catch (const std::exception& e) {
        return described(e, QString::fromUtf8(e.what()));
    } catch (...) {
        return {QStringLiteral("unknown exception"), QStringLiteral("unknown exception"), QString()};
    }
}

// The cause attached to an error, or none.
std::exception_ptr cause_of(std::exception_ptr error) {
    try {
        // std::throw_with_nested makes the thrown object a std::nested_exception as well, which is
        // what this handler matches. The pointer it holds may be null, and that ends the caller's
        // loop like an error without a cause.
        std::rethrow_exception(error);
    } catch (const std::nested_exception& e) {
        return e.nested_ptr();
    } catch (...) {
        return nullptr;
    }
}

QString traceback(std::exception_ptr error, const QString& where) {
    const Described d = describe(error);
    QString text = QStringLiteral("Traceback (most recent call last):\n");
    text += QStringLiteral("  ") + (where.isEmpty() ? QStringLiteral("in the event loop") : where) + QLatin1Char('\n');
    text += d.full_type;
    if (!d.message.isEmpty()) text += QStringLiteral(": ") + d.message;
    text += QLatin1Char('\n');
    return text;
}

void show_box(const QString& title, const QString& text) {
    if (g_box) {
        g_box(title, text);
        return;
    }
    // Messages carry paths and names: shown as they are, never read as markup.
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

QString log_copy_damage(const BackupResult& result) {
    // The check's answer is wrapped in an Error so that it takes the same way into the log as a
    // thrown one. An empty result means the record was not written.
    return log_error(std::make_exception_ptr(Error(QStringLiteral("integrity_check: ") + result.damage)),
                     QStringLiteral("checking the copy of the day"));
}

QString damaged_copy_text(const QString& db_path, const BackupResult& result, const QString& last_good,
                          const QString& log_path) {
    // result.damaged is passed on as the file set aside, and copies_to_put_back is called
    // directly, without the progress box of find_copies_to_put_back.
    return damaged_database_text(db_path,
                                 QStringLiteral("Проверка сегодняшней копии нашла в базе ошибки: на неё нельзя "
                                                "положиться."),
                                 result.damaged, copies_to_put_back(db_path, last_good), log_path);
}

void log_copy_failures(const BackupResult& result, const QString& where) {
    for (const BackupFailure& f : result.failures)
        if (!f.detail.isEmpty())
            log_error(std::make_exception_ptr(Error(f.target + QStringLiteral(": ") + f.detail)), where);
}

QString error_diagnostic(std::exception_ptr error, const QString& where) {
    // Causes come first, each followed by what it caused, as chained tracebacks are written.
    QString text = traceback(error, where);
    // Each cause is put in front of the text so far: for A caused by B caused by C, the text grows
    // from A to B, A and then C, B, A. All of them carry the same `where`, since only the place of
    // catching is known.
    for (std::exception_ptr cause = cause_of(error); cause; cause = cause_of(cause))
        text = traceback(cause, where) +
               QStringLiteral("\nThe above exception was the direct cause of the following exception:\n\n") + text;
    return text;
}

QString error_record(const QString& diagnostic, const QDateTime& when) {
    return QStringLiteral("\n=== ") + when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QStringLiteral("  v") +
           APP_VERSION + QStringLiteral(" ===\n") + diagnostic;
}

QString error_box_text(std::exception_ptr error, const QString& log_path) {
    Described d = describe(error);
    return QStringLiteral("Что-то пошло не так. Данные нарядов не потеряны.\n\n") + d.short_type +
           QStringLiteral(": ") + d.message + details_line(log_path);
}

QString details_line(const QString& log_path) {
    // log_error returns an empty path when writing failed, so callers can append this without
    // checking.
    if (log_path.isEmpty()) return {};
    return QStringLiteral("\n\nПодробности записаны в файл:\n") + QDir::toNativeSeparators(log_path);
}

QString read_only_folder_text(const QString& folder) {
    return QStringLiteral("Папка данных стала доступна только для чтения:\n%1\n\nИзменение не записано. Наряд не "
                          "потерян — он остался в окне. Верните право записи в эту папку (или подключите снова "
                          "диск, на котором она лежит) и сохраните наряд ещё раз.")
        .arg(QDir::toNativeSeparators(folder));
}

QString locked_database_text(const QString& db_path, const QString& log_path) {
    const QString where = db_path.isEmpty() ? QStringLiteral("Изменение не записано в базу данных.")
                                            : QStringLiteral("Изменение не записано в базу данных:\n") +
                                                  QDir::toNativeSeparators(db_path);
    return where +
           QStringLiteral("\n\nБаза данных занята другой программой. Закройте программу, которая держит этот файл "
                          "открытым (например, антивирус или программу копирования файлов), и повторите. Наряд не "
                          "потерян, он остался в окне.") +
           details_line(log_path);
}

QString locked_database_waiting_text() {
    return QStringLiteral("База данных занята другой программой. Программа ждёт, пока та освободит файл…");
}

// The function is kept, not its result: the folder is asked for again at each use, so a data
// folder that moves is followed.
void set_error_log_dir(std::function<QString()> dir) { g_log_dir = std::move(dir); }

QString error_log_path() {
    QString dir;
    try {
        if (g_log_dir) dir = g_log_dir();
    } catch (...) {
        dir.clear();  // the box still names a path
    }
    if (dir.isEmpty()) dir = QDir::currentPath();
    return QDir(dir).filePath(QStringLiteral("errors.log"));
}

void set_error_box(ErrorBox box) { g_box = std::move(box); }

void show_critical(const QString& title, const QString& text) { show_box(title, text); }

void hook(std::exception_ptr error, const QString& where) {
    // Logging comes before any box: the path goes into the box texts, and the record exists even
    // while the box is waiting to be closed.
    const QString path = log_error(error, where);
    const std::optional<DbError::Kind> kind = store_failure(error);
    const QString db = database_path();
    // The text needs the file's path; without one, a damaged database goes on to the later cases.
    if (kind == DbError::Kind::Damaged && !db.isEmpty()) {
        // The empty third argument leaves out the paragraph about a copy set aside, as no daily
        // copy is involved here. Looking for copies may show a progress box before the critical
        // one.
        const QString text = damaged_database_text(
            db, QStringLiteral("Программа прочитала из неё испорченные данные: %1.").arg(user_reason(error)), QString(),
            find_copies_to_put_back(db), path);
        show_box(DAMAGED_TITLE, text);
        return;
    }
    if (kind == DbError::Kind::DiskFull) {
        show_box(QStringLiteral("Диск заполнен"), DISK_FULL_TEXT);
        return;
    }
    if (kind == DbError::Kind::Busy) {
        show_box(QStringLiteral("База данных занята"), locked_database_text(db, path));
        return;
    }
    // FileReplaced is recognised by its type, not by a kind; every other exception is swallowed
    // here only to reach the checks below.
    try {
        std::rethrow_exception(error);
    } catch (const FileReplaced& e) {
        show_box(QStringLiteral("База данных заменена"), e.text() + details_line(path));
        return;
    } catch (...) {
    }
    // This must come before the general box, which would otherwise take a refused write for a
    // program error.
    if (const QString folder = read_only_data_folder(error); !folder.isEmpty()) {
        show_box(QStringLiteral("Папка данных только для чтения"), read_only_folder_text(folder) + details_line(path));
        return;
    }
    show_box(QStringLiteral("Ошибка программы"), error_box_text(error, path));
}

QString user_reason(std::exception_ptr error) {
    // Handlers are tried from the top, so a type moved below one of its base classes would never
    // be reached. The what() of other exceptions is not passed on: the user gets a general phrase
    // instead.
    try {
        std::rethrow_exception(error);
    } catch (const FileReplaced& e) {
        return e.reason();
    } catch (const DbError& e) {
        // The folder's state is a more exact reason than the store's own, so it is asked first.
        if (!read_only_data_folder(error).isEmpty()) return QStringLiteral("папка данных стала доступна только для чтения");
        return e.reason();
    } catch (const Error& e) {
        return e.text();
    } catch (...) {
        return QStringLiteral("внутренняя ошибка программы");
    }
}

void set_database_path(std::function<QString()> path) { g_db_path = std::move(path); }

QString put_back_text(const QString& db_path, const CopiesToPutBack& found) {
    QStringList copies;
    if (!found.last_good.isEmpty())
        copies << QStringLiteral("• последняя исправная ежедневная: ") + QDir::toNativeSeparators(found.last_good);
    if (!found.last_safety.isEmpty())
        copies << QStringLiteral("• сохранённая перед последним восстановлением: ") +
                      QDir::toNativeSeparators(found.last_safety);
    const QString shown = QDir::toNativeSeparators(found.folder);
    // With nothing to offer, the text still tells an empty folder from one whose copies are all
    // unusable.
    if (copies.isEmpty()) {
        if (!found.any_copy) return QStringLiteral("Копий базы в папке «%1» нет.").arg(shown);
        return QStringLiteral("В папке «%1» нет исправных копий базы.").arg(shown);
    }
    return QStringLiteral("Данные можно вернуть из копии. Закройте программу, переименуйте файл базы "
                          "(например, в data-old.db) и положите на его место копию под именем %1:\n")
               .arg(QFileInfo(db_path).fileName()) +
           copies.join(QLatin1Char('\n'));
}

CopiesToPutBack find_copies_to_put_back(const QString& db_path, const std::optional<QString>& last_good) {
    // Only a missing value starts the search on the worker. An empty string is an answer as well,
    // a finding already made, and is passed on at once.
    if (last_good) return copies_to_put_back(db_path, last_good);
    // The box has no ОТМЕНА, so what the worker found is there.
    return *run_with_progress(QApplication::activeWindow(), PRODUCT_NAME, QStringLiteral("Поиск исправной копии базы…"),
                              false, [db_path](const ProgressReporter&) { return copies_to_put_back(db_path); });
}

QString damaged_database_text(const QString& db_path, const QString& seen, const QString& set_aside,
                              const CopiesToPutBack& copies, const QString& log_path) {
    // Both values go into one arg() call: with two calls in a row, a "%2" inside the path would be
    // taken for a placeholder.
    QString text = QStringLiteral("База данных повреждена:\n%1\n\n%2\n\n").arg(QDir::toNativeSeparators(db_path), seen);
    if (!set_aside.isEmpty())
        text += QStringLiteral("Сегодняшняя копия её не заменила: повреждённая база записана рядом с копиями, в файл\n") +
                QDir::toNativeSeparators(set_aside) + QStringLiteral("\n\n");
    text += put_back_text(db_path, copies);
    return text + details_line(log_path);
}

QString log_error(std::exception_ptr error, const QString& where) {
    const QString path = error_log_path();
    QString record = error_record(error_diagnostic(error, where), QDateTime::currentDateTime());
#ifdef Q_OS_WIN
    // The log is opened without QIODevice::Text, so line breaks are converted by hand, and before
    // the bytes are counted.
    record.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
#endif
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) return {};
    const QByteArray bytes = record.toUtf8();
    // write() may only fill QFile's buffer, so a full disk can first show at the flush; both must
    // succeed.
    const bool written = log.write(bytes) == bytes.size() && log.flush();
    log.close();
    // A box that names the log only where it holds the record: a read-only folder or a full disk
    // takes it too.
    return written && log.error() == QFileDevice::NoError ? path : QString();
}

void turn_on_error_hook() { g_hook_on = true; }

bool error_hook_on() { return g_hook_on; }

bool guarded(const std::function<void()>& work, const QString& where) {
    try {
        work();
        return true;
    } catch (...) {
        // With the hook off, the same exception goes on to the caller, so false is returned only
        // for an error that was reported.
        if (!g_hook_on) throw;
        hook(std::current_exception(), where);
        return false;
    }
}

}  // namespace malvek::ui
