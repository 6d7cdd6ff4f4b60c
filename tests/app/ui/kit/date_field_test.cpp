/*
 * Drives the date field as a user would, with mouse presses and keys sent to a shown widget, and
 * checks what opens and which date results. The fixture builds a field of fixed size under the
 * application's style sheet for each test, so click positions can be given as exact pixels. Tests
 * press through one helper and then ask whether the calendar is visible. The later tests look into
 * the open calendar itself: its buttons, its weekend colours and the dates it lets through. The
 * style sheet and the active popup belong to the whole application, so both are cleaned up after
 * each test.
 */
#include "app/ui/kit/style.h"
#include "app/ui/kit/date_field.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace malvek::ui;

namespace {

class DateFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        qApp->setStyleSheet(QSS());
        field = std::make_unique<DateField>();
        field->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        field->setDate(QDate(2026, 3, 14));
        // The width fixes the click positions used below: 120 - 28 = 92 is the first pixel of the
        // arrow zone and 91 the last one left of it.
        field->setFixedSize(120, 31);
        field->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(field.get()));
    }
    void TearDown() override {
        // An open calendar would otherwise still be the active popup when the next test starts.
        if (auto* p = QApplication::activePopupWidget()) p->close();
        field.reset();
        qApp->setStyleSheet(QString());
    }
    // With the calendar popup turned on, calendarWidget() creates the calendar when there is none
    // yet, so even asking this question can bring it into being.
    bool calendar_open() const { return field->calendarWidget() && field->calendarWidget()->isVisible(); }
    // Once the press has opened a popup, the release goes to that popup, as the popup holds the
    // mouse. The point is then read in the popup's own coordinates.
    void press(Qt::MouseButton b, int x, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mousePress(field.get(), b, mods, QPoint(x, field->height() / 2));
        QTest::mouseRelease(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : field.get(),
                            b, mods, QPoint(x, field->height() / 2));
    }
    std::unique_ptr<DateField> field;
};

}  // namespace

TEST_F(DateFieldTest, LeftClickLeftOfArrowZoneOpensCalendar) {
    press(Qt::LeftButton, 91);
    EXPECT_TRUE(calendar_open());
}

TEST_F(DateFieldTest, ModifiersDoNotStopTheCalendar) {
    for (auto mods : {Qt::ShiftModifier, Qt::ControlModifier}) {
        press(Qt::LeftButton, 10, mods);
        EXPECT_TRUE(calendar_open());
        // Without this the second pass would find the first pass's calendar still open and prove
        // nothing.
        if (auto* p = QApplication::activePopupWidget()) p->close();
    }
}

TEST_F(DateFieldTest, BoundaryPixelGoesToBaseUnchanged) {
    // Without the sheet the platform style's arrow is narrower than 28 px, so a press the field
    // passes on unchanged (x >= width - 28) and that misses that arrow opens nothing.
    qApp->setStyleSheet(QString());
    press(Qt::LeftButton, 92);
    EXPECT_FALSE(calendar_open());
    // One pixel further left the field opens the calendar by itself, without help from the style's
    // arrow.
    press(Qt::LeftButton, 91);
    EXPECT_TRUE(calendar_open());
}

TEST_F(DateFieldTest, ArrowZoneStillOpensThroughTheBaseClass) {
    // 110 lies between 92 and 119, inside the arrow zone as the style sheet draws it.
    press(Qt::LeftButton, 110);
    EXPECT_TRUE(calendar_open());
}


TEST_F(DateFieldTest, OtherButtonsDoNotOpenCalendar) {
    press(Qt::MiddleButton, 10);
    EXPECT_FALSE(calendar_open());
}

TEST_F(DateFieldTest, DigitsCanBeTyped) {
    // Typed keys count only in an active window with the focus, so both are secured first.
    field->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(field.get()));
    field->setFocus();
    QTest::qWait(10);
    // The day comes first in dd.MM.yyyy, so the two digits turn 14 into 21 and leave month and
    // year alone.
    QTest::keyClicks(field.get(), QStringLiteral("21"));
    EXPECT_EQ(field->date(), QDate(2026, 3, 21));
    EXPECT_FALSE(calendar_open());
}

