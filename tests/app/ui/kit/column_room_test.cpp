// The kit's one rule for a table's columns on a narrow page.
#include "app/ui/kit/column_room.h"

#include "app/ui/kit/kit.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <numeric>
#include <optional>

#include "support/app_look.h"
#include "support/cut_cells.h"
#include "support/drawn_texts.h"

using namespace malvek::ui;

namespace {

const QString LONG_NAME = QStringLiteral("Масло моторное 5W-40 синтетическое, канистра 4 л");

// Name, article, quantity, sum: the name keeps priority, the article is cut first, the figures
// stay whole.
struct Table {
    std::unique_ptr<QTableWidget> t{_table({QStringLiteral("Наименование"), QStringLiteral("Артикул / производитель"),
                                            QStringLiteral("Кол-во"), QStringLiteral("Сумма, ₽")},
                                           {0, 300, 80, 100})};
    ColumnRoom* room = nullptr;

    explicit Table(bool scrolls = false) {
        const QStringList rows[] = {{LONG_NAME, QStringLiteral("OC 90 / KNECHT"), QStringLiteral("12"),
                                     QStringLiteral("1 234 567,89")},
                                    {QStringLiteral("Свеча"), QStringLiteral("FR7DC+"), QStringLiteral("4"), QStringLiteral("800")}};
        for (const QStringList& row : rows) {
            const int r = t->rowCount();
            t->insertRow(r);
            for (int c = 0; c < row.size(); ++c) t->setItem(r, c, new QTableWidgetItem(row[c]));
        }
        room = keep_column_room(t.get(), {.name = 0, .whole = {2, 3}, .donors = {1, 2, 3}, .scrolls = scrolls});
        t->show();
    }
    // Lays the table out with this much room for its columns.
    void room_of(int width) {
        t->resize(width + t->width() - t->viewport()->width(), 200);
        QApplication::processEvents();
        ASSERT_EQ(t->viewport()->width(), width);
    }
    int width(int c) const { return t->columnWidth(c); }
    int cells(int c) const { return static_cast<QAbstractItemView*>(t.get())->sizeHintForColumn(c); }
    int title(int c) const { return t->horizontalHeader()->sectionSizeHint(c); }
    // Room for the titles and figures and a little more: the name is cut.
    int narrow() const {
        return title(0) + 30 + title(1) + std::max(title(2), cells(2)) + 4 + std::max(title(3), cells(3)) + 4;
    }
    int sum() const {
        int s = 0;
        for (int c = 0; c < t->columnCount(); ++c) s += width(c);
        return s;
    }
};

}  // namespace

TEST(ColumnRoom, TheNamingColumnKeepsPriorityAndTheDonorsGiveDownToTitlesAndFigures) {
    Table tb;
    const int name = tb.cells(0);
    // Room for the design and the whole names: the fixed columns keep their widths (the
    // figures' never below their cells), the name takes the rest.
    tb.room_of(2000);
    EXPECT_EQ(tb.width(1), 300);
    EXPECT_GE(tb.width(2), std::max(80, tb.cells(2)));
    EXPECT_GE(tb.width(3), std::max(100, tb.cells(3)));
    const int fixed = tb.width(1) + tb.width(2) + tb.width(3);
    tb.room_of(fixed + name + 50);
    EXPECT_EQ(tb.width(1), 300);
    EXPECT_EQ(tb.width(0), name + 50);

    // Less room: the article gives up width first, and the names stay whole.
    tb.room_of(fixed + name - 40);
    EXPECT_LE(tb.width(1), 260);
    EXPECT_GT(tb.width(1), tb.title(1));
    EXPECT_GE(tb.width(0), name);
    EXPECT_EQ(tb.sum(), fixed + name - 40);

    // Much less: every donor is down to what it must keep, the name to what is left.
    tb.room_of(tb.narrow());
    EXPECT_EQ(tb.width(1), tb.title(1));
    EXPECT_GE(tb.width(2), std::max(tb.title(2), tb.cells(2)));
    EXPECT_GE(tb.width(3), std::max(tb.title(3), tb.cells(3)));
    EXPECT_EQ(tb.width(0), tb.narrow() - tb.width(1) - tb.width(2) - tb.width(3));
    EXPECT_LT(tb.width(0), name);
    EXPECT_GE(tb.width(0), tb.title(0));

    // A cell that grows widens its column of figures.
    tb.t->item(1, 3)->setText(QStringLiteral("98 765 432,10 ₽ с копейками"));
    QApplication::processEvents();
    EXPECT_GE(tb.width(3), tb.cells(3));
}

