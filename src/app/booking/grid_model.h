#pragma once

#include "app/booking/booking.h"

#include <QDate>
#include <QPointF>
#include <QRectF>
#include <QStringList>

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
// posts right of a time column, slot rows under a header band. Everything is computed from the
// current state and width at each call, in real pixels.
class GridModel {
public:
    static constexpr int TIME_W = 58;
    static constexpr int DAY_H = 36;
    static constexpr int POST_H = 22;
    static constexpr int ROW_H = 26;

    virtual ~GridModel() = default;

    std::vector<QDate> days{};
    QStringList posts{QStringLiteral("Пост 1")};  // never empty
    int start = 540;
    int end = 1200;  // after start
    int slot = 30;   // positive
    std::vector<Appointment> appts{};
    std::optional<long long> selected{};
    std::optional<GridHit> hover{};

    int _rows() const;
    int _header_h() const;
    double _col_w() const;
    double _x(int day_i, int post) const;
    double _y(int minute) const;
    int _post_of(const Appointment& a) const;
    std::optional<QRectF> _appt_rect(const Appointment& a) const;
    std::optional<GridHit> _hit(const QPointF& pos) const;
    // Index of a day in days, or -1.
    int _day_index(const QDate& d) const;
    // The first shown booking with that id, or null.
    const Appointment* _find(long long id) const;

protected:
    virtual double _width() const = 0;
};

}  // namespace malvek
