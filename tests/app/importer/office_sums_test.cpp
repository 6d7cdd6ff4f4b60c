// Supplier documents whose own sums decide their reading (tests/fixtures/importer/office, written
// by its make_sums.py through LibreOffice): the price charged, the quantity the sum confirms, the
// English number form, and the document's total the lines are held against.

#include <gtest/gtest.h>

#include "app/importer/recognise/parse.h"
#include "support/parsed_json.h"

using namespace malvek;

namespace {

struct Want {
    const char* name;
    const char* qty;
    const char* unit;
    const char* gross;
};

struct Document {
    const char* file;
    std::vector<Want> lines;
    const char* total_gross;
};

QString text(const std::optional<Decimal>& v) { return v ? v->to_string() : QStringLiteral("none"); }

const Document DOCUMENTS[] = {
    // «Цена» before the discount, «Скидка» as a sum: the price charged is the sum's
    {"bill_discount.xlsx",
     {{"Фильтр масляный Knecht OC 90", "4", "шт", "558.00"},
      {"Колодки тормозные передние Bosch", "1", "шт", "3042.00"},
      {"Колодки тормозные задние TRW", "2", "шт", "2150.00"}},
     "9574.00"},
    // «Цена» and «Цена со скидкой»: the one whose product is the sum; a percent rate as 0.2
    {"bill_two_prices.xls",
     {{"Свеча зажигания Denso IK20", "4", "шт", "684.00"}, {"Датчик кислорода Bosch 0 258 006 537", "1", "шт", "4860.00"}},
     "7596.00"},
    // packs and pieces: the reading the sum confirms
    {"packs.xlsx",
     {{"Хомут червячный 12-20 мм", "1", "уп", "350.00"},
      {"Предохранитель 10А", "100", "шт", "9.00"},
      {"Стяжка кабельная 200 мм", "3", "уп", "210.00"}},
     "1880.00"},
    // English number settings throughout
    {"bill_english.docx",
     {{"Радиатор охлаждения Nissens 63764", "1", "шт", "12408.33"},
      {"Термостат Wahler 4256.87D", "2", "шт", "2408.50"},
      {"Прокладка термостата", "2", "шт", "185.00"}},
     "17595.33"},
    // a line's sum that is not its product, a total that counts a line the table lacks: read as
    // written, for the review to show
    {"bill_mismatch.docx",
     {{"Щетка стеклоочистителя 550 мм", "2", "шт", "650.00"},
      {"Лампа H7 Philips Vision", "2", "шт", "420.00"},
      {"Предохранитель 15А", "10", "шт", "12.00"}},
     "3580.00"},
};

}  // namespace

TEST(OfficeSums, LinesAsTheSumsReadThemAndTheDocumentsTotal) {
    for (const Document& want : DOCUMENTS) {
        SCOPED_TRACE(want.file);
        const ParsedDoc d =
            parse_document(QStringLiteral(MALVEK_FIXTURES_DIR "/importer/office/") + QString::fromUtf8(want.file));
        ASSERT_EQ(d.lines.size(), want.lines.size());
        for (std::size_t i = 0; i < want.lines.size(); ++i) {
            const ParsedLine& l = d.lines[i];
            const Want& w = want.lines[i];
            SCOPED_TRACE(w.name);
            EXPECT_EQ(l.name, QString::fromUtf8(w.name));
            EXPECT_EQ(l.qty.to_string(), QString::fromUtf8(w.qty));
            EXPECT_EQ(l.unit, QString::fromUtf8(w.unit));
            EXPECT_EQ(text(l.price_gross), QString::fromUtf8(w.gross));
            // the one line whose quantity × price is not its own sum says so (below)
            if (QString::fromUtf8(w.name) != QStringLiteral("Лампа H7 Philips Vision")) {
                EXPECT_TRUE(l.doubts.isEmpty()) << l.doubts.join(u' ').toStdString();
            }
        }
        EXPECT_EQ(text(d.total_gross), QString::fromUtf8(want.total_gross));
    }
}

TEST(OfficeSums, TheMismatchedLineKeepsItsOwnSumForTheReview) {
    const ParsedDoc d = parse_document(QStringLiteral(MALVEK_FIXTURES_DIR "/importer/office/bill_mismatch.docx"));
    ASSERT_EQ(d.lines.size(), 3u);
    EXPECT_EQ(text(d.lines[1].own_sum(true)), QStringLiteral("1260.00"));
    EXPECT_EQ(text(d.lines[0].own_sum(false)), QStringLiteral("1300.00"));
    // the reading doubts the line itself: the probe's JSON and the warning say what the review shows
    const QString doubt = QStringLiteral("Количество × цена 840,00 ₽ не равно сумме строки в документе 1\u00a0260,00 ₽ — проверьте");
    EXPECT_EQ(d.lines[1].doubts, QStringList{doubt});
    EXPECT_TRUE(d.lines[0].doubts.isEmpty());
    EXPECT_TRUE(d.warnings.contains(QStringLiteral("Строк с сомнениями: 1 — они выделены оранжевым, проверьте их.")))
        << d.warnings.join(u'|').toStdString();
    const Json probe = parsed_doc_json(d);
    const std::vector<Json>& lines = probe.find(QStringLiteral("lines"))->items();
    ASSERT_EQ(lines.size(), 3u);
    const Json* second = lines[1].find(QStringLiteral("doubts"));
    ASSERT_EQ(second->size(), 1u);
    EXPECT_EQ(second->items()[0].to_string(), doubt);
    EXPECT_EQ(lines[0].find(QStringLiteral("doubts"))->size(), 0u);
}
