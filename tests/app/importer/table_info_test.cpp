// What the readers tell of a table beyond its cells: the cells wider than one column, and the part of
// the text that the sheet or page holding it gave.

#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/importer/read/reader_frame.h"
#include "app/importer/read/readers.h"

using namespace malvek;

namespace {

QString office(const char* name) {
    return QStringLiteral(MALVEK_FIXTURES_DIR "/importer/office/") + QString::fromUtf8(name);
}

// The spans of one row as "column+width" texts, left to right.
QStringList spans_of_row(const TableInfo& info, int row) {
    std::vector<std::pair<int, int>> got;
    for (const CellSpan& s : info.spans)
        if (s.row == row) got.emplace_back(s.col, s.cols);
    std::sort(got.begin(), got.end());
    QStringList out;
    for (const auto& [c, w] : got) out << QStringLiteral("%1+%2").arg(c).arg(w);
    return out;
}

int row_holding(const Table& t, const QString& cell) {
    for (std::size_t r = 0; r < t.size(); ++r)
        for (const QString& c : t[r])
            if (c == cell) return int(r);
    return -1;
}

QString part_of(const DocContent& c, std::size_t table) {
    const TableInfo& info = c.table_info.at(table);
    return c.text.mid(info.text_from, info.text_size);
}

QString row_lines(const Table& t) {
    QStringList lines;
    for (const Row& r : t) lines << row_line(r);
    return lines.join(u'\n');
}

}  // namespace

TEST(TableInfo, GroupHeadersOverSeveralColumnsInEveryKindOfFile) {
    // the 2021 УПД's group headers: the unit, the country and the traceability unit, two columns each
    const QStringList upd = {"4+2", "13+2", "16+2"};
    for (const char* file : {"upd2021.xlsx", "upd2021.pdf"}) {
        SCOPED_TRACE(file);
        const DocContent c = read_in_process(office(file));
        ASSERT_EQ(c.table_info.size(), c.tables.size());
        std::size_t goods = 0;
        while (goods < c.tables.size() && row_holding(c.tables[goods], QStringLiteral("Единица измерения")) < 0) ++goods;
        ASSERT_LT(goods, c.tables.size());
        const int head = row_holding(c.tables[goods], QStringLiteral("Единица измерения"));
        EXPECT_EQ(spans_of_row(c.table_info[goods], head), upd);
        // the sub-headers under them and the goods rows span nothing
        EXPECT_TRUE(spans_of_row(c.table_info[goods], head + 1).isEmpty());
        EXPECT_TRUE(spans_of_row(c.table_info[goods], head + 3).isEmpty());
    }
    // Word's w:gridSpan: «Товар», «Единица измерения», «Количество» and «НДС» over two grid columns
    const DocContent word = read_in_process(office("torg12_word.docx"));
    ASSERT_EQ(word.table_info.size(), word.tables.size());
    const int head = row_holding(word.tables[1], QStringLiteral("Единица измерения"));
    EXPECT_EQ(spans_of_row(word.table_info[1], head), (QStringList{"1+2", "3+2", "6+2", "12+2"}));
    // a Word document is one text: no part of it is a table's own
    EXPECT_LT(word.table_info[1].text_size, 0);
}

TEST(TableInfo, EachTableKnowsTheTextOfItsSheetOrPage) {
    // two sheets: the letter's lines, then the waybill's
    const DocContent book = read_in_process(office("cover_letter.xlsx"));
    ASSERT_EQ(book.tables.size(), 2u);
    ASSERT_EQ(book.table_info.size(), 2u);
    EXPECT_EQ(part_of(book, 0), row_lines(book.tables[0]));
    EXPECT_EQ(part_of(book, 1), row_lines(book.tables[1]));
    EXPECT_TRUE(part_of(book, 1).startsWith(QStringLiteral("Расходная накладная")));
    EXPECT_EQ(book.text, part_of(book, 0) + u'\n' + part_of(book, 1));

    const DocContent xls = read_in_process(office("two_stores.xls"));
    ASSERT_EQ(xls.table_info.size(), 1u);
    EXPECT_EQ(part_of(xls, 0), xls.text);

    // every table of a page has that page's text
    const DocContent pdf = read_in_process(office("upd2021.pdf"));
    ASSERT_FALSE(pdf.tables.empty());
    for (std::size_t t = 0; t < pdf.tables.size(); ++t) EXPECT_EQ(part_of(pdf, t), pdf.text);
}

TEST(TableInfo, EachSheetHasTheWorkbooksOwnName) {
    const DocContent book = read_in_process(office("bill_waybill.xlsx"));
    ASSERT_EQ(book.table_info.size(), 2u);
    EXPECT_EQ(book.table_info[0].sheet_name, QStringLiteral("Счет"));
    EXPECT_EQ(book.table_info[1].sheet_name, QStringLiteral("Лист2"));
    const DocContent xls = read_in_process(office("two_stores.xls"));
    ASSERT_EQ(xls.table_info.size(), 1u);
    EXPECT_EQ(xls.table_info[0].sheet_name, QStringLiteral("Накладная"));
    // a page has no name of its own
    const DocContent pdf = read_in_process(office("upd2021.pdf"));
    for (const TableInfo& info : pdf.table_info) EXPECT_TRUE(info.sheet_name.isEmpty());
}

TEST(TableInfo, CrossesTheReadingChildsFrame) {
    DocContent c;
    c.tables = {{{QStringLiteral("Единица"), QString()}, {QStringLiteral("код"), QStringLiteral("обозн.")}}, {}};
    c.text = QStringLiteral("Лист 1\nЛист 2");
    c.table_info = {{{{0, 0, 2}, {1, 1, 7}}, 0, 6, {}, QStringLiteral("Накладная")}, {{}, 7, -1}};
    const auto back = reader_frame::decode(reader_frame::encode(c));
    ASSERT_TRUE(back);
    const DocContent& d = std::get<DocContent>(*back);
    ASSERT_EQ(d.table_info.size(), 2u);
    ASSERT_EQ(d.table_info[0].spans.size(), 2u);
    EXPECT_EQ(d.table_info[0].spans[1].row, 1);
    EXPECT_EQ(d.table_info[0].spans[1].col, 1);
    EXPECT_EQ(d.table_info[0].spans[1].cols, 7);
    EXPECT_EQ(d.table_info[0].text_from, 0);
    EXPECT_EQ(d.table_info[0].text_size, 6);
    EXPECT_TRUE(d.table_info[1].spans.empty());
    EXPECT_EQ(d.table_info[1].text_from, 7);
    EXPECT_EQ(d.table_info[1].text_size, -1);
    EXPECT_EQ(d.table_info[0].sheet_name, QStringLiteral("Накладная"));
    EXPECT_TRUE(d.table_info[1].sheet_name.isEmpty());
    // a frame cut inside the infos is no frame, though its length says so
    QByteArray cut = reader_frame::encode(c);
    cut.chop(4);
    qToLittleEndian<quint64>(quint64(cut.size() - 13), cut.data() + 5);
    EXPECT_FALSE(reader_frame::decode(cut));
}
