#pragma once

// One restore of a copy into the program's database, from the file chosen to the program
// started anew: the copy loaded and checked, the store's connection handed over, the copy put in
// place with this computer's settings kept, and what the user is told. Whoever drives it asks
// the user and shows what it says; each step names the thread it runs on, and the job is used by
// one thread at a time.

#include "app/backup/restore.h"

#include <QString>
#include <QStringList>

#include <exception>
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

    // On the window's thread, with the store the program runs on.
    RestoreJob(Storage& store, const QString& file);
    ~RestoreJob();
    RestoreJob(const RestoreJob&) = delete;
    RestoreJob& operator=(const RestoreJob&) = delete;

    const QString& file() const { return file_; }
    // An encrypted copy wants the owner password it was made under, and is checked only once the
    // user has confirmed (a plain one is checked before anything is asked).
    bool encrypted() const { return encrypted_; }
    bool checked_before_asking() const { return !encrypted_; }
    void set_password(const QString& password) { password_ = password; }

    // On a worker: loads and checks the copy; whether it can be put back. False when it cannot
    // (refusal() says why) or when progress stopped it (stopped()). A copy refused is freed here.
    bool check(const CheckProgress& progress = {});
    bool stopped() const { return stopped_; }
    // On the window's thread, after check: the store lets go of its file until put_back ends.
    bool hand_over();
    // On a worker, after hand_over: the safety copy, the copy in place and this computer's
    // settings back. False when the database is as it was (refusal() says why).
    bool put_back(const PutBackProgress& progress = {});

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

private:
    void refuse(const QString& text, std::exception_ptr failure, const QString& where,
                std::exception_ptr thrown = nullptr);
    // The refusal's text around a reason: before the user is asked, or after.
    QString refused(const QString& reason) const;

    Storage& store_;
    QString db_path_;
    QString file_;
    bool encrypted_ = false;
    QString password_{};
    std::optional<LoadedCopy> copy_{};
    bool stopped_ = false;
    std::optional<Refusal> refusal_{};
    RestoreResult result_{};
};

// A whole restore on this thread (the job's steps one after the other): what put it back, or
// its failure thrown as it came (BackupError with the check's reason, FileError, DbError).
RestoreResult restore(Storage& store, const QString& source, const QString& password = QString());

}  // namespace malvek