TEST(ColumnRoom, ADonorWidensToItsCellsWithWhatTheNamesLeave) {
    Table tb;
    tb.t->item(1, 1)->setText(QStringLiteral("Длинный артикул производителя / с примечанием поставщика"));
    QApplication::processEvents();
    ASSERT_GT(tb.cells(1), 300);
    tb.room_of(tb.cells(0) + tb.cells(1) + 400);
    EXPECT_GE(tb.width(1), tb.cells(1));
    EXPECT_GE(tb.width(0), tb.cells(0));
    // Not past what the names need.
    tb.room_of(tb.cells(0) + 300 + tb.width(2) + tb.width(3) + 20);
    EXPECT_GE(tb.width(0), tb.cells(0));
    EXPECT_LT(tb.width(1), tb.cells(1));
}

TEST(ColumnRoom, AnEmptyColumnGivesItsRoomFirst) {
    // The article stands empty in every row: it gives way before the maker, whose texts stay.
    std::unique_ptr<QTableWidget> t(_table({QStringLiteral("Наименование"), QStringLiteral("Артикул"),
                                            QStringLiteral("Производитель"), QStringLiteral("Сумма")},
                                           {0, 160, 160, 90}));
    t->setRowCount(2);
    for (int r = 0; r < 2; ++r) {
        t->setItem(r, 0, new QTableWidgetItem(LONG_NAME));
        t->setItem(r, 1, new QTableWidgetItem(QString()));
        t->setItem(r, 2, new QTableWidgetItem(QStringLiteral("MANN-FILTER")));
        t->setItem(r, 3, new QTableWidgetItem(QStringLiteral("1 234,00")));
    }
    keep_column_room(t.get(), {.name = 0, .whole = {3}, .donors = {2, 1}});
    t->show();
    auto* view = static_cast<QAbstractItemView*>(t.get());
    const int name = view->sizeHintForColumn(0);
    const auto room_of = [&](int width) {
        t->resize(width + t->width() - t->viewport()->width(), 200);
        QApplication::processEvents();
    };
    room_of(name + 160 + 160 + 90 - 40);
    EXPECT_GE(t->columnWidth(0), name);
    EXPECT_EQ(t->columnWidth(2), 160);
    EXPECT_LE(t->columnWidth(1), 120);
    // Narrower still: the empty one is down to its title, then the maker gives.
    room_of(name + 160 + 90 + 60);
    EXPECT_GE(t->columnWidth(0), name);
    EXPECT_EQ(t->columnWidth(1), t->horizontalHeader()->sectionSizeHint(1));
    EXPECT_LT(t->columnWidth(2), 160);
    // A text typed into it makes it a column like the others again: the maker gives first.
    t->item(0, 1)->setText(QStringLiteral("W 712/75"));
    QApplication::processEvents();
    EXPECT_EQ(t->columnWidth(2), t->horizontalHeader()->sectionSizeHint(2));
    EXPECT_GT(t->columnWidth(1), t->horizontalHeader()->sectionSizeHint(1));
}

TEST(ColumnRoom, TheSortedColumnKeepsRoomForItsArrow) {
    Table tb;
    QHeaderView* h = tb.t->horizontalHeader();
    h->setSortIndicatorShown(false);
    const int plain = h->sectionSizeHint(1);
    h->setSortIndicatorShown(true);
    const int arrowed = h->sectionSizeHint(1);
    ASSERT_GT(arrowed, plain);
    tb.t->setSortingEnabled(true);
    tb.t->sortByColumn(0, Qt::AscendingOrder);
    tb.room_of(tb.narrow());
    EXPECT_EQ(tb.width(1), plain);  // not sorted by: no room for the arrow
    tb.t->sortByColumn(1, Qt::AscendingOrder);
    QApplication::processEvents();
    EXPECT_EQ(tb.width(1), arrowed);
}

