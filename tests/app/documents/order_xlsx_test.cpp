/*
 * Checks the order's spreadsheet in two ways: on the sheet that build_workbook makes in memory,
 * and on the file written by save_xlsx and read back through XlsxProbe. The cell addresses follow
 * from the number of lines: works start at row 15, a table without lines keeps one blank row, and
 * each further work or part moves what lies below it down by one. A change of the layout therefore
 * shifts most of the addresses used here.
 */
#include "app/documents/order_xlsx.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/documents/output_file.h"
#include "support/order_samples.h"
#include "support/xlsx_probe.h"

using namespace malvek;
using namespace malvek::order_sheet;

namespace {

// The reference points into the workbook, which must outlive it. at() throws if there is no sheet.
const xlsx::Sheet& only_sheet(const xlsx::Workbook& wb) { return *wb.sheets().at(0); }

// A missing cell and a cell that holds a number both give an empty string, so a number cannot pass
// for the expected text.
QString text_at(const xlsx::Sheet& s, const char* ref) {
    const xlsx::CellData* c = s.find(xlsx::parse_ref(QString::fromLatin1(ref)));
    return c && c->value.is_text() ? c->value.text() : QString();
}

// A test that saves more than one workbook passes a name of its own, so that the files do not
// replace each other.
QString saved(const Order& o, const samples::Settings& st, QTemporaryDir& dir, const QString& name = "o.xlsx") {
    return save_xlsx(o, st, dir.filePath(name));
}

}  // namespace

TEST(OrderXlsx, EmptyOrderLayout) {
    QTemporaryDir dir;
    XlsxProbe x(saved(samples::empty_order(), samples::settings(), dir));
    ASSERT_TRUE(x.ok);
    EXPECT_TRUE(x.entry("xl/workbook.xml").contains("<sheet name=\"Заказ-наряд\" sheetId=\"1\""));
    EXPECT_FALSE(x.entry("xl/workbook.xml").contains("sheetId=\"2\""));
    // The print area ends with the signature in row 32, the last row of a form with one blank line
    // per table.
    EXPECT_EQ(x.print_area(), "'Заказ-наряд'!$A$1:$F$32");
    EXPECT_EQ(x.cell("C2").value, "ЗАКАЗ-НАРЯД № 0001");
    // C2 and D2 are merged, yet each needs its own bottom border for the line to run under the
    // whole title.
    EXPECT_EQ(x.style("C2").bottom, "medium");
    EXPECT_EQ(x.style("D2").bottom, "medium");
    EXPECT_EQ(x.cell("C4").value, "0001");
    EXPECT_EQ(x.cell("A1").value, "Честный ремонт.\nТочные сроки.");
    // without a slogan the header names the workshop
    samples::Settings unnamed = samples::settings();
    unnamed["slogan"] = "";
    unnamed["org_name"] = "Гараж №1";
    XlsxProbe plain(saved(samples::empty_order(), unnamed, dir, "plain.xlsx"));
    EXPECT_EQ(plain.cell("A1").value, "Гараж №1");
    EXPECT_EQ(x.cell("E1").value, "Тел.: +7 ___ ___-__-__\nТел.: +7 ___ ___-__-__\nАдрес: _______________");
    for (const char* m : {"A1:B1", "C1:D1", "E1:F1", "C2:D2", "A4:B4", "C4:F4", "A13:F13", "A21:E21", "A30:F30", "A32:C32", "D32:F32"})
        EXPECT_TRUE(x.merges.contains(m)) << m;
    // rows of the blank with one empty line per table
    const std::map<int, double> heights = {{1, 109.5}, {2, 31.5}, {3, 7.5}, {4, 18.75}, {13, 24}, {14, 27.75}, {15, 18.75},
                                           {17, 24}, {18, 27.75}, {19, 18.75}, {20, 9.75}, {21, 18.75}, {24, 25.5},
                                           {25, 9.75}, {26, 18.75}, {30, 257}, {32, 21.75}};
    // Heights are in points and compared exactly.
    for (const auto& [row, h] : heights) EXPECT_EQ(x.height(row), h) << "row " << row;
    EXPECT_FALSE(x.height(12).has_value());
    // the empty line: bordered, no number, no values, formats "#,##0", the sum cell grey
    EXPECT_FALSE(x.cell("A15").has_value);
    EXPECT_EQ(x.style("A15").left, "thin");
    EXPECT_EQ(x.style("E15").num_format, "#,##0");
    EXPECT_EQ(x.style("F15").fill, "FFF2F2F2");
    EXPECT_EQ(x.cell("A23").value, "Скидка, ₽");
    // Unlike the blank lines above, the totals show a zero when there is nothing to sum.
    EXPECT_EQ(x.cell("F23").value, "0");
    EXPECT_EQ(x.cell("A24").value, "К ОПЛАТЕ, ₽");
    EXPECT_EQ(x.style("F24").left, "medium");
    EXPECT_TRUE(x.style("F24").font.bold);
    EXPECT_EQ(x.cell("A32").value, "Мастер: ______________________");
    EXPECT_EQ(x.cell("D32").value, "Клиент: ___________________________");
    EXPECT_EQ(x.style("A32").v, "");  // bottom, the format's default, is not written
    EXPECT_EQ(x.style("A30").v, "top");
    EXPECT_EQ(x.style("A30").font.color, "FF404040");

    const QString sheet = x.sheet();
    // Paper size 9 is A4 in the spreadsheet format.
    EXPECT_TRUE(sheet.contains("paperSize=\"9\""));
    EXPECT_TRUE(sheet.contains("orientation=\"portrait\""));
    // A height of 0 leaves the number of pages open, so a long order is fitted to the width of the
    // sheet but still runs over several pages. The setting takes effect only together with
    // fitToPage.
    EXPECT_TRUE(sheet.contains("fitToHeight=\"0\""));
    EXPECT_TRUE(sheet.contains("fitToPage=\"1\""));
    EXPECT_TRUE(sheet.contains("showGridLines=\"0\""));
    EXPECT_TRUE(sheet.contains("left=\"0.4\" right=\"0.4\" top=\"0.5\" bottom=\"0.5\""));
    // Sums are stored as finished values, so they do not depend on a recalculation in the program
    // that opens the file.
    EXPECT_FALSE(sheet.contains("<f>"));
    // the shipped logo over C1:D1
    const QString d = x.entry("xl/drawings/drawing1.xml");
    // Anchors count from 0, so column 2 is C.
    EXPECT_TRUE(d.contains("<xdr:from><xdr:col>2</xdr:col>"));
    // The offset is in EMU, 9525 to a pixel: 114300 is 12 pixels.
    EXPECT_TRUE(d.contains("<xdr:row>0</xdr:row><xdr:rowOff>114300</xdr:rowOff>"));
}

