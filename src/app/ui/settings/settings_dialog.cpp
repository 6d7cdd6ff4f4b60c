/*
 * Builds the settings window, checks what was typed and writes it to the store. The constructor
 * takes one snapshot of the settings, and the tab builders create the fields from it; _save later
 * reads those fields directly, so all the tabs it reads must have been built. A save runs the
 * checks that can send the owner back to a field, gathers the values, the works and the mechanics,
 * tests the values' ranges, and only then stores everything in one call. File pickers, prompts and
 * message boxes go through the replaceable seams, opener and asker.
 */
#include "app/ui/settings/settings_dialog.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/outside.h"
#include "app/ui/kit/screen_fit.h"
#include "app/ui/settings/settings_parts.h"

namespace malvek::ui {

// Only Error turns into the fallback; an exception of another type still reaches the caller.
long long whole_setting(const Json& value, long long fallback) {
    try {
        return _next_number_of(value);
    } catch (const Error&) {
        return fallback;
    }
}

namespace {

// Why the values cannot be saved, empty when they can: the store would read a value beyond its
// setting's range as the default at the next start.
QString refusal_of(const Settings& values) {
    // Stops at the first unusable value, so the owner is told of one problem at a time.
    for (const auto& [key, value] : values) {
        if (is_usable_setting(key, value)) continue;
        // Only too many posts get this text. A list of posts refused for another reason is no
        // string either, so it falls through to the general sentence at the end of the loop.
        if (key == QStringLiteral("posts") && value.size() > std::size_t(MAX_POSTS))
            return QStringLiteral("Постов может быть не больше %1 — уберите лишние строки.").arg(MAX_POSTS);
        if (value.is_string())
            return QStringLiteral("Текст «%1» длиннее %2 знаков — сократите его.").arg(setting_title(key)).arg(MAX_TEXT_CHARS);
        return QStringLiteral("Значение «%1» программа принять не может.").arg(setting_title(key));
    }
    // Compared only after each value has passed on its own, since values that are fine singly can
    // still contradict each other.
    if (!settings_at_odds(values).empty()) return QStringLiteral("Конец рабочего дня должен быть позже его начала.");
    return {};
}

}  // namespace

SettingsSeams SettingsSeams::desktop() {
    SettingsSeams out;
    out.open_file = &open_file_name;
    out.existing_dir = &folder_name;
    out.secret = &ask_secret;
    out.show_code = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox box(parent);
        box.setIcon(QMessageBox::NoIcon);
        box.setWindowTitle(title);
        // Shows the text literally, whatever characters it holds, instead of letting the box guess
        // that it is markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        box.setStandardButtons(QMessageBox::Ok);
        // Blocks until the box is closed, so the caller goes on only after the owner has dismissed
        // it.
        box.exec();
    };
    return out;
}

