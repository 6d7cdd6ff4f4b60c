// Supplier documents as generators write them (tests/fixtures/importer/parties, written by its
// make_parties.py): the supplier in the seller's role, the document's own title, and names cleaned
// of the lines that carry their article and brand.

#include <gtest/gtest.h>

#include "app/importer/recognise/parse.h"

using namespace malvek;

namespace {

QString fixture(const char* name) {
    return QStringLiteral(MALVEK_FIXTURES_DIR "/importer/parties/") + QString::fromUtf8(name);
}

struct Want {
    QString name, article;
    QStringList alts;
    QString brand;
};

void expect_lines(const ParsedDoc& doc, const std::vector<Want>& want) {
    ASSERT_EQ(doc.lines.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const ParsedLine& l = doc.lines[i];
        EXPECT_EQ(l.name, want[i].name) << i;
        EXPECT_EQ(l.article, want[i].article) << i;
        EXPECT_EQ(l.alt_articles, want[i].alts) << i;
        EXPECT_EQ(l.brand, want[i].brand) << i;
    }
}

}  // namespace

// The consignee and the payer come first, the shipper after them; the number box shares its line
// with the bill it was made for.
TEST(PartiesDocuments, AWaybillOfAWarehouseProgram) {
    const ParsedDoc doc = parse_document(fixture("torg12_box.xlsx"));
    EXPECT_EQ(doc.supplier, QStringLiteral("ООО «ТД «Омега-Деталь»»"));
    EXPECT_EQ(doc.doc_title, QStringLiteral("ТОВАРНАЯ НАКЛАДНАЯ № 4471 от 03.04.2024"));
    expect_lines(doc, {
                          {"Датчик кислородный", "0 258 006 028", {}, "BOSCH"},
                          {"Щетка стеклоочистителя 650 мм", "3397118", {}, "BOSCH"},
                          {"Свеча зажигания иридиевая", "0242236566", {}, ""},
                          {"Фильтр топливный", "KL 228", {}, "KNECHT"},
                      });
    ASSERT_EQ(doc.lines.size(), 4u);
    EXPECT_EQ(doc.lines[0].qty, Decimal(2));
    EXPECT_EQ(doc.lines[0].price_net, Decimal(4150));
}

// «Кому» before «От кого», a sole trader written out, the title letter-spaced with a Latin N.
TEST(PartiesDocuments, AShopsDeliveryNote) {
    const ParsedDoc doc = parse_document(fixture("delivery_note.docx"));
    EXPECT_EQ(doc.supplier, QStringLiteral("ИП Воронцов Игорь Павлович"));
    EXPECT_EQ(doc.doc_title, QStringLiteral("НАКЛАДНАЯ № 204 от 11.04.2024"));
    EXPECT_TRUE(doc.warnings.isEmpty()) << doc.warnings.join(u'\n').toStdString();
    expect_lines(doc, {
                          {"Колодки тормозные передние", "GDB 1550", {}, "TRW"},
                          {"Диск тормозной вентилируемый", "09.A828.11", {}, "BREMBO"},
                          {"Жидкость тормозная DOT-4, 1 л", "", {}, ""},
                      });
}
