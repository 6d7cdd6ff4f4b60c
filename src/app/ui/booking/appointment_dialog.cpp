/*
 * Shows one booking for editing, and saves it to the store or deletes it there. The fields are
 * filled from the appointment, and _collect writes them back into it on saving. When the date,
 * time, length or post changes, _check tries a copy against the store and puts clashes and times
 * outside working hours in the note, as warnings that do not block. _save looks for clashes again
 * and asks before it books a taken post. A plate whose editing is finished is put in its kept
 * spelling, then _lookup uses it to fill in a known client.
 */
#include "app/ui/booking/appointment_dialog.h"

#include "app/base/text.h"
#include "app/booking/grid_model.h"
#include "app/booking/hours.h"
#include "app/store/crm_keys.h"
#include "app/store/crm_plate.h"
#include "app/store/storage.h"
#include "app/ui/kit/date_field.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/style.h"
#include "app/ui/kit/asker.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace malvek::ui {

namespace {

// A box with no current item gives an invalid QVariant, and toInt on that would quietly answer 0.
int data_of(const QComboBox* box, int fallback) {
    const QVariant v = box->currentData();
    return v.isValid() ? v.toInt() : fallback;
}

}  // namespace

// The id decides once, at opening, whether the booking is new. The trimmed client and phone are
// noted before the user can edit them, for reject to compare with.
AppointmentDialog::AppointmentDialog(Storage& storage_, Settings settings_, Appointment& appt_, QWidget* parent,
                                     Asker* asker)
    : QDialog(parent), storage(storage_), settings(std::move(settings_)), appt(appt_),
      asker_(asker ? asker : &default_asker()), is_new_(!appt.id.has_value()), opened_client_(trim(appt.client)),
      opened_phone_(trim(appt.phone)) {
    const bool is_new = is_new_;
    setWindowTitle(is_new ? QStringLiteral("Новая запись") : QStringLiteral("Запись на ремонт"));
    // A height of 0 leaves it to the layout, whose minimum size the dialog cannot go below.
    resize(680, 0);
    const WorkHours wh = work_hours(settings);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 18, 20, 18);
    v->setSpacing(10);
    auto* heading = new QLabel(is_new ? QStringLiteral("Записать на ремонт") : QStringLiteral("Запись на ремонт"));
    heading->setObjectName(QStringLiteral("CardTitle"));
    v->addWidget(heading);

    auto* g = new QGridLayout;
    g->setHorizontalSpacing(14);
    g->setVerticalSpacing(4);

    f_date = new DateField;
    f_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    style_calendar(f_date);
    f_date->show_date(appt.date());
    // The edit's own size hint leaves out the room the style sheet gives the drop-down button.
    f_date->ensurePolished();
    f_date->setMinimumWidth(f_date->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) + 74);

    f_time = new QComboBox;
    f_time->setEditable(true);
    // A typed time is read, not added to the list of slot starts.
    f_time->setInsertPolicy(QComboBox::NoInsert);
    // Slot starts run up to closing time but do not include it: a day from 540 to 1080 minutes in
    // slots of 60 gives 09:00 to 17:00. The minutes go in as item data, which the search below
    // compares. The loop relies on a slot above zero.
    for (int m = wh.start; m < wh.end; m += wh.slot) f_time->addItem(hhmm(m), m);
    // The stored time is the list's current entry, so that the wheel and the arrows step from it;
    // a time between the slots or outside the day is put in its place among them.
    int time_index = f_time->findData(appt.start);
    // With slots at 540 and 600, a stored 570 stops at index 1 and goes in between them; a time
    // later than the last slot goes to the end.
    if (time_index < 0) {
        time_index = 0;
        while (time_index < f_time->count() && f_time->itemData(time_index).toInt() < appt.start) ++time_index;
        f_time->insertItem(time_index, hhmm(appt.start), appt.start);
    }
    f_time->setCurrentIndex(time_index);

    f_len = new QComboBox;
    int len_index = -1;
    for (const auto& [minutes, label] : DURATIONS) {
        if (minutes == appt.minutes) len_index = f_len->count();
        f_len->addItem(label, minutes);
    }
    // A length that DURATIONS does not have gets an entry of its own at the end, so that opening
    // and saving the booking does not change it.
    if (len_index < 0) {
        len_index = f_len->count();
        f_len->addItem(QString::number(appt.minutes) + QStringLiteral(" мин"), appt.minutes);
    }
    f_len->setCurrentIndex(len_index);

    f_post = new QComboBox;
    const QStringList posts = posts_of(settings);
    // The item data is the post's position in the settings list, and _collect stores that position
    // in the booking.
    for (int i = 0; i < posts.size(); ++i) f_post->addItem(posts[i], i);
    f_post->setCurrentIndex(post_index(posts, appt.post));

    f_plate = new QLineEdit(appt.plate);
    f_plate->setPlaceholderText(QStringLiteral("А123ВС 77 — клиент подставится, если уже был"));
    // The hint says what the field does: it is read whole, so the dialog widens for it if need be.
    f_plate->ensurePolished();
    f_plate->setMinimumWidth(f_plate->fontMetrics().horizontalAdvance(f_plate->placeholderText()) + 28);
    f_client = new QLineEdit(appt.client);
    f_phone = new QLineEdit(appt.phone);
    f_phone->setPlaceholderText(QStringLiteral("+7 900 000-00-00"));
    f_car = new QLineEdit(appt.car);
    f_reason = new QPlainTextEdit(appt.reason);
    f_reason->setPlaceholderText(QStringLiteral("Что сделать: ТО, стук спереди, замена колодок…"));
    f_reason->setFixedHeight(70);

    const struct {
        const char* caption;
        QWidget* field;
        int row, column, span;
    } places[] = {
        {"ДАТА", f_date, 0, 0, 1},        {"ВРЕМЯ", f_time, 0, 1, 1},    {"СКОЛЬКО ЗАЙМЁТ", f_len, 0, 2, 1},
        {"ПОСТ", f_post, 0, 3, 1},        {"ГОСНОМЕР", f_plate, 2, 0, 2}, {"ТЕЛЕФОН", f_phone, 2, 2, 2},
        {"КЛИЕНТ", f_client, 4, 0, 2},    {"АВТОМОБИЛЬ", f_car, 4, 2, 2}, {"ЧТО СДЕЛАТЬ", f_reason, 6, 0, 4},
    };
    // The caption takes the given row and its field the next one, which is why the rows in the
    // table go up by two.
    for (const auto& p : places) {
        g->addWidget(_label(QString::fromUtf8(p.caption)), p.row, p.column, 1, p.span);
        g->addWidget(p.field, p.row + 1, p.column, 1, p.span);
    }
    for (int c = 0; c < 4; ++c) g->setColumnStretch(c, 1);
    v->addLayout(g);

    note = new QLabel;
    note->setObjectName(QStringLiteral("Hint"));
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    v->addWidget(note);

    // Enter saves; it never cancels or deletes.
    auto* row = new QHBoxLayout;
    if (!is_new) {
        b_delete = push_button(QStringLiteral("УДАЛИТЬ ЗАПИСЬ"), [this] { _delete(); }, QStringLiteral("Ghost"));
        // A push button in a dialog is auto-default unless told otherwise: with the focus on it,
        // Enter would press it in place of the save button.
        b_delete->setAutoDefault(false);
        row->addWidget(b_delete);
    }
    row->addStretch(1);
    b_cancel = push_button(QStringLiteral("ОТМЕНА"), [this] { reject(); }, QStringLiteral("Ghost"));
    b_cancel->setAutoDefault(false);
    row->addWidget(b_cancel);
    b_save = push_button(QStringLiteral("СОХРАНИТЬ"), [this] { _save(); }, QStringLiteral("Primary"));
    b_save->setDefault(true);
    row->addWidget(b_save);
    v->addLayout(row);

    connect(f_plate, &QLineEdit::editingFinished, this, [this] {
        // The plate shows as it is kept: «o123pa59» is О123РА59.
        if (const QString kept = plate_text(f_plate->text()); kept != f_plate->text()) f_plate->setText(kept);
        _lookup();
    });
    // Connected after the fields are filled, so that filling them runs no checks; the direct call
    // below makes the first one.
    connect(f_date, &QDateEdit::dateChanged, this, [this] { _check(); });
    for (QComboBox* box : {f_time, f_len, f_post})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { _check(); });
    // Needed beside the index signal, since typing a time need not change the current index.
    connect(f_time, &QComboBox::editTextChanged, this, [this] { _check(); });
    _check();
    // A new booking starts at the plate, from which the rest of the client's data may fill in.
    if (is_new)
        f_plate->setFocus();
    else
        f_reason->setFocus();
}

