#pragma once

#include "app/booking/booking.h"
#include "app/model/settings.h"
#include "app/ui/kit/page.h"

#include <QDate>
#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QTimer;

namespace malvek {
class Storage;
}  // namespace malvek

namespace malvek::ui {

struct Asker;
struct DialogRunner;
class BookingGrid;

// Genitive month names, January first.
inline const QString MONTHS[12] = {
    QStringLiteral("января"),  QStringLiteral("февраля"), QStringLiteral("марта"),    QStringLiteral("апреля"),
    QStringLiteral("мая"),     QStringLiteral("июня"),    QStringLiteral("июля"),     QStringLiteral("августа"),
    QStringLiteral("сентября"), QStringLiteral("октября"), QStringLiteral("ноября"),  QStringLiteral("декабря"),
};

// The booking tab: a week or a day by post, the card of the chosen booking, today's list.
// Meets the program through its constructor, reload and arrive_requested.
class BookingPage : public Page {
    Q_OBJECT
public:
    BookingPage(Storage& storage, SettingsSource settings_fn);
    ~BookingPage() override;

    Storage& storage;
    SettingsSource settings_fn;
    QDate cursor_day;
    QString mode = QStringLiteral("week");
    std::optional<long long> selected{};

    QLabel* title = nullptr;
    QPushButton* b_prev = nullptr;
    QPushButton* b_today = nullptr;
    QPushButton* b_next = nullptr;
    QPushButton* b_week = nullptr;
    QPushButton* b_day = nullptr;
    QPushButton* b_new = nullptr;
    BookingGrid* grid = nullptr;
    QLabel* s_status = nullptr;
    QLabel* s_head = nullptr;
    QLabel* s_info = nullptr;
    QLabel* s_reason = nullptr;
    QPushButton* b_arrive = nullptr;
    QPushButton* b_edit = nullptr;
    QPushButton* b_noshow = nullptr;
    QListWidget* today_list = nullptr;
    QTimer* timer = nullptr;

    // Seam for tests: the clock.
    std::function<QDateTime()> now_fn = [] { return QDateTime::currentDateTime(); };

    void set_asker(Asker* asker) override;
    // Running the booking dialog modally; real until set.
    void set_dialog_runner(DialogRunner* runner);
    void reload() override;
    void shift(int direction);
    void go_today();
    void set_mode(const QString& mode);
    void select(std::optional<long long> appt_id);
    std::vector<QDate> _days() const;
    QString _title_text() const;

    // The card and the commands (booking_card.cpp).
    void _show_card();
    void _slot_clicked(const QDate& day, int minute, int post);
    void new_appointment(std::optional<QDate> day = std::nullopt, std::optional<int> minute = std::nullopt,
                         int post = 0);
    void edit_appointment(std::optional<long long> appt_id);
    void _arrive();
    void _no_show();

private:
    Asker* asker_ = nullptr;  // the booking dialog's questions; none means real message boxes
    DialogRunner* dialogs_ = nullptr;
    QScrollArea* scroll_ = nullptr;  // the calendar's
    // Today is to be brought into view once the week is laid out: it is among the days just
    // shown, or СЕГОДНЯ was pressed, and the user has not scrolled since.
    bool today_pending_ = false;
    void _show_today();
    QWidget* _build_side();
    void _fill_today();
    QDate _today() const { return now_fn().date(); }
};

}  // namespace malvek::ui
