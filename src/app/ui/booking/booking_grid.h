#pragma once

#include "app/booking/grid_model.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <utility>

namespace malvek::ui {

// Booking status -> (block fill, status bar colour); other statuses paint as "planned".
std::pair<QColor, QColor> status_colors(const QString& status);

// The hand-painted booking calendar: a week or a day by post. The page meets it only through
// set_view and the three signals.
class BookingGrid : public QWidget, public GridModel {
    Q_OBJECT
public:
    BookingGrid();

    // The only way the view changes. A hover mark that no longer lies in the new view is dropped.
    void set_view(std::vector<QDate> days, QStringList posts, int start, int end, int slot,
                  std::vector<Appointment> appts, std::optional<long long> selected = std::nullopt);

    // Tool tip text of a hit.
    QString _tip(const std::optional<GridHit>& hit) const;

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
    double _width() const override { return width(); }

private:
    bool _still_shown(const GridHit& hit) const;
    void _paint_header(QPainter& p, const QDate& today) const;
    void _paint_lines(QPainter& p) const;
    void _paint_hover(QPainter& p) const;
    void _paint_blocks(QPainter& p) const;
    void _paint_now(QPainter& p, const QDateTime& now) const;
};

}  // namespace malvek::ui
