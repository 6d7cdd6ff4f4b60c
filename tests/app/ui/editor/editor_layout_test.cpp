#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

#include "app/ui/kit/style.h"
#include "editor_fixture.h"
#include "support/cut_cells.h"

using namespace editor_test;

namespace {

// The program's own faces and style sheet: widths are what a user gets.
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

// A changed text asks each enclosing layout in turn, one posted event at a time.
void settle() {
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
}

// An order whose sums take the widest figures a workshop sees.
Order big_order(const QString& client, int works) {
    Order o;
    o.client = client;
    o.plate_vin = QStringLiteral("А123ВС77");
    for (int i = 0; i < works; ++i) {
        WorkLine wl;
        wl.name = QStringLiteral("Работа %1").arg(i);
        wl.hours = as_decimal("12.5");
        wl.qty = as_decimal("3");
        wl.price = as_decimal("99999.99");
        wl.price_manual = true;
        o.works.push_back(wl);
    }
    o.discount = as_decimal("10");
    o.discount_percent = true;
    return o;
}

// Every footer text shown whole and inside the footer.
void expect_footer_whole(QWidget* footer, const QString& where) {
    const QRect inside = footer->rect();
    for (QWidget* w : footer->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(footer)) continue;
        const QRect r(w->mapTo(footer, QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(r)) << where.toStdString() << ": " << w->metaObject()->className() << " at "
                                        << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        QString text;
        if (auto* b = qobject_cast<QPushButton*>(w)) text = b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        if (text.isEmpty()) continue;
        EXPECT_GE(w->width(), w->sizeHint().width()) << where.toStdString() << ": " << text.toStdString();
        EXPECT_GE(w->height(), std::min(w->sizeHint().height(), w->minimumHeight() > 0 ? w->minimumHeight() : 1 << 20))
            << where.toStdString() << ": " << text.toStdString();
        EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(text)) << where.toStdString() << ": " << text.toStdString();
    }
}

// A wheel turn over a widget as the application delivers one from the window system: what the
// widget leaves goes on to its parents in turn (an event a test sends reaches only its receiver).
void wheel_over(QWidget* field, int delta = -120) {
    QPointF at = QRectF(field->rect()).center();
    const QPointF global = field->mapToGlobal(at);
    for (QWidget* w = field; w; w = w->parentWidget()) {
        QWheelEvent e(at, global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        const bool handled = QApplication::sendEvent(w, &e);
        if ((handled && e.isAccepted()) || w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation)) return;
        at = w->mapToParent(at);
    }
}

// The room the style leaves for a field's text, less Qt's own margins and the cursor.
int text_room(QLineEdit* e) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    return e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width() - 5;
}

}  // namespace

TEST(EditorLayout, FooterAndAddBarsShowEveryTextWholeAtEveryWindowSize) {
    styled();
    Fixture f;
    Order open = big_order(QStringLiteral("Иванов"), 5);
    const long long open_id = f.store(open);
    Order closed = big_order(QStringLiteral("Петров"), 2);
    closed.status = QStringLiteral("closed");
    closed.closed = QStringLiteral("05.03.2026");
    const long long closed_id = f.store(closed);
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QWidget* footer = f.b_save()->parentWidget();

    for (const QSize size : {QSize(1480, 940), QSize(1366, 768), QSize(1200, 760)}) {
        w.resize(size);
        for (const long long id : {open_id, closed_id}) {
            f.open_order(id);
            settle();
            const QString where = QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(id);
            ASSERT_EQ(w.size(), size);
            EXPECT_EQ(f.s_total()->text(), fmt_money(f.order().total())) << where.toStdString();
            expect_footer_whole(footer, where);
            // The editor's bottom is the footer's; the form above it keeps some height.
            EXPECT_EQ(footer->geometry().bottom(), f.ed().contentsRect().bottom()) << where.toStdString();
            EXPECT_GE(f.form_scroll()->viewport()->height(), 200) << where.toStdString();
            if (id != open_id) continue;
            for (AddBar* bar : {f.works_bar(), f.parts_bar()}) {
                auto* e = bar->findChild<QLineEdit*>();
                // A shorter hint where the whole one does not fit, in the field's own face.
                EXPECT_LE(e->fontMetrics().horizontalAdvance(e->placeholderText()), text_room(e)) << where.toStdString();
                EXPECT_EQ(e->font().pointSizeF(), 11.0);
            }
        }
    }
}

