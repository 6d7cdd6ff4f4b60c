// The status bar's notices read whole: the newest in full, an older one held beside it only in
// the room it leaves, and a notice drawn cut whole in its tooltip.
#include "app/ui/window/notices.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "support/app_look.h"
#include "support/drawn_texts.h"

using namespace malvek::ui;

namespace {

const QString SHORTAGE = QStringLiteral(
    "«Масло моторное 5W-40 синтетическое»: на складе не хватает. Наряд не закроется, пока не оформлен приход.");
const QString REFUSED = QStringLiteral(
    "Значение «-1» не принято: число не может быть отрицательным. В строке осталось прежнее значение.");

struct Bar {
    AppLook look;
    QMainWindow w;
    Notices* notices = new Notices(w.statusBar());

    explicit Bar(int width) {
        w.resize(width, 300);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();
    }
    QStatusBar* bar() { return w.statusBar(); }
    // The text drawn for this notice in the bar, and where it starts. A line is drawn in runs
    // of one script each: runs on one baseline that follow each other make one text.
    std::optional<DrawnText> drawn(const QString& notice) {
        std::vector<DrawnText> pieces = drawn_texts(bar());
        std::sort(pieces.begin(), pieces.end(), [](const DrawnText& a, const DrawnText& c) {
            return a.at.y() != c.at.y() ? a.at.y() < c.at.y() : a.at.x() < c.at.x();
        });
        std::vector<DrawnText> texts;
        for (const DrawnText& p : pieces) {
            if (!texts.empty() && texts.back().at.y() == p.at.y() && p.at.x() - right_of(texts.back()) < 12)
                texts.back().text += p.text;
            else
                texts.push_back(p);
        }
        for (const DrawnText& d : texts)
            if (!d.text.isEmpty() && (d.text == notice || (d.cut() && notice.startsWith(d.text.chopped(1)))))
                return d;
        return std::nullopt;
    }
    // Where the drawn text ends.
    int right_of(const DrawnText& d) { return qRound(d.at.x()) + bar()->fontMetrics().horizontalAdvance(d.text); }
    // The tooltip over this point of the bar.
    QString tip_at(QPoint at) {
        QToolTip::hideText();
        QWidget* under = bar()->childAt(at);
        QWidget* target = under ? under : bar();
        const QPoint local = target->mapFrom(bar(), at);
        QHelpEvent help(QEvent::ToolTip, local, target->mapToGlobal(local));
        QApplication::sendEvent(target, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

}  // namespace

TEST(Notices, TheNewestNoticeIsDrawnWholeAndTheHeldOneOnlyInTheRoomItLeaves) {
    // The window's least width: the refusal after the shortage it would have cut.
    Bar b(1200);
    b.notices->show(SHORTAGE, 9000, true);
    b.notices->show(REFUSED, 400, true);
    QApplication::processEvents();
    ASSERT_EQ(b.bar()->currentMessage(), REFUSED);
    const std::optional<DrawnText> newest = b.drawn(REFUSED);
    ASSERT_TRUE(newest.has_value());
    EXPECT_FALSE(newest->cut());
    // Nothing of the held one is drawn over it.
    const std::optional<DrawnText> held = b.drawn(SHORTAGE);
    if (held) {
        EXPECT_GE(held->at.x(), b.right_of(*newest));
        EXPECT_LE(b.right_of(*held), b.bar()->width());
        if (held->cut()) {
            EXPECT_EQ(b.tip_at(held->at.toPoint() + QPoint(4, -2)), SHORTAGE);
        }
    }

    // Once the newer one has gone, the held one has the bar's room for the rest of its time.
    QTest::qWait(600);
    ASSERT_EQ(b.bar()->currentMessage(), QString());
    const std::optional<DrawnText> after = b.drawn(SHORTAGE);
    ASSERT_TRUE(after.has_value());
    EXPECT_FALSE(after->cut());
}

TEST(Notices, ANoticeLongerThanTheBarIsCutWithItsWholeTextAsTooltip) {
    Bar b(1200);
    // A short one shows no tooltip (asked first: a tooltip shown lingers a moment once hidden).
    b.notices->show(QStringLiteral("Готово"), 6000, false);
    QApplication::processEvents();
    const std::optional<DrawnText> shorter = b.drawn(QStringLiteral("Готово"));
    ASSERT_TRUE(shorter.has_value());
    EXPECT_EQ(b.tip_at(shorter->at.toPoint() + QPoint(4, -2)), QString());

    const QString longer = REFUSED + QLatin1Char(' ') + SHORTAGE + QLatin1Char(' ') + REFUSED;
    ASSERT_GT(b.bar()->fontMetrics().horizontalAdvance(longer), b.bar()->width());
    b.notices->show(longer, 6000, false);
    QApplication::processEvents();
    const std::optional<DrawnText> d = b.drawn(longer);
    ASSERT_TRUE(d.has_value());
    EXPECT_TRUE(d->cut());
    EXPECT_LE(b.right_of(*d), b.bar()->width());
    EXPECT_EQ(b.tip_at(d->at.toPoint() + QPoint(10, -2)), longer);

}
