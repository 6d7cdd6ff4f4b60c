/*
 * Builds the window's top bar and gives it, at each width, the fullest of several looks that fits.
 * The constructor lays out the widgets and passes their clicks on as signals; show_workshop fills
 * in the names and starts a worker on the logo, whose picture waits in logo_pending_ for
 * take_logo. Resizes change no look until show_access has called refit for the first time. From
 * then on fit_width compares the width with those kept in needed_, which measured fills by putting
 * looks on the bar.
 */
#include "app/ui/window/top_bar.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "app/base/worker.h"
#include "app/model/paths.h"
#include "app/ui/kit/elided_label.h"
#include "app/model/settings.h"

namespace malvek::ui {

namespace {

// The bar's looks from the full design to the tightest; the first that fits the width is used.
struct Fit {
    int spacing = 14;
    int gap = 16;  // after the name column
    bool subtitle = true;
    QString sheet;
};

// The order matters: fit_width walks from the front and stops at the first look that fits, so each
// look should need less width than the one before it. The last is used even where it is too wide.
const std::vector<Fit>& fits() {
    static const QString tight = QStringLiteral(
        "QPushButton#Nav { padding: 12px 8px 9px 8px; letter-spacing: 1px; }"
        "QPushButton#Ghost { padding: 8px 8px; letter-spacing: 0px; }"
        "#Chip { padding: 3px 6px; letter-spacing: 1px; }");
    // The full look's sheet is not empty: going back to an empty sheet, Qt kept the rules of
    // the sheet before it for the bar's buttons.
    static const std::vector<Fit> all = {
        {14, 16, true, QStringLiteral("QPushButton#Nav { }")},
        {8, 8, true,
         QStringLiteral("QPushButton#Nav { padding: 12px 12px 9px 12px; }"
                        "QPushButton#Ghost { padding: 8px 10px; }"
                        "#Chip { padding: 3px 6px; }")},
        {8, 8, true, tight},
        {6, 6, false, tight},
        {6, 6, false,
         tight + QStringLiteral("QPushButton#Nav { font-size: 13pt; }"
                                "QPushButton#Ghost { font-size: 11pt; }"
                                "#Chip { font-size: 10pt; }"
                                "#Brand { font-size: 22pt; }")},
    };
    return all;
}

}  // namespace

TopBar::TopBar(bool demo, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("TopBar"));
    setFixedHeight(84);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(16, 6, 18, 6);
    row_->setSpacing(14);

    logo_ = new QLabel;
    // The picture is scaled into 62 by 62, so at least 3 pixels of the label's ground show on each
    // side.
    logo_->setFixedSize(68, 68);
    logo_->setStyleSheet(QStringLiteral("background:#ebe8e1; border-radius:4px;"));
    logo_->setAlignment(Qt::AlignCenter);
    row_->addWidget(logo_);

    names_ = new QVBoxLayout;
    names_->setSpacing(0);
    names_->addStretch(1);
    brand_ = new ElidedLabel;  // a name too long for what the bar leaves ends in "…"
    brand_->setObjectName(QStringLiteral("Brand"));
    brand_sub_ = new QLabel;
    brand_sub_->setObjectName(QStringLiteral("BrandSub"));
    names_->addWidget(brand_);
    names_->addWidget(brand_sub_);
    names_->addStretch(1);
    row_->addLayout(names_);
    // The layout owns this item; gap_ is kept so that apply can change its width with the look.
    gap_ = new QSpacerItem(16, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row_->addSpacerItem(gap_);

    nav_ = new QButtonGroup(this);
    nav_->setExclusive(true);
    // The order here is the order on the screen, while the ids are page indexes: booking stands
    // second with id 2, stock third with id 1.
    const std::pair<const char*, int> buttons[] = {
        {"ЗАКАЗ-НАРЯДЫ", PAGE_ORDERS}, {"ЗАПИСЬ", PAGE_BOOKING}, {"СКЛАД", PAGE_STOCK},
        {"КЛИЕНТЫ", PAGE_CLIENTS},     {"ОТЧЁТЫ", PAGE_REPORTS},
    };
    for (const auto& [text, id] : buttons) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        b->setObjectName(QStringLiteral("Nav"));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        nav_->addButton(b, id);
        row_->addWidget(b);
    }
    nav_->button(PAGE_ORDERS)->setChecked(true);
    // idClicked follows a click, not setChecked, so show_page can mark a button without
    // page_chosen being sent back.
    connect(nav_, &QButtonGroup::idClicked, this, &TopBar::page_chosen);
    row_->addStretch(1);

    if (demo) {
        // No member keeps the chip or its button: a look's sheet reaches them by their object
        // names.
        auto* chip = new QLabel(QStringLiteral("ДЕМО-БАЗА"));
        chip->setObjectName(QStringLiteral("Chip"));
        chip->setStyleSheet(QStringLiteral("background:#c9a227; color:#111;"));
        chip->setToolTip(QStringLiteral(
            "Вымышленный сервис для знакомства с программой. Ваша настоящая база не затронута."));
        row_->addWidget(chip, 0, Qt::AlignVCenter);
        auto* leave = new QPushButton(QStringLiteral("ВЫЙТИ ИЗ ДЕМО"));
        leave->setObjectName(QStringLiteral("Ghost"));
        leave->setCursor(Qt::PointingHandCursor);
        connect(leave, &QPushButton::clicked, this, &TopBar::leave_demo_clicked);
        row_->addWidget(leave);
    }

