#pragma once

// The store's part that keeps the bookings (the appointments table).

#include "app/booking/booking.h"
#include "app/store/storage_base.h"

#include <QDate>

#include <optional>
#include <vector>

namespace malvek {

// Bookings in the appointments table.
class BookingMixin : public virtual StorageBase {
public:
    long long save_appointment(Appointment& a);
    void delete_appointment(long long appt_id);
    std::optional<Appointment> get_appointment(long long appt_id) const;
    std::vector<Appointment> appointments(const QDate& first, const QDate& last) const;
    std::vector<Appointment> appointment_conflicts(const Appointment& a) const;
    std::optional<Appointment> appointment_for_order(long long order_id) const;
    // Whether the booking's work order (an order id other than 0) is still stored.
    bool has_live_order(const Appointment& a) const;

protected:
    BookingMixin() = default;
};

}  // namespace malvek
