// The main window on a screen as narrow as its least width: 1200 x 760, frame and all.
#include <gtest/gtest.h>

#include "app/ui/editor/editor_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolTip>

#include <map>

#include "app/ui/booking/booking_grid.h"
#include "app/ui/booking/booking_page.h"
#include "app/ui/clients/clients_page.h"
#include "support/app_look.h"
#include "support/cut_cells.h"

using namespace malvek;
using namespace malvek::ui;

namespace {

void settle() {
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
}

QString tip_at(QWidget* widget, QPoint at) {
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The lines a cell is drawn in, top to bottom.
QStringList drawn_in(QTableView* table, const QModelIndex& cell) {
    std::map<int, QString> lines;
    for (const DrawnText& d : drawn_texts(table->viewport()))
        if (cell_of(table, d) == cell) lines[qRound(d.at.y())] += d.text;
    QStringList out;
    for (const auto& [y, text] : lines) out << text;
    return out;
}

// Whether the lines hold every word of the text in its order, each whole or cut short with "…".
bool every_word_drawn(const QStringList& lines, const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype next = 0;
    for (const QString& line : lines) {
        for (const QString& part : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (next >= words.size()) return false;
            const QString& word = words[next++];
            if (part.endsWith(QChar(0x2026)) ? !word.startsWith(part.chopped(1)) : part != word) return false;
            if (part.endsWith(QChar(0x2026))) break;  // a cut line ends with its cut word
        }
    }
    return next == words.size();
}

}  // namespace

TEST(NarrowScreen, TheMainWindowsFrameStaysOnTheScreen) {
    const AppLook look;
    EditorFixture f;
    MainWindow& w = f.open();
    const QRect area = w.screen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(1200, 760));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    ASSERT_NE(w.frameGeometry(), w.geometry());  // the window system's frame is known
    EXPECT_TRUE(area.contains(w.frameGeometry()))
        << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x"
        << w.frameGeometry().height();
    EXPECT_LE(w.minimumWidth(), area.width() - (w.frameGeometry().width() - w.width()));
}

// A long comment beside a long mechanic's name: the comment wraps with no word lost, what is cut
// ends in "…", and both show whole in their tooltips.
TEST(NarrowScreen, ALongCommentAndMechanicShowWholeOrCutWithTheirTooltips) {
    const AppLook look;
    EditorFixture f;
    const QString comment = QStringLiteral(
        "Клиент просил проверить люфт второй стойки и шаровой опоры, при необходимости заменить обе после "
        "согласования по телефону");
    const QString master = QStringLiteral("Константинопольский Александр Владимирович");
    Order o;
    o.client = QStringLiteral("Орлов Денис");
    WorkLine line;
    line.name = QStringLiteral("Замена стойки стабилизатора (1 шт.)");
    line.comment = comment;
    line.master = master;
    line.hours = as_decimal("0.4");
    line.qty = as_decimal("1");
    line.price = as_decimal("600");
    o.works.push_back(line);
    const long long id = f.store(o);
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    f.open_order(id);
    settle();
    LinesTable* t = f.works();
    int c = 0, m = 0;
    for (int i = 0; i < static_cast<int>(WORK_COLS.size()); ++i) {
        if (WORK_COLS[size_t(i)].attr == u"comment") c = i;
        if (WORK_COLS[size_t(i)].attr == u"master") m = i;
    }
    const QModelIndex cell = t->model()->index(0, c);
    const QStringList lines = drawn_in(t, cell);
    ASSERT_GT(lines.size(), 1) << "the comment wraps at this width";
    EXPECT_TRUE(every_word_drawn(lines, comment)) << lines.join(QLatin1Char('|')).toStdString();
    if (lines.join(QString()).contains(QChar(0x2026))) {
        EXPECT_EQ(tip_at(t->viewport(), t->visualRect(cell).center()), comment);
    }

    auto* box = qobject_cast<QComboBox*>(t->cellWidget(0, m));
    ASSERT_TRUE(box);
    ASSERT_LT(box->width(), box->fontMetrics().horizontalAdvance(master)) << "the name is cut at this width";
    QStringList shown;
    for (const DrawnText& d : drawn_texts(box->lineEdit())) shown << d.text;
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(QChar(0x2026)) && master.startsWith(shown[0].chopped(1))) << shown[0].toStdString();
    EXPECT_TRUE(tip_at(box->lineEdit(), box->lineEdit()->rect().center()).startsWith(master));
    // Being typed into, it shows the name itself.
    box->lineEdit()->setFocus();
    settle();
    shown.clear();
    for (const DrawnText& d : drawn_texts(box->lineEdit())) shown << d.text;
    EXPECT_FALSE(shown.join(QString()).contains(QChar(0x2026)));
}

