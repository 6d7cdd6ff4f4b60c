#pragma once

#include "app/booking/booking.h"

#include <QDate>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <cstddef>

#include <optional>
#include <vector>

namespace malvek {

// What lies under a point of the calendar: a booking's block, or a free cell.
struct GridHit {
    enum class Kind { Appt, Slot };
    Kind kind = Kind::Slot;
    long long id = 0;  // Appt
    QDate day{};       // Slot: the cell's day, the minute its row begins, its post index
    int minute = 0;
    int post = 0;

    static GridHit appt(long long id) { return {Kind::Appt, id, {}, 0, 0}; }
    static GridHit slot(const QDate& day, int minute, int post) { return {Kind::Slot, 0, day, minute, post}; }
    bool is_appt() const { return kind == Kind::Appt; }
    friend bool operator==(const GridHit&, const GridHit&) = default;
};

// The calendar's view and the geometry its painting and pointer share: columns of days times
// posts right of a time column, slot rows under a header band. The geometry is computed from the
// current state and width at each call, in real pixels; where each booking's block sits in time
// and beside the bookings it overlaps is worked out once per view, by _lay_out.
class GridModel {
public:
    static constexpr int TIME_W = 58;
    static constexpr int DAY_H = 36;
    static constexpr int POST_H = 22;
    static constexpr int ROW_H = 26;
    static constexpr int DAY_END = 24 * 60;  // no booking is drawn past midnight

    virtual ~GridModel() = default;

    std::vector<QDate> days{};
    QStringList posts{QStringLiteral("Пост 1")};  // never empty
    int start = 540;  // the shown hours: the working day, widened by _lay_out to every booking
    int end = 1200;   // after start
    int slot = 30;    // positive
    std::vector<Appointment> appts{};
    std::optional<long long> selected{};
    std::optional<GridHit> hover{};

    int _rows() const;
    int _header_h() const;
    double _col_w() const;
    double _x(int day_i, int post) const;
    double _y(int minute) const;
    int _post_of(const Appointment& a) const;
    // The block of a shown booking (found by its id), or none.
    std::optional<QRectF> _appt_rect(const Appointment& a) const;
    std::optional<QRectF> _appt_rect_at(std::size_t i) const;
    std::optional<GridHit> _hit(const QPointF& pos) const;
    // Index of a day in days, or -1.
    int _day_index(const QDate& d) const;
    // The first shown booking with that id, or null.
    const Appointment* _find(long long id) const;

    // With start and end set to the working day: widens the shown hours by whole slots, within
    // 00:00-24:00, so that every booking of the shown days is in them, and places each booking's
    // block. Bookings of one post that overlap stand side by side, each its share of the column,
    // in order of start. A booking with no span in the shown hours gets one slot at their edge.
    void _lay_out();

protected:
    virtual double _width() const = 0;
    // Where the time column stands: the left edge of what is in sight, once the view scrolls sideways.
    virtual double _left() const { return 0; }

private:
    struct Place {
        int day = -1;   // index in days; -1: not shown
        int top = 0;    // minutes drawn
        int bottom = 0;
        int lane = 0;   // among lanes side by side
        int lanes = 1;
    };
    std::vector<Place> places_;  // one per booking of appts, from _lay_out
};

}  // namespace malvek