// The calendar as it pops up: made at the first press, with its look.
TEST_F(DateFieldTest, CalendarLook) {
    EXPECT_EQ(field->toolTip(), QStringLiteral("Щелчок — выбрать дату в календаре. Можно и вписать цифрами."));
    EXPECT_TRUE(field->calendarPopup());
    // Has to come before any call of calendarWidget(), which would create the calendar itself.
    EXPECT_EQ(field->findChild<QCalendarWidget*>(), nullptr);
    press(Qt::LeftButton, 10);
    ASSERT_TRUE(calendar_open());
    EXPECT_TRUE(field->calendar_open());
    QCalendarWidget* cal = field->calendarWidget();
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
    EXPECT_FALSE(cal->isGridVisible());
    EXPECT_EQ(cal->minimumSize(), QSize(320, 260));
    // These are the object names Qt gives its own buttons; if they changed, the lookup would
    // return null and the test would stop at the assertion below.
    auto* prev = cal->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
    auto* next = cal->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
    ASSERT_TRUE(prev && next);
    EXPECT_EQ(prev->text(), QStringLiteral("‹"));
    EXPECT_EQ(next->text(), QStringLiteral("›"));
    // A tool button in its default style shows its text only when it has no icon.
    EXPECT_TRUE(prev->icon().isNull());
    EXPECT_TRUE(next->icon().isNull());
    // Weekends in the theme's red; weekdays left as they were.
    for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday})
        EXPECT_EQ(cal->weekdayTextFormat(day).foreground().color(), QColor(WEEKEND_RED)) << day;
    EXPECT_NE(cal->weekdayTextFormat(Qt::Friday).foreground().color(), QColor(WEEKEND_RED));
}

namespace {

// The contrast ratio of two colours as the accessibility guidelines define it.
double contrast(const QColor& a, const QColor& b) {
    const auto lum = [](const QColor& c) {
        // Turns a stored sRGB channel from 0 to 1 into linear light, which the weighted sum needs.
        const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black on
    // white gives 1.05 / 0.05 = 21, two equal colours give 1.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

}  // namespace

TEST_F(DateFieldTest, WeekendsReadOnTheirBackground) {
    // Every weekend cell of the open calendar, the day names' row among them, against the
    // background it is drawn on.
    press(Qt::LeftButton, 10);
    ASSERT_TRUE(calendar_open());
    auto* view = field->calendarWidget()->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();
    const QImage shot = view->viewport()->grab().toImage();
    int cells = 0;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            const QModelIndex at = view->model()->index(r, c);
            // A selected cell is painted in the selection's colours. Here that is 14.03.2026,
            // itself a Saturday.
            if (view->selectionModel()->isSelected(at)) continue;
            const QColor text = at.data(Qt::ForegroundRole).value<QBrush>().color();
            if (text != QColor(WEEKEND_RED)) continue;
            // Two pixels in from the corner, to sample the background rather than the cell's edge
            // or its digits.
            const QColor ground = shot.pixelColor(view->visualRect(at).topLeft() + QPoint(2, 2));
            EXPECT_GE(contrast(text, ground), 4.5) << r << "," << c << " on " << ground.name().toStdString();
            ++cells;
        }
    // Two day names and eight days: March 2026 has nine weekend days, less the selected 14th. It
    // also keeps the test from passing when no cell was compared.
    EXPECT_GE(cells, 2 + 8);
}

TEST_F(DateFieldTest, ClickOnTheTextItselfOpensCalendar) {
    QLineEdit* text = field->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    const QPoint at(10, text->height() / 2);
    // The press goes to the inner line edit, which gets the mouse before the field around it does.
    QTest::mousePress(text, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(calendar_open());
    if (auto* p = QApplication::activePopupWidget()) p->close();
    QTest::mousePress(text, Qt::RightButton, Qt::NoModifier, at);
    EXPECT_FALSE(calendar_open());
}

// Digits typed into the open calendar once ended at its earliest date, 14.09.1752: now they
// change nothing there, and no field reaches outside 2000-2099.
TEST_F(DateFieldTest, DigitsTypedIntoTheOpenCalendarNeverMakeAStrayDate) {
    press(Qt::LeftButton, 10);
    ASSERT_TRUE(calendar_open());
    // The keys go where the open calendar takes them: its day view.
    QWidget* view = field->calendarWidget()->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr);
    // 01.01.2019 lies within the allowed years, so an accepted entry would show up as a changed
    // date and not be hidden by the limits.
    for (QChar c : QStringLiteral("01012019")) QTest::keyClick(view, c.toLatin1());
    QTest::keyClick(view, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->date(), QDate(2026, 3, 14));
    EXPECT_EQ(field->calendarWidget()->selectedDate(), QDate(2026, 3, 14));

    EXPECT_EQ(field->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(field->maximumDate(), QDate(2099, 12, 31));
    EXPECT_EQ(field->calendarWidget()->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(field->calendarWidget()->maximumDate(), QDate(2099, 12, 31));
    // A date below the minimum is moved up to it, not refused: the field shows 01.01.2000 and not
    // the earlier 14.03.2026.
    field->setDate(QDate(1752, 9, 14));
    EXPECT_EQ(field->date(), QDate(2000, 1, 1));
}
