#include "app/backup/restore_job.h"

#include "app/backup/backup.h"
#include "app/base/json.h"
#include "app/base/text.h"
#include "app/store/file_connection.h"
#include "app/store/second_folder.h"
#include "app/store/storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <new>
#include <utility>

namespace malvek {

namespace {

// This computer's settings, with the titles the user knows them by (and their form after
// «вернуть»).
struct LocalSetting {
    QString key;
    QString title;
    QString object;
};

const std::vector<LocalSetting>& local_table() {
    static const std::vector<LocalSetting> table{
        {QStringLiteral("backup_dir2"), QStringLiteral("Вторая папка для копий"), QStringLiteral("вторую папку для копий")},
        {QStringLiteral("output_dir"), QStringLiteral("Папка для файлов"), QStringLiteral("папку для файлов")},
    };
    return table;
}

// "Вторая папка для копий и папка для файлов": the titles (or their objects) in one phrase.
QString local_titles(bool as_object = false) {
    QStringList titles;
    for (const LocalSetting& s : local_table()) {
        const QString t = as_object ? s.object : s.title;
        titles << (titles.isEmpty() ? t : t.left(1).toLower() + t.mid(1));
    }
    if (titles.size() < 2) return titles.join(QString());
    const QString last = titles.takeLast();
    return titles.join(QStringLiteral(", ")) + QStringLiteral(" и ") + last;
}

}  // namespace

QStringList RestoreJob::local_settings() {
    QStringList keys;
    for (const LocalSetting& s : local_table()) keys << s.key;
    return keys;
}

QString RestoreJob::local_setting_title(const QString& key) {
    for (const LocalSetting& s : local_table())
        if (s.key == key) return s.title;
    return key;
}

QString RestoreJob::work_dir(const QString& db_path) { return backup_dir(db_path); }

QStringList RestoreJob::relaunch_args(bool demo) { return demo ? QStringList{QStringLiteral("--demo")} : QStringList{}; }

namespace {

// The refusal's text around a reason: before the user is asked (a plain copy), or after.
QString refused(bool encrypted, const QString& reason) {
    return encrypted ? QStringLiteral("Не получилось: ") + reason
                     : QStringLiteral("Этот файл не подходит: ") + reason + QStringLiteral(".");
}

// Made inside the handler of what stopped it: `thrown` is then that, unless given.
RestoreJob::Refusal make_refusal(const QString& text, std::exception_ptr failure, const QString& where, const QString& file,
                            std::exception_ptr thrown = nullptr) {
    if (!thrown) thrown = failure ? failure : std::current_exception();
    return {text, std::move(failure), where + QStringLiteral(": ") + file, std::move(thrown)};
}

// Pages put back at a step: about 4 MB of a database of the program's page size.
constexpr int PUT_BACK_STEP = 1024;

// What a settings row holds as text: none for a missing row, an empty or a non-text value.
std::optional<QString> text_row(const FileConnection& db, const QString& key) {
    const std::optional<QString> text = settings_row(db, key);
    if (!text) return std::nullopt;
    try {
        const Json value = json_loads(*text);
        if (value.is_string() && !trim(value.to_string()).isEmpty()) return text;
    } catch (const JsonError&) {
    }
    return std::nullopt;
}

// No copy is begun that the disk could not take whole: the safety copy, the copy itself and the
// journal of the pages it replaces. Told as the full disk it would meet half-way.
void ensure_room(const FileConnection& dest, const LoadedCopy& copy, const QString& db_path) {
    const qint64 need = (2 * qint64(dest.page_count()) + copy.connection().page_count()) * dest.page_size();
    const QStorageInfo disk(QFileInfo(db_path).absolutePath());
    if (disk.isValid() && disk.bytesAvailable() < need + (16 << 20))
        throw DbError(QStringLiteral("not enough room for the restore: %1 bytes needed, %2 free")
                          .arg(need + (16 << 20))
                          .arg(disk.bytesAvailable()),
                      DbError::Kind::DiskFull);
}

// This computer's own settings as the database holds them before the copy comes.
std::map<QString, std::optional<QString>> local_rows(const FileConnection& dest) {
    std::map<QString, std::optional<QString>> here;
    for (const QString& key : RestoreJob::local_settings()) here[key] = text_row(dest, key);
    here[SECOND_FOLDER_DEVICE] = text_row(dest, SECOND_FOLDER_DEVICE);
    return here;
}

// The database as it is, kept as the newest safety copy; the oldest beyond KEEP_SAFETY go.
QString write_safety_copy(const FileConnection& dest, const QString& db_path,
                          const std::function<void(int done, int total)>& told) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    const QString folder = backup_dir(db_path);
    const QString made = copy_db(dest, QDir(folder).filePath(QStringLiteral("before-restore-%1.db").arg(stamp)), told);
    const QStringList kept = safety_copies(folder);
    for (qsizetype i = KEEP_SAFETY; i < kept.size(); ++i) QFile::remove(kept[i]);
    return made;
}

// Once the copy is in place: this computer's settings written back where it had them, and those
// it had not taken from the copy, named in the result. In the program's journal mode.
void keep_local_settings(const FileConnection& dest, const std::map<QString, std::optional<QString>>& here,
                         RestoreResult& result) {
    if (dest.uses_wal()) dest.run("PRAGMA journal_mode=DELETE");
    WriteScope scope = dest.write_scope();
    for (const QString& key : RestoreJob::local_settings()) {
        const std::optional<QString>& mine = here.at(key);
        if (mine) {
            write_settings_rows(dest, {{key, *mine}});
        } else if (const std::optional<QString> restored = text_row(dest, key)) {
            result.taken_from_copy << RestoreJob::local_setting_title(key) + QStringLiteral(": ") +
                                          json_loads(*restored).to_string();
        }
    }
    // Where the second folder lay goes with the folder: this computer's when its folder was kept,
    // else the copy's with the copy's folder.
    if (const std::optional<QString>& device = here.at(SECOND_FOLDER_DEVICE))
        write_settings_rows(dest, {{SECOND_FOLDER_DEVICE, *device}});
    else if (here.at(QStringLiteral("backup_dir2")))
        write_settings_rows(dest, {{SECOND_FOLDER_DEVICE, std::nullopt}});
    scope.commit();
}

// What a check on a worker hands back: the copy, once it passed.
struct Checked {
    std::optional<LoadedCopy> copy{};
    std::optional<RestoreJob::Refusal> refusal{};
    bool stopped = false;
};

// On a worker: loads and checks the copy. A copy refused is as large as the database: freed here,
// not on the window's thread.
Checked check_copy(const QString& file, const QString& password, bool encrypted, const QString& work_dir,
                   const CheckProgress& progress) {
    const QString reading = QStringLiteral("reading a copy to restore");
    Checked out;
    BackupCheck verdict;
    try {
        out.copy.emplace(LoadedCopy::load(file, password, progress));
        verdict = out.copy->check(progress, work_dir);
    } catch (const BackupStopped&) {
        verdict.stopped = true;
    } catch (const BackupError& e) {
        out.refusal = make_refusal(refused(encrypted, e.text()), nullptr, reading, file);
    } catch (const DbError& e) {
        out.refusal = make_refusal(refused(encrypted, e.reason()), std::current_exception(), reading, file);
    } catch (const std::bad_alloc&) {
        out.refusal = make_refusal(refused(encrypted, QStringLiteral("не хватает памяти, чтобы проверить копию")),
                              std::current_exception(), reading, file);
    } catch (const Error& e) {
        // A file the system would not read (FileError), or what else the check met: said, not a crash.
        out.refusal = make_refusal(refused(encrypted, e.text()), std::current_exception(), reading, file);
    } catch (const std::exception&) {
        out.refusal = make_refusal(refused(encrypted, QStringLiteral("копию не удалось прочитать (подробности в журнале ошибок)")),
                              std::current_exception(), reading, file);
    }
    if (!out.refusal && verdict.stopped) out.stopped = true;
    if (!out.refusal && !verdict.reason.isEmpty())
        out.refusal = make_refusal(verdict.no_room ? QStringLiteral("Не получилось: ") + verdict.reason : refused(encrypted, verdict.reason),
                              verdict.detail.isEmpty() ? nullptr : std::make_exception_ptr(Error(verdict.detail)),
                              QStringLiteral("checking a copy to restore"), file,
                              std::make_exception_ptr(BackupError(verdict.reason)));
    if (out.refusal || out.stopped) out.copy.reset();
    return out;
}

// What putting back on a worker hands back.
struct PutBack {
    std::optional<LoadedCopy> copy{};  // taken by the worker, and freed there
    std::optional<RestoreResult> result{};
    std::optional<RestoreJob::Refusal> refusal{};
};

void put_copy_back(PutBack& work, const QString& db_path, const QString& file, const CheckProgress& progress) {
    const QString where = QStringLiteral("restoring a copy");
    try {
        // As large as the database: freed here, not on the window's thread.
        const LoadedCopy putting = std::move(*work.copy);
        work.copy.reset();
        work.result = RestoreJob::put_in_place(db_path, putting, [&progress](int done, int total) {
            if (progress) progress(done, total);
        });
    } catch (const DbError& e) {
        work.refusal = make_refusal(QStringLiteral("Не получилось: ") +
                                   (e.kind() == DbError::Kind::DiskFull
                                        ? QStringLiteral("диск заполнен — освободите место и повторите; база осталась прежней")
                                        : e.reason()),
                               std::current_exception(), where, file);
    } catch (const FileError& e) {
        work.refusal = make_refusal(QStringLiteral("Не получилось: ") + e.text(), std::current_exception(), where, file);
    }
}

// The host of a restore in one call: nothing is asked or told, each step runs on this thread.
class InOneCall : public RestoreJob::Host {
public:
    explicit InOneCall(const QString& password) : password_(password) {}
    std::optional<QString> ask_password() override { return password_; }
    bool ask_to_replace(const QString&) override { return true; }
    bool save_open_order() override { return true; }
    bool run_step(const QString&, bool, std::function<void(const CheckProgress&)> step) override {
        step({});
        return true;
    }
    void refused(const RestoreJob::Refusal&) override {}
    bool tell(const QString&) override { return false; }
    void record(std::exception_ptr, const QString&) override {}
    void relaunch() override {}

private:
    QString password_;
};

}  // namespace

