/*
 * Writes small workbooks into a temporary folder, reads them back through the importer and
 * compares the tables, text, counts of hidden rows and refusal messages that come out. Most books
 * are assembled from raw worksheet XML, so a test can hold markup an ordinary writer would not
 * give; a few come from the program's own writer or from crafted generators. A readable book is
 * checked by flattening its tables to one JSON string, which pins the row count, each row's width
 * and each cell at once. A refused book is checked by its exact Russian text, and for damaged
 * packages also by the library's message nested in the exception.
 */
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "app/documents/xlsx.h"
#include "app/importer/read/ooxml.h"
#include "app/importer/read/readers.h"
#include "app/importer/recognise/parse.h"
#include "app/importer/records.h"
#include "app/importer/read/sheet_limits.h"
#include "support/compound_file.h"
#include "support/crafted_files.h"
#include "support/doc_json.h"
#include "support/zip_maker.h"

using namespace malvek;
namespace parts = ooxml_parts;

namespace {

// Put before the particular reason in the expected refusals. The test of workbooks past the budget
// is the exception: it compares with the whole of unreadable_file_text().
const QString PREFIX = QStringLiteral("Не удалось открыть файл: ");

// Each test gets its own temporary folder, removed with the fixture, so equal file names in
// different tests do not meet.
class XlsxReader : public ::testing::Test {
protected:
    // Calls that keep the default name share one path, so a book must be read before the next is
    // saved. A test that needs two books at once has to name them apart. A failed write marks the
    // test failed but still returns the path.
    QString save(const std::vector<ZipPart>& zip, const QString& name = QStringLiteral("книга.xlsx")) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(write_zip(path, zip));
        return path;
    }
    // The sheet is named «Лист1», the name the expected refusals quote. The recorded size goes in
    // through `before` and the merged ranges through `after`, the sides of the rows on which the
    // format puts them.
    QString sheet_file(const QByteArray& rows, const QByteArray& before = {}, const QByteArray& after = {}) {
        return save(parts::workbook({{"Лист1", parts::worksheet(rows, before, after)}}));
    }
    QTemporaryDir dir;
};

}  // namespace

// Row 2 has no cells and still comes out as a row of blanks, which keeps later rows at their
// places. D4 is the rightmost cell, so rows are four wide.
TEST_F(XlsxReader, ValuesWrittenByTheProgramsOwnWriter) {
    xlsx::Workbook wb;
    xlsx::Sheet& s = wb.add_sheet(QStringLiteral("Товары"));
    s.cell(u"A1", QStringLiteral("Наименование"));
    s.cell(u"B1", 250.0);
    s.cell(u"C1", 12.5);
    s.cell(u"A3", QString::fromUtf8(" 1\u00a0500,00 "));
    // Serial 45306 counts days and gives 15.01.2024; the fraction .75 in the next cell is three
    // quarters of a day, 18:00.
    s.cell(u"B3", 45306, {.fmt = QStringLiteral("dd.mm.yyyy")});
    s.cell(u"C3", 45306.75, {.fmt = QStringLiteral("dd.mm.yyyy hh:mm")});
    // Half a day is 12:00. The locale mark in front and the text section after the semicolon must
    // not hide that this is a time format.
    s.cell(u"D4", 0.5, {.fmt = QStringLiteral("[$-419]h:mm;@")});
    s.cell(u"A5", 0.1);
    s.merge(u"A6:C6");
    s.cell(u"A6", QStringLiteral("Итого"));
    wb.add_sheet(QStringLiteral("Пустой"));
    // The suffix in capitals checks that the reader is chosen whatever the letter case.
    const QString path = dir.filePath(QStringLiteral("товары.XLSX"));
    wb.save(path);

    // dates and times as their formats show them
    const DocContent doc = read_in_process(path);
    EXPECT_EQ(tables_text(doc),
              "[[[\"Наименование\", \"250\", \"12.5\", \"\"], [\"\", \"\", \"\", \"\"], "
              "[\"1 500,00\", \"15.01.2024\", \"15.01.2024 18:00\", \"\"], [\"\", \"\", \"\", \"12:00\"], "
              "[\"0.1\", \"\", \"\", \"\"], [\"Итого\", \"\", \"\", \"\"]], []]");
    // In the text, empty cells leave no gap in their line, an empty row leaves an empty line, and
    // the empty second sheet adds nothing.
    EXPECT_EQ(doc.text, QStringLiteral("Наименование 250 12.5\n\n1 500,00 15.01.2024 15.01.2024 18:00\n"
                                       "12:00\n0.1\nИтого"));
}

