#include "app/reports/report_xlsx.h"

#include "app/base/money.h"
#include "app/documents/output_file.h"
#include "support/xlsx_probe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>

using namespace malvek;

namespace {

QStringList sheet_names(const XlsxProbe& x) {
    QStringList out;
    QXmlStreamReader r(x.entry("xl/workbook.xml"));
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"sheet")
            out << r.attributes().value("name").toString();
    return out;
}

// Column widths as the spreadsheet shows them (the file adds the writer's cell padding, under 1).
std::map<int, int> widths(const XlsxProbe& x) {
    std::map<int, int> out;
    QXmlStreamReader r(x.sheet());
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"col")
            out[r.attributes().value("min").toInt()] = int(std::floor(r.attributes().value("width").toDouble()));
    return out;
}

ReportRow row(std::initializer_list<ReportCell> cells) { return ReportRow(cells); }

}  // namespace

TEST(ReportWorkbook, LayoutValuesAndLooks) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Отчёты/вложенная/r.xlsx");  // folders made on the way
    const std::vector<ReportRow> rows{
        row({QStringLiteral("Иван"), 3LL, as_decimal("12345.50"), as_decimal("1.5")}),
        row({QStringLiteral("Пётр"), 12LL, as_decimal("1500.00"), ReportCell{}}),
    };
    EXPECT_EQ(save_table(path, "Выработка", "Период: 01.12.2026 — 31.12.2026. ", {"Мастер", "N", "Сумма", "Н/ч"},
                         rows, row({QStringLiteral("Итого"), 15LL, as_decimal("13845.50"), as_decimal("1.5")}), {}, {2},
                         {{"Работы", {"Дата", "Сумма, ₽"}, {row({QStringLiteral("01.12.2026"), as_decimal("7")})}, {1}}}),
              path);
    const XlsxProbe x(path);
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(sheet_names(x), (QStringList{"Отчёт", "Работы"}));

    EXPECT_EQ(x.cell("A1").value, "Выработка");
    EXPECT_TRUE(x.style("A1").font.bold);
    EXPECT_EQ(x.style("A1").font.size, 14);
    EXPECT_EQ(x.cell("A2").value, "Период: 01.12.2026 — 31.12.2026. ");
    EXPECT_EQ(x.style("A2").font.size, 10);
    EXPECT_EQ(x.style("A2").font.color, "FF666666");
    EXPECT_FALSE(x.cells.count("A3"));

    const ProbeStyle head = x.style("B4");
    EXPECT_EQ(x.cell("B4").value, "N");
    EXPECT_TRUE(head.font.bold);
    EXPECT_EQ(head.font.color, "FFFFFFFF");
    EXPECT_EQ(head.fill, "FF2A2C30");
    EXPECT_EQ(head.h, "center");
    EXPECT_EQ(head.v, "center");
    EXPECT_TRUE(head.wrap);

    // Data from row 5: numbers as numbers, money with its format, the total bold, every cell bordered.
    EXPECT_EQ(x.cell("A5").value, "Иван");
    EXPECT_EQ(x.cell("B5").type, "");
    EXPECT_EQ(x.cell("B5").value, "3");
    EXPECT_EQ(x.cell("C5").value, "12345.5");
    // The grouping format, which a spreadsheet shows with its own separators: "# ##0.00" held a
    // literal space and showed 1 234 567,89 as "1234 567.89".
    EXPECT_EQ(x.style("C5").num_format, "#,##0.00");
    EXPECT_TRUE(x.entry("xl/styles.xml").contains(QStringLiteral("formatCode=\"#,##0.00\"")));
    EXPECT_FALSE(x.entry("xl/styles.xml").contains(QStringLiteral("# ##0")));
    EXPECT_EQ(x.style("D5").num_format, "General");  // hours: a plain number
    EXPECT_EQ(x.cell("C6").value, "1500");
    EXPECT_FALSE(x.cell("D6").has_value);
    EXPECT_EQ(x.style("D6").left, "thin");
    EXPECT_FALSE(x.style("A6").font.bold);
    EXPECT_TRUE(x.style("A7").font.bold);
    EXPECT_TRUE(x.style("C7").font.bold);
    EXPECT_EQ(x.style("C7").num_format, "#,##0.00");
    for (const char* ref : {"A5", "C6", "D7"}) {
        const ProbeStyle st = x.style(ref);
        EXPECT_EQ(st.left + st.right + st.top + st.bottom, "thinthinthinthin") << ref;
        EXPECT_EQ(st.bottom_color, "FFBBBBBB") << ref;
        EXPECT_EQ(st.h, "") << ref;
    }
    EXPECT_EQ(x.pane(), "frozen A5 x y4");
    // Computed: longest text plus 2, at least 9.
    EXPECT_EQ(widths(x), (std::map<int, int>{{1, 9}, {2, 9}, {3, 10}, {4, 9}}));

    const XlsxProbe works(path, 2);
    EXPECT_EQ(works.cell("A1").value, "Выработка");
    EXPECT_EQ(works.cell("B4").value, "Сумма, ₽");
    EXPECT_EQ(works.cell("A5").value, "01.12.2026");
    EXPECT_EQ(works.style("B5").num_format, "#,##0.00");
    EXPECT_FALSE(works.style("B5").font.bold);  // no total on extra sheets
    EXPECT_EQ(works.pane(), "frozen A5 x y4");
}

