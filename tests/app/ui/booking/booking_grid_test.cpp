#include <gtest/gtest.h>

#include <cmath>

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "app/booking/hours.h"
#include "app/ui/booking/booking_grid.h"
#include "app/ui/kit/style.h"
#include "support/app_look.h"
#include "support/drawn_texts.h"

using namespace malvek;
using namespace malvek::ui;

namespace {

const QDate MON(2026, 3, 2);  // a Monday

std::vector<QDate> week_of(const QDate& monday) {
    std::vector<QDate> out;
    for (int i = 0; i < 7; ++i) out.push_back(monday.addDays(i));
    return out;
}

Appointment appt(long long id, const QDate& day, int start, int minutes, int post, const char* status = "planned") {
    Appointment a;
    a.id = id;
    a.day = day.toString(Qt::ISODate);
    a.start = start;
    a.minutes = minutes;
    a.post = post;
    a.status = status;
    a.plate = "А123ВС77";
    a.client = "Иванов";
    return a;
}

// Counts paints of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

const QStringList TWO{"Пост 1", "Пост 2"};

QColor pixel(BookingGrid& g, QPointF p) {
    const QImage img = g.grab().toImage();
    return img.pixelColor(p.toPoint());
}

// Colour within a few units per channel (antialiasing, rounding of translucent fills).
::testing::AssertionResult near(const QColor& got, const QColor& want, int tol = 2) {
    if (std::abs(got.red() - want.red()) <= tol && std::abs(got.green() - want.green()) <= tol &&
        std::abs(got.blue() - want.blue()) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got.name().toStdString() << " is not " << want.name().toStdString();
}

}  // namespace

TEST(BookingGridGeometry, NewGridAndMinimumHeights) {
    BookingGrid g;
    g.resize(1000, 700);
    EXPECT_EQ(g._header_h(), 36);
    EXPECT_EQ(g._rows(), 22);
    EXPECT_DOUBLE_EQ(g._col_w(), 1000 - 58);
    EXPECT_FALSE(g._hit(QPointF(500, 300)).has_value());
    EXPECT_TRUE(g.hasMouseTracking());

    g.set_view({MON}, {"Пост 1"}, 540, 1200, 30, {});
    EXPECT_EQ(g.minimumHeight(), 610);
    g.set_view({MON}, TWO, 540, 1200, 30, {});
    EXPECT_EQ(g.minimumHeight(), 632);
    g.set_view({MON}, {"Пост 1"}, 540, 1200, 45, {});
    EXPECT_EQ(g._rows(), 15);
    EXPECT_EQ(g.minimumHeight(), 428);
}

TEST(BookingGridGeometry, ColumnsRowsAndCells) {
    AppLook look;  // the program's faces: a week of two posts fits 1458 pixels
    BookingGrid g;
    g.resize(1458, 800);
    g.set_view(week_of(MON), TWO, 540, 1200, 30, {});
    EXPECT_DOUBLE_EQ(g._col_w(), 100);
    EXPECT_DOUBLE_EQ(g._x(2, 1), 558);
    EXPECT_EQ(g._hit({557.9, 100}), GridHit::slot(MON.addDays(2), 570, 0));
    EXPECT_EQ(g._hit({558, 100})->post, 1);
    // Time column and header band, also on the band of post names: nothing.
    for (QPointF p : {QPointF(57.9, 300), QPointF(300, 10), QPointF(300, 57.9)}) EXPECT_FALSE(g._hit(p)) << p.x();
    EXPECT_EQ(g._hit({58, 58}), GridHit::slot(MON, 540, 0));

    BookingGrid one;
    one.resize(1000, 800);
    one.set_view({MON}, {"Пост 1"}, 540, 1200, 30, {});
    EXPECT_DOUBLE_EQ(one._y(600), 88);
    EXPECT_EQ(one._hit({300, 87.9})->minute, 570);
    EXPECT_EQ(one._hit({300, 88})->minute, 600);

    // Slot 45: the last row begins at 19:30; below it nothing, though the widget is taller.
    one.set_view({MON}, {"Пост 1"}, 540, 1200, 45, {});
    EXPECT_EQ(one._hit({300, 36 + 14 * 26 + 5})->minute, 1170);
    EXPECT_FALSE(one._hit({300, 36 + 15 * 26 + 5}));
}

TEST(BookingGridGeometry, BlocksOnTheirPost) {
    AppLook look;  // the program's faces: a week of two posts fits 1458 pixels
    BookingGrid g;
    g.resize(1458, 800);
    const QDate wed = MON.addDays(2);
    std::vector<Appointment> list{
        appt(1, wed, 600, 90, 1),
        appt(5, MON.addDays(7), 600, 60, 0),
        appt(6, MON.addDays(4), 600, 60, 3),
        appt(7, MON.addDays(5), 600, 60, -1),
    };
    g.set_view(week_of(MON), TWO, 540, 1200, 30, list);
    EXPECT_EQ(g.start, 540);
    EXPECT_EQ(g.end, 1200);
    EXPECT_EQ(*g._appt_rect(list[0]), QRectF(560, 111, 96, 76));
    EXPECT_FALSE(g._appt_rect(list[1]));  // not a shown day
    // Post 3 of two shows on the second, post -1 on the first.
    EXPECT_EQ(g._post_of(list[2]), 1);
    EXPECT_EQ(*g._appt_rect(list[2]), QRectF(960, 111, 96, 50));
    EXPECT_EQ(g._hit({1000, 130}), GridHit::appt(6));
    EXPECT_DOUBLE_EQ(g._appt_rect(list[3])->left(), 1060);
    // Block edges belong to the block; the gap beside it is the cell underneath.
    EXPECT_EQ(g._hit({560, 111}), GridHit::appt(1));
    EXPECT_EQ(g._hit({656, 187}), GridHit::appt(1));
    EXPECT_EQ(g._hit({559, 116}), GridHit::slot(wed, 600, 1));
}

// Every booking of a shown day is in sight: the hours widen by whole slots to take in those
// outside the working day, within the day's 24 hours.
TEST(BookingGridGeometry, TheShownHoursWidenToEveryBooking) {
    BookingGrid g;
    g.resize(1000, 800);
    std::vector<Appointment> list{appt(1, MON, 480, 120, 0), appt(2, MON, 1140, 120, 0), appt(3, MON, 430, 40, 0),
                                  appt(4, MON.addDays(1), 300, 60, 0)};
    g.set_view({MON}, {"Пост 1"}, 540, 1200, 30, list);
    EXPECT_EQ(g.start, 420);  // 07:10 begins in the 07:00 row
    EXPECT_EQ(g.end, 1260);
    EXPECT_EQ(g._rows(), 28);
    EXPECT_EQ(g.minimumHeight(), 36 + 28 * 26 + 2);
    EXPECT_EQ(*g._appt_rect(list[0]), QRectF(60, 89, 938, 102));   // 08:00-10:00, whole
    EXPECT_EQ(*g._appt_rect(list[1]), QRectF(60, 661, 938, 102));  // 19:00-21:00, whole
    EXPECT_DOUBLE_EQ(g._appt_rect(list[2])->top(), 36 + 26.0 / 3 + 1);
    EXPECT_EQ(g._hit({500, 40}), GridHit::slot(MON, 420, 0));  // a free cell before the working day
    EXPECT_EQ(g._hit({500, 700}), GridHit::appt(2));

    // Past midnight a block ends at 24:00; one that begins there gets the last slot of the day.
    Appointment late = appt(5, MON, 1410, 60, 0), later = appt(6, MON, 1500, 30, 0);
    g.set_view({MON}, {"Пост 1"}, 540, 1200, 30, {late, later});
    EXPECT_EQ(g.start, 540);
    EXPECT_EQ(g.end, 1440);
    EXPECT_EQ(*g._appt_rect(late), QRectF(60, 791, 468, 24));
    EXPECT_EQ(*g._appt_rect(later), QRectF(530, 791, 468, 24));
    // Before midnight: from 00:00, on the rows of the working day's slots.
    Appointment early = appt(7, MON, -60, 120, 0);
    g.set_view({MON}, {"Пост 1"}, 540, 1200, 30, {early});
    EXPECT_EQ(g.start, 0);
    EXPECT_EQ(*g._appt_rect(early), QRectF(60, 37, 938, 50));
    g.set_view({MON}, {"Пост 1"}, 540, 1200, 25, {appt(8, MON, 5, 60, 0)});
    EXPECT_EQ(g.start, 15);
}

// Bookings of one post that overlap stand side by side, each its share of the column, in order
// of start; each is hit and named by its own tool tip.
TEST(BookingGridGeometry, OverlappingBookingsStandSideBySide) {
    BookingGrid g;
    g.resize(1000, 800);
    Appointment a = appt(1, MON, 600, 120, 0), b = appt(2, MON, 630, 60, 0), c = appt(3, MON, 690, 60, 0),
                d = appt(4, MON, 780, 60, 0);
    b.plate = "В222ВВ77";
    g.set_view({MON}, {"Пост 1"}, 540, 1200, 30, {b, a, c, d});
    // Column 942 wide: two lanes of 468 with 2 pixels between them inside its 2-pixel margins.
    EXPECT_EQ(*g._appt_rect(a), QRectF(60, 89, 468, 102));
    EXPECT_EQ(*g._appt_rect(b), QRectF(530, 115, 468, 50));
    EXPECT_EQ(*g._appt_rect(c), QRectF(530, 167, 468, 50));  // after b, in its lane
    EXPECT_EQ(*g._appt_rect(d), QRectF(60, 245, 938, 50));   // alone again: the whole column
    EXPECT_EQ(g._hit({300, 140}), GridHit::appt(1));
    EXPECT_EQ(g._hit({700, 140}), GridHit::appt(2));
    EXPECT_EQ(g._hit({700, 190}), GridHit::appt(3));
    EXPECT_EQ(g._tip(g._hit({700, 140})), "10:30–11:30  ·  Записан\nВ222ВВ77\nИванов");
    // Another post's bookings at the same time keep their whole column.
    BookingGrid two;
    two.resize(1000, 800);
    two.set_view({MON}, TWO, 540, 1200, 30, {a, appt(5, MON, 630, 60, 1)});
    EXPECT_EQ(two._appt_rect(a)->width(), 467);
    EXPECT_EQ(two._appt_rect(*two._find(5))->width(), 467);
}

TEST(BookingGridPaint, BandBackgroundTintsAndBlocks) {
    AppLook look;  // the program's faces: a week of two posts fits 1458 pixels
    BookingGrid g;
    g.resize(1458, 700);
    g.now = [] { return QDateTime(MON.addDays(1), QTime(12, 0)); };  // Tuesday noon
    Appointment planned = appt(1, MON, 600, 120, 0);
    Appointment arrived = appt(2, MON, 600, 120, 1, "arrived");
    Appointment noshow = appt(3, MON.addDays(2), 600, 120, 0, "no_show");
    Appointment odd = appt(4, MON.addDays(2), 600, 120, 1, "lost");
    g.set_view(week_of(MON), TWO, 540, 1200, 30, {planned, arrived, noshow, odd}, 2);
    const QImage img = g.grab().toImage();
    auto at = [&](double x, double y) { return img.pixelColor(QPointF(x, y).toPoint()); };

    EXPECT_TRUE(near(at(3, 3), QColor("#141517")));       // header band over the time column
    EXPECT_TRUE(near(at(3, 300), QColor(C.panel)));       // background of the time column
    EXPECT_TRUE(near(at(g._x(0, 0) + 50, 600), QColor(C.panel)));  // an ordinary day's free cell
    // Today's tint: accent at alpha 14 over the panel; the weekend's: white at alpha 6.
    auto over = [](QColor base, QColor top, int alpha) {
        auto mix = [&](int b, int t) { return (b * (255 - alpha) + t * alpha) / 255; };
        return QColor(mix(base.red(), top.red()), mix(base.green(), top.green()), mix(base.blue(), top.blue()));
    };
    EXPECT_TRUE(near(at(g._x(1, 0) + 50, 600), over(QColor(C.panel), QColor(232, 137, 43), 14)));
    EXPECT_TRUE(near(at(g._x(5, 0) + 50, 600), over(QColor(C.panel), QColor(255, 255, 255), 6)));
    // Today's bar under its title.
    EXPECT_TRUE(near(at(g._x(1, 0) + 100, 33), QColor(C.accent)));

    // Fills away from the text, status bars at the left edge; an unknown status paints as planned.
    const std::pair<const Appointment*, std::pair<const char*, QString>> blocks[] = {
        {&planned, {"#3a2f22", C.accent}}, {&arrived, {"#26321f", C.ok}},
        {&noshow, {"#3a2423", C.danger}},  {&odd, {"#3a2f22", C.accent}}};
    for (const auto& [a, colours] : blocks) {
        const QRectF r = *g._appt_rect(*a);
        EXPECT_TRUE(near(at(r.right() - 6, r.bottom() - 6), QColor(colours.first))) << *a->id;
        EXPECT_TRUE(near(at(r.left() + 2, r.center().y()), QColor(colours.second))) << *a->id;
    }
    // The selected block's outline is the 2-pixel accent.
    const QRectF sel = *g._appt_rect(arrived);
    EXPECT_TRUE(near(at(sel.center().x(), sel.top()), QColor(C.accent), 40));

    // Under the pointer a block is filled 25 % lighter.
    g.hover = GridHit::appt(1);
    const QRectF r = *g._appt_rect(planned);
    EXPECT_TRUE(near(pixel(g, {r.right() - 6, r.bottom() - 6}), QColor("#3a2f22").lighter(125)));
}

TEST(BookingGridPaint, AHalfHourBookingShowsItsPlate) {
    AppLook look;
    BookingGrid g;
    g.resize(1458, 700);
    // The plate is the block's only text in the bright text colour: the time is muted.
    const Appointment half = appt(1, MON, 600, 30, 0);
    g.set_view(week_of(MON), TWO, 540, 1200, 30, {half}, 2);
    const QImage img = g.grab().toImage();
    const QRect r = g._appt_rect(half)->toAlignedRect();
    int bright = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left() + 6; x <= r.right(); ++x) bright += near(img.pixelColor(x, y), QColor(C.text), 40) ? 1 : 0;
    EXPECT_GT(bright, 20);
}

