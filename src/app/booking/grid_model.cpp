/*
 * Maps bookings to rectangles on a grid of days, posts and time slots, and maps a point back to a
 * booking or a free slot. _lay_out must run first and again after the bookings, days, posts or
 * hours change: it fills places_, which runs parallel to appts by index, and may widen start and
 * end. The rectangle and hit code then reads those places through the same _x and _y scale, so
 * drawing and hit testing agree.
 */
#include "app/booking/grid_model.h"

#include "app/booking/hours.h"

#include <algorithm>
#include <cmath>

namespace malvek {

int GridModel::_rows() const {
    const int span = end - start;
    // A partial last slot still gets a row: 100 minutes in slots of 30 make 4 rows. An empty span
    // keeps one.
    return std::max(1, span / slot + (span % slot > 0 ? 1 : 0));
}

int GridModel::_header_h() const { return posts.size() > 1 ? DAY_H + POST_H : DAY_H; }

double GridModel::_col_w() const {
    // At least one column, so that no days or no posts can't divide by zero.
    const double n = std::max<double>(1, static_cast<double>(days.size()) * static_cast<double>(posts.size()));
    return (_width() - TIME_W) / n;
}

// Posts are the inner order: with 3 posts, day 2 and post 1 stand in column 7. _hit undoes the
// same numbering.
double GridModel::_x(int day_i, int post) const {
    return TIME_W + (static_cast<double>(day_i) * static_cast<double>(posts.size()) + post) * _col_w();
}

double GridModel::_y(int minute) const {
    return _header_h() + static_cast<double>(minute - start) / slot * ROW_H;
}

int GridModel::_post_of(const Appointment& a) const { return post_index(posts, a.post); }

int GridModel::_day_index(const QDate& d) const {
    const auto it = std::find(days.begin(), days.end(), d);
    return it == days.end() ? -1 : static_cast<int>(it - days.begin());
}

const Appointment* GridModel::_find(long long id) const {
    for (const Appointment& a : appts) {
        if (a.id == id) return &a;
    }
    return nullptr;
}

std::optional<QRectF> GridModel::_appt_rect(const Appointment& a) const {
    for (std::size_t i = 0; i < appts.size(); ++i) {
        if (appts[i].id == a.id) return _appt_rect_at(i);
    }
    return std::nullopt;
}

std::optional<QRectF> GridModel::_appt_rect_at(std::size_t i) const {
    // A negative day marks a booking with no block in the shown days.
    if (i >= places_.size() || places_[i].day < 0) return std::nullopt;
    const Place& p = places_[i];
    const double x = _x(p.day, _post_of(appts[i]));
    const double y0 = _y(p.top);
    // Lanes share the column less the block margins, 2 pixels apart.
    const double w = (_col_w() - 4 - 2 * (p.lanes - 1)) / p.lanes;
    // With a column of 100 and two lanes, w is 47: the blocks start at 2 and 51 and the second
    // ends at 98, leaving 2 pixels on each side.
    return QRectF(x + 2 + p.lane * (w + 2), y0 + 1, w, _y(p.bottom) - y0 - 2);
}

void GridModel::_lay_out() {
    places_.assign(appts.size(), Place{});
    // Each shown booking's span, clamped to the day; the shown hours widen to take them in.
    int lo = start, hi = end;
    for (std::size_t i = 0; i < appts.size(); ++i) {
        const Appointment& a = appts[i];
        // A malformed stored day simply has no block; it must not stop the painting.
        const QDate d = QDate::fromString(a.day, Qt::ISODate);
        const int di = d.isValid() ? _day_index(d) : -1;
        if (di < 0) continue;
        Place& p = places_[i];
        p.day = di;
        p.top = std::clamp(a.start, 0, DAY_END);
        p.bottom = std::clamp(a.end(), 0, DAY_END);
        // A booking with nothing left after clamping doesn't widen the hours; it still gets a
        // block below.
        if (p.bottom > p.top) {
            lo = std::min(lo, p.top);
            hi = std::max(hi, p.bottom);
        }
    }
    if (lo < start) {
        // Moves start back by whole slots so that the rows keep their alignment: start 540, slot
        // 30 and lo 500 give 480.
        const int widened = start - (start - lo + slot - 1) / slot * slot;
        // If whole slots would pass midnight, the earliest aligned start in the day is taken:
        // start 500, slot 60 and lo 5 give -40, so 20 is used.
        start = widened >= 0 ? widened : start % slot;
    }
    // The end is not rounded to a slot; _rows adds a row for the remainder.
    end = hi;

    for (Place& p : places_) {
        if (p.day < 0) continue;
        p.top = std::clamp(p.top, start, end);
        p.bottom = std::clamp(p.bottom, start, end);
        // An empty span gets one slot of height, pulled back from the end if needed, so that it
        // can be seen and hit.
        if (p.bottom <= p.top) {
            p.top = std::max(start, std::min(p.top, end - slot));
            p.bottom = std::min(end, p.top + slot);
        }
    }

    // Side by side: within each run of overlapping blocks of one post, every block takes the
    // first lane free at its start, and the run's blocks share the column by its lane count.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < places_.size(); ++i) {
        if (places_[i].day >= 0) order.push_back(i);
    }
    // The lane pass below needs each day and post contiguous and its tops ascending. Ties keep the
    // order of appts.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        const Place &x = places_[a], &y = places_[b];
        const int px = _post_of(appts[a]), py = _post_of(appts[b]);
        if (x.day != y.day) return x.day < y.day;
        if (px != py) return px < py;
        return x.top < y.top;
    });
    std::size_t run = 0;
    while (run < order.size()) {
        const Place& first = places_[order[run]];
        const int post = _post_of(appts[order[run]]);
        std::vector<int> lane_ends;  // the bottom of the last block in each lane
        int run_end = first.bottom;
        std::size_t next = run;
        for (; next < order.size(); ++next) {
            Place& p = places_[order[next]];
            if (p.day != first.day || _post_of(appts[order[next]]) != post || p.top >= run_end) break;
            // Blocks that only touch may share a lane. For 540-600, 570-660 and 600-630 the lanes
            // are 0, 1 and 0, and the run has two lanes.
            const auto free = std::find_if(lane_ends.begin(), lane_ends.end(), [&p](int e) { return e <= p.top; });
            p.lane = static_cast<int>(free - lane_ends.begin());
            if (free == lane_ends.end())
                lane_ends.push_back(p.bottom);
            else
                *free = p.bottom;
            // A long block keeps the run open for later ones even after its neighbours have ended.
            run_end = std::max(run_end, p.bottom);
        }
        // The lane count is known only when the run is complete, so its blocks get it afterwards
        // and share one width.
        for (std::size_t k = run; k < next; ++k) places_[order[k]].lanes = static_cast<int>(lane_ends.size());
        run = next;
    }
}