RestoreJob::RestoreJob(Storage& store, const QString& file)
    : store_(store), db_path_(store.path), file_(file), encrypted_(is_encrypted(file)) {}

RestoreJob::~RestoreJob() = default;

namespace {

// One restore at a time in the program: a second one, started while the first waits behind its
// box, would hold a second copy in memory beside the first and put it back over it.
std::atomic<bool> restoring{false};

}  // namespace

bool RestoreJob::run(Host& host) {
    refusal_.reset();
    if (restoring.exchange(true)) {
        const QString text = QStringLiteral("Восстановление уже идёт: дождитесь, пока оно закончится.");
        return stop(host, make_refusal(text, nullptr, QStringLiteral("restoring a copy"), file_,
                                       std::make_exception_ptr(BackupError(text))));
    }
    const struct Ended {
        ~Ended() { restoring = false; }
    } ended;
    // A file put in the database's place is not the workshop's: no copy goes over it, none is made of it.
    try {
        store_.check_own_file();
    } catch (const FileReplaced& e) {
        return stop(host, make_refusal(e.text(), nullptr, QStringLiteral("restoring a copy"), file_));
    }
    if (encrypted_) {
        const std::optional<QString> typed = host.ask_password();
        if (!typed) return false;
        password_ = *typed;
    }
    // A plain copy is checked before anything is asked, and what is restored is what was checked;
    // an encrypted one once the user has confirmed, as its password is tried only then.
    if (!encrypted_ && !check(host)) return false;
    if (!host.ask_to_replace(file_)) return false;
    if (!host.save_open_order()) return false;
    if (encrypted_ && !check(host)) return false;
    if (!hand_over(host) || !put_back(host)) return false;
    // Settings of the copy set back, once told here, are not told again by the relaunch.
    if (const QString text = told(); !text.isEmpty() && host.tell(text) && !result_.settings_reset.isEmpty()) {
        try {
            store_.settings_reset_shown();
        } catch (...) {
            host.record(std::current_exception(), QStringLiteral("clearing the note of settings set back"));
        }
    }
    host.relaunch();
    return true;
}

