/*
 * Drives the settings dialog through its own widgets and checks what reaches the store. Most tests
 * seed the store first, open the dialog through the fixture, change fields or table cells, call
 * save() and read the store back, either through its API or as raw rows. Seeding comes before
 * open() because the widgets take their values from the store then. Warnings and questions go to
 * the fixture's asker, which records each as "title|text" and answers questions from a queue. A
 * refused or cancelled save has to leave the stored rows as they were and the typed text on the
 * screen.
 */
#include <gtest/gtest.h>

#include <QScreen>

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "app/model/legal_text.h"
#include "app/store/storage.h"
#include "app/ui/kit/kit.h"
#include "settings_fixture.h"
#include "support/app_look.h"
#include "support/storage_probe.h"

using namespace malvek;
using namespace malvek::ui;
using Fixture = SettingsFixture;

namespace {

QStringList tab_titles(QTabWidget* t) {
    QStringList out;
    for (int i = 0; i < t->count(); ++i) out << t->tabText(i);
    return out;
}

// Only for columns whose cells all hold items: item() returns null for a cell without one. Columns
// 1 and 2 of the mechanics table hold widgets and are read through cellWidget() instead.
QStringList column(QTableWidget* t, int c) {
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) out << t->item(r, c)->text();
    return out;
}

}  // namespace

TEST(SettingsDialog, FrameAndCancelWritesNothing) {
    Fixture f;
    // One stored mechanic gives the mechanics table a row 0 to edit below, and a name to find
    // unchanged afterwards.
    std::vector<Master> one(1);
    one[0].name = QStringLiteral("Петров");
    f.s->replace_masters(one);
    const auto before = f.rows();
    // Flattens each catalogue entry to "group|name|hours", so that one comparison covers the
    // content and the order of the whole catalogue and a failure prints readable text.
    const auto works = [&f] {
        QStringList out;
        for (const CatalogEntry& e : f.s->catalog()) out << e.category + QLatin1Char('|') + e.name + QLatin1Char('|') + e.hours.to_string();
        return out;
    };
    const QStringList works_before = works();
    SettingsDialog& d = f.open();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Настройки"));
    // As drawn, only narrower on the test screen, which is.
    EXPECT_EQ(d.height(), 680);
    EXPECT_LE(d.width(), 900);
    // The order matters beyond looks: the tests below go to tabs by number, 1 for the form texts,
    // 2 for the numbers and 4 for the mechanics.
    EXPECT_EQ(tab_titles(f.tabs()),
              (QStringList{"НОРМОЧАС И РАБОТЫ", "СЕРВИС И БЛАНК", "НОМЕРА, ФАЙЛЫ, СКЛАД", "ЗАПИСЬ", "МАСТЕРА",
                           "РЕЗЕРВНЫЕ КОПИИ", "БЕЗОПАСНОСТЬ"}));
    EXPECT_EQ(f.tabs()->currentIndex(), 0);
    bool title = false;
    for (QLabel* l : d.findChildren<QLabel*>())
        title = title || (l->objectName() == "CardTitle" && l->text() == QStringLiteral("НАСТРОЙКИ"));
    EXPECT_TRUE(title);
    // No button is pressed by Enter in a field.
    for (QPushButton* b : d.findChildren<QPushButton*>()) EXPECT_FALSE(b->autoDefault() || b->isDefault()) << b->text().toStdString();

    // One edit for each kind of data the dialog saves: plain settings, the catalogue and the
    // mechanics. A cancel that let any one of them through would show in the comparisons below.
    f.hour_rate()->setValue(2000);
    f.f_name()->setText(QStringLiteral("Другое"));
    f.catalog_table()->item(0, 1)->setText(QString());
    f.masters_table()->item(0, 0)->setText(QStringLiteral("Иванов"));
    f.f_backup2()->setText(f.dir.filePath("second"));
    d.show();
    // QDialog turns Escape into reject(), so the cancel path is taken without looking for a
    // button.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(f.rows(), before);
    // Neither the catalogue row nor the mechanic edited in the tables was written.
    ASSERT_FALSE(works_before.isEmpty());
    EXPECT_EQ(works(), works_before);
    ASSERT_EQ(f.s->masters(true).size(), 1u);
    EXPECT_EQ(f.s->masters(true).front().name, QStringLiteral("Петров"));
}

TEST(SettingsDialog, KeepsItsSizeInTheProgramsLookSoItsButtonsStayOnASmallScreen) {
    // Declared before the fixture, so the look is in place when the dialog is built and, as locals
    // are destroyed in reverse order, is still there when the dialog goes.
    AppLook look;
    Fixture f;
    SettingsDialog& d = f.open();
    d.show();
    // Pending layout and resize events are run first; the size read before them might not be the
    // one the user gets.
    QCoreApplication::processEvents();
    // Its drawn height; the test screen is narrower than drawn.
    const QSize drawn = d.size();
    EXPECT_EQ(drawn.height(), 680);
    EXPECT_LE(drawn.width(), 900);
    // The tallest tab scrolls instead of making the dialog taller.
    f.tabs()->setCurrentIndex(1);
    // Switching tabs only queues the new layout. Without this the size would be compared before
    // the taller page had a chance to stretch the dialog.
    QCoreApplication::processEvents();
    // The text box must keep a usable height while the dialog keeps its size: together the two
    // checks rule out both squeezing the page and growing the window.
    EXPECT_GE(f.f_agree()->height(), 170);
    EXPECT_EQ(d.size(), drawn);
}

TEST(SettingsDialog, SaveWritesTheTwentyKeysInTheirStoredForm) {
    Fixture f;
    // Two keys the dialog does not write, seeded so that the test can see the save leave them
    // alone.
    Settings pre;
    pre[QStringLiteral("import_dir")] = Json(QStringLiteral("C:/in"));
    pre[QStringLiteral("setup_done")] = Json(true);
    f.s->save_settings(pre);
    auto before = f.rows();
    f.open();
    f.save();
    EXPECT_EQ(f.d->result(), QDialog::Accepted);
    const auto after = f.rows();
    // The quotes belong to the stored text: rate and markup are kept as JSON strings, not numbers,
    // and a whole value carries one decimal, 1500 as "1500.0".
    EXPECT_EQ(after.at("hour_rate"), QStringLiteral("\"1500.0\""));
    EXPECT_EQ(after.at("default_markup"), QStringLiteral("\"30.0\""));
    EXPECT_EQ(after.at("output_dir"), QStringLiteral("\"\""));
    EXPECT_EQ(after.at("import_dir"), QStringLiteral("\"C:/in\""));
    EXPECT_EQ(after.at("setup_done"), QStringLiteral("true"));
    // Keys that were never stored and that the dialog does not write must not appear: a save may
    // not fill in rows for them.
    EXPECT_FALSE(after.count("import_with_vat"));
    EXPECT_FALSE(after.count("import_kind"));
    // Everything else is the defaults again, as they stand.
    const Settings now = f.s->settings();
    for (const auto& [key, value] : DEFAULT_SETTINGS) {
        // These four are compared by their stored text above; the rest must equal the default in
        // its JSON form, type included.
        if (key == "hour_rate" || key == "default_markup" || key == "import_dir" || key == "setup_done") continue;
        EXPECT_EQ(json_dumps(now.at(key)), json_dumps(value)) << key.toStdString();
    }
    // The twenty keys of the dialog are written, the other four keep what was stored (or nothing).
    QStringList settings_rows;
    for (const auto& [key, value] : after)
        if (DEFAULT_SETTINGS.contains(key)) settings_rows << key;
    // The twenty written keys and the two seeded ones. The store may hold rows under other keys,
    // which is why only the known ones are counted here.
    EXPECT_EQ(settings_rows.size(), 22);
    // Growth by exactly twenty also shows that none of the written keys had a row before and that
    // no row was dropped.
    EXPECT_EQ(before.size() + 20, after.size());
}

