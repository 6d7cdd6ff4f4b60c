/*
 * Plays a user filling in a goods receipt: picks cards by text, types into table cells, posts or
 * closes, then checks the table, the messages raised and the rows left in the database. Part of
 * the reaction to a cell edit is deferred, so the typing helper runs the event loop before
 * anything is read. Tests of a figure still open in its cell need an active window and key events,
 * because there the dialog itself must commit the editor. One asker serves all dialogs of a test,
 * so its counts run on from one dialog to the next.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>

#include "../../stock/stock_fixture.h"
#include "app/ui/kit/kit.h"
#include "app/ui/stock/item_dialog.h"
#include "app/ui/stock/receipt_dialog.h"
#include "app/ui/stock/search_box.h"
#include "support/outside_fns.h"
#include "support/quick_click.h"
#include "support/scripted_asker.h"

namespace malvek::ui {

// Builds receipts over the test store with both ways of reaching the user replaced: messages go to
// the asker, and the item cards a receipt opens go to card_runner. The static helpers are needed
// because TEST_F bodies derive from this class and friendship would not pass down to them.
class ReceiptDialogTest : public test::StockTest {
protected:
    test::ScriptedAsker asker;
    // Answers the new-item cards the dialog opens.
    test::DialogRunnerFn card_runner;

    std::unique_ptr<ReceiptDialog> dialog(std::optional<Item> first = std::nullopt) {
        auto d = std::make_unique<ReceiptDialog>(s(), Decimal(30), first);
        d->asker = &asker;
        // The dialog gets the runner's address, so a test may assign card_runner.fn after the
        // dialog is built and still have it used.
        d->set_dialog_runner(&card_runner);
        return d;
    }
    static QTableWidget* table(ReceiptDialog& d) { return d.table; }
    static SearchBox* search(ReceiptDialog& d) { return d.search; }
    static QString total(ReceiptDialog& d) { return d.total->text(); }
    static QLineEdit* doc(ReceiptDialog& d) { return d.f_doc; }
    static QPushButton* from_file(ReceiptDialog& d) { return d.from_file; }
    static void pick(ReceiptDialog& d, const QString& text) { d._picked(text); }
    static void save(ReceiptDialog& d) { d._save(); }
    static void new_item(ReceiptDialog& d) { d._new_item(); }
    static void from_file_clicked(ReceiptDialog& d) { d._from_file(); }
    static std::size_t lines(ReceiptDialog& d) { return d.lines.size(); }
    // Writes into the line itself, past the checks a cell makes, so a test can post a quantity
    // that typing would refuse.
    static void set_qty(ReceiptDialog& d, std::size_t i, const char* q) { d.lines[i].qty = as_decimal(q); }
    // Types into a cell as the user does, then lets the deferred re-render and refusal run.
    static void type(ReceiptDialog& d, int row, int col, const QString& text) {
        // Changing the item's text emits the table's change signal at once; only the follow-up
        // work waits for the event loop.
        d.table->item(row, col)->setText(text);
        QCoreApplication::processEvents();
    }
    // Shows the dialog in front and types into the quantity cell its first line opened, leaving
    // the cell open: no Enter, the focus stays in it.
    static void type_open(ReceiptDialog& d, const QString& text) {
        d.show();
        // focusWidget() returns null unless the application has an active window, so the test must
        // wait for activation before it looks for the editor.
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        QCoreApplication::processEvents();  // the line's quantity cell opens
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "no cell editor opened";
        editor->selectAll();
        for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        ASSERT_EQ(d.table->indexWidget(d.table->currentIndex()), editor);  // still open
    }
    // Filled in by stocked(), and 0 until a test calls it.
    long long filter_id = 0, pads_id = 0, oil_id = 0;
    // The cards differ in what a receipt may change: the filter has only a purchase price, the
    // pads have both prices, the oil has neither, and the last card is archived. None of them has
    // an opening movement, so the tests can count movements from 0.
    void stocked() {
        filter_id = card(QStringLiteral("Фильтр масляный"), QStringLiteral("W 712/75"), "400", "0", false,
                         QStringLiteral("MANN"));
        pads_id = card(QStringLiteral("Колодки"), QStringLiteral("GDB1550"), "1500", "2100");
        oil_id = card(QStringLiteral("Масло"), {}, "0", "0");
        card(QStringLiteral("Старая"), QStringLiteral("OLD-1"), "0", "0", true);
    }
};

namespace {

TEST_F(ReceiptDialogTest, ThreeLinesSummedAndPostedAsOneReceipt) {
    stocked();
    auto d = dialog(*s().get_item(filter_id));
    EXPECT_FALSE(from_file(*d)->isVisibleTo(d.get()));  // no import handed in yet
    // The search ignores case and punctuation: gdb-1550 finds GDB1550, and w71275 below finds W
    // 712/75.
    pick(*d, QStringLiteral("gdb-1550"));
    pick(*d, QStringLiteral("Масло"));
    pick(*d, QStringLiteral("w71275"));  // already listed: its quantity grows
    ASSERT_EQ(lines(*d), 3u);
    EXPECT_EQ(table(*d)->item(0, 3)->text(), QStringLiteral("2"));
    EXPECT_EQ(table(*d)->item(0, 1)->text(), QStringLiteral("W 712/75 / MANN"));
    type(*d, 0, 3, QStringLiteral("2,5"));
    // Spaces between the thousands and a decimal comma are read, and the price is rounded to
    // kopecks: 1450,555 becomes 1450,56.
    type(*d, 1, 4, QStringLiteral("1 450,555"));
    type(*d, 2, 3, QStringLiteral("4,5"));
    // The price is rounded before it is multiplied, so the line sum comes from 612,34 and not from
    // 612,344.
    type(*d, 2, 4, QStringLiteral("612,344"));
    EXPECT_EQ(table(*d)->item(0, 3)->text(), QStringLiteral("2,5"));
    EXPECT_EQ(table(*d)->item(1, 4)->text(), QStringLiteral("1\u00A0450,56"));
    EXPECT_EQ(table(*d)->item(2, 5)->text(), QStringLiteral("2\u00A0755,53"));  // 4,5 × 612,34 = 2755,53
    // 1000 + 1450,56 + 2755,53
    EXPECT_EQ(total(*d), QStringLiteral("5\u00A0206,09 ₽"));
    doc(*d)->setText(QStringLiteral("  Автодок, накладная № 77 "));
    save(*d);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // One batch over three movements is what makes this a single receipt in the journal.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT batch) FROM movements WHERE type='in'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements WHERE type='in'"), 3);
    EXPECT_EQ(scalar("SELECT doc FROM movements LIMIT 1"), QStringLiteral("Автодок, накладная № 77"));
    EXPECT_EQ(stock_of(s().stock(), oil_id), as_decimal("4.5"));
    // The posting also updates the card: 612.34 becomes its purchase price, and the sale price,
    // which was 0, is set to 612.34 × 1.3 = 796.042, rounded to 796.04.
    EXPECT_EQ(s().get_item(oil_id)->purchase_price, as_decimal("612.34"));
    EXPECT_EQ(s().get_item(oil_id)->sale_price, as_decimal("796.04"));   // with the default markup, 30 %
    EXPECT_EQ(s().get_item(pads_id)->sale_price, as_decimal("2100"));    // a sale price already set stays
}

TEST_F(ReceiptDialogTest, LineSumsAreRoundedBeforeTheyAreAdded) {
    const long long a = card(QStringLiteral("А"), {}, "0.01");
    const long long b = card(QStringLiteral("Б"), {}, "0.01");
    auto d = dialog();
    EXPECT_EQ(total(*d), QStringLiteral("0 ₽"));
    pick(*d, QStringLiteral("А"));
    pick(*d, QStringLiteral("Б"));
    ASSERT_EQ(lines(*d), 2u);
    // Each line is 0,5 × 0,01 = 0,005, shown as 0,01. The total adds the rounded sums and gives
    // 0,02; adding first would give 0,01 and disagree with the lines above it.
    type(*d, 0, 3, QStringLiteral("0,5"));
    type(*d, 1, 3, QStringLiteral("0,5"));
    EXPECT_EQ(table(*d)->item(0, 5)->text(), QStringLiteral("0,01"));
    EXPECT_EQ(total(*d), QStringLiteral("0,02 ₽"));
    (void)a;
    (void)b;
    // Deleting both lines leaves an empty receipt.
    for (int i = 0; i < 2; ++i) {
        // Column 6 holds the delete button. The first row is taken both times because the second
        // line moves up once the table is drawn again.
        qobject_cast<QPushButton*>(table(*d)->cellWidget(0, 6))->click();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(table(*d)->rowCount(), 0);
    EXPECT_EQ(total(*d), QStringLiteral("0 ₽"));
}

TEST_F(ReceiptDialogTest, RefusalsListEveryZeroLineAndWriteNothing) {
    stocked();
    auto d = dialog();
    save(*d);
    ASSERT_EQ(asker.warnings.size(), 1u);
    EXPECT_EQ(asker.warnings[0].title, QStringLiteral("Приход"));
    EXPECT_EQ(asker.warnings[0].text, QStringLiteral("Добавьте хотя бы одну позицию."));
    pick(*d, QStringLiteral("Колодки"));
    pick(*d, QStringLiteral("Масло"));
    // A fragment is enough when a single card matches it.
    pick(*d, QStringLiteral("Фильтр"));
    type(*d, 0, 3, QStringLiteral("0"));
    type(*d, 2, 3, QStringLiteral("0"));
    EXPECT_EQ(table(*d)->item(0, 3)->text(), QStringLiteral("0"));
    save(*d);
    ASSERT_EQ(asker.warnings.size(), 2u);
    // Both zero lines are named in one warning, and Масло, left at its starting quantity of 1, is
    // not among them.
    EXPECT_EQ(asker.warnings[1].text, QStringLiteral("Укажите количество больше нуля:\n• Колодки\n• Фильтр масляный"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), 0);
    EXPECT_NE(d->result(), QDialog::Accepted);
}

TEST_F(ReceiptDialogTest, NonFiniteOrOversizedCellsAreRefusedAndTheLineKept) {
    stocked();
    auto d = dialog(*s().get_item(pads_id));
    // Sets a value that differs from the starting 1, so that a refused cell falling back to the
    // default would be noticed below.
    type(*d, 0, 3, QStringLiteral("3"));
    // Quantities beyond a line's (two lines of 5e15 once overflowed a balance), prices beyond
    // kopecks, and what is no number.
    const std::pair<int, const char*> bad[] = {{3, "nan"}, {4, "nan"}, {3, "inf"}, {4, "-Infinity"},
                                               {3, "99999999999999999"}, {3, "1e30"}, {4, "1e27"},
                                               {3, "5e15"}, {3, "1 000 000 000"}, {3, "10 001"}};
    for (const auto& [col, t] : bad) {
        SCOPED_TRACE(t);
        const std::size_t before = asker.warnings.size();
        type(*d, 0, col, QString::fromUtf8(t));
        ASSERT_EQ(asker.warnings.size(), before + 1);
        EXPECT_EQ(asker.warnings.back().title, QStringLiteral("Приход"));
        // A quantity that is a finite number gets the message about size. Nan, the infinities and
        // an oversized price get the general refusal that quotes the typed text.
        if (col == 3 && as_decimal(QString::fromUtf8(t)).is_finite()) {
            EXPECT_TRUE(asker.warnings.back().text.startsWith(QStringLiteral("Слишком большое количество")))
                << asker.warnings.back().text.toStdString();
        } else {
            EXPECT_EQ(asker.warnings.back().text, _refused_number(QString::fromUtf8(t)));
        }
        // Both cells are checked whichever one was typed into, so a refusal may not disturb its
        // neighbour either.
        EXPECT_EQ(table(*d)->item(0, 3)->text(), QStringLiteral("3"));
        EXPECT_EQ(table(*d)->item(0, 4)->text(), QStringLiteral("1\u00A0500"));
    }
    // The order's bound, quoting the text as typed: «1e9» was once told as «1E+9».
    type(*d, 0, 3, QStringLiteral("1e9"));
    EXPECT_EQ(asker.warnings.back().text,
              QStringLiteral("Слишком большое количество «1e9»: в одной строке не бывает больше 10\u00a0000, укажите "
                             "меньше. В строке осталось прежнее значение."));
    // The bound itself is allowed: 10 000 passes, while 10 001 was refused in the list above.
    type(*d, 0, 3, QStringLiteral("10 000"));
    EXPECT_EQ(table(*d)->item(0, 3)->text(), QStringLiteral("10000"));
    // A price the spin boxes would not take is still a number the receipt can hold.
    type(*d, 0, 3, QStringLiteral("3"));
    // 3 × 250 000 000 = 750 000 000.
    type(*d, 0, 4, QStringLiteral("250 000 000"));
    EXPECT_EQ(total(*d), QStringLiteral("750\u00A0000\u00A0000 ₽"));
}

// «4,5005» once showed 4,5005 and its sum while 4,501 was posted, and «0,0004» showed 0,24 ₽ to be
// refused at posting: the journal keeps thousandths, and a finer quantity is refused in its cell.
TEST_F(ReceiptDialogTest, AQuantityFinerThanTheJournalsThousandthsIsRefusedInItsCell) {
    stocked();
    auto d = dialog(*s().get_item(oil_id));
    type(*d, 0, 4, QStringLiteral("612,34"));
    type(*d, 0, 3, QStringLiteral("4,5"));
    // The last two texts are a hair away from 1 and from 0. They must be refused like the others,
    // not rounded to a value the journal could hold.
    for (const char* t : {"4,5005", "0,0004", "1,0000000000000000000000000001", "1e-999999"}) {
        SCOPED_TRACE(t);
        const std::size_t before = asker.warnings.size();
        type(*d, 0, 3, QString::fromUtf8(t));
        ASSERT_EQ(asker.warnings.size(), before + 1);
        EXPECT_EQ(asker.warnings.back().text,
                  QStringLiteral("Количество «%1» не принято: склад ведёт учёт до тысячных, впишите не больше трёх "
                                 "знаков после запятой. В строке осталось прежнее значение.")
                      .arg(QString::fromUtf8(t)));
        EXPECT_EQ(table(*d)->item(0, 3)->text(), QStringLiteral("4,5"));
        EXPECT_EQ(total(*d), QStringLiteral("2\u00A0755,53 ₽"));
    }
    // Zeros past the thousandths change nothing; the sum is of the quantity posted.
    type(*d, 0, 3, QStringLiteral("4,50100"));
    EXPECT_EQ(table(*d)->item(0, 3)->text(), QStringLiteral("4,501"));
    EXPECT_EQ(total(*d), QStringLiteral("2\u00A0756,14 ₽"));

    save(*d);
    // The journal stores quantities as whole thousandths, so 4,501 is kept as 4501.
    EXPECT_EQ(scalar("SELECT qty_milli FROM movements"), QStringLiteral("4501"));
    EXPECT_EQ(s().stock_value(), as_decimal("2756.14"));

    // Typed and posted at once, the cell still open: refused, nothing posted.
    auto e = dialog(*s().get_item(oil_id));
    type_open(*e, QStringLiteral("4,5005"));
    const std::size_t before = asker.warnings.size();
    // No event loop runs between the typing and the save, so the posting has to commit the open
    // editor and notice the refusal by itself.
    save(*e);
    ASSERT_EQ(asker.warnings.size(), before + 1);
    EXPECT_TRUE(asker.warnings.back().text.startsWith(QStringLiteral("Количество «4,5005» не принято")));
    // The one movement is from the receipt posted above.
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), 1);
    EXPECT_NE(e->result(), QDialog::Accepted);
}

TEST_F(ReceiptDialogTest, ABadLineRollsTheWholeReceiptBack) {
    stocked();
    auto d = dialog();
    pick(*d, QStringLiteral("Колодки"));
    pick(*d, QStringLiteral("Масло"));
    // The bad line is the second one, so the first is a valid line that must not stay behind when
    // the posting throws.
    set_qty(*d, 1, "1e40");  // beyond what the journal counts
    EXPECT_ANY_THROW(save(*d));
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), 0);
    EXPECT_EQ(s().get_item(pads_id)->sale_price, as_decimal("2100"));
    EXPECT_NE(d->result(), QDialog::Accepted);
    // The receipt keeps its lines after the failure, so the user's entries are not lost.
    EXPECT_EQ(lines(*d), 2u);
}

TEST_F(ReceiptDialogTest, UnknownTextOffersANewCardAndChoosingAmongSeveral) {
    stocked();
    card(QStringLiteral("Колодки задние"), QStringLiteral("GDB2000"));
    auto d = dialog();
    int cards = 0;
    // Stands in for running the card dialog: it fills in the fields, presses the button and
    // returns the result code the receipt acts on. The cast to a reference throws if any other
    // dialog is opened.
    card_runner.fn = [&](QDialog& dlg) {
        ++cards;
        auto& card = dynamic_cast<ItemDialog&>(dlg);
        // The receipt supplies the quantity, so the card's own opening quantity is disabled;
        // filling in both would count the goods twice.
        EXPECT_FALSE(card.f_start->isEnabled());
        EXPECT_EQ(card.f_start->toolTip(), QStringLiteral("Количество укажите в приходе"));
        EXPECT_EQ(card.findChild<QLineEdit*>()->text(), QStringLiteral("Старая"));  // the name field comes first
        card.findChildren<QDoubleSpinBox*>().at(0)->setValue(55);  // purchase price
        card.findChildren<QPushButton*>().last()->click();            // СОХРАНИТЬ
        return card.result();
    };
    // The No ends the first pick without a card being opened; the Yes lets the second pick reach
    // card_runner.
    asker.answers = {false, true};
    pick(*d, QStringLiteral("Старая"));  // archived: not found
    EXPECT_EQ(cards, 0);
    ASSERT_EQ(asker.questions.size(), 1u);
    EXPECT_EQ(asker.questions[0].text, QStringLiteral("«Старая» нет в номенклатуре. Создать новую позицию?"));
    pick(*d, QStringLiteral("Старая"));
    EXPECT_EQ(cards, 1);
    ASSERT_EQ(lines(*d), 1u);
    // The new line takes its price from the card just saved.
    EXPECT_EQ(table(*d)->item(0, 4)->text(), QStringLiteral("55"));
    EXPECT_TRUE(d->created_items);
    // The new card is suggested now.
    bool suggested = false;
    // The suggestions must be rebuilt after a card is created, or the search would not offer it
    // until the next receipt.
    for (int r = 0; r < search(*d)->model->rowCount(); ++r)
        suggested |= search(*d)->model->item(r)->data(KEY_ROLE).toString() == QStringLiteral("Старая");
    EXPECT_TRUE(suggested);
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), 0);  // no opening balance of its own

    // The text gdb matches two cards, so the receipt asks which one is meant; index 1 takes the
    // second of those offered.
    asker.picks = {1};
    pick(*d, QStringLiteral("gdb"));
    ASSERT_EQ(asker.offered.size(), 1u);
    EXPECT_EQ(asker.offered.back(), (QStringList{QStringLiteral("Колодки  ·  GDB1550"),
                                                       QStringLiteral("Колодки задние  ·  GDB2000")}));
    EXPECT_EQ(table(*d)->item(1, 0)->text(), QStringLiteral("Колодки задние"));
}

// Letters in a price once made it 0 and a minus was dropped; the rouble typed after a price is read.
TEST_F(ReceiptDialogTest, CellsReadTheRoubleAndRefuseLettersAndNegativesKeepingTheValue) {
    stocked();
    auto d = dialog(*s().get_item(pads_id));
    type(*d, 0, 4, QStringLiteral("1 450,50 руб."));
    EXPECT_EQ(table(*d)->item(0, 4)->text(), QStringLiteral("1\u00A0450,50"));
    type(*d, 0, 4, QStringLiteral("1500₽"));
    type(*d, 0, 3, QStringLiteral("2"));
    EXPECT_EQ(total(*d), QStringLiteral("3\u00A0000 ₽"));
    EXPECT_TRUE(asker.warnings.empty());
    // Every refusal ends with the same sentence about the kept value, which lets one check cover
    // both letters and negatives.
    const std::pair<int, const char*> bad[] = {{4, "полторы тысячи"}, {3, "два"}, {3, "-2"}, {4, "-1 500 р."}};
    for (const auto& [col, t] : bad) {
        SCOPED_TRACE(t);
        const std::size_t before = asker.warnings.size();
        type(*d, 0, col, QString::fromUtf8(t));
        ASSERT_EQ(asker.warnings.size(), before + 1);
        EXPECT_TRUE(asker.warnings.back().text.endsWith(QStringLiteral("В строке осталось прежнее значение.")));
        EXPECT_EQ(table(*d)->item(0, 3)->text(), QStringLiteral("2"));
        EXPECT_EQ(table(*d)->item(0, 4)->text(), QStringLiteral("1\u00A0500"));
    }
    // The last text is both negative and followed by a rouble sign in letters. The sign is read as
    // money first, so the message is about the minus and not about the letters.
    EXPECT_TRUE(asker.warnings.back().text.contains(QStringLiteral("не может быть отрицательным")));
}

// A card made for a receipt that is then cancelled goes with it; one that something already holds
// stays, and the opener is told to reload.
TEST_F(ReceiptDialogTest, ACardMadeHereGoesWithACancelledReceiptUnlessItIsHeld) {
    auto d = dialog();
    EXPECT_FALSE(d->created_items);
    QString name = QStringLiteral("Хомут");
    // The name is captured by reference, so changing the variable before each new_item call names
    // the next card.
    card_runner.fn = [&name](QDialog& dlg) {
        dlg.findChild<QLineEdit*>()->setText(name);
        dlg.findChildren<QPushButton*>().last()->click();
        return dlg.result();
    };
    new_item(*d);
    name = QStringLiteral("Шланг");
    new_item(*d);
    EXPECT_EQ(count("SELECT COUNT(*) FROM items"), 2);
    EXPECT_TRUE(d->created_items);
    // The answers serve the two reject() calls in turn: No keeps the receipt and both cards, Yes
    // drops it.
    asker.answers = {false, true};
    d->reject();  // No: the receipt and its cards stay
    EXPECT_EQ(count("SELECT COUNT(*) FROM items"), 2);
    // Puts a movement on the second card behind the receipt's back, so that the cancel finds one
    // free card and one in use.
    s().add_movement(*s().items().back().id, QStringLiteral("in"), Decimal(1));  // "Шланг" is held now
    d->reject();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(scalar("SELECT group_concat(name) FROM items"), QStringLiteral("Шланг"));
    // Stays true because one made card is left in the store. In the second half the only card is
    // removed, and the flag goes back to false.
    EXPECT_TRUE(d->created_items);

    auto other = dialog();
    name = QStringLiteral("Клапан");
    new_item(*other);
    asker.answers = {true};
    // Takes the other way out, the button instead of reject(), which must remove the card just the
    // same.
    for (QPushButton* b : other->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("ОТМЕНА")) b->click();
    EXPECT_EQ(other->result(), QDialog::Rejected);
    EXPECT_EQ(count("SELECT COUNT(*) FROM items WHERE name = 'Клапан'"), 0);
    EXPECT_FALSE(other->created_items);
}

TEST_F(ReceiptDialogTest, FromFileAsksBeforeDroppingLinesAndClosesOnlyAfterAPosting) {
    stocked();
    auto d = dialog(*s().get_item(pads_id));
    int runs = 0;
    bool posted = false;
    // The callback returns whether the import posted anything, and that decides whether the
    // receipt closes after it.
    d->set_import([&](QWidget* parent) {
        EXPECT_EQ(parent, d.get());
        ++runs;
        return posted;
    });
    EXPECT_TRUE(from_file(*d)->isVisibleTo(d.get()));
    // The first answer stops the import before it starts, so runs stays at 0. The other two let it
    // run, once without a posting and once with one.
    asker.answers = {false, true, true};
    from_file_clicked(*d);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(asker.questions[0].title, QStringLiteral("Приход из файла"));
    from_file_clicked(*d);  // cancelled import: the lines stay
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(lines(*d), 1u);
    EXPECT_NE(d->result(), QDialog::Accepted);
    posted = true;
    from_file_clicked(*d);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // Accepted here means that the import posted; the receipt's own line is dropped, as the
    // question warned.
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), 0);  // the hand-made lines are not posted
}

// Escape, the window's close button and ОТМЕНА drop typed lines only after a Yes; an untouched
// dialog closes at once.
TEST_F(ReceiptDialogTest, EscapeAndCloseAskBeforeDroppingTypedLines) {
    stocked();
    auto untouched = dialog(*s().get_item(pads_id));  // the opener's line is nobody's typing
    untouched->show();
    QTest::keyClick(untouched.get(), Qt::Key_Escape);
    EXPECT_FALSE(untouched->isVisible());
    EXPECT_EQ(untouched->result(), QDialog::Rejected);
    EXPECT_TRUE(asker.questions.empty());

    auto d = dialog();
    d->show();
    pick(*d, QStringLiteral("GDB1550"));
    QCoreApplication::processEvents();
    type(*d, 0, 3, QStringLiteral("3"));
    // No answers the Escape and Yes answers the close() below, so both ways out are seen to ask.
    asker.answers = {false, true};
    QTest::keyClick(d.get(), Qt::Key_Escape);
    ASSERT_EQ(asker.questions.size(), 1u);
    EXPECT_EQ(asker.questions[0].title, QStringLiteral("Приход на склад"));
    EXPECT_EQ(asker.questions[0].text, QStringLiteral("Закрыть без сохранения?"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(lines(*d), 1u);
    d->close();
    EXPECT_EQ(asker.questions.size(), 2u);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), 0);

    auto typed = dialog();
    typed->show();
    // A single letter in the document field counts as typing, even with no lines in the receipt.
    QTest::sendKeyEvent(QTest::Click, doc(*typed), Qt::Key_unknown, QStringLiteral("У"), Qt::NoModifier);
    asker.answers = {false, false, true};
    QTest::keyClick(typed.get(), Qt::Key_Escape);
    // The asker is shared with the dialog above, whose two questions are counted here as well.
    EXPECT_EQ(asker.questions.size(), 3u);
    EXPECT_TRUE(typed->isVisible());
    QPushButton* cancel = nullptr;
    for (QPushButton* b : typed->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("ОТМЕНА")) cancel = b;
    ASSERT_NE(cancel, nullptr);
    cancel->click();  // the question Escape asks, and No keeps the dialog
    ASSERT_EQ(asker.questions.size(), 4u);
    EXPECT_EQ(asker.questions[3].text, QStringLiteral("Закрыть без сохранения?"));
    EXPECT_TRUE(typed->isVisible());
    cancel->click();
    EXPECT_EQ(asker.questions.size(), 5u);
    EXPECT_FALSE(typed->isVisible());

    auto clean = dialog();
    clean->show();
    for (QPushButton* b : clean->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("ОТМЕНА")) b->click();
    EXPECT_FALSE(clean->isVisible());
    EXPECT_EQ(asker.questions.size(), 5u);
}

// A figure typed and left open in its cell is what the posting posts; one the cell refuses is
// shown and stops the posting; the window's close asks about it as about any edit.
TEST_F(ReceiptDialogTest, AFigureLeftOpenInItsCellIsPostedOrAskedAbout) {
    stocked();
    auto d = dialog(*s().get_item(pads_id));
    type_open(*d, QStringLiteral("3"));
    save(*d);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // A new line starts with quantity 1, so a stock of 3 shows that the figure in the open editor
    // was posted.
    EXPECT_EQ(stock_of(s().stock(), pads_id), as_decimal("3"));

    auto refused = dialog(*s().get_item(pads_id));
    type_open(*refused, QStringLiteral("-3"));
    save(*refused);
    ASSERT_EQ(asker.warnings.size(), 1u);
    EXPECT_EQ(asker.warnings[0].text, _refused_negative(QStringLiteral("-3")));
    EXPECT_TRUE(refused->isVisible());
    EXPECT_EQ(table(*refused)->item(0, 3)->text(), QStringLiteral("1"));
    // Lets events left by the commit run, since a deferred refusal could otherwise repeat the
    // warning later.
    QCoreApplication::processEvents();
    EXPECT_EQ(asker.warnings.size(), 1u);  // told once
    EXPECT_EQ(stock_of(s().stock(), pads_id), as_decimal("3"));

    auto closed = dialog(*s().get_item(pads_id));
    type_open(*closed, QStringLiteral("5"));
    asker.answers = {false};
    closed->close();
    ASSERT_EQ(asker.questions.size(), 1u);
    EXPECT_EQ(asker.questions[0].text, QStringLiteral("Закрыть без сохранения?"));
    EXPECT_TRUE(closed->isVisible());
    // Closing commits the open editor before it asks, so after a No the typed 5 is in the cell.
    EXPECT_EQ(table(*closed)->item(0, 3)->text(), QStringLiteral("5"));
}

// A tap on ПРОВЕСТИ ПРИХОД, press and release together, while the cell holds a figure it refuses:
// the posting stops on the refusal, told once, and nothing is posted.
TEST_F(ReceiptDialogTest, AQuickClickStopsOnTheFigureItsCellRefused) {
    stocked();
    for (const test::Tap how : {test::Tap::at_once, test::Tap::queued}) {
        // The second text ends in the letter O, not a zero, so it is refused as no number, while
        // the first is refused as negative.
        for (const QString& typed : {QStringLiteral("-2"), QStringLiteral("1O")}) {
            SCOPED_TRACE(test::tap_name(how) + std::string(" ") + typed.toStdString());
            // The asker outlives the dialogs of this loop, so its warnings are cleared to let each
            // round count from 0.
            asker.warnings.clear();
            auto d = dialog(*s().get_item(pads_id));
            type_open(*d, typed);
            QPushButton* post = nullptr;
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("ПРОВЕСТИ ПРИХОД")) post = b;
            ASSERT_NE(post, nullptr);
            test::tap(post, how);
            // Several turns of the event loop give queued clicks and deferred refusals time to
            // arrive, so a second warning or a late posting would be caught.
            for (int k = 0; k < 3; ++k) QTest::qWait(5);
            EXPECT_TRUE(d->isVisible());
            EXPECT_NE(d->result(), QDialog::Accepted);
            ASSERT_EQ(asker.warnings.size(), 1u);
            // The expected text comes from the cell reader itself, so this checks which refusal is
            // shown and leaves its wording to that function.
            EXPECT_EQ(asker.warnings[0].text, read_cell_number(typed).refusal);
            EXPECT_EQ(table(*d)->item(0, 3)->text(), QStringLiteral("1"));
            EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), 0);
        }
    }
}

// The window's close at once after a figure the cell refuses asks, naming the value; No keeps
// the receipt, Yes drops it.
TEST_F(ReceiptDialogTest, ClosingAtOnceAfterARefusedFigureAsksAndNamesIt) {
    stocked();
    auto d = dialog(*s().get_item(pads_id));
    type_open(*d, QStringLiteral("три"));
    asker.answers = {false, true};
    d->close();
    ASSERT_EQ(asker.questions.size(), 1u);
    // The refusal and the question arrive as one message, so the user is not shown a warning and
    // then a second box.
    EXPECT_EQ(asker.questions[0].text,
              read_cell_number(QStringLiteral("три")).refusal + QStringLiteral("\n\nЗакрыть без сохранения?"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(table(*d)->item(0, 3)->text(), QStringLiteral("1"));
    // Waits for the deferred refusal, which must stay silent now that the question has named the
    // value.
    for (int k = 0; k < 3; ++k) QTest::qWait(5);
    EXPECT_TRUE(asker.warnings.empty());  // the question told it
    d->close();
    EXPECT_EQ(asker.questions.size(), 2u);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), 0);
}

// Enter in the receipt's search takes the one suggestion shown, not the fragment typed.
TEST_F(ReceiptDialogTest, EnterInTheSearchTakesTheOnlySuggestion) {
    stocked();
    auto d = dialog();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    SearchBox* box = search(*d);
    box->setFocus();
    // Typed as key events because a completer reacts to the user's editing and not to setText().
    for (QChar ch : QStringLiteral("gdb"))
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    ASSERT_TRUE(box->comp->popup()->isVisible());
    // An open completer popup receives the keyboard, so Enter is sent to it and not to the search
    // box.
    QTest::keyClick(box->comp->popup(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(lines(*d), 1u);
    EXPECT_EQ(table(*d)->item(0, 0)->text(), QStringLiteral("Колодки"));
    // A question here would mean that the fragment was looked up as a name instead of the
    // suggestion being taken.
    EXPECT_TRUE(asker.questions.empty());
}

TEST_F(ReceiptDialogTest, NamesStayPlainTextInCellsAndCompleterLines) {
    // The name holds both a tag and an entity, so rendering it as rich text or escaping it once
    // more would change what is compared.
    card(QStringLiteral("<b>Жирный</b> &lt;"), QStringLiteral("<i>A</i>"));
    auto d = dialog();
    const QString shown = search(*d)->model->item(0)->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("<b>Жирный</b> &lt;   ·   <i>A</i>"))) << shown.toStdString();
    // The spacing around the dot is narrower than in the suggestion, and the line must still lead
    // to its card.
    pick(*d, QStringLiteral("<b>Жирный</b> &lt; · <i>A</i>"));
    ASSERT_EQ(lines(*d), 1u);
    EXPECT_EQ(table(*d)->item(0, 0)->text(), QStringLiteral("<b>Жирный</b> &lt;"));
}

}  // namespace
}  // namespace malvek::ui
