#pragma once

#include <QStringList>

#include <memory>

#include "app/ui/window/folder_lock.h"

class QLockFile;
class QMainWindow;

namespace malvek {
struct CopiesToPutBack;
class DailyCopy;
class Storage;
class UnwritableData;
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

// The one store of this run on the data folder, or none when the run must end without a window
// (the first-run wizard was closed, or the demo was chosen and started anew).
std::unique_ptr<Storage> open_storage(const QString& folder, bool demo);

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

class MainWindow;
class OpeningFrame;

// One run of the program on its data folder, in the order its parts come and go:
// locked → opening (the frame on the screen) → set up → the window in the frame's place → closing.
// The lock outlives the store, and the store the window that holds it: they are declared in that
// order and so destroyed the other way round.
class Startup {
public:
    Startup(const CommandLine& cl, const QString& folder);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // The run from the lock to the window's end; the exit code. What one of its steps throws is
    // told by run_program.
    int run();

private:
    // Each of these returns whether the run goes on; when it does not, code_ is the exit code.
    bool lock();
    bool open();
    // A workshop's ordinary start shows the frame at once, before its store is open, also while
    // another program holds its file; the first start shows the wizard alone, and a file that
    // does not look like the program's own, or that cannot be written, its refusal alone.
    void show_frame();
    // Whether the file another program held at the start is still held a moment later, the frame
    // answering meanwhile.
    bool still_held() const;
    void refuse_opening();
    // A refusal of the store whose cause is the data folder's full disk is told so; whether it was.
    bool refused_for_full_disk();
    void set_up();
    void show_window();
    int close(int code);

    QString db_path() const;

    const bool demo_;
    const QString folder_;
    const bool bench_;
    int code_ = 0;
    bool held_ = false;  // another program held the database locked when the start looked
    QStringList reset_settings_;

    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<WindowRaiser> window_raiser_;
    std::unique_ptr<Storage> store_;
    std::unique_ptr<OpeningFrame> frame_;
    std::unique_ptr<MainWindow> window_;
};

// The box of a data folder or database that cannot be written; a full disk is named as one.
struct Refusal {
    QString title;
    QString text;
};
Refusal unwritable_refusal(const UnwritableData& e);

// The whole start-up; returns the process exit code.
int run_program(int argc, char** argv);

}  // namespace malvek::ui
