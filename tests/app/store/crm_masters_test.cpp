/*
 * Checks that a mechanic keeps his identity and his pay when he is renamed. The usual path is to
 * edit a list of mechanics, hand it to replace_masters, and read back the names or the pay in the
 * monthly reports. A stored row is recognised by the id that replace_masters wrote into the list
 * passed to it, so a changed name on a row with an id is a rename, while a row without one is a
 * new mechanic. master_name_clash tells beforehand whether a list would be refused, and the save
 * must refuse it with the same text.
 */
#include <gtest/gtest.h>

#include "app/base/errors.h"
#include "app/model/models.h"
#include "app/reports/reports.h"
#include "app/store/storage.h"
#include "support/old_database.h"
#include "support/storage_probe.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <functional>
#include <memory>

using namespace malvek;

namespace {

// Leaves the pay mode at the model's default, which the 40 % case further down shows to be a
// percentage of the work.
Master mechanic(const char* name, const char* value = "10", bool active = true) {
    Master m;
    m.name = QString::fromUtf8(name);
    m.pay_value = as_decimal(value);
    m.active = active;
    return m;
}

// Marks those not working with " (нет)", so a single comparison covers the names, their order and
// the active flag.
QStringList names(const std::vector<Master>& list) {
    QStringList out;
    for (const Master& m : list) out << m.name + (m.active ? QString() : QStringLiteral(" (нет)"));
    return out;
}

class MasterNames : public ::testing::Test {
protected:
    // The directory comes before the store so that the store closes its file first. The store is
    // held by pointer because some tests close it and open the same file again.
    QTemporaryDir dir;
    std::unique_ptr<Storage> store;
    std::vector<Master> team;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<Storage>(dir.filePath(QStringLiteral("data.db")));
    }
    // Ivanov renamed once, Petrov working, Sidorov gone: the staff every case starts from.
    void staff() {
        team = {mechanic("Иванов Пётр Сергеевич"), mechanic("Петров"), mechanic("Сидоров", "10", false)};
        store->replace_masters(team);
        // The rename needs a save of its own: only after the first one is there a stored name to
        // give up. From here on the full name is a former one and "Иванов П. С." the present one.
        team[0].name = QStringLiteral("Иванов П. С.");
        store->replace_masters(team);
    }
};

}  // namespace

TEST_F(MasterNames, ARenamedMechanicIsFoundByEveryNameHeBore) {
    staff();
    // The blanks around the name are trimmed on saving; the lookups below use the bare name.
    team[0].name = QStringLiteral(" Иванов П. ");
    team[0].pay_value = as_decimal("12");
    store->replace_masters(team);
    // Maps present and former names alike to the mechanic as he is now, so all three names lead to
    // one id and to the new rate of 12.
    const std::map<QString, Master> by_any = store->master_by_any_name();
    for (const char* name : {"Иванов Пётр Сергеевич", "Иванов П. С.", "Иванов П."}) {
        ASSERT_TRUE(by_any.count(QString::fromUtf8(name))) << name;
        const Master& m = by_any.at(QString::fromUtf8(name));
        EXPECT_EQ(m.id, team[0].id) << name;
        EXPECT_EQ(m.name, QStringLiteral("Иванов П."));
        EXPECT_EQ(m.pay_value, as_decimal("12"));  // the rule he has now
    }
    // The list itself shows his one present name; a name taken back is no former one any more.
    EXPECT_EQ(names(store->masters(true)), (QStringList{"Иванов П.", "Петров", "Сидоров (нет)"}));
    // This map has present names only: three mechanics, three entries, although one of them has
    // borne three names.
    EXPECT_EQ(store->master_by_name().size(), 3u);
    team[0].name = QStringLiteral("Иванов П. С.");
    store->replace_masters(team);
    // Read straight from the table. Taking back "Иванов П. С." removes it from the former names
    // and puts the name just given up, "Иванов П.", there instead.
    Statement st = raw(*store).prepare("SELECT name FROM master_former_names ORDER BY name");
    QStringList former;
    while (st.step()) former << st.text(0);
    EXPECT_EQ(former, (QStringList{"Иванов П.", "Иванов Пётр Сергеевич"}));

    // Gone from the list, he is still found by them all.
    std::vector<Master> without(team.begin() + 1, team.end());
    // Leaving a mechanic out of the list does not delete him: he stays stored with the same id, no
    // longer active.
    store->replace_masters(without);
    EXPECT_FALSE(store->master_by_any_name().at(QStringLiteral("Иванов Пётр Сергеевич")).active);
    EXPECT_EQ(store->master_by_any_name().at(QStringLiteral("Иванов Пётр Сергеевич")).id, team[0].id);
}

