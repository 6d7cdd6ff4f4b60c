// Supplier documents as office programs make them (tests/fixtures/importer/office, written by its
// make_office.py through LibreOffice): every line, supplier and title as a person reads them.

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
    const char* brand = "";
};

struct Document {
    const char* file;
    const char* supplier;
    const char* title;
    std::vector<Want> lines;
    const char* warning = "";   // the one warning of the review, if any
    bool net_and_gross = true;  // else only one of them
};

QString text(const std::optional<Decimal>& v) { return v ? v->to_string() : QStringLiteral("none"); }

const std::vector<Want> TORG12_WORD = {
    {"Фильтр масляный W 712/75", "000123", "4", "шт", "450.00", "540.00"},
    {"Колодки тормозные передние", "000456", "2", "компл", "2350.00", "2820.00"},
    {"Масло моторное 5W-40, 4 л", "000789", "3", "шт", "3100.00", "3720.00"},
};

const std::vector<Want> UPD2021 = {
    {"Фильтр масляный MANN-FILTER W 712/75", "ЦБ-000871", "4", "шт", "520.00", "624.00"},
    {"Комплект ремня ГРМ CT1028K2", "ЦБ-001204", "1", "компл", "6350.00", "7620.00"},
    {"Антифриз G12+ красный", "ЦБ-000415", "10", "л", "185.00", "222.00"},
    {"Шина летняя 205/55 R16 91V", "ЦБ-002310", "4", "шт", "5900.00", "7080.00"},
};