TEST(BookingGridPaint, AWiderBlockNeverShowsFewerLines) {
    // An hour's booking from the narrowest post column of a week up to a day's: each wider
    // block draws at least the lines a narrower one drew, the client's name among them.
    AppLook look;
    BookingGrid g;
    Appointment hour = appt(1, MON, 600, 60, 0);
    hour.plate = "М555ММ 123";
    hour.client = "Егоров Андрей";
    hour.reason = "Замена колодок";
    int before = 0;
    for (int col = static_cast<int>(std::ceil(BookingGrid::min_col_w())); col <= 700; col += 7) {
        SCOPED_TRACE(col);
        g.resize(GridModel::TIME_W + col * 2, 700);
        g.set_view({MON}, TWO, 540, 1200, 30, {hour});
        const QRectF block = *g._appt_rect(hour);
        int lines = 0;
        bool client = false;
        for (const DrawnText& d : drawn_texts(&g)) {
            if (!block.contains(d.at)) continue;
            ++lines;
            client = client || d.text.startsWith(QStringLiteral("Егор"));
        }
        EXPECT_TRUE(client);
        EXPECT_GE(lines, before);
        before = lines;
    }
}

TEST(BookingGridPaint, HoverCellAndNowLine) {
    BookingGrid g;
    g.resize(800, 700);
    g.now = [] { return QDateTime(MON, QTime(11, 0)); };
    g.set_view({MON}, {"Пост 1"}, 540, 1200, 30, {});
    g.hover = GridHit::slot(MON, 600, 0);
    const QImage img = g.grab().toImage();
    // The hover cell's translucent accent fill, left of its centred "+ 10:00" text.
    const QColor cell = img.pixelColor(QPoint(70, static_cast<int>(g._y(600)) + 13));
    auto over = [](QColor base, int alpha) {
        auto mix = [&](int b, int t) { return (b * (255 - alpha) + t * alpha) / 255; };
        return QColor(mix(base.red(), 232), mix(base.green(), 137), mix(base.blue(), 43));
    };
    EXPECT_TRUE(near(cell, over(over(QColor(C.panel), 14), 30), 3));  // over today's tint
    // The current-time line at 11:00 in danger.
    EXPECT_TRUE(near(img.pixelColor(QPoint(400, static_cast<int>(g._y(660)))), QColor(C.danger), 30));
}

