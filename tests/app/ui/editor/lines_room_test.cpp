// The works table at the window's sizes: an empty column gives its room before a work's name
// wraps, a long mechanic's name does not starve a comment, and his list shows every name whole.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

#include "app/ui/kit/style.h"
#include "editor_fixture.h"
#include "support/cut_cells.h"

using namespace editor_test;

namespace {

// The static's initialiser runs the lambda once per process, so each test can call this first at
// no cost. The font and the sheet are set on the application, so they stay in force for tests that
// run later in the same process.
void styled() {
    static const bool done = [] {
        substitute_faces();
        QFont font(BODY_FONT);
        font.setPointSize(11);
        QApplication::setFont(font);
        qApp->setStyleSheet(QSS());
        return true;
    }();
    (void)done;
}

// Handling one event can post others, as a resize leads to a new layout, so a single pass may stop
// halfway. Eight passes are a fixed bound and do not wait for timers that are not yet due.
void settle() {
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
}

// An unknown name gives WORK_COLS.size(), one past the last column, not -1. Callers use the result
// as an index, so the name must exist.
int col(const char* attr) {
    return static_cast<int>(std::find_if(WORK_COLS.begin(), WORK_COLS.end(), [attr](const Col& c) { return c.attr == attr; }) -
                            WORK_COLS.begin());
}

const QString STRUT = QStringLiteral("Замена стойки стабилизатора (1 шт.)");
const QString LONG_MASTER = QStringLiteral("Иванов-Краснознамённый Пётр Сергеевич");

// Builds an order with a single work, where only the mechanic and the comment vary. The price is
// marked as typed by hand, so the 2500 does not depend on a rate.
Order works_order(const QString& master, const QString& comment) {
    Order o;
    o.client = QStringLiteral("Иванов");
    WorkLine wl;
    wl.name = STRUT;
    wl.master = master;
    wl.comment = comment;
    wl.hours = as_decimal("1.5");
    wl.qty = as_decimal("1");
    wl.price = as_decimal("2500");
    wl.price_manual = true;
    o.works.push_back(wl);
    return o;
}

// Asks the header for its tip as a mouse resting on the middle of the title would, and returns an
// empty string when no tip is up. The event goes to the header's viewport, so the point is in
// viewport coordinates, and sendEvent has delivered it by the time the tip is read.
QString tip_over_title(QHeaderView* h, int c) {
    QToolTip::hideText();
    const QPoint at(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
    QHelpEvent help(QEvent::ToolTip, at, h->viewport()->mapToGlobal(at));
    QApplication::sendEvent(h->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

TEST(WorksRoom, AnEmptyCommentGivesItsRoomBeforeTheWorkNameWraps) {
    styled();
    Fixture f;
    Order o = works_order(QStringLiteral("Смирнов Д. И."), QString());
    const long long id = f.store(o);
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const QSize size : {QSize(1480, 940), QSize(1366, 768), QSize(1200, 760)}) {
        w.resize(size);
        // Opened again after each resize, so the widths checked are those the table settles on for
        // this window size.
        f.open_order(id);
        settle();
        const std::string where = QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString();
        LinesTable* t = f.works();
        EXPECT_EQ(drawn_lines(t, t->model()->index(0, col("name"))), 1) << where;
        // Its title, if cut to give that room, shows whole over it.
        QHeaderView* h = t->horizontalHeader();
        const int comment = col("comment");
        // A title with its full room needs no tip, so the checks below apply only where the column
        // went under the header's own hint.
        if (h->sectionSize(comment) < h->sectionSizeHint(comment)) {
            EXPECT_EQ(tip_over_title(h, comment), QStringLiteral("Комментарий")) << where;
            // Drawn cut with "…" from its first letter, not clipped at both ends.
            const int left = h->sectionViewportPosition(comment);
            // Without this flag the loop would pass even if no title were painted in the section
            // at all.
            bool drawn = false;
            for (const DrawnText& d : drawn_texts(h->viewport())) {
                // A text belongs to the section where it starts. The right edge is excluded, since
                // a text starting there is the next column's.
                if (d.at.x() < left || d.at.x() >= left + h->sectionSize(comment)) continue;
                drawn = true;
                // Dropping the last character removes the «…», and what remains must be the
                // beginning of the title: «Коммен…» gives «Коммен», which passes.
                EXPECT_TRUE(d.cut() && QStringLiteral("Комментарий").startsWith(d.text.chopped(1))) << where << " "
                                                                                                   << d.text.toStdString();
            }
            EXPECT_TRUE(drawn) << where;
        }
    }
}

TEST(WorksRoom, ALongMechanicsNameLeavesTheCommentItsShare) {
    styled();
    Fixture f;
    const QString comment = QStringLiteral(
        "Стучит справа на неровностях, клиент просит проверить также левую сторону и втулки стабилизатора");
    Order o = works_order(LONG_MASTER, comment);
    const long long id = f.store(o);
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const QSize size : {QSize(1480, 940), QSize(1366, 768), QSize(1200, 760)}) {
        w.resize(size);
        f.open_order(id);
        settle();
        const std::string where = QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString();
        LinesTable* t = f.works();
        const int c = col("comment");
        const int m = col("master");
        const int name = col("name");
        // The name's room first, then the comment's share, before the mechanic's box grows
        // past its drawn width.
        EXPECT_GE(t->columnWidth(c), t->horizontalHeader()->sectionSizeHint(c)) << where;
        // The mechanic's column may exceed its drawn width only once the others are served: the
        // work's name stands on one line and the comment has a quarter of the table, say 250 px of
        // 1000.
        if (t->columnWidth(m) > WORK_COLS[size_t(m)].width) {
            EXPECT_EQ(drawn_lines(t, t->model()->index(0, name)), 1) << where;
            EXPECT_GE(t->columnWidth(c), t->viewport()->width() / 4) << where;
        }
        // At the widest window the quarter is required even if the mechanic's column did not grow,
        // a case the check above would skip.
        if (size.width() == 1480) {
            EXPECT_GE(t->columnWidth(c), t->viewport()->width() / 4) << where;
        }
    }
}

TEST(WorksRoom, TheMechanicsListShowsEveryNameWhole) {
    styled();
    Fixture f;
    Order o = works_order(QStringLiteral("Смирнов Д. И."), QString());
    const long long id = f.store(o);
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.resize(1200, 760);
    // Set before the order is opened, so the box of its row has both names to list.
    f.works()->set_masters({QStringLiteral("Смирнов Д. И."), LONG_MASTER});
    f.open_order(id);
    settle();
    auto* box = qobject_cast<QComboBox*>(f.works()->cellWidget(0, col("master")));
    ASSERT_NE(box, nullptr);
    // The test means something only while the closed box is too narrow for the long name;
    // otherwise a list as wide as the box would pass too.
    ASSERT_LT(box->width(), box->fontMetrics().horizontalAdvance(LONG_MASTER));
    box->showPopup();
    settle();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(list->isVisible());
    for (int r = 0; r < box->count(); ++r) {
        const QModelIndex at = box->model()->index(r, 0);
        // Measured on the viewport, because a frame or a scroll bar takes its room from the list
        // and not from the names.
        EXPECT_GE(list->viewport()->width(), list->sizeHintForIndex(at).width()) << box->itemText(r).toStdString();
    }
    // A list made wider than its box must still lie wholly within the usable area of the screen.
    EXPECT_TRUE(list->window()->screen()->availableGeometry().contains(list->window()->frameGeometry()));
    box->hidePopup();
}
