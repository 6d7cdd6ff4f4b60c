#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <ostream>
#include <string_view>

#include "app/ui/editor/lines_table.h"
#include "app/ui/kit/kit.h"
#include "editor_fixture.h"

using namespace editor_test;

// A figure typed into a cell of the works or parts and left open, no Enter: every command that
// reads the form takes it, however the command is given.

namespace malvek {
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.to_std_string(); }
}  // namespace malvek

namespace {

int col_of(const LinesTable& t, const char* attr) {
    for (int i = 0; i < static_cast<int>(t.cols.size()); ++i)
        if (t.cols[static_cast<size_t>(i)].attr == QLatin1String(attr)) return i;
    return -1;
}

void settle() {
    for (int k = 0; k < 3; ++k) QTest::qWait(5);
}

// An order of one work at 1000 ₽ and ten parts at 1000 ₽.
Order brake_order() {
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
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        f.open_order(id);
        settle();
    }

    // Opens the cell with F2, replaces its text by typing and leaves it open; the cell's editor.
    QLineEdit* type(LinesTable* t, const char* attr, const QString& text) {
        t->setFocus();
        t->setCurrentCell(0, col_of(*t, attr));
        if (!qobject_cast<QLineEdit*>(QApplication::focusWidget())) QTest::keyClick(t, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        EXPECT_NE(editor, nullptr) << "no cell editor opened";
        if (!editor) return nullptr;
        editor->selectAll();
        for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        EXPECT_EQ(t->indexWidget(t->currentIndex()), editor);  // still open
        return editor;
    }
    Order stored() const { return f.s->load_order(id); }
};

}  // namespace

TEST(EditorOpenCell, EveryCommandThatReadsTheFormTakesTheTypedFigure) {
    using Command = std::function<void(OpenCell&, QLineEdit*)>;
    struct Case {
        const char* name;
        Command run;
    };
    const Case cases[] = {
        {"Ctrl+S", [](OpenCell&, QLineEdit* e) { QTest::keyClick(e, Qt::Key_S, Qt::ControlModifier); }},
        {"Ctrl+P", [](OpenCell& c, QLineEdit* e) {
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
             EXPECT_FALSE(c.f.order().db_id);
         }},
        {"PDF", [](OpenCell& c, QLineEdit*) {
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
             for (QPushButton* b : c.f.w->findChildren<QPushButton*>())
                 if (b->text() == QStringLiteral("ВЫЙТИ ИЗ ДЕМО")) leave = b;
             ASSERT_NE(leave, nullptr);
             leave->click();
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OpenCell c(k.name == std::string_view("leaving the demo"));
        QLineEdit* editor = c.type(c.f.parts(), "qty", QStringLiteral("4"));
        ASSERT_NE(editor, nullptr);
        k.run(c, editor);
        EXPECT_EQ(c.stored().parts[0].qty, as_decimal("4"));
        EXPECT_EQ(c.stored().total(), as_decimal("5000"));
    }
}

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

TEST(EditorOpenCell, AFigureTheCellRefusesIsReportedAndTheOrderKeepsItsValue) {
    OpenCell c;
    QLineEdit* editor = c.type(c.f.parts(), "qty", QStringLiteral("-4"));
    ASSERT_NE(editor, nullptr);
    QSignalSpy told(&c.f.ed(), &OrderEditor::notice);
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    // The refusal, one to be read, comes before the save's own notice; the cell shows the kept value.
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[0][0].toString(), read_cell_number(QStringLiteral("-4")).refusal);
    EXPECT_TRUE(told[0][2].toBool());
    EXPECT_EQ(told[1][0].toString(), QStringLiteral("Наряд № 0001 сохранён"));
    EXPECT_EQ(c.stored().parts[0].qty, as_decimal("10"));
    EXPECT_EQ(c.f.parts()->item(0, col_of(*c.f.parts(), "qty"))->text(), QStringLiteral("10"));
}
