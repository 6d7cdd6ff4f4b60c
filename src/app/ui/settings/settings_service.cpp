// The settings dialog's workshop and printed form tab.
#include "app/ui/settings/settings_dialog.h"

#include <QDir>
#include <QGridLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include "app/base/text.h"
#include "app/model/legal_text.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"

namespace malvek::ui {

// Gives back the scroll area, not the page with the fields: the scroll area owns the page, so the
// fields sit deeper than in a tab that is a plain page.
QWidget* SettingsDialog::_tab_service() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(14, 14, 14, 14);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    // Puts the label in row r and the widget in the row below, so each call takes two rows and r
    // goes up in twos. The last one, at 10, fills rows 10 and 11, which leaves 12 for the template
    // buttons. A span of 2 stretches both over the two columns.
    const auto put = [grid](int r, int c, const QString& label, QWidget* widget, int span = 1) {
        grid->addWidget(_label(label), r, c, 1, span);
        grid->addWidget(widget, r + 1, c, 1, span);
    };
    const auto line = [this](const char* key) { return new QLineEdit(setting_text(start_settings, QString::fromUtf8(key))); };
    const auto text = [this](const char* key) {
        auto* e = new QPlainTextEdit;
        e->setPlainText(setting_text(start_settings, QString::fromUtf8(key)));
        return e;
    };

    f_name = line("org_name");
    f_sub = line("org_subtitle");
    f_slogan = text("slogan");
    f_slogan->setFixedHeight(80);
    f_phone1 = line("phone1");
    f_phone2 = line("phone2");
    f_addr = line("address");
    f_master = line("master_default");
    f_warranty = line("warranty_default");
    f_agree = text("agreement");
    f_agree->setMinimumHeight(170);
    // The logo has no text field to hold its path, so the current choice is kept in this member.
    logo_file = setting_text(start_settings, QStringLiteral("logo_path"));

    auto* logo_box = new QWidget;
    auto* lb = new QHBoxLayout(logo_box);
    lb->setContentsMargins(0, 0, 0, 0);
    // Must be made before _set_logo is called at the end, which draws into it.
    logo_preview = _logo_preview();
    lb->addWidget(logo_preview);
    lb->addWidget(push_button(QStringLiteral("ВЫБРАТЬ…"), [this] { _pick_logo(); }));
    lb->addWidget(push_button(QStringLiteral("ПО УМОЛЧАНИЮ"), [this] { _set_logo(QString()); }, QStringLiteral("Ghost")));
    lb->addStretch(1);

    put(0, 0, QStringLiteral("Название (в шапке программы)"), f_name);
    put(0, 1, QStringLiteral("Подпись под названием"), f_sub);
    put(2, 0, QStringLiteral("Слоган (слева в шапке бланка)"), f_slogan);
    put(2, 1, QStringLiteral("Логотип (по центру шапки бланка)"), logo_box);
    put(4, 0, QStringLiteral("Телефон 1"), f_phone1);
    put(4, 1, QStringLiteral("Телефон 2"), f_phone2);
    put(6, 0, QStringLiteral("Адрес"), f_addr, 2);
    put(8, 0, QStringLiteral("Мастер по умолчанию"), f_master);
    put(8, 1, QStringLiteral("Гарантия по умолчанию"), f_warranty);
    put(10, 0, QStringLiteral("Условия и согласие клиента (печатаются над подписями)"), f_agree, 2);

    auto* ready = new QHBoxLayout;
    ready->setSpacing(8);
    ready->addWidget(hint_label(QStringLiteral("Готовые варианты:")));
    ready->addWidget(push_button(QStringLiteral("РАСШИРЕННЫЙ"), [this] { _agreement_template(QStringLiteral("extended")); },
                          QStringLiteral("Ghost"),
                          QStringLiteral("12 пунктов: согласование работ, скрытые неисправности, запчасти клиента, "
                                         "отказ от рекомендаций, гарантия, выдача после оплаты, персональные данные")));
    ready->addWidget(push_button(QStringLiteral("КОРОТКИЙ"), [this] { _agreement_template(QStringLiteral("short")); },
                          QStringLiteral("Ghost"), QStringLiteral("Две строки, как в исходном бланке")));
    ready->addStretch(1);
    grid->addLayout(ready, 12, 0, 1, 2);
    // Row 13 is empty and takes all the spare height, so that the fields above keep together at
    // the top.
    grid->setRowStretch(13, 1);

    // The path is already in logo_file; the call is made for the preview, which has shown no
    // picture from the settings until now.
    _set_logo(logo_file);
    // The tallest tab: it scrolls, so that the dialog keeps its size and its buttons stay on a
    // 768-pixel screen.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area, its viewport and the page would each paint a background of their own; all
    // three are turned off so that the tab's shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(page);
    // Has to follow setWidget, because QScrollArea turns the widget's background filling on when
    // it takes it.
    page->setAutoFillBackground(false);
    return scroll;
}

// Puts one of the two ready texts into the agreement field; any kind other than "extended" gives
// the short one.
void SettingsDialog::_agreement_template(const QString& kind) {
    const QString chosen = kind == QLatin1String("extended") ? EXTENDED_AGREEMENT : SHORT_AGREEMENT;
    const QString current = trim(f_agree->toPlainText());
    // Asks only when a text would be lost. An empty field, or one that already holds the chosen
    // text apart from blanks round it, is filled without a question; going from the extended text
    // to the short one does ask.
    if (!current.isEmpty() && current != chosen &&
        !asker->question(this, QStringLiteral("Заменить текст"),
                         QStringLiteral("Заменить текущий текст условий готовым вариантом?")))
        return;
    // setPlainText also resets the field's undo history, so the replaced text cannot be brought
    // back with Ctrl+Z.
    f_agree->setPlainText(chosen);
}

void SettingsDialog::_pick_logo() {
    const QString path = seams.open_file(this, QStringLiteral("Логотип"), QDir::homePath(),
                                         QStringLiteral("Картинки (*.png *.jpg *.jpeg *.bmp)"));
    // An empty path means that no file was chosen, and the present logo stays.
    if (!path.isEmpty()) _set_logo(path);
}

// Every change of the logo goes through here, so that the stored path and the preview cannot drift
// apart.
void SettingsDialog::_set_logo(const QString& path) {
    logo_file = path;
    _show_logo(logo_preview, path);
}

}  // namespace malvek::ui