// Each stored value is chosen to be a little off: wrong separator, too many decimals, out of range
// or not in the list. The first half checks what the fields make of it, the second what a save
// writes back.
TEST(SettingsDialog, FieldsStartFromTheStoredSettingsClampedAndSaveTrimmed) {
    Fixture f;
    Settings v;
    // A decimal comma is read like a point, and the field holds two decimals: 1234,567 becomes
    // 1234.57, which is also what the save stores.
    v[QStringLiteral("hour_rate")] = Json(QStringLiteral("1234,567"));
    // Outer spaces stay while the text is shown and go only at the save, so the field and the
    // store differ on purpose.
    v[QStringLiteral("org_name")] = Json(QStringLiteral("  Гараж  "));
    v[QStringLiteral("slogan")] = Json(QStringLiteral("\n Раз\nДва \n"));
    v[QStringLiteral("next_number")] = Json(10000000LL);  // where the counter stands once every number is given
    // Below the smallest width; the field raises it to 1, and the save stores the 1.
    v[QStringLiteral("number_width")] = Json(0);
    // The markup has one decimal, so 12.34 is shown and saved as 12.3.
    v[QStringLiteral("default_markup")] = Json(QStringLiteral("12.34"));
    v[QStringLiteral("posts")] = Json::array({Json("Подъёмник"), Json("Развал")});
    // A point between hours and minutes, outer spaces and a one-digit hour are all accepted: this
    // reads as 09:30.
    v[QStringLiteral("work_start")] = Json(QStringLiteral(" 9.30 "));
    // A readable time, but off the half-hour steps of the list. The combo then stands at 05:00,
    // its lowest entry, not at a neighbour such as 21:00.
    v[QStringLiteral("work_end")] = Json(QStringLiteral("21:15"));
    v[QStringLiteral("slot_minutes")] = Json(45);
    v[QStringLiteral("output_dir")] = Json(default_output_dir());
    f.s->save_settings(v);
    f.open();
    EXPECT_EQ(f.hour_rate()->value(), 1234.57);
    EXPECT_EQ(f.f_name()->text(), QStringLiteral("  Гараж  "));
    EXPECT_EQ(f.f_next()->value(), 9999999);
    EXPECT_EQ(f.f_width()->value(), 1);
    EXPECT_EQ(f.f_markup()->value(), 12.3);
    EXPECT_EQ(f.f_markup()->suffix(), QStringLiteral(" %"));
    EXPECT_EQ(f.f_dir()->text(), default_output_dir());
    EXPECT_EQ(f.f_posts()->toPlainText(), QStringLiteral("Подъёмник\nРазвал"));
    EXPECT_EQ(f.f_wstart()->currentText(), QStringLiteral("09:30"));
    EXPECT_EQ(f.f_wend()->currentText(), QStringLiteral("05:00"));
    // Half-hour steps from 05:00 to 24:00: 19 hours give 38 steps, and both ends count, so 39
    // entries.
    EXPECT_EQ(f.f_wend()->count(), 39);
    // The start list leaves out 24:00, since no end in the other list could come after it.
    EXPECT_EQ(f.f_wstart()->findText(QStringLiteral("24:00")), -1);
    EXPECT_EQ(f.f_slot()->currentText(), QStringLiteral("15 мин"));

    // Blank lines, with or without spaces in them, are dropped at the save and the others are
    // trimmed, which leaves two posts.
    f.f_posts()->setPlainText(QStringLiteral("  Пост А \n\n \nПост Б"));
    // The end still stands at 05:00, before the 09:30 start, and a save in that state would be
    // refused.
    f.f_wend()->setCurrentText(QStringLiteral("21:00"));  // the day ends after it starts
    f.f_dir()->setText(QStringLiteral("  ") + default_output_dir() + QStringLiteral(" "));
    f.f_backup2()->setText(QStringLiteral("  D:/копии  "));
    f.save();
    const Settings now = f.s->settings();
    EXPECT_EQ(json_dumps(now.at("hour_rate")), QStringLiteral("\"1234.57\""));
    EXPECT_EQ(now.at("org_name").to_string(), QStringLiteral("Гараж"));
    EXPECT_EQ(now.at("slogan").to_string(), QStringLiteral("Раз\nДва"));
    EXPECT_EQ(json_dumps(now.at("next_number")), QStringLiteral("9999999"));
    EXPECT_EQ(json_dumps(now.at("number_width")), QStringLiteral("1"));
    EXPECT_EQ(now.at("default_markup").to_string(), QStringLiteral("12.3"));
    EXPECT_EQ(json_dumps(now.at("posts")), QStringLiteral("[\"Пост А\", \"Пост Б\"]"));
    EXPECT_EQ(now.at("work_start").to_string(), QStringLiteral("09:30"));
    EXPECT_EQ(now.at("work_end").to_string(), QStringLiteral("21:00"));
    EXPECT_EQ(json_dumps(now.at("slot_minutes")), QStringLiteral("15"));
    EXPECT_EQ(now.at("output_dir").to_string(), QString());
    EXPECT_EQ(now.at("backup_dir2").to_string(), QStringLiteral("D:/копии"));
}

// Stored booking values of the wrong type or out of the list must still open the dialog with
// something usable in each field.
TEST(SettingsDialog, BookingFallbacks) {
    // The four Json members are what is stored; the four strings are what the posts box, the two
    // time combos and the step combo must then show.
    struct Case {
        Json posts, start, end, slot;
        QString text, s, e, step;
    };
    // Two different fallbacks meet here. What cannot be read as a time gives 09:00 for the start,
    // as with "abc" or null; a readable time below the list, 4:00, moves up to 05:00. A time
    // missing its leading zero is simply read: 9:30 shows as 09:30.
    const Case cases[] = {
        // An empty list of posts is none the booking calendar can draw: the store reads the default.
        {Json::array(), Json("abc"), Json(""), Json(0), "Пост 1\nПост 2", "09:00", "20:00", "30 мин"},
        {Json::array({Json("П")}), Json("4:00"), Json("24:00"), Json(60), "П", "05:00", "24:00", "60 мин"},
        // No value at all is no list of posts: the store reads the default.
        {Json(nullptr), Json(nullptr), Json("9:30"), Json(""), "Пост 1\nПост 2", "09:00", "09:30", "30 мин"},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so that no stored value of the one before can stand in
        // for a fallback.
        Fixture f;
        Settings v;
        v[QStringLiteral("posts")] = c.posts;
        v[QStringLiteral("work_start")] = c.start;
        v[QStringLiteral("work_end")] = c.end;
        v[QStringLiteral("slot_minutes")] = c.slot;
        f.s->save_settings(v);
        f.open();
        EXPECT_EQ(f.f_posts()->toPlainText(), c.text);
        EXPECT_EQ(f.f_wstart()->currentText(), c.s);
        EXPECT_EQ(f.f_wend()->currentText(), c.e);
        EXPECT_EQ(f.f_slot()->currentText(), c.step);
    }
    Fixture f;
    f.open();
    // Text with nothing but blanks is saved as one post, not as an empty list. That differs from
    // an empty list found in the store, which shows as two posts above.
    f.f_posts()->setPlainText(QStringLiteral(" \n\n"));
    f.save();
    EXPECT_EQ(json_dumps(f.s->settings().at("posts")), QStringLiteral("[\"Пост 1\"]"));
}

