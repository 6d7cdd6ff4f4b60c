/*
 * Checks how opening hours, slot length, post names and titles come out of the settings, above all
 * when a setting is absent, blank or unreadable. Times are minutes after midnight, so 540 is 09:00
 * and 1200 is 20:00. Each case builds a small Settings map and compares the derived values.
 */
#include <gtest/gtest.h>

#include "app/booking/hours.h"

#include <QDate>

using namespace malvek;

namespace {

Settings with(std::initializer_list<SettingEntry> entries) {
    Settings s;
    for (const auto& [k, v] : entries) s[k] = v;
    return s;
}

void expect_hours(const Settings& s, int start, int end, int slot) {
    const WorkHours h = work_hours(s);
    EXPECT_EQ(h.start, start);
    EXPECT_EQ(h.end, end);
    EXPECT_EQ(h.slot, slot);
}

}  // namespace

TEST(BookingHours, FallbacksAndCorrections) {
    expect_hours({}, 540, 1200, 30);
    expect_hours(DEFAULT_SETTINGS.map(), 540, 1200, 30);
    // An end that is not later than the start is replaced by start plus 60, here 600 + 60 = 660.
    // The rule applies after the fallback: with an unreadable end, 1200 lies before 21:00, so the
    // day ends at 1260 + 60 = 1320.
    expect_hours(with({{"work_start", "10:00"}, {"work_end", "10:00"}}), 600, 660, 30);
    expect_hours(with({{"work_start", "20:00"}, {"work_end", "09:00"}, {"slot_minutes", 30}}), 1200, 1260, 30);
    expect_hours(with({{"work_start", "9.30"}}), 570, 1200, 30);
    expect_hours(with({{"work_start", "рано"}}), 540, 1200, 30);
    expect_hours(with({{"work_start", "21:00"}, {"work_end", "поздно"}}), 1260, 1320, 30);
    // A day past midnight is kept as it is: 23:30 to 23:00 ends at 24:30.
    expect_hours(with({{"work_start", "23:30"}, {"work_end", "23:00"}}), 1410, 1470, 30);
}

TEST(BookingHours, SlotLength) {
    // Zero, null, false and the empty string mean the default of 30. Other numbers lose their
    // fraction and are raised to at least 5: 7.9 gives 7, while 3 and true give 5.
    const std::vector<std::pair<Json, int>> cases{
        {Json(0), 30},   {Json(""), 30},   {Json(nullptr), 30}, {Json(false), 30}, {Json(3), 5},
        {Json(-15), 5},  {Json(15), 15},   {Json("60"), 60},    {Json(" 15 "), 15}, {Json(7.9), 7},
        {Json(true), 5}, {Json(45.0), 45},
    };
    for (const auto& [value, want] : cases) {
        EXPECT_EQ(work_hours(with({{"slot_minutes", value}})).slot, want) << json_dumps(value).toStdString();
    }
    // Text must be a whole integer; it is not truncated as the number 7.9 is.
    EXPECT_THROW(work_hours(with({{"slot_minutes", "7.5"}})), Error);
    EXPECT_THROW(work_hours(with({{"slot_minutes", "полчаса"}})), Error);
}

TEST(BookingHours, Posts) {
    EXPECT_EQ(posts_of({}), QStringList{"Пост 1"});
    EXPECT_EQ(posts_of(with({{"posts", Json::array()}})), QStringList{"Пост 1"});
    EXPECT_EQ(posts_of(with({{"posts", Json::array({"   ", " Подъёмник ", ""})}})), QStringList{"Подъёмник"});
    // Equal names are both kept, since dropping one would shift the index of the posts after it.
    EXPECT_EQ(posts_of(with({{"posts", Json::array({"А", "А"})}})), (QStringList{"А", "А"}));
    EXPECT_EQ(posts_of(DEFAULT_SETTINGS.map()), (QStringList{"Пост 1", "Пост 2"}));

    const QStringList two{"Пост 1", "Пост 2"};
    // An index outside the list is clamped to the nearest end.
    EXPECT_EQ(post_name(two, 4), "Пост 2");
    EXPECT_EQ(post_name(two, -1), "Пост 1");
    EXPECT_EQ(post_name(two, 1), "Пост 2");
}

TEST(BookingHours, NamesAndTitles) {
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the minus one.
    EXPECT_EQ(DAY_NAMES[static_cast<std::size_t>(QDate(2026, 3, 8).dayOfWeek() - 1)], "ВС");
    EXPECT_EQ(DAY_NAMES[0], "ПН");
    EXPECT_EQ(status_title("no_show"), "Не приехал");
    EXPECT_EQ(status_title("arrived"), "Приехал");
    EXPECT_EQ(status_title("lost"), "");
}