    owner_button_ = new QPushButton;
    owner_button_->setObjectName(QStringLiteral("Ghost"));
    owner_button_->setCursor(Qt::PointingHandCursor);
    owner_button_->setToolTip(QStringLiteral("Отчёты, настройки и удаление — только для владельца"));
    connect(owner_button_, &QPushButton::clicked, this, &TopBar::owner_clicked);
    row_->addWidget(owner_button_);

    settings_button_ = new QPushButton(QStringLiteral("НАСТРОЙКИ"));
    settings_button_->setObjectName(QStringLiteral("Ghost"));
    settings_button_->setToolTip(QStringLiteral("Стоимость нормочаса, справочник работ, реквизиты сервиса"));
    settings_button_->setCursor(Qt::PointingHandCursor);
    connect(settings_button_, &QPushButton::clicked, this, &TopBar::settings_clicked);
    row_->addWidget(settings_button_);
}

TopBar::~TopBar() {
    // A bar gone before its first frame (the frame closed at once) leaves its picture unread: the
    // worker must not outlive the application it reads the picture with.
    if (logo_pending_.isValid()) logo_pending_.waitForFinished();
}

// The widths in needed_ are not renewed here, so new names need a show_access after them to be
// measured.
void TopBar::show_workshop(const Settings& settings) {
    // The picture is read and scaled by a worker meanwhile; take_logo puts it in its place.
    logo_pending_ = run_off_thread([path = logo_path(settings)] {
        // The path was worked out before the worker started, so the worker touches neither the
        // settings nor the bar. It makes a QImage because a QPixmap belongs to the GUI thread.
        const QImage full(path);
        // The proportions are kept: a picture of 620 by 310 becomes 62 by 31. One that could not
        // be read stays null, and take_logo then clears the label.
        return full.isNull() ? full : full.scaled(62, 62, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    });
    brand_->setText(setting_text(settings, QStringLiteral("org_name")).toUpper());
    brand_sub_->setText((setting_text(settings, QStringLiteral("org_subtitle")) + QStringLiteral(" · заказ-наряды")).toUpper());
}

void TopBar::take_logo() {
    if (!logo_pending_.isValid()) return;
    // The exchange leaves logo_pending_ empty, so a second call returns at once and the destructor
    // has nothing to wait for.
    const QImage picture = take_result(std::exchange(logo_pending_, {}));
    if (picture.isNull())
        logo_->clear();
    else
        logo_->setPixmap(QPixmap::fromImage(picture));
}

void TopBar::show_access(bool has_password, bool owner_unlocked) {
    owner_button_->setVisible(has_password);
    owner_button_->setText(owner_unlocked ? QStringLiteral("РЕЖИМ ВЛАДЕЛЬЦА · ЗАКРЫТЬ")
                                          : QStringLiteral("ВОЙТИ КАК ВЛАДЕЛЕЦ"));
    // Hiding this button does not uncheck it; the mark moves when show_page names another page.
    nav_->button(PAGE_REPORTS)->setVisible(owner_unlocked);
    refit();
}

void TopBar::show_page(int index) {
    if (QAbstractButton* b = nav_->button(index)) b->setChecked(true);
}

// A new text or a hidden button makes the old widths wrong, so they are dropped. A visible bar is
// fitted at once, since its own width may not change; a hidden one waits for its next resize.
void TopBar::refit() {
    needed_.clear();
    fitting_ = true;
    if (isVisible()) fit_width(width());
}

void TopBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    fit_width(event->size().width());
}

void TopBar::fit_width(int width) {
    if (!fitting_) return;
    const int last = int(fits().size()) - 1;
    // With looks needing 1500, 1300 and 1150, a width of 1200 stops at index 2 and the tighter two
    // are not measured. The last look is never measured here, as nothing could follow it.
    int i = 0;
    while (i < last && measured(i) > width) ++i;
    apply(i);
}

// The index in needed_ is the look's number, so the looks before this one are measured first.
// Measuring leaves the bar in the look measured last, which is why fit_width ends with apply.
int TopBar::measured(int look) {
    while (int(needed_.size()) <= look) {
        apply(int(needed_.size()));
        needed_.push_back(row_->sizeHint().width());
    }
    return needed_[std::size_t(look)];
}

void TopBar::apply(int look) {
    // Setting a sheet restyles the whole bar, so the look already on is left alone. At the start
    // shown_ is -1, which matches no look.
    if (look == shown_) return;
    shown_ = look;
    const Fit& f = fits()[std::size_t(look)];
    row_->setSpacing(f.spacing);
    gap_->changeSize(f.gap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    brand_sub_->setVisible(f.subtitle);
    setStyleSheet(f.sheet);
    // A hidden subtitle reaches the bar's layout, not the name column's own measure.
    names_->invalidate();
    // The layout keeps its size hint until invalidated; without this, measured could read the
    // width of the look before, and the new gap would not take effect.
    row_->invalidate();
}

}  // namespace malvek::ui
