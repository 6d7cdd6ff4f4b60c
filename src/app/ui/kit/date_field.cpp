#include "app/ui/kit/date_field.h"

#include "app/ui/kit/style.h"

#include <QCalendarWidget>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextCharFormat>
#include <QToolButton>

#include <algorithm>

namespace malvek::ui {

namespace {
// The drop-down button's zone at the right edge: 26 px button, its 1 px divider, the 1 px border.
constexpr int ARROW_ZONE = 28;

void style_calendar_now(QDateEdit* edit);
}  // namespace

DateField::DateField() : QDateEdit() {
    setCalendarPopup(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Щелчок — выбрать дату в календаре. Можно и вписать цифрами."));
    setDateRange(FIRST_DATE, LAST_DATE);
    lineEdit()->installEventFilter(this);
}

void DateField::_make_calendar() {
    if (calendar_made_) return;
    calendar_made_ = true;
    // Digits typed into the open calendar went to its own little editor, which took each digit of
    // the year as a year of its own and ended at its earliest date. The calendar now ignores
    // them; the field itself takes typed dates.
    calendarWidget()->setDateEditEnabled(false);
    style_calendar_now(this);
}

bool DateField::calendar_open() const {
    const auto* cal = findChild<QCalendarWidget*>();
    return cal && cal->isVisible();
}

void DateField::show_date(const QDate& date) {
    setDateRange(date.isValid() ? std::min(FIRST_DATE, date) : FIRST_DATE,
                 date.isValid() ? std::max(LAST_DATE, date) : LAST_DATE);
    setDate(date);
}

bool DateField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            QMouseEvent here(QEvent::MouseButtonPress, lineEdit()->mapToParent(press->position()),
                             press->globalPosition(), Qt::LeftButton, press->buttons(), press->modifiers());
            mousePressEvent(&here);
            return true;
        }
    }
    return QDateEdit::eventFilter(watched, event);
}

void DateField::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) _make_calendar();
    if (event->button() == Qt::LeftButton && event->position().x() < width() - ARROW_ZONE) {
        // Redirect the press onto the drop-down button so the base class opens the calendar.
        QMouseEvent moved(QEvent::MouseButtonPress,
                          QPointF(width() - ARROW_ZONE / 2, height() / 2.0),
                          event->globalPosition(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QDateEdit::mousePressEvent(&moved);
        event->setAccepted(moved.isAccepted());
        return;
    }
    QDateEdit::mousePressEvent(event);
}

void style_calendar(QDateEdit* edit) {
    if (!qobject_cast<DateField*>(edit)) style_calendar_now(edit);
}

namespace {

void style_calendar_now(QDateEdit* edit) {
    QCalendarWidget* cal = edit->calendarWidget();
    if (!cal) return;
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cal->setGridVisible(false);
    cal->setMinimumSize(320, 260);
    // Weekends in the theme's red, not Qt's pure one.
    QTextCharFormat weekend = cal->weekdayTextFormat(Qt::Saturday);
    weekend.setForeground(QColor(WEEKEND_RED));
    for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday}) cal->setWeekdayTextFormat(day, weekend);
    const std::pair<const char*, QString> buttons[] = {
        {"qt_calendar_prevmonth", QStringLiteral("‹")},
        {"qt_calendar_nextmonth", QStringLiteral("›")},
    };
    for (const auto& [name, text] : buttons) {
        if (auto* b = cal->findChild<QToolButton*>(QString::fromLatin1(name))) {
            b->setIcon(QIcon());
            b->setText(text);
        }
    }
}

}  // namespace

}  // namespace malvek::ui
