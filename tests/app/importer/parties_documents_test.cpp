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

// A marketplace's order: its letterhead, its bank and a sentence saying it acts for the seller come
// first; the seller is the one it sells for, named before its legal form; the service fee and the
// delivery to the pick-up point, billed in «шт», are services beside the goods.
TEST(PartiesDocuments, AMarketplacesOrder) {
    const ParsedDoc doc = parse_document(fixture("marketplace_order.docx"));
    EXPECT_EQ(doc.supplier, QStringLiteral("\"Автодеталь-М\" ООО"));
    EXPECT_EQ(doc.doc_title, QStringLiteral("Заказ № 77-31825 от 09.04.2024"));
    ASSERT_EQ(doc.lines.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const ParsedLine& l = doc.lines[i];
        EXPECT_EQ(l.left_out, i >= 2) << l.name.toStdString();
        EXPECT_EQ(l.aside == ParsedLine::Aside::service, i >= 2) << l.name.toStdString();
    }
    EXPECT_EQ(doc.lines[3].name, QStringLiteral("Доставка до пункта выдачи"));
    EXPECT_EQ(doc.total_gross, Decimal(2948));
}

// A web shop's order printed from the browser, its items as cards: the seller named by what it
// does, a courier's delivery among the items a service whatever its unit.
TEST(PartiesDocuments, AWebShopsCardsWithADelivery) {
    DocContent c;
    c.text = QStringLiteral(
        "Интернет-магазин «Колесо»\nООО «Колесо Онлайн» — оператор площадки, ИНН 7705123456\n"
        "Реализатор: ИП Кузнецова Анна Сергеевна, ИНН 690100112233\nЗаказ № 5521 от 03.04.2024\n"
        "Получатель: Петров П. П.\n"
        "1. Щётка стеклоочистителя 600 мм\n1 шт × 890,00 ₽ = 890,00 ₽\n"
        "2. Лампа H7 12V 55W\n2 шт × 310,00 ₽ = 620,00 ₽\n"
        "3. Доставка курьером\n1 шт × 300,00 ₽ = 300,00 ₽\n"
        "Итого: 1 810,00 ₽");
    const ParsedDoc doc = parse_content(c, QStringLiteral("order.pdf"));
    EXPECT_EQ(doc.supplier, QStringLiteral("ИП Кузнецова Анна Сергеевна"));
    ASSERT_EQ(doc.lines.size(), 3u);
    EXPECT_FALSE(doc.lines[0].left_out);
    EXPECT_FALSE(doc.lines[1].left_out);
    EXPECT_TRUE(doc.lines[2].left_out);
    EXPECT_EQ(doc.lines[2].aside, ParsedLine::Aside::service);
}
