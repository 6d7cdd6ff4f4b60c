// The top bar: logo, the workshop's name, the page buttons and the window's commands. On a
// narrow window it tightens step by step instead of cutting its texts.
#include "app/ui/window/main_window.h"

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
#include "app/store/settings.h"

namespace malvek::ui {

namespace {

// The bar's looks from the full design to the tightest; the first that fits the width is used.
struct Fit {
    int spacing = 14;
    int gap = 16;  // after the name column
    bool subtitle = true;
    QString sheet;
};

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

class TopBar : public QFrame {
public:
    QHBoxLayout* row = nullptr;
    QVBoxLayout* names = nullptr;
    QSpacerItem* gap = nullptr;
    QLabel* subtitle = nullptr;

    // After a text or a button's visibility changed: learn again how wide each look is. The looks
    // are measured from the fullest down only as far as the width needs, and not before the bar
    // has its width (each measure applies a look's sheet to every button of the bar).
    void refit() {
        needed.clear();
        fitting = true;
        if (isVisible()) fit_width(width());
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QFrame::resizeEvent(e);
        fit_width(e->size().width());
    }

private:
    std::vector<int> needed;  // the width of each look measured so far, fullest first
    bool fitting = false;      // from the first refit on
    int shown = -1;

    void fit_width(int w) {
        if (!fitting) return;
        const int last = int(fits().size()) - 1;
        int i = 0;
        while (i < last && measured(i) > w) ++i;
        apply(i);
    }

    int measured(int i) {
        while (int(needed.size()) <= i) {
            apply(int(needed.size()));
            needed.push_back(row->sizeHint().width());
        }
        return needed[std::size_t(i)];
    }

    void apply(int i) {
        if (i == shown) return;
        shown = i;
        const Fit& f = fits()[std::size_t(i)];
        row->setSpacing(f.spacing);
        gap->changeSize(f.gap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        subtitle->setVisible(f.subtitle);
        setStyleSheet(f.sheet);
        // A hidden subtitle reaches the bar's layout, not the name column's own measure.
        names->invalidate();
        row->invalidate();
    }
};

QWidget* MainWindow::_build_topbar() {
    bar = new TopBar;
    bar->setObjectName(QStringLiteral("TopBar"));
    bar->setFixedHeight(84);
    auto* h = new QHBoxLayout(bar);
    bar->row = h;
    h->setContentsMargins(16, 6, 18, 6);
    h->setSpacing(14);

    logo = new QLabel;
    logo->setFixedSize(68, 68);
    logo->setStyleSheet(QStringLiteral("background:#ebe8e1; border-radius:4px;"));
    logo->setAlignment(Qt::AlignCenter);
    h->addWidget(logo);

    auto* names = new QVBoxLayout;
    bar->names = names;
    names->setSpacing(0);
    names->addStretch(1);
    brand = new ElidedLabel;  // a name too long for what the bar leaves ends in "…"
    brand->setObjectName(QStringLiteral("Brand"));
    brand_sub = new QLabel;
    brand_sub->setObjectName(QStringLiteral("BrandSub"));
    bar->subtitle = brand_sub;
    names->addWidget(brand);
    names->addWidget(brand_sub);
    names->addStretch(1);
    h->addLayout(names);
    bar->gap = new QSpacerItem(16, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    h->addSpacerItem(bar->gap);

    nav = new QButtonGroup(bar);
    nav->setExclusive(true);
    const std::pair<const char*, int> buttons[] = {
        {"ЗАКАЗ-НАРЯДЫ", PAGE_ORDERS}, {"ЗАПИСЬ", PAGE_BOOKING}, {"СКЛАД", PAGE_STOCK},
        {"КЛИЕНТЫ", PAGE_CLIENTS},     {"ОТЧЁТЫ", PAGE_REPORTS},
    };
    for (const auto& [text, id] : buttons) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        b->setObjectName(QStringLiteral("Nav"));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        nav->addButton(b, id);
        h->addWidget(b);
    }
    nav->button(PAGE_ORDERS)->setChecked(true);
    connect(nav, &QButtonGroup::idClicked, this, [this](int id) {
        if (_ready)
            switch_page(id);
        else
            nav->button(PAGE_ORDERS)->setChecked(true);  // the orders page stays, and its button
    });
    h->addStretch(1);

    if (demo) {
        auto* chip = new QLabel(QStringLiteral("ДЕМО-БАЗА"));
        chip->setObjectName(QStringLiteral("Chip"));
        chip->setStyleSheet(QStringLiteral("background:#c9a227; color:#111;"));
        chip->setToolTip(QStringLiteral(
            "Вымышленный сервис для знакомства с программой. Ваша настоящая база не затронута."));
        h->addWidget(chip, 0, Qt::AlignVCenter);
        auto* leave = new QPushButton(QStringLiteral("ВЫЙТИ ИЗ ДЕМО"));
        leave->setObjectName(QStringLiteral("Ghost"));
        leave->setCursor(Qt::PointingHandCursor);
        connect(leave, &QPushButton::clicked, this, _bar_command([this] { _leave_demo(); }));
        h->addWidget(leave);
    }

    owner_btn = new QPushButton;
    owner_btn->setObjectName(QStringLiteral("Ghost"));
    owner_btn->setCursor(Qt::PointingHandCursor);
    connect(owner_btn, &QPushButton::clicked, this, _bar_command([this] { toggle_owner(); }));
    h->addWidget(owner_btn);

    settings_btn = new QPushButton(QStringLiteral("НАСТРОЙКИ"));
    settings_btn->setObjectName(QStringLiteral("Ghost"));
    settings_btn->setToolTip(QStringLiteral("Стоимость нормочаса, справочник работ, реквизиты сервиса"));
    settings_btn->setCursor(Qt::PointingHandCursor);
    connect(settings_btn, &QPushButton::clicked, this, _bar_command([this] { open_settings(); }));
    h->addWidget(settings_btn);

    // The constructor's _apply_access, once the pages are made, measures the bar's looks.
    _apply_branding();
    return bar;
}

void MainWindow::_apply_branding() {
    // The picture is read and scaled by a worker meanwhile; _take_logo puts it in its place.
    logo_pending = run_off_thread([path = logo_path(settings)] {
        const QImage full(path);
        return full.isNull() ? full : full.scaled(62, 62, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    });
    brand->setText(setting_text(settings, QStringLiteral("org_name")).toUpper());
    brand_sub->setText((setting_text(settings, QStringLiteral("org_subtitle")) + QStringLiteral(" · заказ-наряды")).toUpper());
}

void MainWindow::_take_logo() {
    if (!logo_pending.isValid()) return;
    const QImage picture = take_result(std::exchange(logo_pending, {}));
    if (picture.isNull())
        logo->clear();
    else
        logo->setPixmap(QPixmap::fromImage(picture));
}

void MainWindow::_fit_topbar() { bar->refit(); }

}  // namespace malvek::ui