const Document DOCUMENTS[] = {
    // group headers over two grid columns, headers over two rows, totals rows starting further right
    {"torg12_word.docx", "ООО «Альфа-Запчасть»", "ТОВАРНАЯ НАКЛАДНАЯ № 1542 от 14.03.2024", TORG12_WORD},
    {"torg12_lo.docx", "ООО «Альфа-Запчасть»", "ТОВАРНАЯ НАКЛАДНАЯ № 1542 от 14.03.2024", TORG12_WORD},
    // two warehouses, each with its subtotal; prices with VAT, the rate stated under the table
    {"two_stores.xls", "ООО «Гамма-Авто»", "Расходная накладная № 77 от 20.03.2024",
     {{"Свеча зажигания NGK", "BKR6E", "4", "шт", "325.00", "390.00"},
      {"Щетка стеклоочистителя 600 мм", "3397008", "2", "шт", "725.00", "870.00"},
      {"Вентиль бескамерный", "TR414", "20", "шт", "29.17", "35.00"},
      {"Грузик балансировочный 10 г", "", "100", "шт", "3.75", "4.50"}}},
    // two pages on one sheet: a subtotal per page, the header repeated, the whole total at the end
    {"torg12_pages.xlsx", "ООО «Дельта Трейд»", "ТОВАРНАЯ НАКЛАДНАЯ № 15 от 03.04.2024",
     {{"Фильтр воздушный C 27 192/1", "100201", "2", "шт", "780.00", "936.00"},
      {"Фильтр салона CU 2939", "100202", "2", "шт", "940.00", "1128.00"},
      {"Ремень поликлиновой 6PK1070", "100310", "1", "шт", "1250.00", "1500.00"},
      {"Ролик натяжной VKM 31019", "100311", "1", "шт", "2400.00", "2880.00"},
      {"Антифриз G12+ красный 5 кг", "100420", "2", "шт", "1150.00", "1380.00"}}},
    // pack sizes in the names, units after the quantities, the rouble after the prices
    {"bill_units.xlsx", "ИП Кузнецов Андрей Петрович", "Счёт на оплату № 217 от 18.03.2024",
     {{"Жидкость тормозная DOT-4, 0,5 л", "", "2", "шт", "262.50", "315.00"},
      {"Масло моторное 5W-40, 1 л", "", "4", "шт", "845.83", "1015.00"},
      {"Смазка литиевая Литол-24, 0,1 кг", "", "3", "шт", "79.17", "95.00"},
      {"Антифриз G12 красный (розлив)", "", "2.5", "л", "150.00", "180.00"},
      {"Колодки тормозные, 4 шт", "", "1", "компл", "1958.33", "2350.00"}}},
    // header words broken inside narrow cells without a hyphen
    {"upd_narrow.pdf", "ООО «Омега-Авто»", "УПД № 301 от 05.04.2024",
     {{"Фильтр топливный WK 842/23", "00-00012", "2", "шт", "1120.00", "1344.00"},
      {"Датчик ABS передний", "00-00013", "1", "шт", "3450.00", "4140.00"},
      {"Лампа H7 12V 55W", "00-00014", "10", "шт", "145.00", "174.00"}}},
    // the 2021 УПД: the traceability unit under its group header is not the document's unit; printed,
    // a name wrapped after its hyphen is one word
    {"upd2021.xlsx", "ООО «Лямбда-Запчасть»", "УПД № 412 от 16.04.2024", UPD2021},
    // prices, sums and totals as formulas of an .xls, read by their last results; a line hidden
    {"bill_formulas.xls", "ИП Кузнецов Андрей Петрович", "Счёт на оплату № 45 от 17.03.2026",
     {{"Фильтр масляный MANN W 712/75", "", "2", "шт", "517.50", "621.00"},
      {"Свеча зажигания NGK BKR6E", "", "4", "шт", "373.75", "448.50"},
      {"Колодки тормозные передние", "", "1", "шт", "2252.08", "2702.50"}},
     "Скрытых строк в файле не загружено: 1"},
    // the title's date a date cell, a percent column, prices of two decimals, a line hidden
    {"bill_formats.xlsx", "ООО «Сигма-Деталь»", "Счёт № 12 от 17.03.2026",
     {{"Амортизатор передний", "334841", "2", "шт", "4120.00", "4944.00"},
      {"Опора амортизатора", "802403", "2", "шт", "1015.00", "1218.00"},
      {"Отбойник амортизатора", "BC116", "2", "шт", "260.00", "312.00"}},
     "Скрытых строк в файле не загружено: 1"},
    // a hidden sheet of the supplier's own prices beside the delivery note
    {"hidden_sheet.xlsx", "ООО «Гамма-Авто»", "Расходная накладная № 318 от 24.03.2026",
     {{"Ремень ГРМ", "CT1028", "1", "шт", "2408.33", "2890.00"}, {"Ролик натяжной", "VKM11018", "1", "шт", "1633.33", "1960.00"}},
     "Скрытых строк в файле не загружено: 3"},
    {"upd2021.pdf", "ООО «Лямбда-Запчасть»", "УПД № 412 от 16.04.2024", UPD2021},
    // typed in Word: the group headers over grid columns, the other header cells merged down
    {"upd2021_word.docx", "ООО «Лямбда-Запчасть»", "УПД № 412 от 16.04.2024", UPD2021},
    // header words broken at any letter by narrow cells, the number box's words too
    {"torg12_narrow.pdf", "ООО «Эпсилон-Деталь»", "ТОВАРНАЯ НАКЛАДНАЯ № 218 от 19.04.2024",
     {{"Подшипник ступицы передний VKBA 3637", "200101", "2", "шт", "2650.00", "3180.00"},
      {"Стойка стабилизатора", "200102", "4", "шт", "690.00", "828.00"},
      {"Шаровая опора нижняя", "200103", "2", "шт", "1480.00", "1776.00"}}},
    // a товарный чек: technical figures after commas stay in the names, «арт.» gives the article
    {"chek_word.docx", "ИП Соловьёв Игорь Викторович", "Товарный чек № 58 от 12.04.2024",
     {{"Лампа H4, 12V 60/55W, P43t", "", "2", "шт", "none", "240.00"},
      {"Аккумулятор 6СТ-60, 60 Ач, 12 В", "", "1", "шт", "none", "6900.00"},
      {"Фара противотуманная, 12V 55W, левая", "", "1", "шт", "none", "1750.00"},
      {"Колодки тормозные передние", "0986452041", "1", "компл", "none", "2640.00"},
      {"Свеча зажигания", "BKR6E", "4", "шт", "none", "310.00"}},
     "",
     false},
    // a letter on the first sheet naming a bill; the waybill's «Получатель» is the buyer
    {"cover_letter.xlsx", "ООО «Сигма-Трейд»", "Расходная накладная № РН-0412 от 10.04.2024",
     {{"Тормозной диск передний", "DF4465", "2", "шт", "2625.00", "3150.00"},
      {"Датчик кислородный", "0258006028", "1", "шт", "4075.00", "4890.00"},
      {"Жидкость гидроусилителя", "ATF-D3", "2", "л", "350.00", "420.00"}}},
    // bills whose seller is named only in the bank box, with long and with abbreviated headers
    {"bill_long.xlsx", "ООО «Каппа-Авто»", "Счет на оплату № 1045 от 15.04.2024",
     {{"Фильтр масляный", "0 986 452 041", "2", "шт", "508.33", "610.00", "BOSCH"},
      {"Колодки тормозные передние", "GDB1550", "1", "компл", "2733.33", "3280.00", "TRW"},
      {"Масло моторное Helix HX7 5W-40, 4 л", "5W40-4L", "2", "шт", "2458.33", "2950.00", "SHELL"}}},
    {"bill_short.xlsx", "ИП Орлов Максим Сергеевич", "Счёт на оплату № 36 от 17.04.2024",
     {{"Свеча зажигания", "BKR6E", "4", "шт", "310.00", "310.00", "NGK"},
      {"Лампа H7, 12V 55W, PX26d", "", "2", "шт", "260.00", "260.00", "OSRAM"},
      {"Аккумулятор Blue Dynamic, 60 Ач, 12 В", "", "1", "шт", "8200.00", "8200.00", "VARTA"},
      {"Фильтр масляный", "W 712/75", "1", "шт", "540.00", "540.00", "MANN"}}},
};

}  // namespace

