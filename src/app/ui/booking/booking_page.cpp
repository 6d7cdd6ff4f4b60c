/*
 * Builds the calendar page with its side card and today's list, and reloads them from the store
 * after a change of view or selection. Navigation, mode switches and picks change cursor_day, mode
 * or selected and then call reload, which derives the shown days from the first two, reads their
 * bookings and refreshes the grid, title, list and card. Clicks in the grid come back as signals
 * leading to select, edit_appointment or _slot_clicked. today_pending_ links this flow to the
 * sideways scroll bar: while it is set, a change of the bar's range tries again to bring today
 * into view.
 */
#include "app/ui/booking/booking_page.h"

#include "app/booking/hours.h"
#include "app/store/storage.h"
#include "app/ui/booking/booking_grid.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/outside.h"
#include "app/ui/kit/style.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace malvek::ui {

BookingPage::BookingPage(Storage& storage_, SettingsSource settings_fn_)
    : Page(nullptr), storage(storage_), settings_fn(std::move(settings_fn_)) {
    // now_fn already holds its default here, since member initialisers run before the constructor
    // body. A clock put in later leaves cursor_day as it is until something moves it.
    cursor_day = _today();
    dialogs_ = &default_dialog_runner();

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 14, 18, 14);
    v->setSpacing(12);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    b_prev = push_button(QStringLiteral("‹"), [this] { shift(-1); }, QStringLiteral("Ghost"), QStringLiteral("Назад"));
    b_today = push_button(QStringLiteral("СЕГОДНЯ"), [this] { go_today(); }, QStringLiteral("Ghost"));
    b_next = push_button(QStringLiteral("›"), [this] { shift(1); }, QStringLiteral("Ghost"), QStringLiteral("Вперёд"));
    top->addWidget(b_prev);
    top->addWidget(b_today);
    top->addWidget(b_next);
    top->addSpacing(10);
    title = new QLabel;
    title->setObjectName(QStringLiteral("DocTitle"));
    top->addWidget(title);
    top->addStretch(1);
    b_week = push_button(QStringLiteral("НЕДЕЛЯ"), [this] { set_mode(QStringLiteral("week")); });
    b_day = push_button(QStringLiteral("ДЕНЬ"), [this] { set_mode(QStringLiteral("day")); });
    for (QPushButton* b : {b_week, b_day}) {
        b->setObjectName(QStringLiteral("Seg"));
        // A click toggles a checkable button by itself, so pressing the active one would uncheck
        // it. set_mode then sets both from mode, which leaves one of the two checked.
        b->setCheckable(true);
        top->addWidget(b);
    }
    b_week->setChecked(true);
    top->addSpacing(10);
    b_new = push_button(QStringLiteral("+ ЗАПИСАТЬ"), [this] { new_appointment(); }, QStringLiteral("Primary"),
                 QStringLiteral("Или просто щёлкните по свободной клетке календаря"));
    top->addWidget(b_new);
    v->addLayout(top);

    auto* body = new QHBoxLayout;
    body->setSpacing(14);
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("Card"));
    auto* fl = new QVBoxLayout(frame);
    fl->setContentsMargins(1, 1, 1, 1);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("Scroll"));
    scroll_->setWidgetResizable(true);
    // A week of many posts on a small window scrolls sideways (the grid keeps its columns readable).
    scroll_->horizontalScrollBar()->setStyleSheet(SIDEWAYS_BAR_QSS());
    grid = new BookingGrid;
    // Calls now_fn through the page each time instead of copying it, so a clock replaced later
    // reaches the grid too.
    grid->now = [this] { return now_fn(); };
    scroll_->setWidget(grid);
    // Today stays in view as the week is laid out anew (shown, resized) until the user scrolls.
    QScrollBar* sideways = scroll_->horizontalScrollBar();
    // The bar's range settles only when the layout is done, which can be after reload has
    // returned; _show_today runs again then with usable numbers.
    connect(sideways, &QScrollBar::rangeChanged, this, [this] { _show_today(); });
    // actionTriggered comes from the user's handling of the bar, not from setValue, so the
    // scrolling done by _show_today does not clear its own flag.
    connect(sideways, &QScrollBar::actionTriggered, this, [this] { today_pending_ = false; });
    fl->addWidget(scroll_);
    body->addWidget(frame, 1);
    body->addWidget(_build_side());
    v->addLayout(body, 1);

    auto* hint = new QLabel(QStringLiteral(
        "Щелчок по свободной клетке — записать клиента. Щелчок по записи — подробности, двойной — изменить."));
    hint->setObjectName(QStringLiteral("Hint"));
    v->addWidget(hint);

    connect(grid, &BookingGrid::slot_clicked, this,
            [this](QDate day, int minute, int post) { _slot_clicked(day, minute, post); });
    connect(grid, &BookingGrid::appt_clicked, this, [this](long long id) { select(id); });
    connect(grid, &BookingGrid::appt_double, this, [this](long long id) { edit_appointment(id); });

    // Only repaints: the now line and today's tint move on; nothing is read.
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, grid, qOverload<>(&QWidget::update));
    timer->start(60000);
}

