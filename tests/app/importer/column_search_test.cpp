// A goods table's columns are read by its figures, its header's words only naming them: reference
// documents of other programs (workbooks, Word tables, PDF pages), their numeric headers reworded,
// emptied or their columns moved, read as with their own headers; tables of no header, of two
// blocks, of two families of money; and the readings the search keeps, as the trace names them.

#include <gtest/gtest.h>

#include <QFile>

#include "app/importer/read/readers.h"
#include "app/importer/recognise/column_search.h"
#include "app/importer/recognise/parse.h"
#include "app/importer/recognise/trace.h"
#include "support/parsed_json.h"
#include "support/reference_judge.h"
#include "support/supplier_forms.h"

using namespace malvek;

namespace {

const QString REFERENCE_DIR = QStringLiteral(MALVEK_TESTDATA_DIR "/reference/");

// A change of a read table before its recognition: header cells reworded (`from` → `to`, empty
// `to` empties it), or two columns, header and rows, swapped (`swap`).
struct Edit {
    const char* from;
    const char* to;
    bool swap = false;
};

struct Variant {
    const char* doc;  // under tests/data/reference, set-N/<file>
    std::vector<Edit> edits;
    std::size_t table = 0;
};

// The header row of `t`: the first of its first rows to hold the cell `text`.
std::optional<std::pair<std::size_t, std::size_t>> cell_of(const Table& t, const QString& text) {
    for (std::size_t r = 0; r < t.size() && r < 60; ++r)
        for (std::size_t c = 0; c < t[r].size(); ++c)
            if (t[r][c].trimmed() == text) return std::pair{r, c};
    return std::nullopt;
}

void apply(Table& t, const Edit& e) {
    const auto at = cell_of(t, QString::fromUtf8(e.from));
    ASSERT_TRUE(at) << e.from;
    if (!e.swap) {
        t[at->first][at->second] = QString::fromUtf8(e.to);
        return;
    }
    const auto other = cell_of(t, QString::fromUtf8(e.to));
    ASSERT_TRUE(other) << e.to;
    for (Row& row : t) {
        const std::size_t need = std::max(at->second, other->second) + 1;
        if (row.size() < need) row.resize(need);
        std::swap(row[at->second], row[other->second]);
    }
}

int set_of(const QString& doc) { return doc.mid(4, 1).toInt(); }

QString expected_of(const QString& doc) {
    const QString stem = doc.section(u'/', 1).section(u'.', 0, 0);
    return REFERENCE_DIR + doc.section(u'/', 0, 0) + QStringLiteral("/expected/") + stem + QStringLiteral(".json");
}

RefJudgement judged(const Variant& v, QStringList* readings = nullptr) {
    const QString path = REFERENCE_DIR + QString::fromUtf8(v.doc);
    DocContent content = read_document(path);
    for (const Edit& e : v.edits) apply(content.tables.at(v.table), e);
    QFile f(expected_of(QString::fromUtf8(v.doc)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    const Json expected = json_loads(QString::fromUtf8(f.readAll()));
    Json got;
    try {
        RecognitionTrace trace;
        got = parsed_doc_json(parse_content(content, path, {}, &trace));
        if (readings)
            for (const auto& [field, traced] : trace.document)
                if (field.startsWith(QStringLiteral("table "))) *readings << field + QStringLiteral(": ") + traced.value;
    } catch (const ImportRefusal& e) {
        got = Json::object({{"error", e.text()}});
    }
    return judge_reference(set_of(QString::fromUtf8(v.doc)), expected, got);
}

class HeaderVariant : public testing::TestWithParam<Variant> {};

TEST_P(HeaderVariant, ReadsAsWithItsOwnHeader) {
    QStringList readings;
    const RefJudgement j = judged(GetParam(), &readings);
    EXPECT_EQ(j.verdict, RefVerdict::Exact) << GetParam().doc << ":\n  " << j.faults.join(QStringLiteral("\n  ")).toStdString()
                                             << "\n  " << readings.join(QStringLiteral("\n  ")).toStdString();
}

const Variant VARIANTS[] = {
    {"set-2/16_handmade_rub.xlsx", {{"Цена", "Стоимость"}}},
    {"set-2/04_nakladnaya_usn.xlsx", {{"Кол-во", "Колич."}}},
    {"set-2/07_shop_order.xlsx", {{"Кол-во", ""}, {"Цена, руб.", ""}, {"Сумма, руб.", ""}}},
    {"set-2/17_schet_decimal_names.xlsx", {{"Кол-во", "Колич."}, {"Цена", "Стоимость"}}},
    {"set-2/15_nakladnaya_usn.xls", {{"Цена, руб.", "Стоимость, руб."}}},
    {"set-3/05_cover_sheet.xlsx", {{"Цена", ""}, {"Сумма", ""}}, 1},
    {"set-3/21_hidden_row.xlsx", {{"Цена", "Стоимость"}}},
    {"set-3/16_shop_rub_sign.xlsx", {{"Кол-во", ""}}},
    {"set-4/02_gruppy_itogi.xlsx", {{"Кол-во", "Колич."}, {"Цена", "Стоимость"}}},
    {"set-4/06_nds_sverhu.xlsx", {{"Кол-во", ""}, {"Цена, руб.", ""}, {"Сумма, руб.", ""}}},
    {"set-5/03_artikuly_chislom.xlsx", {{"Кол-во", "Колич."}}},
    {"set-5/05_komplekt_sostav.xlsx", {{"Цена", "Стоимость"}}},
    {"set-5/07_itogi_po_brendu.xlsx", {{"Кол-во", ""}, {"Цена", ""}, {"Сумма", ""}}},
    {"set-6/03_sheetjs_zakaz.xlsx", {{"Цена", "Кол-во", true}, {"Цена", ""}, {"Кол-во", ""}}},
    {"set-6/01_exceljs_schet.xlsx", {{"Сумма", "Цена", true}}},
    // a Word table and PDF pages, ruled and not
    {"set-2/08_schet_word.docx", {{"Цена, руб.", "Стоимость, руб."}}},
    {"set-3/04_tovarny_chek.docx", {{"Количество", "Колич."}}},
    {"set-2/10_schet_ruled.pdf", {{"Кол-во", ""}, {"Цена", ""}}, 1},
    {"set-3/09_unruled_right.pdf", {{"Цена", "Стоимость"}}},
    {"set-2/13_unruled.pdf", {{"Кол-во", "Колич."}}},
};

std::string variant_name(const testing::TestParamInfo<Variant>& info) {
    std::string name = std::to_string(info.index) + "_" + QString::fromUtf8(info.param.doc).section(u'/', 1).section(u'.', 0, 0).toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Reference, HeaderVariant, testing::ValuesIn(VARIANTS), variant_name);

using forms::row;

QString shown(const std::optional<Decimal>& v) { return v ? v->to_string() : QStringLiteral("—"); }

ParsedDoc parsed_table(const QString& text, const Table& table, RecognitionTrace* trace = nullptr) {
    DocContent c;
    c.text = text;
    c.tables = {table};
    return parse_content(c, QStringLiteral("/x/doc.xlsx"), {}, trace);
}

// Rows of names and figures under no header at all, as a Word file's paragraphs of tab stops give
// them: the figures say which column counts, which prices and which sums.
TEST(GoodsByFigures, TableWithoutHeaderReadByItsArithmetic) {
    const ParsedDoc d = parsed_table(QStringLiteral("Накладная № 12 от 03.12.2026\nИтого: 4 170,00"),
                               {row({"Накладная № 12 от 03.12.2026", "", "", ""}),
                                row({"Фильтр масляный W 712/95", "850,00", "2", "1 700,00"}),
                                row({"Свеча зажигания", "410,00", "4", "1 640,00"}),
                                row({"Ремень поликлиновой", "830,00", "1", "830,00"}),
                                row({"Итого:", "", "", "4 170,00"})});
    ASSERT_EQ(d.lines.size(), 3u);
    EXPECT_EQ(d.lines[0].name, QStringLiteral("Фильтр масляный W 712/95"));
    EXPECT_EQ(d.lines[0].qty.to_string(), QStringLiteral("2"));
    EXPECT_EQ(shown(d.lines[0].price_gross), QStringLiteral("850.00"));
    EXPECT_EQ(d.lines[1].qty.to_string(), QStringLiteral("4"));
    EXPECT_EQ(shown(d.lines[2].price_gross), QStringLiteral("830.00"));
}

// Names beside figures that multiply out on no row (a list of codes and counts) are no goods.
TEST(GoodsByFigures, FiguresThatDoNotMultiplyOutAreNoGoodsTable) {
    EXPECT_THROW(parsed_table(QStringLiteral("Справка"), {row({"Склад основной", "12", "40", "7"}),
                                                   row({"Склад дальний", "3", "15", "9"}),
                                                   row({"Склад третий", "8", "11", "2"})}),
                 ImportRefusal);
}

// A header whose price column is worded as a sum («Стоимость»): the column that is quantity ×
// price is the sum, and the trace names the readings kept.
TEST(GoodsByFigures, TheFiguresTellThePriceFromTheSum) {
    RecognitionTrace trace;
    const ParsedDoc d = parsed_table(QStringLiteral("Итого: 2 075,00"),
                               {row({"Товар", "Кол-во", "Стоимость", "Сумма"}), row({"Колодки тормозные", "1", "1 450,00", "1 450,00"}),
                                row({"Лампа H4", "5", "125,00", "625,00"})},
                               &trace);
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(shown(d.lines[1].price_gross), QStringLiteral("125.00"));
    QStringList fields;
    for (const auto& [field, traced] : trace.document)
        if (field.startsWith(QStringLiteral("table 1"))) fields << field + u'=' + traced.value;
    EXPECT_TRUE(fields.contains(QStringLiteral("table 1 roles=name@0 qty@1 price@2 sum@3"))) << fields.join(u'\n').toStdString();
    ASSERT_GE(fields.size(), 2);
    EXPECT_TRUE(fields[1].startsWith(QStringLiteral("table 1 reading 1=qty@1 price@2 sum@3: rows 2, figures 1"))) << fields[1].toStdString();
}

// Two families of money: prices and sums in another currency beside the sums in roubles; the
// roubles the totals state are the reading, the price the rouble sum by the quantity.
TEST(GoodsByFigures, TheFamilyOfMoneyTheTotalsStateIsRead) {
    const ParsedDoc d = parsed_table(QStringLiteral("Курс: 1 EUR = 100,50 руб.\nВсего, руб.: 9 145,50\nВ том числе НДС (22 %): 1 649,18"),
                               {row({"Артикул", "Наименование", "Кол-во", "Цена, EUR", "Сумма, EUR", "Сумма, руб."}),
                                row({"0 986 452 041", "Фильтр масляный", "4", "8,50", "34,00", "3 417,00"}),
                                row({"GDB1550", "Колодки тормозные", "2", "28,50", "57,00", "5 728,50"}),
                                row({"", "", "", "Итого:", "91,00", "9 145,50"})});
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(shown(d.lines[0].price_gross), QStringLiteral("854.25"));
    EXPECT_EQ(shown(d.lines[1].price_gross), QStringLiteral("2864.25"));
    EXPECT_EQ(shown(d.total_gross), QStringLiteral("9145.50"));
}

// A receipt's lines in two blocks side by side under one header row naming the columns twice:
// both blocks are read, the left one's first.
TEST(GoodsByFigures, BlocksSideBySideAreReadOneAfterTheOther) {
    const ParsedDoc d = parsed_table(QStringLiteral("Итого: 1 180,00"),
                               {row({"Артикул", "Товар", "Кол-во", "Цена", "Сумма", "Артикул", "Товар", "Кол-во", "Цена", "Сумма"}),
                                row({"H7", "Лампа", "2", "150,00", "300,00", "W5W", "Лампа габаритная", "10", "20,00", "200,00"}),
                                row({"F15", "Предохранитель", "10", "10,00", "100,00", "", "", "", "", ""}),
                                row({"", "", "", "", "", "", "", "", "Итого:", "1 180,00"}),
                                row({"", "", "", "", "", "", "", "", "", ""})});
    ASSERT_EQ(d.lines.size(), 3u) << d.lines.size();
    EXPECT_EQ(d.lines[0].name, QStringLiteral("Лампа"));
    EXPECT_EQ(d.lines[1].name, QStringLiteral("Предохранитель"));
    EXPECT_EQ(d.lines[2].name, QStringLiteral("Лампа габаритная"));
    EXPECT_EQ(d.lines[2].article, QStringLiteral("W5W"));
    EXPECT_EQ(d.lines[2].qty.to_string(), QStringLiteral("10"));
}

}  // namespace

namespace {

// The rows of one figure under net prices, worded as no totals' words know them: their arithmetic
// says the goods' sum, its VAT at a known rate and the payable with it, and the VAT goes on top.
TEST(GoodsByFigures, RowsOfOneFigureUnderTheGoodsAreKnownByTheirArithmetic) {
    const ParsedDoc d = parsed_table(QStringLiteral("Счёт № 5 от 01.12.2026"),
                                     {row({"Наименование", "Кол-во", "Цена", "Сумма"}), row({"Антифриз G12, 5 л", "2", "1 000,00", "2 000,00"}),
                                      row({"Щётка стеклоочистителя", "1", "500,00", "500,00"}), row({"", "", "Товары на сумму:", "2 500,00"}),
                                      row({"", "", "Налог 22 %:", "550,00"}), row({"", "", "Итого с налогом:", "3 050,00"})});
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(shown(d.lines[0].price_net), QStringLiteral("1000.00"));
    EXPECT_EQ(shown(d.lines[0].price_gross), QStringLiteral("1220.00"));
    EXPECT_EQ(shown(d.lines[1].price_gross), QStringLiteral("610.00"));
    EXPECT_EQ(shown(d.total_gross), QStringLiteral("3050.00"));
}

}  // namespace

namespace {

// Rows of a serial number under each line («VIN …», «Зав. № …») are its notes, not the headings of
// sections beside the delivery: every line is received.
TEST(GoodsByFigures, SerialNumbersUnderALineOpenNoSection) {
    const ParsedDoc d = parsed_table(QStringLiteral("Итого: 31 500,00"),
                                     {row({"Наименование", "Кол-во", "Цена", "Сумма"}), row({"Аккумулятор 60 А·ч", "1", "7 500,00", "7 500,00"}),
                                      row({"Зав. № AK60-2611VL", "", "", ""}), row({"Стартер 12 В", "2", "12 000,00", "24 000,00"}),
                                      row({"Серийный № ST12B0098812", "", "", ""}), row({"Серийный № ST12B0098813", "", "", ""}),
                                      row({"Итого:", "", "", "31 500,00"})});
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_FALSE(d.lines[0].left_out);
    EXPECT_FALSE(d.lines[1].left_out);
    EXPECT_TRUE(d.warnings.filter(QStringLiteral("разделов")).isEmpty()) << d.warnings.join(u'\n').toStdString();
}

}  // namespace

namespace {

// A word standing for a group of rows in a column of its own («Возврат» in a cell merged down the
// group, which the file gives its first row alone): every row of the group is taken back.
TEST(GoodsByFigures, AGroupsWordInAColumnOfItsOwnHoldsForEveryRowOfIt) {
    const ParsedDoc d = parsed_table(QStringLiteral("Всего к оплате: 1 000,00"),
                                     {row({"Вид", "Товар", "Кол-во", "Цена", "Сумма"}), row({"Продажа", "Фильтр салона", "2", "600,00", "1 200,00"}),
                                      row({"", "Лампа H1", "4", "100,00", "400,00"}), row({"возврат товара", "Щётка 500 мм", "1", "350,00", "350,00"}),
                                      row({"", "Щётка 450 мм", "1", "250,00", "250,00"})});
    ASSERT_EQ(d.lines.size(), 2u);  // the returns the payable takes back are no receipt
    EXPECT_EQ(d.lines[0].name, QStringLiteral("Фильтр салона"));
    EXPECT_EQ(d.lines[1].name, QStringLiteral("Лампа H1"));
}

}  // namespace

namespace {

// Whole counts beside whole-rouble prices under no header: either column may count the goods, and
// each line says so.
TEST(GoodsByFigures, ColumnsReadTwoWaysAlikeAreDoubted) {
    const ParsedDoc d = parsed_table(QStringLiteral("Итого: 1 100"), {row({"Шайба медная 14 мм", "20", "5", "100"}),
                                                                     row({"Пробка сливная", "10", "100", "1000"})});
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_TRUE(d.lines[0].doubts.join(u' ').contains(QStringLiteral("прочесть двояко"))) << d.lines[0].doubts.join(u' ').toStdString();
}

}  // namespace

namespace {

// A rate of 0,2 times a price of 100 is the line's VAT of 20, not a quantity times a price: the
// columns the header names the VAT's are never the goods' count, price or sum.
TEST(GoodsByFigures, TheVatsColumnsAreNeverTheGoodsFigures) {
    const ParsedDoc d = parsed_table({}, {row({"Наименование", "Кол-во", "Цена", "Ставка НДС", "Сумма НДС"}),
                                          row({"Фильтр", "1", "100,00", "0,2", "20,00"})});
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0].qty.to_string(), QStringLiteral("1"));
    EXPECT_EQ(shown(d.lines[0].price_net), QStringLiteral("100.00"));
    EXPECT_EQ(shown(d.lines[0].price_gross), QStringLiteral("120.00"));
}

}  // namespace