bool RestoreJob::stop(Host& host, Refusal refusal) {
    refusal_ = std::move(refusal);
    host.refused(*refusal_);
    return false;
}

bool RestoreJob::check(Host& host) {
    const auto out = std::make_shared<Checked>();
    const bool let = host.run_step(
        QStringLiteral("Проверка копии…"), true,
        [out, file = file_, password = password_, encrypted = encrypted_, dir = work_dir(db_path_)](const CheckProgress& progress) {
            *out = check_copy(file, password, encrypted, dir, progress);
        });
    if (!let || out->stopped) return false;
    if (out->refusal) return stop(host, std::move(*out->refusal));
    copy_ = std::move(out->copy);
    return true;
}

bool RestoreJob::hand_over(Host& host) {
    try {
        store_.hand_over_for_restore();
        return true;
    } catch (const DbError& e) {
        return stop(host, make_refusal(QStringLiteral("Не получилось: ") + e.reason(), std::current_exception(),
                                  QStringLiteral("restoring a copy"), file_));
    }
}

bool RestoreJob::put_back(Host& host) {
    // The copy is put back by connections of the worker's own; the store's waits, unused. A
    // restore is not left halfway: the box has no ОТМЕНА.
    if (!copy_) return false;
    const auto work = std::make_shared<PutBack>();
    work->copy = std::move(copy_);
    copy_.reset();
    host.run_step(QStringLiteral("Копия ставится на место базы…"), false,
                  [work, db = db_path_, file = file_](const CheckProgress& progress) {
                      put_copy_back(*work, db, file, progress);
                  });
    if (work->refusal) return stop(host, std::move(*work->refusal));
    result_ = std::move(*work->result);
    return true;
}

