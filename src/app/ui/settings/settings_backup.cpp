// The settings dialog's backups tab: the second folder, the main folder's copies, a copy made
// now, and restoring a copy into the open database.
#include "app/ui/settings/settings_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include "app/backup/backup.h"
#include "app/backup/daily_copy.h"
#include "app/backup/restore_job.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/outside.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/error_hook.h"
#include "app/ui/settings/settings_parts.h"

namespace malvek::ui {

namespace {

// The demo shares the workshop's backup folder: its copies would stand in for the real ones.
const QString DEMO_OFF = QStringLiteral(
    "В демо-базе недоступно: копии демо-базы легли бы в одну папку с копиями вашей настоящей базы.");

}  // namespace

// Builds the page and fills f_backup2, backup_info, b_backup_now and b_restore, which the other
// methods of this tab use without a null check, so it has to run first. The page is returned
// without a parent; the constructor's addTab gives it one.
QWidget* SettingsDialog::_tab_backup() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setContentsMargins(14, 14, 14, 14);
    form->setVerticalSpacing(12);
    form->addRow(hint_label(QStringLiteral("Копия базы делается сама: при запуске (раз в день) и при выходе из программы. "
                                      "Хранятся последние ") +
                       QString::number(KEEP) +
                       QStringLiteral(" копий. Чтобы пережить поломку компьютера, укажите вторую папку — на флешке "
                                      "или в папке Яндекс Диска.")));

    // The field starts from the stored folder. What is typed here reaches the store only through
    // _save, but _backup_now uses the text as it stands, saved or not.
    f_backup2 = new QLineEdit(setting_text(start_settings, QStringLiteral("backup_dir2")));
    f_backup2->setPlaceholderText(QStringLiteral("не задана"));
    form->addRow(QStringLiteral("Вторая папка для копий"), folder_row(f_backup2, [this] { _pick_backup_dir(); }));

    backup_info = hint_label(QString());
    // The label shows a folder's path. Left to detect the format itself, QLabel could take a path
    // with tag-like characters for markup; plain text also keeps the line break that _show_backups
    // puts in.
    backup_info->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("Основная папка"), backup_info);

    auto* commands = new QHBoxLayout;
    commands->setSpacing(8);
    // These two buttons are kept as members because the demo switches them off and _restore
    // switches its own off and on. The button that opens the folder stays on in the demo, so
    // nothing keeps it.
    b_backup_now = push_button(QStringLiteral("СДЕЛАТЬ КОПИЮ СЕЙЧАС"), [this] { _backup_now(); });
    b_restore = push_button(QStringLiteral("ВОССТАНОВИТЬ ИЗ КОПИИ…"), [this] { _restore(); }, QStringLiteral("Ghost"));
    commands->addWidget(b_backup_now);
    commands->addWidget(push_button(QStringLiteral("ОТКРЫТЬ ПАПКУ С КОПИЯМИ"), [this] { _open_backups(); },
                             QStringLiteral("Ghost")));
    commands->addWidget(b_restore);
    commands->addStretch(1);
    form->addRow(commands);
    if (demo) {
        for (QPushButton* b : {b_backup_now, b_restore}) {
            b->setEnabled(false);
            b->setToolTip(DEMO_OFF);
        }
        // A disabled button shows no tool tip, so the reason stands on the page as well.
        form->addRow(hint_label(DEMO_OFF));
    }

    // Needs backup_info, so it cannot move above the row that creates the label.
    _show_backups();
    return page;
}

// Reads the folder anew on each call, so it is called again after a copy has been made and not
// only when the page is built.
void SettingsDialog::_show_backups() {
    const QString folder = backup_dir(storage.path);
    const QStringList copies = list_backups(folder);
    QString last = QStringLiteral("копий пока нет");
    // The first of the list is shown as the latest, so this relies on list_backups putting the
    // newest first. The file's last suffix and the first five characters of its name are cut off:
    // "12345rest.db" is shown as "rest".
    if (!copies.isEmpty())
        last = QStringLiteral("последняя: ") + QFileInfo(copies.front()).completeBaseName().mid(5) +
               QStringLiteral(", всего ") + QString::number(copies.size());
    backup_info->setText(QDir::toNativeSeparators(folder) + QLatin1Char('\n') + last);
}

