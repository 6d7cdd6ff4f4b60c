/*
 * Drives the booking dialog against a real store in a temporary file and checks what the user sees
 * and what is stored. Tests fill in the fields, then save, cancel or delete, and compare the
 * dialog's result, the caller's booking and the store. The dialog writes a new id back into the
 * booking it was opened on, so an empty id afterwards means nothing was saved. A scripted asker
 * records warnings and questions and gives a preset answer; the last test goes without it and
 * meets real message boxes.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include "app/ui/booking/appointment_dialog.h"
#include "app/ui/kit/date_field.h"
#include "app/ui/kit/style.h"
#include "booking_fixture.h"
#include "support/storage_probe.h"

using namespace malvek;
using namespace malvek::ui;

namespace {

const QDate DAY(2026, 3, 5);

// Googletest builds a new fixture for each test, so each one starts with an empty store. Dialogs
// are locals of the test bodies and so go before the store, settings and asker they refer to.
struct DialogTest : ::testing::Test, test::BookingStore {
    test::BookingAsker asker;
    // A booking without an id, which the dialog treats as new. Times are minutes from midnight, so
    // the defaults mean 10:00 to 11:00 on the first post.
    Appointment fresh(int start = 600, int minutes = 60, int post = 0) {
        Appointment a;
        a.day = DAY.toString(Qt::ISODate);
        a.start = start;
        a.minutes = minutes;
        a.post = post;
        return a;
    }
    // The booking is passed by reference and changed by a save, so it must outlive the returned
    // dialog.
    std::unique_ptr<AppointmentDialog> open(Appointment& a) {
        return std::make_unique<AppointmentDialog>(*s, settings, a, nullptr, &asker);
    }
};

}  // namespace

TEST_F(DialogTest, NewAndExistingBookings) {
    // Each value falls outside the dialog's standard choices: 615 is 10:15, between two half-hour
    // slots, 45 minutes is no listed length, and post 3 is beyond the two posts in the settings.
    Appointment a = fresh(615, 45, 3);
    auto d = open(a);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    EXPECT_EQ(d->windowTitle(), "Новая запись");
    EXPECT_EQ(d->findChild<QLabel*>()->text(), "Записать на ремонт");
    EXPECT_EQ(d->b_delete, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), d->f_plate);
    // 680 wide, or wider where the plate field's hint would not show whole.
    EXPECT_GE(d->width(), 680);
    EXPECT_LE(d->f_plate->fontMetrics().horizontalAdvance(d->f_plate->placeholderText()), d->f_plate->width() - 20);
    // Slot starts 09:00 to 19:30, and the booking's 10:15 in its place among them, current.
    ASSERT_EQ(d->f_time->count(), 23);
    // From 09:00 to 20:00 there are 660 / 30 = 22 slots; the booking's own 10:15 makes 23 entries,
    // so the last has index 22. Three slots, 09:00, 09:30 and 10:00, come before it.
    EXPECT_EQ(d->f_time->itemText(22), "19:30");
    EXPECT_EQ(d->f_time->currentText(), "10:15");
    EXPECT_EQ(d->f_time->currentIndex(), 3);
    // 45 minutes: a ninth length, selected; post 3 of two opens on the second.
    EXPECT_EQ(d->f_len->count(), 9);
    EXPECT_EQ(d->f_len->currentText(), "45 мин");
    EXPECT_EQ(d->f_post->currentIndex(), 1);
    EXPECT_EQ(d->f_date->date(), DAY);

    // A phone alone is contact enough to save. Spaces at the ends are dropped, those inside the
    // number stay.
    d->f_phone->setText("  +7 900 1  ");
    d->_save();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    ASSERT_TRUE(a.id);
    const Appointment stored = *s->get_appointment(*a.id);
    // The post is saved as the dialog showed it, so the 3 it was opened with becomes 1.
    EXPECT_EQ(stored.post, 1);
    EXPECT_EQ(stored.start, 615);
    EXPECT_EQ(stored.minutes, 45);
    EXPECT_EQ(stored.phone, "+7 900 1");

    // With an id the booking opens as an existing one: another title, a delete button, and focus
    // on the reason instead of the plate. 120 minutes is a standard length, so the list keeps its
    // eight entries.
    Appointment again = stored;
    again.minutes = 120;
    auto e = open(again);
    e->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.get()));
    EXPECT_EQ(e->windowTitle(), "Запись на ремонт");
    EXPECT_EQ(e->f_len->count(), 8);
    EXPECT_EQ(e->f_len->currentText(), "2 ч");
    ASSERT_NE(e->b_delete, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), e->f_reason);
}

// One wheel step once turned 19:00 into 09:30: the list stood on its first slot while the field
// showed the stored time.
TEST_F(DialogTest, TheStoredTimeIsTheListsCurrentEntry) {
    Appointment late = book(DAY, 19 * 60, 60, 0, "А1");
    auto d = open(late);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    EXPECT_EQ(d->f_time->currentText(), "19:00");
    EXPECT_EQ(d->f_time->currentData().toInt(), 19 * 60);
    d->f_time->setFocus();
    // An arrow key moves from the list's current index, not from the text shown, so this reaches
    // 18:30 only if 19:00 really is the current entry.
    QTest::keyClick(d->f_time, Qt::Key_Up);
    EXPECT_EQ(d->f_time->currentText(), "18:30");
    QTest::keyClick(d->f_time, Qt::Key_Down);
    QTest::keyClick(d->f_time, Qt::Key_Down);
    EXPECT_EQ(d->f_time->currentText(), "19:30");
    d->_save();
    EXPECT_EQ(s->get_appointment(*late.id)->start, 19 * 60 + 30);

    // Between the slots and before the day: in its place, one step from its neighbours.
    Appointment odd = book(DAY.addDays(1), 10 * 60 + 15, 30, 0, "А2");
    auto e = open(odd);
    EXPECT_EQ(e->f_time->currentText(), "10:15");
    e->f_time->setFocus();
    QTest::keyClick(e->f_time, Qt::Key_Down);
    EXPECT_EQ(e->f_time->currentText(), "10:30");
    Appointment early = book(DAY.addDays(2), 7 * 60, 30, 0, "А3");
    auto g = open(early);
    // 07:00 is put in as one entry ahead of the first slot; the hours between it and 09:00 are not
    // filled in.
    EXPECT_EQ(g->f_time->currentIndex(), 0);
    EXPECT_EQ(g->f_time->currentText(), "07:00");
    EXPECT_EQ(g->f_time->itemText(1), "09:00");
}

// Escape or ОТМЕНА on a new booking with a name or phone typed in asks first, as the receipt does.
TEST_F(DialogTest, ANewBookingWithANameOrPhoneAsksBeforeItIsDropped) {
    Appointment untouched = fresh();
    auto d = open(untouched);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(asker.questions.isEmpty());

    // Each field is tried alone on a new booking, as either one must be enough to bring up the
    // question.
    for (QLineEdit* AppointmentDialog::*field : {&AppointmentDialog::f_client, &AppointmentDialog::f_phone}) {
        Appointment a = fresh();
        auto e = open(a);
        e->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(e.get()));
        asker.questions.clear();
        // Sent as key events because setText() neither emits textEdited nor marks the field as
        // modified, as real typing does.
        for (QChar ch : QStringLiteral("Иванов 8900"))
            QTest::sendKeyEvent(QTest::Click, (*e).*field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        // While the answer is No, both Escape and the cancel button must ask and leave the dialog
        // open, hence two questions by the second attempt.
        asker.answer = false;
        QTest::keyClick(e.get(), Qt::Key_Escape);
        EXPECT_EQ(asker.questions, QStringList{"Новая запись|Закрыть без сохранения?"});
        EXPECT_TRUE(e->isVisible());
        e->b_cancel->click();
        EXPECT_EQ(asker.questions.size(), 2);
        EXPECT_TRUE(e->isVisible());
        asker.answer = true;
        e->b_cancel->click();
        EXPECT_FALSE(e->isVisible());
        EXPECT_EQ(e->result(), QDialog::Rejected);
        EXPECT_FALSE(a.id);
    }
    EXPECT_TRUE(s->appointments(DAY, DAY).empty());

    // A booking already stored closes as it is: nothing typed is lost that was not saved before.
    Appointment stored = book(DAY, 600, 60, 0, "А1");
    auto g = open(stored);
    g->show();
    asker.questions.clear();
    g->f_client->setText("Петров");
    g->b_cancel->click();
    EXPECT_FALSE(g->isVisible());
    EXPECT_TRUE(asker.questions.isEmpty());
}

TEST_F(DialogTest, RefusesWithoutContact) {
    Appointment a = fresh();
    auto d = open(a);
    // A plate of spaces counts as empty, and a car name does not identify anybody, so the save
    // stops at the warning.
    d->f_plate->setText("   ");
    d->f_car->setText("Лада");
    d->_save();
    EXPECT_EQ(asker.warnings, QStringList{"Запись|Укажите хотя бы госномер, клиента или телефон."});
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_FALSE(a.id);
    EXPECT_TRUE(s->appointments(DAY, DAY).empty());
}

TEST_F(DialogTest, WarningLine) {
    book(DAY, 600, 60, 0, "А123ВС77");
    book(DAY, 600, 60, 1, "ДРУГОЙ");
    book(DAY, 540, 60, 0, "НЕЯВКА", "no_show");
    book(DAY.addDays(1), 600, 60, 0, "ЗАВТРА");
    // 08:30 to 10:30 on the first post. Of the four bookings only the first clashes: the second is
    // on the other post, the no-show does not hold its time although 09:00 to 10:00 overlaps, and
    // the last is a day later. Starting before 09:00 adds the second warning.
    Appointment a = fresh(510, 120, 0);
    auto d = open(a);
    EXPECT_EQ(d->note->text(), "⚠ Пост в это время занят: 10:00–11:00 А123ВС77  ⚠ Выходит за рабочее время 09:00–20:00.");
    EXPECT_EQ(d->note->styleSheet(), "color: " + C.accent + ";");
    // Touching bookings do not clash; every change of time, length or post checks again.
    d->f_len->setCurrentIndex(d->f_len->findData(90));
    // 510 + 90 = 600, so the booking ends just as the other begins and only the working hours are
    // left to warn about.
    d->f_time->setCurrentText("08:30");
    EXPECT_EQ(d->note->text(), "⚠ Выходит за рабочее время 09:00–20:00.");
    // A dot is read like a colon. 540 + 90 = 630 runs into the 10:00 booking again, while a start
    // at 09:00 is within working hours.
    d->f_time->setCurrentText("9.00");
    EXPECT_EQ(d->note->text(), "⚠ Пост в это время занят: 10:00–11:00 А123ВС77");
    d->f_post->setCurrentIndex(1);
    EXPECT_EQ(d->note->text(), "⚠ Пост в это время занят: 10:00–11:00 ДРУГОЙ");
    d->f_date->setDate(DAY.addDays(2));
    EXPECT_EQ(d->note->text(), "");
    EXPECT_EQ(d->note->styleSheet(), "");
    // An unreadable time keeps the booking's start.
    d->f_time->setCurrentText("скоро");
    EXPECT_EQ(d->_collect().start, 510);
    d->f_time->setCurrentText("19:30");
    // 19:30 plus an hour ends at 20:30, half an hour after closing.
    d->f_len->setCurrentIndex(d->f_len->findData(60));
    EXPECT_EQ(d->note->text(), "⚠ Выходит за рабочее время 09:00–20:00.");
}

TEST_F(DialogTest, EditingDoesNotClashWithItself) {
    // The stored booking overlaps its own time completely, so the check has to leave out the
    // booking being edited.
    Appointment a = book(DAY, 600, 60, 0, "А123ВС77");
    auto d = open(a);
    EXPECT_EQ(d->note->text(), "");
    EXPECT_TRUE(d->_check().empty());
}

TEST_F(DialogTest, ClashQuestionNeedsYes) {
    Appointment other = book(DAY, 600, 60, 0);
    // There is no plate here, so the question has to name the clashing booking by its client.
    other.client = "Петров";
    s->save_appointment(other);
    Appointment a = fresh(630);
    auto d = open(a);
    d->f_client->setText("Сидоров");
    asker.answer = false;
    d->_save();
    ASSERT_EQ(asker.questions.size(), 1);
    EXPECT_EQ(asker.questions[0],
              "Пост занят|В это время на посту уже записаны:\n• 10:00–11:00  Петров\n\nЗаписать всё равно?");
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(s->appointments(DAY, DAY).size(), 1u);
    // A No leaves the dialog open with its fields intact, so the same dialog can save again; a Yes
    // stores the second booking beside the first.
    asker.answer = true;
    d->_save();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(s->appointments(DAY, DAY).size(), 2u);
}

TEST_F(DialogTest, PlateFillsFromTheCarsOwnerOrItsLatestOrder) {
    // The car changed hands: the buyer's phone differs from the first owner's.
    for (const char* who : {"Старый|+7 111", "Новый|+7 222"}) {
        const QStringList parts = QString::fromUtf8(who).split(u'|');
        Order o;
        o.number = s->peek_next_number();
        o.date = "01.02.2026";
        o.client = parts[0];
        o.phone = parts[1];
        o.car = "Лада Веста";
        o.plate_vin = "А123ВС77";
        s->save_order(o);
    }
    Appointment a = fresh();
    auto d = open(a);
    // A typed phone does not hold back the filling: while the client is empty, both client and
    // phone are replaced.
    d->f_phone->setText("+7 999");
    d->f_plate->setText("a 123 bc77");  // Latin look-alikes, case and spaces
    // setText() does not emit editingFinished, which Qt sends on Enter or loss of focus, so the
    // test emits it itself.
    Q_EMIT d->f_plate->editingFinished();
    EXPECT_EQ(d->f_client->text(), "Новый");
    EXPECT_EQ(d->f_phone->text(), "+7 222");
    EXPECT_EQ(d->f_car->text(), "Лада Веста");
    EXPECT_EQ(d->note->text(), "Машина уже была — клиент из карточки «Новый», последний наряд от 01.02.2026.");

    // The owner's card edited since: what the card says now, not what the order said then.
    const std::vector<ClientRow> clients = s->clients(QStringLiteral("Новый"));
    ASSERT_EQ(clients.size(), 1u);
    // This changes the card only; the order keeps the name and phone it was saved with, as the
    // unlinked case below shows.
    s->update_client(clients[0].id, "Новый Иван", "+7 900 000-22-22", QString());
    Appointment b = fresh();
    auto e = open(b);
    e->f_plate->setText("А123ВС77");
    Q_EMIT e->f_plate->editingFinished();
    EXPECT_EQ(e->f_client->text(), "Новый Иван");
    EXPECT_EQ(e->f_phone->text(), "+7 900 000-22-22");

    // A car linked to nobody: the latest order's texts.
    raw(*s).exec("UPDATE cars SET client_id = NULL");
    raw(*s).commit();
    Appointment c = fresh();
    auto g = open(c);
    g->f_plate->setText("А123ВС77");
    Q_EMIT g->f_plate->editingFinished();
    EXPECT_EQ(g->f_client->text(), "Новый");
    EXPECT_EQ(g->f_phone->text(), "+7 222");
    EXPECT_EQ(g->note->text(), "Машина уже была — данные из наряда от 01.02.2026.");

    // A typed client is never overwritten.
    g->f_client->setText("Мой клиент");
    // The car is emptied to show that a typed client stops the whole filling, blank fields
    // included.
    g->f_car->clear();
    Q_EMIT g->f_plate->editingFinished();
    EXPECT_EQ(g->f_client->text(), "Мой клиент");
    EXPECT_EQ(g->f_car->text(), "");
    // A plate without orders changes nothing.
    g->f_client->clear();
    // The client is empty again, so only the unknown plate can be the reason that nothing is
    // filled in.
    g->f_plate->setText("Х000ХХ00");
    Q_EMIT g->f_plate->editingFinished();
    EXPECT_EQ(g->f_client->text(), "");
}

// A plate typed in Latin lower case found its client but was stored and printed as typed.
TEST_F(DialogTest, APlateTypedInLatinLowerCaseIsKeptInItsOneForm) {
    Order o;
    o.number = s->peek_next_number();
    o.client = "Иванов";
    o.plate_vin = "О123РА59";
    s->save_order(o);
    Appointment a = fresh();
    auto d = open(a);
    d->show();
    d->f_plate->setFocus();
    for (QChar ch : QStringLiteral("o123pa59"))
        QTest::sendKeyEvent(QTest::Click, d->f_plate, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    Q_EMIT d->f_plate->editingFinished();
    // The field itself shows the Cyrillic capitals before the save, so the user sees the form that
    // will be stored.
    EXPECT_EQ(d->f_plate->text(), "О123РА59");
    EXPECT_EQ(d->f_client->text(), "Иванов");
    d->_save();
    ASSERT_TRUE(a.id);
    EXPECT_EQ(s->get_appointment(*a.id)->plate, "О123РА59");
}

// The calendar shows a day from midnight to midnight: a booking past it is refused.
TEST_F(DialogTest, ABookingPastMidnightIsRefused) {
    // 23:00 plus two hours is 1380 + 120 = 1500, past the day's 1440 minutes.
    Appointment a = fresh(1380, 120);
    auto d = open(a);
    d->f_plate->setText("А1");
    d->_save();
    EXPECT_EQ(asker.warnings, QStringList{"Запись|Запись должна начаться не раньше 00:00 и закончиться не позже 24:00. "
                                          "Выберите другое время или длительность покороче."});
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_TRUE(s->appointments(DAY, DAY).empty());
    d->f_time->setCurrentText("25:00");
    d->f_len->setCurrentIndex(d->f_len->findData(30));
    d->_save();
    // 25:00 is taken as a time and refused. Had it counted as unreadable, the booking's own 23:00
    // would have stood and, with 30 minutes, been saved.
    EXPECT_EQ(asker.warnings.size(), 2);
    // 1410 + 30 = 1440 is still allowed. Lying outside working hours does not stop a save: the
    // asker would answer No here, yet the booking is stored.
    d->f_time->setCurrentText("23:30");
    d->_save();  // ends at 24:00 exactly
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(s->appointments(DAY, DAY).size(), 1u);
}

TEST_F(DialogTest, DeleteNeedsYes) {
    Appointment a = book(DAY, 600, 60, 0, "А1");
    auto d = open(a);
    asker.answer = false;
    d->b_delete->click();
    EXPECT_EQ(asker.questions, QStringList{"Удалить запись|Удалить эту запись из календаря?"});
    EXPECT_FALSE(d->deleted);
    EXPECT_TRUE(s->get_appointment(*a.id));
    asker.answer = true;
    d->b_delete->click();
    EXPECT_TRUE(d->deleted);
    // Deleting closes the dialog as Accepted, just like saving, so only the deleted flag tells the
    // two apart.
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(s->get_appointment(*a.id));
}

// Enter saves from any field and from a focused secondary button; it never cancels or deletes.
TEST_F(DialogTest, EnterSaves) {
    Appointment a = book(DAY, 600, 60, 0, "А1");
    auto d = open(a);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    EXPECT_TRUE(d->b_save->isDefault());
    // Qt makes push buttons in a dialog autoDefault, and a focused one then takes Enter for
    // itself. With that off, Enter goes to the default button, which saves.
    EXPECT_FALSE(d->b_cancel->autoDefault());
    EXPECT_FALSE(d->b_delete->autoDefault());

    d->b_delete->setFocus();
    QTest::keyClick(d->b_delete, Qt::Key_Return);
    // Deleting asks first, so an empty list shows that Enter never reached the delete button.
    EXPECT_TRUE(asker.questions.isEmpty());
    EXPECT_FALSE(d->deleted);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(s->get_appointment(*a.id));

    for (const char* field : {"cancel", "plate", "time"}) {
        Appointment b = *s->get_appointment(*a.id);
        auto e = open(b);
        e->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(e.get()));
        QWidget* target = field == std::string("cancel") ? static_cast<QWidget*>(e->b_cancel)
                          : field == std::string("plate") ? static_cast<QWidget*>(e->f_plate)
                                                          : static_cast<QWidget*>(e->f_time);
        target->setFocus();
        // Each round writes its own name into the car, so the stored value proves that this
        // round's Enter saved.
        e->f_car->setText(QString::fromUtf8(field));
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(e->result(), QDialog::Accepted) << field;
        EXPECT_EQ(s->get_appointment(*a.id)->car, QString::fromUtf8(field));
    }

}

// The real questions of the dialog answer No to Enter: deleting and double-booking need a Yes.
TEST_F(DialogTest, QuestionsDefaultToNo) {
    // A message box blocks its caller in an event loop of its own, so Enter must be queued before
    // the call; the timer then fires inside that loop, with the box as the active modal widget.
    auto press_enter_in_box = [] {
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Return);
        });
    };
    Appointment a = book(DAY, 600, 60, 0, "А1");
    // 10:30 overlaps the stored 10:00 to 11:00, and the client's name gets the save past the
    // contact check to the question.
    Appointment b = fresh(630);
    b.client = "Второй";
    AppointmentDialog d(*s, settings, b, nullptr);  // real message boxes
    d.show();
    press_enter_in_box();
    d._save();
    EXPECT_FALSE(b.id);
    EXPECT_EQ(s->appointments(DAY, DAY).size(), 1u);

    AppointmentDialog e(*s, settings, a, nullptr);
    e.show();
    press_enter_in_box();
    e._delete();
    EXPECT_FALSE(e.deleted);
    EXPECT_TRUE(s->get_appointment(*a.id));
}
