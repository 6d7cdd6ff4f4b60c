#pragma once

// One program per data folder: the folder's lock, the mark of a program that is closing, a lock
// no program holds that cannot be taken over, and bringing the running program's window forward.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;
class QWidget;

namespace malvek::ui {

// The lock that keeps a second running program off a data folder (the demo database lies in
// it too): none when a running program still holds it after wait_ms. A lock left by a run that
// was killed is taken over.
std::unique_ptr<QLockFile> lock_data_folder(const QString& folder, int wait_ms = 0);
// The same, waiting for as long as the program holding it is closing: that one writes the
// day's copy after its window has gone (see ClosingMark), behind a box the user may leave. Given
// `end_quietly`, the running program is asked meanwhile to bring its window forward (see
// raise_running_window). When it does, or when the user leaves the box, none is returned and
// `end_quietly` is set: this start ends without a word.
std::unique_ptr<QLockFile> wait_for_data_folder(const QString& folder, bool* end_quietly = nullptr);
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

// The folder's lock file when no running program holds it and this one cannot take it over
// (another user's file, a folder of that name); empty while a program of this computer runs
// on the folder.
QString stuck_lock(const QString& folder);
// What a second start on the folder says.
QString already_running_text(const QString& folder);
// What a start says when the lock file is stuck: the file to delete.
QString stuck_lock_text(const QString& lock_path);

// The name the program running on a data folder answers later starts on.
QString window_raiser_key(const QString& folder);
// Asks the program running on the folder to bring its window forward; whether it did.
bool raise_running_window(const QString& folder, int wait_ms = 2000);

// Held by the program that runs on a folder: each later start on it brings this program's
// window forward (the dialog that is open, else the window set, else any shown window).
class WindowRaiser : public QObject {
public:
    explicit WindowRaiser(const QString& folder, QObject* parent = nullptr);
    ~WindowRaiser() override;
    void set_window(QWidget* window);
    // Called as a window is brought forward (tests listen).
    std::function<void(QWidget*)> on_front;

private:
    void answer();
    QLocalServer* server_ = nullptr;
    QPointer<QWidget> window_;
};

}  // namespace malvek::ui