TEST_F(MasterNames, TwoWorkingMechanicsNeverShareANameNowOrBefore) {
    // One edit to the staff list and its expected outcome. The edit gets a copy in which row 0 is
    // the renamed Иванов, row 1 Петров and row 2 Сидоров, who does not work.
    struct Case {
        const char* what;
        std::function<void(std::vector<Master>&)> edit;
        const char* refusal;  // none when the list is stored
    };
    // Two rules are at work. A present name may be shared as long as no more than one of its
    // bearers works; a former name may be taken by nobody but the mechanic who gave it up. Names
    // are compared with their case, so "петров" does not clash with "Петров".
    const std::vector<Case> cases = {
        {"a new one under a working one's name",
         [](auto& l) { l.push_back(mechanic("Петров")); },
         "Двух работающих мастеров зовут «Петров». Дайте одному из них другое имя или снимите у него галочку "
         "«Работает»."},
        {"a rename to a working one's name", [](auto& l) { l[1].name = QStringLiteral(" Иванов П. С. "); },
         "Двух работающих мастеров зовут «Иванов П. С.». Дайте одному из них другое имя или снимите у него "
         "галочку «Работает»."},
        {"a new one under a working one's former name",
         [](auto& l) { l.push_back(mechanic("Иванов Пётр Сергеевич")); },
         "Имя «Иванов Пётр Сергеевич» прежде носил мастер «Иванов П. С.»: его прежние наряды под этим именем "
         "оплачиваются по его ставке. Дайте мастеру другое имя."},
        {"a rename to a working one's former name",
         [](auto& l) { l[1].name = QStringLiteral("Иванов Пётр Сергеевич"); },
         "Имя «Иванов Пётр Сергеевич» прежде носил мастер «Иванов П. С.»: его прежние наряды под этим именем "
         "оплачиваются по его ставке. Дайте мастеру другое имя."},
        {"names swapped",
         [](auto& l) {
             // Row 0 gives up "Иванов П. С." in the same save in which row 1 takes it, and it
             // already counts as a former name. The refusal calls its owner "Петров", the name he
             // would have after the save.
             l[0].name = QStringLiteral("Петров");
             l[1].name = QStringLiteral("Иванов П. С.");
         },
         "Имя «Иванов П. С.» прежде носил мастер «Петров»: его прежние наряды под этим именем оплачиваются по его "
         "ставке. Дайте мастеру другое имя."},
        {"one gone back to work under a working one's name",
         [](auto& l) {
             // Both changes are needed for this refusal: a mechanic who does not work may bear a
             // working one's present name.
             l[2].active = true;
             l[2].name = QStringLiteral("Петров");
         },
         "Двух работающих мастеров зовут «Петров». Дайте одному из них другое имя или снимите у него галочку "
         "«Работает»."},
        // A former name is its mechanic's, whether the one given it works or not, and whether its
        // mechanic still works.
        {"a new one not working under a working one's former name",
         [](auto& l) { l.push_back(mechanic("Иванов Пётр Сергеевич", "10", false)); },
         "Имя «Иванов Пётр Сергеевич» прежде носил мастер «Иванов П. С.»: его прежние наряды под этим именем "
         "оплачиваются по его ставке. Дайте мастеру другое имя."},
        {"one gone renamed to a working one's former name",
         [](auto& l) { l[2].name = QStringLiteral("Иванов Пётр Сергеевич"); },
         "Имя «Иванов Пётр Сергеевич» прежде носил мастер «Иванов П. С.»: его прежние наряды под этим именем "
         "оплачиваются по его ставке. Дайте мастеру другое имя."},
        {"a former name taken by the one gone from the list",
         [](auto& l) {
             // Dropping the row does not release his former names, as he stays stored. The list
             // has three rows again, so the id check at the end of the loop does not apply to this
             // case.
             l.erase(l.begin());
             l.push_back(mechanic("Иванов Пётр Сергеевич"));
         },
         "Имя «Иванов Пётр Сергеевич» прежде носил мастер «Иванов П. С.»: его прежние наряды под этим именем "
         "оплачиваются по его ставке. Дайте мастеру другое имя."},
        {"a new one under the name of one gone", [](auto& l) { l.push_back(mechanic("Сидоров")); }, nullptr},
        {"a new one not working under a working one's name", [](auto& l) { l.push_back(mechanic("Петров", "5", false)); },
         nullptr},
        {"the renamed one back under his old name",
         [](auto& l) { l[0].name = QStringLiteral("Иванов Пётр Сергеевич"); }, nullptr},
        {"names differing in case", [](auto& l) { l.push_back(mechanic("петров")); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir own;
        // Each case gets a database of its own, so a list stored by one case cannot decide the
        // outcome of the next.
        store = std::make_unique<Storage>(own.filePath(QStringLiteral("data.db")));
        staff();
        const QStringList before = names(store->masters(true));
        // A copy, so that team still gives the number of rows before the edit.
        std::vector<Master> list = team;
        c.edit(list);
        const auto clash = store->master_name_clash(list);
        if (!c.refusal) {
            EXPECT_FALSE(clash) << (clash ? clash->text.toStdString() : std::string());
            // A list reported as free of clashes must really save; the question and the save have
            // to agree both ways.
            EXPECT_NO_THROW(store->replace_masters(list));
            continue;
        }
        ASSERT_TRUE(clash);
        EXPECT_EQ(clash->text, QString::fromUtf8(c.refusal));
        try {
            // Returning at all is a failure here. The exception must carry the very text that
            // master_name_clash gave.
            store->replace_masters(list);
            ADD_FAILURE() << "stored";
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), clash->text);
        }
        EXPECT_EQ(names(store->masters(true)), before);  // nothing of the list was written
        if (list.size() > team.size()) {
            // The appended row must still be without an id: one left behind by the refused save
            // would point to a mechanic who was never stored.
            EXPECT_FALSE(list.back().id);
        }
    }
}

