#include "app/backup/daily_copy.h"

#include "app/base/worker.h"
#include "app/store/file_connection.h"

namespace malvek {

DailyCopy::Outcome DailyCopy::make_on_this_thread(When when, const QString& db_path, const QString& second_dir,
                                        const std::optional<CryptoPair>& crypto) {
    Outcome out;
    try {
        const FileConnection source(db_path, FileConnection::Access::ReadOnly);
        // The program's own connection may be writing: wait for it as it waits for others.
        source.wait_when_busy(5000);
        switch (when) {
        case When::FirstOfDay:
            out.result = backup_if_needed(source, db_path, second_dir, std::nullopt, crypto);
            break;
        case When::IfChanged:
            out.result = make_backup_if_changed(source, db_path, second_dir, crypto);
            break;
        case When::Always:
            out.result = make_backup(source, db_path, second_dir, std::nullopt, crypto);
            break;
        }
        if (!out.result.damaged.isEmpty()) out.last_good = last_good_copy(backup_dir(db_path));
    } catch (const DbError& e) {
        out.result.failures.push_back({db_path, e.reason(), e.text()});
        out.result.main_failed = true;
    } catch (const Error& e) {
        out.result.failures.push_back({db_path, e.text(), {}});
        out.result.main_failed = true;
    } catch (const std::exception& e) {
        out.result.failures.push_back({db_path, QString::fromUtf8(e.what()), {}});
        out.result.main_failed = true;
    }
    return out;
}

// Shared with the worker.
struct DailyCopy::Work {
    When when;
    QString db_path;
    QString second_dir;
    std::optional<CryptoPair> crypto;
    bool started = false;  // a future not started counts as finished
    QFuture<void> copying;
    Outcome outcome;  // written by the worker, read once it has ended
};

DailyCopy::DailyCopy(When when, const QString& db_path, const QString& second_dir,
                     const std::optional<CryptoPair>& crypto, QObject* parent)
    : QObject(parent), work_(std::make_shared<Work>()) {
    work_->when = when;
    work_->db_path = db_path;
    work_->second_dir = second_dir;
    work_->crypto = crypto;
}

DailyCopy::~DailyCopy() { work_->copying.waitForFinished(); }

void DailyCopy::start() {
    if (started()) return;
    work_->started = true;
    // The object outlives the worker (its destructor waits for it).
    work_->copying = run_off_thread([work = work_] {
        work->outcome = make_on_this_thread(work->when, work->db_path, work->second_dir, work->crypto);
    });
    when_finished(work_->copying, this, [this] { Q_EMIT finished(); });
}

bool DailyCopy::started() const { return work_->started; }

bool DailyCopy::wait() {
    if (!started()) return false;
    wait_for(work_->copying);
    return true;
}

bool DailyCopy::wait_answering() {
    if (!started()) return false;
    // start()'s watcher was told before the wait's own, so finished() is out by the time a wait
    // that ran the event loop ends.
    const QFuture<void> copying = work_->copying;  // the object may go while the window answers
    malvek::wait_answering(copying);
    return true;
}

bool DailyCopy::done() const { return started() && work_->copying.isFinished(); }

const DailyCopy::Outcome& DailyCopy::outcome() const { return work_->outcome; }

}  // namespace malvek
