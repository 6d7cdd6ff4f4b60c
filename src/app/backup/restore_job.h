#pragma once

// One restore of a copy into the program's database, from the file chosen to the program
// started anew: the copy loaded and checked, the user asked, the open order saved, the store's
// connection handed over, the copy put in place with this computer's settings kept, what the user
// is told, and the relaunch. The job decides the order of them all; its host only asks, shows,
// saves the open order and relaunches. Each step names the thread it runs on.

#include "app/backup/restore.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace malvek {

class Storage;

class RestoreJob {
public:
    // Why the restore stopped: `text` for the user as it stands, `failure` for the log (none for
    // a plain refusal) with `where` it met the job, and `thrown`, what a restore in one call throws.
    struct Refusal {
        QString text{};
        std::exception_ptr failure{};
        QString where{};
        std::exception_ptr thrown{};
    };

    // What the job asks of whoever drives it, on the window's thread.
    class Host {
    public:
        virtual ~Host() = default;
        // The owner password an encrypted copy was made under; none when the user gave none.
        virtual std::optional<QString> ask_password() = 0;
        // Whether the user lets the copy replace the database.
        virtual bool ask_to_replace(const QString& file) = 0;
        // Saves the open order into the database the safety copy will keep; false when it could
        // not be saved (the user told why): nothing is replaced then.
        virtual bool save_open_order() = 0;
        // Runs `step` off the window's thread behind a box saying `text` (with ОТМЕНА when
        // `can_stop`) and returns once it has ended; whether the user let it run. The step holds
        // what it works on by value; the progress it is given answers false once it is stopped.
        virtual bool run_step(const QString& text, bool can_stop, std::function<void(const CheckProgress&)> step) = 0;
        // Tells why the restore stopped, and records its failure when it has one.
        virtual void refused(const Refusal& refusal) = 0;
        // Tells what the restore did besides putting the copy back; whether anybody was told.
        virtual bool tell(const QString& text) = 0;
        // Records a failure nobody needs to be told of.
        virtual void record(std::exception_ptr failure, const QString& where) = 0;
        // Starts the program anew on the restored database: the window closes without a save.
        virtual void relaunch() = 0;
    };

    // On the window's thread, with the store the program runs on.
    RestoreJob(Storage& store, const QString& file);
    ~RestoreJob();
    RestoreJob(const RestoreJob&) = delete;
    RestoreJob& operator=(const RestoreJob&) = delete;

    // The whole restore, its host asked at each turn; whether the copy was put in place (and the
    // program relaunched). Else refusal() says why, or the user stopped it. While one job runs,
    // any other is refused at once.
    bool run(Host& host);

    const QString& file() const { return file_; }
    // An encrypted copy wants the owner password it was made under, and is checked only once the
    // user has confirmed (a plain one is checked before anything is asked).
    bool encrypted() const { return encrypted_; }
    const std::optional<Refusal>& refusal() const { return refusal_; }
    const RestoreResult& result() const { return result_; }
    // What the user is told once the copy is in place, empty when there is nothing to tell.
    QString told() const;
    // The arguments the program is started anew with on the restored database.
    static QStringList relaunch_args(bool demo);

    // The settings that belong to this computer rather than to its data: a restore keeps them.
    static QStringList local_settings();
    static QString local_setting_title(const QString& key);
    // Where the check works on the copy: a folder the program's start clears of what a killed
    // check left (remove_check_leftovers).
    static QString work_dir(const QString& db_path);

    // The put-back step's work, on a worker (or any thread) once the store has handed over its
    // connection: saves the database at db_path as "before-restore-<date_time>.db" in the main
    // backup folder (keeping the newest KEEP_SAFETY of them), copies the loaded copy into it in
    // the journal mode the program uses, and writes this computer's settings back where it had
    // them, all through connections of its own. Throws FileError or DbError (or what progress
    // throws); the database is then as it was. A disk without room for the safety copy and the
    // copy fails as a full one (a DbError of kind DiskFull) before anything is written; the open
    // database itself chosen as the copy is a FileError. Unusable settings of the copy are set
    // back afterwards and named in the result.
    static RestoreResult put_in_place(const QString& db_path, const LoadedCopy& copy,
                                      const PutBackProgress& progress = {});

private:
    // The steps, each on the window's thread, its work on a worker through the host; each false
    // when the restore stops there (refusal_ set and told, or the user stopped it).
    bool check(Host& host);
    bool hand_over(Host& host);
    bool put_back(Host& host);
    bool stop(Host& host, Refusal refusal);

    Storage& store_;
    QString db_path_;
    QString file_;
    bool encrypted_ = false;
    QString password_{};
    std::optional<LoadedCopy> copy_{};
    std::optional<Refusal> refusal_{};
    RestoreResult result_{};
};

// A whole restore on this thread, nothing asked (the job's steps one after the other, the
// program not relaunched): what put it back, or its failure thrown as it came (BackupError with
// the check's reason, FileError, DbError).
RestoreResult restore(Storage& store, const QString& source, const QString& password = QString());

}  // namespace malvek