// A hover left over from an earlier view is dropped with it: no highlight on a day not shown.
TEST(BookingGridPointer, NewViewDropsStaleHover) {
    BookingGrid g;
    g.resize(800, 700);
    g.set_view({MON}, {"Пост 1"}, 540, 1200, 30, {appt(1, MON, 600, 60, 0)});
    g.hover = GridHit::slot(MON, 540, 0);
    g.set_view({MON}, {"Пост 1"}, 540, 1200, 30, {appt(1, MON, 600, 60, 0)});
    EXPECT_EQ(g.hover, GridHit::slot(MON, 540, 0));  // still shown: kept
    g.hover = GridHit::appt(1);
    g.set_view({MON}, {"Пост 1"}, 540, 1200, 30, {appt(1, MON, 600, 60, 0)});
    EXPECT_EQ(g.hover, GridHit::appt(1));

    g.hover = GridHit::slot(MON, 540, 0);
    g.set_view({MON.addDays(1)}, {"Пост 1"}, 540, 1200, 30, {});
    EXPECT_FALSE(g.hover.has_value());
    g.hover = GridHit::appt(1);
    g.set_view({MON.addDays(1)}, {"Пост 1"}, 540, 1200, 30, {});
    EXPECT_FALSE(g.hover.has_value());
    // Even a hover set from outside on a day not shown paints nothing.
    g.hover = GridHit::slot(MON, 540, 0);
    const QImage img = g.grab().toImage();
    EXPECT_TRUE(near(img.pixelColor(QPoint(70, static_cast<int>(g._y(540)) + 13)), QColor(C.panel)));
}

