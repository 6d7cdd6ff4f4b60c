/*
 * Checks the workbook writer from its small parts up to the saved file: cell references, the count
 * of wrapped lines, the way styles gather on a cell, and then the package on disk. The save tests
 * build a Workbook in memory, save it into a temporary folder and read the result back through
 * XlsxProbe or as raw XML. Amounts also go through StreamBook, so both writers are held to the
 * same digits. The failure cases look at what is left in the folder as well as at the error.
 */
#include "app/documents/xlsx.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/base/money.h"
#include "app/base/whole_file.h"
#include "app/documents/output_file.h"
#include "support/xlsx_probe.h"

using namespace malvek;
using namespace malvek::xlsx;

namespace {

const Side GREY{Line::Thin, "FF6E6E6E"};

// Hidden files are listed too, so a leftover temporary file shows up even under a hidden name.
// Folders are left out, which is why a folder made by a test doesn't appear in the result.
QStringList files_in(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

TEST(XlsxRefs, ParseAndPrint) {
    struct Case { const char* text; int row, col; };
    // Columns count in letters from A = 1 with no zero digit: Z is 26, AA is 26 + 1 = 27 and AB is
    // 26 + 2 = 28. Each reference must also print back to the text it was parsed from.
    for (const Case& c : {Case{"A1", 1, 1}, Case{"F17", 17, 6}, Case{"Z9", 9, 26}, Case{"AA3", 3, 27}, Case{"AB12", 12, 28}}) {
        const CellRef r = parse_ref(QString::fromLatin1(c.text));
        EXPECT_EQ(r.row, c.row) << c.text;
        EXPECT_EQ(r.col, c.col) << c.text;
        EXPECT_EQ(ref_text(r), QString::fromLatin1(c.text));
    }
    // Parsing is strict: lower case, row 0, a missing letter or number, and anything after the row
    // number are refused instead of being corrected.
    for (const char* bad : {"", "A", "1", "a1", "A0", "A1B", "A-1"})
        EXPECT_THROW(parse_ref(QString::fromLatin1(bad)), Error) << bad;
    const Range r = parse_range(u"A4:F9");
    EXPECT_EQ(r.first, (CellRef{4, 1}));
    EXPECT_EQ(r.last, (CellRef{9, 6}));
    // The corners must run from top left to bottom right; a reversed range is an error and is not
    // swapped.
    EXPECT_THROW(parse_range(u"F9:A4"), Error);
}

TEST(XlsxLinesNeeded, Cases) {
    struct Case { QString text; int per_line; int lines; };
    // Each line between breaks is rounded up by itself, and an empty one still counts as one: 81
    // characters at 80 per line need 2, "abc\n" needs 2 because of the empty line after the break,
    // and two runs of 100 need 2 + 2 = 4.
    const std::vector<Case> cases = {
        {"", 80, 1},
        {QString(80, 'x'), 80, 1},
        {QString(81, 'x'), 80, 2},
        {"a\nb", 80, 2},
        {"abc\n", 80, 2},
        {QString(100, 'x') + "\n" + QString(100, 'x'), 80, 4},
        {QString(37, u'ж'), 36, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(lines_needed(c.text, c.per_line), c.lines) << c.text.toStdString();
}

TEST(XlsxCell, StyleIsCollectedBeforeWriting) {
    Sheet s("x");
    // The merge puts its border on both A1 and B1, not just on the corner that holds the value.
    s.merge(u"A1:B1", Border::all(GREY));
    // Writing the value after the merge keeps the merge's border: a later call sets only what it names.
    s.cell(u"A1", "Клиент", {.bold = true, .fill = Fill{"FFF2F2F2"}});
    // This pointer is read again after the next cell() call, so the test also counts on a restyled
    // cell staying in place.
    const CellData* a1 = s.find({1, 1});
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1->value, Value("Клиент"));
    EXPECT_TRUE(a1->font->bold);
    EXPECT_EQ(a1->font->name, "Arial");
    EXPECT_EQ(a1->border, Border::all(GREY));
    EXPECT_EQ(s.find({1, 2})->border, Border::all(GREY));
    // A value of none leaves the value; font and alignment are set again every time.
    s.cell(u"A1", {}, {.size = 12});
    EXPECT_EQ(a1->value, Value("Клиент"));
    EXPECT_FALSE(a1->font->bold);
    EXPECT_EQ(a1->font->size, 12);
    EXPECT_TRUE(a1->fill.has_value());
    // A merge needs more than one cell.
    EXPECT_THROW(s.merge(u"C3:C3"), Error);
}

TEST(XlsxSave, ValuesStylesMergesAndPage) {
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xlsx");
    Workbook wb;
    Sheet& s = wb.add_sheet("Заказ-наряд");
    s.width(1, 5.0);
    s.merge(u"A1:C1", Border::all(GREY));
    s.cell(u"A1", "Шапка\nвторая строка", {.bold = true, .size = 12, .color = "FF262626", .h = HAlign::Center, .wrap = true});
    s.cell(u"A2", 1500.5, {.border = Border::all(GREY), .h = HAlign::Right, .fmt = "#,##0.00"});
    s.cell(u"B2", 12345, {.fmt = "#,##0"});
    // Text that begins with "=" must stay text: below, the cell is a shared string and the sheet
    // holds no formula element.
    s.cell(u"C2", "=SUM(A2:B2)");
    s.cell(u"D2", "", {.fill = Fill{"FFE3E3E3"}, .v = VAlign::Top});
    s.cell(u"E2", -0.01);
    s.height(109.5, 1);
    // A height given without a row applies to s.row, so the row has to be set first; the 31.5
    // lands on row 2.
    s.row = 2;
    s.height(31.5);
    s.page().print_area = parse_range(u"A1:F32");
    s.page().paper = 9;
    // One page wide and 0 pages high, where 0 leaves the number of pages down the sheet open.
    s.page().fit_to = std::pair{1, 0};
    s.page().margin_left = s.page().margin_right = 0.4;
    s.page().margin_top = s.page().margin_bottom = 0.5;
    s.page().hide_gridlines = true;
    wb.save(path);

    XlsxProbe x(path);
    ASSERT_TRUE(x.ok);
    EXPECT_TRUE(x.entry("xl/workbook.xml").contains("name=\"Заказ-наряд\""));
    EXPECT_EQ(x.merges, QStringList{"A1:C1"});
    EXPECT_EQ(x.cell("A1").value, "Шапка\nвторая строка");
    // A number is written with no type attribute, which the probe gives as an empty type.
    EXPECT_EQ(x.cell("A2").type, "");
    EXPECT_EQ(x.cell("A2").value, "1500.5");  // a point, whatever the locale
    EXPECT_EQ(x.cell("B2").value, "12345");
    EXPECT_EQ(x.cell("E2").value, "-0.01");
    EXPECT_EQ(x.cell("C2").type, "s");
    EXPECT_EQ(x.cell("C2").value, "=SUM(A2:B2)");
    EXPECT_FALSE(x.sheet().contains("<f>"));
    EXPECT_EQ(x.height(1), 109.5);
    EXPECT_EQ(x.height(2), 31.5);

    const ProbeStyle a1 = x.style("A1");
    EXPECT_EQ(a1.font.name, "Arial");
    EXPECT_TRUE(a1.font.bold);
    EXPECT_EQ(a1.font.size, 12);
    EXPECT_EQ(a1.font.color, "FF262626");
    EXPECT_EQ(a1.h, "center");
    // A1 named no vertical alignment, so this is the default; D2 asks for the top and gets it.
    EXPECT_EQ(a1.v, "center");
    EXPECT_TRUE(a1.wrap);
    EXPECT_EQ(a1.left, "thin");
    EXPECT_EQ(a1.bottom_color, "FF6E6E6E");
    // The cells that the merge covers carry its border too, so the block is outlined.
    EXPECT_EQ(x.style("C1").right, "thin");
    EXPECT_EQ(x.style("A2").num_format, "#,##0.00");
    EXPECT_EQ(x.style("B2").num_format, "#,##0");
    EXPECT_EQ(x.style("D2").fill, "FFE3E3E3");
    EXPECT_EQ(x.style("D2").v, "top");

    const QString sheet = x.sheet();
    EXPECT_TRUE(sheet.contains("paperSize=\"9\""));
    EXPECT_TRUE(sheet.contains("fitToHeight=\"0\""));
    EXPECT_TRUE(sheet.contains("<pageSetUpPr fitToPage=\"1\"/>"));
    EXPECT_TRUE(sheet.contains("showGridLines=\"0\""));
    EXPECT_TRUE(sheet.contains("left=\"0.4\" right=\"0.4\" top=\"0.5\" bottom=\"0.5\""));
    // The sheet name is quoted because of its hyphen, and the range is written with absolute
    // references.
    EXPECT_EQ(x.print_area(), "'Заказ-наряд'!$A$1:$F$32");
}

// 8539.29 was once stored as 8539.290000000001: a number made from a decimal is written with the
// decimal's own digits, in both writers.
TEST(XlsxSave, AmountsAreWrittenAsTheExactDecimalsTheyAre) {
    // Each pair is the decimal put in and the text expected in the file. Trailing zeros go (2.50
    // gives 2.5), an exponent is written out (1E+3 gives 1000) and a negative zero loses its sign.
    const std::pair<const char*, const char*> amounts[] = {
        {"8539.29", "8539.29"},   {"9999.99", "9999.99"},   {"-8539.29", "-8539.29"}, {"1234567890123.45", "1234567890123.45"},
        {"0.07", "0.07"},         {"2.50", "2.5"},          {"1E+3", "1000"},         {"-0.00", "0"},
        {"4.501", "4.501"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xlsx"), streamed = dir.filePath("stream.xlsx");
    Workbook wb;
    Sheet& s = wb.add_sheet("Суммы");
    StreamBook book(streamed);
    book.add_sheet("Суммы");
    int row = 1;
    for (const auto& [decimal, text] : amounts) {
        s.cell({row, 2}, as_decimal(decimal), {.fmt = "#,##0.00"});
        // The row number only grows here, as the stream writer needs: it refuses a row above the
        // one it has reached.
        book.write(row, 2, as_decimal(decimal), Look{});
        ++row;
    }
    // After nine amounts row is 10. The reading loop starts again at 1 and ends at 10 too, so the
    // check after it finds this cell, which only the in-memory workbook has.
    s.cell({row, 2}, 0.1);  // a plain double keeps its own text
    wb.save(path);
    // The streamed file must be closed before it is read; a book dropped without close leaves no
    // file.
    book.close();
    for (const QString& file : {path, streamed}) {
        SCOPED_TRACE(file.toStdString());
        XlsxProbe x(file);
        ASSERT_TRUE(x.ok);
        row = 1;
        for (const auto& [decimal, text] : amounts) {
            EXPECT_EQ(x.cell(QStringLiteral("B%1").arg(row)).type, "") << decimal;
            EXPECT_EQ(x.cell(QStringLiteral("B%1").arg(row)).value, QString::fromLatin1(text)) << decimal;
            ++row;
        }
    }
    EXPECT_EQ(XlsxProbe(path).cell(QStringLiteral("B%1").arg(row)).value, "0.1");
    EXPECT_TRUE(zip_whole(path, true));
    EXPECT_EQ(files_in(dir.path()), (QStringList{"book.xlsx", "stream.xlsx"}));  // nothing left beside them
}

TEST(XlsxSave, PictureAnchoredWithExactSize) {
    QTemporaryDir dir;
    const QString path = dir.filePath("pic.xlsx");
    QImage img(208, 122, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.setDotsPerMeterX(11811);  // 300 dpi must not change the placed size
    img.setDotsPerMeterY(11811);
    Workbook wb;
    Sheet& s = wb.add_sheet("S");
    s.width(3, 26.43);
    s.add_picture({.at = {1, 3}, .image = img, .x_offset = 83, .y_offset = 12, .width = 104, .height = 61});
    wb.save(path);
    XlsxProbe x(path);
    const QString d = x.entry("xl/drawings/drawing1.xml");
    ASSERT_FALSE(d.isEmpty());
    // Anchors count columns and rows from 0, so column 3 is written as 2. Offsets and sizes are in
    // EMU, 9525 to a pixel: 83 × 9525 = 790575 and 12 × 9525 = 114300.
    EXPECT_TRUE(d.contains("<xdr:col>2</xdr:col><xdr:colOff>790575</xdr:colOff><xdr:row>0</xdr:row><xdr:rowOff>114300</xdr:rowOff>"))
        << d.toStdString();
    // 104 × 9525 = 990600 and 61 × 9525 = 581025: the size comes from the requested width and
    // height, not from the 208 × 122 pixels of the image.
    EXPECT_TRUE(d.contains("cx=\"990600\" cy=\"581025\"")) << d.toStdString();
    EXPECT_FALSE(x.entry("xl/media/image1.png").isEmpty());
}

TEST(XlsxSave, ReplacesThroughTemporaryFileAndMapsFailures) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xlsx");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    Workbook wb;
    wb.add_sheet("S").cell(u"A1", "новое");
    wb.save(path);
    EXPECT_EQ(XlsxProbe(path).cell("A1").value, "новое");
    EXPECT_EQ(files_in(dir.path()), QStringList{"out.xlsx"});  // no temporary file left behind

    // A target that cannot be a file, and a folder that cannot be made: nothing written, a permission error.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.xlsx"));
    EXPECT_THROW(wb.save(dir.filePath("taken.xlsx")), PermissionError);
    // Here the parent of the target is the file saved above, so no folder can be made there; that
    // file must survive the attempt.
    EXPECT_THROW(wb.save(dir.filePath("out.xlsx/inner.xlsx")), PermissionError);
    EXPECT_EQ(files_in(dir.path()), QStringList{"out.xlsx"});

    // A sheet name the format forbids is an error before anything lands.
    Workbook bad;
    // Workbook takes the name without complaint and reports it only on save, whereas StreamBook
    // refuses such a name in add_sheet.
    bad.add_sheet("a/b");
    EXPECT_THROW(bad.save(dir.filePath("bad.xlsx")), Error);
    EXPECT_FALSE(QFile::exists(dir.filePath("bad.xlsx")));
}