BookingPage::~BookingPage() = default;

void BookingPage::set_asker(Asker* asker) { asker_ = asker; }

// Null goes back to the real runner, so dialogs_ is never null once the constructor has set it.
void BookingPage::set_dialog_runner(DialogRunner* runner) { dialogs_ = runner ? runner : &default_dialog_runner(); }

QWidget* BookingPage::_build_side() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("Card"));
    card->setFixedWidth(330);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(8);
    s_status = _label(QString(), QStringLiteral("CardNum"));
    s_head = _label(QStringLiteral("Выберите запись"), QStringLiteral("CardHead"));
    s_info = _label(QString(), QStringLiteral("CardText"));
    s_reason = _label(QString(), QStringLiteral("Hint"));
    // The status line wraps too: with a wide substitute face it would not fit the card.
    for (QLabel* l : {s_status, s_head, s_info, s_reason}) {
        // With the default format a label renders text that looks like HTML as markup; plain text
        // is shown letter for letter.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        v->addWidget(l);
    }
    b_arrive = push_button(QStringLiteral("КЛИЕНТ ПРИЕХАЛ → НАРЯД"), [this] { _arrive(); }, QStringLiteral("Primary"),
                    QStringLiteral("Создать заказ-наряд из записи (клиент, машина, что сделать)"));
    b_arrive->setMinimumHeight(44);
    v->addWidget(b_arrive);
    auto* row = new QHBoxLayout;
    b_edit = push_button(QStringLiteral("ИЗМЕНИТЬ"), [this] { edit_appointment(selected); }, QStringLiteral("Ghost"));
    b_noshow = push_button(QStringLiteral("НЕ ПРИЕХАЛ"), [this] { _no_show(); }, QStringLiteral("Ghost"));
    row->addWidget(b_edit);
    row->addWidget(b_noshow);
    v->addLayout(row);
    v->addSpacing(8);
    auto* today = new QLabel(QStringLiteral("СЕГОДНЯ"));
    today->setObjectName(QStringLiteral("CardTitle"));
    v->addWidget(today);
    today_list = new QListWidget;
    v->addWidget(today_list, 1);
    connect(today_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // An item without an id clears the selection instead of selecting id 0.
        const QVariant id = item->data(Qt::UserRole);
        select(id.isValid() ? std::optional<long long>(id.toLongLong()) : std::nullopt);
    });
    return card;
}

std::vector<QDate> BookingPage::_days() const {
    if (mode == QLatin1String("day")) return {cursor_day};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday: a Wednesday moves by 1 - 3 = -2 days, a
    // Sunday by -6, a Monday stays. The result is never empty and ascends, which callers rely on
    // when they take front and back as the range.
    const QDate monday = cursor_day.addDays(1 - cursor_day.dayOfWeek());
    std::vector<QDate> out;
    for (int i = 0; i < 7; ++i) out.push_back(monday.addDays(i));
    return out;
}

QString BookingPage::_title_text() const {
    const std::vector<QDate> days = _days();
    auto month = [](const QDate& d) { return MONTHS[d.month() - 1]; };
    QString t;
    if (mode == QLatin1String("day")) {
        const QDate& d = days.front();
        t = DAY_NAMES[static_cast<std::size_t>(d.dayOfWeek() - 1)] + QStringLiteral(", ") + QString::number(d.day()) +
            QLatin1Char(' ') + month(d) + QLatin1Char(' ') + QString::number(d.year());
    } else {
        const QDate& a = days.front();
        const QDate& b = days.back();
        t = QString::number(a.day());
        // The first month is named only where the week crosses into another: 5 to 11 May 2025
        // gives "5 — 11 МАЯ 2025", 28 April to 4 May gives "28 АПРЕЛЯ — 4 МАЯ 2025". The year is
        // that of the last day.
        if (a.month() != b.month()) t += QLatin1Char(' ') + month(a);
        t += QStringLiteral(" — ") + QString::number(b.day()) + QLatin1Char(' ') + month(b) + QLatin1Char(' ') +
             QString::number(b.year());
    }
    return t.toUpper();
}

void BookingPage::reload() {
    const Settings& settings = settings_fn();
    std::vector<QDate> days = _days();
    const WorkHours wh = work_hours(settings);
    std::vector<Appointment> appts = storage.appointments(days.front(), days.back());
    // Other days shown open with today in view, where they hold it.
    if (days != grid->days) today_pending_ = std::find(days.begin(), days.end(), _today()) != days.end();
    grid->set_view(std::move(days), posts_of(settings), wh.start, wh.end, wh.slot, std::move(appts), selected);
    _show_today();
    title->setText(_title_text());
    _fill_today();
    _show_card();
}

