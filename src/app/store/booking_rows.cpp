/*
 * Stores, finds and deletes rows of the appointments table and checks a booking against others for
 * the same time. Writes run inside a write scope and count once commit() is reached. Reads turn
 * rows into Appointment values through one shared function, and the conflict check builds on the
 * day listing instead of a query of its own.
 */
#include "app/store/booking_rows.h"

#include "app/base/text.h"
#include "app/store/crm_keys.h"

#include <QDateTime>

namespace malvek {

namespace {

// Local time as YYYY-MM-DD HH:MM, the stamp of inserted bookings.
QString now_minutes() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

// Columns are read by name, so the SELECT * callers don't depend on their order in the table.
Appointment appt_of(const Statement& r) {
    Appointment a;
    a.id = r.opt_int64("id");
    a.day = r.text("day");
    a.start = static_cast<int>(r.int64("start"));
    a.minutes = static_cast<int>(r.int64("minutes"));
    a.post = static_cast<int>(r.int64("post"));
    a.client = r.text("client");
    a.phone = r.text("phone");
    a.car = r.text("car");
    a.plate = r.text("plate");
    a.reason = r.text("reason");
    a.status = r.text("status");
    a.order_id = r.opt_int64("order_id");
    return a;
}

}  // namespace

long long BookingMixin::save_appointment(Appointment& a) {
    // Changes the caller's object too, even if the write then fails; the other texts are trimmed
    // only on their way into the row.
    a.plate = plate_text(a.plate);
    WriteScope scope = write_scope();
    if (!a.id) {
        exec("INSERT INTO appointments(day, start, minutes, post, client, phone, car, plate, reason, status, "
             "order_id, created) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
             a.day, a.start, a.minutes, a.post, trim(a.client), trim(a.phone), trim(a.car), trim(a.plate),
             trim(a.reason), a.status, a.order_id, now_minutes());
        const long long id = last_insert_id();
        scope.commit();
        a.id = id;  // only once the row is committed
    } else {
        // The created stamp is left out, so it keeps the time of the insert.
        exec("UPDATE appointments SET day=?, start=?, minutes=?, post=?, client=?, phone=?, car=?, plate=?, "
             "reason=?, status=?, order_id=? WHERE id=?",
             a.day, a.start, a.minutes, a.post, trim(a.client), trim(a.phone), trim(a.car), trim(a.plate),
             trim(a.reason), a.status, a.order_id, *a.id);
        // SQLite counts matched rows even when their values stay the same, so 0 means the id is
        // gone, not that nothing was edited.
        if (changes() == 0)
            throw RowMissing(QStringLiteral("Запись на ремонт не найдена в базе: её удалили, пока она была открыта. "
                                            "Изменения не записаны."));
        scope.commit();
    }
    return *a.id;
}

void BookingMixin::delete_appointment(long long appt_id) {
    WriteScope scope = write_scope();
    exec("DELETE FROM appointments WHERE id=?", appt_id);
    scope.commit();
}

std::optional<Appointment> BookingMixin::get_appointment(long long appt_id) const {
    Statement st = prepare("SELECT * FROM appointments WHERE id=?");
    st.bind_all(appt_id);
    if (!st.step()) return std::nullopt;
    return appt_of(st);
}

std::vector<Appointment> BookingMixin::appointments(const QDate& first, const QDate& last) const {
    Statement st = prepare("SELECT * FROM appointments WHERE day BETWEEN ? AND ? ORDER BY day, start, post");
    // Both ends are included. ISO dates sort as text in calendar order: 2024-05-09 comes before
    // 2024-05-10.
    st.bind_all(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
    std::vector<Appointment> out;
    while (st.step()) out.push_back(appt_of(st));
    return out;
}

std::vector<Appointment> BookingMixin::appointment_conflicts(const Appointment& a) const {
    const QDate d = a.date();
    std::vector<Appointment> out;
    for (Appointment& b : appointments(d, d)) {
        // A booking not saved yet has no id, equals no stored row and is checked against them all.
        if (b.id == a.id) continue;
        if (b.post != a.post) continue;
        if (b.status == QLatin1String("no_show")) continue;
        // Touching times don't clash: with a from 600 to 660, a booking starting at 660 passes,
        // while one from 630 to 690 is reported.
        if (b.start < a.end() && a.start < b.end()) out.push_back(std::move(b));
    }
    return out;
}

std::optional<Appointment> BookingMixin::appointment_for_order(long long order_id) const {
    Statement st = prepare("SELECT * FROM appointments WHERE order_id=?");
    st.bind_all(order_id);
    if (!st.step()) return std::nullopt;
    return appt_of(st);
}

bool BookingMixin::has_live_order(const Appointment& a) const {
    // The id alone proves nothing, as the order may have been deleted since; its row is looked up
    // below.
    if (!a.order_id || *a.order_id == 0) return false;
    Statement st = prepare("SELECT 1 FROM orders WHERE id=?");
    st.bind_all(*a.order_id);
    return st.step();
}

}  // namespace malvek
