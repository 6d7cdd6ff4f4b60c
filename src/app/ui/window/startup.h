#pragma once

#include <QStringList>

#include <memory>

#include "app/ui/window/folder_lock.h"

class QMainWindow;

namespace malvek {
struct CopiesToPutBack;
class DailyCopy;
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

// What a start says when the database does not open: the error, and the newest copies that
// can be put in its place.
QString open_failure_text(const QString& db_path, const QString& error, const QString& log_path,
                          const CopiesToPutBack& copies);
// The same, the copies found on the calling thread.
QString open_failure_text(const QString& db_path, const QString& error, const QString& log_path);

// Removes what killed runs of the program left in its own folders (the copies' folders, the
// export folder and its reports): temporary files it recognises by their names. Only while this
// program holds the data folder's lock.
void remove_leftovers(const Storage& storage);

// The first start of a day: once the window has painted itself the day's copies are made off its
// thread, and a database found damaged or a copy that failed is told. The copies are the window's
// child; wait on them, or on their finished signal, to know when they are done.
DailyCopy* copy_after_first_paint(Storage& storage, QMainWindow& window);

// The whole start-up; returns the process exit code.
int run_program(int argc, char** argv);

}  // namespace malvek::ui
