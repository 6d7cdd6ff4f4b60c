#pragma once

// How long the window stops answering while it does something: a 5 ms timer runs on the event
// loop, and the longest gap between its ticks is the longest the user would have waited for
// the window to react to anything.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace malvek::bench {

class StallWatch : public QObject {
public:
    StallWatch();
    void start();
    // The longest gap so far, in ms, the gap up to now included.
    double longest();
    void stop();

private:
    void tick();
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

// Runs action from the event loop, then lets the loop run until done says so and for `after_ms`
// more (work the action left for later is counted too); the longest stall, in ms. Gives up after
// `timeout_ms` (the result is then negative).
double longest_stall(const std::function<void()>& action, const std::function<bool()>& done, int after_ms = 300,
                     int timeout_ms = 60000);

// The same timer over an idle event loop for `ms`: the machine's own share of any stall.
double idle_stall(int ms);

// From a click on `button` until a paint of `view`'s viewport with `ready()` true has been
// flushed, in ms: what the user waits for to see the page.
double click_to_painted(QWidget* button, const std::function<QWidget*()>& view, const std::function<bool()>& ready,
                        int timeout_ms = 60000);

}  // namespace malvek::bench
