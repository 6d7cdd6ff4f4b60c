#pragma once

#include <QStringList>

#include <memory>

class QLockFile;

namespace malvek {
class Storage;
}

namespace malvek::ui {

// What the command line asks for.
struct CommandLine {
    bool selftest = false;
    QString selftest_dir;
    bool demo = false;
};

// `--selftest DIR` counts only as the first two words; `--demo` anywhere.
CommandLine parse_command_line(const QStringList& args);

// The store on path (data.db in the data folder when empty); while an older file is upgraded, a
// dialog shows how far it has come.
std::unique_ptr<Storage> open_with_progress(const QString& path = QString());

// The one store of this run, or none when the run must end without a window
// (the first-run wizard was closed, or the demo was chosen and started anew).
std::unique_ptr<Storage> open_storage(bool demo);

// The lock that keeps a second running program off a data folder (the demo database lies in
// it too): none when a running program still holds it after wait_ms. A lock left by a run that
// was killed is taken over.
std::unique_ptr<QLockFile> lock_data_folder(const QString& folder, int wait_ms = 0);
// The same, waiting for as long as the program holding it is closing: that one writes the
// day's copy after its window has gone (see ClosingMark).
std::unique_ptr<QLockFile> wait_for_data_folder(const QString& folder);
// Tells a later start, for as long as it lives, that the folder's program is closing.
class ClosingMark {
public:
    explicit ClosingMark(const QString& folder);
    ~ClosingMark();
    ClosingMark(const ClosingMark&) = delete;
    ClosingMark& operator=(const ClosingMark&) = delete;
    static QString path(const QString& folder);

private:
    QString path_;
};
// What a second start on the folder says.
QString already_running_text(const QString& folder);
// What a start says when the database does not open: the error, and the newest copies that
// can be put in its place.
QString open_failure_text(const QString& db_path, const QString& error, const QString& log_path);

// The whole start-up; returns the process exit code.
int run_program(int argc, char** argv);

}  // namespace malvek::ui