// The doubles a program stored as it computed them read as any office program shows them.
TEST_F(XlsxReader, ComputedNumbersGiveTheDecimalTheWorkbookShows) {
    // The noise sits past the fifteenth significant digit: 2870.4999999999995 at fifteen digits is
    // 2870.5, while 1.0000000000001 has only fourteen and must stay. The seventeen-digit integer
    // has to survive whole, although it is odd and above 2^53, where a double holds only even
    // integers.
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\"><v>3.9999999999999996</v></c><c r=\"B1\"><v>2870.4999999999995</v></c>"
        "<c r=\"C1\"><v>0.30000000000000004</v></c><c r=\"D1\"><v>-1435.1999999999998</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><f>B1*2</f><v>5740.999999999999</v></c><c r=\"B2\"><v>1.0000000000001</v></c>"
        "<c r=\"C2\"><v>12345678901234567</v></c><c r=\"D2\"><v>1E-5</v></c></row>";
    EXPECT_EQ(tables_text(read_in_process(sheet_file(rows))),
              "[[[\"4\", \"2870.5\", \"0.3\", \"-1435.2\"], [\"5741\", \"1.0000000000001\", \"12345678901234567\", "
              "\"1e-05\"]]]");
}

TEST_F(XlsxReader, CellKindsOfHandWrittenParts) {
    // A string of several runs is their texts joined, «Мас» + «ло», without the phonetic reading
    // in rPh. The escape _x000D_ stands for a carriage return, and outer spaces go even where the
    // markup preserves them.
    const QByteArray strings =
        "<si><t xml:space=\"preserve\"> Фильтр </t></si>"
        "<si><r><t>Мас</t></r><r><rPr><b/></rPr><t>ло</t></r><rPh><t>ふりがな</t></rPh></si>"
        "<si><t>a_x000D_b</t></si>";
    // A cell's s attribute is a position in cellXfs, not a format id: s="1" leads to format 164,
    // s="2" to 165 and s="3" to the built-in date format 14.
    const QByteArray styles =
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/><numFmt numFmtId=\"165\" "
        "formatCode=\"#,##0.00&quot;р.&quot;\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"14\"/></cellXfs>";
    // A2 shows its stored 500 although B2, which its formula uses, has no value: a stored result
    // is taken as it is. B2 itself reads empty, while the stored error in C2 passes through as
    // text.
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><f>B2*2</f><v>500</v></c><c r=\"B2\"><f>1/0</f></c>"
        "<c r=\"C2\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"D2\" t=\"str\"><f>\"x\"</f><v>текст</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"b\"><v>1</v></c><c r=\"B3\" t=\"b\"><v>0</v></c>"
        "<c r=\"C3\" t=\"inlineStr\"><is><t>в строке</t></is></c><c r=\"D3\" s=\"2\"><v>1234.5</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" s=\"1\"><v>45306</v></c><c r=\"B4\" s=\"3\"><v>45306.5</v></c>"
        "<c r=\"C4\" t=\"d\"><v>2024-01-15T10:30:00</v></c><c r=\"D4\"><v>1E-5</v></c></row>"
        "<row r=\"5\"><c r=\"A5\" s=\"1\"><v>1</v></c><c r=\"B5\" s=\"1\"><v>61</v></c><c r=\"C5\"><v>-12</v></c>"
        "<c r=\"D5\"><v>3.0</v></c></row>";
    const QString path =
        save(parts::workbook({{"Лист1", parts::worksheet(rows, "<dimension ref=\"A1:D5\"/>")}}, strings, styles));
    const DocContent doc = read_in_process(path);
    // Serial 1 is 01.01.1900 but 61 is 01.03.1900, because the format counts a 29 February 1900
    // that did not exist as serial 60. Days before it are therefore one off from a plain count
    // back from 61. Date formats come out with dots whatever separator they ask for, the time of
    // 45306.5 is dropped under a date-only format, and the quoted «р.» of format 165 is left out.
    EXPECT_EQ(tables_text(doc),
              "[[[\"Фильтр\", \"Масло\", \"a\\rb\", \"\"], "
              "[\"500\", \"\", \"#DIV/0!\", \"текст\"], "
              "[\"True\", \"False\", \"в строке\", \"1 234,50\"], "
              "[\"15.01.2024\", \"15.01.2024\", \"2024-01-15 10:30:00\", \"1e-05\"], "
              "[\"01.01.1900\", \"01.03.1900\", \"-12\", \"3\"]]]");
}

