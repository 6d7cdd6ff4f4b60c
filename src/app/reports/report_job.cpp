#include "app/reports/report_job.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace malvek {

WorkbookJob::WorkbookJob(QString path, ReportBook book, QObject* context, std::function<void()> finished,
                         std::function<void()> before_row)
    : path_(std::move(path)), book_(std::move(book)), before_row_(std::move(before_row)), total_(book_.row_count()) {
    // The context outlives the thread: its owner ends the job (and so waits for the thread) before
    // it goes, and an answer posted to it meanwhile is dropped with it.
    thread_ = QThread::create([this, context, finished = std::move(finished)] {
        _run();
        running_ = false;
        QMetaObject::invokeMethod(context, finished, Qt::QueuedConnection);
    });
    thread_->start();
}

WorkbookJob::~WorkbookJob() {
    cancel();
    thread_->wait();
    delete thread_;
}

void WorkbookJob::_run() {
    try {
        const auto next = [this] {
            if (before_row_) before_row_();
            if (cancel_) throw WritingCancelled();
        };
        // Asked before the first row (a book without rows too) and after each row but the last.
        next();
        written_ = save_book(path_, book_, [this, &next] {
            if (++done_ < total_) next();
        });
    } catch (...) {
        error_ = std::current_exception();
    }
}

QString WorkbookJob::result() const {
    if (error_) std::rethrow_exception(error_);
    return written_;
}

}  // namespace malvek