// What the dialog saves the store keeps: an end of the day not after its start, or more posts
// than the booking calendar draws, would be set back at the next start, so they are refused here.
TEST(SettingsDialog, AWorkingDayEndingBeforeItStartsAndTooManyPostsAreRefused) {
    // The loop runs to MAX_POSTS inclusive, so the list is one name too long. Its last name is
    // removed further down to get the largest list that is accepted.
    QStringList many;
    for (long long i = 0; i <= MAX_POSTS; ++i) many << QStringLiteral("Пост %1").arg(i + 1);
    // The case with 10:00 at both ends pins the rule as strictly later: an equal end is refused
    // like an earlier one.
    const struct {
        const char* start;
        const char* end;
        QString posts;
        QString warning;
    } cases[] = {
        {"20:00", "09:00", "Пост 1", "Настройки|Конец рабочего дня должен быть позже его начала."},
        {"10:00", "10:00", "Пост 1", "Настройки|Конец рабочего дня должен быть позже его начала."},
        {"09:00", "20:00", many.join(QLatin1Char('\n')), "Настройки|Постов может быть не больше 100 — уберите лишние строки."},
    };
    for (const auto& c : cases) {
        Fixture f;
        // Taken before the dialog opens, so a write made by merely opening it would show up as
        // well.
        const auto before = f.rows();
        SettingsDialog& d = f.open();
        // A valid edit on another tab: the refused save must neither store it nor clear it from
        // the field.
        f.f_name()->setText(QStringLiteral("Гараж"));
        f.f_wstart()->setCurrentText(QString::fromLatin1(c.start));
        f.f_wend()->setCurrentText(QString::fromLatin1(c.end));
        f.f_posts()->setPlainText(c.posts);
        f.save();
        EXPECT_EQ(f.asker.warnings, QStringList{c.warning}) << c.start << "-" << c.end;
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(f.rows(), before);  // nothing written
        // The refusal brings up the page with the booking fields. The page is found as the parent
        // of the posts box, so this holds only while that box sits directly on its page.
        EXPECT_EQ(f.tabs()->currentWidget(), f.f_posts()->parentWidget());
        EXPECT_EQ(f.f_name()->text(), QStringLiteral("Гараж"));
    }
    // The latest end and the most posts are saved.
    Fixture f;
    f.open();
    many.removeLast();
    f.f_wstart()->setCurrentText(QStringLiteral("23:30"));
    f.f_wend()->setCurrentText(QStringLiteral("24:00"));
    f.f_posts()->setPlainText(many.join(QLatin1Char('\n')));
    f.save();
    EXPECT_TRUE(f.asker.warnings.isEmpty());
    // The store's own check of its settings finds nothing to set back, so the limits of the dialog
    // and of the store agree at their edges.
    EXPECT_TRUE(f.s->reset_unusable_settings().isEmpty());
    EXPECT_EQ(f.s->settings().at("work_end").to_string(), QStringLiteral("24:00"));
    EXPECT_EQ(f.s->settings().at("posts").size(), std::size_t(MAX_POSTS));
}

// An older or hand-edited database may hold a counter that is no whole number.
TEST(SettingsDialog, UnreadableNextNumberShowsTheDefaultAndCanBeSavedOver) {
    Fixture f;
    // Written by SQL to get past the store's own saving. The value column holds JSON text, so this
    // is a valid string and the next one a valid list, but neither is a number.
    raw(*f.s).exec("INSERT OR REPLACE INTO settings VALUES ('next_number', '\"двенадцать\"')");
    raw(*f.s).exec("INSERT OR REPLACE INTO settings VALUES ('number_width', '[4]')");
    f.open();
    EXPECT_EQ(f.f_next()->value(), 1);
    EXPECT_EQ(f.f_width()->value(), 4);
    f.f_next()->setValue(57);
    f.save();
    // Read back through the counter itself: the unreadable row has been replaced by a number that
    // numbering can go on from.
    EXPECT_EQ(f.s->peek_next_number(), 57);
}

// The next number set to one an order holds gave the next order that number again: the dialog
// shows the number the next order will get and refuses one in use, naming its order.
TEST(SettingsDialog, ANextNumberAnOrderHoldsIsRefused) {
    Fixture f;
    // The orders take 1, 2 and 3 from the counter, and the third is then renumbered to 4. That
    // leaves 1, 2 and 4 in use, 3 free, and the counter standing on a number that is taken.
    for (const char* client : {"Иванов", "Петров", "Сидоров"}) {
        Order o;
        o.number = f.s->peek_next_number();
        o.date = QStringLiteral("05.03.2025");
        o.client = QString::fromUtf8(client);
        f.s->save_order(o);
        if (o.number == 3) {
            o.number = 4;  // by hand in the editor: the counter stays at 4
            f.s->save_order(o);
        }
    }
    const auto settings_before = f.rows();
    SettingsDialog& d = f.open();
    // The focus is checked below, and QApplication::focusWidget() returns null while no window of
    // the program is active.
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // The counter says 4, but an order holds 4, so the field shows the next free number after it.
    EXPECT_EQ(f.f_next()->value(), 5);
    // Leaves the numbers tab, so that finding it in front after the save can only come from the
    // refusal.
    f.tabs()->setCurrentIndex(0);
    f.f_next()->setValue(2);
    f.save();
    ASSERT_EQ(f.asker.warnings.size(), 1);
    EXPECT_EQ(f.asker.warnings[0],
              QStringLiteral("Номер следующего наряда|Номер 0002 уже занят: его носит заказ-наряд от 05.03.2025 "
                             "(Петров, в работе). Два наряда не могут иметь один номер — впишите другой. Ближайший "
                             "свободный номер — 0003."));
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(f.rows(), settings_before);
    EXPECT_EQ(f.tabs()->currentIndex(), 2);
    EXPECT_EQ(QApplication::focusWidget(), f.f_next());
    // 3 lies below both the counter and the highest number in use. Being free is all that is
    // asked, so going back to fill a gap is allowed.
    f.f_next()->setValue(3);
    f.save();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(f.s->peek_next_number(), 3);
}