TEST(EditorLayout, ButtonsGoUnderTheSumsOnlyWhenTheyDoNotFitBeside) {
    styled();
    Fixture f;
    MainWindow& w = f.open();
    w.resize(1480, 940);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Wide: the buttons right of the total, in two rows, the close button under PDF and print.
    EXPECT_GT(f.b_excel()->x(), f.s_total()->parentWidget()->geometry().right());
    EXPECT_EQ(f.b_close()->y(), f.b_save()->y());
    EXPECT_GT(f.b_save()->y(), f.b_excel()->y());
    EXPECT_EQ(f.b_close()->x(), f.b_pdf()->x());

    // Narrow: one line under the total, at the right end.
    w.resize(1200, 760);
    settle();
    EXPECT_GT(f.b_excel()->y(), f.s_total()->parentWidget()->geometry().bottom());
    EXPECT_EQ(f.b_save()->y(), f.b_excel()->y());
    EXPECT_EQ(f.b_close()->y(), f.b_excel()->y());
    EXPECT_GT(f.b_close()->x(), f.b_save()->x());

    // And back.
    w.resize(1480, 940);
    settle();
    EXPECT_GT(f.b_save()->y(), f.b_excel()->y());
}

// On a short window the footer is compact (tighter, a smaller amount, the buttons beside the sums
// where they fit), so that the client block and the first work line show together; at the
// drawn size it is as drawn.
TEST(EditorLayout, AtALaptopsSizeTheClientBlockAndTheFirstWorkShowTogether) {
    styled();
    Fixture f;
    Order o = big_order(QStringLiteral("Иванов"), 3);
    o.works[0].name = QStringLiteral("Замена стойки стабилизатора (1 шт.)");
    const long long id = f.store(o);
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QWidget* footer = f.b_save()->parentWidget();
    for (const QSize size : {QSize(1480, 940), QSize(1366, 768)}) {
        w.resize(size);
        f.open_order(id);
        settle();
        const QString where = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        const bool compact = size.height() < 900;
        EXPECT_EQ(footer->property("compact").toBool(), compact) << where.toStdString();
        EXPECT_EQ(f.s_total()->font().pointSizeF(), compact ? 22.0 : 30.0) << where.toStdString();
        EXPECT_GT(f.b_excel()->x(), f.s_total()->parentWidget()->geometry().right()) << where.toStdString();
        expect_footer_whole(footer, where);
        if (!compact) continue;
        ASSERT_EQ(f.form_scroll()->verticalScrollBar()->value(), 0);
        LinesTable* works = f.works();
        const int top = works->mapTo(f.form_scroll()->viewport(), QPoint(0, 0)).y();
        EXPECT_EQ(works->rowHeight(0), 38);  // the name on one line
        EXPECT_LE(top + works->horizontalHeader()->height() + works->rowHeight(0), f.form_scroll()->viewport()->height());
    }
}

