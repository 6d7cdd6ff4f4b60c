// A document's own sums in the review: the lines' sum against its total above the table, a line
// whose quantity × price is not its sum in orange, and posting asked about while they disagree.

#include <gtest/gtest.h>

#include "app/importer/recognise/parse.h"
#include "import_fixture.h"

using namespace import_test;

namespace {

using Fixture = ImportDialogFixture;

// The literals hold Cyrillic in UTF-8, hence fromUtf8. An empty literal still makes a cell, which
// keeps the later ones under their columns: "Итого:", "", "", "400,00" puts the total in the
// fourth.
Row cells(std::initializer_list<const char*> texts) {
    Row r;
    for (const char* t : texts) r.push_back(QString::fromUtf8(t));
    return r;
}

// A bill of the given rows under «Наименование, Кол-во, Цена, Сумма» (or the header given), with
// the text below its table.
ParsedDoc bill(std::vector<Row> rows, const char* below, Row header = {}) {
    DocContent c;
    // An empty header stands for the four default columns. The rows follow whichever header is
    // used, cell for cell.
    Table t = {header.empty() ? cells({"Наименование", "Кол-во", "Цена", "Сумма"}) : header};
    for (Row& r : rows) t.push_back(std::move(r));
    c.tables = {t};
    // The fixed text ends with a line break, so whatever is passed in below starts a line of its
    // own.
    c.text = QStringLiteral("Счёт № 5 от 01.03.2024\nПоставщик: ООО «Альфа»\n") + QString::fromUtf8(below);
    // No file is written here: the parser is handed the cells and the text ready-made, with a path
    // beside them.
    return parse_content(c, QStringLiteral("/tmp/bill.xlsx"));
}

// Reads the label as it stands at the call, so it can be asked again after an edit. The dialog
// must have been opened first, as the label is looked up inside it.
QString check_text(Fixture& f) { return f.d->findChild<QLabel*>(QStringLiteral("SumsCheck"))->text(); }

}  // namespace

