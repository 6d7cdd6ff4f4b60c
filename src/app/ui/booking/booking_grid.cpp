/*
 * Paints the booking calendar and turns pointer events into signals. set_view stores a new view,
 * lays it out and asks for a repaint; paintEvent then draws it in layers, from the background up
 * to the time column. Mouse moves turn a position into a hit, kept in hover, which the painting
 * code reads to mark a free cell or lighten a block. Presses and double clicks work out their own
 * hit and only emit signals, so bookings are never changed here. Header and tool tip share one
 * font and one shortening rule, so a tip appears exactly where a title is cut.
 */
#include "app/ui/booking/booking_grid.h"

#include "app/booking/hours.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/style.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>

#include <cmath>

namespace malvek::ui {

namespace {

QColor pal(const QString& c) { return QColor(c); }

// The status bar colours are the theme's; the fills are darker shades of their own.
const QColor PLANNED_FILL(QStringLiteral("#3a2f22"));
const QColor ARRIVED_FILL(QStringLiteral("#26321f"));
const QColor NO_SHOW_FILL(QStringLiteral("#3a2423"));

}  // namespace

std::pair<QColor, QColor> status_colors(const QString& status) {
    if (status == QLatin1String("arrived")) return {ARRIVED_FILL, pal(C.ok)};
    if (status == QLatin1String("no_show")) return {NO_SHOW_FILL, pal(C.danger)};
    return {PLANNED_FILL, pal(C.accent)};
}

BookingGrid::BookingGrid() : QWidget(nullptr) {
    // Without tracking, move events come only while a button is held, and the hover mark and tool
    // tips would not follow the pointer.
    setMouseTracking(true);
    // Every paint covers the whole widget: nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The order matters: the fields are filled first, _lay_out works on them, and only then are the
// hover mark tested and the minimum sizes taken, so that both go by the new view and not the old
// one.
void BookingGrid::set_view(std::vector<QDate> days_, QStringList posts_, int start_, int end_, int slot_,
                           std::vector<Appointment> appts_, std::optional<long long> selected_) {
    days = std::move(days_);
    posts = std::move(posts_);
    start = start_;
    end = end_;
    slot = slot_;
    appts = std::move(appts_);
    selected = selected_;
    _lay_out();
    if (hover && !_still_shown(*hover)) hover.reset();
    setMinimumHeight(_header_h() + _rows() * ROW_H + 2);
    // Each day holds one column per post: 7 days with 2 posts need 14 columns of the minimum width
    // beside the time column. Rounding up keeps the columns from falling a fraction short.
    setMinimumWidth(static_cast<int>(std::ceil(TIME_W + min_col_w() * static_cast<double>(days.size()) *
                                                             static_cast<double>(posts.size()))));
    update();
}

double BookingGrid::min_col_w() {
    // The block's text stands 9 pixels from its left edge and 4 from its right, the block 2
    // inside its column on each side, and a text is cut to whole pixels. М is the widest letter
    // of a plate.
    const QFontMetricsF plate{QFont(HEAD_FONT, PLATE_PT_NARROW)};
    const QFontMetricsF hover_label{QFont(BODY_FONT, 9)};
    // The 18 is 9 + 4 inside the block, 2 + 2 outside it and 1 for the cut to whole pixels. The
    // hover cell loses only 4 to its edges, so its 12 leaves 8 pixels around the label.
    return std::max(std::ceil(plate.horizontalAdvance(QStringLiteral("М000ММ 000"))) + 18,
                    std::ceil(hover_label.horizontalAdvance(QStringLiteral("+ 00:00"))) + 12);
}

void BookingGrid::moveEvent(QMoveEvent* event) {
    // Scrolled sideways: the time column stays where it was, so the moved picture is no longer right.
    if (event->pos().x() != event->oldPos().x()) update();
    QWidget::moveEvent(event);
}

// A booking is looked up by id, so its mark survives a move to another time. A free cell must
// still start a row of the new view: with start 540, minute 570 stays for a slot of 30, but goes
// for a slot of 60, where 30 % 60 is not 0.
bool BookingGrid::_still_shown(const GridHit& hit) const {
    if (hit.is_appt()) return _find(hit.id) != nullptr;
    return _day_index(hit.day) >= 0 && hit.post < posts.size() && hit.minute >= start && hit.minute < end &&
           (hit.minute - start) % slot == 0;
}

void BookingGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The clock is read once per paint, so the today marks and the line of the current time agree
    // even around midnight.
    const QDateTime now_ = now();
    p.fillRect(rect(), pal(C.panel));
    p.fillRect(QRectF(0, 0, width(), _header_h()), QColor(QStringLiteral("#141517")));
    _paint_header(p, now_.date());
    _paint_lines(p);
    // Later layers cover earlier ones: the blocks lie over the hover cell, the current time over
    // the blocks, and the time column comes last to hide whatever has scrolled under it.
    _paint_hover(p);
    _paint_blocks(p);
    _paint_now(p, now_);
    _paint_time_column(p);
}

void BookingGrid::_paint_header(QPainter& p, const QDate& today) const {
    const double h = height();
    const double hh = _header_h();
    const double cw = _col_w();
    const double dw = cw * static_cast<double>(posts.size());
    const QFont title_font(HEAD_FONT, 12);
    const QFont post_font = _post_font();
    const QFontMetricsF post_metrics(post_font);
    for (int di = 0; di < static_cast<int>(days.size()); ++di) {
        const QDate& d = days[static_cast<std::size_t>(di)];
        const double x0 = _x(di, 0);
        const bool is_today = d == today;
        const bool weekend = d.dayOfWeek() >= 6;
        // Today's tint wins over the weekend's, and the title colour below follows the same order.
        // The tint is laid before lines and blocks, so it shows only behind them.
        if (is_today)
            p.fillRect(QRectF(x0, hh, dw, h - hh), QColor(232, 137, 43, 14));
        else if (weekend)
            p.fillRect(QRectF(x0, hh, dw, h - hh), QColor(255, 255, 255, 6));

        p.setFont(title_font);
        p.setPen(pal(is_today ? C.accent : weekend ? WEEKEND_RED : C.text));
        p.drawText(QRectF(x0, 0, dw, DAY_H), Qt::AlignCenter,
                   DAY_NAMES[static_cast<std::size_t>(d.dayOfWeek() - 1)] + QStringLiteral("  ") +
                       d.toString(QStringLiteral("dd.MM")));
        if (is_today) p.fillRect(QRectF(x0 + 6, DAY_H - 4, dw - 12, 3), pal(C.accent));

        // With a single post there is nothing to tell apart, so no post titles are drawn;
        // _title_tip gives no tip in that case either.
        if (posts.size() > 1) {
            p.setFont(post_font);
            p.setPen(pal(C.muted));
            for (int pi = 0; pi < posts.size(); ++pi)
                p.drawText(QRectF(_x(di, pi), DAY_H, cw, POST_H), Qt::AlignCenter,
                           _post_title(post_metrics, posts[pi], cw));
        }
    }
}

QFont BookingGrid::_post_font() { return QFont(BODY_FONT, 8); }

// Text that fits comes back unchanged; _title_tip relies on this to tell whether a title was cut.
QString BookingGrid::_post_title(const QFontMetricsF& metrics, const QString& post, double col_w) {
    return metrics.elidedText(post, Qt::ElideRight, static_cast<int>(col_w - 4));
}

// The tip is empty outside the row of post titles, and also over the time column, which covers the
// titles scrolled beneath it.
QString BookingGrid::_title_tip(const QPointF& pos) const {
    // A post's title cut short in the header shows whole under the pointer.
    if (posts.size() < 2 || pos.y() < DAY_H || pos.y() >= DAY_H + POST_H || pos.x() < _left() + TIME_W) return {};
    const double cw = _col_w();
    if (!(cw > 0)) return {};
    // Columns are counted across all days, and the remainder gives the post: with 2 posts and
    // columns 100 wide, 350 pixels past the time column is column 3, and 3 % 2 picks the second
    // post of the second day.
    const double c = std::floor((pos.x() - TIME_W) / cw);
    if (c < 0 || c >= static_cast<double>(days.size() * static_cast<std::size_t>(posts.size()))) return {};
    const QString& post = posts[static_cast<int>(static_cast<long long>(c) % posts.size())];
    return _post_title(QFontMetricsF(_post_font()), post, cw) == post ? QString() : post;
}

void BookingGrid::_paint_lines(QPainter& p) const {
    const double w = width();
    const double h = height();
    const int rows = _rows();
    const QColor hour_line = pal(C.line);
    const QColor slot_line(QStringLiteral("#27292d"));
    // One line more than there are rows, to close the last row at the bottom.
    for (int r = 0; r <= rows; ++r) {
        const int minute = start + r * slot;
        const double y = _y(minute);
        // Hours are counted from midnight, not from the start of the view: from 8:30 with slots of
        // 30 minutes the first line is a slot line, and the next, at 540, an hour line.
        p.setPen(QPen(minute % 60 == 0 ? hour_line : slot_line, 1));
        p.drawLine(QPointF(TIME_W, y), QPointF(w, y));
    }
    for (int di = 0; di < static_cast<int>(days.size()); ++di) {
        for (int pi = 0; pi < posts.size(); ++pi) {
            const double x = _x(di, pi);
            // The line between days runs the full height; the one between posts starts below the
            // day's title, which spans all its posts.
            if (pi == 0) {
                p.setPen(QPen(pal(C.line2), 1));
                p.drawLine(QPointF(x, 0), QPointF(x, h));
            } else {
                p.setPen(QPen(QColor(QStringLiteral("#2c2e32")), 1));
                p.drawLine(QPointF(x, DAY_H), QPointF(x, h));
            }
        }
    }
    p.setPen(QPen(pal(C.line2), 1));
    p.drawLine(QPointF(0, _header_h()), QPointF(w, _header_h()));
}

// Over everything else, at the left edge of what is in sight: the hours stay readable when the
// week scrolls sideways.
void BookingGrid::_paint_time_column(QPainter& p) const {
    const double left = _left();
    const double hh = _header_h();
    p.fillRect(QRectF(left, 0, TIME_W, hh), QColor(QStringLiteral("#141517")));
    p.fillRect(QRectF(left, hh, TIME_W, height() - hh), pal(C.panel));
    p.setFont(QFont(BODY_FONT, 9));
    p.setPen(pal(C.muted));
    const int rows = _rows();
    for (int r = 0; r < rows; ++r) {
        const int minute = start + r * slot;
        // Short slots are labelled on whole hours only. Slots of an hour or more are labelled on
        // every row, as a view from 8:30 with slots of 60 minutes would otherwise meet no whole
        // hour and show no times.
        if (minute % 60 == 0 || slot >= 60)
            p.drawText(QRectF(left, _y(minute) + 2, TIME_W - 8, ROW_H), Qt::AlignRight | Qt::AlignTop, hhmm(minute));
    }
    p.setPen(QPen(pal(C.line2), 1));
    p.drawLine(QPointF(left + TIME_W, 0), QPointF(left + TIME_W, height()));
    p.drawLine(QPointF(left, hh), QPointF(left + TIME_W, hh));
}

void BookingGrid::_paint_hover(QPainter& p) const {
    // Only a free cell gets this mark; a booking under the pointer is lightened in _paint_blocks
    // instead.
    if (!hover || hover->is_appt()) return;
    const int di = _day_index(hover->day);
    if (di < 0) return;
    const QRectF r(_x(di, hover->post) + 2, _y(hover->minute) + 1, _col_w() - 4, ROW_H - 2);
    p.setPen(QPen(pal(C.accent), 1, Qt::DashLine));
    p.setBrush(QColor(232, 137, 43, 30));
    p.drawRoundedRect(r, 3, 3);
    p.setFont(QFont(BODY_FONT, 9));
    p.setPen(pal(C.accent));
    p.drawText(r, Qt::AlignCenter, QStringLiteral("+ ") + hhmm(hover->minute));
}

// Each block is drawn in one of two ways: up to four lines one below another (time, plate, client
// or phone, reason), or a single line when time and plate do not fit above each other. Styles and
// metrics are built once for all the blocks.
void BookingGrid::_paint_blocks(QPainter& p) const {
    struct Line {
        QFont font;
        QColor colour;
    };
    // Line 2 twice: a narrow block sets its plate a point smaller rather than cut it.
    const Line styles[5] = {{QFont(BODY_FONT, 8), pal(C.muted)},
                            {QFont(HEAD_FONT, 11), pal(C.text)},
                            {QFont(BODY_FONT, 9), pal(C.text)},
                            {QFont(BODY_FONT, 8), pal(C.muted)},
                            {QFont(HEAD_FONT, PLATE_PT_NARROW), pal(C.text)}};
    const QFontMetricsF metrics[5] = {QFontMetricsF(styles[0].font), QFontMetricsF(styles[1].font),
                                      QFontMetricsF(styles[2].font), QFontMetricsF(styles[3].font),
                                      QFontMetricsF(styles[4].font)};
    for (std::size_t i = 0; i < appts.size(); ++i) {
        const Appointment& a = appts[i];
        const auto rr = _appt_rect_at(i);
        if (!rr) continue;
        const QRectF& r = *rr;
        const auto [fill, bar] = status_colors(a.status);
        const bool hot = hover && hover->is_appt() && a.id == hover->id;
        // The first test is needed because two empty optionals compare equal: a booking without an
        // id would otherwise be outlined whenever nothing is selected.
        if (a.id && a.id == selected)
            p.setPen(QPen(pal(C.accent), 2));
        else
            p.setPen(QPen(pal(C.line2), 1));
        p.setBrush(hot ? fill.lighter(125) : fill);
        p.drawRoundedRect(r, 4, 4);
        p.fillRect(QRectF(r.left(), r.top() + 1, 4, r.height() - 2), bar);

        const QRectF in = r.adjusted(9, 3, -4, -2);
        const QString plate_or = !a.plate.isEmpty()    ? a.plate
                                 : !a.client.isEmpty() ? a.client
                                                       : QStringLiteral("Без номера");
        QString reason = a.reason;
        reason.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Without a plate the second line already shows the client, so the third gives the phone
        // instead.
        QString texts[4] = {a.time_text(), plate_or, a.plate.isEmpty() ? a.phone : a.client, reason};
        // Too narrow for both times: the start alone, rather than a start cut short.
        if (metrics[0].horizontalAdvance(texts[0]) > in.width()) texts[0] = hhmm(a.start);
        // The plate at 11 points where it fits, unless that size leaves out a line the smaller
        // one keeps: a wider block never shows less than a narrower one.
        const auto lines_shown = [&](int plate_k) {
            // Must follow the same rules as the drawing loop below, or the choice of plate size
            // would rest on a wrong count. A line that does not fit is skipped, not the end of the
            // count, since a later one in a smaller font may still fit. Text may overrun the inner
            // box by 2 pixels.
            double y = in.top();
            int shown = 0;
            for (int line = 0; line < 4; ++line) {
                const double lh = metrics[line == 1 ? plate_k : line].height();
                if (texts[line].isEmpty() || y + lh > in.top() + in.height() + 2) continue;
                ++shown;
                y += lh;
            }
            return shown;
        };
        // Style 4 is the smaller plate. If the large plate leaves room for 2 lines and the small
        // one for 3, the small one is taken even though the large one fits the width.
        const int plate_style =
            metrics[1].horizontalAdvance(plate_or) > in.width() || lines_shown(1) < lines_shown(4) ? 4 : 1;
        // A block too short for the time above the plate (half an hour) shows the start beside
        // the plate where both fit, else the plate: whose car it is matters more than the start,
        // which the block's top edge shows against the hours.
        if (metrics[0].height() + metrics[plate_style].height() > in.height() + 2) {
            const QString start = hhmm(a.start);
            const double gap = 4, start_w = metrics[0].horizontalAdvance(start);
            // Sharing the line is tried with the small plate only; if that fails, the plate stands
            // alone in the size chosen above.
            const bool both = start_w + gap + metrics[4].horizontalAdvance(plate_or) <= in.width();
            const int k = both ? 4 : plate_style;
            // Centres the font's height in the room there is, at most one line high. With ascent
            // 12, descent 4 and room for 14, the baseline lies (14 + 12 - 4) / 2 = 11 down, so the
            // text overruns by 1 pixel at the top and 1 at the bottom.
            const double base = in.top() + (std::min(in.height() + 2, metrics[k].height()) + metrics[k].ascent() -
                                            metrics[k].descent()) / 2;
            double x = in.left();
            if (both) {
                p.setFont(styles[0].font);
                p.setPen(styles[0].colour);
                p.drawText(QPointF(x, base), start);
                x += start_w + gap;
            }
            p.setFont(styles[k].font);
            p.setPen(styles[k].colour);
            p.drawText(QPointF(x, base), metrics[k].elidedText(plate_or, Qt::ElideRight, static_cast<int>(in.right() - x)));
            continue;
        }
        double y = in.top();
        for (int line = 0; line < 4; ++line) {
            const int k = line == 1 ? plate_style : line;
            const double lh = metrics[k].height();
            if (texts[line].isEmpty() || y + lh > in.top() + in.height() + 2) continue;
            p.setFont(styles[k].font);
            p.setPen(styles[k].colour);
            // Left and vertically centred in a box one line high: the baseline lies one ascent down.
            p.drawText(QPointF(in.left(), y + metrics[k].ascent()),
                       metrics[k].elidedText(texts[line], Qt::ElideRight, static_cast<int>(in.width())));
            // Only a drawn line moves y down, so an empty field leaves no gap.
            y += lh;
        }
    }
}

void BookingGrid::_paint_now(QPainter& p, const QDateTime& now_) const {
    const int di = _day_index(now_.date());
    const int minute = now_.time().hour() * 60 + now_.time().minute();
    // Nothing is drawn when today is not in view or the time lies outside the shown hours. The end
    // itself still counts and falls on the closing line.
    if (di < 0 || minute < start || minute > end) return;
    const double y = _y(minute);
    const double x0 = _x(di, 0);
    const double x1 = x0 + _col_w() * static_cast<double>(posts.size());
    const QPen pen(pal(C.danger), 2);
    p.setPen(pen);
    p.drawLine(QPointF(x0, y), QPointF(x1, y));
    p.setBrush(pal(C.danger));
    p.drawEllipse(QPointF(x0, y), 4, 4);
}

// ---- pointer

void BookingGrid::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<GridHit> hit = _hit(event->position());
    const QString tip = plain_tip(hit ? _tip(hit) : _title_tip(event->position()));
    // The tip is updated before the early return below: moving from one post title to another
    // changes the tip while the hit stays empty both times.
    if (toolTip() != tip) setToolTip(tip);
    // Repaints only when the pointer reaches another cell or block, not on each pixel it moves.
    if (hit == hover) return;
    hover = hit;
    setCursor(hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void BookingGrid::leaveEvent(QEvent*) {
    // No move event comes from outside the widget, so the mark would otherwise stay on the last
    // cell.
    hover.reset();
    update();
}

void BookingGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The hit is taken from the press itself, not from hover, so it is right even if no move came
    // before it.
    const std::optional<GridHit> hit = _hit(event->position());
    if (!hit) return;
    if (hit->is_appt())
        Q_EMIT appt_clicked(hit->id);
    else
        Q_EMIT slot_clicked(hit->day, hit->minute, hit->post);
}

// Qt sends this in place of the second press, so a double click on a booking gives appt_clicked
// first and then appt_double. A free cell has only its single click.
void BookingGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const std::optional<GridHit> hit = _hit(event->position());
    if (hit && hit->is_appt()) Q_EMIT appt_double(hit->id);
}

QString BookingGrid::_tip(const std::optional<GridHit>& hit) const {
    if (!hit) return {};
    if (!hit->is_appt()) {
        return QStringLiteral("Записать: ") + hit->day.toString(QStringLiteral("dd.MM")) + QStringLiteral(" в ") +
               hhmm(hit->minute) + QStringLiteral(", ") + post_name(posts, hit->post);
    }
    const Appointment* a = _find(hit->id);
    // An id that is not among the shown bookings gives no tip.
    if (!a) return {};
    QStringList lines{a->time_text() + QStringLiteral("  ·  ") + status_title(a->status)};
    for (const QString* f : {&a->plate, &a->client, &a->phone, &a->car, &a->reason}) {
        // Empty fields are left out, so a booking with only a plate gets two lines: time with
        // status, and the plate.
        if (!f->isEmpty()) lines << *f;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace malvek::ui
