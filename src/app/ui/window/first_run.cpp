/*
 * Builds the first-run form from the stored settings, checks it and writes it back in a single
 * save. The demo button closes the dialog with DEMO_CHOSEN and stores nothing, while the start
 * button goes through _save. That stops at the first field it cannot take, with a message and the
 * dialog still open. Once the name and the rate pass, the details and the setup_done mark are
 * stored together and the dialog is accepted. A chosen logo is held only as a path until then.
 */
#include "app/ui/window/first_run.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/screen_fit.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "app/base/json.h"
#include "app/model/models.h"
#include "app/base/money.h"
#include "app/model/paths.h"
#include "app/store/storage.h"
#include "app/base/text.h"
#include "app/model/version.h"

namespace malvek::ui {

namespace {

// Clamps while the value is still a long long, so narrowing to int loses nothing: 5000000000
// within 1 to 20 gives 20.
int clamp_int(long long v, int lo, int hi) { return int(std::clamp<long long>(v, lo, hi)); }

// The hour rates the wizard takes, in roubles.
const Decimal MIN_RATE(100);
const Decimal MAX_RATE(100000);

}  // namespace

// Only a reference to the storage is kept, so the storage must outlive the dialog.
FirstRunDialog::FirstRunDialog(Storage& storage_, QWidget* parent) : QDialog(parent), storage(storage_) {
    const Settings s = storage.settings();
    setWindowTitle(PRODUCT_NAME + QStringLiteral(" — первый запуск"));
    // The wizard opens before the main window, which would give the program its icon.
    setWindowIcon(QIcon(logo_path(s)));
    fit_to_screen(this, {720, 560});

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(22, 20, 22, 18);
    root->setSpacing(10);
    root->addWidget(_title(QStringLiteral("Добро пожаловать")));
    root->addWidget(hint_label(QStringLiteral(
        "Заполните данные вашего автосервиса — они будут в шапке каждого заказ-наряда. "
        "Всё можно поменять позже в «Настройках». Хотите сначала посмотреть программу на примере — "
        "нажмите «Посмотреть демо».")));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    // The caption takes the given row and its field the row below, so callers step by two: put(2,
    // ...) fills rows 2 and 3. A span of 2 stretches both over the two columns.
    auto put = [grid](int row, int col, const QString& caption, QWidget* w, int span = 1) {
        auto* l = new QLabel(caption);
        l->setObjectName(QStringLiteral("FieldLabel"));
        grid->addWidget(l, row, col, 1, span);
        grid->addWidget(w, row + 1, col, 1, span);
    };

    // The name, phones and address start blank whatever the settings hold; only the subtitle, the
    // rate and the number of posts are filled from them. What stands in the fields at saving is
    // what gets stored, blanks included.
    f_name = new QLineEdit;
    f_name->setPlaceholderText(QStringLiteral("Например: АВТОМАСТЕР"));
    f_sub = new QLineEdit(setting_text(s, QStringLiteral("org_subtitle")));
    f_phone = new QLineEdit;
    f_phone->setPlaceholderText(QStringLiteral("+7 900 000-00-00"));
    f_phone2 = new QLineEdit;
    f_addr = new QLineEdit;
    f_addr->setPlaceholderText(QStringLiteral("Город, улица, дом"));

    // Money as the settings dialog takes it (1 250,50 ₽). Its range is wider than the rates taken, so
    // that nothing typed is cut or put back without a word: the save says what it cannot take.
    f_rate = _money_spin();
    f_rate->setAlignment(Qt::AlignLeft);
    f_rate->setSingleStep(100);
    f_rate->setSuffix(QStringLiteral(" ₽"));
    {
        // The stored rate is decimal text, shown within the rates taken.
        auto it = s.find(QStringLiteral("hour_rate"));
        Decimal rate = MIN_RATE;
        if (it != s.end()) {
            const Decimal d = it->second.is_string() ? as_decimal(it->second.to_string()) : as_decimal(it->second);
            // Finiteness is tested before the clamp because a NaN has no order to clamp by; such a
            // value leaves MIN_RATE. A stored 50 shows as 100, and 250000 as 100000.
            if (d.is_finite()) rate = money_of(std::clamp(d, MIN_RATE, MAX_RATE));
        }
        f_rate->setValue(rate.to_double());
    }
    f_posts = new QSpinBox;
    f_posts->setRange(1, 20);
    {
        auto it = s.find(QStringLiteral("posts"));
        // Posts are stored as an array, so its size is their number. A missing or non-array value
        // counts as 0 and shows as 1, and 25 stored posts show as 20.
        long long n = (it != s.end() && it->second.is_array()) ? (long long)it->second.size() : 0;
        f_posts->setValue(clamp_int(n, 1, 20));
    }

    put(0, 0, QStringLiteral("Название сервиса *"), f_name);
    put(0, 1, QStringLiteral("Подпись под названием"), f_sub);
    put(2, 0, QStringLiteral("Телефон"), f_phone);
    put(2, 1, QStringLiteral("Второй телефон"), f_phone2);
    put(4, 0, QStringLiteral("Адрес"), f_addr, 2);
    put(6, 0, QStringLiteral("Стоимость нормочаса"), f_rate);
    put(6, 1, QStringLiteral("Сколько постов (подъёмников)"), f_posts);

    auto* logo_row = new QWidget;
    auto* lr = new QHBoxLayout(logo_row);
    lr->setContentsMargins(0, 0, 0, 0);
    logo_preview = _logo_preview();
    lr->addWidget(logo_preview);
    auto* pick = new QPushButton(QStringLiteral("ВЫБРАТЬ ФАЙЛ…"));
    connect(pick, &QPushButton::clicked, this, [this] { _pick_logo(); });
    lr->addWidget(pick);
    lr->addWidget(hint_label(QStringLiteral("PNG или JPG. Нет логотипа — будет стандартный значок.")), 1);
    put(8, 0, QStringLiteral("Логотип"), logo_row, 2);
    root->addLayout(grid);
    root->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* demo = new QPushButton(QStringLiteral("ПОСМОТРЕТЬ ДЕМО"));
    demo->setObjectName(QStringLiteral("Ghost"));
    // Push buttons in a QDialog are auto-default. This one and the file button give that up so
    // that Enter goes to the start button even when one of them has the focus.
    demo->setAutoDefault(false);
    demo->setToolTip(QStringLiteral(
        "Откроется пример с вымышленным сервисом, нарядами и складом. Ваша база останется пустой."));
    connect(demo, &QPushButton::clicked, this, [this] { done(DEMO_CHOSEN); });
    auto* start = new QPushButton(QStringLiteral("НАЧАТЬ РАБОТУ"));
    start->setObjectName(QStringLiteral("Primary"));
    start->setDefault(true);
    connect(start, &QPushButton::clicked, this, [this] { _save(); });
    pick->setAutoDefault(false);
    buttons->addWidget(demo);
    buttons->addStretch(1);
    buttons->addWidget(start);
    root->addLayout(buttons);

    // Both functions are assigned here in the constructor, so a replacement has to be set after it
    // returns.
    pick_file = [](QWidget* parent_widget) {
        return open_file_name(parent_widget, QStringLiteral("Логотип"), QDir::homePath(),
                              QStringLiteral("Картинки (*.png *.jpg *.jpeg *.bmp)"));
    };
    inform = [](QWidget* parent_widget, const QString& title, const QString& text) {
        QMessageBox::information(parent_widget, title, text);
    };
    _show_logo();
}

void FirstRunDialog::_pick_logo() {
    const QString file = pick_file(this);
    // An empty path means the picker was cancelled; the logo chosen earlier stays.
    if (file.isEmpty()) return;
    logo_file = file;
    _show_logo();
}

// The ui:: prefix is needed: inside the class the bare name finds this member, which takes no
// arguments, and hides the shared function.
void FirstRunDialog::_show_logo() { ui::_show_logo(logo_preview, logo_file); }

void FirstRunDialog::_save() {
    // Trimmed before the test, so a name of spaces alone is refused like an empty one.
    const QString name = trim(f_name->text());
    if (name.isEmpty()) {
        inform(this, QStringLiteral("Название"), QStringLiteral("Впишите название автосервиса."));
        f_name->setFocus();
        return;
    }
    // The range is checked on the amount money_of returns, the same one stored below. Both limits
    // are accepted: exactly 100 and exactly 100000 pass.
    const Decimal rate = money_of(as_decimal(f_rate->value()));
    if (rate < MIN_RATE || rate > MAX_RATE) {
        inform(this, QStringLiteral("Стоимость нормочаса"),
               QStringLiteral("Стоимость нормочаса %1 ₽ не принята: впишите от %2 до %3 ₽.")
                   .arg(fmt_money(rate), fmt_money(MIN_RATE), fmt_money(MAX_RATE)));
        f_rate->setFocus();
        f_rate->selectAll();
        return;
    }
    Json posts = Json::array();
    // Names are numbered from 1, so 3 posts give "Пост 1" to "Пост 3". The spin box starts at 1,
    // so the list is never empty.
    for (int k = 1; k <= f_posts->value(); ++k) posts.push_back(Json(QStringLiteral("Пост ") + QString::number(k)));
    Settings values;
    values[QStringLiteral("org_name")] = Json(name);
    values[QStringLiteral("org_subtitle")] = Json(trim(f_sub->text()));
    values[QStringLiteral("phone1")] = Json(trim(f_phone->text()));
    values[QStringLiteral("phone2")] = Json(trim(f_phone2->text()));
    values[QStringLiteral("address")] = Json(trim(f_addr->text()));
    // Whole roubles as a whole number ("1500"), else with the kopecks ("1250.50").
    const Decimal whole = rate.to_integral(Rounding::Down);
    // A rate equal to its truncated value has no kopecks: 1250.50 truncates to 1250, differs, and
    // keeps its full text. Stored as text, it does not pass through a binary fraction again.
    values[QStringLiteral("hour_rate")] = Json(whole == rate ? whole.to_string() : rate.to_string());
    values[QStringLiteral("posts")] = posts;
    values[QStringLiteral("logo_path")] = Json(logo_file);
    values[QStringLiteral("setup_done")] = Json(true);
    // The dialog is accepted only after the save returns; an exception from it skips accept, and
    // the typed values stay in the fields.
    storage.save_settings(values);
    accept();
}

}  // namespace malvek::ui
