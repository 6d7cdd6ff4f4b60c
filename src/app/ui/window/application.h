#pragma once

#include <QApplication>

namespace malvek::ui {

// The program's application object: an exception that escapes an event handler or a slot goes to
// the error hook (once it is on) instead of ending the program; no field turns its value by the
// wheel (wheel_guard.h).
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace malvek::ui
