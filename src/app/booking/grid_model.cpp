#include "app/booking/grid_model.h"

#include "app/booking/hours.h"

#include <algorithm>
#include <cmath>

namespace malvek {

int GridModel::_rows() const {
    const int span = end - start;
    return std::max(1, span / slot + (span % slot > 0 ? 1 : 0));
}

int GridModel::_header_h() const { return posts.size() > 1 ? DAY_H + POST_H : DAY_H; }

double GridModel::_col_w() const {
    const double n = std::max<double>(1, static_cast<double>(days.size()) * static_cast<double>(posts.size()));
    return (_width() - TIME_W) / n;
}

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
    // A malformed stored day simply has no block; it must not stop the painting.
    const QDate d = QDate::fromString(a.day, Qt::ISODate);
    if (!d.isValid()) return std::nullopt;
    const int di = _day_index(d);
    if (di < 0) return std::nullopt;
    const int top = std::max(a.start, start);
    const int bottom = std::min(a.end(), end);
    if (bottom <= top) return std::nullopt;
    const double x = _x(di, _post_of(a));
    const double y0 = _y(top);
    return QRectF(x + 2, y0 + 1, _col_w() - 4, _y(bottom) - y0 - 2);
}

std::optional<GridHit> GridModel::_hit(const QPointF& pos) const {
    for (auto it = appts.rbegin(); it != appts.rend(); ++it) {
        const auto r = _appt_rect(*it);
        if (r && r->contains(pos)) return GridHit::appt(it->id.value_or(0));
    }
    const double hh = _header_h();
    const double cw = _col_w();
    if (pos.x() < TIME_W || pos.y() < hh || !(cw > 0)) return std::nullopt;
    const double c = std::floor((pos.x() - TIME_W) / cw);
    if (c >= static_cast<double>(days.size() * static_cast<std::size_t>(posts.size()))) return std::nullopt;
    const long long col = static_cast<long long>(c);
    const long long n = static_cast<long long>(posts.size());
    const long long day_i = col / n;
    const int post = static_cast<int>(col % n);
    const double row = std::floor((pos.y() - hh) / ROW_H);
    if (row >= _rows()) return std::nullopt;
    const long long minute = start + static_cast<long long>(row) * slot;
    if (minute < end)
        return GridHit::slot(days[static_cast<std::size_t>(day_i)], static_cast<int>(minute), post);
    return std::nullopt;
}

}  // namespace malvek
