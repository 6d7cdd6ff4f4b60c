#include "app/base/worker.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace malvek {

QThreadPool& worker_pool() {
    // Few workers run at once (the opening, a copy, a reading, a workbook); none waits for another.
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(8, QThread::idealThreadCount()));
        return true;
    }();
    (void)sized;
    return pool;
}

bool wait_answering(const QFuture<void>& future, const std::function<bool()>& go_on) {
    bool stopped = false;
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<void> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        QTimer ask;
        if (go_on) {
            QObject::connect(&ask, &QTimer::timeout, &loop, [&] {
                stopped = !go_on();
                if (stopped) loop.quit();
            });
            ask.start(20);
        }
        watcher.setFuture(future);
        // Finished between the look above and the watcher's start: the watcher says so at once.
        if (!future.isFinished()) loop.exec();
    }
    // A user who stopped the work has it stopped, even should its result have come meanwhile.
    if (stopped) return false;
    wait_for(future);
    return true;
}

}  // namespace malvek