TEST(EditorLayout, AnotherOrderOpensAtTheTopOfTheForm) {
    Fixture f;
    Order a = big_order(QStringLiteral("Иванов"), 30);
    const long long a_id = f.store(a);
    Order b = big_order(QStringLiteral("Сидоров"), 30);
    f.store(b);
    MainWindow& w = f.open();
    w.resize(1200, 760);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    f.open_order(a_id);
    settle();
    QScrollBar* bar = f.form_scroll()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // A wheel turn down the form, then a click on the other card in the list.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(bar, Qt::Key_PageDown);
    ASSERT_GT(bar->value(), 0);
    auto* list = f.orders().findChild<QListView*>();
    ASSERT_NE(list, nullptr);
    // The press lands on the card, as a person's does; the open order's own card opens nothing.
    for (int row = 0; row < list->model()->rowCount() && f.order().db_id == a_id; ++row) {
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QWidget* card = list->viewport()->childAt(at);
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->mapFrom(list->viewport(), at));
    }
    ASSERT_NE(f.order().db_id, std::optional<long long>(a_id));
    EXPECT_EQ(bar->value(), 0);

    // The same order shown again keeps its place; a new order starts at the top.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(bar, Qt::Key_PageDown);
    const int kept = bar->value();
    ASSERT_GT(kept, 0);
    f.open_order(*f.order().db_id);
    EXPECT_EQ(bar->value(), kept);
    f.new_order();
    EXPECT_EQ(bar->value(), 0);
}

TEST(EditorLayout, AWheelOverTheNumberOrDateLeavesThem) {
    Fixture f;
    Order o = big_order(QStringLiteral("Иванов"), 1);
    o.number = 139;
    const long long id = f.store(o);
    MainWindow& w = f.open();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    f.open_order(id);
    const auto wheel_down = [](QWidget* field) {
        const QPointF at = QRectF(field->rect()).center();
        QWheelEvent e(at, field->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(field, &e);
        return e.isAccepted();
    };
    const QDate date = f.f_date()->date();
    // Passed on, so the form scrolls instead.
    EXPECT_FALSE(wheel_down(f.f_number()));
    EXPECT_FALSE(wheel_down(f.f_date()));
    EXPECT_EQ(f.f_number()->value(), 139);
    EXPECT_EQ(f.f_date()->date(), date);
    EXPECT_FALSE(f.dirty());

    // Focused too: typed, or stepped by the keys and the arrows, never by the wheel.
    QTest::mouseClick(f.f_number(), Qt::LeftButton);
    ASSERT_TRUE(f.f_number()->hasFocus());
    EXPECT_FALSE(wheel_down(f.f_number()));
    EXPECT_EQ(f.f_number()->value(), 139);
    EXPECT_FALSE(f.dirty());
}

TEST(EditorLayout, AWheelOverAMechanicOrTheDiscountLeavesThem) {
    Fixture f;
    Order o = big_order(QStringLiteral("Иванов"), 12);
    for (WorkLine& l : o.works) l.master = QStringLiteral("Смирнов Д. И.");
    o.discount_percent = false;
    const long long id = f.store(o);
    MainWindow& w = f.open();
    w.resize(1200, 760);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    f.works()->set_masters({QStringLiteral("Кузнецов А. В."), QStringLiteral("Смирнов Д. И.")});
    f.open_order(id);
    settle();
    QScrollBar* form = f.form_scroll()->verticalScrollBar();
    ASSERT_GT(form->maximum(), 0);
    const auto master_col = std::find_if(WORK_COLS.begin(), WORK_COLS.end(),
                                         [](const Col& c) { return c.kind == ColKind::Master; }) - WORK_COLS.begin();
    auto* box = qobject_cast<QComboBox*>(f.works()->cellWidget(0, static_cast<int>(master_col)));
    ASSERT_NE(box, nullptr);

    // Unfocused: the name stays and the form scrolls instead; the footer's discount stays too.
    wheel_over(box);
    EXPECT_EQ(box->currentText(), QStringLiteral("Смирнов Д. И."));
    EXPECT_EQ(f.order().works[0].master, QStringLiteral("Смирнов Д. И."));
    EXPECT_GT(form->value(), 0);
    wheel_over(f.f_disc_kind());
    wheel_over(f.f_discount());
    EXPECT_EQ(f.f_disc_kind()->currentIndex(), 0);
    EXPECT_EQ(f.f_discount()->value(), 10.0);
    EXPECT_FALSE(f.dirty());

    // Focused, as a box stays after a pick, neither turns either.
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    wheel_over(box, 120);
    EXPECT_EQ(box->currentText(), QStringLiteral("Смирнов Д. И."));
    EXPECT_EQ(f.order().works[0].master, QStringLiteral("Смирнов Д. И."));
    f.f_discount()->setFocus();
    wheel_over(f.f_discount());
    EXPECT_EQ(f.f_discount()->value(), 10.0);
    EXPECT_FALSE(f.dirty());
}

TEST(EditorLayout, LinesTablesShowEveryTitleWholeAtEveryWindowSize) {
    styled();
    Fixture f;
    Order o = big_order(QStringLiteral("Иванов"), 2);
    o.works[0].name = QStringLiteral("Диагностика");
    o.works[0].master = QStringLiteral("Кузнецов А. В.");
    PartLine p;
    p.name = QStringLiteral("Фильтр масляный");
    p.article = QStringLiteral("W 712/75 MANN");
    p.qty = as_decimal("1");
    p.price = as_decimal("950");
    o.parts.push_back(p);
    const long long id = f.store(o);
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    f.open_order(id);
    const auto col = [](const std::vector<Col>& cols, const char* attr) {
        return static_cast<int>(std::find_if(cols.begin(), cols.end(), [attr](const Col& c) { return c.attr == attr; }) -
                                cols.begin());
    };
    for (const QSize size : {QSize(1480, 940), QSize(1366, 768), QSize(1200, 760)}) {
        w.resize(size);
        settle();
        const std::string where = QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString();
        for (LinesTable* t : {f.works(), f.parts()}) {
            QHeaderView* h = t->horizontalHeader();
            for (int c = 0; c < h->count(); ++c)
                EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c)) << where << " " << t->cols[std::size_t(c)].title.toStdString();
            const int last = h->count() - 1;
            EXPECT_EQ(h->sectionViewportPosition(last) + h->sectionSize(last), t->viewport()->width()) << where;
        }
        // A one-word name stays whole, and so does each mechanic's.
        const int name = col(WORK_COLS, "name");
        EXPECT_GE(f.works()->columnWidth(name), static_cast<QAbstractItemView*>(f.works())->sizeHintForColumn(name)) << where;
        for (int r = 0; r < f.works()->rowCount(); ++r) {
            auto* box = qobject_cast<QComboBox*>(f.works()->cellWidget(r, col(WORK_COLS, "master")));
            ASSERT_NE(box, nullptr);
            const QString shown = box->currentText().isEmpty() ? box->lineEdit()->placeholderText() : box->currentText();
            EXPECT_LE(box->lineEdit()->fontMetrics().horizontalAdvance(shown), text_room(box->lineEdit())) << where;
        }
        // As drawn where there is room: the fixed columns keep their widths.
        if (size.width() == 1480) {
            EXPECT_EQ(f.works()->columnWidth(col(WORK_COLS, "master")), 180);
            EXPECT_EQ(f.parts()->columnWidth(col(PART_COLS, "price")), 100);
        }
    }
}

