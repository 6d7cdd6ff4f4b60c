#pragma once

#include <QDateEdit>

class QMouseEvent;

namespace malvek::ui {

// A date edit whose calendar opens on a left click anywhere in it, not only on the arrow;
// digits can still be typed. Dates run from FIRST_DATE to LAST_DATE.
class DateField : public QDateEdit {
    Q_OBJECT
public:
    static inline const QDate FIRST_DATE{2000, 1, 1};
    static inline const QDate LAST_DATE{2099, 12, 31};

    DateField();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // A press on the text lands on the inner line edit, which would only place the cursor.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Compact look of a date edit's pop-up calendar: no week numbers, no grid, 320 x 260 at least,
// month buttons drawn as text characters.
void style_calendar(QDateEdit* edit);

}  // namespace malvek::ui
