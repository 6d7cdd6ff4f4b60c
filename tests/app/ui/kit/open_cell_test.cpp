/*
 * Checks that commit_open_cell stores the text of a cell still being edited, closes its editor and
 * reports whether there was one. Each test builds the same small table, opens a cell or focuses a
 * combo box, calls the function and compares items, signals and widgets. The window must be active
 * first, because the tests find the editor through the application's focus widget.
 */
#include "app/ui/kit/open_cell.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace malvek::ui;

namespace {

// Two rows of a text cell beside a cell holding a combo box, shown in front.
std::unique_ptr<QTableWidget> table_with_combo() {
    auto t = std::make_unique<QTableWidget>(2, 2);
    for (int r = 0; r < 2; ++r) {
        t->setItem(r, 0, new QTableWidgetItem(QStringLiteral("было")));
        auto* box = new QComboBox;
        box->addItems({QStringLiteral("Иванов"), QStringLiteral("Петров")});
        t->setCellWidget(r, 1, box);
    }
    t->resize(400, 200);
    t->show();
    t->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(t.get()));
    return t;
}

void type(QWidget* editor, const QString& text) {
    // The editor reads the character from the event's text, so the key code can stay unknown, even
    // for Cyrillic.
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

}  // namespace

TEST(OpenCell, StoresTheTypedTextAndClosesTheCell) {
    auto t = table_with_combo();
    QSignalSpy changed(t.get(), &QTableWidget::itemChanged);
    EXPECT_FALSE(commit_open_cell(t.get()));  // nothing open
    EXPECT_FALSE(commit_open_cell(nullptr));

    t->setCurrentCell(1, 0);
    t->editItem(t->item(1, 0));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    type(editor, QStringLiteral("стало"));
    // Typing changes the editor alone; the item keeps its old text until the commit.
    EXPECT_EQ(t->item(1, 0)->text(), QStringLiteral("было"));
    EXPECT_TRUE(commit_open_cell(t.get()));
    EXPECT_EQ(t->item(1, 0)->text(), QStringLiteral("стало"));
    // One commit gives one itemChanged, and the second call below adds none.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(t->indexWidget(t->model()->index(1, 0)), nullptr);
    EXPECT_FALSE(commit_open_cell(t.get()));  // once
    EXPECT_EQ(changed.size(), 1);
}

TEST(OpenCell, ACellOpenedByCodeBesideTheCurrentOneIsTheOneStored) {
    auto t = table_with_combo();
    // The current cell and the open cell differ here, so a commit that went by the current cell
    // would miss the editor.
    t->setCurrentCell(0, 1);  // the combo's cell
    t->editItem(t->item(1, 0));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    type(editor, QStringLiteral("стало"));
    EXPECT_TRUE(commit_open_cell(t.get()));
    EXPECT_EQ(t->item(1, 0)->text(), QStringLiteral("стало"));
    EXPECT_EQ(t->item(0, 1), nullptr);  // nothing was written under the combo
    EXPECT_EQ(qobject_cast<QComboBox*>(t->cellWidget(0, 1))->currentText(), QStringLiteral("Иванов"));
}

TEST(OpenCell, AWidgetSetIntoACellIsLeftAlone) {
    auto t = table_with_combo();
    auto* box = qobject_cast<QComboBox*>(t->cellWidget(0, 1));
    t->setCurrentCell(0, 1);
    box->setFocus();
    box->setCurrentIndex(1);
    EXPECT_FALSE(commit_open_cell(t.get()));
    // The combo's cell has no item of its own, and the call must not create one.
    EXPECT_EQ(t->item(0, 1), nullptr);
    EXPECT_EQ(t->cellWidget(0, 1), box);
    EXPECT_TRUE(box->hasFocus());
}