TEST_F(MasterNames, TheRowOfAClashIsTheOneToRename) {
    staff();
    std::vector<Master> list = team;
    list.push_back(mechanic("Новиков"));
    list.push_back(mechanic("Новиков"));
    // Rows count from 0: the staff fill 0 to 2, so the two new ones are 3 and 4.
    EXPECT_EQ(store->master_name_clash(list)->row, 4u);  // the later of two rows of one name
    list = team;
    list.push_back(mechanic("Иванов Пётр Сергеевич"));
    EXPECT_EQ(store->master_name_clash(list)->row, 3u);  // the one taking another's former name
}

// A file of an earlier version has mechanics but no former names: it opens, a rename is kept and
// his closed work is still paid.
TEST_F(MasterNames, AnOlderFileKeepsThePayOfARenamedMechanic) {
    const QString path = dir.filePath(QStringLiteral("old.db"));
    // The extra SQL creates the table of mechanics and no table of former names, so the store has
    // to provide that one before the rename below can be recorded.
    ASSERT_TRUE(test_support::make_old_database(
        path,
        "CREATE TABLE masters (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
        "pay_mode TEXT NOT NULL DEFAULT 'percent', pay_value TEXT NOT NULL DEFAULT '0', active INTEGER NOT NULL "
        "DEFAULT 1);"
        "INSERT INTO masters (name, pay_mode, pay_value) VALUES ('Иванов Пётр Сергеевич', 'percent', '10');"));
    store = std::make_unique<Storage>(path);
    Order o;
    o.number = 3;
    WorkLine w;
    w.name = QStringLiteral("Замена ремня ГРМ");
    w.master = QStringLiteral("Иванов Пётр Сергеевич");
    w.hours = as_decimal("2");
    w.price = as_decimal("3000");
    // With a manual price the 3000 is the price of the whole line and is not multiplied by the 2
    // hours; 10 % of it gives the 300.00 expected below.
    w.price_manual = true;
    o.works = {w};
    ASSERT_TRUE(store->close_order(o, QStringLiteral("10.03.2025")).empty());

    std::vector<Master> list = store->masters(true);
    ASSERT_EQ(list.size(), 1u);
    list[0].name = QStringLiteral("Иванов П. С.");
    store->replace_masters(list);
    // Closes the file before it is opened again, so that what follows is read from disk and not
    // from anything the first store held in memory.
    store.reset();
    store = std::make_unique<Storage>(path);
    EXPECT_EQ(store->master_names(), QStringList{QStringLiteral("Иванов П. С.")});
    const OutputReport r = workshop_output(*store, QDate(2025, 3, 1), QDate(2025, 3, 31));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].master, QStringLiteral("Иванов П. С."));  // his work, under the name he bears now
    EXPECT_EQ(r.rows[0].pay_text, QStringLiteral("10 % от работ"));
    EXPECT_EQ(r.pay.to_string(), QStringLiteral("300.00"));
    // The sales report works out the mechanics' pay as well and must come to the same sum as the
    // workshop report.
    EXPECT_EQ(sales(*store, QDate(2025, 3, 1), QDate(2025, 3, 31)).total.master_pay.to_string(),
              QStringLiteral("300.00"));
}

