#pragma once

#include "app/booking/grid_model.h"

#include <QDateTime>
#include <QFont>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

class QFontMetricsF;

namespace malvek::ui {

// Booking status -> (block fill, status bar colour); other statuses paint as "planned".
std::pair<QColor, QColor> status_colors(const QString& status);

// The hand-painted booking calendar: a week or a day by post. The page meets it only through
// set_view and the three signals.
class BookingGrid : public QWidget, public GridModel {
    Q_OBJECT
public:
    BookingGrid();

    // The only way the view changes; start and end are the working day, which the view widens to
    // its bookings. A hover mark that no longer lies in the new view is dropped.
    void set_view(std::vector<QDate> days, QStringList posts, int start, int end, int slot,
                  std::vector<Appointment> appts, std::optional<long long> selected = std::nullopt);

    // The narrowest a post column gets: a block still shows its times and a whole plate, the
    // free cell its "+ 00:00". A week that does not fit then scrolls sideways.
    static double min_col_w();
    // The plate's size in a block too narrow for it at the usual 11 points.
    static constexpr int PLATE_PT_NARROW = 10;

    // Tool tip text of a hit.
    QString _tip(const std::optional<GridHit>& hit) const;
    // Tool tip text of a point of the header: a post's whole title where it is drawn cut short.
    QString _title_tip(const QPointF& pos) const;

    // The clock of the today marks; replaceable by tests.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

Q_SIGNALS:
    void slot_clicked(QDate day, int minute, int post);
    void appt_clicked(long long id);
    void appt_double(long long id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    double _width() const override { return width(); }
    double _left() const override { return std::max(0, -x()); }

private:
    static QFont _post_font();
    static QString _post_title(const QFontMetricsF& metrics, const QString& post, double col_w);
    bool _still_shown(const GridHit& hit) const;
    void _paint_header(QPainter& p, const QDate& today) const;
    void _paint_lines(QPainter& p) const;
    void _paint_hover(QPainter& p) const;
    void _paint_blocks(QPainter& p) const;
    void _paint_now(QPainter& p, const QDateTime& now) const;
    void _paint_time_column(QPainter& p) const;
};

}  // namespace malvek::ui