TEST(BookingGridPointer, MovesTipsAndRepaints) {
    BookingGrid g;
    g.resize(800, 700);
    g.set_view({MON.addDays(3)}, TWO, 540, 1200, 30, {appt(1, MON.addDays(3), 540, 60, 0)});
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    PaintCounter counter;
    g.installEventFilter(&counter);
    auto move_to = [&](QPointF p) {
        QTest::mouseMove(&g, p.toPoint());
        QCoreApplication::processEvents();
    };
    const double cw = g._col_w();
    const QPointF cell(58 + cw + 20, g._y(630) + 5);
    move_to(cell);
    EXPECT_EQ(g.hover, GridHit::slot(MON.addDays(3), 630, 1));
    EXPECT_EQ(g.toolTip(), "Записать: 05.03 в 10:30, Пост 2");
    EXPECT_EQ(g.cursor().shape(), Qt::PointingHandCursor);
    const int after_first = counter.paints;
    EXPECT_GE(after_first, 1);
    move_to(cell + QPointF(5, 5));  // same cell: no repaint
    EXPECT_EQ(counter.paints, after_first);
    move_to(QPointF(58 + cw + 20, g._y(660) + 5));
    EXPECT_GT(counter.paints, after_first);
    EXPECT_EQ(g.toolTip(), "Записать: 05.03 в 11:00, Пост 2");

    move_to(g._appt_rect(*g._find(1))->center());
    EXPECT_EQ(g.hover, GridHit::appt(1));
    EXPECT_EQ(g.toolTip(), "09:00–10:00  ·  Записан\nА123ВС77\nИванов");
    move_to(QPointF(20, 300));  // time column
    EXPECT_FALSE(g.hover);
    EXPECT_EQ(g.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(g.toolTip(), "");
}

TEST(BookingGridPointer, APostTitleDrawnCutShowsWholeUnderThePointer) {
    AppLook look;
    BookingGrid g;
    const QStringList posts{"Подъёмник 1", "Развал-схождение и балансировка"};
    g.resize(GridModel::TIME_W + static_cast<int>(std::ceil(BookingGrid::min_col_w())) * 14, 700);
    g.set_view(week_of(MON), posts, 540, 1200, 30, {});
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    int cut = 0, whole = 0;
    for (const DrawnText& d : drawn_texts(&g)) {
        if (d.at.y() < GridModel::DAY_H || d.at.y() > GridModel::DAY_H + GridModel::POST_H) continue;
        QTest::mouseMove(&g, QPoint(static_cast<int>(d.at.x()) + 3, GridModel::DAY_H + GridModel::POST_H / 2));
        QCoreApplication::processEvents();
        if (d.cut()) {
            ++cut;
            EXPECT_EQ(g.toolTip(), posts[1]);
        } else {
            ++whole;
            EXPECT_EQ(g.toolTip(), "") << d.text.toStdString();
        }
    }
    EXPECT_GE(cut, 7);
    EXPECT_GE(whole, 7);
}

TEST(BookingGridPointer, PressesAndDoubleClicks) {
    BookingGrid g;
    g.resize(800, 700);
    g.set_view({MON}, {"Пост 1"}, 540, 1200, 30, {appt(7, MON, 600, 60, 0)});
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    QSignalSpy slots_(&g, &BookingGrid::slot_clicked), clicks(&g, &BookingGrid::appt_clicked),
        doubles(&g, &BookingGrid::appt_double);
    const QPoint block = g._appt_rect(*g._find(7))->center().toPoint();
    const QPoint cell(300, static_cast<int>(g._y(690) + 20));  // low in the 11:30 row

    QTest::mouseClick(&g, Qt::LeftButton, {}, cell);
    ASSERT_EQ(slots_.count(), 1);
    EXPECT_EQ(slots_[0][0].toDate(), MON);
    EXPECT_EQ(slots_[0][1].toInt(), 690);  // the row's start, not the minute under the pointer
    EXPECT_EQ(slots_[0][2].toInt(), 0);
    QTest::mouseClick(&g, Qt::LeftButton, {}, block);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toLongLong(), 7);
    QTest::mouseClick(&g, Qt::RightButton, {}, block);
    QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(20, 300));
    QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(slots_.count(), 1);

    QTest::mouseDClick(&g, Qt::RightButton, {}, block);
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles[0][0].toLongLong(), 7);
    QTest::mouseDClick(&g, Qt::LeftButton, {}, cell);
    EXPECT_EQ(doubles.count(), 1);
}