RestoreResult RestoreJob::put_in_place(const QString& db_path, const LoadedCopy& copy, const PutBackProgress& progress) {
    if (!copy.path().isEmpty() && QFileInfo(copy.path()).canonicalFilePath() == QFileInfo(db_path).canonicalFilePath())
        throw FileError(QStringLiteral("выбрана сама открытая база программы, а не её копия"));
    const FileConnection dest(db_path, FileConnection::Access::ReadWrite);
    dest.wait_when_busy(5000);
    ensure_room(dest, copy, db_path);
    const std::map<QString, std::optional<QString>> here = local_rows(dest);

    // One bar over both copies: the safety copy's pages, then the copy's.
    const int current = dest.page_count();
    const int total = current + copy.connection().page_count();
    const auto told = [&progress, total](int offset) {
        return [&progress, offset, total](int done, int) {
            if (progress) progress(std::min(offset + done, total), total);
        };
    };
    RestoreResult result;
    result.safety_copy = write_safety_copy(dest, db_path, told(0));
    // In steps, to be heard from; the database's lock is held from the first step to the last,
    // whose commit puts the whole copy in place at once.
    dest.copy_from(copy.connection(), PUT_BACK_STEP, told(current));

    // The copy is in place: what follows only sets this computer's own settings back, and a
    // failure there is told, not undone.
    try {
        keep_local_settings(dest, here, result);
    } catch (const Error& e) {
        result.local_settings_failed = e.text();
    }
    try {
        result.settings_reset = reset_unusable_settings(dest);
    } catch (const Error& e) {
        result.local_settings_failed = e.text();
    }
    return result;
}

QString RestoreJob::told() const {
    QStringList notes;
    if (!result_.taken_from_copy.isEmpty())
        notes << local_titles() +
                     QStringLiteral(" — настройки этого компьютера, восстановление их не меняет. Здесь они не были "
                                    "заданы, поэтому взяты из копии:\n") +
                     result_.taken_from_copy.join(QLatin1Char('\n'));
    if (!result_.settings_reset.isEmpty())
        notes << QStringLiteral("Эти настройки в копии были такими, что программа не может ими пользоваться, и "
                                "поставлены по умолчанию — проверьте их в настройках:\n") +
                     result_.settings_reset.join(QLatin1Char('\n'));
    if (!result_.local_settings_failed.isEmpty())
        notes << QStringLiteral("Вернуть ") + local_titles(true) + QStringLiteral(" этого компьютера не удалось (") +
                     result_.local_settings_failed + QStringLiteral("): проверьте их в настройках.");
    if (notes.isEmpty()) return {};
    return QStringLiteral("Копия восстановлена.\n\n") + notes.join(QStringLiteral("\n\n"));
}

RestoreResult restore(Storage& store, const QString& source, const QString& password) {
    InOneCall host(password);
    RestoreJob job(store, source);
    if (job.run(host)) return job.result();
    if (job.refusal() && job.refusal()->thrown) std::rethrow_exception(job.refusal()->thrown);
    throw BackupError(QStringLiteral("восстановление остановлено"));
}

}  // namespace malvek
