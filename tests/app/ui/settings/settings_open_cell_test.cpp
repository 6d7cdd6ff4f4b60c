#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/store/storage.h"
#include "app/ui/kit/kit.h"
#include "settings_fixture.h"
#include "support/quick_click.h"

using namespace malvek;
using namespace malvek::ui;
using Fixture = SettingsFixture;

// A figure or name typed into a cell of the catalogue or the mechanics and left open, no Enter:
// the save takes it, or shows why the cell refused it and waits.

namespace {

// The dialog in front, the cell opened for typing, its text replaced and the cell left open.
void type_open(Fixture& f, QTableWidget* t, int row, int col, const QString& text) {
    f.d->show();
    f.d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.d.get()));
    f.tabs()->setCurrentWidget(t->parentWidget());
    t->setFocus();
    t->setCurrentCell(row, col);
    t->editItem(t->item(row, col));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "no cell editor opened";
    editor->selectAll();
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    ASSERT_EQ(t->indexWidget(t->currentIndex()), editor);  // still open
}

void settle() {
    for (int k = 0; k < 3; ++k) QTest::qWait(5);
}

}  // namespace

TEST(SettingsOpenCell, TheSaveTakesACatalogueFigureAndAMechanicsNameLeftOpen) {
    Fixture f;
    f.s->replace_catalog({{QStringLiteral("Двигатель"), QStringLiteral("Замена масла"), as_decimal("1.5")}});
    std::vector<Master> list(1);
    list[0].name = QStringLiteral("Петров");
    f.s->replace_masters(list);
    f.open();
    type_open(f, f.catalog_table(), 0, 2, QStringLiteral("2,5"));
    f.save();
    ASSERT_EQ(f.d->result(), QDialog::Accepted);
    ASSERT_EQ(f.s->catalog().size(), 1u);
    EXPECT_EQ(f.s->catalog()[0].hours, as_decimal("2.5"));

    f.open();
    type_open(f, f.masters_table(), 0, 0, QStringLiteral("Петров П. С."));
    f.save();
    ASSERT_EQ(f.d->result(), QDialog::Accepted);
    ASSERT_EQ(f.s->masters(true).size(), 1u);
    EXPECT_EQ(f.s->masters(true)[0].name, QStringLiteral("Петров П. С."));
    EXPECT_TRUE(f.asker.warnings.isEmpty());
}

TEST(SettingsOpenCell, ARefusedCatalogueFigureIsShownAndTheSaveWaits) {
    Fixture f;
    f.s->replace_catalog({{QStringLiteral("Двигатель"), QStringLiteral("Замена масла"), as_decimal("1.5")}});
    f.open();
    type_open(f, f.catalog_table(), 0, 2, QStringLiteral("-2"));
    f.save();
    ASSERT_EQ(f.asker.warnings.size(), 1);
    EXPECT_EQ(f.asker.warnings[0],
              QStringLiteral("Справочник работ|") + read_cell_number(QStringLiteral("-2")).refusal);
    EXPECT_NE(f.d->result(), QDialog::Accepted);
    EXPECT_TRUE(f.d->isVisible());
    EXPECT_EQ(f.catalog_table()->item(0, 2)->text(), QStringLiteral("1,5"));
    settle();
    EXPECT_EQ(f.asker.warnings.size(), 1);  // told once
    EXPECT_EQ(f.s->catalog()[0].hours, as_decimal("1.5"));
}

// A tap on СОХРАНИТЬ НАСТРОЙКИ, press and release together, while a catalogue cell holds hours
// it refuses: the save stops on the refusal, told once, and the dialog stays.
TEST(SettingsOpenCell, AQuickClickStopsOnTheHoursTheCellRefused) {
    for (const test::Tap how : {test::Tap::at_once, test::Tap::queued}) {
        SCOPED_TRACE(test::tap_name(how));
        Fixture f;
        f.s->replace_catalog({{QStringLiteral("Двигатель"), QStringLiteral("Замена масла"), as_decimal("1.5")}});
        f.open();
        type_open(f, f.catalog_table(), 0, 2, QStringLiteral("2000"));
        QPushButton* save = nullptr;
        for (QPushButton* b : f.d->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("СОХРАНИТЬ НАСТРОЙКИ")) save = b;
        ASSERT_NE(save, nullptr);
        test::tap(save, how);
        settle();
        EXPECT_TRUE(f.d->isVisible());
        EXPECT_NE(f.d->result(), QDialog::Accepted);
        ASSERT_EQ(f.asker.warnings.size(), 1);
        EXPECT_EQ(f.asker.warnings[0], QStringLiteral("Справочник работ|") + _refused_hours(QStringLiteral("2000")));
        EXPECT_EQ(f.catalog_table()->item(0, 2)->text(), QStringLiteral("1,5"));
        EXPECT_EQ(f.s->catalog()[0].hours, as_decimal("1.5"));
    }
}