TEST_F(XlsxReader, SheetsInWorkbookOrderChartsAndHiddenOnesLeftOut) {
    // «Диаграмма» has no worksheet body and stands for the chart sheet, which gives no table at
    // all; «Пустой» is a real sheet without rows and must give an empty one.
    const QString path = save(parts::workbook({
        {"Первый", parts::worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>один</t></is></c></row>")},
        {"Диаграмма", {}},
        {"Скрытый", parts::worksheet("<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>два</t></is></c></row>"
                                     "<row r=\"3\"><c r=\"B3\"/></row><row r=\"4\"><c r=\"A4\"><v>4</v></c></row>"),
         "hidden"},
        {"Пустой", parts::worksheet({})},
        {"Совсем скрытый", parts::worksheet("<row r=\"1\"><c r=\"A1\"><v>5</v></c></row>"), "veryHidden"},
        {"Третий", parts::worksheet("<row r=\"1\"><c r=\"A1\"><v>3</v></c></row>")},
    }));
    // a hidden sheet's rows holding text are counted, its empty ones are not
    const DocContent doc = read_in_process(path);
    EXPECT_EQ(tables_text(doc), "[[[\"один\"]], [], [[\"3\"]]]");
    EXPECT_EQ(doc.text, QStringLiteral("один\n3"));
    // Two from «Скрытый», whose row 3 has a cell without a value, and one from «Совсем скрытый».
    EXPECT_EQ(doc.hidden_rows, 3);
}

// Rows a collapsed outline holds are the document's, shown at a click; a row hidden by hand is not.
TEST_F(XlsxReader, RowsACollapsedOutlineHoldsAreRead) {
    // Rows 2 and 3 are hidden at outline levels 1 and 2, so they are kept. Row 4 is hidden at
    // level 0, which is no outline, so it is left out. Both spellings of the flag, "1" and "true",
    // have to work.
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Фильтры</t></is></c></row>"
        "<row r=\"2\" outlineLevel=\"1\" hidden=\"1\"><c r=\"A2\" t=\"inlineStr\"><is><t>Фильтр масляный</t></is></c></row>"
        "<row r=\"3\" outlineLevel=\"2\" hidden=\"true\"><c r=\"A3\" t=\"inlineStr\"><is><t>вставка</t></is></c></row>"
        "<row r=\"4\" outlineLevel=\"0\" hidden=\"1\"><c r=\"A4\" t=\"inlineStr\"><is><t>черновик</t></is></c></row>"
        "<row r=\"5\" collapsed=\"1\"><c r=\"A5\" t=\"inlineStr\"><is><t>Итого</t></is></c></row>";
    const DocContent doc = read_in_process(sheet_file(rows, "<sheetFormatPr defaultRowHeight=\"15\" outlineLevelRow=\"2\"/>"));
    EXPECT_EQ(tables_text(doc), "[[[\"Фильтры\"], [\"Фильтр масляный\"], [\"вставка\"], [\"Итого\"]]]");
    // Only row 4 counts; the rows held by the outline are in the table and must not be reported as
    // left out too.
    EXPECT_EQ(doc.hidden_rows, 1);
}

TEST_F(XlsxReader, HiddenRowsAreLeftOutAndCounted) {
    // Row 5 is missing from the markup, not hidden, so it still takes a blank row in the table.
    // Row 3 is hidden but holds nothing, so it goes without being counted.
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Наименование</t></is></c><c r=\"B1\"><v>1</v></c></row>"
        "<row r=\"2\" hidden=\"1\"><c r=\"A2\" t=\"inlineStr\"><is><t>скрыто</t></is></c><c r=\"B2\"><v>2</v></c></row>"
        "<row r=\"3\" hidden=\"true\"><c r=\"A3\"/></row>"
        "<row r=\"4\" hidden=\"0\"><c r=\"A4\" t=\"inlineStr\"><is><t>видно</t></is></c></row>"
        "<row r=\"6\" hidden=\"1\" customHeight=\"1\"><c r=\"B6\"><v>6</v></c></row>"
        "<row r=\"7\"><c r=\"A7\"><v>7</v></c><c r=\"B7\"/></row>";
    // a merged range over a hidden row still keeps its value in the top-left cell alone; one across a
    // row below hidden ones moves up with its row
    const DocContent doc = read_in_process(sheet_file(rows, "<dimension ref=\"A1:B7\"/>",
                                                      "<mergeCells><mergeCell ref=\"A1:A2\"/><mergeCell ref=\"A4:B4\"/>"
                                                      "<mergeCell ref=\"A6:B6\"/></mergeCells>"));
    // The rows left are 1, 4, 5 and 7 of the sheet, now at indexes 0 to 3.
    EXPECT_EQ(tables_text(doc), "[[[\"Наименование\", \"1\"], [\"видно\", \"\"], [\"\", \"\"], [\"7\", \"\"]]]");
    EXPECT_EQ(doc.text, QStringLiteral("Наименование 1\nвидно\n\n7"));
    // Rows 2 and 6, the hidden ones with a value.
    EXPECT_EQ(doc.hidden_rows, 2);
    ASSERT_EQ(doc.table_info.size(), 1u);
    // Of the three ranges only A4:B4 remains: A6:B6 lies on a hidden row, and A1:A2 has just one
    // visible cell left.
    ASSERT_EQ(doc.table_info[0].spans.size(), 1u);
    // Sheet row 4 would be index 3; the two hidden rows above it bring it to 1. Spans must be
    // given in rows of the table, not of the sheet.
    EXPECT_EQ(doc.table_info[0].spans[0].row, 1);
    EXPECT_EQ(doc.table_info[0].spans[0].cols, 2);
}

TEST_F(XlsxReader, MergedRangeKeepsOnlyItsTopLeftValue) {
    // The cells under the ranges hold values on purpose: 2, 4 and 5 lie inside A1:B2 and must
    // vanish, while 1 and 6 stay as top-left cells.
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c><c r=\"C1\"><v>3</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>4</v></c><c r=\"B2\"><v>5</v></c><c r=\"C2\"><v>6</v></c></row>";
    const QString path = sheet_file(rows, "<dimension ref=\"A1:C2\"/>",
                                    "<mergeCells count=\"2\"><mergeCell ref=\"A1:B2\"/><mergeCell ref=\"C2:E9\"/></mergeCells>");
    // C2:E9 reaches past the last cell, yet the table stays three columns by two rows: a merged
    // range does not widen or lengthen it.
    EXPECT_EQ(tables_text(read_in_process(path)), "[[[\"1\", \"\", \"3\"], [\"\", \"\", \"6\"]]]");

    // ranges that cover one another many times over are a damaged sheet, refused before the work
    QByteArray merges;
    // One such range covers 16384 × 1048576 cells, about 17 billion, and twenty of them some 340
    // billion, so clearing them cell by cell would not end in reasonable time.
    for (int i = 0; i < 20; ++i) merges += "<mergeCell ref=\"A1:XFD1048576\"/>";
    const QString overlapping = sheet_file(rows, {}, "<mergeCells>" + merges + "</mergeCells>");
    EXPECT_EQ(refusal_of(overlapping), (PREFIX + "объединённые ячейки листа «Лист1» перекрываются.").toStdString());
}

TEST_F(XlsxReader, RowsRunToTheRecordedSizeOrTheirOwnLastCell) {
    // cells out of order, cells and rows without references, a namespace prefix
    const QByteArray prefixed = QByteArray(parts::XML) + "<x:worksheet xmlns:x=\"" + parts::MAIN_NS +
                                "\"><x:dimension ref=\"A1:E4\"/><x:sheetData>"
                                "<x:row r=\"2\"><x:c r=\"C2\"><x:v>3</x:v></x:c><x:c r=\"A2\"><x:v>1</x:v></x:c></x:row>"
                                "<x:row><x:c><x:v>7</x:v></x:c><x:c><x:v>8</x:v></x:c></x:row>"
                                "</x:sheetData></x:worksheet>";
    // The row without a number follows row 2 and becomes row 3, and its cells without references
    // start at column A. The recorded A1:E4 sets the width of five, but row 4 has no markup and is
    // not added.
    EXPECT_EQ(tables_text(read_in_process(save(parts::workbook({{"Лист1", prefixed}})))),
              "[[[\"\", \"\", \"\", \"\", \"\"], [\"1\", \"\", \"3\", \"\", \"\"], [\"7\", \"8\", \"\", \"\", \"\"]]]");

    // without a recorded size every row ends at its own last cell, empty ones included
    const QString own = sheet_file("<row r=\"1\"><c r=\"B1\"><v>1</v></c><c r=\"D1\" s=\"0\"/></row>"
                                   "<row r=\"3\"><c r=\"A3\"><v>2</v></c></row>");
    // D1 has a style and no value, yet it counts as the last cell of its row. Row 2 is missing and
    // comes out with no cells at all, since there is no width to fill it to.
    EXPECT_EQ(tables_text(read_in_process(own)), "[[[\"\", \"1\", \"\", \"\"], [], [\"2\"]]]");

    // a recorded size smaller than the cells loses none of them
    const QString small = sheet_file("<row r=\"1\"><c r=\"C1\"><v>1</v></c></row>", "<dimension ref=\"A1\"/>");
    EXPECT_EQ(tables_text(read_in_process(small)), "[[[\"\", \"\", \"1\"]]]");
}

TEST_F(XlsxReader, RecordedSizeFarBeyondTheCellsIsReadToTheLastCellPresent) {
    // The recorded size is only a hint. Here it names far more than the cells take, in the last
    // case even columns and rows the format does not have. The table must end at C3, three by
    // three, and the book must not be refused for the hint alone.
    for (const char* dim : {"A1:XFD1048576", "A1:ZZ10", "A1:XFD1", "A1:ZZZZ99999999"}) {
        const QString path = sheet_file("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>"
                                        "<row r=\"3\"><c r=\"C3\"><v>3</v></c></row>",
                                        "<dimension ref=\"" + QByteArray(dim) + "\"/>");
        EXPECT_EQ(tables_text(read_in_process(path)), "[[[\"1\", \"2\", \"\"], [\"\", \"\", \"\"], [\"\", \"\", \"3\"]]]")
            << dim;
    }
}

TEST_F(XlsxReader, SheetsPastTheFormatsBoundsOrTooSparseAreRefused) {
    struct Case {
        QByteArray rows;
        std::string text;
    };
    // XFE is column 16385, one past the last. The second and fourth cases get past the bound
    // without naming it: an element without a reference follows XFD or row 1048576 and lands one
    // further, so the bound has to hold for counted places as well as written ones.
    const Case cases[] = {
        {"<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", "на листе «Лист1» больше 16384 столбцов — столько не бывает в Excel."},
        {"<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>",
         "на листе «Лист1» больше 16384 столбцов — столько не бывает в Excel."},
        {"<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>",
         "на листе «Лист1» больше 1048576 строк — столько не бывает в Excel."},
        {"<row r=\"1048576\"/><row/>", "на листе «Лист1» больше 1048576 строк — столько не бывает в Excel."},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal_of(sheet_file(c.rows)), (PREFIX + c.text.c_str()).toStdString());
    // Two filled cells at opposite corners, both within the format's bounds, span about 17 billion
    // places: it is the ratio of area to filled cells that is refused here.
    const QString sparse = sheet_file("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>",
                                      "<dimension ref=\"A1:XFD1048576\"/>");
    EXPECT_EQ(refusal_of(sparse), (PREFIX + "лист «Лист1» занимает огромную область при немногих заполненных ячейках.").toStdString());

    // without a recorded size too, the empty rows before a cell far down are laid out: refused at once
    for (const auto& [row, col] : {std::pair{"1048576", "A"}, {"1048576", "XFD"}, {"70000", "A"}}) {
        const QByteArray r(row);
        // One cell is enough. In the case of row 70000, column A, the area is a single column
        // wide, but 69999 empty rows would be laid out before it.
        const QString corner = sheet_file("<row r=\"" + r + "\"><c r=\"" + col + r + "\"><v>1</v></c></row>");
        EXPECT_EQ(refusal_of(corner), (PREFIX + "лист «Лист1» занимает огромную область при немногих заполненных ячейках.").toStdString())
            << col << row;
    }
}

TEST_F(XlsxReader, ArchiveMembersThatInflateTooFarAreRefused) {
    // a sheet padded with white space deflates to a thousandth of its size
    const QByteArray padding(3 * 1024 * 1024, ' ');
    // The padding stands among the rows, where white space means nothing, so the sheet would read
    // as a single cell if its size were not checked.
    const QString bomb = sheet_file("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + padding);
    EXPECT_EQ(refusal_of(bomb), (PREFIX + "часть архива «xl/worksheets/sheet1.xml» распаковывается больше чем в 100 раз "
                                       "от сжатого размера.").toStdString());

    // the same kept uncompressed reads, and a stored member past the absolute bound is refused
    std::vector<ZipPart> zip = parts::workbook({{"Лист1", parts::worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + padding)}});
    // A stored member has equal packed and unpacked sizes, so the limit on the ratio cannot apply
    // and only the absolute one is left.
    for (ZipPart& p : zip) p.stored = true;
    const QString stored = save(zip, QStringLiteral("stored.xlsx"));
    EXPECT_EQ(tables_text(read_in_process(stored)), "[[[\"1\"]]]");
    // A bound of 1 MiB against a sheet of over 3 MiB. The package is opened outside EXPECT_THROW,
    // so opening must succeed and the refusal must come from parse.
    ooxml::Package package(stored, 1024 * 1024);
    // The callback reads to the end, so the refusal is seen even if the bound is met only while
    // the member is being unpacked.
    EXPECT_THROW(package.parse(QStringLiteral("xl/worksheets/sheet1.xml"), [](QXmlStreamReader& xml) {
        while (!xml.atEnd()) xml.readNext();
    }), Error);
}

// The innermost cause attached to a refusal: what a library said, for the log.
std::string detail_of(const QString& path) {
    // A refusal without a cause gives an empty string and a document that reads gives "<read>", so
    // the two cannot be confused.
    try {
        read_in_process(path);
    } catch (const ImportRefusal& e) {
        std::string detail;
        // A std::function, because the lambda calls itself and a plain auto lambda cannot name
        // itself in its own body.
        std::function<void(const std::exception&)> walk = [&](const std::exception& x) {
            try {
                // Throws the exception nested in x, or does nothing when there is none, which ends
                // the walk. Only causes of type Error are caught; another type would leave the
                // function and fail the test.
                std::rethrow_if_nested(x);
            } catch (const Error& cause) {
                // Each deeper cause overwrites the one before, so the innermost is what remains.
                detail = cause.text().toStdString();
                walk(cause);
            }
        };
        walk(e);
        return detail;
    }
    return "<read>";
}

TEST_F(XlsxReader, DamagedPackagesAreSaidInRussianWithWhatTheLibrarySaidAttached) {
    struct Case {
        std::vector<ZipPart> zip;
        std::string text;
        std::string detail;  // how the attached detail starts; empty for none
    };
    std::vector<ZipPart> bad_xml = parts::workbook({{"Лист1", "<worksheet><sheetData><row>"}});
    std::vector<ZipPart> mismatched = parts::workbook({{"Лист1", parts::worksheet("<row></c></row>")}});
    // an entity that expands a thousandfold at every level
    QByteArray dtd = "<!DOCTYPE worksheet [<!ENTITY a0 \"aaaaaaaaaa\">";
    // a0 is ten characters and each next entity repeats the one before it ten times, so a7 would
    // come to 10 × 10^7, a hundred million characters, from a few hundred bytes of markup.
    for (int i = 1; i < 8; ++i)
        dtd += "<!ENTITY a" + QByteArray::number(i) + " \"" + QByteArray("&a").append(QByteArray::number(i - 1)).append(";").repeated(10) + "\">";
    dtd += "]>";
    std::vector<ZipPart> entities = parts::workbook(
        {{"Лист1", QByteArray(parts::XML) + dtd + "<worksheet xmlns=\"" + parts::MAIN_NS +
                       "\"><sheetData><row><c t=\"inlineStr\"><is><t>&a7;</t></is></c></row></sheetData></worksheet>"}});
    std::vector<ZipPart> no_sheet = parts::workbook({{"Лист1", parts::worksheet({})}});
    // Only the sheet's own part is removed; the workbook still lists it, so the reader finds the
    // gap when it follows the reference.
    std::erase_if(no_sheet, [](const ZipPart& p) { return p.name == "xl/worksheets/sheet1.xml"; });
    const std::string damaged = "часть «xl/worksheets/sheet1.xml» повреждена — её разметка не читается.";
    // Where the column depends on the parser, the expected detail stops at the word "column". The
    // last case is a text document's package under a workbook's suffix: a sound archive that has
    // no workbook in it.
    const Case cases[] = {
        {bad_xml, damaged, "xl/worksheets/sheet1.xml, line 1, column 27: Premature end of document."},
        {mismatched, damaged, "xl/worksheets/sheet1.xml, line 2, column"},
        {entities, damaged, "xl/worksheets/sheet1.xml, line 2, column"},
        {no_sheet, "в архиве нет части «xl/worksheets/sheet1.xml».", ""},
        {{{"word/document.xml", "<x/>"}}, "в архиве нет части «xl/workbook.xml».", ""},
    };
    for (const Case& c : cases) {
        // The .xlsm suffix has to lead to the same reader and the same messages as .xlsx.
        const QString path = save(c.zip, QStringLiteral("x.xlsm"));
        EXPECT_EQ(refusal_of(path), (PREFIX + c.text.c_str()).toStdString());
        if (c.detail.empty()) continue;
        // Compared as a beginning only, so the rest of the library's wording may change without
        // failing the test.
        EXPECT_EQ(detail_of(path).substr(0, c.detail.size()), c.detail);
    }
}

// A password-protected workbook or document is a compound file holding the encrypted package; a
// legacy one under the new suffix is a compound file too, without it.
TEST_F(XlsxReader, APasswordOrAnOldFormatUnderTheNewSuffixIsSaidSo) {
    struct Case {
        QByteArray bytes;
        const char* name;
        std::string text;
    };
    // What decides is the stream name inside the compound file, not the suffix: with
    // EncryptedPackage both .xlsx and .docx are said to have a password, without it the file is an
    // old format. The last case starts with the zip signature but has no archive behind it, so the
    // signature alone must not be enough.
    const Case cases[] = {
        {compound::mini_compound(QByteArray(300, 'x'), QStringLiteral("EncryptedPackage")), "счёт.xlsx",
         "файл защищён паролем — снимите пароль и сохраните заново."},
        {compound::mini_compound(QByteArray(300, 'x'), QStringLiteral("EncryptedPackage")), "договор.docx",
         "файл защищён паролем — снимите пароль и сохраните заново."},
        {compound::mini_compound(QByteArray(300, 'x')), "счёт.xlsx",
         "это документ старого формата Office под новым расширением — откройте его и сохраните заново как .xlsx "
         "или .docx."},
        {"PK\x03\x04 not a zip after all", "счёт.xlsx", "файл повреждён или это не документ Office."},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        // Written directly, as save() can only produce real zip archives.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closed before reading, since the last bytes may still be in the buffer until then.
        f.close();
        EXPECT_EQ(refusal_of(path), (PREFIX + c.text.c_str()).toStdString()) << c.name;
        // The user's text stays general, so what lay beneath the refusal must be attached to it
        // for the log.
        EXPECT_NE(detail_of(path), "") << c.name;
    }
}

// A person cannot tell which of two rows, cells or parts of one name is meant.
TEST_F(XlsxReader, WhatTheFileGivesTwiceIsRefusedAsDamaged) {
    struct Case {
        QByteArray rows;
        std::string text;
    };
    // The repeats are not always neighbours. Row 3 comes back after row 1, so comparing with the
    // row before is not enough. In the last case the cell without a reference follows B4, which
    // makes it C4, a place already taken.
    const Case cases[] = {
        {"<row r=\"2\"><c r=\"A2\"><v>1</v></c></row><row r=\"2\"><c r=\"B2\"><v>2</v></c></row>",
         "в файле повторяются строки (строка 2 листа «Лист1» записана дважды) — файл повреждён."},
        {"<row r=\"3\"/><row r=\"1\"/><row r=\"3\"/>",
         "в файле повторяются строки (строка 3 листа «Лист1» записана дважды) — файл повреждён."},
        {"<row r=\"1\"><c r=\"B1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>",
         "в файле повторяются ячейки (ячейка B1 листа «Лист1» записана дважды) — файл повреждён."},
        {"<row r=\"4\"><c r=\"C4\"><v>1</v></c><c r=\"B4\"/><c><v>2</v></c></row>",
         "в файле повторяются ячейки (ячейка C4 листа «Лист1» записана дважды) — файл повреждён."},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal_of(sheet_file(c.rows)), (PREFIX + c.text.c_str()).toStdString());
    // rows and cells out of order, each once, are read in their places
    EXPECT_EQ(tables_text(read_in_process(sheet_file("<row r=\"2\"><c r=\"B2\"><v>2</v></c><c r=\"A2\"><v>1</v></c></row>"
                                                     "<row r=\"1\"><c r=\"A1\"><v>0</v></c></row>"))),
              "[[[\"0\"], [\"1\", \"2\"]]]");

    // Part names in an Office package are the same whatever their letter case, so the second
    // spelling is a repeat too; the message gives the lower-case name for both.
    for (const QString& second : {QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("XL/Worksheets/Sheet1.XML")}) {
        std::vector<ZipPart> zip = parts::workbook({{"Лист1", parts::worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}});
        zip.push_back({second, parts::worksheet("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>")});
        EXPECT_EQ(refusal_of(save(zip)), (PREFIX + "в файле повторяются части (часть «xl/worksheets/sheet1.xml» "
                                                    "записана дважды) — файл повреждён.").toStdString());
    }
}

// A shared-string cell whose reference is no number, or names no string of the book, holds
// nothing readable: it reads empty, not as the first string.
TEST_F(XlsxReader, SharedStringReferenceThatNamesNoStringIsEmpty) {
    // The book has two strings, so only 1 and 0 name one. The others are one past the end, a word,
    // a negative, a fraction, nothing, and a number too large for 64 bits; each must leave its own
    // cell empty without shifting the rest.
    const QByteArray rows = "<row><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c><c t=\"s\"><v>abc</v></c>"
                            "<c t=\"s\"><v>-1</v></c><c t=\"s\"><v>0.5</v></c><c t=\"s\"><v></v></c>"
                            "<c t=\"s\"><v>99999999999999999999</v></c><c t=\"s\"><v>0</v></c></row>";
    const QString path = save(parts::workbook({{"Лист1", parts::worksheet(rows)}}, "<si><t>ноль</t></si><si><t>один</t></si>"));
    EXPECT_EQ(tables_text(read_document(path)), "[[[\"один\", \"\", \"\", \"\", \"\", \"\", \"\", \"ноль\"]]]");
    // a book without shared strings
    const QString none = sheet_file("<row><c t=\"s\"><v>0</v></c><c><v>7</v></c></row>");
    // The reference 0 has no list to point into, and the plain number beside it must still be
    // read.
    EXPECT_EQ(tables_text(read_document(none)), "[[[\"\", \"7\"]]]");
}

// Long shared strings referred to by every cell, and one worksheet listed as many sheets, expand a
// file of kilobytes past what the document's tables may hold: refused, before the work is done.
TEST_F(XlsxReader, WorkbooksExpandingPastTheBudgetAreRefused) {
    // 100 rows of 16 cells make 1600. Dividing the limit by that and adding one makes 1600 ×
    // length just exceed DOC_CHARS, whatever its value.
    const long long cells = 1600, length = sheet_limits::DOC_CHARS / cells + 1;
    const QString flood = save(crafted::shared_string_flood(100, 16, int(length)), QStringLiteral("flood.xlsx"));
    // A sheet of 100 × 40 holds 4000 cells, so one sheet more than DOC_CELLS / 4000 goes past the
    // limit on cells while the worksheet is stored once.
    const QString listed = save(crafted::sheets_on_one_member(int(sheet_limits::DOC_CELLS / 4000) + 1, 100, 40),
                                QStringLiteral("listed.xlsx"));
    for (const QString& path : {flood, listed}) EXPECT_EQ(refusal_of(path), unreadable_file_text().toStdString());
}

TEST_F(XlsxReader, SharedStringsAndSheetsWithinTheBudgetRead) {
    const DocContent flood = read_document(save(crafted::shared_string_flood(100, 4, 1000)));
    ASSERT_EQ(flood.tables.at(0).size(), 100u);
    // 103 % 16 is 7, and the eighth letter is h, so this last cell also shows that the references
    // are not off by one.
    EXPECT_EQ(flood.tables[0][99][3], QString(1000, u'h'));  // row 100, column 3: string (100 + 3) % 16

    // two thousand sheets over one member, named in either letter case
    const DocContent listed = read_document(save(crafted::sheets_on_one_member(2000, 3, 3)));
    ASSERT_EQ(listed.tables.size(), 2000u);
    const Table first = {{"1", "2", "3"}, {"2", "4", "6"}, {"3", "6", "9"}};
    // Each of the two thousand tables is compared, so a sheet that was skipped, or read empty
    // after the first use of the shared member, would show.
    EXPECT_TRUE(std::all_of(listed.tables.begin(), listed.tables.end(), [&](const Table& t) { return t == first; }));
    // 2000 sheets of three rows give 6000 lines, with no empty line between one sheet and the
    // next.
    EXPECT_EQ(listed.text.split(u'\n').size(), 6000);
}

TEST_F(XlsxReader, ThousandsOfRowsStayReadable) {
    xlsx::Workbook wb;
    xlsx::Sheet& s = wb.add_sheet(QStringLiteral("Товары"));
    // 45000 cells in all. Each number is its row times its column, so a misplaced one would show:
    // the last cell is 3000 × 15. Both branches of the choice are wrapped in Value because a text
    // and a number have no common type.
    for (int r = 1; r <= 3000; ++r)
        for (int c = 1; c <= 15; ++c) s.cell(xlsx::CellRef{r, c}, c == 1 ? xlsx::Value(QStringLiteral("Товар %1").arg(r)) : xlsx::Value(r * c));
    const QString path = dir.filePath(QStringLiteral("big.xlsx"));
    wb.save(path);
    const DocContent doc = read_in_process(path);
    ASSERT_EQ(doc.tables.at(0).size(), 3000u);
    EXPECT_EQ(doc.tables[0][2999][0], QStringLiteral("Товар 3000"));
    EXPECT_EQ(doc.tables[0][2999][14], QStringLiteral("45000"));
}

// An export's goods cell of two runs, the article in bold and the name after a gap of spaces: each
// line takes its article and its name from it.
TEST_F(XlsxReader, AGoodsCellOfAnArticleRunAndANameRunGivesBoth) {
    // Three spaces open the second run and need xml:space to be kept. They are the gap that parts
    // article from name once the runs are joined; a single space would not do, as «VKMA 01250» has
    // one inside.
    const auto rich = [](const char* article, const char* name) {
        return QByteArray("<si><r><rPr><b/></rPr><t>") + article + "</t></r><r><t xml:space=\"preserve\">   " + name + "</t></r></si>";
    };
    // Cells refer to these by position: 0 and 1 are the lines above the table, 2 to 5 its
    // headings, 6 and 7 the goods.
    const QByteArray strings = "<si><t>Товарная накладная № 14 от 05.03.2026</t></si><si><t>Поставщик: ООО «Ремень»</t></si>"
                               "<si><t>Товар</t></si><si><t>Кол-во</t></si><si><t>Цена</t></si><si><t>Сумма</t></si>" +
                               rich("VKMA 01250", "Комплект ремня ГРМ") + rich("6PK1070", "Ремень поликлиновой");
    const auto text = [](const char* ref, int index) {
        return QByteArray("<c r=\"") + ref + "\" t=\"s\"><v>" + QByteArray::number(index) + "</v></c>";
    };
    const auto number = [](const char* ref, const char* v) { return QByteArray("<c r=\"") + ref + "\"><v>" + v + "</v></c>"; };
    // Row 3 is left out, so an empty row parts the document's heading lines from the table. In
    // both goods rows quantity times price equals the sum, 2 × 640.5 = 1281.
    const QByteArray rows = "<row r=\"1\">" + text("A1", 0) + "</row><row r=\"2\">" + text("A2", 1) + "</row>" +
                            "<row r=\"4\">" + text("A4", 2) + text("B4", 3) + text("C4", 4) + text("D4", 5) + "</row>" +
                            "<row r=\"5\">" + text("A5", 6) + number("B5", "1") + number("C5", "9480") + number("D5", "9480") + "</row>" +
                            "<row r=\"6\">" + text("A6", 7) + number("B6", "2") + number("C6", "640.5") + number("D6", "1281") + "</row>";
    const QString path = save(parts::workbook({{"Лист1", parts::worksheet(rows)}}, strings));
    // Takes the whole way from file to recognised lines, because the split of the goods cell shows
    // in the lines and not in the table.
    const ParsedDoc d = parse_document(path);
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0].name, QStringLiteral("Комплект ремня ГРМ"));
    EXPECT_EQ(d.lines[0].article, QStringLiteral("VKMA 01250"));
    EXPECT_EQ(d.lines[1].name, QStringLiteral("Ремень поликлиновой"));
    EXPECT_EQ(d.lines[1].article, QStringLiteral("6PK1070"));
}
