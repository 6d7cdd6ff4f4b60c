#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "app/model/master.h"
#include "app/model/settings.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;
class QTabWidget;
class QUrl;

class SettingsFixture;
class SettingsWindowFixture;

namespace malvek {
class Storage;
}

namespace malvek::ui {

struct Asker;
class CellRefusal;
struct DesktopOpener;

// The dialog's file pickers, its password prompt and the recovery code's box; tests replace them.
struct SettingsSeams {
    // A file to open, or an empty text when cancelled.
    std::function<QString(QWidget*, const QString& title, const QString& dir, const QString& filter)> open_file;
    // An existing folder, or an empty text when cancelled.
    std::function<QString(QWidget*, const QString& title, const QString& dir)> existing_dir;
    // A hidden-input text, or no value when cancelled.
    std::function<std::optional<QString>(QWidget*, const QString& title, const QString& label)> secret;
    // The recovery code's one showing: a box whose text can be selected and copied.
    std::function<void(QWidget*, const QString& title, const QString& text)> show_code;

    // The real dialogs.
    static SettingsSeams desktop();
};

// The owner's one window for everything the program reads from the settings. The tabs start from
// the settings read when it opens and reach the store only through "СОХРАНИТЬ НАСТРОЙКИ"; the
// owner password and the backup commands act at once. Accepted only after a save.
class SettingsDialog : public QDialog {
    Q_OBJECT
    friend class ::SettingsFixture;
    friend class ::SettingsWindowFixture;

public:
    // Without an asker the dialog asks with real message boxes. On the demo database the commands
    // that would write into or from the shared backup folder are off.
    explicit SettingsDialog(Storage& storage, QWidget* parent = nullptr, Asker* asker = nullptr, bool demo = false);
    ~SettingsDialog() override;

    // What a restore asks of the window: the open order written just before the copy replaces
    // the database (it throws when the order cannot be written: nothing is replaced then), and
    // the program started anew once a restore has succeeded and the dialog is closed. Until set,
    // nothing is written and nothing starts anew.
    struct RestoreHooks {
        std::function<void()> save_open_order{};
        std::function<void()> relaunch{};
    };
    void set_restore_hooks(RestoreHooks hooks);
    // The file pickers, the password prompt and the recovery code's box; real ones until set.
    void set_seams(SettingsSeams seams);
    // Opening the backup folder with the desktop's program; real until set.
    void set_opener(DesktopOpener* desktop);

private:
    Storage& storage;
    const Settings start_settings;  // what the tabs start from
    bool demo = false;
    Asker* asker = nullptr;
    DesktopOpener* opener = nullptr;
    SettingsSeams seams;
    RestoreHooks restore_hooks;
    QTabWidget* tabs = nullptr;

    // Hour rate and works catalogue (settings_rates.cpp).
    QDoubleSpinBox* hour_rate = nullptr;
    QLineEdit* catalog_search = nullptr;
    QTableWidget* catalog_table = nullptr;
    QWidget* _tab_rates();
    int _add_catalog_row(const QString& category, const QString& name, const Decimal& hours);
    void _new_catalog_row();
    void _remove_catalog_row();
    void _catalog_changed(QTableWidgetItem* item);
    void _update_prices(std::optional<int> only_row = std::nullopt);
    void _filter_catalog(const QString& text);
    // The catalogue's and the mechanics' cells still open for typing stored before the save
    // reads them; false when the catalogue refused a figure, there or in the click that runs the
    // save, which is then shown.
    bool _commit_cells();
    CellRefusal* catalog_refusal = nullptr;  // why a catalogue cell's text was refused, until it is shown
    void _show_catalog_refusal(const QString& text);

    // Workshop and printed form (settings_service.cpp).
    QLineEdit* f_name = nullptr;
    QLineEdit* f_sub = nullptr;
    QPlainTextEdit* f_slogan = nullptr;
    QLineEdit* f_phone1 = nullptr;
    QLineEdit* f_phone2 = nullptr;
    QLineEdit* f_addr = nullptr;
    QLineEdit* f_master = nullptr;
    QLineEdit* f_warranty = nullptr;
    QPlainTextEdit* f_agree = nullptr;
    QString logo_file;
    QLabel* logo_preview = nullptr;
    QWidget* _tab_service();
    void _agreement_template(const QString& kind);
    void _pick_logo();
    void _set_logo(const QString& path);

    // Numbers, files, stock and booking (settings_numbers.cpp).
    QSpinBox* f_next = nullptr;
    QSpinBox* f_width = nullptr;
    QLineEdit* f_dir = nullptr;
    QDoubleSpinBox* f_markup = nullptr;
    QPlainTextEdit* f_posts = nullptr;
    QComboBox* f_wstart = nullptr;
    QComboBox* f_wend = nullptr;
    QComboBox* f_slot = nullptr;
    QWidget* _tab_numbers();
    // A next number that an order holds is refused before anything is saved, and the field shown;
    // false then.
    bool _next_number_free();
    void _pick_dir();
    QWidget* _tab_booking();

    // Mechanics (settings_masters.cpp).
    QTableWidget* masters_table = nullptr;
    std::vector<std::optional<long long>> master_ids;  // a row's mechanic, none for a new row
    QWidget* _tab_masters();
    void _add_master_row(const Master& m);
    std::vector<Master> _collect_masters() const;
    // A named mechanic's rate that is no rate of his way of paying (no number, below 0, past
    // kopecks or hundredths, above its range) is refused in words and its field shown; false then.
    bool _rates_taken();
    // A mechanic whose way of paying was switched and whose rate was left at 0 is asked about
    // before the save; false when the owner goes back to type it.
    bool _switched_rates_confirmed();
    // Two working mechanics sharing a name, now or before, are refused before anything is saved,
    // and the row to rename is shown; false then.
    bool _master_names_apart();

    // Backups (settings_backup.cpp).
    QLineEdit* f_backup2 = nullptr;
    QLabel* backup_info = nullptr;
    QPushButton* b_backup_now = nullptr;
    QPushButton* b_restore = nullptr;
    QWidget* _tab_backup();
    void _show_backups();
    void _pick_backup_dir();
    void _backup_now();
    void _open_backups();
    // Asks for the copy, and has RestoreJob restore it with the dialog as its host.
    void _restore();
    class RestoreHost;

    // Owner password (settings_security.cpp).
    QLabel* sec_state = nullptr;
    QLabel* lbl_old = nullptr;
    QLineEdit* f_pw_old = nullptr;
    QLineEdit* f_pw_new = nullptr;
    QLineEdit* f_pw_rep = nullptr;
    QPushButton* b_pw_set = nullptr;
    QPushButton* b_pw_del = nullptr;
    QWidget* _tab_security();
    void _show_security();
    // Whether the current-password field holds the password or the recovery code.
    bool _owner_typed() const;
    void _set_password();
    void _remove_password();

    // Writes the first five tabs and the second backup folder, then accepts.
    void _save();
};

// A setting read as a whole number: an integer, a fraction cut toward zero or the text of an
// integer; anything else (a hand-edited or damaged row) gives the fallback instead of failing.
long long whole_setting(const Json& value, long long fallback);

}  // namespace malvek::ui