// The picker opens at the folder already typed, or at the home folder when the field is empty.
// Cancelling gives an empty text and leaves the field as it was; a chosen folder only fills the
// field.
void SettingsDialog::_pick_backup_dir() {
    const QString start = f_backup2->text().isEmpty() ? QDir::homePath() : f_backup2->text();
    const QString dir = seams.existing_dir(this, QStringLiteral("Вторая папка для копий"), start);
    if (!dir.isEmpty()) f_backup2->setText(dir);
}

// The result is told in one box: damage alone if there is some, otherwise the copies written, the
// failures and the clock warning together.
void SettingsDialog::_backup_now() {
    if (demo) return;
    // A file put in the database's place is not the workshop's: no copy is made of it (told as any write).
    storage.check_own_file();
    // The worker is given values: the store's connection and the dialog's fields stay on this thread.
    // The box has no ОТМЕНА, so what the worker made is there.
    const DailyCopy::Outcome made = *run_with_progress(
        this, QStringLiteral("Резервная копия"), QStringLiteral("Копия базы сохраняется…"), false,
        [db_path = storage.path, second_dir = f_backup2->text(), crypto = storage.backup_crypto()](const ProgressReporter&) {
            return DailyCopy::make_on_this_thread(DailyCopy::When::Always, db_path, second_dir, crypto);
        });
    const BackupResult& result = made.result;
    // Done before any box opens, and on the damage path too, so the tab behind the message already
    // shows what the folder holds now.
    _show_backups();
    // Damage outranks the rest: the method returns here, and the lists of written files and
    // failures below are not put together. The damage is logged while the arguments are worked
    // out, so before the box opens.
    if (!result.damaged.isEmpty()) {
        asker->warning(this, DAMAGED_TITLE, damaged_copy_text(storage.path, result, made.last_good, log_copy_damage(result)));
        return;
    }
    QStringList lines;
    if (!result.written.isEmpty()) {
        lines << QStringLiteral("Копия сохранена:");
        for (const QString& p : result.written) lines << QDir::toNativeSeparators(p);
    }
    // A copy may reach one folder and fail in the other, so both parts can appear. One file
    // written and one failure give the heading, the path, an empty line, the failure heading and
    // the reasons.
    if (!result.failures.empty()) {
        log_copy_failures(result, QStringLiteral("a copy asked for in the settings"));
        if (!lines.isEmpty()) lines << QString();
        lines << QStringLiteral("Не удалось сохранить копию:") << backup_failures_text(result);
    }
    // Covers a result with neither files nor failures. It must stay ahead of the clock text, which
    // would make the list non-empty and hide that no copy was made.
    if (lines.isEmpty()) lines << QStringLiteral("Не удалось сохранить копию.");
    if (result.clock_behind) lines << QString() << clock_behind_text(*result.clock_behind);
    // A copy that was saved while the clock is behind is still told as a warning.
    if (result.ok() && !result.clock_behind)
        asker->information(this, QStringLiteral("Резервная копия"), lines.join(QLatin1Char('\n')));
    else
        asker->warning(this, QStringLiteral("Резервная копия"), lines.join(QLatin1Char('\n')));
}

void SettingsDialog::_open_backups() {
    const QString folder = backup_dir(storage.path);
    // mkpath also creates missing parents and succeeds when the folder is already there, so the
    // button works before the first copy exists.
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Не удалось создать папку «%1»").arg(QDir::toNativeSeparators(folder)));
    // fromLocalFile escapes the path; a "#" or "%" in a folder's name would otherwise be read as
    // part of the URL's syntax.
    opener->open(QUrl::fromLocalFile(folder));
}

