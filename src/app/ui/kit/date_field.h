#pragma once

#include <QDateEdit>

class QMouseEvent;

namespace malvek::ui {

// A date edit whose calendar opens on a left click anywhere in it, not only on the arrow;
// digits can still be typed. Dates run from FIRST_DATE to LAST_DATE. The calendar is made, with
// the look of style_calendar, at the first press that may open it: made with the field, it took
// a page's first showing several milliseconds for each of its fields.
class DateField : public QDateEdit {
    Q_OBJECT
public:
    static inline const QDate FIRST_DATE{2000, 1, 1};
    static inline const QDate LAST_DATE{2099, 12, 31};

    DateField();

    // Shows a stored date, widening the range to take a date outside it (an older file's), so
    // that showing and saving it again keeps it as it was.
    void show_date(const QDate& date);

    // Whether the calendar is open, without making it.
    bool calendar_open() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // A press on the text lands on the inner line edit, which would only place the cursor.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _make_calendar();
    bool calendar_made_ = false;
};

// Compact look of a date edit's pop-up calendar: no week numbers, no grid, 320 x 260 at least,
// month buttons drawn as text characters. A DateField gives it its calendar itself, when it
// makes it: for one, this makes nothing.
void style_calendar(QDateEdit* edit);

}  // namespace malvek::ui
