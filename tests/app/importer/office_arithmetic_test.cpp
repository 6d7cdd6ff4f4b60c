// Workbooks whose own arithmetic decides their reading (tests/fixtures/importer/office, written by
// its make_arithmetic.py): the count the sums confirm, the rows that are none, the one document of
// a workbook holding two, the VAT below the table; and what is never a receipt.

#include <gtest/gtest.h>

#include "app/importer/recognise/parse.h"

using namespace malvek;

namespace {

struct Want {
    const char* name;
    const char* article;
    const char* qty;
    const char* unit;
    const char* net;
    const char* gross;
    bool left_out = false;
};

struct Document {
    const char* file;
    const char* title;
    std::vector<Want> lines;
    std::vector<const char*> warnings;
    const char* total_gross;
};

QString text(const std::optional<Decimal>& v) { return v ? v->to_string() : QStringLiteral("none"); }

QString fixture(const char* file) {
    return QStringLiteral(MALVEK_FIXTURES_DIR "/importer/office/") + QString::fromUtf8(file);
}

const std::vector<Want> BILL = {
    {"Фильтр масляный", "KN-OC90", "3", "шт", "466.67", "560.00"},
    {"Колодки тормозные передние", "GDB1550", "1", "шт", "2733.33", "3280.00"},
    {"Фильтр воздушный", "KN-LX1", "2", "шт", "616.67", "740.00"},
};

const Document DOCUMENTS[] = {
    // «Заказано» / «Отгружено», groups merged across the name columns, one line not shipped
    {"shipment_groups.xlsx",
     "Расходная накладная № ОТ-2291 от 11.09.2024",
     {{"Диск тормозной передний", "TR-101", "2", "шт", "2625.00", "3150.00"},
      {"Колодки тормозные задние", "TR-102", "1", "компл", "1575.00", "1890.00"},
      {"Стойка стабилизатора", "SU-201", "4", "шт", "508.33", "610.00"},
      {"Сайлентблок рычага", "SU-202", "2", "шт", "316.67", "380.00"}},
     {"Строк групп и итогов не загружено: 2", "Строк с количеством 0 (не отгружено) не загружено: 1"},
     "11390"},
    // a bill and its waybill: one read, the other said
    {"bill_waybill.xlsx", "Счет на оплату № 318 от 02.09.2024", BILL,
     {"Те же товары в файле есть ещё раз на «Лист2» — загружены один раз."}, "6440"},
    // the price list before the delivery note is no goods
    {"price_and_note.xlsx", "Расходная накладная № 77 от 05.09.2024", BILL,
     {"Прайс-лист на «Прайс» не загружен — это не поставка."}, "6440"},
    // net prices, the VAT of 22 % added below
    {"vat_below.xlsx",
     "Счет № 56 от 09.09.2024",
     {{"Ремень поликлиновой 6PK1070", "", "1", "шт", "1250.00", "1525.00"},
      {"Ролик натяжной", "", "1", "шт", "2400.00", "2928.00"},
      {"Антифриз G12+ 5 кг", "", "2", "шт", "1150.00", "1403.00"}},
     {},
     "7259"},
    // packs counted beside the pack's size
    {"packs_counted.xlsx",
     "Расходная накладная № 1207 от 12.09.2024",
     {{"Хомут червячный 12-20 мм", "CL-12", "2", "уп", "none", "350.00"},
      {"Стяжка кабельная 200 мм", "ST-200", "3", "уп", "none", "210.00"}},
     {},
     "1330"},
    // two pages on one sheet: the page's sum carried over, the column letters again
    {"pages_carried.xlsx",
     "Товарная накладная № 904 от 13.09.2024",
     {{"Лампа H1 12V", "", "4", "шт", "none", "120.00"},
      {"Лампа W5W", "", "10", "шт", "none", "25.00"},
      {"Предохранитель 15А", "", "20", "шт", "none", "12.00"},
      {"Реле поворотов", "", "1", "шт", "none", "480.00"}},
     {"Строк групп и итогов не загружено: 2"},
     "1450"},
    // a return and a minus: shown, not ticked
    {"with_returns.xlsx",
     "Расходная накладная № 1290 от 17.09.2024",
     {{"Свеча зажигания", "", "4", "шт", "none", "310.00"},
      {"Возврат: фильтр салона", "", "0", "шт", "none", "940.00", true},
      {"Датчик кислородный", "", "0", "шт", "none", "4075.00", true}},
     {"Строк возврата или с минусом в количестве: 2 — они не отмечены и в приход не войдут, пока вы их не отметите."},
     "-3775"},
};

}  // namespace

TEST(OfficeArithmetic, TheReadingTheDocumentsOwnSumsConfirm) {
    for (const Document& want : DOCUMENTS) {
        SCOPED_TRACE(want.file);
        const ParsedDoc d = parse_document(fixture(want.file));
        EXPECT_EQ(d.doc_title, QString::fromUtf8(want.title));
        QStringList warnings;
        for (const char* w : want.warnings) warnings << QString::fromUtf8(w);
        EXPECT_EQ(d.warnings, warnings);
        EXPECT_EQ(text(d.total_gross), QString::fromUtf8(want.total_gross));
        ASSERT_EQ(d.lines.size(), want.lines.size());
        for (std::size_t i = 0; i < want.lines.size(); ++i) {
            const ParsedLine& l = d.lines[i];
            const Want& w = want.lines[i];
            SCOPED_TRACE(w.name);
            EXPECT_EQ(l.name, QString::fromUtf8(w.name));
            EXPECT_EQ(l.article, QString::fromUtf8(w.article));
            EXPECT_EQ(l.qty.to_string(), QString::fromUtf8(w.qty));
            EXPECT_EQ(l.unit, QString::fromUtf8(w.unit));
            EXPECT_EQ(text(l.price_net), QString::fromUtf8(w.net));
            EXPECT_EQ(text(l.price_gross), QString::fromUtf8(w.gross));
            EXPECT_EQ(l.left_out, w.left_out);
            EXPECT_EQ(l.doubts.isEmpty(), !w.left_out) << l.doubts.join(u'|').toStdString();
        }
    }
}

TEST(OfficeArithmetic, ACorrectionInvoiceIsRefusedInOneSentence) {
    try {
        parse_document(fixture("correction.xlsx"));
        FAIL() << "no refusal";
    } catch (const ImportRefusal& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Это корректировочный документ — он исправляет уже полученную поставку и "
                                           "приходом не загружается: исправьте остатки на складе вручную."));
    }
}