void BookingPage::shift(int direction) {
    // A week step keeps the weekday: from Wednesday 7 May 2025, -1 gives 30 April, and _days then
    // shows 28 April to 4 May.
    cursor_day = cursor_day.addDays(mode == QLatin1String("day") ? direction : 7 * direction);
    reload();
}

void BookingPage::go_today() {
    cursor_day = _today();
    // Set here because reload touches the flag only when the days change; with today's week
    // already shown but scrolled away, the button would otherwise not bring today back.
    today_pending_ = true;
    reload();
}

void BookingPage::_show_today() {
    if (!today_pending_) return;
    const int day = grid->_day_index(_today());
    if (day < 0) {
        today_pending_ = false;
        return;
    }
    // Today's columns right of the hours, which stand at the left of what is in sight; where
    // they are in sight already, the view stays.
    QScrollBar* bar = scroll_->horizontalScrollBar();
    // Rounded outward so that no part of a pixel is cut off: with _x at 700.5 and two posts of
    // 120.3 each, the right edge is 941.1, taken as 942. TIME_W is subtracted to leave room for
    // the hours.
    const int left = static_cast<int>(std::floor(grid->_x(day, 0))) - BookingGrid::TIME_W;
    const int right = static_cast<int>(std::ceil(grid->_x(day, 0) + grid->_col_w() * double(grid->posts.size())));
    if (left >= bar->value() && right <= bar->value() + scroll_->viewport()->width()) return;
    // The maximum may still be too small before the layout is done, so the target is clamped and
    // today_pending_ stays set for the next range change.
    bar->setValue(std::clamp(left, 0, bar->maximum()));
}

void BookingPage::set_mode(const QString& mode_) {
    // cursor_day is kept over the switch, so day mode opens on the day the cursor stood at, not on
    // the week's Monday.
    mode = mode_;
    b_week->setChecked(mode == QLatin1String("week"));
    b_day->setChecked(mode == QLatin1String("day"));
    reload();
}

void BookingPage::select(std::optional<long long> appt_id) {
    selected = appt_id;
    if (appt_id) {
        if (const auto a = storage.get_appointment(*appt_id)) {
            const QDate d = QDate::fromString(a->day, Qt::ISODate);
            const std::vector<QDate> days = _days();
            // The cursor moves only for a booking outside the shown days; a pick within the week
            // leaves it where it was.
            if (d.isValid() && std::find(days.begin(), days.end(), d) == days.end()) cursor_day = d;
        }
    }
    // Must run before the flag is cleared, since a change of days can set it anew, and before the
    // lookups below, which need the grid to hold the booking's day.
    reload();
    // The chosen booking's block in sight, also where the week scrolls sideways; today gives way.
    today_pending_ = false;
    if (const Appointment* a = appt_id ? grid->_find(*appt_id) : nullptr) {
        if (const auto r = grid->_appt_rect(*a)) {
            // The margin of half the width plus 2 around the centre covers the whole width: a
            // block 200 wide centred at 500 asks for 398 to 602. Vertically only the top edge is
            // brought in.
            scroll_->ensureVisible(static_cast<int>(r->center().x()), static_cast<int>(r->top()),
                                   static_cast<int>(r->width() / 2) + 2, 2);
        }
    }
}

void BookingPage::_fill_today() {
    today_list->clear();
    // Read separately from the grid's bookings, because the calendar may be showing other days.
    const QDate today = _today();
    const QStringList posts = posts_of(settings_fn());
    for (const Appointment& a : storage.appointments(today, today)) {
        if (a.status == QLatin1String("no_show")) continue;
        // The first of plate, client and phone that is filled names the booking.
        const QString who = !a.plate.isEmpty() ? a.plate : !a.client.isEmpty() ? a.client : a.phone;
        QString text = a.status == QLatin1String("arrived") ? QStringLiteral("✓ ") : QString();
        text += hhmm(a.start) + QStringLiteral("   ") + who + QStringLiteral("   ·   ") + post_name(posts, a.post);
        auto* item = new QListWidgetItem(text);
        item->setData(Qt::UserRole, a.id ? QVariant(*a.id) : QVariant());
        QStringList tip;
        for (const QString* f : {&a.client, &a.phone, &a.car, &a.reason}) {
            if (!f->isEmpty()) tip << *f;
        }
        if (!tip.isEmpty()) item->setToolTip(plain_tip(tip.join(QStringLiteral(", "))));
        today_list->addItem(item);
    }
    // Also reached when each of today's bookings is a no-show. Without item flags the placeholder
    // can be neither selected nor clicked.
    if (today_list->count() == 0) {
        auto* item = new QListWidgetItem(QStringLiteral("Записей на сегодня нет"));
        item->setFlags(Qt::NoItemFlags);
        today_list->addItem(item);
    }
}

}  // namespace malvek::ui
