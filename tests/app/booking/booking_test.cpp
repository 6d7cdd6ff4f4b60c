/*
 * Follows appointments from clock text to database rows. The conversions hhmm, parse_hhmm and
 * Appointment::date are checked alone; the fixture tests then save, read, delete, list and compare
 * appointments through a Storage on a temporary file. Where the public calls are not enough,
 * raw(s) gives the connection beneath, to read or change the created column and to check for an
 * open transaction. Clock values are minutes after midnight and may run past 1440.
 */
#include <gtest/gtest.h>

#include "app/store/storage.h"
#include "support/storage_probe.h"

#include <QDateTime>
#include <QTemporaryDir>

using namespace malvek;

TEST(Booking, ClockText) {
    // Hours do not wrap at 24, and negative values round the hour down while the minutes stay
    // positive: -30 is hour -1 plus 30 minutes, -90 is hour -2 plus 30.
    const std::vector<std::pair<int, const char*>> cases{
        {0, "00:00"}, {545, "09:05"}, {1439, "23:59"}, {1440, "24:00"}, {6000, "100:00"}, {-30, "-1:30"}, {-90, "-2:30"}};
    for (const auto& [m, text] : cases) EXPECT_EQ(hhmm(m), QString::fromUtf8(text)) << m;
    EXPECT_EQ(hhmm(parse_hhmm("9.00", 0)), "09:00");
    Appointment a;
    // The length is left at its default of 60 minutes, so 1410 ends at 1470, shown as 24:30.
    a.start = 1410;
    EXPECT_EQ(a.time_text(), QStringLiteral("23:30–24:30"));
    a.start = 540;
    a.minutes = 90;
    EXPECT_EQ(a.time_text(), QStringLiteral("09:00–10:30"));
}

TEST(Booking, ParseClock) {
    // Accepts one or two hour digits, a colon or a point, and exactly two minute digits, with
    // white space around them. The ranges are not checked: 7.75 is 7 * 60 + 75 = 495 and 99:99 is
    // 6039. Anything else returns the fallback passed as the second argument.
    const std::vector<std::pair<const char*, int>> cases{
        {"9:00", 540},   {"09.30", 570},  {" \t18:45\t ", 1125}, {"24:00", 1440}, {"23:99", 1479},
        {"7.75", 495},   {"99:99", 6039}, {"\u00a018:45\n", 1125},
        {"", 540},       {"9", 540},      {"900", 540},         {"9:5", 540},    {"123:00", 540},
        {"9 : 00", 540}, {"09:00:00", 540}, {"9-00", 540},      {"9,30", 540},   {"a9:00", 540}};
    for (const auto& [text, want] : cases) EXPECT_EQ(parse_hhmm(QString::fromUtf8(text), 540), want) << text;
    EXPECT_EQ(parse_hhmm(QString(), 1200), 1200);
}

TEST(Booking, DateOfDay) {
    Appointment a;
    a.day = "2024-03-05";
    EXPECT_EQ(a.date(), QDate(2024, 3, 5));
    // The day must be a real date in the exact yyyy-MM-dd form; 30 February and a trailing letter
    // throw like a wrong layout does.
    for (const char* bad : {"", "2024-3-5", "05.03.2024", "2024-02-30", "2024-03-05x"}) {
        a.day = bad;
        EXPECT_THROW(a.date(), Error) << bad;
    }
}

class BookingStore : public ::testing::Test {
protected:
    // Declared before the Storage, which needs its path. Members are destroyed in reverse order,
    // so the database is closed before the folder is removed.
    QTemporaryDir tmp;
    Storage s{tmp.filePath("data.db")};

    // Saving fills in the id of the record, so callers can dereference it on the returned copy.
    Appointment book(const char* day, int start, int minutes, int post, const char* status = "planned") {
        Appointment a;
        a.day = day;
        a.start = start;
        a.minutes = minutes;
        a.post = post;
        a.status = status;
        s.save_appointment(a);
        return a;
    }
};