TEST(BookingGridPointer, TipsPastMidnightAndPlainText) {
    BookingGrid g;
    g.resize(800, 700);
    Appointment late = appt(1, MON, 1410, 60, 0, "no_show");
    late.plate.clear();
    late.client = "<b>Пётр</b>";
    late.reason = "ТО\nколодки";
    g.set_view({MON}, {"Пост 1"}, 1380, 1470, 30, {late});
    EXPECT_EQ(g._tip(GridHit::appt(1)), "23:30–24:30  ·  Не приехал\n<b>Пётр</b>\nТО\nколодки");
    EXPECT_EQ(g._tip(GridHit::slot(MON, 1440, 0)), "Записать: 02.03 в 24:00, Пост 1");
    EXPECT_EQ(g._tip(GridHit::appt(99)), "");
}

// A week of three posts on a small window: each column keeps the room for a block's times and a
// whole plate and for the free cell's "+ 15:30"; the week scrolls sideways instead, under a time
// column that stays in sight.
TEST(BookingGridNarrow, AWeekTooWideScrollsSidewaysUnderAStandingTimeColumn) {
    AppLook look;
    const QStringList three{"Подъёмник 1", "Подъёмник 2", "Развал-схождение"};
    Appointment a = appt(1, MON, 540, 60, 0);
    a.plate = "М555ММ 123";
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* g = new BookingGrid;
    area.setWidget(g);
    area.resize(800, 500);
    g->set_view(week_of(MON), three, 540, 1200, 30, {a});
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    EXPECT_EQ(g->minimumWidth(), static_cast<int>(std::ceil(58 + 21 * BookingGrid::min_col_w())));
    EXPECT_GE(g->width(), g->minimumWidth());
    EXPECT_GT(area.horizontalScrollBar()->maximum(), 0);

    const QRectF block = *g->_appt_rect(a);
    const double room = block.width() - 13;  // the text stands 9 from the left, 4 from the right
    EXPECT_GE(room, QFontMetricsF(QFont(HEAD_FONT, BookingGrid::PLATE_PT_NARROW)).horizontalAdvance(a.plate));
    EXPECT_GE(room, QFontMetricsF(QFont(BODY_FONT, 8)).horizontalAdvance(QStringLiteral("09:00")));
    EXPECT_GE(g->_col_w() - 4, QFontMetricsF(QFont(BODY_FONT, 9)).horizontalAdvance(QStringLiteral("+ 15:30")));

    // Scrolled so that Monday's block lies under the time column: it is covered there, and the
    // column is no cell, while the block still takes a click beside it.
    area.horizontalScrollBar()->setValue(static_cast<int>(block.left()) - 20);
    QCoreApplication::processEvents();
    const double left = -g->x();
    ASSERT_GT(left, 0);
    const double y = block.center().y();
    EXPECT_FALSE(g->_hit({left + 30, y}));
    EXPECT_EQ(g->_hit({left + 70, y}), GridHit::appt(1));
    const QImage img = g->grab().toImage();
    EXPECT_TRUE(near(img.pixelColor(QPointF(left + 30, y).toPoint()), QColor(C.panel)));
    EXPECT_TRUE(near(img.pixelColor(QPointF(left + 70, block.bottom() - 4).toPoint()), QColor("#3a2f22")));
}
