#pragma once

#include "app/model/settings.h"

#include <QString>
#include <QStringList>

#include <array>

namespace malvek {

// The working day of the booking screens, minutes from midnight: end after start, slot >= 5.
struct WorkHours {
    int start = 540;
    int end = 1200;
    int slot = 30;
};

// Read afresh from the settings on every call; unreadable times fall back to 09:00 and 20:00.
// A slot length that is neither a number nor the text of a whole number is an Error.
WorkHours work_hours(const Settings& settings);

// The post names, trimmed, blanks dropped; never empty ("Пост 1" when none is left).
QStringList posts_of(const Settings& settings);

// The name shown for a booking's post index: out-of-range indexes show on the nearest post,
// so removing a post from the settings never hides its bookings.
QString post_name(const QStringList& posts, int post);
int post_index(const QStringList& posts, int post);

// The Russian title of a status, empty for a status without one.
QString status_title(const QString& status);

// Short weekday names, Monday first (index = QDate::dayOfWeek() - 1).
inline const std::array<QString, 7> DAY_NAMES = {
    QStringLiteral("ПН"), QStringLiteral("ВТ"), QStringLiteral("СР"), QStringLiteral("ЧТ"),
    QStringLiteral("ПТ"), QStringLiteral("СБ"), QStringLiteral("ВС"),
};

}  // namespace malvek