TEST(ColumnRoom, ATableThatScrollsKeepsEveryTitleAndTheNamesUpToAShareOfItsWidth) {
    Table tb(true);
    for (const int width : {tb.narrow() - 60, tb.cells(0) * 4}) {
        SCOPED_TRACE(width);
        tb.room_of(width);
        // The names keep up to 40 % of the table; the table scrolls rather than cut more.
        EXPECT_EQ(tb.width(0), std::max({tb.title(0), std::min(tb.cells(0), width * 40 / 100), width - tb.width(1) -
                                                                                                  tb.width(2) - tb.width(3)}));
        for (int c = 1; c < 4; ++c) EXPECT_GE(tb.width(c), tb.title(c)) << c;
        EXPECT_EQ(tb.t->horizontalScrollBar()->maximum() > 0, tb.sum() > width);
    }
    EXPECT_GT(tb.t->horizontalScrollBar()->height(), 0);
}

TEST(ColumnRoom, ACutCellShowsItsWholeTextInItsTooltipAndAWholeOneNone) {
    Table tb;
    tb.room_of(tb.narrow());
    ASSERT_LT(tb.width(0), tb.cells(0));
    auto tip_at = [&](int row, int column) {
        QToolTip::hideText();
        const QPoint at = tb.t->visualItemRect(tb.t->item(row, column)).center();
        QHelpEvent help(QEvent::ToolTip, at, tb.t->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tb.t->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // A tooltip shown stays a moment after it is hidden: the whole cell is asked first.
    EXPECT_EQ(tip_at(1, 0), QString());
    EXPECT_EQ(tip_at(0, 0), LONG_NAME);
    // A cell's own tooltip stays its own.
    tb.t->item(0, 0)->setToolTip(QStringLiteral("своя подсказка"));
    EXPECT_EQ(tip_at(0, 0), QStringLiteral("своя подсказка"));
}

TEST(ColumnRoom, EveryCellDrawnCutHasItsTooltipAndNoWholeOne) {
    // Pixel by pixel around the widths of the texts, in the plain look and in the program's,
    // whose sheet pads the cells, on a selected row and the others, beside a picture too: a
    // tooltip exactly where the view draws the text cut short.
    const QStringList names{QStringLiteral("Медведев Роман"), QStringLiteral("Сорокин Николай"),
                            QStringLiteral("Медведев Роман Игоревич"), QStringLiteral("Ёжиков Илья"),
                            QStringLiteral("Белова Ольга")};
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    for (const bool sheet : {false, true}) {
        SCOPED_TRACE(sheet ? "program's look" : "plain look");
        std::optional<AppLook> look;
        if (sheet) look.emplace();
        std::unique_ptr<QTableWidget> t(_table({QStringLiteral("Клиент"), QStringLiteral("Визитов")}, {0, 80}));
        t->setRowCount(static_cast<int>(names.size()));
        for (int r = 0; r < names.size(); ++r) {
            t->setItem(r, 0, new QTableWidgetItem(names[r]));
            t->setItem(r, 1, new QTableWidgetItem(QString::number(r + 1)));
        }
        t->item(4, 0)->setIcon(QIcon(picture));
        keep_column_room(t.get(), {.name = 0, .whole = {1}});
        t->show();
        t->selectRow(0);
        QApplication::processEvents();
        const QFontMetrics fm(t->font());
        int least = INT_MAX, most = 0;
        for (const QString& n : names) {
            least = std::min(least, fm.horizontalAdvance(n));
            most = std::max(most, fm.horizontalAdvance(n));
        }
        int cut = 0, whole = 0;
        for (int w = least - 4; w <= most + 30; ++w) {
            t->resize(w + t->columnWidth(1) + t->width() - t->viewport()->width(), 200);
            QApplication::processEvents();
            ASSERT_EQ(t->columnWidth(0), w);
            const std::vector<DrawnText> drawn = drawn_texts(t->viewport());
            for (int r = 0; r < names.size(); ++r) {
                const QRect cell = t->visualItemRect(t->item(r, 0));
                std::optional<bool> drawn_cut;
                for (const DrawnText& d : drawn)
                    if (cell.contains(d.at.toPoint() - QPoint(0, 2)) && d.text.startsWith(names[r].left(2)))
                        drawn_cut = d.cut();
                ASSERT_TRUE(drawn_cut.has_value()) << w;
                // A tooltip once shown lingers a moment after it is hidden: whether this one
                // was shown is read off the event.
                QHelpEvent help(QEvent::ToolTip, cell.center(), t->viewport()->mapToGlobal(cell.center()));
                QApplication::sendEvent(t->viewport(), &help);
                EXPECT_EQ(help.isAccepted(), *drawn_cut) << names[r].toStdString() << ", column " << w << " px";
                if (*drawn_cut) {
                    EXPECT_EQ(QToolTip::text(), names[r]);
                }
                ++(*drawn_cut ? cut : whole);
            }
        }
        EXPECT_GT(cut, 0);
        EXPECT_GT(whole, 0);
        QToolTip::hideText();
    }
}

TEST(ColumnRoom, AWrappingCellAsHighAsItsPaintedLinesLosesNoneAndHasATooltipWhereCut) {
    // Pixel by pixel through the widths where a comment takes one to many lines, in both looks:
    // a row as high as painted_height shows every line, and a tooltip comes exactly where a line
    // is drawn cut (a word wider than the column).
    const QString comment =
        QStringLiteral("Проверить люфт шаровой опоры, при необходимости заменить после согласования");
    const QStringList words = comment.split(QLatin1Char(' '));
    for (const bool sheet : {false, true}) {
        SCOPED_TRACE(sheet ? "program's look" : "plain look");
        std::optional<AppLook> look;
        if (sheet) look.emplace();
        std::unique_ptr<QTableWidget> t(_table({QStringLiteral("Комментарий"), QStringLiteral("Кол-во")}, {0, 80}));
        t->setWordWrap(true);
        t->setRowCount(1);
        t->setItem(0, 0, new QTableWidgetItem(comment));
        t->setItem(0, 1, new QTableWidgetItem(QStringLiteral("1")));
        keep_column_room(t.get(), {.name = -1, .whole = {1}});
        t->show();
        QApplication::processEvents();
        const int widest = QFontMetrics(t->font()).horizontalAdvance(comment);
        int cut = 0, whole = 0;
        for (int w = 60; w <= widest + 40; w += 3) {
            t->resize(w + t->columnWidth(1) + t->width() - t->viewport()->width(), 1000);
            QApplication::processEvents();
            ASSERT_EQ(t->columnWidth(0), w);
            t->setRowHeight(0, painted_height(t.get(), t->model()->index(0, 0)));
            QStringList drawn;
            const QRect cell = t->visualItemRect(t->item(0, 0));
            for (const DrawnText& d : drawn_texts(t->viewport()))
                if (cell.contains(d.at.toPoint() - QPoint(0, 2))) drawn << d.text;
            // Each word in its order, whole or as the start of a cut line's last word.
            qsizetype next = 0;
            bool any_cut = false;
            for (const QString& line : drawn)
                for (const QString& part : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    ASSERT_LT(next, words.size()) << w;
                    const QString& word = words[next++];
                    if (part.endsWith(QChar(0x2026))) {
                        any_cut = true;
                        EXPECT_TRUE(word.startsWith(part.chopped(1))) << w << " " << part.toStdString();
                    } else {
                        EXPECT_EQ(part, word) << w;
                    }
                }
            EXPECT_EQ(next, words.size()) << "a line is lost at " << w << " px: " << drawn.join(u'|').toStdString();
            QHelpEvent help(QEvent::ToolTip, cell.center(), t->viewport()->mapToGlobal(cell.center()));
            QApplication::sendEvent(t->viewport(), &help);
            EXPECT_EQ(help.isAccepted(), any_cut) << w << " px";
            if (any_cut) {
                EXPECT_EQ(QToolTip::text(), comment);
            }
            ++(any_cut ? cut : whole);
        }
        EXPECT_GT(cut, 0);
        EXPECT_GT(whole, 0);
        QToolTip::hideText();
    }
}

TEST(ColumnRoom, ADonorKeepsTheFirstWordsOfItsLongTextsAndNoMoreThanItsShortOnes) {
    // A visit's car names it; its works, a long donor, keep their first words however narrow.
    const QString keep = QStringLiteral("Замена масла…");
    for (const QString& works : {QStringLiteral("Замена масла ДВС и масляного фильтра"), QStringLiteral("ТО")}) {
        SCOPED_TRACE(works.toStdString());
        std::unique_ptr<QTableWidget> t(
            _table({QStringLiteral("Машина"), QStringLiteral("Работы"), QStringLiteral("Сумма, ₽")}, {0, 240, 100}));
        t->setRowCount(1);
        t->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Lada Granta Cross 2019 О443ЕК 93")));
        t->setItem(0, 1, new QTableWidgetItem(works));
        t->setItem(0, 2, new QTableWidgetItem(QStringLiteral("5 645,20")));
        keep_column_room(t.get(), {.name = 0, .whole = {2}, .donors = {2, 1}, .keeps = {{1, keep}}});
        t->show();
        QApplication::processEvents();
        auto* view = static_cast<QAbstractItemView*>(t.get());
        const int works_cells = view->sizeHintForColumn(1);
        const int titles = t->horizontalHeader()->sectionSizeHint(0) + t->horizontalHeader()->sectionSizeHint(1);
        // Room for the titles and the sum alone: the name is cut down to its title.
        const int narrow = titles + std::max(t->horizontalHeader()->sectionSizeHint(2), view->sizeHintForColumn(2));
        t->resize(narrow + t->width() - t->viewport()->width(), 200);
        QApplication::processEvents();
        const QStringList drawn = [&] {
            QStringList out;
            const QRect cell = t->visualItemRect(t->item(0, 1));
            for (const DrawnText& d : drawn_texts(t->viewport()))
                if (cell.contains(d.at.toPoint() - QPoint(0, 2))) out << d.text;
            return out;
        }();
        ASSERT_EQ(drawn.size(), 1);
        if (works.size() > keep.size()) {
            EXPECT_EQ(drawn[0], keep);
        } else {
            // A short text keeps itself, its title the least.
            EXPECT_EQ(drawn[0], works);
            EXPECT_LE(t->columnWidth(1), std::max(works_cells, t->horizontalHeader()->sectionSizeHint(1)));
        }
    }
}

TEST(ColumnRoom, CellsMeasuredFromAnotherModelHoldWhileTheTableShowsFewerRows) {
    // A page that shows a filtered part of its rows measures them all.
    auto* t = _table({QStringLiteral("Наименование"), QStringLiteral("Сумма")}, {0, 60});
    std::unique_ptr<QTableWidget> owner(t);
    t->setRowCount(1);
    t->setItem(0, 1, new QTableWidgetItem(QStringLiteral("5")));
    ColumnRoom* room = keep_column_room(t, {.whole = {1}, .follow_model = false});
    QStandardItemModel all(2, 2);
    all.setData(all.index(0, 1), QStringLiteral("5"));
    all.setData(all.index(1, 1), QStringLiteral("123 456 789,00"));
    t->resize(600, 200);
    t->show();
    room->measure(&all);
    EXPECT_GT(t->columnWidth(1), t->fontMetrics().horizontalAdvance(QStringLiteral("123 456 789,00")));
    // Its own cells changing does not measure again: the columns keep still.
    const int kept = t->columnWidth(1);
    t->item(0, 1)->setText(QStringLiteral("7"));
    QApplication::processEvents();
    EXPECT_EQ(t->columnWidth(1), kept);
}

TEST(ColumnRoom, DonorsGiveTheirSpareRoomThenTheirSamplesBeforeAnyTextIsCut) {
    // The article comes first among the donors, yet gives only what it holds beyond its text
    // while the state column, later, holds room beside its short text and its sample.
    const QString state = QStringLiteral("✓ есть 45");
    const QString sample = QStringLiteral("не хватает 1084,4");
    std::unique_ptr<QTableWidget> t(_table({QStringLiteral("Наименование"), QStringLiteral("Артикул"),
                                            QStringLiteral("Наличие")},
                                           {0, 200, 260}));
    t->setRowCount(1);
    t->setItem(0, 0, new QTableWidgetItem(LONG_NAME));
    t->setItem(0, 1, new QTableWidgetItem(QStringLiteral("J4970508 / Japanparts")));
    t->setItem(0, 2, new QTableWidgetItem(state));
    keep_column_room(t.get(), {.name = 0, .whole = {2}, .donors = {1, 2}, .samples = {{2, sample}}});
    t->show();
    auto* view = static_cast<QAbstractItemView*>(t.get());
    const auto room_of = [&](int width) {
        t->resize(width + t->width() - t->viewport()->width(), 200);
        QApplication::processEvents();
    };
    const int name = view->sizeHintForColumn(0), article = view->sizeHintForColumn(1), cells = view->sizeHintForColumn(2);
    // The sample as a cell of its own would take it, the cell's padding included.
    const QFontMetrics fm(t->font());
    const int kept = std::max(cells, cells - fm.horizontalAdvance(state) + fm.horizontalAdvance(sample));
    ASSERT_LT(article, 200);
    ASSERT_LT(kept, 260);
    // The spare room of both first: the article down to its text, the state to its sample.
    room_of(name + article + kept + 2);
    EXPECT_GE(t->columnWidth(0), name);
    EXPECT_GE(t->columnWidth(1), article);
    EXPECT_GE(t->columnWidth(2), kept);
    // Then the sample's room: the state down to its text, the article still whole.
    room_of(name + article + cells + 2);
    EXPECT_GE(t->columnWidth(0), name);
    EXPECT_GE(t->columnWidth(1), article);
    EXPECT_LT(t->columnWidth(2), kept);
    EXPECT_GE(t->columnWidth(2), cells);
    // Only then is a text cut: the article's, to its title; the state, a column of figures,
    // keeps its own.
    room_of(name + t->horizontalHeader()->sectionSizeHint(1) + cells - 20);
    EXPECT_EQ(t->columnWidth(1), t->horizontalHeader()->sectionSizeHint(1));
    EXPECT_GE(t->columnWidth(2), cells);
}

TEST(ColumnRoom, ADonorsTextIsNotCutWhileAnotherDonorHoldsRoomToSpare) {
    // Short names, a long article in a narrow column and a state column drawn wide for texts it
    // does not hold: the state gives the article what it holds beyond its own.
    std::unique_ptr<QTableWidget> t(_table({QStringLiteral("Наименование"), QStringLiteral("Артикул"),
                                            QStringLiteral("Позиция на складе")},
                                           {0, 120, 300}));
    t->setRowCount(2);
    const QStringList names{QStringLiteral("Свеча"), QStringLiteral("Фильтр масляный")};
    const QStringList articles{QStringLiteral("BKR6E"), QStringLiteral("W712/95 MANN-FILTER GmbH")};
    for (int r = 0; r < 2; ++r) {
        t->setItem(r, 0, new QTableWidgetItem(names[r]));
        t->setItem(r, 1, new QTableWidgetItem(articles[r]));
        t->setItem(r, 2, new QTableWidgetItem(QStringLiteral("+ новая карточка")));
    }
    keep_column_room(t.get(), {.name = 0, .donors = {1, 2}});
    t->show();
    auto* view = static_cast<QAbstractItemView*>(t.get());
    const int name = std::max(view->sizeHintForColumn(0), t->horizontalHeader()->sectionSizeHint(0));
    const int article = view->sizeHintForColumn(1);
    const int state = std::max(view->sizeHintForColumn(2), t->horizontalHeader()->sectionSizeHint(2));
    ASSERT_GT(article, 120);
    ASSERT_LT(state + article - 120, 300);
    // Room for the design and the names, not for the article's text beside them.
    t->resize(name + 120 + 300 + t->width() - t->viewport()->width(), 200);
    QApplication::processEvents();
    EXPECT_GE(t->columnWidth(0), name);
    EXPECT_GE(t->columnWidth(1), article);
    EXPECT_GE(t->columnWidth(2), state);
    EXPECT_TRUE(cut_cells(t.get()).empty());
}