TEST(SettingsDialog, CatalogueSearchReadsYoAsYe) {
    Fixture f;
    // The same word is stored once with ё and once with е. Each of the two queries must find both
    // rows, so the letters are levelled on both sides, as is the case.
    f.s->replace_catalog({{QStringLiteral("Электрика"), QStringLiteral("Замена щёток генератора"), as_decimal("1")},
                          {QStringLiteral("Электрика"), QStringLiteral("Замена щеток стартера"), as_decimal("1")},
                          {QStringLiteral("Двигатель"), QStringLiteral("Замена масла"), as_decimal("1.5")}});
    f.open();
    QTableWidget* t = f.catalog_table();
    ASSERT_EQ(t->rowCount(), 3);
    for (const QString& q : {QStringLiteral("щеток"), QStringLiteral("ЩЁТОК")}) {
        f.catalog_search()->setText(q);
        int shown = 0;
        for (int r = 0; r < t->rowCount(); ++r) shown += t->isRowHidden(r) ? 0 : 1;
        EXPECT_EQ(shown, 2) << q.toStdString();
    }
}

TEST(SettingsDialog, CataloguePricesHoursAndSearch) {
    Fixture f;
    f.s->replace_catalog({{QStringLiteral("Двигатель"), QStringLiteral("Замена масла"), as_decimal("1.5")},
                          {QStringLiteral("Ходовая"), QStringLiteral("Развал-схождение"), as_decimal("0.3")},
                          {QStringLiteral("Ходовая"), QStringLiteral("Замена амортизатора"), as_decimal("2")}});
    f.open();
    QTableWidget* t = f.catalog_table();
    ASSERT_EQ(t->rowCount(), 3);
    // The rows are sorted by group and then by name, not kept in the order stored: the second and
    // third entries change places. The row numbers used below rely on this.
    EXPECT_EQ(column(t, 1), (QStringList{"Замена масла", "Замена амортизатора", "Развал-схождение"}));
    // Hours times rate: 1.5 × 1500 = 2250, with a no-break space between the thousands.
    EXPECT_EQ(t->item(0, 3)->text(), QStringLiteral("2\u00a0250"));
    // The price is worked out from the hours and the rate, so it is not open to typing.
    EXPECT_FALSE(t->item(0, 3)->flags() & Qt::ItemIsEditable);

    // Outer spaces and letter case in the query do not count; row 2 is hidden because neither its
    // group nor its name has the word.
    f.catalog_search()->setText(QStringLiteral("  ЗАМЕНА "));
    EXPECT_FALSE(t->isRowHidden(0));
    EXPECT_FALSE(t->isRowHidden(1));
    EXPECT_TRUE(t->isRowHidden(2));
    f.catalog_search()->setText(QStringLiteral("вая разв"));  // the end of a group, a space, the start of the name
    EXPECT_TRUE(t->isRowHidden(0));
    EXPECT_FALSE(t->isRowHidden(2));

    // The rate reaches hidden rows too.
    f.hour_rate()->setValue(1234.56);
    // 0.3 × 1234.56 = 370.368, rounded to kopecks; row 0 gives 1.5 × 1234.56 = 1851.84 exactly.
    EXPECT_EQ(t->item(2, 3)->text(), QStringLiteral("370,37"));
    EXPECT_EQ(t->item(0, 3)->text(), QStringLiteral("1\u00a0851,84"));

    // The order of the pairs matters, as all are typed into the same cell: «два» is refused and
    // the cell goes back to the 2 left by the pair before it. Accepted numbers are rewritten with
    // a comma and without trailing zeros.
    const std::pair<QString, QString> typed[] = {{" 1,50 ", "1,5"}, {"1.5", "1,5"}, {"100", "100"},
                                                 {"2,0", "2"},      {"два",  "2"},   {"",    "0"}};
    for (const auto& [in, shown] : typed) {
        t->item(1, 2)->setText(in);
        EXPECT_EQ(t->item(1, 2)->text(), shown) << in.toStdString();
    }
    QTest::qWait(10);  // the refusal of «два» is shown as the event loop goes on
    ASSERT_EQ(f.asker.warnings.size(), 1);
    EXPECT_EQ(f.asker.warnings[0], QStringLiteral("Справочник работ|") + read_cell_number(QStringLiteral("два")).refusal);
    f.asker.warnings.clear();
    EXPECT_EQ(t->item(1, 3)->text(), QStringLiteral("0"));
    t->item(1, 2)->setText(QStringLiteral("0,5"));

    // A new work under the current row's group, at the bottom, with the search cleared.
    f.catalog_search()->setText(QStringLiteral("развал"));
    // The new row takes its group from the current row, here the one row the search leaves
    // visible.
    t->setCurrentCell(2, 1);
    f.new_catalog_row();
    // The search has to go: the new row has no name yet, would not match «развал» and would be
    // hidden at once.
    EXPECT_TRUE(f.catalog_search()->text().isEmpty());
    ASSERT_EQ(t->rowCount(), 4);
    EXPECT_EQ(t->item(3, 0)->text(), QStringLiteral("Ходовая"));
    EXPECT_EQ(t->item(3, 2)->text(), QStringLiteral("1"));
    EXPECT_EQ(t->item(3, 3)->text(), QStringLiteral("1\u00a0234,56"));
    // The new row is current at its name column, ready for typing.
    EXPECT_EQ(t->currentRow(), 3);
    EXPECT_EQ(t->currentColumn(), 1);

    // A blank new work is dropped; rows hidden by the search are saved like the others.
    f.catalog_search()->setText(QStringLiteral("масла"));
    f.save();
    const auto stored = f.s->catalog();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].name, QStringLiteral("Замена масла"));
    EXPECT_EQ(stored[1].name, QStringLiteral("Замена амортизатора"));
    // The comma typed into the cell above comes back as a plain decimal, from a row that was
    // hidden at the moment of saving.
    EXPECT_EQ(stored[1].hours, as_decimal("0.5"));
    EXPECT_EQ(stored[2].name, QStringLiteral("Развал-схождение"));
}

TEST(SettingsDialog, RemovingACatalogueRowTakesOnlyTheCurrentOne) {
    Fixture f;
    f.s->replace_catalog({{QStringLiteral("A"), QStringLiteral("Один"), as_decimal("1")},
                          {QStringLiteral("A"), QStringLiteral("Два"), as_decimal("1")},
                          {QStringLiteral("A"), QStringLiteral("Три"), as_decimal("1")}});
    f.open();
    // With no current cell the removal must do nothing, rather than fall back on some row.
    f.catalog_table()->setCurrentCell(-1, -1);
    f.remove_catalog_row();
    EXPECT_EQ(f.catalog_table()->rowCount(), 3);
    // By name the rows stand as Два, Один, Три. Rows 0 and 2 are both selected, but selectRow()
    // also makes its row current, so only Три goes and Два stays in spite of its selection.
    f.catalog_table()->setSelectionMode(QAbstractItemView::MultiSelection);
    f.catalog_table()->selectRow(0);
    f.catalog_table()->selectRow(2);
    f.remove_catalog_row();
    EXPECT_EQ(column(f.catalog_table(), 1), (QStringList{"Два", "Один"}));
}

