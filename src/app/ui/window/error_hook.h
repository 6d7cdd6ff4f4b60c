#pragma once

#include <QApplication>
#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>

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

// Records and reports one error. `where` names the place that caught it.
void hook(std::exception_ptr error, const QString& where = QString());
// Only records it in errors.log, for a caller that tells the user itself; returns the log's path.
QString log_error(std::exception_ptr error, const QString& where = QString());

// Installs the hook: from now on Application::notify and guarded calls report through it.
void _install_error_handler();
bool error_handler_installed();

// Where errors.log lives; tests point it elsewhere.
void set_error_log_dir(std::function<QString()> dir);
QString error_log_path();

// The box itself, replaceable by tests: (title, text).
using ErrorBox = std::function<void(const QString&, const QString&)>;
void set_error_box(ErrorBox box);
// Shows a critical box through that same box, for refusals that are no program error.
void show_critical(const QString& title, const QString& text);

// The application object: passes exceptions that escape event handlers and slots to the hook
// instead of letting them end the program.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs `work`, passing any exception to the hook; true when it ran through.
bool guarded(const std::function<void()>& work, const QString& where = QString());

}  // namespace malvek::ui