TEST(OfficeDocuments, EveryLineSupplierAndTitle) {
    for (const Document& want : DOCUMENTS) {
        SCOPED_TRACE(want.file);
        const ParsedDoc d =
            parse_document(QStringLiteral(MALVEK_FIXTURES_DIR "/importer/office/") + QString::fromUtf8(want.file));
        EXPECT_EQ(d.supplier, QString::fromUtf8(want.supplier));
        EXPECT_EQ(d.doc_title, QString::fromUtf8(want.title));
        EXPECT_EQ(d.warnings, *want.warning ? QStringList{QString::fromUtf8(want.warning)} : QStringList());
        EXPECT_EQ(d.has_net && d.has_gross, want.net_and_gross);
        ASSERT_EQ(d.lines.size(), want.lines.size());
        for (std::size_t i = 0; i < want.lines.size(); ++i) {
            const ParsedLine& l = d.lines[i];
            const Want& w = want.lines[i];
            SCOPED_TRACE(w.name);
            EXPECT_EQ(l.name, QString::fromUtf8(w.name));
            EXPECT_EQ(l.article, QString::fromUtf8(w.article));
            EXPECT_TRUE(l.alt_articles.isEmpty());
            EXPECT_EQ(l.brand, QString::fromUtf8(w.brand));
            EXPECT_EQ(l.qty.to_string(), QString::fromUtf8(w.qty));
            EXPECT_EQ(l.unit, QString::fromUtf8(w.unit));
            EXPECT_EQ(text(l.price_net), QString::fromUtf8(w.net));
            EXPECT_EQ(text(l.price_gross), QString::fromUtf8(w.gross));
            EXPECT_TRUE(l.unread_qty.isEmpty());
        }
    }
}