// Covers how stored mechanics are shown, including values the widgets cannot hold, and how each
// kind of row edit is saved.
TEST(SettingsDialog, MechanicsRowsAndTheirSave) {
    Fixture f;
    std::vector<Master> list(3);
    list[0].name = QStringLiteral("Борисов");
    list[0].pay_value = as_decimal("12.34");
    list[1].name = QStringLiteral("Андреев");
    // A way of paying with no entry of its own in the combo: it is shown as roubles per norm hour,
    // and the save stores PAY_HOUR in its place.
    list[1].pay_mode = QStringLiteral("piece");
    // Above the hourly ceiling, so it is shown as 100000, and that lowered value is what the save
    // stores.
    list[1].pay_value = as_decimal("250000");
    list[2].name = QStringLiteral("Уволенный");
    list[2].active = false;
    f.s->replace_masters(list);
    f.open();
    QTableWidget* t = f.masters_table();
    ASSERT_EQ(t->rowCount(), 3);
    // Sorted by name, not in the stored order, so the row numbers below differ from the indexes in
    // the list above.
    EXPECT_EQ(column(t, 0), (QStringList{"Андреев", "Борисов", "Уволенный"}));
    // The casts are unchecked: they hold only while column 1 has a QComboBox and column 2 a
    // QLineEdit as the cell widget itself, with no container around them.
    auto mode = [t](int r) { return static_cast<QComboBox*>(t->cellWidget(r, 1)); };
    auto value = [t](int r) { return static_cast<QLineEdit*>(t->cellWidget(r, 2)); };
    EXPECT_EQ(mode(0)->currentText(), QStringLiteral("₽ за нормочас"));
    EXPECT_EQ(value(0)->text(), QStringLiteral("100000"));
    EXPECT_EQ(value(1)->text(), QStringLiteral("12,34"));
    EXPECT_EQ(t->item(2, 3)->checkState(), Qt::Unchecked);
    // The cell can be ticked but takes no text, and it cannot be selected either.
    EXPECT_EQ(t->item(2, 3)->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);

    t->item(1, 0)->setText(QStringLiteral("   "));     // cleared: inactive, not renamed
    t->item(2, 3)->setCheckState(Qt::Checked);          // back at work
    Master fresh;
    fresh.pay_value = as_decimal(40);
    f.add_master_row(fresh);                             // left without a name
    f.add_master_row(fresh);
    EXPECT_EQ(value(4)->text(), QStringLiteral("40"));
    EXPECT_EQ(mode(4)->currentIndex(), 0);
    EXPECT_EQ(t->item(4, 3)->checkState(), Qt::Checked);
    t->item(4, 0)->setText(QStringLiteral(" Новиков "));
    f.save();

    std::map<QString, Master> by_name = f.s->master_by_name();
    // Three stored mechanics and one new: the added row without a name is dropped, while the
    // stored one whose name was cleared stays under his old name.
    ASSERT_EQ(by_name.size(), 4u);
    EXPECT_EQ(by_name.at("Андреев").pay_mode, PAY_HOUR);
    EXPECT_EQ(by_name.at("Андреев").pay_value, as_decimal("100000"));
    EXPECT_FALSE(by_name.at("Борисов").active);
    EXPECT_EQ(by_name.at("Борисов").pay_value, as_decimal("12.34"));  // nothing of the row was written
    EXPECT_TRUE(by_name.at("Уволенный").active);
    EXPECT_TRUE(by_name.at("Новиков").active);
    EXPECT_EQ(by_name.at("Новиков").pay_value, as_decimal("40.0"));
}

// A renamed mechanic keeps his old name for the pay of his closed work: nobody else working may
// take it, nor his present name, and the save says so before it writes anything.
TEST(SettingsDialog, AMechanicsNameTakenByAnotherIsRefusedAndNothingTypedIsLost) {
    Fixture f;
    // Saving the same list twice with the first name changed in between is what gives the store a
    // former name to protect.
    std::vector<Master> list(2);
    list[0].name = QStringLiteral("Иванов Пётр Сергеевич");
    list[1].name = QStringLiteral("Петров");
    f.s->replace_masters(list);
    list[0].name = QStringLiteral("Иванов П. С.");
    f.s->replace_masters(list);
    const auto settings_before = f.rows();
    SettingsDialog& d = f.open();
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    f.f_name()->setText(QStringLiteral("Автосервис на Лесной"));
    f.tabs()->setCurrentIndex(4);
    QTableWidget* t = f.masters_table();
    // Finds a button by its caption. The cast on the last return keeps both returns of one type,
    // without which the lambda's return type could not be deduced.
    const auto button = [&d](const char* text) {
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(text)) return b;
        return static_cast<QPushButton*>(nullptr);
    };
    QTest::mouseClick(button("+ МАСТЕР"), Qt::LeftButton);
    ASSERT_EQ(t->rowCount(), 3);
    // The button adds the row and opens its name cell at once, so the focus must now be on an
    // editor inside the table.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && t->isAncestorOf(editor));
    // Cyrillic letters have no ASCII key code, so each one is sent as an unknown key that carries
    // its text.
    for (const QChar ch : QStringLiteral("Иванов Пётр Сергеевич"))
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    auto* rate = static_cast<QLineEdit*>(t->cellWidget(2, 2));
    rate->setText(QStringLiteral("25"));

    // Saving from another tab lets the check of the current tab below prove that the refusal moved
    // there.
    f.tabs()->setCurrentIndex(0);
    QTest::mouseClick(button("СОХРАНИТЬ НАСТРОЙКИ"), Qt::LeftButton);
    ASSERT_EQ(f.asker.warnings.size(), 1);
    EXPECT_EQ(f.asker.warnings[0], QStringLiteral("Мастера|Имя «Иванов Пётр Сергеевич» прежде носил мастер «Иванов П. "
                                                  "С.»: его прежние наряды под этим именем оплачиваются по его "
                                                  "ставке. Дайте мастеру другое имя."));
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.isVisible());
    // Nothing written, nothing typed lost, and the row to rename in front.
    EXPECT_EQ(f.rows(), settings_before);
    EXPECT_EQ(f.s->masters(true).size(), 2u);
    EXPECT_EQ(f.tabs()->currentIndex(), 4);
    EXPECT_EQ(t->currentRow(), 2);
    // The new row stays last, where it was added: rows are not sorted again while the dialog is
    // open, so row 2 remains the one at fault.
    EXPECT_EQ(column(t, 0), (QStringList{"Иванов П. С.", "Петров", "Иванов Пётр Сергеевич"}));
    EXPECT_EQ(rate->text(), QStringLiteral("25"));
    EXPECT_EQ(f.f_name()->text(), QStringLiteral("Автосервис на Лесной"));

    // Not working, he would still take over the pay of the closed work done under that name.
    t->item(2, 3)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(button("СОХРАНИТЬ НАСТРОЙКИ"), Qt::LeftButton);
    ASSERT_EQ(f.asker.warnings.size(), 2);
    EXPECT_EQ(f.asker.warnings[1], f.asker.warnings[0]);
    EXPECT_EQ(f.s->masters(true).size(), 2u);
    // Back at work, so that the next refusal is about two working mechanics and not about a former
    // name.
    t->item(2, 3)->setCheckState(Qt::Checked);

    // The present name of another working mechanic is refused the same way.
    t->item(2, 0)->setText(QStringLiteral("Петров"));
    QTest::mouseClick(button("СОХРАНИТЬ НАСТРОЙКИ"), Qt::LeftButton);
    ASSERT_EQ(f.asker.warnings.size(), 3);
    EXPECT_TRUE(f.asker.warnings[2].contains(QStringLiteral("Двух работающих мастеров зовут «Петров»")));
    EXPECT_EQ(f.s->masters(true).size(), 2u);

    t->item(2, 0)->setText(QStringLiteral("Иванов Андрей"));
    QTest::mouseClick(button("СОХРАНИТЬ НАСТРОЙКИ"), Qt::LeftButton);
    // Still three: the save with a free name went through without a further warning.
    EXPECT_EQ(f.asker.warnings.size(), 3);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(f.s->master_names(), (QStringList{"Иванов Андрей", "Иванов П. С.", "Петров"}));
    EXPECT_EQ(f.s->settings().at(QStringLiteral("org_name")).to_string(), QStringLiteral("Автосервис на Лесной"));
}

