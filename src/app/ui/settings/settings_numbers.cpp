// The settings dialog's numbers, files and stock tab, and its booking tab.
#include "app/ui/settings/settings_dialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

#include "app/base/errors.h"
#include "app/booking/booking.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/settings/settings_parts.h"

namespace malvek::ui {

namespace {

// The layout is made with the page as its parent, so the page owns it, and each field added to it
// later becomes a child of the page. _next_number_free counts on that.
QFormLayout* form_page(QWidget* page) {
    auto* form = new QFormLayout(page);
    form->setContentsMargins(14, 14, 14, 14);
    form->setVerticalSpacing(12);
    return form;
}

// Clamps in long long and narrows to int only afterwards, so that a huge stored number ends at the
// limit instead of wrapping round: 5000000000 with hi at 9999999 gives 9999999.
int clamped(long long v, int lo, int hi) { return int(std::clamp<long long>(v, lo, hi)); }

}  // namespace

QWidget* SettingsDialog::_tab_numbers() {
    auto* page = new QWidget;
    QFormLayout* form = form_page(page);

    f_next = new QSpinBox;
    f_next->setRange(1, 9999999);
    // The number the next order will get, past the numbers orders hold; a counter that is no whole
    // number (an older or hand-edited database) shows the default, so that a valid one can be saved
    // over it; numbers used up show where the counter stands.
    long long next = whole_setting(start_settings.at(QStringLiteral("next_number")), 1);
    // When peek_next_number throws, the assignment does not happen and next keeps the value read
    // from the settings above.
    try {
        next = storage.peek_next_number();
    } catch (const UserError&) {
    }
    f_next->setValue(clamped(next, 1, 9999999));
    f_width = new QSpinBox;
    f_width->setRange(1, 8);
    // A setting that is not a whole number falls back to 4 digits; a stored 12 shows as 8, the
    // most the box takes.
    f_width->setValue(clamped(whole_setting(start_settings.at(QStringLiteral("number_width")), 4), 1, 8));

    f_dir = new QLineEdit(output_dir(start_settings));

    form->addRow(QStringLiteral("Номер следующего наряда"), f_next);
    form->addRow(QStringLiteral("Цифр в номере (4 → 0007)"), f_width);
    form->addRow(QStringLiteral("Папка для Excel и PDF"), folder_row(f_dir, [this] { _pick_dir(); }));

    f_markup = new QDoubleSpinBox;
    f_markup->setRange(0, 10000);
    f_markup->setDecimals(1);
    f_markup->setSuffix(QStringLiteral(" %"));
    // The range has to be set before the value: a spin box cuts what it is given to its current
    // limits, and Qt's default upper limit of 99.99 would turn a markup of 150 into 99.99.
    f_markup->setValue(setting_number(as_decimal(start_settings.at(QStringLiteral("default_markup")))).to_double());
    form->addRow(QStringLiteral("Наценка на запчасти по умолчанию"), f_markup);

    form->addRow(hint_label(QStringLiteral(
        "Наценка подставляется в новую позицию склада и при первом приходе, если у позиции ещё нет цены продажи.")));
    // Shown as plain text below, because a path may hold characters such as & or < that a label
    // could otherwise take for markup.
    QLabel* where = hint_label(QStringLiteral("База программы: ") + storage.path);
    where->setTextFormat(Qt::PlainText);
    form->addRow(where);
    return page;
}

// Gives true when number_taken has nothing to say about the typed number. Otherwise it shows that
// text as a warning and brings the user back to the field with the number selected, so that typing
// replaces it.
bool SettingsDialog::_next_number_free() {
    const QString taken = storage.number_taken(f_next->value());
    if (taken.isEmpty()) return true;
    asker->warning(this, QStringLiteral("Номер следующего наряда"), taken);
    // parentWidget() is the tab's page only while the spin box sits directly in the page's form.
    // Put inside a container of its own, as f_dir is, it would hand setCurrentWidget a widget that
    // is not a tab.
    tabs->setCurrentWidget(f_next->parentWidget());
    f_next->setFocus();
    f_next->selectAll();
    return false;
}

void SettingsDialog::_pick_dir() {
    const QString dir = seams.existing_dir(this, QStringLiteral("Папка для нарядов"), f_dir->text());
    // An empty answer leaves the field as it was. A chosen folder goes only into the field;
    // nothing is stored here.
    if (!dir.isEmpty()) f_dir->setText(dir);
}

QWidget* SettingsDialog::_tab_booking() {
    auto* page = new QWidget;
    QFormLayout* form = form_page(page);

    f_posts = new QPlainTextEdit;
    const Json& posts = start_settings.at(QStringLiteral("posts"));
    QStringList names;
    // An entry that is not a string is shown as its JSON text and not dropped, so a 3 in the list
    // becomes the line "3". A setting that is no array, or an empty one, leaves names empty, and
    // the field then starts with one post.
    if (posts.is_array())
        for (const Json& p : posts.items()) names << (p.is_string() ? p.to_string() : json_dumps(p));
    f_posts->setPlainText(names.isEmpty() ? QStringLiteral("Пост 1") : names.join(QLatin1Char('\n')));
    f_posts->setFixedHeight(110);
    f_posts->setPlaceholderText(QStringLiteral("Пост 1\nПост 2\nРазвал"));

    QStringList times;
    // Minutes since midnight in half-hour steps: 300 is five in the morning, and the last one,
    // 1410, is half past eleven at night.
    for (int m = 300; m < 1440; m += 30) times << hhmm(m);
    // Holds times by reference, so it can be used only inside this method.
    const auto time_combo = [this, &times](const char* key, int fallback, bool midnight) {
        auto* c = new QComboBox;
        c->addItems(times);
        if (midnight) c->addItem(QStringLiteral("24:00"));
        // The setting is parsed and formatted again so that it is compared in the same spelling as
        // the list. findText gives -1 for a time off the half-hour steps, such as 555 minutes, and
        // the next line then picks the first entry.
        const int i = c->findText(hhmm(parse_hhmm(setting_text(start_settings, QString::fromUtf8(key)), fallback)));
        c->setCurrentIndex(std::max(i, 0));
        c->setFixedWidth(120);
        return c;
    };
    // The fallbacks are minutes too: 540 is nine in the morning, 1200 eight in the evening. Only
    // the end of the day offers 24:00, which the loop above stops short of.
    f_wstart = time_combo("work_start", 540, false);
    f_wend = time_combo("work_end", 1200, true);

    f_slot = new QComboBox;
    for (int m : {15, 30, 60}) f_slot->addItem(QString::number(m) + QStringLiteral(" мин"), m);
    const long long slot = whole_setting(start_settings.at(QStringLiteral("slot_minutes")), 0);
    // Zero, which is also what an unreadable setting gives, means 30 minutes. The clamp to -1..61
    // keeps a huge number from wrapping into a valid step: 4294967326 would narrow to 30, but
    // becomes 61, matches no entry and selects the first, 15 minutes. So does 45.
    f_slot->setCurrentIndex(std::max(f_slot->findData(int(slot == 0 ? 30 : std::clamp<long long>(slot, -1, 61))), 0));
    f_slot->setFixedWidth(120);

    form->addRow(QStringLiteral("Посты / подъёмники\n(по одному в строке)"), f_posts);
    form->addRow(QStringLiteral("Начало рабочего дня"), f_wstart);
    form->addRow(QStringLiteral("Конец рабочего дня"), f_wend);
    form->addRow(QStringLiteral("Шаг записи"), f_slot);
    QLabel* hint = hint_label(QStringLiteral("Число постов — это сколько машин можно записать на одно время. Если пост "
                                      "убрать, его записи покажутся на последнем посту."));
    // The form hands its spare height to the last row: the hint stays just below the fields.
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->addRow(hint);
    return page;
}

}  // namespace malvek::ui