// After a rename, a second mechanic of the former name (not working, at 10 %) once took over the
// closed work's pay: 650,26 at 40 % became 162,56. The name stays the first one's, in the reports
// too where a file of an earlier version already gave it to another.
TEST_F(MasterNames, AFormerNameIsPaidByItsMechanicWhoeverBearsItNow) {
    team = {mechanic("Иванов Пётр Сергеевич", "40")};
    store->replace_masters(team);
    Order o;
    WorkLine w;
    w.name = QStringLiteral("Ремонт подвески");
    w.master = QStringLiteral("Иванов Пётр Сергеевич");
    w.hours = as_decimal("1");
    // 40 % of 1625.65 is exactly 650.26, so no rounding enters the expected sum.
    w.price = as_decimal("1625.65");
    w.price_manual = true;
    o.works = {w};
    o.client = QStringLiteral("Клиент");
    o.date = QStringLiteral("10.03.2025");
    ASSERT_TRUE(store->close_order(o, QStringLiteral("10.03.2025")).empty());
    team[0].name = QStringLiteral("Иванов П. С.");
    store->replace_masters(team);
    // Looks at the store member anew on each call, so it still works after the store has been
    // closed and reopened.
    const auto paid = [&] {
        return workshop_output(*store, QDate(2025, 3, 1), QDate(2025, 3, 31)).pay.to_string();
    };
    // The baseline: the work is stored under the old name, and after the rename it is still paid
    // at 40 %.
    ASSERT_EQ(paid(), QStringLiteral("650.26"));

    std::vector<Master> list = team;
    list.push_back(mechanic("Иванов Пётр Сергеевич", "10", false));
    EXPECT_THROW(store->replace_masters(list), UserError);
    EXPECT_EQ(paid(), QStringLiteral("650.26"));

    // As an earlier version left it: the second one stored under that name.
    const QString path = store->path;
    // The path was copied beforehand because the store is gone after this. Closing it also keeps
    // the insert below from running beside an open store.
    store.reset();
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // Written through SQLite directly, since replace_masters refuses such a row, as shown above.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO masters (name, pay_mode, pay_value, active) VALUES "
                               "('Иванов Пётр Сергеевич', 'percent', '10', 0)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    store = std::make_unique<Storage>(path);
    // The name on the closed work now fits two mechanics: one bears it, the other gave it up. The
    // one who gave it up is paid, at 40 %.
    EXPECT_EQ(paid(), QStringLiteral("650.26"));
    const OutputReport r = workshop_output(*store, QDate(2025, 3, 1), QDate(2025, 3, 31));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].pay_text, QStringLiteral("40 % от работ"));
    // The list as stored still saves: the one left as he is troubles nobody's pay.
    list = store->masters(true);
    // Row 0 is the renamed mechanic, row 1 the one inserted by hand. A clash that is already
    // stored does not block a save that leaves row 1 unchanged, whereas adding the same row to the
    // list was refused earlier.
    list[0].pay_value = as_decimal("45");
    EXPECT_NO_THROW(store->replace_masters(list));
    list[1].active = true;  // back to work under that name: refused
    EXPECT_THROW(store->replace_masters(list), UserError);
}