TEST(SettingsDialog, ThePayComboAndRateBoxFillTheirCells) {
    AppLook look;
    Fixture f;
    std::vector<Master> list(1);
    list[0].name = QStringLiteral("Петров");
    f.s->replace_masters(list);
    SettingsDialog& d = f.open();
    d.show();
    // The page has to be in front and the events run, since the cells of a hidden page may not
    // have their final size yet.
    f.tabs()->setCurrentWidget(f.masters_table()->parentWidget());
    QApplication::processEvents();
    QTableWidget* t = f.masters_table();
    // Both rectangles are in the coordinates of the table's viewport, the parent of the cell
    // widgets, so they can be compared directly.
    for (int c : {1, 2})
        EXPECT_EQ(t->cellWidget(0, c)->geometry(), t->visualRect(t->model()->index(0, c))) << c;
}

// 500 ₽ an hour switched to a percentage once became 100 % in silence: a switch of the way of
// paying clears the rate and asks for it, and a save with the rate left at 0 asks first.
TEST(SettingsDialog, SwitchingThePayTypeClearsTheRateAndAsksForIt) {
    Fixture f;
    std::vector<Master> list(2);
    list[0].name = QStringLiteral("Петров");
    list[0].pay_mode = PAY_HOUR;
    list[0].pay_value = as_decimal("500");
    list[1].name = QStringLiteral("Сидоров");
    // No mode is set here, which means a percentage; the value is far above 100 and is shown cut
    // to 100.
    list[1].pay_value = as_decimal("99999");
    f.s->replace_masters(list);
    f.open();
    f.d->show();
    f.d->activateWindow();
    // The focus checks below need the window to be active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.d.get()));
    f.tabs()->setCurrentIndex(4);
    QTableWidget* t = f.masters_table();
    auto* mode = static_cast<QComboBox*>(t->cellWidget(0, 1));
    auto* value = static_cast<QLineEdit*>(t->cellWidget(0, 2));
    EXPECT_EQ(value->text(), QStringLiteral("500"));
    EXPECT_EQ(static_cast<QLineEdit*>(t->cellWidget(1, 2))->text(), QStringLiteral("100"));  // a percentage is at most all
    mode->setCurrentIndex(0);  // to "% от суммы работ"
    EXPECT_EQ(value->text(), QStringLiteral("0"));
    EXPECT_TRUE(value->toolTip().contains(QStringLiteral("впишите ставку")));
    // The rate box takes the focus straight from the switch, so typing goes on there without a
    // click.
    EXPECT_EQ(QApplication::focusWidget(), value);

    // The answer to the coming question: no, do not save with a rate of 0.
    f.asker.answers = {false};
    f.tabs()->setCurrentIndex(0);
    f.save();
    ASSERT_EQ(f.asker.questions.size(), 1);
    EXPECT_EQ(f.asker.questions[0], QStringLiteral("Ставка мастера|Способ оплаты сменился, а ставка не вписана:\n"
                                                   "• Петров\n\nСохранить со ставкой 0?"));
    EXPECT_NE(f.d->result(), QDialog::Accepted);
    // The old rate is still stored: declining the question stops the save before it writes.
    EXPECT_EQ(f.s->master_by_name().at("Петров").pay_value, as_decimal("500"));
    EXPECT_EQ(f.tabs()->currentIndex(), 4);  // back where the rate is to be typed
    EXPECT_EQ(QApplication::focusWidget(), value);

    value->setText(QStringLiteral("35"));
    f.save();
    // The count stays at one: once a rate has been typed after the switch, the save has nothing to
    // ask.
    EXPECT_EQ(f.asker.questions.size(), 1);
    const Master petrov = f.s->master_by_name().at("Петров");
    EXPECT_EQ(petrov.pay_mode, PAY_PERCENT);
    EXPECT_EQ(petrov.pay_value, as_decimal("35"));
}

