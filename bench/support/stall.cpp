/*
 * Times the user interface from inside its own event loop. longest_stall queues an action, pumps
 * events until it is done and reads the widest tick gap from StallWatch; idle_stall does the same
 * with an empty action. click_to_painted instead filters the application's events for the first
 * matching paint. They pump events themselves, so the caller waits until they return.
 */
#include "support/stall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

#include "support/widget_bench.h"

namespace malvek::bench {

StallWatch::StallWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void StallWatch::start() {
    clock_.start();
    last_ = 0;
    worst_ = 0;
    timer_.start();
}

void StallWatch::tick() {
    const qint64 now = clock_.nsecsElapsed();
    // Ticks at 5, 10 and 90 ms leave 80 ms here; the first gap counts from start().
    worst_ = std::max(worst_, now - last_);
    last_ = now;
}

double StallWatch::longest() {
    tick();
    return double(worst_) / 1e6;
}

void StallWatch::stop() { timer_.stop(); }

double longest_stall(const std::function<void()>& action, const std::function<bool()>& done, int after_ms,
                     int timeout_ms) {
    StallWatch watch;
    bool started = false;
    QTimer::singleShot(0, [&] {
        started = true;
        action();
    });
    watch.start();
    QElapsedTimer waited;
    waited.start();
    // done() is not asked until the action has run, since it may hold true beforehand, as in
    // idle_stall. The watch's timer keeps waking the wait, so the timeout is still checked.
    while (!started || !done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (waited.elapsed() > timeout_ms) return -1;
    }
    QElapsedTimer tail;
    tail.start();
    while (tail.elapsed() < after_ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Read before settle(), so that its work is not counted.
    const double worst = watch.longest();
    watch.stop();
    settle();
    return worst;
}

double idle_stall(int ms) {
    return longest_stall([] {}, [] { return true; }, ms);
}

namespace {

// Notes a paint of one widget while a condition holds.
class PaintSeen : public QObject {
public:
    PaintSeen(std::function<QWidget*()> view, std::function<bool()> ready)
        : view_(std::move(view)), ready_(std::move(ready)) {}
    bool seen = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !seen && o->isWidgetType()) {
            // Looked up at each paint, because the click may create or replace the widget.
            QWidget* v = view_();
            if (v && o == v && ready_()) seen = true;
        }
        return false;
    }

private:
    std::function<QWidget*()> view_;
    std::function<bool()> ready_;
};

}  // namespace

double click_to_painted(QWidget* button, const std::function<QWidget*()>& view, const std::function<bool()>& ready,
                        int timeout_ms) {
    PaintSeen seen(view, ready);
    // In place before the click, so a paint during it counts.
    qApp->installEventFilter(&seen);
    QElapsedTimer t;
    t.start();
    click(button, button->rect().center());
    // The paint is flushed by the time the event processing that delivered it returns.
    while (!seen.seen && t.elapsed() < timeout_ms) QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    qApp->removeEventFilter(&seen);
    return seen.seen ? ms : -1;
}

}  // namespace malvek::bench