std::optional<GridHit> GridModel::_hit(const QPointF& pos) const {
    // The time column stands over whatever has scrolled under it.
    if (pos.x() < _left() + TIME_W) return std::nullopt;
    // Walked from the last booking, so where rectangles overlap the later one in appts wins.
    for (std::size_t i = appts.size(); i-- > 0;) {
        const auto r = _appt_rect_at(i);
        if (r && r->contains(pos)) return GridHit::appt(appts[i].id.value_or(0));
    }
    const double hh = _header_h();
    const double cw = _col_w();
    if (pos.y() < hh || !(cw > 0)) return std::nullopt;
    const double c = std::floor((pos.x() - TIME_W) / cw);
    // With no days or no posts the product is 0, which turns away any column from 0 up before the
    // division by n.
    if (c >= static_cast<double>(days.size() * static_cast<std::size_t>(posts.size()))) return std::nullopt;
    const long long col = static_cast<long long>(c);
    const long long n = static_cast<long long>(posts.size());
    const long long day_i = col / n;
    const int post = static_cast<int>(col % n);
    const double row = std::floor((pos.y() - hh) / ROW_H);
    if (row >= _rows()) return std::nullopt;
    const long long minute = start + static_cast<long long>(row) * slot;
    // Matters when the hours are empty or reversed: _rows still reports one row, but it holds no
    // bookable minute.
    if (minute < end)
        return GridHit::slot(days[static_cast<std::size_t>(day_i)], static_cast<int>(minute), post);
    return std::nullopt;
}

}  // namespace malvek