// «150» typed into a percentage once saved 15 %, «1250,55» roubles an hour 1250,5, and «-3» typed
// after a double-click 40,3 %: a rate keeps every digit typed up to kopecks or hundredths, or the
// save refuses it in words and keeps it on the screen.
TEST(SettingsDialog, AMechanicsRateKeepsWhatIsTypedOrIsRefusedInWords) {
    // Each case sets exactly one of the last two members, and the loop picks its checks by whether
    // a refusal is given.
    struct Case {
        bool per_hour;
        const char* typed;
        const char* stored;   // what is saved, or none
        const char* refusal;  // why it is not
    };
    // The limits are tried from just outside: 100 000,01 is one kopeck over and 12,755 has one
    // digit too many. Spaces between thousands and a rouble sign are accepted, so "1 500 ₽" is
    // stored as 1500.
    const Case cases[] = {
        {false, "150", nullptr, "процент от суммы работ — от 0 до 100."},
        {false, "-3", nullptr, "ставка не бывает отрицательной."},
        {false, "12,755", nullptr, "процент пишется не точнее сотых, например 12,75."},
        {true, "1250,555", nullptr, "рубли пишутся не точнее копеек, например 1250,50."},
        {true, "100 000,01", nullptr, "рублей за нормочас — от 0 до 100 000."},
        {true, "много", nullptr, "впишите число, например 40 или 1250,50."},
        {false, "100", "100", nullptr},
        {false, "12,75", "12.75", nullptr},
        {true, "1250,55", "1250.55", nullptr},
        {true, "1 500 ₽", "1500", nullptr},
    };
    for (const Case& c : cases) {
        // Names the typed text in a failure message, since all cases run through the same lines.
        SCOPED_TRACE(c.typed);
        Fixture f;
        std::vector<Master> list(1);
        list[0].name = QStringLiteral("Петров");
        list[0].pay_mode = c.per_hour ? PAY_HOUR : PAY_PERCENT;
        // A starting rate that none of the cases would store, so finding 40 afterwards means that
        // nothing was written.
        list[0].pay_value = as_decimal("40");
        f.s->replace_masters(list);
        SettingsDialog& d = f.open();
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        f.tabs()->setCurrentWidget(f.masters_table()->parentWidget());
        auto* rate = static_cast<QLineEdit*>(f.masters_table()->cellWidget(0, 2));
        ASSERT_EQ(rate->text(), QStringLiteral("40"));
        const QPoint on_text(rate->width() - 10, rate->height() / 2);
        // The double-click has to select the old 40 so that typing replaces it. If it only set the
        // cursor, the new characters would mix with the 40, and the check of the text after typing
        // would stop the test.
        QTest::mouseDClick(rate, Qt::LeftButton, {}, on_text);
        QTest::mouseRelease(rate, Qt::LeftButton, {}, on_text);  // Qt Test leaves the button held
        for (const QChar ch : QString::fromUtf8(c.typed))
            QTest::sendKeyEvent(QTest::Click, rate, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        ASSERT_EQ(rate->text(), QString::fromUtf8(c.typed));
        f.save();
        const Master saved = f.s->master_by_name().at(QStringLiteral("Петров"));
        if (c.refusal) {
            ASSERT_EQ(f.asker.warnings.size(), 1u);
            EXPECT_EQ(f.asker.warnings[0], QStringLiteral("Ставка мастера|Ставка «%1» мастера «Петров» не принята: %2")
                                               .arg(QString::fromUtf8(c.typed), QString::fromUtf8(c.refusal)));
            EXPECT_NE(d.result(), QDialog::Accepted);
            EXPECT_EQ(saved.pay_value, as_decimal("40"));
            EXPECT_EQ(rate->text(), QString::fromUtf8(c.typed));
            EXPECT_EQ(QApplication::focusWidget(), rate);
        } else {
            EXPECT_TRUE(f.asker.warnings.isEmpty());
            EXPECT_EQ(d.result(), QDialog::Accepted);
            // Compared as text, not as a number, so that a lost digit or an added zero would show.
            EXPECT_EQ(saved.pay_value.to_string(), QString::fromUtf8(c.stored));
        }
    }
}

TEST(SettingsDialog, ReadyConditionTextsAskBeforeReplacingAnother) {
    Fixture f;
    f.open();
    ASSERT_EQ(f.f_agree()->toPlainText(), EXTENDED_AGREEMENT);
    f.agreement_template(QStringLiteral("extended"));
    // Choosing the text that is already there changes nothing, so there is nothing to ask.
    EXPECT_TRUE(f.asker.questions.isEmpty());
    // With no answer queued the asker declines, and the text must stay.
    f.agreement_template(QStringLiteral("short"));  // No
    EXPECT_EQ(f.asker.questions.size(), 1);
    EXPECT_EQ(f.f_agree()->toPlainText(), EXTENDED_AGREEMENT);
    f.asker.answers = {true};
    f.agreement_template(QStringLiteral("short"));
    EXPECT_EQ(f.f_agree()->toPlainText(), SHORT_AGREEMENT);
    // Text of blanks only counts as empty: it is replaced without a question, and the count below
    // stays at two.
    f.f_agree()->setPlainText(QStringLiteral("  \n "));
    f.agreement_template(QStringLiteral("extended"));
    EXPECT_EQ(f.asker.questions.size(), 2);
    EXPECT_EQ(f.f_agree()->toPlainText(), EXTENDED_AGREEMENT);
}

TEST(SettingsDialog, LogoChosenShownScaledAndResetToTheShippedOne) {
    Fixture f;
    // The file does not exist. The dialog keeps the path as it was stored and only the preview
    // falls back, so opening and saving would not lose the setting.
    const QString missing = f.dir.filePath("нет.png");
    Settings v;
    v[QStringLiteral("logo_path")] = Json(missing);
    f.s->save_settings(v);
    f.open();
    EXPECT_EQ(f.logo_file(), missing);
    EXPECT_FALSE(f.logo_preview()->pixmap().isNull());  // the shipped logo

    const QString wide = f.dir.filePath("wide.png");
    // Three times as wide as high, to show that scaling keeps the proportions: at a width of 74
    // the height comes to about 25, below the 30 checked.
    QImage img(300, 100, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(wide));
    f.pick_logo();  // cancelled
    EXPECT_EQ(f.logo_file(), missing);
    // The paths the file chooser is to return; with none set, as in the call before, it counts as
    // cancelled.
    f.files = {wide};
    f.pick_logo();
    EXPECT_EQ(f.logo_file(), wide);
    EXPECT_EQ(f.logo_preview()->pixmap().width(), 74);
    EXPECT_LT(f.logo_preview()->pixmap().height(), 30);
    f.set_logo(QString());
    EXPECT_EQ(f.logo_file(), QString());
    f.save();
    EXPECT_EQ(f.s->settings().at("logo_path").to_string(), QString());
}

// The three writes are one transaction: a failure in the last stores nothing and keeps the dialog open.
TEST(SettingsDialog, AFailedSaveStoresNothingAndStaysOpen) {
    Fixture f;
    // Makes the insertion of a mechanic fail, which is the last of the writes. In SQLite,
    // RAISE(ABORT) undoes only the failing statement and leaves the transaction open, so the
    // earlier writes disappear only if the save rolls back.
    raw(*f.s).exec_script("CREATE TRIGGER no_new_masters BEFORE INSERT ON masters BEGIN SELECT RAISE(ABORT, 'занято'); END;");
    const auto before = f.rows();
    const auto catalogue = f.s->catalog().size();
    f.open();
    f.f_name()->setText(QStringLiteral("Новое имя"));
    f.remove_catalog_row();
    // With a row made current the removal is sure to take one, so the rollback has a catalogue
    // change to undo.
    f.catalog_table()->setCurrentCell(0, 0);
    f.remove_catalog_row();
    // A new mechanic is needed for the save to run an INSERT and so set off the trigger.
    Master m;
    m.name = QStringLiteral("Новый");
    f.add_master_row(m);
    // The database error passes out of the save to its caller; it is not turned into a warning
    // here.
    EXPECT_THROW(f.save(), DbError);
    EXPECT_NE(f.d->result(), QDialog::Accepted);
    EXPECT_EQ(f.rows(), before);
    EXPECT_EQ(f.s->catalog().size(), catalogue);
    EXPECT_EQ(f.f_name()->text(), QStringLiteral("Новое имя"));
    // A transaction left open would hold the half-done writes and get in the way of the next save.
    EXPECT_FALSE(raw(*f.s).in_transaction());
}

// Once such a value was stored, this dialog (and so backups and restore) and the catalogue
// picker failed with "Overflow" at every opening. Typed, it is refused and the cell keeps its
// value; already stored, it reads as 0 and its row can be mended.
// -1 norm hours once made lines that lowered the order's sum, 1e9 a line of billions.
TEST(SettingsDialog, CatalogueHoursRunFromZeroToAThousand) {
    Fixture f;
    f.s->replace_catalog({{QStringLiteral("Двигатель"), QStringLiteral("Замена масла"), as_decimal("1.5")}});
    // One value on each side of the allowed range, inserted by SQL as rows that are already
    // stored. Their group sorts after the first, so they become rows 1 and 2.
    for (const char* h : {"-1", "1001"})
        raw(*f.s).exec("INSERT INTO catalog (category, name, hours) VALUES ('Старое', ?, ?)",
                  QStringLiteral("Работа ") + QString::fromLatin1(h), QString::fromLatin1(h));
    raw(*f.s).commit();
    f.open();
    QTableWidget* t = f.catalog_table();
    ASSERT_EQ(t->rowCount(), 3);
    EXPECT_EQ(t->item(1, 2)->text(), QStringLiteral("0"));  // stored outside: read as 0
    EXPECT_EQ(t->item(2, 2)->text(), QStringLiteral("0"));
    // The second member is only the telling part of the message. 1e9 is understood as a number and
    // refused for its size, while «полтора» is not read as a number at all.
    const std::pair<const char*, const char*> refused[] = {
        {"-1", "не может быть отрицательным"}, {"-0,5", "не может быть отрицательным"},
        {"1e9", "от 0 до 1000"}, {"1000,5", "от 0 до 1000"}, {"полтора", "впишите обычное число"}};
    for (const auto& [typed, reason] : refused) {
        t->item(0, 2)->setText(QString::fromUtf8(typed));
        // The warning arrives through the event loop after the cell has been set back, so the
        // queue is run before the asker is read.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(t->item(0, 2)->text(), QStringLiteral("1,5")) << typed;
        ASSERT_FALSE(f.asker.warnings.isEmpty());
        EXPECT_TRUE(f.asker.warnings.last().contains(QString::fromUtf8(reason))) << f.asker.warnings.last().toStdString();
    }
    EXPECT_EQ(f.asker.warnings.size(), 5);
    // The upper limit itself is allowed.
    t->item(0, 2)->setText(QStringLiteral("1000"));
    EXPECT_EQ(t->item(0, 2)->text(), QStringLiteral("1000"));
    f.save();
    // Read by SQL to see the stored text itself, without the reading that turns bad hours into 0.
    Statement st = raw(*f.s).prepare("SELECT name, hours FROM catalog ORDER BY name");
    QStringList kept;
    while (st.step()) kept << st.text(0) + QLatin1Char('=') + st.text(1);
    // A save writes the whole table back, so the two bad rows now hold the 0 they were shown with.
    EXPECT_EQ(kept, (QStringList{"Замена масла=1000", "Работа -1=0", "Работа 1001=0"}));
}

TEST(SettingsDialog, HoursNoPriceCanBeMadeOfAreRefusedAndStoredOnesReadAsZero) {
    Fixture f;
    // The refusal's box comes once the cell's editor has closed.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    f.s->replace_catalog({{QStringLiteral("Двигатель"), QStringLiteral("Замена масла"), as_decimal("1.5")}});
    // Texts that a decimal reader may accept but no price can be worked out from: a huge exponent,
    // an infinity, a NaN and a number of 27 digits.
    const char* stored[] = {"1E+999999999", "Infinity", "sNaN", "123456789012345678901234567"};
    for (const char* h : stored)
        raw(*f.s).exec("INSERT INTO catalog (category, name, hours) VALUES ('Сломанное', ?, ?)",
                  QStringLiteral("Работа ") + QString::fromLatin1(h), QString::fromLatin1(h));
    raw(*f.s).exec("INSERT OR REPLACE INTO settings VALUES ('hour_rate', '\"1e999999999\"')");
    raw(*f.s).exec("INSERT OR REPLACE INTO settings VALUES ('default_markup', '\"sNaN\"')");
    raw(*f.s).commit();

    f.open();
    QTableWidget* t = f.catalog_table();
    ASSERT_EQ(t->rowCount(), 5);
    // A rate and a markup no price can be made of read as their defaults.
    EXPECT_EQ(f.hour_rate()->value(), 1500);
    EXPECT_EQ(f.f_markup()->value(), 30);
    f.hour_rate()->setValue(1500);
    // The hours read as 0 and so does the price, yet the cell stays editable: otherwise such a row
    // could not be mended.
    for (int r = 1; r < 5; ++r) {  // the broken ones, after the sound one by their group
        EXPECT_EQ(t->item(r, 2)->text(), QStringLiteral("0")) << r;
        EXPECT_EQ(t->item(r, 3)->text(), QStringLiteral("0")) << r;
        EXPECT_TRUE(t->item(r, 2)->flags() & Qt::ItemIsEditable);
    }

    // Typed into the cell's own editor, as the user does.
    f.d->show();
    t->setCurrentCell(0, 2);
    t->editItem(t->item(0, 2));
    // editItem() puts the cell's editor under the viewport; finding none would mean that the cell
    // did not open for typing.
    auto* editor = t->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    // Selected so that the typed text replaces the 1,5 instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("1e999999999"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(t->item(0, 2)->text(), QStringLiteral("1,5"));
    EXPECT_EQ(t->item(0, 3)->text(), QStringLiteral("2\u00a0250"));
    ASSERT_EQ(f.asker.warnings.size(), 1);
    EXPECT_EQ(f.asker.warnings[0], QStringLiteral("Справочник работ|Нормочасы «1e999999999» не приняты: впишите "
                                                  "число от 0 до 1000, например 1,5. В строке осталось прежнее "
                                                  "значение."));
    // The last one is tiny, not large: it lies between 0 and 1000 but is refused all the same.
    // With the value typed above, these seven make the eight warnings counted below.
    for (const char* typed : {"Infinity", "-inf", "sNaN", "NaN", "123456789012345678901234567", "1e15", "1e-9999999"}) {
        t->item(0, 2)->setText(QString::fromLatin1(typed));
        settle();
        EXPECT_EQ(t->item(0, 2)->text(), QStringLiteral("1,5")) << typed;
    }
    EXPECT_EQ(f.asker.warnings.size(), 8);
    t->item(0, 2)->setText(QStringLiteral("1000"));  // the largest that is taken
    EXPECT_EQ(t->item(0, 2)->text(), QStringLiteral("1000"));
    t->item(0, 2)->setText(QStringLiteral("2"));
    // Within the group the rows are sorted by name, so row 2 is the one named after 1E+999999999;
    // it is saved with 0.7 while the other three are saved with 0.
    t->item(2, 2)->setText(QStringLiteral("0,7"));  // a stored broken row mended

    f.save();
    ASSERT_EQ(f.d->result(), QDialog::Accepted);
    Statement st = raw(*f.s).prepare("SELECT name, hours FROM catalog ORDER BY name");
    QStringList kept;
    while (st.step()) kept << st.text(0) + QLatin1Char('=') + st.text(1);
    EXPECT_EQ(kept, (QStringList{"Замена масла=2", "Работа 123456789012345678901234567=0",
                                 "Работа 1E+999999999=0.7", "Работа Infinity=0", "Работа sNaN=0"}));
    // The unreadable rate and markup are overwritten too: the save stores the defaults the fields
    // were showing.
    EXPECT_EQ(f.rows().at("hour_rate"), QStringLiteral("\"1500.0\""));
    EXPECT_EQ(f.rows().at("default_markup"), QStringLiteral("\"30.0\""));
}