TEST(OrderXlsx, LinesNumbersAndTexts) {
    QTemporaryDir dir;
    Order o = samples::full_order();
    // Looks like a formula on purpose: text typed by a user has to stay text in the file.
    o.client = "=1+1";
    o.parts.push_back(samples::part("Хомут", "", "3", "50", ""));
    XlsxProbe x(saved(o, samples::settings(), dir));
    // Two more works and two more parts than the blank's single rows: 32 + 4 = 36.
    EXPECT_EQ(x.print_area(), "'Заказ-наряд'!$A$1:$F$36");  // 3 works and 3 parts
    // Type "s" is a shared string, which a spreadsheet shows literally and does not calculate.
    EXPECT_EQ(x.cell("C6").type, "s");
    EXPECT_EQ(x.cell("C6").value, "=1+1");
    // works from row 15: numbers with a point
    EXPECT_EQ(x.cell("A16").value, "2");
    EXPECT_EQ(x.cell("B16").value, "Замена масла ДВС и масляного фильтра");
    EXPECT_EQ(x.cell("C16").value, "с промывкой");
    EXPECT_EQ(x.cell("D16").value, "1.5");
    EXPECT_EQ(x.cell("E16").value, "1200.5");
    EXPECT_EQ(x.style("E16").num_format, "#,##0.00");
    // 1.5 * 1200.5 = 1800.75. The file holds a decimal point; the comma is a matter of display.
    EXPECT_EQ(x.cell("F16").value, "1800.75");
    // A whole price gets the format without decimals, so the format is chosen for each cell by its
    // value.
    EXPECT_EQ(x.style("E15").num_format, "#,##0");
    // parts from row 21: pieces and no unit as numbers, litres as the text with the unit
    EXPECT_EQ(x.cell("D21").type, "");
    EXPECT_EQ(x.cell("D21").value, "2");
    EXPECT_EQ(x.cell("D22").type, "s");
    // With a unit such as litres the quantity turns into text and takes the comma of the printed
    // form.
    EXPECT_EQ(x.cell("D22").value, "4,5 л");
    EXPECT_EQ(x.cell("D23").value, "3");
    EXPECT_EQ(x.cell("A25").value, "Итого работы, ₽");
    EXPECT_EQ(x.cell("F25").value, "5300.75");
    EXPECT_EQ(x.cell("A27").value, "Скидка (10%), ₽");
    EXPECT_EQ(x.cell("F27").value, "1080.08");
    EXPECT_EQ(x.cell("F28").value, o.total().to_string());
    EXPECT_EQ(x.cell("A36").value, "Мастер: Сидоров ______________________");
}

