/*
 * Drives BookingPage through its own buttons, lists and methods and checks what it shows and what
 * reaches the store. The fixture replaces the page's two outside inputs: the clock is a plain
 * variable, and a runner answers the appointment dialog from a function that each test can swap.
 * Bookings go straight into the store, so the page learns of them at its next reload or selection.
 * Times are minutes from midnight and posts are zero-based indexes. The last test leaves the
 * fixture's page aside and follows an arrival through a whole main window on the same store.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include "app/ui/booking/appointment_dialog.h"
#include "app/ui/booking/booking_grid.h"
#include "app/ui/booking/booking_page.h"
#include "app/ui/kit/date_field.h"
#include "app/ui/window/main_window.h"
#include "booking_fixture.h"
#include "support/app_look.h"
#include "support/outside_fns.h"

using namespace malvek;
using namespace malvek::ui;

namespace {

// A Thursday, so the Monday-first week around it runs from 2 to 8 March; the checks of the grid's
// first day rest on this.
const QDate THU(2026, 3, 5);  // "today" of the tests

// The store and the settings come from the base, so they are built before the page that refers to
// them and outlive it. Tests change now, settings and in_dialog in place; the page sees the change
// because it reaches each of them through a callback.
struct PageTest : ::testing::Test, test::BookingStore {
    std::unique_ptr<BookingPage> page;
    QDateTime now{THU, QTime(10, 0)};
    // What the dialog was opened with, and what the test does in it (nothing: cancel).
    std::vector<Appointment> opened;
    std::function<int(AppointmentDialog&)> in_dialog = [](AppointmentDialog&) { return int(QDialog::Rejected); };
    // Takes the place of running the dialog. The booking is copied into opened before in_dialog
    // acts, so opened keeps the values the page proposed, not the ones a test typed. The cast is
    // unchecked and relies on the page passing nothing but AppointmentDialog here.
    test::DialogRunnerFn dialogs{[this](QDialog& d) {
        auto& dlg = static_cast<AppointmentDialog&>(d);
        opened.push_back(dlg.appt);
        return in_dialog(dlg);
    }};

    PageTest() {
        // The explicit return type matters: without it the lambda would return a copy of the
        // settings, and later edits to them would have nothing lasting to refer to.
        page = std::make_unique<BookingPage>(*s, [this]() -> const Settings& { return settings; });
        // Set before go_today(), which would otherwise move the page to a day that is not THU.
        page->now_fn = [this] { return now; };
        page->set_dialog_runner(&dialogs);
        page->resize(1400, 800);
        page->go_today();
    }
    QStringList today_rows() const {
        QStringList out;
        for (int i = 0; i < page->today_list->count(); ++i) out << page->today_list->item(i)->text();
        return out;
    }
    // Stores a 60-minute booking and returns it with its id, which the tests use for select() and
    // look-ups. A phone is added only together with a client, so a booking without a client has no
    // contact line at all.
    Appointment booking(const QDate& day, int start, int post, const QString& plate, const QString& client = {},
                        const QString& status = QStringLiteral("planned")) {
        Appointment a = book(day, start, 60, post, plate, status);
        a.client = client;
        a.phone = client.isEmpty() ? QString() : QStringLiteral("+7 900");
        s->save_appointment(a);
        return a;
    }
};

}  // namespace

// A week inside one month names the month once, a week across two months names both, and a week
// across New Year gives only the year it ends in: 31 December 2025 lies in the week of 29 December
// to 4 January, titled 2026.
TEST_F(PageTest, Titles) {
    const std::vector<std::tuple<const char*, QDate, const char*>> cases{
        {"week", QDate(2026, 3, 4), "2 — 8 МАРТА 2026"},
        {"week", QDate(2026, 4, 1), "30 МАРТА — 5 АПРЕЛЯ 2026"},
        {"week", QDate(2025, 12, 31), "29 ДЕКАБРЯ — 4 ЯНВАРЯ 2026"},
        {"day", QDate(2026, 3, 2), "ПН, 2 МАРТА 2026"},
    };
    for (const auto& [mode, day, want] : cases) {
        page->cursor_day = day;
        // The cursor was set behind the page's back, so the title depends on set_mode() refreshing
        // even when the mode stays "week", as it does from the first case to the third.
        page->set_mode(QString::fromUtf8(mode));
        EXPECT_EQ(page->title->text(), QString::fromUtf8(want));
    }
}

TEST_F(PageTest, Navigation) {
    EXPECT_EQ(page->grid->days.size(), 7u);
    EXPECT_EQ(page->grid->days.front(), QDate(2026, 3, 2));
    page->b_next->click();
    // A step in week mode moves the cursor by seven days and keeps the weekday, so switching to
    // day mode next shows Thursday 12 March, not the Monday of that week.
    EXPECT_EQ(page->cursor_day, THU.addDays(7));
    EXPECT_EQ(page->grid->days.front(), QDate(2026, 3, 9));
    page->b_day->click();
    EXPECT_TRUE(page->b_day->isChecked());
    EXPECT_FALSE(page->b_week->isChecked());
    EXPECT_EQ(page->grid->days, std::vector<QDate>{THU.addDays(7)});
    page->b_day->click();  // the checked button stays checked
    EXPECT_TRUE(page->b_day->isChecked());
    page->cursor_day = QDate(2026, 3, 8);  // a Sunday
    // In day mode the step is a single day, here across the week boundary from Sunday to Monday.
    page->b_next->click();
    EXPECT_EQ(page->grid->days, std::vector<QDate>{QDate(2026, 3, 9)});
    page->b_today->click();
    EXPECT_EQ(page->grid->days, std::vector<QDate>{THU});
    // Goes to 4 March, then to the week around it, then to the week before. Today must return to
    // the week of 2 March without leaving week mode, just as it kept day mode above.
    page->b_prev->click();
    page->b_week->click();
    page->b_prev->click();
    page->b_today->click();
    EXPECT_EQ(page->mode, "week");
    EXPECT_EQ(page->grid->days.front(), QDate(2026, 3, 2));
}

TEST_F(PageTest, TodayList) {
    page->reload();
    EXPECT_EQ(today_rows(), QStringList{"Записей на сегодня нет"});
    // Without flags the placeholder row can be neither selected nor enabled, so it does not pass
    // for a booking.
    EXPECT_EQ(page->today_list->item(0)->flags(), Qt::NoItemFlags);
    // An id with no booking behind it. The real click on the placeholder has to end with no
    // selection, and it needs an exposed window so that the row has a laid-out rectangle to aim
    // at.
    page->selected = 5;
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    QTest::mouseClick(page->today_list->viewport(), Qt::LeftButton, {},
                      page->today_list->visualItemRect(page->today_list->item(0)).center());
    EXPECT_FALSE(page->selected);
    // A no-show drops out of today's list, leaving the placeholder, but stays in the grid.
    booking(THU, 600, 0, "", "", "no_show");
    page->reload();
    EXPECT_EQ(today_rows(), QStringList{"Записей на сегодня нет"});
    EXPECT_EQ(page->grid->appts.size(), 1u);  // still drawn

    // Post index 4 is shown as "Пост 2" while index 0 is "Пост 1", so the name is not simply the
    // index plus one.
    const Appointment arrived = booking(THU, 540, 4, "А123ВС77", "Иванов", "arrived");
    const Appointment bare = booking(THU, 660, 0, "");
    page->reload();
    // The tick marks the arrived booking; a booking without a plate keeps its separators, so the
    // time and post still show. 540 minutes is 09:00 and 660 is 11:00.
    EXPECT_EQ(today_rows(), (QStringList{"✓ 09:00   А123ВС77   ·   Пост 2", "11:00      ·   Пост 1"}));
    EXPECT_EQ(page->today_list->item(0)->toolTip(), "Иванов, +7 900");
    EXPECT_EQ(page->today_list->item(0)->data(Qt::UserRole).toLongLong(), *arrived.id);

    // A click while another week is shown brings today's week back and selects the booking.
    page->shift(3);
    // Emits the list's signal directly, which tests the page's reaction without depending on where
    // the row is drawn.
    page->today_list->itemClicked(page->today_list->item(1));
    EXPECT_EQ(page->selected, bare.id);
    EXPECT_EQ(page->grid->days.front(), QDate(2026, 3, 2));
    EXPECT_EQ(page->grid->selected, bare.id);
}

TEST_F(PageTest, SelectionSurvivesOtherWeeks) {
    const Appointment a = booking(THU, 600, 0, "А1");
    page->select(a.id);
    page->shift(1);
    // The chosen id and the card do not depend on the visible week: the grid holds no bookings
    // here, yet the head still shows the plate.
    EXPECT_EQ(page->selected, a.id);
    EXPECT_EQ(page->s_head->text(), "А1");
    EXPECT_TRUE(page->grid->appts.empty());
    page->shift(-1);
    EXPECT_EQ(page->grid->selected, a.id);
    // An id outside the view moves the view to its day.
    const Appointment later = booking(THU.addDays(30), 600, 0, "А2");
    page->select(later.id);
    EXPECT_EQ(page->cursor_day, THU.addDays(30));
}

// Walks one booking through the card's states. The head falls back from plate to client to "Без
// номера", and whatever serves as head is left out of the lines below it.
TEST_F(PageTest, Card) {
    page->reload();
    EXPECT_EQ(page->s_head->text(), "Выберите запись");
    EXPECT_EQ(page->s_info->text(), "Или щёлкните по свободной клетке, чтобы записать клиента.");
    EXPECT_FALSE(page->b_arrive->isEnabled());

    Appointment a = booking(THU, 600, 4, "А123ВС77", "Иванов");
    a.car = "Лада";
    a.reason = "ТО\nколодки";
    s->save_appointment(a);
    page->select(a.id);
    // One line where the card has room for it, else the post on a line of its own.
    EXPECT_EQ(page->s_status->text().replace('\n', "  ·  "), "ЗАПИСАН  ·  ЧТ 05.03  10:00–11:00  ·  Пост 2");
    EXPECT_EQ(page->s_head->text(), "А123ВС77");
    EXPECT_EQ(page->s_info->text(), "Иванов\n+7 900\nЛада");
    EXPECT_EQ(page->s_reason->text(), "ТО\nколодки");
    EXPECT_EQ(page->b_arrive->text(), "КЛИЕНТ ПРИЕХАЛ → НАРЯД");
    EXPECT_TRUE(page->b_noshow->isEnabled());

    a.plate.clear();
    // A status the page has no caption for: the caption is empty, so the line begins with the
    // separator instead of failing.
    a.status = "lost";
    s->save_appointment(a);
    page->reload();
    EXPECT_EQ(page->s_head->text(), "Иванов");
    EXPECT_EQ(page->s_info->text(), "+7 900\nЛада");
    EXPECT_TRUE(page->s_status->text().startsWith("  ·  "));
    a.client.clear();
    s->save_appointment(a);
    page->reload();
    EXPECT_EQ(page->s_head->text(), "Без номера");

    // A live order: the card opens it and no no-show can be marked.
    Order o;
    o.number = s->peek_next_number();
    o.client = "Иванов";
    a.order_id = s->save_order(o);
    // The linked order outranks the no-show status: the main button opens the order, and the
    // no-show button keeps its "return" caption but is disabled.
    a.status = "no_show";
    s->save_appointment(a);
    page->reload();
    EXPECT_EQ(page->b_arrive->text(), "ОТКРЫТЬ НАРЯД");
    EXPECT_EQ(page->b_noshow->text(), "ВЕРНУТЬ «ЗАПИСАН»");
    EXPECT_FALSE(page->b_noshow->isEnabled());

    s->delete_appointment(*a.id);
    page->reload();
    // A reload does not drop the id of a deleted booking; the card just finds nothing for it,
    // empties itself and disables its buttons. The no-show caption stays as it was last set.
    EXPECT_EQ(page->selected, a.id);
    EXPECT_EQ(page->s_head->text(), "Выберите запись");
    EXPECT_EQ(page->b_noshow->text(), "ВЕРНУТЬ «ЗАПИСАН»");
    for (QPushButton* b : {page->b_arrive, page->b_edit, page->b_noshow}) EXPECT_FALSE(b->isEnabled());
}

// A status line too long for the card breaks before the post, leaving no dot alone at either end.
TEST_F(PageTest, ALongStatusLineBreaksBeforeThePost) {
    AppLook look;
    settings["posts"] = Json::array({Json(QStringLiteral("П1")), Json(QStringLiteral("П2"))});
    const Appointment a = booking(THU, 600, 1, "А1");
    page->select(a.id);
    EXPECT_EQ(page->s_status->text(), "ЗАПИСАН  ·  ЧТ 05.03  10:00–11:00  ·  П2");
    // The page reads post names through the settings callback, so a reload is enough to pick up
    // the longer name. The line break then replaces the separator.
    settings["posts"] = Json::array({Json(QStringLiteral("П1")), Json(QStringLiteral("Подъёмник для грузовых машин"))});
    page->reload();
    EXPECT_EQ(page->s_status->text(), "ЗАПИСАН  ·  ЧТ 05.03  10:00–11:00\nПодъёмник для грузовых машин");
}

// The proposed start is the present time rounded up to a slot, held between the start of work and
// one slot before its end. 10:01 with 30-minute slots gives 630, 13:01 with 15 gives 795, and
// 19:45 is held at 1170. Seconds are ignored, so 10:00:59 still counts as 10:00.
TEST_F(PageTest, NewBookingStartTime) {
    const std::vector<std::tuple<QTime, int, int>> cases{
        {QTime(7, 10), 30, 540},  {QTime(10, 0), 30, 600},  {QTime(10, 0, 59), 30, 600}, {QTime(10, 1), 30, 630},
        {QTime(19, 45), 30, 1170}, {QTime(21, 0), 30, 1170}, {QTime(13, 1), 15, 795},
    };
    for (const auto& [time, slot, want] : cases) {
        settings["slot_minutes"] = slot;
        now = QDateTime(THU, time);
        page->b_new->click();
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back().start, want) << time.toString().toStdString();
        EXPECT_EQ(opened.back().day, "2026-03-05");
        EXPECT_EQ(opened.back().minutes, 60);
    }
    settings["slot_minutes"] = 60;
    settings["work_end"] = "09:30";
    // The clock still stands at 13:01 from the last case, so the upper bound decides: 570 - 60 =
    // 510.
    page->b_new->click();
    EXPECT_EQ(opened.back().start, 510);  // end - slot, before the start
    // A working day shorter than its slot from midnight: never a start before 00:00.
    settings["slot_minutes"] = 120;
    settings["work_start"] = "00:00";
    settings["work_end"] = "01:00";
    now = QDateTime(THU, QTime(0, 10));
    // 60 - 120 would give -60, which is raised to 0. The time field is checked in here because the
    // dialog exists only while the runner is at work.
    in_dialog = [](AppointmentDialog& d) {
        EXPECT_EQ(d.f_time->currentText(), "00:00");
        return int(QDialog::Rejected);
    };
    page->b_new->click();
    EXPECT_EQ(opened.back().start, 0);
}

// Today is proposed if the shown week contains it, otherwise the week's Monday; in day mode it is
// the shown day. On days other than today the start is the opening time, 08:00 or 480, since the
// present hour has no bearing there.
TEST_F(PageTest, NewBookingDay) {
    settings["work_start"] = "08:00";
    page->b_new->click();
    EXPECT_EQ(opened.back().day, "2026-03-05");
    page->shift(-1);
    page->b_new->click();
    EXPECT_EQ(opened.back().day, "2026-02-23");
    EXPECT_EQ(opened.back().start, 480);
    // The cursor goes from 26 February to 19 March, whose week starts on Monday the 16th.
    page->shift(3);
    page->b_new->click();
    EXPECT_EQ(opened.back().day, "2026-03-16");
    page->go_today();
    page->set_mode("day");
    page->shift(-1);
    page->b_new->click();
    EXPECT_EQ(opened.back().day, "2026-03-04");
    EXPECT_EQ(opened.back().start, 480);
    EXPECT_TRUE(s->appointments(QDate(2026, 1, 1), QDate(2026, 12, 31)).empty());  // cancelled: nothing stored
    EXPECT_FALSE(page->selected);
}

TEST_F(PageTest, CellClickBooksAndMovesToTheSavedDay) {
    page->grid->resize(1200, 700);
    // Saves on a day other than the clicked one, so the checks can tell the proposed day from the
    // stored one.
    in_dialog = [](AppointmentDialog& d) {
        d.f_client->setText("Петров");
        d.f_date->setDate(QDate(2026, 3, 20));
        d._save();
        return d.result();
    };
    // Column 2 counted from Monday is Wednesday 4 March, post 1, 12:00. The small offsets put the
    // point inside the cell instead of on its border.
    const QPointF cell(page->grid->_x(2, 1) + 10, page->grid->_y(720) + 5);
    QTest::mouseClick(page->grid, Qt::LeftButton, {}, cell.toPoint());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].day, "2026-03-04");
    EXPECT_EQ(opened[0].start, 720);
    EXPECT_EQ(opened[0].post, 1);
    ASSERT_TRUE(page->selected);
    // After a new booking the page follows the saved day, 20 March, and shows its week from the
    // 16th.
    EXPECT_EQ(page->cursor_day, QDate(2026, 3, 20));
    EXPECT_EQ(page->grid->days.front(), QDate(2026, 3, 16));
    EXPECT_EQ(page->s_head->text(), "Петров");
}

TEST_F(PageTest, EditDeleteAndNoShow) {
    const Appointment a = booking(THU, 600, 0, "А1");
    page->select(a.id);
    // The same button works both ways: planned becomes no_show, and the next click returns it to
    // planned.
    page->b_noshow->click();
    EXPECT_EQ(s->get_appointment(*a.id)->status, "no_show");
    EXPECT_EQ(page->b_noshow->text(), "ВЕРНУТЬ «ЗАПИСАН»");
    page->b_noshow->click();
    EXPECT_EQ(s->get_appointment(*a.id)->status, "planned");

    // Moved to another week: the card follows it, the view stays.
    in_dialog = [](AppointmentDialog& d) {
        d.f_date->setDate(QDate(2026, 4, 1));
        d._save();
        return d.result();
    };
    page->grid->appt_double(*a.id);
    EXPECT_EQ(page->selected, a.id);
    EXPECT_EQ(page->grid->days.front(), QDate(2026, 3, 2));
    EXPECT_EQ(page->s_status->text(), "ЗАПИСАН  ·  СР 01.04  10:00–11:00  ·  Пост 1");

    test::BookingAsker yes;
    yes.answer = true;
    in_dialog = [](AppointmentDialog&) { return int(QDialog::Rejected); };
    page->b_edit->click();
    EXPECT_EQ(page->selected, a.id);
    in_dialog = [](AppointmentDialog& d) {
        d._delete();
        return d.result();
    };
    page->set_asker(&yes);
    page->b_edit->click();
    EXPECT_FALSE(page->selected);
    EXPECT_FALSE(s->get_appointment(*a.id));
    page->edit_appointment(*a.id);  // gone: nothing opens
    // The double click, the cancelled edit and the deleting edit opened three dialogs; the call
    // for the deleted id added none.
    EXPECT_EQ(opened.size(), 3u);
}

TEST_F(PageTest, ArriveSendsTheStoredBooking) {
    Appointment a = booking(THU, 600, 0, "А1", "Иванов", "no_show");
    page->select(a.id);
    // The store changes without a reload, so the card is out of date. The signal must carry the
    // booking as read again from the store, with its status untouched by the page.
    a.client = "Изменён";
    s->save_appointment(a);
    QSignalSpy spy(page.get(), &BookingPage::arrive_requested);
    page->b_arrive->click();
    ASSERT_EQ(spy.count(), 1);
    const auto sent = spy[0][0].value<Appointment>();
    EXPECT_EQ(sent.client, "Изменён");
    EXPECT_EQ(sent.status, "no_show");
    // A booking deleted meanwhile is not sent.
    s->delete_appointment(*a.id);
    // Called directly while the page still holds the deleted id, so it is the fresh look-up that
    // stops the signal.
    page->_arrive();
    EXPECT_EQ(spy.count(), 1);
}

// In the main window: the booking page is in the stack with its button, and an arrived booking
// becomes exactly one order, linked to it.
TEST_F(PageTest, ArrivedMakesOneLinkedOrderInTheWindow) {
    Appointment a = booking(THU, 600, 0, "А123ВС77", "Иванов");
    a.reason = "ТО";
    s->save_appointment(a);
    MainWindow w(*s);
    auto* stack = w.findChild<QStackedWidget*>();
    QPushButton* nav = nullptr;
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        if (b->text() == "ЗАПИСЬ") nav = b;
    }
    ASSERT_NE(nav, nullptr);
    EXPECT_TRUE(nav->isVisibleTo(&w));
    nav->click();  // the window makes the page the first time and reloads it as it shows it
    auto* p = w.findChild<BookingPage*>();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(stack->widget(PAGE_BOOKING), p);
    EXPECT_EQ(stack->currentIndex(), PAGE_BOOKING);
    EXPECT_FALSE(p->grid->days.empty());

    // Comparing with this count, not a fixed number, shows that the first arrival adds exactly one
    // order and the second click none.
    const std::size_t before = s->list_orders().size();
    p->select(a.id);
    p->b_arrive->click();
    EXPECT_EQ(stack->currentIndex(), PAGE_ORDERS);
    ASSERT_EQ(s->list_orders().size(), before + 1);
    const Appointment stored = *s->get_appointment(*a.id);
    EXPECT_EQ(stored.status, "arrived");
    ASSERT_TRUE(stored.order_id);
    const Order o = s->load_order(*stored.order_id);
    EXPECT_EQ(o.client, "Иванов");
    EXPECT_EQ(o.reason, "ТО");
    // Returning to the page reloads it, so it sees the link written meanwhile. It also leaves the
    // orders page, which gives the last index check something to prove.
    nav->click();
    EXPECT_EQ(p->b_arrive->text(), "ОТКРЫТЬ НАРЯД");
    p->b_arrive->click();
    EXPECT_EQ(s->list_orders().size(), before + 1);
    EXPECT_EQ(stack->currentIndex(), PAGE_ORDERS);
}
