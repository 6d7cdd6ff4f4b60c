#pragma once

// What the window and its pages ask of the desktop besides questions (kit/asker.h): one small
// interface per kind of effect, with a real default, replaceable by tests.

#include <QStringList>

class QDialog;
class QUrl;

namespace malvek::ui {

// Opens a file or a folder with the desktop's program for it.
struct DesktopOpener {
    virtual ~DesktopOpener() = default;
    virtual void open(const QUrl& url);
};
DesktopOpener& default_opener();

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
