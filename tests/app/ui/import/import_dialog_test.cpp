// The review dialog: its fields and choices, the table's drawing and editing, the chooser's
// answers applied to a line.

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "import_fixture.h"
#include "app/demo/demo.h"
#include "app/importer/recognise/parse.h"
#include "support/app_look.h"
#include "support/cut_cells.h"

using namespace import_test;

namespace {

using Fixture = ImportDialogFixture;

// The document most tests here start from. With VAT its total is 2 × 120 + 4 × 60 = 480, without
// VAT 2 × 100 + 4 × 50 = 400. Changing a number here changes the sums expected throughout the
// tests below.
ParsedDoc two_lines() {
    ParsedDoc d;
    d.path = QStringLiteral("/tmp/upd-7.xlsx");
    d.supplier = QStringLiteral("ООО «Альфа»");
    d.doc_title = QStringLiteral("УПД № 7 от 01.02.2024");
    d.has_net = d.has_gross = true;
    d.lines = {line("Фильтр масляный", "W712", "2", dec("100.00"), dec("120.00"), {"OC-90"}),
               line("Свеча зажигания", "BKR6", "4", dec("50.00"), dec("60.00"))};
    return d;
}

// The cell must already hold an item: QTableWidget::item() returns null for a cell without one,
// and this does not check.
QColor fg(QTableWidget* t, int r, int c) { return t->item(r, c)->foreground().color(); }

}  // namespace

