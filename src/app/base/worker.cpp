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

void wait_answering(const QFuture<void>& future) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<void> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        // Finished between the look above and the watcher's start: the watcher says so at once.
        if (!future.isFinished()) loop.exec();
    }
    wait_for(future);
}

}  // namespace malvek