// The order's workbook once stored «Итого запчасти» 8539,29 as 8539.290000000001.
TEST(OrderXlsx, AmountsAreTheExactDecimalsTheFormShows) {
    QTemporaryDir dir;
    Order o = samples::empty_order();
    // A quantity of 1 and no discount bring the same amount into the price, the line's sum, the
    // parts total and the amount to pay, so one value checks all four cells.
    o.parts.push_back(samples::part("Колодки", "", "1", "8539.29", "шт"));
    XlsxProbe x(saved(o, samples::settings(), dir));
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(x.cell("A22").value, "Итого запчасти, ₽");
    for (const char* ref : {"E19", "F19", "F22", "F24"}) EXPECT_EQ(x.cell(ref).value, "8539.29") << ref;
    EXPECT_FALSE(x.sheet().contains("8539.290000000001"));
}

TEST(OrderXlsx, CaptionsHeightsAndSignature) {
    struct Disc { const char* discount; bool percent; const char* caption; };
    for (const Disc c : {Disc{"10", true, "Скидка (10%), ₽"}, Disc{"7.5", true, "Скидка (7,5%), ₽"}, Disc{"0", true, "Скидка, ₽"},
                         Disc{"500", false, "Скидка, ₽"}, Disc{"150", true, "Скидка (150%), ₽"}}) {
        Order o = samples::empty_order();
        o.discount = as_decimal(c.discount);
        o.discount_percent = c.percent;
        // The temporary workbook lives until the end of this statement, and text_at returns its
        // own string, so nothing refers to the workbook afterwards.
        EXPECT_EQ(text_at(only_sheet(build_workbook(o, samples::settings())), "A23"), QString::fromUtf8(c.caption));
    }
    Order o = samples::empty_order();
    o.recommendations = "одна\nдве";
    o.next_visit = "1\n2\n3";
    // The first work has a long name and the second a long note. Either one wraps to two lines and
    // raises the row to 31, so the height follows the text that needs more room.
    o.works = {samples::work(QString(37, u'р'), "1", "1"), samples::work("Коротко", "1", "1", QString(33, u'к'))};
    o.master = "  Пётр  ";
    const xlsx::Workbook wb = build_workbook(o, samples::settings());
    const xlsx::Sheet& s = only_sheet(wb);
    EXPECT_EQ(s.heights().at(15), 31.0);
    EXPECT_EQ(s.heights().at(16), 31.0);
    EXPECT_EQ(s.heights().at(27), 18.75);  // warranty: one line
    // Two works push these rows down by one. Two lines need 33 points and three need 47.5, that is
    // 14.5 for each further line.
    EXPECT_EQ(s.heights().at(28), 33.0);
    EXPECT_EQ(s.heights().at(29), 47.5);
    // Blanks around the master's name are trimmed before the signature line is put together.
    EXPECT_EQ(text_at(s, "A33"), "Мастер: Пётр ______________________");
    // missing settings count as empty
    const xlsx::Workbook bare_book = build_workbook(samples::empty_order(), {});
    // The workbook is kept in a named variable because this reference is used in several
    // statements below.
    const xlsx::Sheet& bare = only_sheet(bare_book);
    // Without settings the number is printed without leading zeros.
    EXPECT_EQ(text_at(bare, "C2"), "ЗАКАЗ-НАРЯД № 1");
    EXPECT_EQ(text_at(bare, "E1"), "");
    // Without an agreement text its row falls back to 25.5 points, against 257 for the text in the
    // sample settings.
    EXPECT_EQ(bare.heights().at(30), 25.5);
    EXPECT_EQ(xlsx::num_format(as_decimal("12345")), "#,##0");
    // The value decides, not the way it was written: trailing zeros do not count as a fraction.
    EXPECT_EQ(xlsx::num_format(as_decimal("1500.00")), "#,##0");
    EXPECT_EQ(xlsx::num_format(as_decimal("12345.5")), "#,##0.00");
    EXPECT_EQ(xlsx::num_format(as_decimal("0.01")), "#,##0.00");
    EXPECT_EQ(xlsx::num_format(as_decimal("")), "#,##0");
}

