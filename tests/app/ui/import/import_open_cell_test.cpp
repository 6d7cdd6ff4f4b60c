#include <gtest/gtest.h>

#include "import_fixture.h"
#include "support/quick_click.h"

using namespace import_test;
using Fixture = ImportDialogFixture;

namespace {

// The review in front, a quantity typed into the first line's cell and the cell left open.
void type_open(Fixture& f, const QString& text) {
    ParsedDoc doc;
    doc.supplier = QStringLiteral("ООО «Альфа»");
    doc.has_net = doc.has_gross = true;
    doc.lines = {line("Фильтр масляный", "W712", "4", dec("100.00"), dec("120.00"))};
    f.open_default(doc).show();
    QApplication::setActiveWindow(f.d.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.d.get()));
    QTableWidget* t = f.table();
    t->setFocus();
    t->setCurrentCell(0, C_QTY);
    QTest::keyClick(t, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    type_keys(editor, text);
    ASSERT_EQ(t->indexWidget(t->currentIndex()), editor);  // still open
}

}  // namespace

// The window's close with a quantity typed and left open in its cell asks, as after any edit,
// and No keeps the figure.
TEST(ImportOpenCell, ClosingWithAFigureLeftOpenAsksFirst) {
    Fixture f;
    type_open(f, QStringLiteral("5"));
    f.asker.answers = {false};
    f.d->close();
    ASSERT_EQ(f.asker.questions.size(), 1u);
    EXPECT_EQ(f.asker.questions[0].text, QStringLiteral("Закрыть без сохранения?"));
    EXPECT_TRUE(f.d->isVisible());
    EXPECT_EQ(f.rows()[0].qty, as_decimal("5"));
}

// ПРОВЕСТИ ПРИХОД with a figure typed and left open posts it; a tap on it, press and release
// together, while the cell holds a figure it refuses stops the posting on the refusal.
TEST(ImportOpenCell, ThePostingTakesTheOpenFigureAndStopsOnOneRefused) {
    {
        Fixture f;
        type_open(f, QStringLiteral("6"));
        f.post();
        ASSERT_TRUE(f.d->result_info());
        EXPECT_EQ(f.s->stock_table().at(0).stock, as_decimal("6"));
    }
    for (const malvek::test::Tap how : {malvek::test::Tap::at_once, malvek::test::Tap::queued}) {
        for (const QString& typed : {QStringLiteral("-2"), QStringLiteral("1O")}) {
            SCOPED_TRACE(malvek::test::tap_name(how) + std::string(" ") + typed.toStdString());
            Fixture f;
            type_open(f, typed);
            malvek::test::tap(f.post_btn(), how);
            Fixture::settle();
            EXPECT_FALSE(f.d->result_info());
            EXPECT_TRUE(f.d->isVisible());
            ASSERT_EQ(f.asker.warnings.size(), 1u);
            EXPECT_EQ(f.asker.warnings[0].text, read_cell_number(typed).refusal);
            EXPECT_EQ(f.rows()[0].qty, as_decimal("4"));
            EXPECT_EQ(f.cell(0, C_QTY), QStringLiteral("4"));
            EXPECT_TRUE(f.s->stock_table().empty());
        }
    }
}

// Closing at once after a figure the cell refuses asks, naming the value.
TEST(ImportOpenCell, ClosingAtOnceAfterARefusedFigureNamesIt) {
    Fixture f;
    type_open(f, QStringLiteral("три"));
    f.asker.answers = {false};
    f.d->close();
    ASSERT_EQ(f.asker.questions.size(), 1u);
    EXPECT_EQ(f.asker.questions[0].text,
              read_cell_number(QStringLiteral("три")).refusal + QStringLiteral("\n\nЗакрыть без сохранения?"));
    EXPECT_TRUE(f.d->isVisible());
    Fixture::settle();
    EXPECT_TRUE(f.asker.warnings.empty());  // the question told it
    EXPECT_EQ(f.rows()[0].qty, as_decimal("4"));
}
