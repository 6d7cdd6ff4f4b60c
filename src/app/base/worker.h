#pragma once

// The one way work leaves the window's thread, and the one way it is waited for. A worker is
// handed values, and opens a connection of its own where it needs the database: never the store's
// connection, a `Storage&` the window uses, or a widget. What it makes comes back as a QFuture
// (so does what a child process or a window is waited for, through a QPromise), which its caller
// takes in one of three ways: `when_finished` hands it to a context object's thread from that
// thread's event loop; `wait_answering` runs the event loop until the future's watcher says it has
// ended, so that the window answers meanwhile, a box raised meanwhile included; `wait_for` and
// `take_result` block, for a caller with nothing to answer (a destructor, a worker, the closing
// after the window has gone).

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent/qtconcurrentrun.h>

#include <exception>
#include <functional>
#include <utility>

namespace malvek {

// The workers' threads: apart from Qt's global pool, so that a copy of the database never waits
// behind other work. The pool is a static itself: a worker still running at the program's exit is
// waited for by its destructor, among the other statics' destructors and not before them, so a
// worker holds by value whatever it uses.
QThreadPool& worker_pool();

// Runs f(args...) on a worker. An f taking a `QPromise<T>&` first reports progress through it.
template <class F, class... Args>
auto run_off_thread(F&& f, Args&&... args) {
    return QtConcurrent::run(&worker_pool(), std::forward<F>(f), std::forward<Args>(args)...);
}

// Calls done() on context's thread once future has ended, however it ended; not at all once
// context is gone. The watcher is context's child, freed after the call.
template <class T, class Done>
QFutureWatcher<T>* when_finished(const QFuture<T>& future, QObject* context, Done&& done) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::forward<Done>(done)]() mutable {
                         watcher->deleteLater();
                         done();
                     });
    watcher->setFuture(future);
    return watcher;
}

// Waits for future (blocking) and raises the worker's own exception again, not Qt's wrapper of it.
template <class T>
void wait_for(QFuture<T> future) {
    try {
        future.waitForFinished();
    } catch (const QUnhandledException& e) {
        if (e.exception()) std::rethrow_exception(e.exception());
        throw;
    }
}

// The worker's result, once it has ended (blocking until then); its exception raised again.
template <class T>
T take_result(QFuture<T> future) {
    wait_for(future);
    return future.takeResult();
}

namespace detail {
// The wait itself: an event loop that the future's watcher ends, or the signal that `stop_on`
// connects to the function it is given. Whether the future was waited for to its end.
bool answer_until(const QFuture<void>& future,
                  const std::function<QMetaObject::Connection(const std::function<void()>&)>& stop_on);
}  // namespace detail

// Runs the event loop until future has ended, so the window answers meanwhile; then as wait_for.
// Nothing is held off: what needs the window kept from the user meanwhile shows a modal box.
template <class T>
void wait_answering(const QFuture<T>& future) {
    detail::answer_until(QFuture<void>(future), {});
}

// The same, ending the wait early on the signal `stop` of `stopper` (the user stopped the work):
// the worker then runs on, its result for nobody. Whether the future was waited for to its end.
template <class T, class Sender, class Signal>
bool wait_answering(const QFuture<T>& future, const Sender* stopper, Signal stop) {
    return detail::answer_until(QFuture<void>(future), [stopper, stop](const std::function<void()>& stopped) {
        return QObject::connect(stopper, stop, stopper, stopped);
    });
}

}  // namespace malvek
