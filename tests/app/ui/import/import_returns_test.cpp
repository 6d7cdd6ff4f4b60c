// A return in a supplier's document is shown in the review, never posted unless the user ticks it.

#include <gtest/gtest.h>

#include "app/importer/recognise/parse.h"
#include "import_fixture.h"

using namespace import_test;

TEST(ImportReturns, AReturnStartsUntickedAndStaysOutOfTheReceipt) {
    DocContent c;
    c.tables = {{Row{"Наименование", "Кол-во", "Цена", "Сумма"}, Row{"Свеча зажигания", "4", "310,00", "1 240,00"},
                 Row{"Датчик кислородный", "\u22121", "4 075,00", "\u22124 075,00"}}};
    c.text = QStringLiteral("Накладная № 12 от 01.03.2024\nПоставщик: ООО «Альфа»");
    ImportDialogFixture f;
    f.open_default(parse_content(c, QStringLiteral("/tmp/returns.xlsx")));
    ASSERT_EQ(f.rows().size(), 2u);
    EXPECT_TRUE(f.rows()[0].include);
    EXPECT_FALSE(f.rows()[1].include);
    EXPECT_EQ(f.table()->item(1, 0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(f.table()->item(1, C_NAME)->toolTip().contains(QStringLiteral("Возврат")));
    const std::vector<PostingRow> rows = f.posting_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Свеча зажигания"));

    // ticked, it still waits for a quantity the user gives: the minus is never received as one
    f.table()->item(1, 0)->setCheckState(Qt::Checked);
    ImportDialogFixture::settle();
    ASSERT_TRUE(f.rows()[1].include);
    EXPECT_TRUE(f.rows()[1].qty.is_zero());
    f.d->show();
    f.post();
    EXPECT_FALSE(f.d->result_info());
    ASSERT_FALSE(f.asker.warnings.empty());
    EXPECT_TRUE(f.asker.warnings.back().text.startsWith(QStringLiteral("Укажите количество больше нуля")));
}
