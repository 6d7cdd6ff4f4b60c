#include "app/backup/restore_job.h"

#include "app/backup/backup.h"
#include "app/store/storage.h"

#include <QDir>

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

RestoreJob::RestoreJob(Storage& store, const QString& file)
    : store_(store), db_path_(store.path), file_(file), encrypted_(is_encrypted(file)) {}

RestoreJob::~RestoreJob() = default;

QString RestoreJob::refused(const QString& reason) const {
    return checked_before_asking() ? QStringLiteral("Этот файл не подходит: ") + reason + QStringLiteral(".")
                                   : QStringLiteral("Не получилось: ") + reason;
}

void RestoreJob::refuse(const QString& text, std::exception_ptr failure, const QString& where,
                        std::exception_ptr thrown) {
    if (!thrown) thrown = failure ? failure : std::current_exception();
    refusal_ = Refusal{text, std::move(failure), where + QStringLiteral(": ") + file_, std::move(thrown)};
}

bool RestoreJob::check(const CheckProgress& progress) {
    refusal_.reset();
    stopped_ = false;
    const QString reading = QStringLiteral("reading a copy to restore");
    BackupCheck verdict;
    try {
        copy_.emplace(LoadedCopy::load(file_, password_));
        verdict = copy_->check(progress, work_dir(db_path_));
    } catch (const BackupError& e) {
        refuse(refused(e.text()), nullptr, reading);
    } catch (const DbError& e) {
        refuse(refused(e.reason()), std::current_exception(), reading);
    } catch (const std::bad_alloc&) {
        refuse(refused(QStringLiteral("не хватает памяти, чтобы проверить копию")), std::current_exception(), reading);
    } catch (const Error& e) {
        // A file the system would not read (FileError), or what else the check met: said, not a crash.
        refuse(refused(e.text()), std::current_exception(), reading);
    } catch (const std::exception&) {
        refuse(refused(QStringLiteral("копию не удалось прочитать (подробности в журнале ошибок)")),
               std::current_exception(), reading);
    }
    if (!refusal_ && verdict.stopped) stopped_ = true;
    if (!refusal_ && !verdict.reason.isEmpty())
        refuse(verdict.no_room ? QStringLiteral("Не получилось: ") + verdict.reason : refused(verdict.reason),
               verdict.detail.isEmpty() ? nullptr : std::make_exception_ptr(Error(verdict.detail)),
               QStringLiteral("checking a copy to restore"), std::make_exception_ptr(BackupError(verdict.reason)));
    // A copy refused is as large as the database: freed on this thread, not on the window's.
    if (refusal_ || stopped_) copy_.reset();
    return copy_.has_value();
}

bool RestoreJob::hand_over() {
    try {
        store_.hand_over_for_restore();
        return true;
    } catch (const DbError& e) {
        refuse(QStringLiteral("Не получилось: ") + e.reason(), std::current_exception(), QStringLiteral("restoring a copy"));
        return false;
    }
}

bool RestoreJob::put_back(const PutBackProgress& progress) {
    refusal_.reset();
    if (!copy_) return false;
    const QString where = QStringLiteral("restoring a copy");
    try {
        // As large as the database: freed here, not on the window's thread.
        const LoadedCopy putting = std::move(*copy_);
        copy_.reset();
        result_ = malvek::put_back(db_path_, putting, progress);
        return true;
    } catch (const DbError& e) {
        refuse(QStringLiteral("Не получилось: ") +
                   (e.kind() == DbError::Kind::DiskFull
                        ? QStringLiteral("диск заполнен — освободите место и повторите; база осталась прежней")
                        : e.reason()),
               std::current_exception(), where);
    } catch (const FileError& e) {
        refuse(QStringLiteral("Не получилось: ") + e.text(), std::current_exception(), where);
    }
    return false;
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
    RestoreJob job(store, source);
    job.set_password(password);
    if (job.check() && job.hand_over() && job.put_back()) return job.result();
    if (job.refusal() && job.refusal()->thrown) std::rethrow_exception(job.refusal()->thrown);
    throw BackupError(QStringLiteral("восстановление остановлено"));
}

}  // namespace malvek
