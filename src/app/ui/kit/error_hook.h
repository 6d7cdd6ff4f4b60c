#pragma once

#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

#include "app/backup/backup.h"

namespace malvek::ui {

// The program has no console: every error no code handles is logged to errors.log
// in the data folder and shown in one critical box, and the program goes on.

// The diagnostic text of an error: where it was caught, then "type: message"; the causes attached
// to it (std::throw_with_nested) come before it, each in the same form.
QString error_diagnostic(std::exception_ptr error, const QString& where);

// One record of errors.log, exactly as appended (starts and ends with a line break).
QString error_record(const QString& diagnostic, const QDateTime& when);

// The text of the critical box.
QString error_box_text(std::exception_ptr error, const QString& log_path);

// Records and reports one error. `where` names the place that caught it. The store's failures
// that have a cause the user can act on get their own box: a damaged database names its copies,
// a full disk and a locked file say so.
void hook(std::exception_ptr error, const QString& where = QString());
// Only records it in errors.log, for a caller that tells the user itself; returns the log's path,
// or an empty text when the record could not be written there.
QString log_error(std::exception_ptr error, const QString& where = QString());
// The closing lines of a box that says where the details are: empty for a log that was not written.
QString details_line(const QString& log_path);
// The box of a write refused because the data folder can no longer be written.
QString read_only_folder_text(const QString& folder);
// The box of a change not written because another program holds the database file, named as the
// start-up's refusal names it.
QString locked_database_text(const QString& db_path, const QString& log_path);
// The box over the window while a write waits for that program's lock.
QString locked_database_waiting_text();

// From now on Application::notify and guarded calls report through the hook; until then they let
// what they catch through (the self-test and the tests that want the exception itself).
void turn_on_error_hook();
bool error_hook_on();

// What went wrong, in Russian, for a sentence of the caller's: the store's failures by their
// kind (a full disk, a locked or damaged file), the program's own refusals as they stand.
QString user_reason(std::exception_ptr error);

// Where the open database lies, for the box that names its copies when it is found damaged;
// none before it is open.
void set_database_path(std::function<QString()> path);
// How to put one of `copies` back in a damaged database's place (the last daily copy that
// passes SQLite's check, the newest safety copy of a restore). Ends without a line break.
QString put_back_text(const QString& db_path, const CopiesToPutBack& copies);
// The copies to put back, found on a worker behind a progress box while the window answers
// (checking many large copies takes seconds); at once when `last_good` is known.
CopiesToPutBack find_copies_to_put_back(const QString& db_path, const std::optional<QString>& last_good = std::nullopt);
// The box of a database found damaged while the program runs: its path, what was seen, the
// copy of the day set aside (when a copy found it), the copies to put back, and the log.
QString damaged_database_text(const QString& db_path, const QString& seen, const QString& set_aside,
                              const CopiesToPutBack& copies, const QString& log_path);
// The check's own answer when the day's copy found the database damaged, in errors.log: its path.
QString log_copy_damage(const BackupResult& result);
// The box then (result.damaged), `last_good` the copy's own finding.
QString damaged_copy_text(const QString& db_path, const BackupResult& result, const QString& last_good,
                          const QString& log_path);
// Records the failed copies' reasons in SQLite's words in errors.log, for whoever reads it.
void log_copy_failures(const BackupResult& result, const QString& where);
inline const QString DAMAGED_TITLE = QStringLiteral("База данных повреждена");

// Where errors.log lives; tests point it elsewhere.
void set_error_log_dir(std::function<QString()> dir);
QString error_log_path();

// The box itself, replaceable by tests: (title, text).
using ErrorBox = std::function<void(const QString&, const QString&)>;
void set_error_box(ErrorBox box);
// Shows a critical box through that same box, for refusals that are no program error.
void show_critical(const QString& title, const QString& text);

// Runs `work`, passing any exception to the hook; true when it ran through.
bool guarded(const std::function<void()>& work, const QString& where = QString());

}  // namespace malvek::ui