TEST_F(BookingStore, SaveTrimsAndStampsOnce) {
    Appointment a;
    a.day = "2024-03-05";
    a.client = " \nИван Петров\u00a0 ";
    a.reason = "Замена масла\nи фильтра";
    // The clock is read before and after the save, because the minute may change in between; the
    // stamp has to equal one of the two.
    const QString before = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm");
    const long long id = s.save_appointment(a);
    EXPECT_EQ(a.id, id);
    EXPECT_EQ(a.client, " \nИван Петров\u00a0 ");  // the record itself keeps what it had
    auto back = s.get_appointment(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->client, "Иван Петров");
    EXPECT_EQ(back->reason, "Замена масла\nи фильтра");
    EXPECT_EQ(back->order_id, std::nullopt);
    EXPECT_EQ(back->status, "planned");

    auto created = [&] {
        Statement st = raw(s).prepare("SELECT created FROM appointments WHERE id=?");
        st.bind_all(id);
        EXPECT_TRUE(st.step());
        return st.text(0);
    };
    const QString stamp = created();
    const QString after = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm");
    EXPECT_TRUE(stamp == before || stamp == after) << stamp.toStdString();

    // Puts in a stamp that the current clock cannot produce. A later save that stamped the row
    // again would then be noticed.
    raw(s).exec("UPDATE appointments SET created='2000-01-01 00:00' WHERE id=?", id);
    raw(s).commit();
    back->status = "arrived";
    back->order_id = 42;
    EXPECT_EQ(s.save_appointment(*back), id);
    EXPECT_EQ(created(), "2000-01-01 00:00");
    EXPECT_EQ(s.get_appointment(id)->order_id, 42);
    EXPECT_EQ(s.appointment_for_order(42)->id, id);
    EXPECT_EQ(s.appointment_for_order(43), std::nullopt);
}

TEST_F(BookingStore, DeletedRowStaysDeleted) {
    Appointment a = book("2024-03-05", 600, 60, 0);
    s.delete_appointment(*a.id);
    // Deleting an id that has no row must pass without an error.
    s.delete_appointment(9999);
    EXPECT_EQ(s.get_appointment(*a.id), std::nullopt);
    a.client = "Пётр";
    EXPECT_THROW(s.save_appointment(a), RowMissing);  // an edit of it is not lost without a word
    EXPECT_EQ(s.get_appointment(*a.id), std::nullopt);
    // The refused save must not leave its transaction open, or later writes would join it.
    EXPECT_FALSE(raw(s).in_transaction());
}

TEST_F(BookingStore, RangeIsInclusiveAndOrdered) {
    // Saved out of order on purpose: the result has to be sorted by day, then start, then post,
    // whatever the order of insertion.
    book("2024-03-06", 600, 30, 1);
    book("2024-03-05", 700, 30, 0);
    book("2024-03-05", 600, 30, 1);
    book("2024-03-05", 600, 30, 0);
    book("2024-03-07", 600, 30, 0);
    Appointment empty;  // a row with an empty day is in no range
    s.save_appointment(empty);
    auto got = s.appointments(QDate(2024, 3, 5), QDate(2024, 3, 6));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].post, 0);
    EXPECT_EQ(got[1].post, 1);
    EXPECT_EQ(got[2].start, 700);
    EXPECT_EQ(got[3].day, "2024-03-06");
    EXPECT_EQ(s.appointments(QDate(2024, 3, 7), QDate(2024, 3, 7)).size(), 1u);
    // A range whose end lies before its start is empty, not an error.
    EXPECT_TRUE(s.appointments(QDate(2024, 3, 7), QDate(2024, 3, 5)).empty());
}

// Two appointments clash when they share day and post and their times overlap, ends excluded.
// Against 600 to 660, one from 630 to 660 clashes, while one ending at 600 or starting at 660 does
// not. A no_show row frees its time, but an arrived one still holds it.
TEST_F(BookingStore, Clashes) {
    Appointment a;
    a.day = "2024-03-05";
    a.start = 600;
    a.minutes = 60;
    a.post = 0;
    struct Case {
        const char* day;
        int start, minutes, post;
        const char* status;
        bool clash;
    };
    const std::vector<Case> cases{
        {"2024-03-05", 540, 60, 0, "planned", false},  // ends as a starts
        {"2024-03-05", 570, 60, 1, "planned", false},  // another post
        {"2024-03-05", 570, 60, 0, "no_show", false},
        {"2024-03-05", 570, 60, 0, "arrived", true},
        {"2024-03-05", 630, 30, 0, "planned", true},
        {"2024-03-05", 660, 30, 0, "planned", false},  // starts as a ends
        {"2024-03-06", 600, 60, 0, "planned", false},  // another day
    };
    // Ids are collected in the order of saving, which here is also the order of start, and are
    // compared as an ordered list.
    std::vector<long long> want;
    for (const Case& c : cases) {
        Appointment b = book(c.day, c.start, c.minutes, c.post, c.status);
        if (c.clash) want.push_back(*b.id);
    }
    auto ids = [](const std::vector<Appointment>& v) {
        std::vector<long long> out;
        for (const auto& x : v) out.push_back(*x.id);
        return out;
    };
    EXPECT_EQ(ids(s.appointment_conflicts(a)), want);
    // Its own stored row never clashes.
    s.save_appointment(a);
    EXPECT_EQ(ids(s.appointment_conflicts(a)), want);
    a.day = "";
    // An empty day can be saved, but it is no date to search for clashes on.
    EXPECT_THROW(s.appointment_conflicts(a), Error);
}
