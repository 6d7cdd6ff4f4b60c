// Documents in shapes that generators and hand-made templates give (tests/fixtures/importer/made,
// written by its make_made.py): read as a person reads them, every line and the total.

#include <gtest/gtest.h>

#include "app/importer/recognise/parse.h"
#include "app/importer/read/readers.h"

using namespace malvek;

namespace {

// The folder is joined on by literal concatenation, so MALVEK_FIXTURES_DIR must be defined as a
// string literal.
QString fixture(const char* name) { return QStringLiteral(MALVEK_FIXTURES_DIR "/importer/made/") + QString::fromUtf8(name); }

// The parse result is dereferenced unchecked, so s must be a number that Decimal::parse accepts,
// with a point for decimals.
Decimal dec(const char* s) { return *Decimal::parse(std::string_view(s)); }

struct Want {
    const char* name;
    const char* qty;
    const char* price;
};

// Compares lines in document order and expects no doubts on them. It returns void because
// ASSERT_EQ requires that, and the count is checked first because the loop indexes doc.lines by
// the wanted lines.
void expect_lines(const ParsedDoc& doc, std::initializer_list<Want> want, const char* total) {
    ASSERT_EQ(doc.lines.size(), want.size());
    size_t i = 0;
    for (const Want& w : want) {
        const ParsedLine& l = doc.lines[i++];
        SCOPED_TRACE(w.name);
        EXPECT_EQ(l.name, QString::fromUtf8(w.name));
        EXPECT_EQ(l.qty, dec(w.qty));
        EXPECT_EQ(l.price(true), dec(w.price));
        EXPECT_TRUE(l.doubts.isEmpty()) << l.doubts.join(u';').toStdString();
    }
    EXPECT_EQ(doc.total_gross, dec(total));
}

// Reads and recognises in one go; the page break test takes the two steps apart because it also
// looks at the tables in between.
ParsedDoc parse(const char* name) { return parse_content(read_in_process(fixture(name)), fixture(name)); }

}  // namespace

// The total is the sum of the lines: 4870 + 2 × 385.50 + 3 × 214 = 6283.
TEST(MadeDocuments, AGoodsTableInsideALayoutTableIsRead) {
    const ParsedDoc doc = parse("nested_layout.docx");
    expect_lines(doc,
                 {{"Датчик кислородный Denso DOX-0150", "1", "4870"},
                  {"Прокладка впускного коллектора Elring 026.150", "2", "385.50"},
                  {"Герметик силиконовый серый, 85 г", "3", "214"}},
                 "6283");
    // no column or label says which words are the brand and the article
    EXPECT_EQ(doc.lines[0].article, QString());
    // The maker's words, such as Denso, are expected to stay in the name instead.
    EXPECT_EQ(doc.lines[0].brand, QString());
    EXPECT_EQ(doc.lines[2].unit, QStringLiteral("туб"));
}

TEST(MadeDocuments, ATableContinuedAfterAPageBreakIsOneTable) {
    const DocContent content = read_in_process(fixture("continued.docx"));
    // Must hold before tables[0] is touched; two tables here would mean the part after the break
    // was not joined.
    ASSERT_EQ(content.tables.size(), 1u);
    EXPECT_EQ(content.tables[0].size(), 9u);  // header, 3 lines, the caption, 3 lines, the total
    const ParsedDoc doc = parse_content(content, fixture("continued.docx"));
    // Of the nine rows six are goods: the header, the caption in the middle and the total must not
    // turn into lines.
    expect_lines(doc,
                 {{"Колодки тормозные задние Brembo P 85 020", "1", "3150"},
                  {"Диск тормозной передний Zimmermann 100.3316.20", "2", "4410"},
                  {"Жидкость тормозная DOT 4, 0,5 л", "4", "298"},
                  {"Датчик износа колодок Textar 98044300", "2", "512"},
                  {"Суппорт тормозной восстановленный", "1", "6980"},
                  {"Скоба крепления колодок", "2", "640"}},
                 "22446");
}

TEST(MadeDocuments, AShopsFormulasWithoutValuesAreComputed) {
    const ParsedDoc doc = parse("shop_formulas.xlsx");
    expect_lines(doc,
                 {{"Аккумулятор 60 А·ч обратной полярности", "1", "6450"},
                  {"Смазка проникающая WD-40, 420 мл", "6", "389.90"},
                  {"Фильтр масляный Knecht OC 217", "5", "512.35"},
                  {"Щётки стеклоочистителя, комплект 2 шт", "2", "1118"}},
                 "13587.15");
    // A computed sum checked by itself: 5 × 512.35 = 2561.75. With the other three, 6450, 2339.40
    // and 2236, it makes the total of 13587.15.
    EXPECT_EQ(doc.lines[2].sum_gross, dec("2561.75"));
    EXPECT_EQ(doc.doc_title, QStringLiteral("Заказ № ZO-48213 от 14.05.2025"));
}

// Read as a decimal point, the point in 98.450 would give 98.45. The total guards against that:
// 2000 × 11.40 + 98450 + 24 × 263.75 = 127580.
TEST(MadeDocuments, PointsBetweenThousandsThroughoutAreRead) {
    const ParsedDoc doc = parse("dotted.xlsx");
    expect_lines(doc,
                 {{"Хомут металлический 12-20 мм", "2000", "11.40"},
                  {"Масло моторное 5W-30, 208 л", "1", "98450"},
                  {"Очиститель тормозов 500 мл", "24", "263.75"}},
                 "127580");
}
