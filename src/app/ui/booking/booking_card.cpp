// The booking page's card of the chosen booking and its commands.
#include "app/booking/hours.h"
#include "app/store/storage.h"
#include "app/ui/booking/appointment_dialog.h"
#include "app/ui/booking/booking_page.h"

#include "app/ui/kit/outside.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace malvek::ui {

namespace {

// The record is read from storage afresh on each call, so the card and the commands work on what
// is saved now. An id of 0 counts as nothing chosen, the same as no id.
std::optional<Appointment> read_selected(Storage& storage, const std::optional<long long>& selected) {
    if (!selected || *selected == 0) return std::nullopt;
    return storage.get_appointment(*selected);
}

}  // namespace

void BookingPage::_show_card() {
    const std::optional<Appointment> a = read_selected(storage, selected);
    // The no-show button is narrowed once more at the end, when it is known whether the booking
    // has a live order.
    for (QPushButton* b : {b_arrive, b_edit, b_noshow}) b->setEnabled(a.has_value());
    if (!a) {
        s_status->clear();
        s_reason->clear();
        s_head->setText(QStringLiteral("Выберите запись"));
        s_info->setText(QStringLiteral("Или щёлкните по свободной клетке, чтобы записать клиента."));
        b_arrive->setText(QStringLiteral("КЛИЕНТ ПРИЕХАЛ → НАРЯД"));
        return;
    }
    const QStringList posts = posts_of(settings_fn());
    const QDate d = a->date();
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the 1 taken off for the index.
    const QString when = status_title(a->status).toUpper() + QStringLiteral("  ·  ") +
                         DAY_NAMES[static_cast<std::size_t>(d.dayOfWeek() - 1)] + QLatin1Char(' ') +
                         d.toString(QStringLiteral("dd.MM")) + QStringLiteral("  ") + a->time_text();
    const QString post = post_name(posts, a->post);
    // One line where it fits; else the post goes to a line of its own, without a dot left
    // hanging where the line broke.
    const QString line = when + QStringLiteral("  ·  ") + post;
    // The style sets the label's font when it polishes it; measured earlier, the line could be
    // judged by the wrong font.
    s_status->ensurePolished();
    const int room = s_status->parentWidget()->contentsRect().width() -
                     s_status->parentWidget()->layout()->contentsMargins().left() -
                     s_status->parentWidget()->layout()->contentsMargins().right();
    s_status->setText(s_status->fontMetrics().horizontalAdvance(line) <= room ? line
                                                                              : when + QLatin1Char('\n') + post);
    s_head->setText(!a->plate.isEmpty()    ? a->plate
                    : !a->client.isEmpty() ? a->client
                                           : QStringLiteral("Без номера"));
    QStringList info;
    // Without a plate the client's name is already the headline, so it is not repeated below it.
    if (!a->plate.isEmpty() && !a->client.isEmpty()) info << a->client;
    for (const QString* f : {&a->phone, &a->car}) {
        if (!f->isEmpty()) info << *f;
    }
    s_info->setText(info.join(QLatin1Char('\n')));
    s_reason->setText(a->reason);
    const bool live = storage.has_live_order(*a);
    b_arrive->setText(live ? QStringLiteral("ОТКРЫТЬ НАРЯД") : QStringLiteral("КЛИЕНТ ПРИЕХАЛ → НАРЯД"));
    b_noshow->setText(a->status == QLatin1String("no_show") ? QStringLiteral("ВЕРНУТЬ «ЗАПИСАН»")
                                                            : QStringLiteral("НЕ ПРИЕХАЛ"));
    b_noshow->setEnabled(!live);
}

void BookingPage::_slot_clicked(const QDate& day, int minute, int post) { new_appointment(day, minute, post); }

void BookingPage::new_appointment(std::optional<QDate> day, std::optional<int> minute, int post) {
    const Settings& settings = settings_fn();
    const WorkHours wh = work_hours(settings);
    const QDateTime now = now_fn();
    const QDate today = now.date();
    if (!day) {
        const std::vector<QDate> days = _days();
        if (mode == QLatin1String("day")) {
            day = cursor_day;
        } else {
            // Today if it lies in the shown days, else the first of them: for a week ahead front()
            // is the later date, for a past week today lies beyond back().
            day = std::max(today, days.front());
            if (*day > days.back()) day = days.front();
        }
    }
    if (!minute) {
        minute = wh.start;
        if (*day == today) {
            const int t = now.time().hour() * 60 + now.time().minute();
            // Rounds up to a whole slot counted from midnight: at 10:10 with slots of 30 minutes,
            // (610 + 29) / 30 * 30 gives 630, which is 10:30. The result is then held between the
            // opening time and the last slot, so a late evening offers the last slot of the day.
            const int up = (t + wh.slot - 1) / wh.slot * wh.slot;
            // A working day shorter than its slot would give a start before midnight.
            minute = std::max(0, std::min(std::max(up, wh.start), wh.end - wh.slot));
        }
    }
    Appointment a;
    a.day = day->toString(Qt::ISODate);
    a.start = *minute;
    a.minutes = 60;
    a.post = post;
    AppointmentDialog dlg(storage, settings, a, this, asker_);
    // The dialog writes into a: after a save a.id is the new booking's id and a.date() the day
    // finally entered, which may differ from the one offered. A cancel returns before the
    // selection or the cursor changes.
    if (dialogs_->run(dlg) != QDialog::Accepted) return;
    selected = a.id;
    cursor_day = a.date();
    reload();
}

void BookingPage::edit_appointment(std::optional<long long> appt_id) {
    if (!appt_id || *appt_id == 0) return;
    std::optional<Appointment> a = storage.get_appointment(*appt_id);
    if (!a) return;
    AppointmentDialog dlg(storage, settings_fn(), *a, this, asker_);
    if (dialogs_->run(dlg) != QDialog::Accepted) return;
    // A deleted booking must not stay selected, as the card would then look up an id that is gone.
    selected = dlg.deleted ? std::nullopt : a->id;
    reload();
}

void BookingPage::_arrive() {
    if (const std::optional<Appointment> a = read_selected(storage, selected)) Q_EMIT arrive_requested(*a);
}

void BookingPage::_no_show() {
    std::optional<Appointment> a = read_selected(storage, selected);
    if (!a) return;
    // Works as a switch: a no-show goes back to planned, and whatever other status the booking has
    // becomes a no-show. Saving comes before reload(), since the card reads storage again.
    a->status = a->status == QLatin1String("no_show") ? QStringLiteral("planned") : QStringLiteral("no_show");
    storage.save_appointment(*a);
    reload();
}

}  // namespace malvek::ui