namespace {

// The fixed columns of a lines table that give up width for the names, less the mechanic's,
// whose box the view does not measure.
std::vector<int> item_donors(const LinesTable* t) {
    std::vector<int> out;
    const int n = static_cast<int>(t->cols.size());
    for (int i = 1; i + 1 < n; ++i)
        if (t->cols[std::size_t(i)].width != 0 && t->cols[std::size_t(i)].kind != ColKind::Master) out.push_back(i);
    return out;
}

}  // namespace

TEST(EditorLayout, ANameWrapsOnlyWhenNoColumnBesideItHoldsRoomToSpare) {
    // A stock part whose availability takes far less than the room kept for the longest one.
    styled();
    Fixture f;
    const Item strut = f.add_item(QStringLiteral("Стойка стабилизатора"), QStringLiteral("шт"), QStringLiteral("45"));
    Order o = big_order(QStringLiteral("Иванов"), 1);
    o.works[0].name = QStringLiteral("Замена стойки стабилизатора (1 шт.)");
    o.works[0].master = QStringLiteral("Смирнов Д. И.");
    PartLine p = Fixture::stock_line(strut, QStringLiteral("1"));
    p.article = QStringLiteral("J4970508");
    o.parts.push_back(p);
    const long long id = f.store(o);
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const QSize size : {QSize(1480, 940), QSize(1366, 768), QSize(1200, 760)}) {
        w.resize(size);
        f.open_order(id);
        settle();
        const std::string where = QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString();
        for (LinesTable* t : {f.works(), f.parts()}) {
            const int name = static_cast<int>(
                std::find_if(t->cols.begin(), t->cols.end(), [](const Col& c) { return c.attr == u"name"; }) - t->cols.begin());
            const int lines = drawn_lines(t, t->model()->index(0, name));
            ASSERT_GE(lines, 1) << where;
            if (lines > 1) {
                for (int c : item_donors(t)) EXPECT_LE(spare_room(t, c), 1) << where << " " << t->cols[std::size_t(c)].title.toStdString();
            }
            if (t == f.parts()) {
                EXPECT_EQ(lines, 1) << where;
            }
        }
        EXPECT_EQ(f.parts()->rowHeight(0), 38) << where;
    }
}

