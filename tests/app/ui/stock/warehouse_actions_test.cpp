/*
 * Runs the warehouse page's commands with no real dialog: on_dialog receives each one the page
 * opens, acts for the user and returns the result code. The stock_changed signal serves as the
 * count of reloads, since an accepted dialog must refresh the page and a cancelled one must not.
 * Besides the dialogs, the tests follow which item is current and what happens when none is
 * chosen.
 */
#include "warehouse_fixture.h"

#include "app/ui/stock/adjust_dialog.h"
#include "app/ui/stock/item_dialog.h"
#include "app/ui/stock/receipt_dialog.h"

using namespace malvek;

class WarehouseActionsTest : public WarehouseFixture {
protected:
    // Answers the item dialog as a saved card of that name.
    void new_card_answer(const QString& name) {
        // The name is captured by value because the handler runs after this function has returned.
        // The cast to a reference throws if the page opens some other dialog, which fails the
        // test.
        on_dialog = [this, name](QDialog& d) {
            auto& dlg = dynamic_cast<ui::ItemDialog&>(d);
            EXPECT_TRUE(dlg.is_new);
            Item it;
            it.name = name;
            // Saved first and copied second, so the dialog holds whatever the store wrote into the
            // item.
            s->save_item(it);
            dlg.item = it;
            return int(QDialog::Accepted);
        };
    }
};

TEST_F(WarehouseActionsTest, ANewCardIsChosenAndShownEvenWhenTheSearchHadText) {
    card(QStringLiteral("Амортизатор"));
    const long long bolt = card(QStringLiteral("Болт"));
    p().reload();
    type(QStringLiteral("бол"));
    ASSERT_EQ(current(), bolt);
    QSignalSpy changed(&p(), &ui::WarehousePage::stock_changed);
    new_card_answer(QStringLiteral("Шайба"));
    // The search text would hide the new card, so the page has to clear it before the row can be
    // chosen.
    p().new_item();
    const long long made = *s->find_duplicate_item(QStringLiteral("Шайба"), QString(), std::nullopt)->id;
    EXPECT_TRUE(search()->text().isEmpty());
    EXPECT_EQ(current(), made);
    EXPECT_EQ(selected(), made);
    EXPECT_EQ(c_name()->text(), QStringLiteral("Шайба"));
    EXPECT_EQ(changed.count(), 1);

    // Cancelled: selection and search stay as they were, nothing is read again.
    type(QStringLiteral("бол"));
    // An empty handler stands for a cancelled dialog.
    on_dialog = {};
    p().new_item();
    EXPECT_EQ(search()->text(), QStringLiteral("бол"));
    EXPECT_EQ(current(), bolt);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(WarehouseActionsTest, CommandsWithoutAChosenItemDoNothing) {
    p().reload();
    int owner_asked = 0;
    // Counts the call, then answers yes through the comma operator, so a refusal cannot be what
    // stops the deletion.
    p().owner_check = [&] { return ++owner_asked, true; };
    p().edit_item();
    p().adjust(QStringLiteral("writeoff"));
    p().toggle_archive();
    p().delete_item();
    EXPECT_EQ(dialogs, 0);
    // Of the four commands only the deletion asks the owner, and it does so before checking that
    // an item is chosen.
    EXPECT_EQ(owner_asked, 1);  // asked before anything else
    EXPECT_TRUE(asker.questions.empty());
}

TEST_F(WarehouseActionsTest, EachCommandOpensItsDialogForTheChosenItemAndReloadsWhenAccepted) {
    const long long id = card(QStringLiteral("Фильтр"), "100", "130");
    settings[QStringLiteral("default_markup")] = Json(QStringLiteral("45"));
    p().reload();
    QSignalSpy changed(&p(), &ui::WarehousePage::stock_changed);
    std::vector<QString> seen;
    on_dialog = [&](QDialog& d) {
        if (auto* e = dynamic_cast<ui::ItemDialog*>(&d)) {
            EXPECT_FALSE(e->is_new);
            EXPECT_EQ(e->item.id, id);
            seen.push_back(QStringLiteral("item"));
            return int(QDialog::Accepted);
        }
        if (dynamic_cast<ui::AdjustDialog*>(&d)) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Списание"));  // the write-off, not the stocktaking
            seen.push_back(QStringLiteral("adjust"));
            // Does the dialog's work in the store. The stock goes from 0 to −1, and the page can
            // show that only by reading the store again.
            s->add_movement(id, QStringLiteral("writeoff"), as_decimal("-1"));
            return int(QDialog::Accepted);
        }
        if (dynamic_cast<ui::ReceiptDialog*>(&d)) {
            seen.push_back(QStringLiteral("receipt"));
            return int(QDialog::Rejected);
        }
        return int(QDialog::Rejected);
    };
    p().edit_item();
    p().adjust(QStringLiteral("writeoff"));
    EXPECT_EQ(val("ОСТАТОК"), QStringLiteral("-1 шт"));
    p().receipt(s->get_item(id));
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("item"), QStringLiteral("adjust"), QStringLiteral("receipt")}));
    EXPECT_EQ(changed.count(), 2);  // the cancelled receipt reloads nothing
    EXPECT_EQ(current(), id);
}
