#include "app/reports/report_job.h"

#include <QObject>

#include "app/base/worker.h"

namespace malvek {

WorkbookJob::WorkbookJob(QString path, ReportBook book, QObject* context, std::function<void()> finished,
                         std::function<void()> before_row)
    : path_(std::move(path)), book_(std::move(book)), before_row_(std::move(before_row)), total_(book_.row_count()) {
    // The job outlives its worker: its owner ends it (and so waits for the worker) before the
    // context goes, and an answer due to the context meanwhile is dropped with it.
    writing_ = run_off_thread([this] {
        _run();
        running_ = false;
    });
    when_finished(writing_, context, std::move(finished));
}

WorkbookJob::~WorkbookJob() {
    cancel();
    writing_.waitForFinished();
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