TEST(ReportWorkbook, TotalsWidthsAndNames) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.xlsx");
    const QString long_header(70, u'Ж');
    // A total with no rows is row 5 and bold; given widths pass through plus 2 within 9..60.
    save_table(path, "T", "S", {"A", long_header, "B", "C", "D"}, {}, row({7LL, ReportCell{}, 12LL}),
               {3, 0, 100, 20}, {7},
               {{QString(40, u'Щ'), {"X"}, {}, {}}});
    XlsxProbe x(path);
    EXPECT_EQ(x.cell("A5").value, "7");
    EXPECT_TRUE(x.style("A5").font.bold);
    EXPECT_FALSE(x.cells.count("A6"));
    EXPECT_EQ(widths(x), (std::map<int, int>{{1, 9}, {2, 60}, {3, 60}, {4, 22}, {5, 9}}));
    EXPECT_EQ(sheet_names(x), (QStringList{"Отчёт", QString(31, u'Щ')}));

    // An empty total is no total: the last row is not bold. The second call replaces the first file.
    save_table(path, "T", "S", {"A"}, {row({QStringLiteral("x")}), row({QStringLiteral("y")})}, ReportRow{});
    x = XlsxProbe(path);
    EXPECT_EQ(x.cell("A6").value, "y");
    EXPECT_FALSE(x.style("A6").font.bold);
    EXPECT_EQ(sheet_names(x), QStringList{"Отчёт"});
    // Headers only: each width from its header alone; a money column beyond a row's end changes nothing.
    save_table(path, "T", "S", {"Короткий", "Заголовок длиной 20ч"}, {row({QStringLiteral("текст")})}, {}, {},
               {0, 5});
    x = XlsxProbe(path);
    EXPECT_EQ(x.style("A5").num_format, "#,##0.00");  // a text in a money column still gets the format
    EXPECT_FALSE(x.cells.count("B5"));
    EXPECT_EQ(widths(x), (std::map<int, int>{{1, 10}, {2, 22}}));
}

TEST(ReportWorkbook, UnwritablePlaceLeavesNothingAndEarlierFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.xlsx");
    save_table(path, "Первый", "S", {"A"}, {});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    // A value the file cannot hold fails while writing: the earlier file stays as it was.
    EXPECT_ANY_THROW(save_table(path, "Второй", "S", {"A"}, {row({Decimal::nan()})}));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"r.xlsx"});

    // A folder that cannot be made (a file stands in its place): a permission error, nothing written.
    QFile blocker(dir.filePath("Отчёты"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(save_table(dir.filePath("Отчёты/r.xlsx"), "T", "S", {"A"}, {}), PermissionError);
}

TEST(ReportWorkbook, DecimalsOfEveryFormAreTheirTextsNumberAndWidth) {
    QTemporaryDir dir;
    const QString path = dir.filePath("d.xlsx");
    // Plain texts with the point inside, before all digits, or none; a sign; a negative zero;
    // texts with an exponent (too small, or a positive exponent); a coefficient past 2^53.
    const QStringList texts{"-12345678.125", "0.000001234", "-0.0000000", "123456789012.3456",
                            "1.5E-7",        "1.23E+5",     "9007199254740993.0", "7"};
    ReportRow cells;
    QStringList headers;
    for (const QString& t : texts) {
        cells.push_back(*Decimal::parse(t));
        headers << QStringLiteral("x");
    }
    save_table(path, "T", "S", headers, {cells});
    const XlsxProbe x(path);
    std::map<int, int> expected;
    for (int j = 0; j < int(texts.size()); ++j) {
        const QString ref = QChar(u'A' + j) + QStringLiteral("5");
        EXPECT_EQ(x.cell(ref).value.toDouble(), texts[j].toDouble()) << texts[j].toStdString();
        expected[j + 1] = std::max(9, int(Decimal::parse(texts[j])->to_string().size()) + 2);
    }
    EXPECT_EQ(widths(x), expected);
}