TEST(ImportDialog, MatchesEveryLineOnceAndDrawsTheStates) {
    Fixture f;
    // The card's article is written with a space and the document's without, and the two still
    // have to match.
    f.add_item(QStringLiteral("Фильтр Mann"), QStringLiteral("W 712"), QStringLiteral("MANN"));
    f.open_default(two_lines());
    ASSERT_EQ(f.rows().size(), 2u);
    for (const ReviewRow& r : f.rows()) {
        EXPECT_TRUE(r.include);
        EXPECT_FALSE(r.manual);
        // An empty price means that nothing was typed. The cell then shows the document's own
        // price, here 120 with VAT, and follows the VAT choice.
        EXPECT_FALSE(r.price);
    }
    ASSERT_TRUE(f.rows()[0].item);
    EXPECT_EQ(f.rows()[0].item->name, QStringLiteral("Фильтр Mann"));
    EXPECT_FALSE(f.rows()[1].item);

    QTableWidget* t = f.table();
    EXPECT_EQ(t->rowCount(), 2);
    EXPECT_EQ(f.cell(0, C_MATCH), QStringLiteral("✓ Фильтр Mann"));
    EXPECT_EQ(fg(t, 0, C_MATCH), QColor(GREEN));
    EXPECT_EQ(t->item(0, C_MATCH)->toolTip(),
              QStringLiteral("Фильтр Mann · W 712 / MANN\nНайдено по артикулу"));
    EXPECT_TRUE(t->item(0, C_MATCH)->font().bold());
    EXPECT_EQ(f.cell(1, C_MATCH), QStringLiteral("+ новая карточка"));
    EXPECT_EQ(fg(t, 1, C_MATCH), QColor(ORANGE));
    EXPECT_EQ(t->item(1, C_MATCH)->toolTip(), QStringLiteral("Будет создана новая позиция склада"));
    EXPECT_EQ(t->item(0, C_NAME)->toolTip(), QStringLiteral("В документе: Фильтр масляный W712"));
    EXPECT_EQ(f.cell(0, C_QTY), QStringLiteral("2"));
    EXPECT_EQ(f.cell(0, C_PRICE), QStringLiteral("120"));
    EXPECT_EQ(f.cell(0, C_SUM), QStringLiteral("240"));
    // The sum is derived from quantity and price, 2 × 120 = 240, so its cell takes no typing while
    // the price cell does.
    EXPECT_FALSE(t->item(0, C_SUM)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(t->item(0, C_PRICE)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(t->item(0, 0)->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    // The line that will become a new card counts too: 240 for the filter and 4 × 60 = 240 for the
    // plug.
    EXPECT_EQ(f.total()->text(), QStringLiteral("480 ₽"));
    EXPECT_EQ(f.summary()->text(), QStringLiteral("Строк в документе: 2.  Найдено на складе: 1.  Новых карточек: 1.  "
                                                  "Не загружать: 0.  Правка ячейки — двойной щелчок."));
    EXPECT_EQ(t->item(1, C_EDIT)->flags(), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    EXPECT_EQ(t->item(1, C_EDIT)->toolTip(), QStringLiteral("Выбрать позицию склада / новая карточка / не загружать"));
    EXPECT_EQ(t->cellWidget(1, C_EDIT), nullptr);  // painted, not a button per row
    EXPECT_EQ(f.f_supplier()->text(), QStringLiteral("ООО «Альфа»"));
    // The reference joins the supplier and the document's title with a comma. The same text,
    // stored with a stock movement, is what marks a document as already received.
    EXPECT_EQ(f.doc_ref(), QStringLiteral("ООО «Альфа», УПД № 7 от 01.02.2024"));
    EXPECT_TRUE(f.warn()->isHidden());
}

TEST(ImportDialog, VatChoiceFollowsTheDocumentsPrices) {
    struct Case {
        bool net, gross;
        std::optional<bool> setting;  // none: the key is missing
        bool enabled, with_vat;
    };
    // The setting decides only where the document has both prices, and a missing key then means
    // with VAT. With a single kind of price the buttons are disabled and the choice follows that
    // price whatever the setting says: gross alone gives with VAT even for false, net alone gives
    // without VAT even for true. With neither price the result is without VAT.
    const Case cases[] = {
        {true, true, std::nullopt, true, true}, {true, true, false, true, false}, {true, true, true, true, true},
        {false, true, false, false, true},      {true, false, true, false, false}, {false, false, true, false, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        ParsedDoc d = two_lines();
        d.has_net = c.net;
        d.has_gross = c.gross;
        Settings s;
        if (c.setting) s[QStringLiteral("import_with_vat")] = *c.setting;
        f.open(d, s);
        // Button 0 stands for prices with VAT and button 1 for prices without it; click_vat() in
        // the next test uses the same numbers.
        EXPECT_EQ(f.vat()->button(0)->isEnabled(), c.enabled) << c.net << c.gross;
        EXPECT_EQ(f.vat()->button(1)->isEnabled(), c.enabled);
        EXPECT_EQ(f.with_vat(), c.with_vat) << c.net << c.gross;
    }
}

TEST(ImportDialog, SwitchingVatRedrawsUntypedPricesOnly) {
    Fixture f;
    f.open_default(two_lines());
    f.d->show();
    f.type_cell(1, C_PRICE, QStringLiteral("0"));
    EXPECT_EQ(f.rows()[1].price, Decimal(0));  // a typed 0 is a price
    // Row 0 has no typed price, so it goes from 120 to 100 and its sum to 200. Row 1 keeps the
    // typed 0 and adds nothing, which makes the total 200 rather than 400.
    f.click_vat(1);
    EXPECT_FALSE(f.with_vat());
    EXPECT_EQ(f.cell(0, C_PRICE), QStringLiteral("100"));
    EXPECT_EQ(f.cell(0, C_SUM), QStringLiteral("200"));
    EXPECT_EQ(f.cell(1, C_PRICE), QStringLiteral("0"));
    EXPECT_EQ(f.total()->text(), QStringLiteral("200 ₽"));
    // A space between thousands and a decimal comma are both read, and the amount is rounded to
    // two places: 1234,567 becomes 1234.57.
    f.type_cell(0, C_PRICE, QStringLiteral("1 234,567"));
    EXPECT_EQ(f.rows()[0].price, dec("1234.57"));
    // Going back to prices with VAT does not return row 0 to 120, because its price is now a typed
    // one. The sum is 2 × 1234.57 = 2469.14, and both cells group thousands with a no-break space.
    f.click_vat(0);
    EXPECT_EQ(f.cell(0, C_PRICE), QStringLiteral("1\u00a0234,57"));
    EXPECT_EQ(f.cell(0, C_SUM), QStringLiteral("2\u00a0469,14"));
    // the price cell's own text reads back to the same amount
    f.type_cell(0, C_PRICE, f.cell(0, C_PRICE));
    EXPECT_EQ(f.rows()[0].price, dec("1234.57"));
}

TEST(ImportDialog, KindAndMarkupFromTheSettings) {
    struct Case {
        Json kind;
        Json markup;
        int kind_index;
        double markup_value;
    };
    // A markup stored as text may use a comma, so «12,5» gives 12.5. Text that is no number gives
    // 0, while a missing key gives 30, so the two cases must stay apart. 20000 is held to the
    // upper limit of 10000. A kind that is empty or unknown falls back to the first entry.
    const Case cases[] = {{Json("consumable"), Json("12,5"), 1, 12.5}, {Json(""), Json("abc"), 0, 0},
                          {Json("tyre"), Json("20000"), 0, 10000},      {Json(), Json(), 0, 30}};
    for (const Case& c : cases) {
        Fixture f;
        Settings s;
        // A null in the table leaves the key out of the settings altogether instead of storing a
        // null under it.
        if (!c.kind.is_null()) s[QStringLiteral("import_kind")] = c.kind;
        if (!c.markup.is_null()) s[QStringLiteral("default_markup")] = c.markup;
        f.open(two_lines(), s);
        EXPECT_EQ(f.f_kind()->currentIndex(), c.kind_index);
        EXPECT_DOUBLE_EQ(f.f_markup()->value(), c.markup_value);
    }
    Fixture f;
    f.open_default(two_lines());
    EXPECT_EQ(f.f_kind()->itemText(0), QStringLiteral("Запчасть"));
    EXPECT_EQ(f.f_kind()->itemData(1).toString(), QStringLiteral("consumable"));
}

TEST(ImportDialog, WarningLineAndReceiptReference) {
    Fixture f;
    const long long id = f.add_item(QStringLiteral("Лампа"));
    // The movement carries exactly the reference that the dialog will build from two_lines(),
    // which is how the document is recognised as received before. A change to the supplier or the
    // title there has to be repeated here.
    f.s->add_movement(id, QStringLiteral("in"), Decimal(1), Decimal(10), QStringLiteral("ООО «Альфа», УПД № 7 от 01.02.2024"));
    ParsedDoc d = two_lines();
    d.warnings = QStringList{QStringLiteral("Поставщик не найден — впишите вручную."), QStringLiteral("Второе.")};
    f.open_default(d);
    EXPECT_FALSE(f.warn()->isHidden());
    // The sentence about the repeated document comes first, then the parser's warnings in their
    // own order, each with its own sign.
    EXPECT_EQ(f.warn()->text(),
              QStringLiteral("⚠ Этот документ уже проводили приходом. Проверьте, не загружаете ли его второй раз.  "
                             "⚠ Поставщик не найден — впишите вручную.  ⚠ Второе."));
    // edits after opening neither show nor hide the sentence
    f.f_supplier()->setText(QStringLiteral("   "));
    EXPECT_TRUE(f.warn()->text().startsWith(QStringLiteral("⚠ Этот документ")));
    // A supplier of blanks counts as empty, so the title stands alone without a leading comma.
    EXPECT_EQ(f.doc_ref(), QStringLiteral("УПД № 7 от 01.02.2024"));
    f.f_doc()->setText(QString());
    // With both fields empty the reference is empty too, and an empty reference must not be
    // reported as an imported document: it would match nothing in particular.
    EXPECT_EQ(f.doc_ref(), QString());
    EXPECT_FALSE(f.s->doc_imported(f.doc_ref()));
}

TEST(ImportDialog, CellEditsAreWrittenBack) {
    Fixture f;
    f.open_default(two_lines());
    f.d->show();
    f.key_cell(0, C_QTY, QStringLiteral("3"));
    EXPECT_EQ(f.rows()[0].qty, Decimal(3));
    EXPECT_EQ(f.cell(0, C_QTY), QStringLiteral("3"));
    f.type_cell(0, C_QTY, QStringLiteral("1,25"));
    EXPECT_EQ(f.rows()[0].qty, dec("1.25"));
    // 1.25 × 120 = 150: the sum is redrawn from the edited quantity.
    EXPECT_EQ(f.cell(0, C_SUM), QStringLiteral("150"));
    // A name cannot be emptied. Blanks leave the old name in both the row and the cell, whereas
    // the edit after this one is accepted with its outer spaces trimmed.
    f.type_cell(0, C_NAME, QStringLiteral("  "));
    EXPECT_EQ(f.rows()[0].name, QStringLiteral("Фильтр масляный"));
    EXPECT_EQ(f.cell(0, C_NAME), QStringLiteral("Фильтр масляный"));
    f.type_cell(0, C_NAME, QStringLiteral(" Фильтр W712 "));
    EXPECT_EQ(f.rows()[0].name, QStringLiteral("Фильтр W712"));
    // Empty text is treated by column: the unit falls back to «шт», while the article below is
    // really cleared, since a line may have none.
    f.type_cell(0, C_UNIT, QString());
    EXPECT_EQ(f.rows()[0].unit, QStringLiteral("шт"));
    f.type_cell(0, C_ART, QString());
    EXPECT_EQ(f.rows()[0].article, QString());
    f.type_cell(0, C_BRAND, QStringLiteral("MANN"));
    EXPECT_EQ(f.rows()[0].brand, QStringLiteral("MANN"));
    // The blank name and the empty unit were put right without a message; warnings are kept for
    // numbers that are refused.
    EXPECT_TRUE(f.asker.warnings.empty());
}

TEST(ImportDialog, ANumberTheSumsCannotCarryKeepsThePreviousValue) {
    Fixture f;
    f.open_default(two_lines());
    f.d->show();
    // Each text is tried in a quantity and in a price, so the loop leaves six warnings, and the
    // quantity after it brings the seventh.
    for (const char* typed : {"inf", "nan", "1e30"}) {
        f.type_cell(0, C_QTY, QString::fromLatin1(typed));
        Fixture::settle();
        EXPECT_EQ(f.rows()[0].qty, Decimal(2)) << typed;
        EXPECT_EQ(f.cell(0, C_QTY), QStringLiteral("2"));
        f.type_cell(1, C_PRICE, QString::fromLatin1(typed));
        Fixture::settle();
        // The price stays empty instead of turning into 0. The row therefore goes on using the
        // document's 60, and the total at the end is still 480.
        EXPECT_FALSE(f.rows()[1].price) << typed;
    }
    // A quantity whose sum holds but that no stock can have: 5e15 once overflowed a balance.
    f.type_cell(0, C_QTY, QStringLiteral("5e15"));
    Fixture::settle();
    EXPECT_EQ(f.rows()[0].qty, Decimal(2));
    ASSERT_EQ(f.asker.warnings.size(), 7u);
    EXPECT_EQ(f.asker.warnings[0].text,
              QStringLiteral("Значение «inf» не принято: впишите обычное число. В строке осталось прежнее значение."));
    EXPECT_EQ(f.total()->text(), QStringLiteral("480 ₽"));
}

// «1e9» in a quantity was told here as «Значение «1e9» не принято…», in a receipt as «1E+9», and
// 10 001 went in where an order refused it: one bound for every line, its refusal quoting the text.
TEST(ImportDialog, AQuantityBeyondALinesBoundIsRefusedAsTyped) {
    Fixture f;
    f.open_default(two_lines());
    f.d->show();
    // The bound is 10 000 inclusive: one more is refused, and so is half a unit more. The first
    // text is in exponent form and has to come back in the warning as «1e9», not as the number
    // would be printed.
    for (const char* typed : {"1e9", "10 001", "10000,5"}) {
        SCOPED_TRACE(typed);
        f.key_cell(0, C_QTY, QString::fromUtf8(typed));
        EXPECT_EQ(f.rows()[0].qty, Decimal(2));
        EXPECT_EQ(f.cell(0, C_QTY), QStringLiteral("2"));
        ASSERT_FALSE(f.asker.warnings.empty());
        EXPECT_EQ(f.asker.warnings.back().text,
                  QStringLiteral("Слишком большое количество «%1»: в одной строке не бывает больше 10\u00a0000, "
                                 "укажите меньше. В строке осталось прежнее значение.")
                      .arg(QString::fromUtf8(typed)));
    }
    // The bound itself is accepted, typed with a space between thousands, and the count below
    // stays at the three earlier refusals.
    f.key_cell(0, C_QTY, QStringLiteral("10 000"));
    EXPECT_EQ(f.rows()[0].qty, Decimal(10000));
    EXPECT_EQ(f.asker.warnings.size(), 3u);
}

// «2,0005» once showed with its sum and was posted as 2,001: the journal keeps thousandths.
TEST(ImportDialog, AQuantityFinerThanThousandthsIsRefusedInItsCell) {
    Fixture f;
    f.open_default(two_lines());
    f.d->show();
    // Four places after the comma with a last digit that matters. The value is refused rather than
    // rounded, so row, cell and total stay as they were.
    f.key_cell(0, C_QTY, QStringLiteral("2,0005"));
    EXPECT_EQ(f.rows()[0].qty, Decimal(2));
    EXPECT_EQ(f.cell(0, C_QTY), QStringLiteral("2"));
    EXPECT_EQ(f.total()->text(), QStringLiteral("480 ₽"));
    ASSERT_EQ(f.asker.warnings.size(), 1u);
    EXPECT_EQ(f.asker.warnings[0].text, QStringLiteral("Количество «2,0005» не принято: склад ведёт учёт до тысячных, "
                                                       "впишите не больше трёх знаков после запятой. В строке "
                                                       "осталось прежнее значение."));
    // Also four digits after the comma, but the last is a zero, so the value is a whole number of
    // thousandths and passes. What counts is the value, not the length of the text. The cell drops
    // the zero, and the sum is 2.001 × 120 = 240.12.
    f.type_cell(0, C_QTY, QStringLiteral("2,0010"));
    EXPECT_EQ(f.cell(0, C_QTY), QStringLiteral("2,001"));
    EXPECT_EQ(f.cell(0, C_SUM), QStringLiteral("240,12"));
    EXPECT_EQ(f.asker.warnings.size(), 1u);
}

// "1 500 руб." in a price cell once became 0 and "-3" a quantity of 3: the rouble is read past,
// letters and a minus keep the row's value with a word.
TEST(ImportDialog, ACellReadsTheRoubleAfterANumberAndKeepsItsValueForAnythingElse) {
    Fixture f;
    f.open_default(two_lines());
    f.d->show();
    // The spaces, the decimal comma and the currency word have to be read together: the result is
    // 1500.50, with no warning.
    f.type_cell(1, C_PRICE, QStringLiteral("1 500,50 руб."));
    Fixture::settle();
    EXPECT_EQ(f.rows()[1].price, dec("1500.50"));
    f.type_cell(1, C_PRICE, QStringLiteral("1500₽"));
    Fixture::settle();
    EXPECT_EQ(f.rows()[1].price, dec("1500"));
    EXPECT_TRUE(f.asker.warnings.empty());
    // The value kept is the last accepted one, the typed 1500, not the document's price of 60.
    f.type_cell(1, C_PRICE, QStringLiteral("дорого"));
    Fixture::settle();
    EXPECT_EQ(f.rows()[1].price, dec("1500"));
    // A minus gets a message of its own. Dropping the sign would turn a return or a slip into an
    // ordinary quantity of 3.
    f.type_cell(0, C_QTY, QStringLiteral("-3"));
    Fixture::settle();
    EXPECT_EQ(f.rows()[0].qty, Decimal(2));
    EXPECT_EQ(f.cell(0, C_QTY), QStringLiteral("2"));
    ASSERT_EQ(f.asker.warnings.size(), 2u);
    EXPECT_TRUE(f.asker.warnings[0].text.endsWith(QStringLiteral("В строке осталось прежнее значение.")));
    EXPECT_EQ(f.asker.warnings[1].text, QStringLiteral("Значение «-3» не принято: число не может быть "
                                                       "отрицательным. В строке осталось прежнее значение."));
}

TEST(ImportDialog, ALineWithoutAReadableQuantityWaitsForOne) {
    Fixture f;
    ParsedDoc d = two_lines();
    // A quantity that could not be read is held as 0, with the document's own words beside it in
    // unread_qty. The line also lacks a net price and has only the gross 25.00.
    ParsedLine clamp = line("Хомут червячный", "", "0", std::nullopt, dec("25.00"));
    clamp.unread_qty = QStringLiteral("по факту");
    d.lines.push_back(clamp);
    f.open_default(d);
    f.d->show();
    // shown as the document wrote it, loaded, and posting waits for a number
    EXPECT_EQ(f.cell(2, C_QTY), QStringLiteral("по факту"));
    EXPECT_EQ(fg(f.table(), 2, C_QTY), QColor(ORANGE));
    EXPECT_EQ(f.table()->item(2, C_QTY)->toolTip(),
              QStringLiteral("В документе: по факту\nКоличество не прочитано — впишите число"));
    // The line stays ticked although it has no quantity, so it cannot drop out of the receipt
    // unnoticed.
    EXPECT_TRUE(f.rows()[2].include);
    f.post();
    // Posting stops before anything is reported: the warning names the line at fault, and
    // result_info() stays empty, which is how the caller knows that no receipt was made.
    ASSERT_EQ(f.asker.warnings.size(), 1u);
    EXPECT_EQ(f.asker.warnings[0].text, QStringLiteral("Укажите количество больше нуля:\n• Хомут червячный"));
    EXPECT_FALSE(f.d->result_info());

    // A typed number takes the place of the document's words, so the orange goes and the sum can
    // be worked out: 3 × 25 = 75.
    f.type_cell(2, C_QTY, QStringLiteral("3"));
    EXPECT_EQ(f.cell(2, C_QTY), QStringLiteral("3"));
    EXPECT_NE(fg(f.table(), 2, C_QTY), QColor(ORANGE));
    EXPECT_EQ(f.cell(2, C_SUM), QStringLiteral("75"));
    f.post();
    ASSERT_TRUE(f.d->result_info());
    // The two ordinary lines were not posted by the refused attempt; the second one carries the
    // three together.
    EXPECT_EQ(f.d->result_info()->lines, 3);
}

TEST(ImportDialog, ALineLeftOutIsGreyAndOutOfTheTotal) {
    Fixture f;
    f.open_default(two_lines());
    f.d->show();
    QTableWidget* t = f.table();
    t->item(1, 0)->setCheckState(Qt::Unchecked);  // as a click on the box does
    Fixture::settle();
    EXPECT_FALSE(f.rows()[1].include);
    EXPECT_EQ(f.cell(1, C_MATCH), QStringLiteral("— не загружать"));
    EXPECT_EQ(fg(t, 1, C_MATCH), QColor(MUTED));
    EXPECT_TRUE(t->item(1, C_MATCH)->toolTip().isEmpty());
    // Grey covers the whole run of cells from the name to the sum, so a column placed between
    // C_NAME and C_SUM falls under this check too.
    for (int c = C_NAME; c <= C_SUM; ++c) EXPECT_EQ(fg(t, 1, c), QColor(MUTED)) << c;
    // 480 less the plug's 4 × 60 leaves the filter's 240.
    EXPECT_EQ(f.total()->text(), QStringLiteral("240 ₽"));
    // A line left out is counted just once, under «Не загружать». Both lines here would be new
    // cards, so that count drops from 2 to 1 and the parts still add up to the two lines.
    EXPECT_EQ(f.summary()->text(), QStringLiteral("Строк в документе: 2.  Найдено на складе: 0.  Новых карточек: 1.  "
                                                  "Не загружать: 1.  Правка ячейки — двойной щелчок."));
    // Ticking the box again brings back the former state and total, since unticking changed only
    // whether the line is included.
    t->item(1, 0)->setCheckState(Qt::Checked);
    Fixture::settle();
    EXPECT_EQ(f.cell(1, C_MATCH), QStringLiteral("+ новая карточка"));
    EXPECT_EQ(f.total()->text(), QStringLiteral("480 ₽"));
}

TEST(ImportDialog, TheChooserSendsALineToAnItemANewCardOrOut) {
    Fixture f;
    f.add_item(QStringLiteral("Фильтр Mann"), QStringLiteral("W 712"), QStringLiteral("MANN"));
    f.add_item(QStringLiteral("Свеча NGK"));
    f.open_default(two_lines());
    f.d->show();
    // Filled inside the chooser's callback and checked after the click returns, because the label
    // belongs to a dialog that exists only during the click.
    QString hint;
    // pick an item for the new-card line
    when_modal([&](QWidget* w) {
        auto* chooser = qobject_cast<ChooseItemDialog*>(w);
        ASSERT_TRUE(chooser);
        for (QLabel* l : chooser->findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("Из документа: "))) hint = l->text();
        auto* list = chooser->findChild<QListWidget*>();
        list->setCurrentRow(0);  // by name: the plug comes first
        for (QPushButton* b : chooser->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("ВЫБРАТЬ")) QTest::mouseClick(b, Qt::LeftButton);
    });
    // The callback has to be armed before this click: the chooser runs modally inside it, and
    // without an answer the test would wait there.
    f.click_edit(1);
    EXPECT_EQ(hint, QStringLiteral("Из документа: Свеча зажигания · BKR6"));
    ASSERT_TRUE(f.rows()[1].item);
    EXPECT_EQ(f.rows()[1].item->name, QStringLiteral("Свеча NGK"));
    // A manual match is marked apart from one found by article. Its tooltip tells the user that
    // the pairing will be remembered.
    EXPECT_TRUE(f.rows()[1].manual);
    EXPECT_EQ(f.table()->item(1, C_MATCH)->toolTip(), QStringLiteral("Сопоставлено вручную — запомнится"));

    // the chooser also opens from the keyboard: Space or Enter on the ✎ cell
    auto press = [&](int row, const QString& button, Qt::Key key) {
        when_modal([button](QWidget* w) {
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == button) QTest::mouseClick(b, Qt::LeftButton);
        });
        f.key_edit(row, key);
    };
    press(0, QStringLiteral("НЕ ЗАГРУЖАТЬ"), Qt::Key_Space);
    EXPECT_FALSE(f.rows()[0].include);
    EXPECT_TRUE(f.rows()[0].item);  // the match stays for a later tick
    // The tick returns the line to its earlier match, still described as found by article: leaving
    // a line out does not make its match a manual one.
    f.table()->item(0, 0)->setCheckState(Qt::Checked);
    Fixture::settle();
    EXPECT_EQ(f.cell(0, C_MATCH), QStringLiteral("✓ Фильтр Mann"));
    EXPECT_EQ(f.table()->item(0, C_MATCH)->toolTip(),
              QStringLiteral("Фильтр Mann · W 712 / MANN\nНайдено по артикулу"));

    // Cancelling keeps the pick made by hand above. The next answer, a new card, drops both the
    // item and the manual mark but leaves the line included.
    press(1, QStringLiteral("ОТМЕНА"), Qt::Key_Return);
    EXPECT_TRUE(f.rows()[1].manual);
    press(1, QStringLiteral("+ НОВАЯ КАРТОЧКА"), Qt::Key_Enter);
    EXPECT_FALSE(f.rows()[1].item);
    EXPECT_FALSE(f.rows()[1].manual);
    EXPECT_TRUE(f.rows()[1].include);
}

// The demo's «Фильтр масляный» W712/95 / MANN once showed green for a bill's «Фильтр масляный |
// W 712/75 | MANN» and took its receipt and price. Now that line is a new card, and a line that
// only its name found says so, naming the card it took.
TEST(ImportDialog, ALineFoundByItsNameAloneNamesTheCardAndNoContradictedCardIsTaken) {
    AppLook look;
    Fixture f;
    // A fixed date keeps the demo data the same on whatever day the test runs.
    fill_demo(*f.s, QDate(2026, 12, 18));
    // This card has no article, so a bill's line can reach it only through its name.
    const long long lamp = f.add_item(QStringLiteral("Лампа H7, 12V 55W, PX26d"), {}, QStringLiteral("OSRAM"));
    // Looked up before posting, so that its id can be compared afterwards with the card the bill's
    // filter gets. The result is dereferenced unchecked: the demo data must contain W712/95.
    const Item demo_filter = *f.s->match_item(QStringLiteral("W712/95"), {}, {});
    ImportDialog& d =
        f.open_default(parse_document(QStringLiteral(MALVEK_FIXTURES_DIR "/importer/office/bill_short.xlsx")));
    ASSERT_EQ(f.rows().size(), 4u);
    EXPECT_EQ(f.cell(3, C_NAME), QStringLiteral("Фильтр масляный"));
    // The names are equal but the articles W 712/75 and W712/95 differ, and a differing article
    // outweighs an equal name.
    EXPECT_EQ(f.cell(3, C_MATCH), QStringLiteral("+ новая карточка"));
    EXPECT_FALSE(f.rows()[3].item);
    // The cell names the way the card was found in place of the card itself, and the tooltip gives
    // the card's full name, so the user can judge a match whose article was not compared.
    EXPECT_EQ(f.cell(1, C_MATCH), QStringLiteral("✓ по названию · OSRAM"));
    EXPECT_EQ(fg(f.table(), 1, C_MATCH), QColor(GREEN));
    EXPECT_EQ(f.table()->item(1, C_MATCH)->toolTip(),
              QStringLiteral("✓ по названию · OSRAM\nКарточка: Лампа H7, 12V 55W, PX26d · OSRAM\nАртикул не сверен — "
                             "проверьте, та ли это позиция"));

    // The note stands whole on the screens the review is drawn for.
    d.show();
    for (const QSize screen : {QSize(1366, 768), QSize(1200, 760)}) {
        // The dialog's size is cut to the screen in each direction: 1366 × 768 leaves 1320 × 760,
        // and 1200 × 760 narrows it to 1200.
        d.resize(QSize(1320, 760).boundedTo(screen));
        f.settle();
        for (const QModelIndex& at : cut_cells(f.table())) EXPECT_NE(at.column(), C_MATCH) << screen.width();
    }

    // The user's own pick of a card is no longer «by name».
    when_modal([](QWidget* w) {
        auto* list = w->findChild<QListWidget*>();
        ASSERT_TRUE(list);
        // The row is found by its text because the demo's cards are in the list as well, so a
        // fixed row number would depend on them.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Лампа H7"))) list->setCurrentRow(i);
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("ВЫБРАТЬ")) QTest::mouseClick(b, Qt::LeftButton);
    });
    f.click_edit(1);
    EXPECT_TRUE(f.rows()[1].manual);
    EXPECT_EQ(f.cell(1, C_MATCH), QStringLiteral("✓ Лампа H7, 12V 55W, PX26d"));

    // Posting shows that the screen told the truth: the demo card is expected at 430.00, and W
    // 712/75 is found as a card with another id and its own price of 540.00.
    f.post();
    ASSERT_TRUE(d.result_info());
    EXPECT_EQ(f.s->get_item(*demo_filter.id)->purchase_price, dec("430.00"));
    const std::optional<Item> own = f.s->match_item(QStringLiteral("W 712/75"), {}, {});
    ASSERT_TRUE(own);
    EXPECT_NE(own->id, demo_filter.id);
    EXPECT_EQ(own->purchase_price, dec("540.00"));
    EXPECT_EQ(f.s->get_item(lamp)->purchase_price, dec("260.00"));
}

TEST(ImportDialog, DocumentTextsAreShownAsPlainText) {
    Fixture f;
    const QString markup = QStringLiteral("<b>Фильтр</b><img src=x>");
    f.add_item(QStringLiteral("<i>Свеча</i>"), QStringLiteral("BKR6"));
    ParsedDoc d = two_lines();
    d.path = QStringLiteral("/tmp/<b>накладная</b>.pdf");
    d.lines[0].name = markup;
    d.lines[0].raw_name = markup;
    d.warnings = QStringList{QStringLiteral("<b>внимание</b>")};
    f.open_default(d);
    EXPECT_EQ(f.cell(0, C_NAME), markup);
    // a tooltip Qt would take for markup shows the text as it stands
    QTextDocument tip;
    // Qt renders a tooltip as rich text when it looks like markup. Reading it back through a
    // document shows what the user would see: unescaped tags would vanish from the plain text.
    tip.setHtml(f.table()->item(0, C_NAME)->toolTip());
    EXPECT_EQ(tip.toPlainText(), QStringLiteral("В документе: ") + markup);
    tip.setHtml(f.table()->item(1, C_MATCH)->toolTip());
    EXPECT_EQ(tip.toPlainText(), QStringLiteral("<i>Свеча</i> · BKR6\nНайдено по артикулу"));
    // QLabel detects rich text by default, so a label showing text from the file has to be set to
    // plain text, or a supplier's tags would be rendered.
    for (QLabel* l : f.d->findChildren<QLabel*>())
        if (l->text().contains(QLatin1Char('<'))) {
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
        }
}

// Escape, the window's close button and ОТМЕНА drop the review's edits only after a Yes; an
// untouched review closes at once.
TEST(ImportDialog, EscapeAndCloseAskOnlyWhenSomethingWasEdited) {
    Fixture f;
    f.open_default(two_lines()).show();
    // With nothing edited, Escape closes the review without a question.
    QTest::keyClick(f.d.get(), Qt::Key_Escape);
    EXPECT_FALSE(f.d->isVisible());
    EXPECT_TRUE(f.asker.questions.empty());

    f.open_default(two_lines()).show();
    f.table()->item(1, C_QTY)->setText(QStringLiteral("5"));  // as the cell editor commits it
    QCoreApplication::processEvents();
    // The answers are used in order: No for the Escape, which leaves the dialog and the edited
    // quantity in place, then Yes for close().
    f.asker.answers = {false, true};
    QTest::keyClick(f.d.get(), Qt::Key_Escape);
    ASSERT_EQ(f.asker.questions.size(), 1u);
    EXPECT_EQ(f.asker.questions[0].title, QStringLiteral("Приход из файла поставщика"));
    EXPECT_EQ(f.asker.questions[0].text, QStringLiteral("Закрыть без сохранения?"));
    EXPECT_TRUE(f.d->isVisible());
    EXPECT_EQ(f.rows()[1].qty, as_decimal("5"));
    f.d->close();
    EXPECT_FALSE(f.d->isVisible());
    EXPECT_EQ(f.asker.questions.size(), 2u);

    f.open_default(two_lines()).show();
    // A single letter in the comment field is enough to count as an edit; the table is untouched
    // here. The two prepared answers are already spent.
    QTest::sendKeyEvent(QTest::Click, f.f_comment(), Qt::Key_unknown, QStringLiteral("к"), Qt::NoModifier);
    for (QPushButton* b : f.d->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("ОТМЕНА")) b->click();
    EXPECT_TRUE(f.d->isVisible());  // answered No
    ASSERT_EQ(f.asker.questions.size(), 3u);
    EXPECT_EQ(f.asker.questions[2].text, QStringLiteral("Закрыть без сохранения?"));
}

TEST(ImportDialog, NoTextIsCutWhileAColumnBesideItHasRoomToSpare) {
    // As a supplier's document has them: articles without a maker, every line a new card. The
    // first document's names fit once the other columns give what they hold to spare (the
    // articles' room above their texts, the stock position's beside «+ новая карточка»); the
    // second's longest fits nowhere, and the others give all they hold for it.
    AppLook look;
    const QList<QStringList> docs{
        {QStringLiteral("Фильтр масляный MANN-FILTER W 712/75"), QStringLiteral("Комплект ремня ГРМ CT1028K2"),
         QStringLiteral("Шина летняя 205/55 R16 91V")},
        {QStringLiteral("Колодки тормозные передние дисковые с датчиком износа, комплект на ось TRW GDB1330"),
         QStringLiteral("Свеча зажигания")}};
    // The columns that can give width to the names. The name column itself is absent, as it is the
    // one that receives.
    const QList<int> donors{C_BRAND, C_ART, C_QTY, C_PRICE, C_SUM, C_MATCH};
    for (int i = 0; i < docs.size(); ++i) {
        Fixture f;
        ParsedDoc doc = two_lines();
        doc.lines.clear();
        for (int n = 0; n < docs[i].size(); ++n)
            doc.lines.push_back(line(docs[i][n], QStringLiteral("ЦБ-00%1").arg(871 + n), "4", dec("624.00"), dec("748.80")));
        ImportDialog& d = f.open_default(doc);
        d.show();
        QTableWidget* t = f.table();
        // The dialog as it opens on each screen.
        for (const QSize screen : {QSize(1480, 940), QSize(1366, 768), QSize(1200, 760)}) {
            // The first two screens both leave the dialog at 1320 × 760, and the third makes it
            // 1200 wide.
            d.resize(QSize(1320, 760).boundedTo(screen));
            f.settle();
            const std::string where = QStringLiteral("document %1 at %2 px").arg(i).arg(d.width()).toStdString();
            const std::vector<QModelIndex> cut = cut_cells(t);
            // The first document must fit at both widths. The second must have a cut at 1200,
            // otherwise the checks below would have nothing to examine; at 1320 either outcome is
            // allowed.
            if (i == 0) {
                EXPECT_TRUE(cut.empty()) << where;
            } else if (d.width() == 1200) {
                EXPECT_FALSE(cut.empty()) << where;
            }
            if (!cut.empty()) {
                // A cut is acceptable only once the other columns have nothing left to give; one
                // pixel of slack is tolerated.
                for (int c : donors) EXPECT_LE(spare_room(t, c), 1) << where << ", column " << c;
            }
            for (const QModelIndex& at : cut) {
                // The name's own tooltip holds the whole text as the document wrote it.
                const QRect rect = t->visualRect(at);
                // Item views handle tooltip events on their viewport, so the event is sent there,
                // with the position both in viewport and in screen coordinates.
                QHelpEvent help(QEvent::ToolTip, rect.center(), t->viewport()->mapToGlobal(rect.center()));
                QApplication::sendEvent(t->viewport(), &help);
                EXPECT_TRUE(QToolTip::text().contains(at.data().toString())) << where << ", column " << at.column();
                QToolTip::hideText();
            }
        }
    }
}