TEST(ImportSums, TheLinesSumAgainstTheDocumentsTotal) {
    // The header comes last and has a default, so a case that leaves it out gets the four columns
    // of bill().
    struct Case {
        const char* what;
        std::vector<Row> rows;
        const char* below;
        const char* check;
        Row header{};
    };
    const Case cases[] = {
        {"agreeing",
         {cells({"Фильтр", "2", "100,00", "200,00"}), cells({"Свеча", "4", "50,00", "200,00"}),
          cells({"Итого:", "", "", "400,00"})},
         "",
         "Сумма строк 400,00 ₽ сходится с итогом документа."},
        {"a kopeck of rounding",
         {cells({"Хомут", "3", "33,33", "99,99"}), cells({"Итого:", "", "", "100,00"})},
         "",
         "Сумма строк 99,99 ₽ сходится с итогом документа."},
        {"a lost line",
         {cells({"Фильтр", "2", "100,00", "200,00"}), cells({"Итого:", "", "", "14 500,00"})},
         "",
         "Сумма строк 200,00 ₽ не сходится с итогом документа 14\u00a0500,00 ₽ — проверьте строки"},
        {"the total in the text under the table",
         {cells({"Фильтр", "2", "100,00", "200,00"})},
         "Всего к оплате: 1 200,00 руб.",
         "Сумма строк 200,00 ₽ не сходится с итогом документа 1\u00a0200,00 ₽ — проверьте строки"},
        {"a discount column: the sum is what is charged",
         {cells({"Фильтр", "2", "1 000,00", "200,00", "1 800,00"}), cells({"Итого:", "", "", "", "1 800,00"})},
         "",
         "Сумма строк 1\u00a0800,00 ₽ сходится с итогом документа.",
         cells({"Наименование", "Кол-во", "Цена", "Скидка", "Сумма"})},
        {"a percent-formatted rate",
         {cells({"Фильтр", "2", "100,00", "0.2", "40,00", "240,00"}), cells({"Итого:", "", "", "", "", "240,00"})},
         "",
         "Сумма строк 240,00 ₽ сходится с итогом документа.",
         cells({"Наименование", "Кол-во", "Цена", "Ставка НДС", "Сумма НДС", "Всего"})},
        {"no total at all", {cells({"Фильтр", "2", "100,00", "200,00"})}, "",
         "В документе нет итоговой суммы — сумму строк сверить не с чем."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, so no edit or answer is carried over; the trace above names
        // the case that fails.
        Fixture f;
        f.open_default(bill(c.rows, c.below, c.header));
        EXPECT_EQ(check_text(f), QString::fromUtf8(c.check));
    }
}

// Lines that make none of the totals (a line lost, a figure misread): the total they are held
// against is the one whose VAT the document states, not the first figure found.
TEST(ImportSums, WhereNoTotalAgreesTheOneItsVatConfirmsIsHeld) {
    // The line makes 200,00, which is neither the table's 300,00 nor the text's 1 830,00. The
    // second is borne out by its VAT: 1 500,00 × 22 % = 330,00, and 1 500,00 + 330,00 = 1 830,00.
    const ParsedDoc d = bill({cells({"Фильтр", "2", "100,00", "200,00"}), cells({"Итого:", "", "", "300,00"})},
                             "Итого: 1 830,00\nВ том числе НДС (22%): 330,00");
    EXPECT_EQ(d.total_gross, dec("1830.00"));
    // 1 830,00 less the stated VAT of 330,00.
    EXPECT_EQ(d.total_net, dec("1500.00"));
    Fixture f;
    f.open_default(d);
    EXPECT_TRUE(check_text(f).startsWith(
        QStringLiteral("Сумма строк 200,00 ₽ не сходится с итогом документа 1\u00a0830,00 ₽ — проверьте строки")))
        << check_text(f).toStdString();
}

TEST(ImportSums, TheNetTotalIsTheTotalLessItsVat) {
    // The price is net and the sum gross, so the two columns differ by the VAT: 2 × 100,00 =
    // 200,00 against 240,00, and 240,00 − 40,00 = 200,00.
    const ParsedDoc d = bill({cells({"Фильтр", "2", "100,00", "240,00"})}, "Итого: 240,00\nВ том числе НДС: 40,00",
                             cells({"Наименование", "Кол-во", "Цена без НДС", "Сумма с НДС"}));
    EXPECT_EQ(d.total_gross, dec("240.00"));
    EXPECT_EQ(d.total_net, dec("200.00"));
    Fixture f;
    f.open_default(d);
    f.click_vat(1);
    // After the switch the lines make 200,00, which agrees with total_net; held against
    // total_gross it would be 40,00 short.
    EXPECT_EQ(check_text(f), QStringLiteral("Сумма строк 200,00 ₽ сходится с итогом документа."));
}

TEST(ImportSums, ARateThatTheLineContradictsIsNotUsed) {
    // 20 % of 100 is not the line's VAT of 10 for one: the gross price is not made from it
    const ParsedDoc d = bill({cells({"Фильтр", "1", "100,00", "20%", "10,00"})}, "",
                             cells({"Наименование", "Кол-во", "Цена", "Ставка НДС", "Сумма НДС"}));
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0].price_net, dec("100.00"));
    // The net price is kept as read while the gross one stays unset, so a consumer has to expect a
    // line with one price.
    EXPECT_FALSE(d.lines[0].price_gross);
    // The same line with a VAT that fits: 100,00 × 0,2 = 20,00, so the gross price is made as
    // 120,00. The rate is given as a fraction here, not as a percentage.
    const ParsedDoc right = bill({cells({"Фильтр", "1", "100,00", "0,2", "20,00"})}, "",
                                 cells({"Наименование", "Кол-во", "Цена", "Ставка НДС", "Сумма НДС"}));
    EXPECT_EQ(right.lines[0].price_gross, dec("120.00"));
}