TEST(EditorLayout, AMechanicChosenOrTypedShowsWholeBeforeTheOrderIsSaved) {
    styled();
    const QString chosen = QStringLiteral("Константинов Пётр");
    const QString typed = QStringLiteral("Александров Пётр");
    ASSERT_EQ(WORK_COLS[1].attr, QStringLiteral("name"));
    for (const QSize size : {QSize(1366, 768), QSize(1200, 760)}) {
        Fixture f;
        Order o = big_order(QStringLiteral("Иванов"), 1);
        o.works[0].master = QStringLiteral("Смирнов Д. И.");
        const long long id = f.store(o);
        MainWindow& w = f.open();
        w.resize(size);
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        f.works()->set_masters({QStringLiteral("Смирнов Д. И."), chosen});
        f.open_order(id);
        settle();
        const std::string where = QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString();
        const int master = static_cast<int>(
            std::find_if(WORK_COLS.begin(), WORK_COLS.end(), [](const Col& c) { return c.kind == ColKind::Master; }) -
            WORK_COLS.begin());
        auto* box = qobject_cast<QComboBox*>(f.works()->cellWidget(0, master));
        ASSERT_NE(box, nullptr);
        // Whole in its field, drawn from its first letter.
        const auto expect_whole = [&](const QString& name) {
            EXPECT_EQ(box->currentText(), name) << where;
            EXPECT_LE(box->lineEdit()->fontMetrics().horizontalAdvance(name), text_room(box->lineEdit())) << where;
            bool drawn = false;
            for (const DrawnText& d : drawn_texts(box->lineEdit()))
                if (d.text == name) {
                    drawn = true;
                    EXPECT_GE(d.at.x(), 0.0) << where;
                }
            EXPECT_TRUE(drawn) << where;
        };

        box->setCurrentIndex(box->findText(chosen));
        settle();
        expect_whole(chosen);

        box->setFocus();
        box->lineEdit()->selectAll();
        type_into(box->lineEdit(), typed);
        f.f_number()->setFocus();
        settle();
        expect_whole(typed);
        EXPECT_EQ(f.order().works[0].master, typed) << where;
        EXPECT_TRUE(f.dirty()) << where;

        // A full name leaves the other columns less than their titles: the work's name keeps
        // its own, the empty comment's gives first.
        const QString full = QStringLiteral("Александров Пётр Ильич");
        box->setFocus();
        box->lineEdit()->selectAll();
        type_into(box->lineEdit(), full);
        f.f_number()->setFocus();
        settle();
        expect_whole(full);
        QHeaderView* h = f.works()->horizontalHeader();
        EXPECT_GE(h->sectionSize(1), h->sectionSizeHint(1)) << where;
    }
}
