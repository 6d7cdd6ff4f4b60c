/*
 * Drives CatalogPicker, a dialog that lists works in a tree, grouped by category, with hours and a
 * price made from an hourly rate. The fixture keeps its source rows, and the dialog answers
 * through chosen, a list of indexes into those rows, which the tests map back to ids. Mouse clicks
 * go to the tree's viewport at the place of an item, so a group must be expanded, and the work not
 * filtered out, before that work can be clicked. The tests cover grouping, the choice and how it
 * lives through searches, matching, unusable numbers and scrolling.
 */
#include "app/ui/editor/catalog_picker.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace malvek;
using namespace malvek::ui;

namespace {

// Dereferences the parse result unchecked, so it is only for literals that are valid decimals.
Decimal dec(const char* s) { return *Decimal::parse(std::string_view(s)); }

}  // namespace

// The picker over a small catalogue, shown; its tree and search field as the tests reach them.
class CatalogPickerTest : public ::testing::Test {
public:
    // Static, for the plain TEST cases that build a picker of their own.
    static QTreeWidget* tree_of(CatalogPicker& p) { return p.tree; }

protected:
    struct StoreRow {  // shaped like the store's catalogue rows
        long long id;
        QString category, name;
        Decimal hours;
    };
    void SetUp() override {
        // The order matters: tests address groups and works by position. Group 0 is the work
        // without a category, group 1 the two brake works, group 2 the three electrical ones. Rows
        // 5 and 6 differ in ё and е, for the search test.
        rows = {
            {1, QString(), QStringLiteral("Мойка двигателя"), dec("0.5")},
            {2, QStringLiteral("Тормоза"), QStringLiteral("Замена тормозных колодок"), dec("1.5")},
            {3, QStringLiteral("Тормоза"), QStringLiteral("Прокачка тормозов"), dec("1")},
            {4, QStringLiteral("Электрика"), QStringLiteral("Замена лампы ближнего света"), dec("0.3")},
            {5, QStringLiteral("Электрика"), QStringLiteral("Проверка ёмкости АКБ"), dec("0.2")},
            {6, QStringLiteral("Электрика"), QStringLiteral("Проверка емкости конденсатора"), dec("0.2")},
        };
        // The picks follow the order of rows, which is what lets an index from chosen be used on
        // rows. At 1500 an hour, 1.5 hours cost 2250.
        dlg = std::make_unique<CatalogPicker>(CatalogPicker::picks_of(rows), Decimal(1500));
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    // Counts hidden groups too, so the numbers stay the same during a search.
    QTreeWidgetItem* group(int i) const { return dlg->tree->topLevelItem(i); }
    QPushButton* button(const QString& text) const {
        for (auto* b : dlg->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    // Scrolls first, because the item's rectangle is relative to the viewport and a click outside
    // the viewport would miss the row.
    void click(QTreeWidgetItem* item, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        dlg->tree->scrollToItem(item);
        QTest::mouseClick(dlg->tree->viewport(), Qt::LeftButton, mods, dlg->tree->visualItemRect(item).center());
    }
    void dclick(QTreeWidgetItem* item) {
        dlg->tree->scrollToItem(item);
        // Measured once, before the first click, so that both clicks land on the same spot even if
        // the first one expands or collapses a group.
        const QPoint p = dlg->tree->visualItemRect(item).center();
        QTest::mouseClick(dlg->tree->viewport(), Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseDClick(dlg->tree->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    }
    QTreeWidget* tree() const { return dlg->tree; }
    QLineEdit* search() const { return dlg->search; }
    std::vector<StoreRow> rows;
    std::unique_ptr<CatalogPicker> dlg;
};

TEST_F(CatalogPickerTest, GroupsInFirstOccurrenceOrderWithCountsAndPrices) {
    ASSERT_EQ(tree()->topLevelItemCount(), 3);
    // An empty category gets a caption of its own. This group stands first only because its work
    // is first in the rows.
    EXPECT_EQ(group(0)->text(0), QStringLiteral("БЕЗ ГРУППЫ   ·   1"));
    EXPECT_EQ(group(1)->text(0), QStringLiteral("ТОРМОЗА   ·   2"));
    EXPECT_EQ(group(2)->text(0), QStringLiteral("ЭЛЕКТРИКА   ·   3"));
    EXPECT_TRUE(group(1)->font(0).bold());
    EXPECT_FALSE(group(1)->isExpanded());
    QTreeWidgetItem* brakes = group(1)->child(0);
    EXPECT_EQ(brakes->text(0), QStringLiteral("Замена тормозных колодок"));
    EXPECT_EQ(brakes->text(1), QStringLiteral("1,5"));
    // 1.5 × 1500 = 2250, with a no-break space between the thousands.
    EXPECT_EQ(brakes->text(2), QStringLiteral("2\u00a0250"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Справочник работ"));
    EXPECT_TRUE(search()->hasFocus());
}

TEST_F(CatalogPickerTest, ClickOnGroupTogglesItAndGroupsAreNeverSelected) {
    click(group(1));
    EXPECT_TRUE(group(1)->isExpanded());
    // Ctrl would normally select the row; on a group the click only toggles it.
    click(group(2), Qt::ControlModifier);
    EXPECT_TRUE(tree()->selectedItems().isEmpty());
    click(group(1)->child(0));
    click(group(2), Qt::ShiftModifier);
    // A Shift click selects a range, here one ending on a group row. Whatever it selected must be
    // works, which have no children.
    for (auto* item : tree()->selectedItems()) EXPECT_EQ(item->childCount(), 0);
    click(group(1));
    EXPECT_FALSE(group(1)->isExpanded());
}

TEST_F(CatalogPickerTest, DoubleClickOnWorkAddsJustThatWork) {
    group(1)->setExpanded(true);
    group(2)->setExpanded(true);
    click(group(2)->child(0));
    click(group(1)->child(1));
    ASSERT_TRUE(dlg->isVisible());
    // Works are selected by now, but chosen stays empty until the dialog is accepted.
    EXPECT_TRUE(dlg->chosen.empty());
    // The row double-clicked is id 6, while the selection held id 3: only the double-clicked work
    // is returned.
    dclick(group(2)->child(2));
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    ASSERT_EQ(dlg->chosen.size(), 1u);
    EXPECT_EQ(rows[static_cast<size_t>(dlg->chosen[0])].id, 6);
}

TEST_F(CatalogPickerTest, DoubleClickOnGroupAndEmptySelectionLeaveItOpen) {
    dclick(group(0));
    EXPECT_TRUE(dlg->isVisible());
    // Without a selection the add button does nothing, so an accepted dialog with an empty result
    // cannot come about this way.
    QTest::mouseClick(button(QStringLiteral("ДОБАВИТЬ ВЫБРАННЫЕ")), Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->chosen.empty());
}

// The hint invites choosing with Ctrl across searches: a work chosen before the search changed
// once was dropped from the result. The button counts what will be added.
TEST_F(CatalogPickerTest, TheSelectionHoldsAcrossSearchesAndTheButtonCountsIt) {
    QPushButton* add = button(QStringLiteral("ДОБАВИТЬ ВЫБРАННЫЕ"));
    ASSERT_NE(add, nullptr);
    group(1)->setExpanded(true);
    group(2)->setExpanded(true);
    // Chosen in this order are ids 2, 4 and 5; the first plain click starts the choice and the
    // Ctrl clicks extend it.
    click(group(1)->child(0));
    click(group(2)->child(0), Qt::ControlModifier);
    click(group(2)->child(1), Qt::ControlModifier);
    EXPECT_EQ(add->text(), QStringLiteral("ДОБАВИТЬ ВЫБРАННЫЕ (3)"));

    // Blanks and capitals are typed on purpose: trimmed and compared without case, "прокач" leaves
    // only id 3 in view.
    for (QChar ch : QStringLiteral("  ПРОКАЧ "))
        QTest::sendKeyEvent(QTest::Click, search(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
    ASSERT_TRUE(group(2)->child(1)->isHidden());  // "Проверка ёмкости АКБ" is out of sight now
    click(group(1)->child(1), Qt::ControlModifier);  // "Прокачка тормозов"
    EXPECT_EQ(add->text(), QStringLiteral("ДОБАВИТЬ ВЫБРАННЫЕ (4)"));
    search()->setText(QStringLiteral("мойка"));
    click(group(0)->child(0), Qt::ControlModifier);
    // The second Ctrl click takes the work out again, so the count ends at 4 and not 5.
    click(group(0)->child(0), Qt::ControlModifier);  // and out again
    EXPECT_EQ(add->text(), QStringLiteral("ДОБАВИТЬ ВЫБРАННЫЕ (4)"));
    search()->clear();
    EXPECT_TRUE(group(2)->child(1)->isSelected());  // shown again as chosen

    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    // Catalogue order would give 2, 3, 4, 5, so the comparison below tells it apart from the order
    // of choosing.
    std::vector<long long> ids;
    for (int i : dlg->chosen) ids.push_back(rows[static_cast<size_t>(i)].id);
    EXPECT_EQ(ids, (std::vector<long long>{2, 4, 5, 3}));  // in the order they were chosen
}

// A plain click chooses that work alone, whatever the searches before had chosen.
TEST_F(CatalogPickerTest, APlainClickStartsTheChoiceAnew) {
    group(2)->setExpanded(true);
    click(group(2)->child(0));
    // Hides the work chosen just before, so the next plain click has to drop a choice that is out
    // of sight.
    search()->setText(QStringLiteral("колод"));
    click(group(1)->child(0));
    EXPECT_EQ(button(QStringLiteral("ДОБАВИТЬ ВЫБРАННЫЕ (1)")) != nullptr, true);
    // Brings the first work back into view before accepting; it must not rejoin the result.
    search()->clear();
    QTest::mouseClick(button(QStringLiteral("ДОБАВИТЬ ВЫБРАННЫЕ (1)")), Qt::LeftButton);
    ASSERT_EQ(dlg->chosen.size(), 1u);
    EXPECT_EQ(rows[static_cast<size_t>(dlg->chosen[0])].id, 2);
}

TEST_F(CatalogPickerTest, SearchIsCaseInsensitiveTrimmedAndReadsYoAsYe) {
    // Blanks, capitals and ё all at once. The pattern is reduced to the same form as the names, so
    // it finds ids 5 and 6 and leaves "Замена лампы ближнего света" hidden.
    search()->setText(QStringLiteral(" ЁМКОСТИ "));
    EXPECT_TRUE(group(0)->isHidden());
    EXPECT_TRUE(group(1)->isHidden());
    EXPECT_FALSE(group(2)->isHidden());
    // A group with a match is opened by the search itself; groups without one are hidden as a
    // whole.
    EXPECT_TRUE(group(2)->isExpanded());
    EXPECT_TRUE(group(2)->child(0)->isHidden());
    EXPECT_FALSE(group(2)->child(1)->isHidden());  // ёмкости
    EXPECT_FALSE(group(2)->child(2)->isHidden());  // емкости: ё typed as е

    search()->setText(QStringLiteral("АКБ"));
    EXPECT_FALSE(group(2)->child(1)->isHidden());
    search()->setText(QStringLiteral("тормоза"));  // the group's name is not searched
    // Neither "тормозных" nor "тормозов" contains "тормоза", so only the group's name could have
    // matched.
    EXPECT_TRUE(group(1)->isHidden());

    // A blank pattern means no filter: every row returns and the groups opened by the search are
    // collapsed again.
    search()->setText(QStringLiteral("   "));
    for (int g = 0; g < 3; ++g) {
        EXPECT_FALSE(group(g)->isHidden());
        EXPECT_FALSE(group(g)->isExpanded());
        for (int c = 0; c < group(g)->childCount(); ++c) EXPECT_FALSE(group(g)->child(c)->isHidden());
    }
}

TEST(CatalogPicker, EmptyCatalogueCanOnlyBeCancelled) {
    CatalogPicker dlg({}, Decimal(1500));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(CatalogPickerTest::tree_of(dlg)->topLevelItemCount(), 0);
    QPushButton* cancel = nullptr;
    for (auto* b : dlg.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("ОТМЕНА")) cancel = b;
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // Rejected is also the initial result of a QDialog, so it is this check that shows the button
    // closed the dialog.
    EXPECT_FALSE(dlg.isVisible());
}

// Hours or a rate no price can be made of (stored by an earlier version) once stopped the
// picker with "Overflow": such a value reads as 0 and the other works are offered as ever.
TEST(CatalogPicker, HoursOrARateNoPriceCanBeMadeOfReadAsZero) {
    // The first value is not finite; the second is finite but far too large for a price. All three
    // lack a category and so share one group.
    const std::vector<CatalogPick> picks = {{QString(), QStringLiteral("Бесконечная"), Decimal::infinity()},
                                            {QString(), QStringLiteral("Огромная"), dec("1e999999999")},
                                            {QString(), QStringLiteral("Обычная"), dec("1.5")}};
    CatalogPicker dlg(picks, Decimal(1500));
    QTreeWidgetItem* group = CatalogPickerTest::tree_of(dlg)->topLevelItem(0);
    ASSERT_EQ(group->childCount(), 3);
    EXPECT_EQ(group->child(0)->text(1), QStringLiteral("0"));
    EXPECT_EQ(group->child(1)->text(2), QStringLiteral("0"));
    EXPECT_EQ(group->child(2)->text(2), QStringLiteral("2\u00a0250"));
    // A bad rate spoils every price: even the ordinary 1.5 hours now cost 0.
    CatalogPicker bad_rate(picks, Decimal::snan());
    EXPECT_EQ(CatalogPickerTest::tree_of(bad_rate)->topLevelItem(0)->child(2)->text(2), QStringLiteral("0"));
}

TEST(CatalogPicker, OpeningAGroupBringsItsWorksIntoView) {
    // Forty groups of five, more than the view holds, and a last group longer than the view.
    std::vector<CatalogPick> cat;
    for (int g = 0; g < 40; ++g)
        for (int w = 0; w < 5; ++w)
            cat.push_back({QStringLiteral("Группа %1").arg(g, 2, 10, QLatin1Char('0')), QStringLiteral("Работа %1").arg(w),
                           Decimal(1)});
    for (int w = 0; w < 60; ++w) cat.push_back({QStringLiteral("Длинная"), QStringLiteral("Работа %1").arg(w), Decimal(1)});
    CatalogPicker dlg(cat, Decimal(1500));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTreeWidget* tree = CatalogPickerTest::tree_of(dlg);
    // The whole rectangle must fit, so a row cut off at the edge does not count as shown.
    const auto shown = [tree](QTreeWidgetItem* item) {
        return tree->viewport()->rect().contains(tree->visualItemRect(item));
    };
    // Scrolling brings just the group's own row into view, perhaps at the very bottom. That its
    // works can be seen after the click is then the picker's doing.
    const auto click = [tree](QTreeWidgetItem* item) {
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
    };

    QTreeWidgetItem* near_end = tree->topLevelItem(39);
    click(near_end);
    ASSERT_TRUE(near_end->isExpanded());
    for (int c = 0; c < near_end->childCount(); ++c) EXPECT_TRUE(shown(near_end->child(c))) << c;
    // Making room for the works must not push the group's own row out at the top.
    EXPECT_TRUE(shown(near_end));

    // Taller than the view: it opens from its own row, with its first works under it.
    QTreeWidgetItem* longest = tree->topLevelItem(40);
    click(longest);
    EXPECT_TRUE(shown(longest));
    EXPECT_TRUE(shown(longest->child(0)));
    EXPECT_TRUE(shown(longest->child(3)));

    // The search opens every matching group without moving the view.
    tree->scrollToTop();
    // Each of the 41 groups has a "Работа 1", so all of them open together. If each opening
    // scrolled the way a click does, the first group would be out of view at the end.
    dlg.findChild<QLineEdit*>()->setText(QStringLiteral("работа 1"));
    EXPECT_TRUE(shown(tree->topLevelItem(0)));
}
