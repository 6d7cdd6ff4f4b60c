/*
 * Types a figure into a table cell, leaves the editor open and gives a command, checking what
 * reaches the store. A good figure must be committed before the command reads the order; a refused
 * one must stop the command and be told once. Each case builds its own shown and active window
 * around the same stored order, opens the cell with the keyboard, runs the command and then
 * compares the stored copy with the form. Dialogs and message boxes are answered by the fixture,
 * so nothing waits for a user.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/ui/editor/lines_table.h"
#include "app/ui/kit/kit.h"
#include "editor_fixture.h"
#include "support/quick_click.h"

using namespace editor_test;

// A figure typed into a cell of the works or parts and left open, no Enter: every command that
// reads the form takes it, however the command is given.

namespace malvek {
// GoogleTest finds this through the argument's namespace, so it has to stay in malvek; failed
// comparisons then show the number itself.
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.to_std_string(); }
}  // namespace malvek

namespace {

// Looks a column up by its attribute, so the tests survive a change in column order. Returns −1
// when there is none.
int col_of(const LinesTable& t, const char* attr) {
    for (int i = 0; i < static_cast<int>(t.cols.size()); ++i)
        if (t.cols[static_cast<size_t>(i)].attr == QLatin1String(attr)) return i;
    return -1;
}

// Runs the event loop three times over, so that a queued call which queues another still gets its
// turn.
void settle() {
    for (int k = 0; k < 3; ++k) QTest::qWait(5);
}

// An order of one work at 1000 ₽ and ten parts at 1000 ₽.
Order brake_order() {
    // The total is 1000 + 10 × 1000 = 11000. With the parts quantity changed to 4 it is 5000,
    // which tells the two outcomes apart.
    Order o;
    o.client = QStringLiteral("Иванов");
    WorkLine w;
    w.name = QStringLiteral("Замена колодок");
    w.price = as_decimal("1000");
    w.price_manual = true;
    o.works.push_back(w);
    PartLine p;
    p.name = QStringLiteral("Колодки");
    p.qty = as_decimal("10");
    p.price = as_decimal("1000");
    o.parts.push_back(p);
    return o;
}

// The window shown and in front, the order open in it.
struct OpenCell {
    Fixture f;
    long long id = 0;

    explicit OpenCell(bool demo = false) {
        Order o = brake_order();
        id = f.store(o);
        MainWindow& w = f.open(demo);
        w.resize(1366, 728);
        w.show();
        w.activateWindow();
        // Keyboard focus and shortcuts need an active window. EXPECT is used because ASSERT
        // returns from the function and cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        f.open_order(id);
        settle();
    }

    // Opens the cell with F2, replaces its text by typing and leaves it open; the cell's editor.
    QLineEdit* type(LinesTable* t, const char* attr, const QString& text) {
        t->setFocus();
        t->setCurrentCell(0, col_of(*t, attr));
        // Making the cell current may already have opened an editor; F2 is pressed only if the
        // focus is not in one.
        if (!qobject_cast<QLineEdit*>(QApplication::focusWidget())) QTest::keyClick(t, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // A function with a result cannot use ASSERT, so failure is recorded here and the null
        // returned for the caller to stop on.
        EXPECT_NE(editor, nullptr) << "no cell editor opened";
        if (!editor) return nullptr;
        editor->selectAll();
        // Characters are sent as text without a key code, so Cyrillic such as «три» can be typed
        // as well as digits. No Enter follows: the open cell is the point.
        for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        EXPECT_EQ(t->indexWidget(t->currentIndex()), editor);  // still open
        return editor;
    }
    // Reads the order from the store again, so a figure that only reached the form does not count
    // as saved.
    Order stored() const { return f.s->load_order(id); }
};

}  // namespace

// Each command runs against a fresh order with 4 typed over 10. Whatever else the command does,
// the stored order must end up with the 4.
TEST(EditorOpenCell, EveryCommandThatReadsTheFormTakesTheTypedFigure) {
    using Command = std::function<void(OpenCell&, QLineEdit*)>;
    struct Case {
        const char* name;
        Command run;
    };
    const Case cases[] = {
        {"Ctrl+S", [](OpenCell&, QLineEdit* e) { QTest::keyClick(e, Qt::Key_S, Qt::ControlModifier); }},
        {"Ctrl+P", [](OpenCell& c, QLineEdit* e) {
             // Stays empty if no dialog opens, so it proves both that the preview came up and that
             // the quantity was already 4 at that moment.
             std::optional<Decimal> shown;
             c.f.on_dialog = [&](QDialog&) {
                 shown = c.f.order().parts[0].qty;  // what the preview paints
                 return int(QDialog::Rejected);
             };
             QTest::keyClick(e, Qt::Key_P, Qt::ControlModifier);
             ASSERT_TRUE(shown);
             EXPECT_EQ(*shown, as_decimal("4"));
         }},
        {"Ctrl+N", [](OpenCell& c, QLineEdit* e) {
             QTest::keyClick(e, Qt::Key_N, Qt::ControlModifier);
             // A new order without an id is in the editor now, so the old one had to be saved on
             // the way out.
             EXPECT_FALSE(c.f.order().db_id);
         }},
        {"PDF", [](OpenCell& c, QLineEdit*) {
             // Sends the export into the fixture's own directory.
             c.f.settings()[QStringLiteral("output_dir")] = Json(c.f.dir.path());
             c.f.export_pdf();
             EXPECT_EQ(c.f.asker->exported.size(), 1);
         }},
        {"XLSX", [](OpenCell& c, QLineEdit*) {
             c.f.settings()[QStringLiteral("output_dir")] = Json(c.f.dir.path());
             c.f.export_xlsx();
             EXPECT_EQ(c.f.asker->exported.size(), 1);
         }},
        {"copy", [](OpenCell& c, QLineEdit*) { c.f.copy_order(c.id); }},
        {"close order", [](OpenCell& c, QLineEdit*) {
             c.f.close_order();
             EXPECT_TRUE(c.stored().is_closed());
         }},
        {"another order", [](OpenCell& c, QLineEdit*) { c.f.open_order(c.f.add_client_order(QStringLiteral("Петров"))); }},
        {"stock page", [](OpenCell& c, QLineEdit*) { c.f.switch_page(PAGE_STOCK); }},
        {"restore", [](OpenCell& c, QLineEdit*) { c.f.w->autosave(); }},
        {"window close", [](OpenCell& c, QLineEdit*) { c.f.w->close(); }},
        {"leaving the demo", [](OpenCell& c, QLineEdit*) {
             QPushButton* leave = nullptr;
             // The button is found by its caption, and the assertion below stops the case if the
             // demo window does not have it.
             for (QPushButton* b : c.f.w->findChildren<QPushButton*>())
                 if (b->text() == QStringLiteral("ВЫЙТИ ИЗ ДЕМО")) leave = b;
             ASSERT_NE(leave, nullptr);
             leave->click();
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Only this case needs the demo. The name is compared as a string_view, since comparing
        // two char pointers would compare addresses.
        OpenCell c(k.name == std::string_view("leaving the demo"));
        QLineEdit* editor = c.type(c.f.parts(), "qty", QStringLiteral("4"));
        ASSERT_NE(editor, nullptr);
        k.run(c, editor);
        EXPECT_EQ(c.stored().parts[0].qty, as_decimal("4"));
        // 1000 for the work + 4 × 1000 for the parts.
        EXPECT_EQ(c.stored().total(), as_decimal("5000"));
    }
}

// The same rule for the works table, followed through to the form: the cell closes, shows the
// price in money format instead of the raw text, and nothing is left unsaved.
TEST(EditorOpenCell, AWorksPriceLeftOpenIsSavedAndShown) {
    OpenCell c;
    QLineEdit* editor = c.type(c.f.works(), "price", QStringLiteral("1500"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(c.stored().works[0].price, as_decimal("1500"));
    EXPECT_EQ(c.f.status_text(), QStringLiteral("Наряд № 0001 сохранён"));
    EXPECT_EQ(c.f.works()->indexWidget(c.f.works()->currentIndex()), nullptr);  // closed
    EXPECT_EQ(c.f.works()->item(0, col_of(*c.f.works(), "price"))->text(), fmt_money(as_decimal("1500")));
    EXPECT_FALSE(c.f.dirty());
}

// A figure the cell refuses stops every command that reads the form, given by a shortcut or by
// a tap whose press and release come together: told once, in a box naming the value; the order
// keeps its value and nothing acts on it.
TEST(EditorOpenCell, AFigureTheCellRefusesStopsTheCommandThatReadsIt) {
    using Command = std::function<void(OpenCell&, QLineEdit*)>;
    // Names are strings here because some are put together at run time, and demo has a default so
    // the shortcut cases can leave it out.
    struct Case {
        std::string name;
        Command run;
        bool demo = false;
    };
    std::vector<Case> cases = {
        {"Ctrl+S", [](OpenCell&, QLineEdit* e) { QTest::keyClick(e, Qt::Key_S, Qt::ControlModifier); }},
        {"Ctrl+P", [](OpenCell&, QLineEdit* e) { QTest::keyClick(e, Qt::Key_P, Qt::ControlModifier); }},
        {"Ctrl+N", [](OpenCell&, QLineEdit* e) { QTest::keyClick(e, Qt::Key_N, Qt::ControlModifier); }},
    };
    // Returns a finder, not a button: the window does not exist until the case runs. The cast on
    // null gives both returns the same type, which the lambda needs to deduce its result.
    const auto button = [](const QString& text) {
        return [text](OpenCell& c) {
            for (QPushButton* b : c.f.w->findChildren<QPushButton*>())
                if (b->text() == text) return b;
            return static_cast<QPushButton*>(nullptr);
        };
    };
    const std::pair<const char*, std::function<QPushButton*(OpenCell&)>> buttons[] = {
        {"СОХРАНИТЬ", [](OpenCell& c) { return c.f.b_save(); }},
        {"ПЕЧАТЬ", [](OpenCell& c) { return c.f.b_print(); }},
        {"PDF", [](OpenCell& c) { return c.f.b_pdf(); }},
        {"EXCEL", [](OpenCell& c) { return c.f.b_excel(); }},
        {"ЗАКРЫТЬ НАРЯД", [](OpenCell& c) { return c.f.b_close(); }},
        {"СКЛАД", button(QStringLiteral("СКЛАД"))},
        {"ВЫЙТИ ИЗ ДЕМО", button(QStringLiteral("ВЫЙТИ ИЗ ДЕМО"))},
    };
    // Seven buttons with two kinds of tap give 14 cases; with the three shortcuts that makes 17.
    // The finder and the tap are captured by value, as the loop variables are gone when the case
    // runs.
    for (const test::Tap how : {test::Tap::at_once, test::Tap::queued})
        for (const auto& [name, find] : buttons)
            cases.push_back({std::string(name) + ", " + test::tap_name(how),
                             [how, find](OpenCell& c, QLineEdit*) {
                                 QPushButton* b = find(c);
                                 ASSERT_NE(b, nullptr);
                                 test::tap(b, how);
                             },
                             name == std::string_view("ВЫЙТИ ИЗ ДЕМО")});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OpenCell c(k.demo);
        c.f.settings()[QStringLiteral("output_dir")] = Json(c.f.dir.path());
        int dialogs = 0;
        // Counts dialogs, so that a print preview opening in spite of the refusal is noticed.
        c.f.on_dialog = [&](QDialog&) {
            ++dialogs;
            return int(QDialog::Rejected);
        };
        QLineEdit* editor = c.type(c.f.parts(), "qty", QStringLiteral("-4"));
        ASSERT_NE(editor, nullptr);
        // Watches for the refusal being told a second time as a notice, besides the warning box.
        QSignalSpy told(&c.f.ed(), &OrderEditor::notice);
        k.run(c, editor);
        // Lets a queued tap arrive before anything is counted.
        settle();
        EXPECT_EQ(c.f.asker->warnings.size(), 1u);
        // EXPECT does not stop the test, so the list is checked before its first element is read.
        if (!c.f.asker->warnings.empty()) {
            // The expected words come from the function that reads cell numbers, so the check
            // follows its wording.
            EXPECT_EQ(c.f.asker->warnings[0].text, read_cell_number(QStringLiteral("-4")).refusal);
        }
        EXPECT_EQ(told.size(), 0);
        EXPECT_EQ(dialogs, 0);
        EXPECT_TRUE(c.f.asker->exported.empty());
        // The same id, page and window show that no new order, page change or exit went through.
        EXPECT_EQ(c.f.order().db_id, c.id);
        EXPECT_EQ(c.f.shown_page(), PAGE_ORDERS);
        EXPECT_TRUE(c.f.w->isVisible());
        EXPECT_FALSE(c.stored().is_closed());
        EXPECT_EQ(c.stored().parts[0].qty, as_decimal("10"));
        // The cell must show the old 10 again, not the refused text.
        const QTableWidgetItem* qty = c.f.parts()->item(0, col_of(*c.f.parts(), "qty"));
        EXPECT_TRUE(qty && qty->text() == QStringLiteral("10"));
    }
}

// «1e9» left open in a work's quantity and saved with Ctrl+S once stored a billion of the work:
// refused in words, the order stored as it was.
TEST(EditorOpenCell, AQuantityBeyondAnOrdersReachIsRefusedAtTheSave) {
    // «1e9» is a well-formed number, so this refusal is about size and not about spelling.
    OpenCell c;
    QLineEdit* editor = c.type(c.f.works(), "qty", QStringLiteral("1e9"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    settle();
    ASSERT_EQ(c.f.asker->warnings.size(), 1u);
    EXPECT_TRUE(c.f.asker->warnings[0].text.startsWith(QStringLiteral("Слишком большое количество «1e9»")))
        << c.f.asker->warnings[0].text.toStdString();
    EXPECT_EQ(c.stored().works[0].qty, Decimal(1));
    EXPECT_EQ(c.f.order().works[0].qty, Decimal(1));
    // 1 × 1000 + 10 × 1000, the total from before the typing.
    EXPECT_EQ(c.f.order().total(), as_decimal("11000.00"));
}

// A figure the cell refuses, then the window's close at once: the question names the value; No
// keeps the window, Yes closes it with the order as it was.
TEST(EditorOpenCell, ClosingTheWindowAtOnceAfterARefusedFigureAsksAndNamesIt) {
    const QString refusal = read_cell_number(QStringLiteral("три")).refusal;
    // Runs once answering No and once answering Yes, each time with a window of its own.
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "Yes" : "No");
        OpenCell c;
        // A second, valid change, to show that refusing the quantity does not cost the user the
        // mileage.
        type_into(c.f.f_mileage(), QStringLiteral("91000"));
        ASSERT_NE(c.type(c.f.parts(), "qty", QStringLiteral("три")), nullptr);
        QSignalSpy told(&c.f.ed(), &OrderEditor::notice);
        c.f.asker->answers = {leave};
        c.f.w->close();
        ASSERT_EQ(c.f.asker->questions.size(), 1u);
        // The refusal comes first and a blank line sets it apart from the question.
        EXPECT_TRUE(c.f.asker->questions[0].text.startsWith(refusal + QStringLiteral("\n\n")));
        EXPECT_EQ(c.f.w->isVisible(), !leave);
        settle();
        EXPECT_EQ(told.size(), 0);  // the question told it
        EXPECT_EQ(c.stored().parts[0].qty, as_decimal("10"));
        // Yes saves the mileage and drops only the refused quantity. After No nothing has been
        // stored yet; that happens at the second close below.
        EXPECT_EQ(c.stored().mileage, leave ? QStringLiteral("91000") : QString());
        if (leave) continue;
        EXPECT_EQ(c.f.parts()->item(0, col_of(*c.f.parts(), "qty"))->text(), QStringLiteral("10"));
        c.f.w->close();  // nothing refused now: no question
        EXPECT_EQ(c.f.asker->questions.size(), 1u);
        EXPECT_FALSE(c.f.w->isVisible());
        EXPECT_EQ(c.stored().mileage, QStringLiteral("91000"));
    }
}
