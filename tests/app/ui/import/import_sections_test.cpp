// Lines the document's structure gives as no receipt (another section's) in the review: unticked,
// and out of the lines' sum held against the document's total until the user ticks them.

#include <gtest/gtest.h>

#include "app/importer/recognise/parse.h"
#include "import_fixture.h"

using namespace import_test;

TEST(ImportSections, AnotherSectionsLinesCountInTheSumOnlyOnceTicked) {
    DocContent c;
    c.tables = {{{"Наименование", "Кол-во", "Цена", "Сумма"},
                 {"Аккумулятор 6СТ-60", "2", "7 450,00", "14 900,00"},
                 {"Принято от покупателя"},
                 {"Аккумулятор б/у (сдан)", "2", "600,00", "1 200,00"},
                 {"Итого:", "", "", "14 900,00"}}};
    c.text = QStringLiteral("Накладная № 8 от 01.03.2025\nПоставщик: ООО «Альфа»");
    ImportDialogFixture f;
    f.open_default(parse_content(c, QStringLiteral("/tmp/note.xlsx")));
    QLabel* check = f.d->findChild<QLabel*>(QStringLiteral("SumsCheck"));
    ASSERT_EQ(f.table()->item(1, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(check->text(), QStringLiteral("Сумма строк 14\u00a0900,00 ₽ сходится с итогом документа."));
    f.table()->item(1, 0)->setCheckState(Qt::Checked);
    QApplication::processEvents();  // the table is drawn anew after the report
    EXPECT_EQ(check->text(),
              QStringLiteral("Сумма строк 16\u00a0100,00 ₽ не сходится с итогом документа 14\u00a0900,00 ₽ — проверьте строки"));
}

// A return the payable takes back is no line; the review's sum says what the total is short of.
TEST(ImportSections, AReturnThePayableTakesBackIsHeldAgainstTheTotal) {
    DocContent c;
    c.tables = {{{"Наименование", "Кол-во", "Цена", "Сумма"},
                 {"Бампер передний", "1", "6 000,00", "6 000,00"},
                 {"Фара противотуманная", "2", "1 500,00", "3 000,00"},
                 {"Возврат: крыло переднее", "\u22121", "2 000,00", "\u22122 000,00"},
                 {"Итого:", "", "", "7 000,00"}}};
    c.text = QStringLiteral("Накладная № 8 от 01.03.2025\nПоставщик: ООО «Альфа»\nИтого: 7 000,00");
    ImportDialogFixture f;
    f.open_default(parse_content(c, QStringLiteral("/tmp/note.xlsx")));
    ASSERT_EQ(f.table()->rowCount(), 2);
    QLabel* check = f.d->findChild<QLabel*>(QStringLiteral("SumsCheck"));
    EXPECT_EQ(check->text(),
              QStringLiteral("Сумма строк 9\u00a0000,00 ₽ за вычетом возвращённого 2\u00a0000,00 ₽ сходится с итогом документа."));
}
