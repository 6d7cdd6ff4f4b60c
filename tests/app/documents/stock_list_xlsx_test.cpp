/*
 * Exports a stock list to a real .xlsx file and reads its cells, styles and XML back. The tests
 * share one helper that sends the export to a folder of their choice under a fixed date, and
 * XlsxProbe opens the path it returns. The checks lean on one layout: title in row 1, an empty row
 * 2, headings in row 3, items from row 4, and the total in the row right after the last item, so
 * its row number moves with the number of active cards.
 */
#include "app/documents/stock_list_xlsx.h"

#include <QDir>
#include <QFile>

#include "app/documents/output_file.h"
#include "app/stock/stock_fixture.h"
#include "support/xlsx_probe.h"

namespace malvek::test {
namespace {

class StockListTest : public StockTest {
protected:
    // The fixed date makes the title and the file name predictable, and it means two calls with
    // one folder aim at the same path.
    QString export_now(const QString& folder) {
        Settings st = s().settings();
        st[QStringLiteral("output_dir")] = Json(folder);
        return export_stock(s(), st, QDate(2026, 3, 5));
    }
};

TEST_F(StockListTest, HeaderRowsAndEveryActiveItemByNameWithTheirFormats) {
    // The cards go in out of name order, so the sorted rows below can't come from the order of
    // insertion. The ids of the first two are kept for the movements and the order part.
    const long long oil = card(QStringLiteral("Масло 5W-30"), QStringLiteral("OIL-1"), "450.5", "600");
    const long long pad = card(QStringLiteral("Колодки"), QStringLiteral("P-2"), "1000", "1500");
    card(QStringLiteral("Старое"), {}, "1", "1", /*archived=*/true);
    card(QStringLiteral("Пусто"), {}, "10", "20");
    s().add_movement(oil, QStringLiteral("in"), as_decimal("3.333"), as_decimal("450.5"));
    s().add_movement(pad, QStringLiteral("in"), as_decimal("2"), as_decimal("1000"));
    Order o;
    o.client = QStringLiteral("Клиент");
    o.parts.push_back(part(QStringLiteral("Колодки"), pad, "2", "1500"));
    // Saving the order is what puts the pads in reserve: 2 came in and the order takes 2, so free
    // is 0 while stock still reads 2.
    s().save_order(o);

    // Neither level of this folder is made by the test, so the export has to create both.
    const QString path = export_now(dir.filePath(QStringLiteral("out/sub")));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Остатки склада 05.03.2026.xlsx"));
    XlsxProbe x(path);
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(x.cell("A1").value, QStringLiteral("Остатки склада на 05.03.2026"));
    EXPECT_TRUE(x.style("A1").font.bold);
    EXPECT_EQ(x.style("A1").font.size, 14);
    EXPECT_FALSE(x.cell("A2").has_value);
    EXPECT_EQ(x.cell("A3").value, QStringLiteral("Тип"));
    EXPECT_EQ(x.cell("L3").value, QStringLiteral("Сумма по закупке, ₽"));
    EXPECT_EQ(x.style("C3").fill, QStringLiteral("FFE3E3E3"));
    EXPECT_EQ(x.style("C3").h, QStringLiteral("center"));
    EXPECT_TRUE(x.style("C3").wrap);
    EXPECT_EQ(x.style("C3").left, QStringLiteral("thin"));

    // By name in lower case: Колодки, Масло, Пусто; the archived card is left out.
    EXPECT_EQ(x.cell("B4").value, QStringLiteral("Колодки"));
    EXPECT_EQ(x.cell("B5").value, QStringLiteral("Масло 5W-30"));
    EXPECT_EQ(x.cell("B6").value, QStringLiteral("Пусто"));
    // Row 7 is the total row; its label sits in column K, so the name column is empty there.
    EXPECT_FALSE(x.cell("B7").has_value);
    EXPECT_EQ(x.cell("A4").value, QStringLiteral("Запчасть"));
    // Stock 2, reserve 2, free 0 in red; stock value rounded to kopecks before summing.
    EXPECT_EQ(x.cell("F4").value, QStringLiteral("2"));
    EXPECT_EQ(x.cell("G4").value, QStringLiteral("2"));
    EXPECT_EQ(x.cell("H4").value, QStringLiteral("0"));
    EXPECT_EQ(x.style("H4").font.color, QStringLiteral("FFC0392B"));
    EXPECT_NE(x.style("H5").font.color, QStringLiteral("FFC0392B"));
    EXPECT_EQ(x.style("H6").font.color, QStringLiteral("FFC0392B"));  // nothing in stock
    EXPECT_EQ(x.style("J5").num_format, QStringLiteral("#,##0.00"));
    EXPECT_EQ(x.style("F5").num_format, QStringLiteral("General"));
    EXPECT_EQ(x.cell("L5").value.toDouble(), 1501.52);  // 3.333 × 450.5 = 1501.5165
    EXPECT_EQ(x.cell("K7").value, QStringLiteral("ИТОГО:"));
    // 2 × 1000 for the pads, 1501.52 for the oil and 0 for the item without stock give 3501.52.
    EXPECT_EQ(x.cell("L7").value.toDouble(), 3501.52);
    EXPECT_TRUE(x.style("L7").font.bold);
    EXPECT_TRUE(x.style("L7").left.isEmpty());
    // The scrolling part starts at A4, which keeps the title and headings in view.
    EXPECT_TRUE(x.sheet().contains(QStringLiteral("topLeftCell=\"A4\"")));
    EXPECT_TRUE(x.entry("xl/workbook.xml").contains(QStringLiteral("name=\"Остатки\"")));
}

// The list's prices and sums are the decimals the page shows, never a double's sixteen digits.
TEST_F(StockListTest, PricesAndSumsAreWrittenExactly) {
    const long long pads = card(QStringLiteral("Колодки"), {}, "8539.29", "9999.99");
    s().add_movement(pads, QStringLiteral("in"), as_decimal("1"), as_decimal("8539.29"));
    XlsxProbe x(export_now(dir.filePath(QStringLiteral("out"))));
    ASSERT_TRUE(x.ok);
    // Compared as text, because parsing to a double could hide a stray last digit. With one piece
    // in stock, the row's sum and the total both equal the purchase price.
    EXPECT_EQ(x.cell("J4").value, QStringLiteral("8539.29"));
    EXPECT_EQ(x.cell("K4").value, QStringLiteral("9999.99"));
    EXPECT_EQ(x.cell("L4").value, QStringLiteral("8539.29"));
    EXPECT_EQ(x.cell("L5").value, QStringLiteral("8539.29"));
}

// With no items the total directly follows the headings, and its sum is a written zero.
TEST_F(StockListTest, NoItemsGiveTheTotalInRowFour) {
    XlsxProbe x(export_now(dir.filePath(QStringLiteral("out"))));
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(x.cell("K4").value, QStringLiteral("ИТОГО:"));
    EXPECT_EQ(x.cell("L4").value.toDouble(), 0.0);
}

TEST_F(StockListTest, ASecondExportOnOneDayReplacesTheFileAndABusyPathIsRefused) {
    card(QStringLiteral("Фильтр"));
    const QString folder = dir.filePath(QStringLiteral("out"));
    const QString path = export_now(folder);
    card(QStringLiteral("Второй"));
    EXPECT_EQ(export_now(folder), path);
    // B5 is filled only if the second export replaced the first: with one card, row 5 was the
    // total row, which has nothing in column B.
    EXPECT_TRUE(XlsxProbe(path).cell("B5").has_value);
    // A folder in the file's place stands for a file another program holds.
    ASSERT_TRUE(QFile::remove(path));
    // The file had to be removed first, since a folder can't be made where a file of that name
    // exists.
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_THROW(export_now(folder), PermissionError);
}

}  // namespace
}  // namespace malvek::test