TEST(ImportSums, ALineWhoseProductIsNotItsSumIsOrangeWithBothFigures) {
    Fixture f;
    // 2 × 650,00 = 1 300,00 holds for the first line; 2 × 420,00 = 840,00 is not the 1 260,00
    // written in the second.
    f.open_default(bill({cells({"Щетка", "2", "650,00", "1 300,00"}), cells({"Лампа", "2", "420,00", "1 260,00"}),
                         cells({"Итого:", "", "", "2 560,00"})},
                        ""));
    QTableWidget* t = f.table();
    EXPECT_NE(t->item(0, C_PRICE)->foreground().color(), QColor(ORANGE));
    EXPECT_TRUE(t->item(0, C_SUM)->toolTip().isEmpty());
    for (int c : {C_NAME, C_QTY, C_PRICE, C_SUM}) EXPECT_EQ(t->item(1, c)->foreground().color(), QColor(ORANGE)) << c;
    EXPECT_EQ(t->item(1, C_SUM)->toolTip(),
              QStringLiteral("Количество × цена: 840,00 ₽\nСумма строки в документе: 1\u00a0260,00 ₽"));
    // The second line enters the sum as quantity × price, not as its written sum: 1 300,00 +
    // 840,00 = 2 140,00. The document's total was made from the written one: 1 300,00 + 1 260,00 =
    // 2 560,00.
    EXPECT_EQ(check_text(f),
              QStringLiteral("Сумма строк 2\u00a0140,00 ₽ не сходится с итогом документа 2\u00a0560,00 ₽ — проверьте строки"));
    // the quantity mended: the line and the total agree
    f.type_cell(1, C_QTY, QStringLiteral("3"));
    EXPECT_NE(t->item(1, C_PRICE)->foreground().color(), QColor(ORANGE));
    // 3 × 420,00 = 1 260,00, which brings the lines to 2 560,00.
    EXPECT_EQ(check_text(f), QStringLiteral("Сумма строк 2\u00a0560,00 ₽ сходится с итогом документа."));
}

TEST(ImportSums, PostingWhileTheSumsDisagreeAsksFirstAndNoPostsNothing) {
    Fixture f;
    f.open_default(bill({cells({"Фильтр", "2", "100,00", "200,00"}), cells({"Итого:", "", "", "14 500,00"})}, ""));
    // No answer has been queued, and the asker then counts as saying No: the question is recorded
    // and nothing is posted.
    f.post();
    ASSERT_EQ(f.asker.questions.size(), 1u);
    EXPECT_EQ(f.asker.questions[0].title, QStringLiteral("Приход"));
    EXPECT_EQ(f.asker.questions[0].text,
              QStringLiteral("Сумма строк 200,00 ₽ не сходится с итогом документа 14\u00a0500,00 ₽ — проверьте строки.\n"
                             "Провести приход всё равно?"));
    EXPECT_FALSE(f.d->result_info());
    // The same dialog is still open after the No, so a queued Yes lets the second attempt through.
    f.asker.answers = {true};
    f.post();
    EXPECT_TRUE(f.d->result_info());
}