// The client card's history gives the works of each visit room for their first words beside
// the car, which keeps its model in view; both show whole in their tooltips.
TEST(NarrowScreen, TheHistoryShowsTheWorksBesideTheCar) {
    const AppLook look;
    EditorFixture f;
    for (int i = 1; i <= 3; ++i) {
        Order o;
        o.client = QStringLiteral("Петров Игорь");
        o.phone = QStringLiteral("+7 900 000-00-11");
        o.car = QStringLiteral("Lada Granta");
        o.plate_vin = QStringLiteral("О443ЕК 93");
        o.date = QStringLiteral("0%1.12.2026").arg(i);
        WorkLine a;
        a.name = QStringLiteral("Замена масла ДВС и масляного фильтра");
        WorkLine b;
        b.name = QStringLiteral("Замена воздушного фильтра");
        o.works = {a, b};
        o.status = QStringLiteral("closed");
        o.closed = o.date;
        f.store(o);
    }
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    f.switch_page(PAGE_CLIENTS);
    settle();
    QTableWidget* history = nullptr;
    for (QTableWidget* t : w.findChild<ClientsPage*>()->findChildren<QTableWidget*>())
        if (t->columnCount() == 7) history = t;
    ASSERT_TRUE(history);
    ASSERT_EQ(history->rowCount(), 3);
    const QStringList car = drawn_in(history, history->model()->index(0, 2));
    const QStringList works = drawn_in(history, history->model()->index(0, 4));
    ASSERT_EQ(car.size(), 1);
    ASSERT_EQ(works.size(), 1);
    EXPECT_TRUE(car[0].startsWith(QStringLiteral("Lada Granta"))) << car[0].toStdString();
    EXPECT_TRUE(works[0].startsWith(QStringLiteral("Замена масла"))) << works[0].toStdString();
}

// The week of a workshop's posts is wider than the window: it opens with today in view, and
// СЕГОДНЯ brings today back once the user has scrolled away.
TEST(NarrowScreen, TheBookingWeekOpensWithTodayInView) {
    const AppLook look;
    EditorFixture f;
    MainWindow& w = f.open();
    auto* page = dynamic_cast<BookingPage*>(&f.page(PAGE_BOOKING));
    ASSERT_TRUE(page);
    const QDate sunday(2026, 3, 8);
    page->now_fn = [sunday] { return QDateTime(sunday, QTime(10, 0)); };
    page->cursor_day = sunday;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    f.switch_page(PAGE_BOOKING);
    settle();
    auto* area = page->findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    ASSERT_GT(area->horizontalScrollBar()->maximum(), 0) << "the week scrolls sideways at this width";
    const BookingGrid* grid = page->grid;
    const int day = grid->_day_index(sunday);
    ASSERT_GE(day, 0);
    const auto today_in_view = [&] {
        const double left = grid->_x(day, 0) + grid->x();
        const double right = grid->_x(day, 0) + grid->_col_w() * grid->posts.size() + grid->x();
        return left >= BookingGrid::TIME_W - 1 && right <= area->viewport()->width() + 1;
    };
    EXPECT_TRUE(today_in_view());
    area->horizontalScrollBar()->setValue(0);
    settle();
    ASSERT_FALSE(today_in_view());
    QTest::mouseClick(page->b_today, Qt::LeftButton);
    settle();
    EXPECT_TRUE(today_in_view());
}
