#pragma once

// The day's copies made on a worker, from a connection of their own to the database
// file, with their check: whoever started them goes on answering meanwhile.

#include "app/backup/backup.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace malvek {

class DailyCopy : public QObject {
    Q_OBJECT

public:
    enum class When {
        FirstOfDay,  // backup_if_needed: only when the day's main copy is missing
        IfChanged,   // make_backup_if_changed: only when the database changed since the last copy
        Always,      // make_backup: whatever there is
    };

    // What one run of the copies came to.
    struct Outcome {
        BackupResult result;
        // When the database was found damaged: the newest daily copy that passes the check.
        QString last_good;
    };
    // The same copies made on the calling thread, from a connection of its own. A failure to
    // reach the database at all is a failure of the main copy.
    static Outcome make_on_this_thread(When when, const QString& db_path, const QString& second_dir,
                             const std::optional<CryptoPair>& crypto);

    DailyCopy(When when, const QString& db_path, const QString& second_dir,
              const std::optional<CryptoPair>& crypto, QObject* parent = nullptr);
    // Waits for the copies, should they still be under way.
    ~DailyCopy() override;
    DailyCopy(const DailyCopy&) = delete;
    DailyCopy& operator=(const DailyCopy&) = delete;

    void start();
    bool started() const;
    // Blocks until the copies are done; whether they were started (false at once when not). For
    // callers with nothing else to do, and for measuring what the copies cost.
    bool wait();
    // The same, the caller's window answering meanwhile (a box raised meanwhile included). When the
    // copies were still under way at the call, finished() has been emitted once it returns; when
    // they had already ended, finished() comes from the event loop as ever, perhaps after it.
    bool wait_answering();
    bool done() const;
    // Once done.
    const Outcome& outcome() const;

Q_SIGNALS:
    // From the event loop of the thread that made the object, once outcome() holds.
    void finished();

private:
    struct Work;
    std::shared_ptr<Work> work_;
};

}  // namespace malvek