SettingsDialog::SettingsDialog(Storage& storage_, QWidget* parent, Asker* asker_, bool demo_)
    : QDialog(parent),
      storage(storage_),
      start_settings(storage_.settings()),
      demo(demo_),
      seams(SettingsSeams::desktop()) {
    // From here on neither pointer is null, and the methods use both without a check.
    asker = asker_ ? asker_ : &default_asker();
    opener = &default_opener();

    setWindowTitle(QStringLiteral("Настройки"));
    fit_to_screen(this, {900, 680});
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 18, 18, 18);
    v->setSpacing(12);
    v->addWidget(_title(QStringLiteral("Настройки")));

    tabs = new QTabWidget;
    // Seven titles in one row: tighter tabs than the pages' switch, and never scrolled out of sight
    // (the dialog grows instead).
    tabs->setUsesScrollButtons(false);
    tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 8px 9px; font-size: 10pt; letter-spacing: 0px; }"));
    tabs->addTab(_tab_rates(), QStringLiteral("НОРМОЧАС И РАБОТЫ"));
    tabs->addTab(_tab_service(), QStringLiteral("СЕРВИС И БЛАНК"));
    tabs->addTab(_tab_numbers(), QStringLiteral("НОМЕРА, ФАЙЛЫ, СКЛАД"));
    tabs->addTab(_tab_booking(), QStringLiteral("ЗАПИСЬ"));
    tabs->addTab(_tab_masters(), QStringLiteral("МАСТЕРА"));
    // Before the password tab: changing the password re-keys the copies of the folder typed here.
    tabs->addTab(_tab_backup(), QStringLiteral("РЕЗЕРВНЫЕ КОПИИ"));
    tabs->addTab(_tab_security(), QStringLiteral("БЕЗОПАСНОСТЬ"));
    v->addWidget(tabs, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = push_button(QStringLiteral("ОТМЕНА"), [this] { reject(); }, QStringLiteral("Ghost"));
    QPushButton* save = push_button(QStringLiteral("СОХРАНИТЬ НАСТРОЙКИ"), [this] { _save(); }, QStringLiteral("Primary"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    v->addLayout(buttons);
    // Enter in a field presses no button: it would save half-typed settings, drop them, or
    // remove a catalogue row.
    no_auto_default(this);
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::set_restore_hooks(RestoreHooks hooks) { restore_hooks = std::move(hooks); }

// Replaces all the seams at once. Each function should be filled in, because calling an empty
// std::function throws; the restore hooks differ, as RestoreHost tests each before calling it.
void SettingsDialog::set_seams(SettingsSeams given) { seams = std::move(given); }

// A null puts the real opener back, which keeps the pointer usable.
void SettingsDialog::set_opener(DesktopOpener* desktop) { opener = desktop ? desktop : &default_opener(); }

// The checks run left to right and stop at the first that fails. Open cells are committed first so
// that the later checks read their text. _rates_taken comes before _switched_rates_confirmed,
// which turns the rate's text into a number and so needs the unreadable ones refused already.
void SettingsDialog::_save() {
    // What is still being typed in a cell counts as typed, the mechanics' names too.
    if (!_commit_cells() || !_next_number_free() || !_master_names_apart() || !_rates_taken() ||
        !_switched_rates_confirmed())
        return;
    std::vector<CatalogItem> works;
    // A row whose name is blank after trimming is left out, so clearing a name drops that work
    // from the saved catalogue.
    for (int r = 0; r < catalog_table->rowCount(); ++r) {
        const QString name = trim(catalog_table->item(r, 1)->text());
        if (name.isEmpty()) continue;
        works.push_back(CatalogItem{catalog_table->item(r, 0)->text(), name, as_decimal(catalog_table->item(r, 2)->text())});
    }
    const QString out_dir = trim(f_dir->text());

    // One post a line, trimmed, with blank lines skipped: " A ", an empty line and "B" are stored
    // as "A" and "B".
    Json posts = Json::array();
    for (const QString& line : f_posts->toPlainText().split(QLatin1Char('\n'))) {
        const QString post = trim(line);
        if (!post.isEmpty()) posts.push_back(Json(post));
    }
    // An emptied field still stores one post, so the saved list is never empty.
    if (posts.size() == 0) posts.push_back(Json(QStringLiteral("Пост 1")));

    const auto text = [](const QString& t) { return Json(trim(t)); };
    Settings values;
    // Stored as a decimal's text, not as a JSON number, so the spin box's binary double does not
    // get into the store.
    values[QStringLiteral("hour_rate")] = Json(as_decimal(hour_rate->value()).to_string());
    values[QStringLiteral("org_name")] = text(f_name->text());
    values[QStringLiteral("org_subtitle")] = text(f_sub->text());
    values[QStringLiteral("slogan")] = text(f_slogan->toPlainText());
    values[QStringLiteral("phone1")] = text(f_phone1->text());
    values[QStringLiteral("phone2")] = text(f_phone2->text());
    values[QStringLiteral("address")] = text(f_addr->text());
    values[QStringLiteral("master_default")] = text(f_master->text());
    values[QStringLiteral("warranty_default")] = text(f_warranty->text());
    values[QStringLiteral("agreement")] = text(f_agree->toPlainText());
    values[QStringLiteral("logo_path")] = Json(logo_file);
    values[QStringLiteral("next_number")] = Json(f_next->value());
    values[QStringLiteral("number_width")] = Json(f_width->value());
    values[QStringLiteral("default_markup")] = Json(tenths(f_markup->value()).to_string());
    values[QStringLiteral("posts")] = posts;
    values[QStringLiteral("work_start")] = Json(f_wstart->currentText());
    values[QStringLiteral("work_end")] = Json(f_wend->currentText());
    // Takes the number attached to the chosen entry, not the words shown for it.
    values[QStringLiteral("slot_minutes")] = Json(f_slot->currentData().toInt());
    // The default folder is stored as an empty text instead of its path, so the setting names a
    // folder only when the owner chose another one.
    values[QStringLiteral("output_dir")] = Json(out_dir == default_output_dir() ? QString() : out_dir);
    values[QStringLiteral("backup_dir2")] = text(f_backup2->text());

    // The last check before the store is touched; returning here leaves the dialog open with every
    // edit.
    if (const QString refusal = refusal_of(values); !refusal.isEmpty()) {
        asker->warning(this, QStringLiteral("Настройки"), refusal);
        // The number of posts and the working hours are the refusals that bring their tab forward,
        // found through the page that holds f_posts. For the others the message alone names the
        // setting.
        const bool booking = values.at(QStringLiteral("posts")).size() > std::size_t(MAX_POSTS) ||
                             !settings_at_odds(values).empty();
        if (booking) tabs->setCurrentWidget(f_posts->parentWidget());
        return;
    }
    // Rows without a name are collected as well. Named rows have passed _rates_taken by now, so
    // the fallback rate of 0 in _collect_masters does not stand in for a refused one.
    std::vector<Master> masters = _collect_masters();
    // One transaction: a failure stores nothing and leaves the dialog open with every edit.
    storage.save_setup(values, works, masters);
    // Reached only when save_setup has not thrown, which is what lets callers take an accepted
    // dialog as a saved one.
    accept();
}

}  // namespace malvek::ui
