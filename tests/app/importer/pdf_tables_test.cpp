// Goods tables drawn without a full grid, as LibreOffice Calc prints shops' bills
// (tests/fixtures/importer/office, written by its make_pdf_tables.py): rules between the rows only,
// a header in boxes over rows with rules, filled row backgrounds, no lines at all; read cell by cell
// as a person sees them, and every line of them parsed.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/importer/recognise/parse.h"
#include "app/importer/read/readers.h"

using namespace malvek;

namespace {

QString fixture(const char* name) { return QStringLiteral(MALVEK_FIXTURES_DIR "/importer/office/") + QString::fromUtf8(name); }

struct Goods {
    const char* article;
    const char* name;
    const char* qty;
    const char* unit;
    const char* price;
    const char* sum;
};

const Goods GOODS[] = {
    {"BKR6E", "Свеча зажигания NGK BKR6E", "4", "шт", "392,00", "1 568,00"},
    {"W712/75", "Фильтр масляный MANN W 712/75", "1", "шт", "1 184,00", "1 184,00"},
    {"GDB1330", "Колодки тормозные передние TRW GDB1330", "1", "компл", "2 890,00", "2 890,00"},
    {"64193", "Лампа H4 12V 60/55W Osram", "2", "шт", "415,00", "830,00"},
    {"3397008", "Щётка стеклоочистителя Bosch 600 мм", "2", "шт", "1 020,00", "2 040,00"},
    {"G12-1", "Антифриз G12 красный, 1 кг", "5", "шт", "238,50", "1 192,50"},
    {"16-27", "Хомут червячный 16-27 мм", "8", "шт", "35,00", "280,00"},
};

// The header row and the seven goods rows of a table, with the article column or without it.
std::vector<Row> expected(bool articles) {
    std::vector<Row> out;
    out.push_back(articles ? Row{"№", "Артикул", "Товар", "Кол-во", "Ед.", "Цена", "Сумма"}
                           : Row{"№", "Наименование", "Кол-во", "Ед.", "Цена", "Сумма"});
    int n = 0;
    for (const Goods& g : GOODS) {
        Row r{QString::number(++n), QString::fromUtf8(g.name), g.qty, QString::fromUtf8(g.unit), g.price, g.sum};
        if (articles) r.insert(r.begin() + 1, QString::fromUtf8(g.article));
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

TEST(PdfTables, TablesWithoutAFullGridReadCellByCell) {
    struct Shape {
        const char* file;
        size_t table;
        const char* what;
        bool articles = false;
    };
    const Shape shapes[] = {
        {"bill_rules.pdf", 0, "a rule above and below every cell, and no other line"},
        {"bill_rules.pdf", 1, "the same with the table's left and right edges"},
        {"bill_rules.pdf", 2, "the header in boxes over rows with rules only"},
        {"bill_rules.pdf", 3, "rules over and under the header and under the last row only"},
        {"zebra.pdf", 0, "filled row backgrounds and no line", true},
        {"bill_unruled.pdf", 0, "no line, headers left-aligned over right-aligned numbers"},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.what);
        const DocContent doc = read_in_process(fixture(s.file));
        ASSERT_GT(doc.tables.size(), s.table);
        const Table& t = doc.tables[s.table];
        const std::vector<Row> want = expected(s.articles);
        // the table starts at its header, or further up with the lines over it
        const auto head = std::find(t.begin(), t.end(), want.front());
        ASSERT_NE(head, t.end());
        ASSERT_GE(t.end() - head, std::ptrdiff_t(want.size()));
        for (size_t r = 0; r < want.size(); ++r) EXPECT_EQ(head[std::ptrdiff_t(r)], want[r]) << "row " << r;
    }
}

TEST(PdfTables, EveryGoodsLineOfThemIsParsed) {
    // the four pages of bill_rules.pdf are one bill four times: its goods are read once
    for (const auto& [file, tables] : {std::pair{"bill_rules.pdf", 1}, {"zebra.pdf", 1}, {"bill_unruled.pdf", 1}}) {
        SCOPED_TRACE(file);
        const ParsedDoc d = parse_document(fixture(file));
        ASSERT_EQ(d.lines.size(), std::size(GOODS) * size_t(tables));
        for (size_t i = 0; i < d.lines.size(); ++i) {
            const Goods& g = GOODS[i % std::size(GOODS)];
            const ParsedLine& l = d.lines[i];
            EXPECT_TRUE(l.raw_name.startsWith(QString::fromUtf8(g.name).left(12))) << l.raw_name.toStdString();
            EXPECT_EQ(l.qty.to_string(), QString::fromUtf8(g.qty)) << i;
            EXPECT_EQ(l.unit, QString::fromUtf8(g.unit)) << i;
            EXPECT_EQ(l.price(true).to_string(), QString::fromUtf8(g.price).remove(u' ').replace(u',', u'.')) << i;
        }
    }
}
