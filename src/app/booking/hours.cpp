/*
 * Turns the settings map into a working day whose end follows its start and a post list with at
 * least one name, and looks up titles and post names for display. Nothing is kept between calls.
 * work_hours takes its times through text_or and its row length through slot_of, while post_name
 * relies on post_index to stay in range.
 */
#include "app/booking/hours.h"

#include "app/base/text.h"
#include "app/booking/booking.h"

#include <algorithm>
#include <cmath>

namespace malvek {

namespace {

QString text_or(const Settings& settings, const QString& key, const QString& missing) {
    return settings.count(key) ? setting_text(settings, key) : missing;
}

// A missing or false-like value gives 30. True gives 1, which work_hours then raises to 5; 29.9 is
// cut to 29. Infinite or huge numbers fall through to the Error.
long long slot_of(const Settings& settings) {
    const auto it = settings.find(QStringLiteral("slot_minutes"));
    if (it == settings.end() || !it->second.truth()) return 30;
    const Json& v = it->second;
    if (v.is_bool()) return 1;
    if (v.is_int()) return v.to_int();
    if (v.is_double() && std::isfinite(v.to_double()) && std::fabs(v.to_double()) < 1e9)
        return static_cast<long long>(std::trunc(v.to_double()));
    if (v.is_string()) {
        if (const auto n = int_of_text(v.to_string())) return *n;
    }
    throw Error(QStringLiteral("Длина шага записи в настройках не целое число: ") + setting_text(settings, it->first));
}

}  // namespace

WorkHours work_hours(const Settings& settings) {
    WorkHours h;
    h.start = parse_hhmm(text_or(settings, QStringLiteral("work_start"), QStringLiteral("09:00")), 540);
    h.end = parse_hhmm(text_or(settings, QStringLiteral("work_end"), QStringLiteral("20:00")), 1200);
    // A day set from 18:00 to 09:00 becomes 1080 to 1140.
    if (h.end <= h.start) h.end = h.start + 60;
    // More than a day per row would only show one row anyway.
    h.slot = static_cast<int>(std::clamp<long long>(slot_of(settings), 5, 100000));
    return h;
}

QStringList posts_of(const Settings& settings) {
    QStringList out;
    const auto it = settings.find(QStringLiteral("posts"));
    if (it != settings.end() && it->second.is_array()) {
        for (const Json& entry : it->second.items()) {
            if (!entry.is_string()) continue;
            const QString name = trim(entry.to_string());
            if (!name.isEmpty()) out << name;
        }
    }
    if (out.isEmpty()) out << QStringLiteral("Пост 1");
    return out;
}

QString status_title(const QString& status) {
    for (const auto& [key, title] : STATUS_TITLES) {
        if (key == status) return title;
    }
    return {};
}

// An empty list also gives 0, so post_name tests for emptiness before indexing.
int post_index(const QStringList& posts, int post) {
    return std::clamp(post, 0, static_cast<int>(std::max<qsizetype>(posts.size(), 1)) - 1);
}

QString post_name(const QStringList& posts, int post) {
    return posts.isEmpty() ? QString() : posts.at(post_index(posts, post));
}

}  // namespace malvek
