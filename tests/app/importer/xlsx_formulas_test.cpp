// Workbooks whose writers keep formulas without their values (web shops, reporting tools): the forms
// a goods table uses are computed, any other stays empty and its line says so, and no crafted chain
// or cycle of formulas costs more than its budget.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/importer/recognise/parse.h"
#include "app/importer/read/readers.h"
#include "app/importer/read/xlsx_formulas.h"
#include "support/zip_maker.h"

using namespace malvek;
namespace parts = ooxml_parts;

namespace {

QByteArray text_cell(const char* ref, const char* text) {
    return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
QByteArray number_cell(const char* ref, const char* v) { return QByteArray("<c r=\"") + ref + "\"><v>" + v + "</v></c>"; }
QByteArray formula_cell(const char* ref, const char* f) { return QByteArray("<c r=\"") + ref + "\"><f>" + f + "</f></c>"; }
QByteArray row(int n, const QByteArray& cells) { return "<row r=\"" + QByteArray::number(n) + "\">" + cells + "</row>"; }

class XlsxFormulas : public ::testing::Test {
protected:
    QString book(const QByteArray& rows, const QByteArray& styles = {}) {
        const QString path = dir.filePath(QStringLiteral("заказ.xlsx"));
        EXPECT_TRUE(write_zip(path, parts::workbook({{"Заказ", parts::worksheet(rows)}}, {}, styles)));
        return path;
    }
    QTemporaryDir dir;
};

const QByteArray HEAD = row(1, text_cell("A1", "Товар") + text_cell("B1", "Кол-во") + text_cell("C1", "Цена") +
                                   text_cell("D1", "Сумма"));

}  // namespace

TEST_F(XlsxFormulas, TheFormsOfAGoodsTableAreComputed) {
    const QByteArray rows =
        HEAD +
        row(2, text_cell("A2", "Масло трансмиссионное 75W-90, 1 л") + number_cell("B2", "3") +
                   number_cell("C2", "812.4") + formula_cell("D2", "B2*C2")) +
        // a formula shared down the column, written out at its first cell only
        row(3, text_cell("A3", "Свеча накаливания") + number_cell("B3", "4") + number_cell("C3", "1075") +
                   "<c r=\"D3\"><f t=\"shared\" ref=\"D3:D4\" si=\"0\">ROUND(B3*C3/1.2*1.2, 2)</f></c>") +
        row(4, text_cell("A4", "Патрубок радиатора") + number_cell("B4", "1") + formula_cell("C4", "(C2+C3)/2-3.7") +
                   "<c r=\"D4\"><f t=\"shared\" si=\"0\"/></c>") +
        row(5, text_cell("A5", "Итого") + formula_cell("B5", "SUM(B2:B4)") + formula_cell("D5", "SUM(D2:D4, -0)")) +
        row(6, text_cell("A6", "Скидка") + "<c r=\"D6\"><f>-ROUND(D5*3/100,0)+(-(-1))</f><v></v></c>");
    const DocContent doc = read_in_process(book(rows));
    ASSERT_EQ(doc.tables.size(), 1u);
    const Table& t = doc.tables[0];
    EXPECT_EQ(t[1][3], QStringLiteral("2437.2"));
    EXPECT_EQ(t[2][3], QStringLiteral("4300"));
    EXPECT_EQ(t[3][2], QStringLiteral("940"));  // (812.4 + 1075) / 2 − 3.7
    EXPECT_EQ(t[3][3], QStringLiteral("940"));
    EXPECT_EQ(t[4][1], QStringLiteral("8"));
    EXPECT_EQ(t[4][3], QStringLiteral("7677.2"));
    EXPECT_EQ(t[5][3], QStringLiteral("-229"));  // −ROUND(230.316) + 1, its value element left empty
    EXPECT_TRUE(doc.table_info.at(0).uncomputed.empty());

    const ParsedDoc parsed = parse_content(doc, QStringLiteral("заказ.xlsx"));
    ASSERT_EQ(parsed.lines.size(), 3u);
    EXPECT_EQ(parsed.lines[2].qty, Decimal(1));
    EXPECT_EQ(parsed.lines[2].price_gross, Decimal(940));
    for (const ParsedLine& l : parsed.lines) EXPECT_TRUE(l.doubts.isEmpty()) << l.name.toStdString();
}

TEST_F(XlsxFormulas, AResultShowsUnderItsCellsFormat) {
    const QByteArray styles = "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"4\"/></cellXfs>";
    const QByteArray rows = HEAD + row(2, text_cell("A2", "Фильтр салона") + number_cell("B2", "2") +
                                              number_cell("C2", "1245.5") + "<c r=\"D2\" s=\"1\"><f>B2*C2</f></c>");
    const DocContent doc = read_in_process(book(rows, styles));
    EXPECT_EQ(doc.tables.at(0).at(1).at(3), QStringLiteral("2 491,00"));
}

TEST_F(XlsxFormulas, OtherFormsStayEmptyAndTheLineSaysSo) {
    const QByteArray rows =
        HEAD +
        row(2, text_cell("A2", "Ремень ГРМ") + number_cell("B2", "1") + formula_cell("C2", "VLOOKUP(A2,Прайс!A:B,2,0)") +
                   formula_cell("D2", "B2*C2")) +
        row(3, text_cell("A3", "Ролик натяжной") + formula_cell("B3", "Склад!C7") + number_cell("C3", "1890") +
                   formula_cell("D3", "B3*C3")) +
        row(4, text_cell("A4", "Помпа") + number_cell("B4", "1") + number_cell("C4", "3400") + formula_cell("D4", "C4/(B4-1)"));
    const DocContent doc = read_in_process(book(rows));
    const Table& t = doc.tables.at(0);
    EXPECT_EQ(t[1][2], QString());
    EXPECT_EQ(t[1][3], QString());  // what it refers to has no value either
    EXPECT_EQ(t[2][1], QString());
    EXPECT_EQ(t[3][3], QString());  // a division by zero
    ASSERT_EQ(doc.table_info.at(0).uncomputed.size(), 5u);
    EXPECT_EQ(doc.table_info[0].uncomputed[0].name, QStringLiteral("C2"));
    EXPECT_EQ(doc.table_info[0].uncomputed[0].row, 1);
    EXPECT_EQ(doc.table_info[0].uncomputed[0].col, 2);

    const ParsedDoc parsed = parse_content(doc, QStringLiteral("заказ.xlsx"));
    ASSERT_EQ(parsed.lines.size(), 3u);
    EXPECT_TRUE(parsed.lines[0].doubts.contains(QStringLiteral("Формула в ячейке C2 записана без значения — проверьте число")));
    // a quantity that is such a formula leaves the line for the user to complete
    EXPECT_EQ(parsed.lines[1].name, QStringLiteral("Ролик натяжной"));
    EXPECT_EQ(parsed.lines[1].unread_qty, QStringLiteral("формула B3"));
    EXPECT_TRUE(parsed.lines[1].doubts.contains(QStringLiteral("Формула в ячейке B3 записана без значения — проверьте число")));
    EXPECT_EQ(parsed.lines[2].price_gross, Decimal(3400));
    EXPECT_TRUE(parsed.lines[2].doubts.contains(QStringLiteral("Формула в ячейке D4 записана без значения — проверьте число")));
}

TEST(FormulaSheet, CyclesLongChainsAndWideRangesEndWithinTheBudget) {
    long long steps = 0;
    xlsx_read::FormulaSheet sheet(steps);
    // a cycle, and a chain of formulas each needing the one below it
    sheet.formula(1, 1, QStringLiteral("B1+1"), 1, 1);
    sheet.formula(1, 2, QStringLiteral("A1*2"), 1, 2);
    const long long chain = 200000;
    for (long long r = 1; r < chain; ++r) sheet.formula(r, 3, QStringLiteral("C%1+1").arg(r + 1), r, 3);
    sheet.number(chain, 3, QStringLiteral("1"));
    const auto out = sheet.compute();
    ASSERT_EQ(out.size(), size_t(chain + 1));
    EXPECT_FALSE(out[0].value);
    EXPECT_FALSE(out[1].value);
    ASSERT_TRUE(out[2].value);
    EXPECT_EQ(std::get<Decimal>(*out[2].value), Decimal(chain));

    // thousands of sums over the whole column: the budget ends them, those past it have no value
    long long wide_steps = 0;
    xlsx_read::FormulaSheet wide(wide_steps);
    for (long long r = 1; r <= 5000; ++r) wide.number(r, 1, QStringLiteral("2"));
    for (long long r = 1; r <= 5000; ++r) wide.formula(r, 2, QStringLiteral("SUM($A$1:$A$5000)"), r, 2);
    const auto sums = wide.compute();
    EXPECT_TRUE(sums.front().value);
    EXPECT_FALSE(sums.back().value);
    EXPECT_LE(wide_steps, xlsx_read::kFormulaSteps + 1);

    // brackets nested past any goods table's, and a text beside a number
    long long few = 0;
    xlsx_read::FormulaSheet odd(few);
    odd.formula(1, 1, QString(100, u'(') + u'1' + QString(100, u')'), 1, 1);
    odd.text(2, 1, QStringLiteral("шт"));
    odd.formula(3, 1, QStringLiteral("A2*2"), 3, 1);
    odd.formula(4, 1, QStringLiteral("A2"), 4, 1);
    odd.formula(5, 1, QStringLiteral("SUM(A2,A2:A3)"), 5, 1);
    odd.formula(6, 1, QStringLiteral("ROUND(2.5,0)*10+ROUND(-2.5,0)+ROUND(1234,-2)+SUM(A2,7)"), 6, 1);
    const auto r = odd.compute();
    EXPECT_FALSE(r[0].value);
    EXPECT_FALSE(r[1].value);
    ASSERT_TRUE(r[2].value);
    EXPECT_EQ(std::get<QString>(*r[2].value), QStringLiteral("шт"));
    EXPECT_FALSE(r[3].value);  // the sum takes a formula without a value
    ASSERT_TRUE(r[4].value);
    EXPECT_EQ(std::get<Decimal>(*r[4].value), Decimal(1234));  // 30 − 3 + 1200 + 7: a text in a sum is passed by
}
