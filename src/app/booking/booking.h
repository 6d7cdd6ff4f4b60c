#pragma once

// A booking of the calendar and the texts of its times.

#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace malvek {

// One car booked onto one post for a span of minutes on one day.
struct Appointment {
    std::optional<long long> id{};
    QString day{};  // YYYY-MM-DD
    int start = 540;  // minutes from midnight
    int minutes = 60;
    int post = 0;  // index into the setting "posts"
    QString client{};
    QString phone{};
    QString car{};
    QString plate{};
    QString reason{};
    QString status = QStringLiteral("planned");
    std::optional<long long> order_id{};

    // Not wrapped at midnight: 23:30 plus an hour ends at 1470.
    int end() const { return start + minutes; }
    QString time_text() const;
    // The day as a date; an empty or malformed day is an Error.
    QDate date() const;
};

inline const std::vector<std::pair<QString, QString>> STATUS_TITLES = {
    {QStringLiteral("planned"), QStringLiteral("Записан")},
    {QStringLiteral("arrived"), QStringLiteral("Приехал")},
    {QStringLiteral("no_show"), QStringLiteral("Не приехал")},
};

// Minutes from midnight as HH:MM, no wrap (1440 is 24:00); negative minutes floor.
QString hhmm(int minutes);
// "H:MM", "HH.MM" with blanks around; anything else gives fallback.
int parse_hhmm(const QString& text, int fallback);

}  // namespace malvek