TEST(ImportSums, NumbersOutsideTheBoundsAreWarningLinesNeverAFault) {
    // Five lines put a bad figure in different places: too large a price, too large a quantity,
    // too small a quantity, too large a sum. The last has an exponent too, but a value within the
    // bounds.
    const ParsedDoc d = bill({cells({"Фильтр", "2", "1E+30", "200,00"}), cells({"Свеча", "1e30", "50,00", "50,00"}),
                              cells({"Хомут", "0,0000001", "50,00", "50,00"}),
                              cells({"Лампа", "0,001", "50,00", "99999999999999999999,00"}),
                              cells({"Ремень", "1,5E+03", "2,00", "3 000,00"})},
                             "");
    ASSERT_EQ(d.lines.size(), 5u);
    EXPECT_EQ(d.lines[0].doubts, QStringList{QStringLiteral("Число вне допустимого: 1E+30")});
    // The quantity is kept as the document wrote it, so the user can be shown what was not taken.
    EXPECT_EQ(d.lines[1].unread_qty, QStringLiteral("1e30"));
    EXPECT_EQ(d.lines[1].doubts, QStringList{QStringLiteral("Число вне допустимого: 1e30")});
    EXPECT_EQ(d.lines[2].doubts, QStringList{QStringLiteral("Число вне допустимого: 0,0000001")});
    EXPECT_EQ(d.lines[3].doubts, QStringList{QStringLiteral("Число вне допустимого: 99999999999999999999,00")});
    // It is the size that is refused, not the notation: 1,5E+03 is read as 1500, and 1500 × 2,00 =
    // 3 000,00 fits the line's sum.
    EXPECT_EQ(d.lines[4].qty, Decimal(1500));
    EXPECT_TRUE(d.lines[4].doubts.isEmpty());
    EXPECT_TRUE(d.warnings.contains(QStringLiteral("Строк с сомнениями: 2 — они выделены оранжевым, проверьте их.")));

    Fixture f;
    f.open_default(d);
    // The parser's doubt reaches the user as an orange name whose tooltip holds the document's own
    // text and the reason.
    EXPECT_EQ(f.table()->item(0, C_NAME)->foreground().color(), QColor(ORANGE));
    EXPECT_EQ(f.table()->item(0, C_NAME)->toolTip(), QStringLiteral("В документе: Фильтр\n⚠ Число вне допустимого: 1E+30"));
}

TEST(ImportSums, CancelAsksAsEscapeDoesOnceSomethingWasTyped) {
    Fixture f;
    f.open_default(bill({cells({"Фильтр", "2", "100,00", "200,00"})}, ""));
    f.d->show();
    // The quantity was 2, so this is a real change; the dialog is shown beforehand so that
    // isVisible() can tell an open review from a closed one.
    f.type_cell(0, C_QTY, QStringLiteral("3"));
    QPushButton* cancel = nullptr;
    for (QPushButton* b : f.d->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("ОТМЕНА")) cancel = b;
    // A null button would be clicked below, so the test stops here if the label is not found.
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_EQ(f.asker.questions.size(), 1u);
    EXPECT_EQ(f.asker.questions[0].text, QStringLiteral("Закрыть без сохранения?"));
    EXPECT_TRUE(f.d->isVisible());  // answered No: the typed line stays
    f.asker.answers = {true};
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(f.d->isVisible());
}

// A service billed among the goods (a delivery in «усл»), or a deposit for containers, is left
// out unticked, yet the document's total counts it: the lines once read as disagreeing with an
// exactly read total, and posting asked about it.
TEST(ImportSums, ChargesLeftOutOfTheLinesCountAgainstTheTotal) {
    const Row header = cells({"Наименование", "Ед.", "Кол-во", "Цена", "Сумма"});
    Fixture f;
    // 900,00 + 2 100,00 + 300,00 = 3 300,00: the total is reached only with the delivery counted.
    f.open_default(bill({cells({"Фильтр масляный", "шт", "2", "450,00", "900,00"}),
                         cells({"Колодки тормозные", "компл", "1", "2 100,00", "2 100,00"}),
                         cells({"Доставка до склада покупателя", "усл", "1", "300,00", "300,00"})},
                        "Итого: 3 300,00", header));
    ASSERT_EQ(f.table()->rowCount(), 3);
    EXPECT_EQ(f.table()->item(2, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(check_text(f), QStringLiteral("Сумма строк 3\u00a0000,00 ₽ и начислений 300,00 ₽ сходится с итогом документа."));
    // ticked, the delivery is a line: counted once
    f.table()->item(2, 0)->setCheckState(Qt::Checked);
    // The tick's effect on the table and the label comes through the event loop, so it has to run
    // before they are read.
    QApplication::processEvents();
    EXPECT_EQ(check_text(f), QStringLiteral("Сумма строк 3\u00a0300,00 ₽ сходится с итогом документа."));
}