TEST(OrderXlsx, LogoPlacement) {
    struct Case { int w, h; LogoPlace p; };
    // The picture is scaled, up or down, to fit 104 by 122 pixels with its proportions kept. 300
    // by 900 is limited by the height: 122 / 900 * 300 = 40.67, cut to 40. A narrower picture is
    // centred: 83 + (104 - 40) / 2 = 115.
    for (const Case c : {Case{208, 122, {104, 61, 83}}, Case{50, 50, {104, 104, 83}}, Case{300, 900, {40, 122, 115}}}) {
        const LogoPlace p = logo_place(c.w, c.h);
        EXPECT_EQ(p.width, c.p.width) << c.w << "x" << c.h;
        EXPECT_EQ(p.height, c.p.height) << c.w << "x" << c.h;
        EXPECT_EQ(p.x_offset, c.p.x_offset) << c.w << "x" << c.h;
    }
    QTemporaryDir dir;
    QImage img(300, 900, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(dir.filePath("tall.png")));
    samples::Settings st = samples::settings();
    st["logo_path"] = dir.filePath("tall.png");
    const xlsx::Workbook book = build_workbook(samples::empty_order(), st);
    const xlsx::Sheet& s = only_sheet(book);
    ASSERT_EQ(s.pictures().size(), 1u);
    EXPECT_EQ(s.pictures()[0].x_offset, 115);
    EXPECT_EQ(s.pictures()[0].y_offset, 12);
    XlsxProbe x(saved(samples::empty_order(), st, dir));
    // The same 115 pixels in EMU: 115 * 9525 = 1095375.
    EXPECT_TRUE(x.entry("xl/drawings/drawing1.xml").contains("<xdr:colOff>1095375</xdr:colOff>"));
    // 40 * 9525 = 381000 and 122 * 9525 = 1162050.
    EXPECT_TRUE(x.entry("xl/drawings/drawing1.xml").contains("cx=\"381000\" cy=\"1162050\""));

    // An existing file that is no picture is skipped, as on the printed form; the export still works.
    QFile junk(dir.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    st["logo_path"] = junk.fileName();
    XlsxProbe skipped(saved(samples::empty_order(), st, dir, "junk.xlsx"));
    // The file must be readable first, or an empty drawing entry would prove nothing.
    ASSERT_TRUE(skipped.ok);
    EXPECT_TRUE(skipped.entry("xl/drawings/drawing1.xml").isEmpty());
}

TEST(OrderXlsx, SaveCreatesFoldersReplacesAndRefusesBusyTargets) {
    QTemporaryDir dir;
    const QString path = dir.filePath("а/б/0001.xlsx");
    EXPECT_EQ(save_xlsx(samples::empty_order(), samples::settings(), path), path);
    Order o = samples::full_order();
    // The second save goes to the same path and must replace the first workbook, which the
    // client's name then shows.
    save_xlsx(o, samples::settings(), path);
    EXPECT_EQ(XlsxProbe(path).cell("C6").value, "Иванов Пётр");
    // Hidden files are listed too, so a temporary file left beside the target would be noticed.
    EXPECT_EQ(QDir(dir.filePath("а/б")).entryList(QDir::Files | QDir::Hidden), QStringList{"0001.xlsx"});
    ASSERT_TRUE(QDir(dir.path()).mkdir("busy.xlsx"));
    // A folder with the target's name cannot be replaced by a file, and the caller has to learn of
    // it through the exception.
    EXPECT_THROW(save_xlsx(o, samples::settings(), dir.filePath("busy.xlsx")), PermissionError);
}