AppointmentDialog::~AppointmentDialog() = default;

// The cancel button, Esc and the window's own close button come through here.
void AppointmentDialog::reject() {
    // A new booking with a name or phone typed in is not dropped without a word.
    const QString client = trim(f_client->text());
    const QString phone = trim(f_phone->text());
    // The comparison is with the values at opening: a new booking opened with a client already
    // filled in closes without a question until the client or phone changes. A plate or reason
    // alone does not raise the question.
    const bool typed = is_new_ && (!client.isEmpty() || !phone.isEmpty()) &&
                       (client != opened_client_ || phone != opened_phone_);
    if (typed && !asker_->question(this, windowTitle(), QStringLiteral("Закрыть без сохранения?"))) return;
    QDialog::reject();
}

void AppointmentDialog::_lookup() {
    // A client already in the field stops the lookup, so that a typed name is not replaced. Past
    // this point the phone and the car are overwritten together with the client.
    if (!trim(f_client->text()).isEmpty()) return;
    const std::optional<PlateContact> known = plate_contact(storage, f_plate->text());
    if (!known) return;
    f_client->setText(known->client);
    f_phone->setText(known->phone);
    f_car->setText(known->car);
    // Without an owner's card the data comes from an order, so last_order is read here untested:
    // plate_contact has to give one whenever owner is missing. With a card the last order is
    // optional and tested below.
    if (!known->owner) {
        note->setText(QStringLiteral("Машина уже была — данные из наряда от ") + known->last_order->date +
                      QLatin1Char('.'));
        return;
    }
    QString text = QStringLiteral("Машина уже была — клиент из карточки «") + client_title(*known->owner) +
                   QStringLiteral("»");
    if (known->last_order) text += QStringLiteral(", последний наряд от ") + known->last_order->date;
    note->setText(text + QLatin1Char('.'));
}

