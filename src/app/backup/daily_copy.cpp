#include "app/backup/daily_copy.h"

#include "app/backup/db_file.h"


#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <functional>
#include <thread>

namespace malvek {

using namespace backup_detail;

DailyCopy::Outcome DailyCopy::make_here(When when, const QString& db_path, const QString& second_dir,
                                        const std::optional<CryptoPair>& crypto) {
    Outcome out;
    try {
        Connection source;
        open_db(source, db_path, SQLITE_OPEN_READONLY);
        // The program's own connection may be writing: wait for it as it waits for others.
        sqlite3_busy_timeout(source.db, 5000);
        switch (when) {
        case When::FirstOfDay:
            out.result = backup_if_needed(source.db, db_path, second_dir, std::nullopt, crypto);
            break;
        case When::IfChanged:
            out.result = make_backup_if_changed(source.db, db_path, second_dir, crypto);
            break;
        case When::Now:
            out.result = make_backup(source.db, db_path, second_dir, std::nullopt, crypto);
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

// Shared with the thread.
struct DailyCopy::Work {
    When when;
    QString db_path;
    QString second_dir;
    std::optional<CryptoPair> crypto;

    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    Outcome outcome;

    // `tell` is called once the outcome is kept and before the copy counts as done: whoever
    // waited for it to be done finds the news of it already posted.
    void run(const std::function<void()>& tell) {
        Outcome o = make_here(when, db_path, second_dir, crypto);
        {
            std::lock_guard lock(mutex);
            outcome = std::move(o);
        }
        tell();
        std::lock_guard lock(mutex);
        done = true;
        cv.notify_all();
    }
};

DailyCopy::DailyCopy(When when, const QString& db_path, const QString& second_dir,
                     const std::optional<CryptoPair>& crypto, QObject* parent)
    : QObject(parent), work_(std::make_shared<Work>()) {
    work_->when = when;
    work_->db_path = db_path;
    work_->second_dir = second_dir;
    work_->crypto = crypto;
}

DailyCopy::~DailyCopy() {
    if (work_->thread.joinable()) work_->thread.join();
}

void DailyCopy::start() {
    if (work_->thread.joinable()) return;
    // The object outlives the thread (its destructor waits for it); the signal is posted to the
    // object's own thread and dropped should the object go before it is delivered.
    work_->thread = std::thread([work = work_, this] {
        work->run([this] { QMetaObject::invokeMethod(this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection); });
    });
}

bool DailyCopy::started() const { return work_->thread.joinable(); }

bool DailyCopy::wait(int ms) {
    if (!started()) return false;
    std::unique_lock lock(work_->mutex);
    if (ms < 0) {
        work_->cv.wait(lock, [this] { return work_->done; });
        return true;
    }
    return work_->cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return work_->done; });
}

bool DailyCopy::done() const {
    std::lock_guard lock(work_->mutex);
    return work_->done;
}

const DailyCopy::Outcome& DailyCopy::outcome() const { return work_->outcome; }

}  // namespace malvek
