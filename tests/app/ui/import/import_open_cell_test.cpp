#include <gtest/gtest.h>

#include "import_fixture.h"

using namespace import_test;
using Fixture = ImportDialogFixture;

// The window's close with a quantity typed and left open in its cell asks, as after any edit,
// and No keeps the figure.
TEST(ImportOpenCell, ClosingWithAFigureLeftOpenAsksFirst) {
    ParsedDoc doc;
    doc.supplier = QStringLiteral("ООО «Альфа»");
    doc.has_net = doc.has_gross = true;
    doc.lines = {line("Фильтр масляный", "W712", "2", dec("100.00"), dec("120.00"))};
    Fixture f;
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
    type_keys(editor, QStringLiteral("5"));

    f.asker.answers = {false};
    f.d->close();
    ASSERT_EQ(f.asker.questions.size(), 1u);
    EXPECT_EQ(f.asker.questions[0].text, QStringLiteral("Закрыть без сохранения?"));
    EXPECT_TRUE(f.d->isVisible());
    EXPECT_EQ(f.rows()[0].qty, as_decimal("5"));
}
