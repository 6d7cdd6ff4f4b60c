#include "app/documents/xlsx.h"

#include <QDir>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "app/documents/output_file.h"
#include "app/importer/read/readers.h"
#include "support/xlsx_probe.h"

using namespace malvek;
using namespace malvek::xlsx;

namespace {

struct Put {
    int row, col;
    Value value;
    Look look;
};

// The looks the reports use, and the other fields a look can set.
std::vector<Put> sample() {
    Look title, head, plain, money, whole, bold_money, other;
    title.font = Font{{}, true, 14, {}};
    head.font = Font{{}, true, 11, "FFFFFFFF"};
    head.align = Alignment{HAlign::Center, VAlign::Center, true};
    head.fill = Fill{"FF2A2C30"};
    plain.border = Border::all(Side{Line::Thin, "FFBBBBBB"});
    money = plain;
    money.fmt = "#,##0.00";
    whole = plain;
    whole.fmt = "#,##0";
    bold_money = money;
    bold_money.font = Font{{}, true, 11, {}};
    other.font = Font{"Arial", false, 10.5, "6E6E6E"};
    other.align = Alignment{HAlign::Right, VAlign::Top, false};
    other.border = Border{Side{Line::Medium, {}}, std::nullopt, Side{Line::Dashed, "FF112233"}, Side{Line::Double, {}}};
    other.fmt = "#,##0.00";
    return {
        {1, 1, "Выработка & <итоги>", title},
        {4, 1, "Мастер", head},
        {4, 2, "Сумма", head},
        {4, 3, " пробел ", head},
        {5, 1, "=1+1", plain},
        {5, 3, "a\x01" "b\tc\nd", other},  // written before B5: the row is put in order
        {5, 2, 12345.5, money},
        {6, 1, "Пётр \"П\"", plain},
        {6, 2, 0.1, whole},
        {6, 3, 1.5e-7, plain},
        {6, 4, Value{}, plain},  // a bordered empty cell
        {7, 2, -1500.0, bold_money},
        {7, 3, 123456789012345678.0, bold_money},
    };
}

QString cols(const XlsxProbe& x) {
    QString out;
    QXmlStreamReader r(x.sheet());
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"col")
            out += r.attributes().value("min").toString() + u'=' + r.attributes().value("width").toString() + u' ';
    return out;
}

std::string style_text(const ProbeStyle& s) {
    return QStringList{s.font.name, QString::number(s.font.bold), QString::number(s.font.size), s.font.color, s.fill,
                       s.left, s.right, s.top, s.bottom, s.bottom_color, s.num_format, s.h, s.v,
                       QString::number(s.wrap)}
        .join(u'|')
        .toStdString();
}

}  // namespace

// The streamed workbook against the library-written one of the same cells: the same looks, widths
// and pane, and the program's own reader gets the same texts and numbers back.
TEST(StreamBookTest, SameWorkbookAsTheLibraryWrites) {
    QTemporaryDir dir;
    const QString streamed = dir.filePath("s.xlsx"), library = dir.filePath("l.xlsx");
    {
        StreamBook book(streamed);
        book.add_sheet("Отчёт");
        book.width(1, 12);
        book.freeze(5, 1);
        for (const Put& p : sample()) book.write(p.row, p.col, p.value, p.look);
        book.width(2, 9);
        book.width(3, 0.5);
        book.add_sheet("Работы");
        book.write(1, 1, "второй", Look{});
        book.freeze(2, 2);
        book.close();
    }
    Workbook wb;
    Sheet& s = wb.add_sheet("Отчёт");
    for (const Put& p : sample()) static_cast<Look&>(s.cell(CellRef{p.row, p.col}, p.value)) = p.look;
    s.width(1, 12);
    s.width(2, 9);
    s.width(3, 0.5);
    s.freeze(5, 1);
    Sheet& s2 = wb.add_sheet("Работы");
    s2.cell(CellRef{1, 1}, "второй");
    s2.freeze(2, 2);
    wb.save(library);

    const XlsxProbe got(streamed), want(library);
    ASSERT_TRUE(got.ok);
    for (const Put& p : sample()) {
        const QString ref = ref_text({p.row, p.col});
        EXPECT_EQ(style_text(got.style(ref)), style_text(want.style(ref))) << ref.toStdString();
        EXPECT_EQ(got.cell(ref).has_value, want.cell(ref).has_value) << ref.toStdString();
        if (p.value.is_number()) {
            EXPECT_EQ(got.cell(ref).value.toDouble(), p.value.number()) << ref.toStdString();
        } else if (p.value.is_text()) {
            EXPECT_EQ(got.cell(ref).value, want.cell(ref).value) << ref.toStdString();
        }
    }
    EXPECT_EQ(got.cell("A5").type, "inlineStr");  // never a formula
    EXPECT_EQ(cols(got), cols(want));
    EXPECT_EQ(got.pane(), want.pane());
    EXPECT_EQ(got.pane(), "frozen A5 x y4");
    const XlsxProbe got2(streamed, 2), want2(library, 2);
    EXPECT_EQ(got2.pane(), want2.pane());
    EXPECT_EQ(got2.cell("A1").value, "второй");

    const DocContent read = _read_xlsx(streamed);
    DocContent expected = _read_xlsx(library);
    ASSERT_EQ(read.tables.size(), 2u);
    // A money cell reads as the sheet shows it, grouped, to the fifteen digits a spreadsheet keeps.
    EXPECT_EQ(read.tables[0].at(6).at(2).toStdString(), "123 456 789 012 346 000,00");
    expected.tables[0].at(6).at(2) = read.tables[0][6][2];
    EXPECT_EQ(read.tables, expected.tables);
    EXPECT_EQ(read.tables[0][0][0], "Выработка & <итоги>");
}

TEST(StreamBookTest, RefusalsLeaveNothingBehind) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.xlsx");
    {
        StreamBook book(path);
        book.add_sheet("Лист");
        EXPECT_THROW(book.add_sheet("лист"), Error);  // names differ by case only
        EXPECT_THROW(book.add_sheet("a/b"), Error);
        EXPECT_THROW(book.add_sheet(QString(32, u'Ж')), Error);
        book.write(3, 1, 1.0, Look{});
        EXPECT_THROW(book.write(2, 1, 1.0, Look{}), Error);  // rows go top to bottom
        EXPECT_THROW(book.write(3, 2, std::numeric_limits<double>::infinity(), Look{}), Error);
        EXPECT_THROW(book.write(3, 3, QString(32768, u'x'), Look{}), Error);
    }  // dropped without close
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});

    // A folder where the file should be: a permission error, and no temporary file left.
    ASSERT_TRUE(QDir(dir.path()).mkdir("busy.xlsx"));
    EXPECT_THROW(StreamBook{dir.filePath("busy.xlsx")}, PermissionError);
    StreamBook book(dir.filePath("ro/x.xlsx"));  // a folder that does not exist: nothing to write into
    book.add_sheet("Лист");
    EXPECT_THROW(book.close(), PermissionError);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}