void AppointmentDialog::_fill_when(Appointment& a) const {
    a.day = f_date->date().toString(Qt::ISODate);
    // The start the appointment already has is handed over as the fallback for typed text.
    a.start = parse_hhmm(f_time->currentText(), a.start);
}

Appointment& AppointmentDialog::_collect() {
    // Shared with _check, so that the time warned about and the time saved are read in the same
    // way.
    _fill_when(appt);
    appt.minutes = data_of(f_len, appt.minutes);
    appt.post = data_of(f_post, appt.post);
    appt.plate = plate_text(f_plate->text());
    appt.client = trim(f_client->text());
    appt.phone = trim(f_phone->text());
    appt.car = trim(f_car->text());
    appt.reason = trim(f_reason->toPlainText());
    return appt;
}

std::vector<Appointment> AppointmentDialog::_check() {
    // A copy is tried, so that changing the fields does not alter appt before the user saves.
    Appointment probe = appt;
    _fill_when(probe);
    probe.minutes = data_of(f_len, 60);
    probe.post = data_of(f_post, 0);
    std::vector<Appointment> clashes = storage.appointment_conflicts(probe);
    const WorkHours wh = work_hours(settings);
    QStringList msgs;
    if (!clashes.empty()) {
        QStringList parts;
        // A clashing booking is named by its plate, or by its client when it has none.
        for (const Appointment& c : clashes)
            parts << c.time_text() + QLatin1Char(' ') + (c.plate.isEmpty() ? c.client : c.plate);
        msgs << QStringLiteral("⚠ Пост в это время занят: ") + parts.join(QStringLiteral("; "));
    }
    // A booking may end exactly at closing time: with closing at 1080, a start of 1020 passes with
    // 60 minutes and warns with 90. Saving is still possible after this warning.
    if (probe.start < wh.start || probe.end() > wh.end)
        msgs << QStringLiteral("⚠ Выходит за рабочее время ") + hhmm(wh.start) + QChar(0x2013) + hhmm(wh.end) +
                    QLatin1Char('.');
    // The note is shared with _lookup, so the next check replaces what the lookup wrote there, or
    // clears it when there is nothing to warn of.
    note->setText(msgs.join(QStringLiteral("  ")));
    note->setStyleSheet(msgs.isEmpty() ? QString() : QStringLiteral("color: ") + C.accent + QLatin1Char(';'));
    return clashes;
}

// Each refusal returns before the store is written and leaves the dialog open, with the fields as
// the user typed them.
void AppointmentDialog::_save() {
    Appointment& a = _collect();
    if (a.plate.isEmpty() && a.client.isEmpty() && a.phone.isEmpty()) {
        asker_->warning(this, QStringLiteral("Запись"), QStringLiteral("Укажите хотя бы госномер, клиента или телефон."));
        return;
    }
    // The calendar shows a day from midnight to midnight; a booking past either would be cut off.
    if (a.start < 0 || a.end() > GridModel::DAY_END) {
        asker_->warning(this, QStringLiteral("Запись"),
                        QStringLiteral("Запись должна начаться не раньше 00:00 и закончиться не позже 24:00. "
                                       "Выберите другое время или длительность покороче."));
        return;
    }
    // Asked again for the collected values instead of reusing the last _check, since the store may
    // have changed after it.
    const std::vector<Appointment> clashes = storage.appointment_conflicts(a);
    if (!clashes.empty()) {
        QStringList lines;
        for (const Appointment& c : clashes)
            lines << QStringLiteral("• ") + c.time_text() + QLatin1Char(' ') + c.plate + QLatin1Char(' ') + c.client;
        const QString text = QStringLiteral("В это время на посту уже записаны:\n") + lines.join(QLatin1Char('\n')) +
                             QStringLiteral("\n\nЗаписать всё равно?");
        // Booking a taken post twice needs an explicit Yes.
        if (!asker_->question(this, QStringLiteral("Пост занят"), text)) return;
    }
    storage.save_appointment(a);
    accept();
}

void AppointmentDialog::_delete() {
    if (!asker_->question(this, QStringLiteral("Удалить запись"), QStringLiteral("Удалить эту запись из календаря?")))
        return;
    // The id can be read without a test because the delete button, which leads here, is made just
    // for a booking that has one.
    storage.delete_appointment(*appt.id);
    // Saving ends in accept as well, so the dialog's result alone does not tell a deletion from a
    // save; this flag does.
    deleted = true;
    accept();
}

}  // namespace malvek::ui
