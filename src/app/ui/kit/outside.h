#pragma once

// What the window and its pages ask of the desktop besides questions (kit/asker.h): one small
// interface per kind of effect, with a real default, replaceable by tests.

#include <QStringList>

class QDialog;
class QUrl;
class QWidget;

namespace malvek::ui {

struct Asker;

// Opens a file or a folder with the desktop's program for it: false when the desktop could not.
struct DesktopOpener {
    virtual ~DesktopOpener() = default;
    virtual bool open(const QUrl& url);
};
DesktopOpener& default_opener();

// Opens a file the program has just written, or the folder it is in, with the desktop's program;
// where the desktop opens nothing (no program for such files), the user is told where the file
// was saved instead of seeing nothing at all. Every export opens its file this one way.
void open_written(QWidget* parent, DesktopOpener& opener, Asker& asker, const QString& path, bool folder = false);

// Runs a dialog modally: its result code.
struct DialogRunner {
    virtual ~DialogRunner() = default;
    virtual int run(QDialog& dialog);
};
DialogRunner& default_dialog_runner();

// Starts the program anew with these arguments, this one ending after.
struct Relauncher {
    virtual ~Relauncher() = default;
    virtual void relaunch(const QStringList& args);
};

}  // namespace malvek::ui
