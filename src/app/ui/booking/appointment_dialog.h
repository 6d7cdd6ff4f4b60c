#pragma once

#include "app/booking/booking.h"
#include "app/model/settings.h"

#include <QDialog>

#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace malvek {
class Storage;
}  // namespace malvek

namespace malvek::ui {

struct Asker;
class DateField;

// Offered booking lengths: minutes and label.
inline const std::vector<std::pair<int, QString>> DURATIONS = {
    {30, QStringLiteral("30 мин")}, {60, QStringLiteral("1 ч")},  {90, QStringLiteral("1,5 ч")},
    {120, QStringLiteral("2 ч")},   {180, QStringLiteral("3 ч")}, {240, QStringLiteral("4 ч")},
    {360, QStringLiteral("6 ч")},   {480, QStringLiteral("8 ч")},
};

// One booking created, changed or deleted. Works on the caller's record: a save writes the
// entered values and a new booking's id into it; deleted tells a deletion from a save.
class AppointmentDialog : public QDialog {
    Q_OBJECT
public:
    // asker answers the dialog's questions; none means real message boxes.
    AppointmentDialog(Storage& storage, Settings settings, Appointment& appt, QWidget* parent = nullptr,
                      Asker* asker = nullptr);
    ~AppointmentDialog() override;

    Storage& storage;
    const Settings settings;
    Appointment& appt;
    bool deleted = false;

    DateField* f_date = nullptr;
    QComboBox* f_time = nullptr;
    QComboBox* f_len = nullptr;
    QComboBox* f_post = nullptr;
    QLineEdit* f_plate = nullptr;
    QLineEdit* f_client = nullptr;
    QLineEdit* f_phone = nullptr;
    QLineEdit* f_car = nullptr;
    QPlainTextEdit* f_reason = nullptr;
    QLabel* note = nullptr;
    QPushButton* b_delete = nullptr;  // existing bookings only
    QPushButton* b_cancel = nullptr;
    QPushButton* b_save = nullptr;

    // ОТМЕНА, Escape and the window's close button: a new booking with a name or phone typed in
    // asks first.
    void reject() override;

    void _lookup();
    Appointment& _collect();
    std::vector<Appointment> _check();
    void _save();
    void _delete();

private:
    Asker* asker_;
    const bool is_new_;
    // The name and phone the dialog opened with.
    const QString opened_client_;
    const QString opened_phone_;
    // The day and start the fields give; the start stays when the time text does not parse.
    void _fill_when(Appointment& a) const;
};

}  // namespace malvek::ui
