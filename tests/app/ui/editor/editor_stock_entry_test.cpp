// The parts entry of the editor: a typed part is looked up in the stock, and the stock picker.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QStandardItemModel>
#include <QTableWidget>

#include "app/ui/editor/lines_table.h"
#include "app/ui/stock/stock_picker.h"
#include "editor_fixture.h"

using namespace editor_test;

namespace {

// Gives each test four cards with one kind of match each: the filter has an article and a brand,
// two cards share the word «Колодки», and one card is archived. Typed text can then meet a single
// card, several cards or none.
struct Entry : ::testing::Test {
    Fixture f;
    Item filter, pads, pads_rear, archived;

    void SetUp() override {
        filter = f.add_item(QStringLiteral("Фильтр масляный"), QStringLiteral("шт"), QStringLiteral("10"));
        filter.article = QStringLiteral("W 712/75");
        filter.brand = QStringLiteral("MANN");
        // The article and brand were set on the local copy only, so the card has to be saved again
        // before a lookup by article can find it.
        f.s->save_item(filter);
        pads = f.add_item(QStringLiteral("Колодки передние"), QStringLiteral("компл"), QStringLiteral("2"));
        // With none left in stock this card is still offered by the lookup and listed in the
        // picker; a zero quantity does not hide it.
        pads_rear = f.add_item(QStringLiteral("Колодки задние"), QStringLiteral("компл"), QStringLiteral("0"));
        archived = f.add_item(QStringLiteral("Свеча старая"), QStringLiteral("шт"), QStringLiteral("3"));
        archived.archived = true;
        f.s->save_item(archived);
        f.open();
        f.new_order();
    }
    // Reads the last line of the order, so the order must hold at least one. An empty result means
    // the line was typed in and is tied to no card.
    std::optional<long long> last_item() { return f.order().parts.back().item_id; }
};

TEST_F(Entry, TypedNameOrArticleOrPartOfTheNameIsTheStockItem) {
    // Not picked from the suggestions: typed as it stands on the card or on the box.
    const char* typed[] = {"Фильтр масляный", "фильтр МАСЛЯНЫЙ", "W 712/75", "w712.75", "W71275", "масляный"};
    for (const char* t : typed) {
        SCOPED_TRACE(t);
        const std::size_t before = f.order().parts.size();
        f._add_part(QString::fromUtf8(t));
        // On the first pass the order is empty, so max(0, 1) expects one line. On later passes the
        // count must stay at 1, because the same card joins its existing line.
        EXPECT_EQ(f.order().parts.size(), std::max<std::size_t>(before, 1));
        EXPECT_EQ(last_item(), filter.id);
        EXPECT_EQ(f._avail(f.order().parts.back()).state, QStringLiteral("ok"));
    }
    // Six spellings added one piece each, so the line holds 6. That is within the 10 in stock,
    // which is why the state stayed "ok" on each pass.
    EXPECT_EQ(f.order().parts.back().qty, as_decimal("6"));
    EXPECT_EQ(f.order().parts.back().article, QStringLiteral("W 712/75 / MANN"));
    // Even «масляный», which is only part of a name, fits a single card, so no question was put.
    EXPECT_TRUE(f.asker->offered.empty());
    EXPECT_EQ(f.status_text(), QStringLiteral("Добавлено со склада: Фильтр масляный"));
}

// Typed into the parts bar and entered, as the user adds a part: the bar's signal reaches the
// stock lookup.
TEST_F(Entry, APartTypedIntoTheBarAndEnteredIsAdded) {
    QLineEdit* entry = f.parts_entry();
    entry->setFocus();
    type_into(entry, QStringLiteral("w712.75"));
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_EQ(f.order().parts.size(), 1u);
    EXPECT_EQ(last_item(), filter.id);
    EXPECT_EQ(entry->text(), QString());
    // No card matches this text, so Enter makes a second line that keeps the typed name and has no
    // item id.
    type_into(entry, QStringLiteral("Лампа H7"));
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_EQ(f.order().parts.size(), 2u);
    EXPECT_FALSE(last_item());
    EXPECT_EQ(f.order().parts.back().name, QStringLiteral("Лампа H7"));
}

TEST_F(Entry, SeveralCandidatesAreChosenAndCancelAddsNothing) {
    // The answers are used up in turn: -1 cancels the first question, and 1 takes the second entry
    // of the next one.
    f.asker->picks = {-1, 1};
    f._add_part(QStringLiteral("колодки"));
    EXPECT_TRUE(f.order().parts.empty());
    ASSERT_EQ(f.asker->questions.size(), 1u);
    EXPECT_EQ(f.asker->questions[0].title, QStringLiteral("Уточните позицию"));
    EXPECT_EQ(f.asker->questions[0].text, QStringLiteral("По запросу «колодки» найдено несколько позиций:"));
    // In the order of the cards: by name.
    EXPECT_EQ(f.asker->offered[0], (QStringList{QStringLiteral("Колодки задние"), QStringLiteral("Колодки передние")}));
    f._add_part(QStringLiteral("колодки"));
    ASSERT_EQ(f.order().parts.size(), 1u);
    // Entry 1 counts in the offered order, by name, where the front pads come second although
    // their card was created first.
    EXPECT_EQ(last_item(), pads.id);
}

TEST_F(Entry, AnArchivedOrUnknownPartIsTypedIn) {
    // The archived card bears exactly the typed name, yet it is treated like the unknown lamp:
    // both become lines without an item id.
    for (const char* t : {"Свеча старая", "Лампа H7"}) {
        f._add_part(QString::fromUtf8(t));
        EXPECT_FALSE(last_item()) << t;
        EXPECT_EQ(f._avail(f.order().parts.back()).text, QStringLiteral("не со склада"));
    }
    EXPECT_TRUE(f.status_text().startsWith(QStringLiteral("Позиции нет на складе")));
}

TEST_F(Entry, TheStockButtonOpensThePickerAndTheSuggestionsFollow) {
    QPushButton* button = f.parts_bar()->extra_btn;
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->text(), QStringLiteral("СО СКЛАДА"));
    int opened = 0;
    // The hook does the user's part inside the dialog, and the value it returns stands for the
    // dialog's result.
    f.on_dialog = [&](QDialog& d) {
        ++opened;
        EXPECT_NE(dynamic_cast<ui::StockPicker*>(&d), nullptr);
        auto* table = d.findChild<QTableWidget*>();
        // Rows by name: Колодки задние, Колодки передние, Фильтр масляный.
        EXPECT_EQ(table->rowCount(), 3);
        table->setCurrentCell(1, 1);
        // The signal is emitted directly, so the choice does not depend on where the row is
        // painted.
        Q_EMIT table->cellDoubleClicked(1, 1);
        EXPECT_EQ(table->item(2, 3)->text(), QStringLiteral("10"));
        return int(QDialog::Accepted);
    };
    button->click();
    // The checks inside the hook count for something only if it ran, and this proves it ran once.
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(f.order().parts.size(), 1u);
    EXPECT_EQ(last_item(), pads.id);
    EXPECT_EQ(f.order().parts[0].qty, as_decimal("1"));
    // Reloaded after the picker closed: one set of pads left free.
    QString shown;
    // The row is looked for by name, not by position. If none matches, the text stays empty and
    // the check below fails.
    for (int r = 0; r < f.parts_suggestions()->rowCount(); ++r)
        if (f.parts_shown(r).startsWith(QStringLiteral("Колодки передние"))) shown = f.parts_shown(r);
    EXPECT_TRUE(shown.contains(QStringLiteral("есть 1 компл"))) << shown.toStdString();
}

}  // namespace
