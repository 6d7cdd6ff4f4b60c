#pragma once

// A report workbook written by a worker, so that the window answers, shows how far the
// writing has come and can cancel it while years of rows go to the file. The job owns its book:
// the only thing it shares with the thread that made it is the report's reading, which nobody
// changes once read (it is held through a pointer to const). It never touches the store.

#include "app/base/errors.h"
#include "app/reports/report_xlsx.h"

#include <QFuture>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QObject;

namespace malvek {

// The writing was cancelled before it ended; nothing was left at its path.
class WritingCancelled : public Error {
public:
    WritingCancelled() : Error(QStringLiteral("Сохранение отчёта отменено")) {}
};

class WorkbookJob {
public:
    // Starts writing the book to path. `finished` runs once the writing has ended, however it
    // ended, on the thread of `context`, from its event loop (not when context is gone by then).
    // `before_row`, when given, runs on the writing thread before each data row (tests hold the
    // writing there).
    WorkbookJob(QString path, ReportBook book, QObject* context, std::function<void()> finished,
                std::function<void()> before_row = {});
    // Cancels a writing still going and waits for its worker.
    ~WorkbookJob();
    WorkbookJob(const WorkbookJob&) = delete;
    WorkbookJob& operator=(const WorkbookJob&) = delete;

    void cancel() { cancel_ = true; }
    const QString& path() const { return path_; }
    bool running() const { return running_; }
    // Data rows written, of all of them.
    std::size_t done() const { return done_; }
    std::size_t total() const { return total_; }
    // Once it has ended: the path written, or the writer's error raised again (WritingCancelled
    // for a cancelled one).
    QString result() const;

private:
    void _run();

    QString path_;
    ReportBook book_;
    std::function<void()> before_row_;
    std::size_t total_ = 0;
    std::atomic<std::size_t> done_{0};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> running_{true};
    QString written_;
    std::exception_ptr error_;
    QFuture<void> writing_;
};

}  // namespace malvek
