#include "app/base/worker.h"

#include <QEventLoop>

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

namespace detail {

bool answer_until(const QFuture<void>& future,
                  const std::function<QMetaObject::Connection(const std::function<void()>&)>& stop_on) {
    bool stopped = false;
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<void> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        QMetaObject::Connection stop;
        if (stop_on)
            stop = stop_on([&stopped, &loop] {
                stopped = true;
                loop.quit();
            });
        watcher.setFuture(future);
        // Finished between the look above and the watcher's start: the watcher says so at once.
        if (!future.isFinished()) loop.exec();
        QObject::disconnect(stop);
    }
    // A user who stopped the work has it stopped, even should its result have come meanwhile.
    if (stopped) return false;
    wait_for(future);
    return true;
}

}  // namespace detail

}  // namespace malvek