// The dialog's side of a restore: it asks, shows, saves the open order through the window and
// has it relaunch the program; the job decides when.
class SettingsDialog::RestoreHost : public RestoreJob::Host {
public:
    // Keeps only a reference. _restore creates the host on its own stack, so the dialog must
    // outlive that call.
    explicit RestoreHost(SettingsDialog& dialog) : d_(dialog) {}

    std::optional<QString> ask_password() override {
        return d_.seams.secret(
            &d_, QStringLiteral("Зашифрованная копия"),
            QStringLiteral("Копия зашифрована. Введите пароль владельца — тот, что был задан, когда копию сделали "
                           "(после смены пароля копии во второй папке перешифровываются новым):"));
    }

    bool ask_to_replace(const QString& file) override {
        return d_.asker->question(&d_, TITLE,
                                  QStringLiteral("Заменить текущую базу копией\n") + file +
                                      QStringLiteral("?\n\nВсё, что внесено после этой копии, пропадёт из программы. "
                                                     "Текущая база перед заменой сохранится в папку копий (файл "
                                                     "before-restore-…). Программа перезапустится."));
    }

    // Without a hook there is nothing to write and the answer is true. Every exception from the
    // hook ends here as false, after the owner has been told that the database is unchanged.
    bool save_open_order() override {
        if (!d_.restore_hooks.save_open_order) return true;
        try {
            d_.restore_hooks.save_open_order();
            return true;
        } catch (...) {
            // Logged first, because the message below includes the line made from this log. Both
            // calls of current_exception have to stay inside the handler; outside it they would
            // give null.
            const QString log = log_error(std::current_exception(), QStringLiteral("saving the open order before a restore"));
            d_.asker->warning(&d_, TITLE,
                              QStringLiteral("Восстановление не сделано: открытый наряд не удалось сохранить (%1). "
                                             "База осталась прежней, наряд — в окне.")
                                      .arg(user_reason(std::current_exception())) +
                                  details_line(log));
            return false;
        }
    }

    bool run_step(const QString& text, bool can_stop, std::function<void(const CheckProgress&)> step) override {
        return run_with_progress(&d_, TITLE, text, can_stop,
                                 [step = std::move(step)](const ProgressReporter& report_progress) { step(report_progress); });
    }

    void refused(const RestoreJob::Refusal& refusal) override {
        // A refusal that no exception caused has a null failure and is shown without being logged.
        if (refusal.failure) log_error(refusal.failure, refusal.where);
        d_.asker->warning(&d_, TITLE, refusal.text);
    }

    bool tell(const QString& text) override {
        d_.asker->information(&d_, TITLE, text);
        return true;
    }

    void record(std::exception_ptr failure, const QString& where) override { log_error(failure, where); }

    // Closed as cancelled first, so that the other tabs' edits are not saved.
    void relaunch() override {
        d_.reject();
        if (d_.restore_hooks.relaunch) d_.restore_hooks.relaunch();
    }

private:
    inline static const QString TITLE = QStringLiteral("Восстановление");
    SettingsDialog& d_;
};

void SettingsDialog::_restore() {
    // One at a time: the button is off until this one has ended (and the job refuses a second).
    if (demo || !b_restore->isEnabled()) return;
    b_restore->setEnabled(false);
    // The destructor switches the button on again on each way out: a cancelled picker, a finished
    // run or an exception. It is declared before the host, so the host is gone by the time the
    // button comes back.
    const struct Ended {
        QPushButton* b;
        ~Ended() { b->setEnabled(true); }
    } ended{b_restore};
    // The picker only starts in the main folder. The owner may go elsewhere, for instance to the
    // second folder, and pick a copy there.
    const QString file = seams.open_file(this, QStringLiteral("Копия базы"), backup_dir(storage.path),
                                         QStringLiteral("Копия базы (*.db *.mbak)"));
    if (file.isEmpty()) return;
    RestoreHost host(*this);
    RestoreJob(storage, file).run(host);
}

}  // namespace malvek::ui
