/*
 * Drives a SettingsDialog with scripted replies in place of everything that would wait for a user.
 * A test fills the queues and the asker's answers, calls open() to build the dialog, acts through
 * the accessors, and then checks the store, the recorded lists or rows(). The accessors
 * dereference the current dialog, so open() has to come first. The store belongs to the fixture
 * and not to the dialog, so a second open() shows what an earlier dialog saved.
 */
#pragma once

// The settings dialog over a real store in a temporary folder, its questions answered from a
// script and its file pickers, password prompt and code box replaced.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>

#include <deque>
#include <memory>

#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/settings/settings_dialog.h"
#include "app/ui/kit/error_hook.h"
#include "support/outside_fns.h"
#include "support/storage_probe.h"

namespace settings_test {

using namespace malvek;
using namespace malvek::ui;

// Messages are recorded as "title|text", so one string comparison checks both parts.
struct ScriptedAsker : Asker {
    std::deque<bool> answers;  // No once the script is used up
    QStringList warnings, infos, questions;
    std::optional<QString> owner_answer;  // the owner prompt: cancelled while none
    // Unlike answers, this reply is not used up: the same password is given at each prompt until
    // the test changes it.
    std::optional<QString> owner_password(QWidget*) override { return owner_answer; }
    void warning(QWidget*, const QString& t, const QString& x) override { warnings << t + QLatin1Char('|') + x; }
    void information(QWidget*, const QString& t, const QString& x) override { infos << t + QLatin1Char('|') + x; }
    bool question(QWidget*, const QString& t, const QString& x) override {
        // Recorded before the script is consulted, so a question that runs past the script still
        // counts. With answers = {true}, the first question gets Yes and the second gets No, and
        // both appear in questions.
        questions << t + QLatin1Char('|') + x;
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace settings_test

class SettingsFixture {
public:
    // Members are destroyed in reverse order: the dialog goes before the asker and the store it
    // refers to, and the store before the folder holding its file.
    QTemporaryDir dir;
    std::unique_ptr<malvek::Storage> s;
    settings_test::ScriptedAsker asker;
    std::unique_ptr<malvek::ui::SettingsDialog> d;
    std::deque<QString> files, dirs;             // what the pickers return; cancelled when none is left
    std::deque<QString> secrets;                 // the encrypted copy's password prompt; cancelled when empty
    QStringList codes;                           // texts of the recovery code box
    std::vector<QUrl> urls;
    // Collects the addresses in urls, so a test can check what would have been opened.
    malvek::test::OpenerFn opener{[this](const QUrl& u) { urls.push_back(u); }};
    // Counts of the two restore hooks: the step before the database is replaced, and the relaunch
    // after it. The first stays at 0 if a test installs its own hook through
    // set_save_open_order().
    int restored_before = 0, restored_after = 0;

    // What the dialog records in errors.log stays in the fixture's folder.
    SettingsFixture() {
        s = std::make_unique<malvek::Storage>(dir.filePath(QStringLiteral("data.db")));
        malvek::ui::set_error_log_dir([this] { return dir.path(); });
    }
    // The hook is set through a free function and captures this, so it is cleared here; left in
    // place, it would refer to a destroyed fixture.
    ~SettingsFixture() { malvek::ui::set_error_log_dir(nullptr); }

    // May be called repeatedly. The new dialog is constructed while the old one still exists, and
    // the assignment then destroys the old one. Seams, opener and hooks belong to a dialog, so
    // they are installed again each time.
    malvek::ui::SettingsDialog& open(bool demo = false) {
        d = std::make_unique<malvek::ui::SettingsDialog>(*s, nullptr, &asker, demo);
        // Takes the replies in order, with an empty string meaning a cancelled picker. With files
        // = {a, b}, the first call gives a, the second b and the third an empty string. The front
        // is copied before pop_front(), which would leave a reference dangling.
        auto pop = [](std::deque<QString>& q) {
            if (q.empty()) return QString();
            QString v = q.front();
            q.pop_front();
            return v;
        };
        malvek::ui::SettingsSeams seams;
        seams.open_file = [this, pop](QWidget*, const QString&, const QString&, const QString&) { return pop(files); };
        seams.existing_dir = [this, pop](QWidget*, const QString&, const QString&) { return pop(dirs); };
        seams.secret = [this, pop](QWidget*, const QString&, const QString&) -> std::optional<QString> {
            // Checked here because pop() would turn an exhausted queue into an empty string, which
            // this prompt treats as an entered value and not as a cancel. A test can therefore
            // queue an empty password on purpose.
            if (secrets.empty()) return std::nullopt;
            return pop(secrets);
        };
        // The whole text is kept. last_code() takes the third line of the newest one, so it needs
        // at least one code box to have been shown.
        seams.show_code = [this](QWidget*, const QString&, const QString& text) { codes << text; };
        d->set_seams(std::move(seams));
        d->set_opener(&opener);
        // The default hook only counts. A test that wants its own must set it after open(), which
        // would otherwise overwrite it.
        set_save_open_order([this] { ++restored_before; });
        return *d;
    }
    // What the window does just before a restore replaces the database; the relaunch is counted.
    void set_save_open_order(std::function<void()> save) {
        // Both hooks are handed over together, so the relaunch counter is supplied again whenever
        // the first hook is replaced.
        d->set_restore_hooks({.save_open_order = std::move(save), .relaunch = [this] { ++restored_after; }});
    }
    // The recovery code out of the last code box's text.
    QString last_code() const { return codes.back().section(QLatin1Char('\n'), 2, 2); }

    // The dialog's parts, by their own names.
    QTabWidget* tabs() const { return d->tabs; }
    QDoubleSpinBox* hour_rate() const { return d->hour_rate; }
    QLineEdit* catalog_search() const { return d->catalog_search; }
    QTableWidget* catalog_table() const { return d->catalog_table; }
    void new_catalog_row() { d->_new_catalog_row(); }
    void remove_catalog_row() { d->_remove_catalog_row(); }
    QLineEdit* f_name() const { return d->f_name; }
    QLineEdit* f_sub() const { return d->f_sub; }
    QPlainTextEdit* f_slogan() const { return d->f_slogan; }
    QLineEdit* f_addr() const { return d->f_addr; }
    QPlainTextEdit* f_agree() const { return d->f_agree; }
    const QString& logo_file() const { return d->logo_file; }
    QLabel* logo_preview() const { return d->logo_preview; }
    void agreement_template(const QString& kind) { d->_agreement_template(kind); }
    void pick_logo() { d->_pick_logo(); }
    void set_logo(const QString& p) { d->_set_logo(p); }
    QSpinBox* f_next() const { return d->f_next; }
    QSpinBox* f_width() const { return d->f_width; }
    QLineEdit* f_dir() const { return d->f_dir; }
    QDoubleSpinBox* f_markup() const { return d->f_markup; }
    QPlainTextEdit* f_posts() const { return d->f_posts; }
    QComboBox* f_wstart() const { return d->f_wstart; }
    QComboBox* f_wend() const { return d->f_wend; }
    QComboBox* f_slot() const { return d->f_slot; }
    QTableWidget* masters_table() const { return d->masters_table; }
    void add_master_row(const malvek::Master& m) { d->_add_master_row(m); }
    QLineEdit* f_backup2() const { return d->f_backup2; }
    QLabel* backup_info() const { return d->backup_info; }
    QPushButton* b_backup_now() const { return d->b_backup_now; }
    QPushButton* b_restore() const { return d->b_restore; }
    void backup_now() { d->_backup_now(); }
    void open_backups() { d->_open_backups(); }
    void restore() { d->_restore(); }
    QLabel* sec_state() const { return d->sec_state; }
    QLineEdit* f_pw_old() const { return d->f_pw_old; }
    QLineEdit* f_pw_new() const { return d->f_pw_new; }
    QLineEdit* f_pw_rep() const { return d->f_pw_rep; }
    QPushButton* b_pw_set() const { return d->b_pw_set; }
    QPushButton* b_pw_del() const { return d->b_pw_del; }
    QLabel* lbl_old() const { return d->lbl_old; }
    void set_password() { d->_set_password(); }
    void remove_password() { d->_remove_password(); }
    void save() { d->_save(); }
    // Fills the new password and its repetition alike, then submits. The old password field is
    // left as it is, so a test that needs it fills it beforehand.
    void set_password_to(const QString& pw) {
        f_pw_new()->setText(pw);
        f_pw_rep()->setText(pw);
        set_password();
    }
    // The stored rows of the settings table, service rows included.
    std::map<QString, QString> rows() const {
        std::map<QString, QString> out;
        // Reads the table directly and not through the store's settings calls, so tests see the
        // exact stored text.
        auto st = raw(*s).prepare("SELECT key, value FROM settings");
        while (st.step()) out[st.text(0)] = st.text(1);
        return out;
    }
};
