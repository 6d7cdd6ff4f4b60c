#pragma once

#include <QStringList>

#include <memory>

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

// The whole start-up; returns the process exit code.
int run_program(int argc, char** argv);

}  // namespace malvek::ui
