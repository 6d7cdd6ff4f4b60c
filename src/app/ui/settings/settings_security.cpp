// The settings dialog's owner password tab: set, change and remove the password; each acts at once.
#include "app/ui/settings/settings_dialog.h"

#include <QFormLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/backup/backup.h"
#include "app/base/text.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/settings/settings_parts.h"

namespace malvek::ui {

// The buttons act on the storage at once, and each successful change ends in _show_security, which
// brings the tab in line with the new state.
QWidget* SettingsDialog::_tab_security() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setContentsMargins(14, 14, 14, 14);
    form->setVerticalSpacing(10);
    form->addRow(hint_label(QStringLiteral(
        "Пароль владельца необязателен. Если он задан, программа открывается в режиме сотрудника: скрыты «Отчёты», "
        "закрыты «Настройки», удаление нарядов и позиций склада. Владелец нажимает «Войти как владелец» в шапке и "
        "вводит пароль. С паролем копии во второй папке (флешка, Яндекс Диск) шифруются — потерянная флешка без "
        "пароля бесполезна. Пароль меняется сразу, кнопка «Сохранить настройки» для этого не нужна.")));

    sec_state = _label(QString(), QStringLiteral("DocTitle"));
    form->addRow(QStringLiteral("Пароль владельца"), sec_state);
    f_pw_old = new QLineEdit;
    f_pw_new = new QLineEdit;
    f_pw_rep = new QLineEdit;
    for (QLineEdit* e : {f_pw_old, f_pw_new, f_pw_rep}) e->setEchoMode(QLineEdit::Password);
    f_pw_new->setPlaceholderText(QStringLiteral("не короче 8 знаков"));
    // The label is kept in a member because it has to be hidden together with its field; hiding
    // the field alone would leave the caption standing in the form.
    lbl_old = new QLabel(QStringLiteral("Текущий пароль"));
    form->addRow(lbl_old, f_pw_old);
    form->addRow(QStringLiteral("Новый пароль"), f_pw_new);
    form->addRow(QStringLiteral("Повторите"), f_pw_rep);

    auto* buttons = new QHBoxLayout;
    b_pw_set = push_button(QStringLiteral("ЗАДАТЬ ПАРОЛЬ"), [this] { _set_password(); }, QStringLiteral("Primary"));
    b_pw_del = push_button(QStringLiteral("УБРАТЬ ПАРОЛЬ"), [this] { _remove_password(); }, QStringLiteral("Ghost"));
    buttons->addWidget(b_pw_set);
    buttons->addWidget(b_pw_del);
    buttons->addStretch(1);
    form->addRow(buttons);
    form->addRow(hint_label(QStringLiteral(
        "Совет: базу на самом компьютере защищает пароль на вход в Windows и шифрование диска BitLocker (есть в "
        "Windows Pro). Программа хранит данные только на этом ПК и в выбранных вами папках копий, в интернет ничего "
        "не отправляет.")));
    // Has to come after all the widgets above are made, since it touches the state label, the
    // fields and both buttons.
    _show_security();
    return page;
}

// Asks the storage whether a password is set and shows the tab to match: without one there is
// nothing to confirm or remove, so the current password and the remove button are hidden. It also
// empties all three fields, so that no typed password stays in the dialog after a change.
void SettingsDialog::_show_security() {
    const bool set = storage.owner_password_set();
    sec_state->setText(set ? QStringLiteral("ЗАДАН") : QStringLiteral("НЕ ЗАДАН"));
    lbl_old->setVisible(set);
    f_pw_old->setVisible(set);
    b_pw_set->setText(set ? QStringLiteral("СМЕНИТЬ ПАРОЛЬ") : QStringLiteral("ЗАДАТЬ ПАРОЛЬ"));
    b_pw_del->setVisible(set);
    for (QLineEdit* e : {f_pw_old, f_pw_new, f_pw_rep}) e->clear();
}

// The wait cursor lasts just for the check: its destructor restores the normal one on return,
// before the caller shows any warning.
bool SettingsDialog::_owner_typed() const {
    WaitCursor wait;
    return storage.check_owner(f_pw_old->text());
}

// Serves both the first password and a change of it. The checks run in order, current password,
// length, repetition, and each failure returns before anything is stored, with the typed text left
// in the fields.
void SettingsDialog::_set_password() {
    const QString title = QStringLiteral("Пароль");
    // Only an existing password has to be confirmed; for the first one the current password field
    // is hidden and is not read.
    if (storage.owner_password_set()) {
        if (!_owner_typed()) {
            asker->warning(this, title, QStringLiteral("Текущий пароль неверный."));
            return;
        }
    }
    const QString fresh = f_pw_new->text();
    // Counts code points, not QString units: seven emoji of two units each have a size() of 14 but
    // count as 7 and are refused.
    if (code_points(fresh) < 8) {
        asker->warning(this, title, QStringLiteral("Пароль — не короче 8 знаков."));
        return;
    }
    if (f_pw_rep->text() != fresh) {
        asker->warning(this, title, QStringLiteral("Пароли не совпадают."));
        return;
    }
    // Should one of the calls below throw, the destructor still brings the normal cursor back.
    WaitCursor wait;
    // The recovery code comes back only from this call, so it is kept in a local variable until it
    // is shown at the end.
    const QString code = storage.set_owner_password(fresh);
    // Comes after the password is set, so that backup_crypto() is asked for in the new state. The
    // folder is the one now in the dialog's field, which may differ from the saved setting.
    rewrap_folder(f_backup2->text(), storage.backup_crypto());
    _show_security();
    // The code is shown in a dialog that waits for the user, so the wait cursor must be gone
    // first; the destructor then does nothing more, as done() has cleared its flag.
    wait.done();
    seams.show_code(this, QStringLiteral("Пароль владельца задан"),
                    QStringLiteral("Код восстановления:\n\n") + code +
                        QStringLiteral("\n\nЗапишите его и храните отдельно от компьютера. Если забудете пароль, "
                                       "кодом можно войти как владелец и задать новый пароль. Код показывается один "
                                       "раз."));
}

// The password is checked before the question is asked, so a wrong one never gets as far as the
// confirmation. Answering no leaves everything as it was, the typed password included.
void SettingsDialog::_remove_password() {
    const QString title = QStringLiteral("Пароль");
    if (!_owner_typed()) {
        asker->warning(this, title, QStringLiteral("Введите текущий пароль (или код восстановления)."));
        return;
    }
    if (!asker->question(this, QStringLiteral("Убрать пароль"),
                         QStringLiteral("Убрать пароль владельца? Отчёты и настройки станут доступны всем, новые "
                                        "копии во второй папке перестанут шифроваться.")))
        return;
    // Copies already in the second folder are not rewritten here, in keeping with the question,
    // which speaks of new copies only.
    storage.remove_owner_password();
    _show_security();
}

}  // namespace malvek::ui
