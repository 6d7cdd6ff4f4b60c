#include <gtest/gtest.h>

#include "app/importer/parse_internals.h"
#include "support/supplier_forms.h"

using namespace malvek;

namespace {

using forms::row;

// A table with a one-row header; the header's roles come from the real header rules.
std::vector<ParsedLine> read(const Table& t, std::optional<bool> vat_in_price = std::nullopt) {
    const auto h = _find_header(t);
    EXPECT_TRUE(h.has_value());
    if (!h) return {};
    const MergedHeader m = _merge_header(t, h->index);
    return _parse_table(t, m.roles, m.start, vat_in_price);
}

QString text(const std::optional<Decimal>& v) { return v ? v->to_string() : QStringLiteral("none"); }

QStringList names(const std::vector<ParsedLine>& lines) {
    QStringList out;
    for (const ParsedLine& l : lines) out << l.name;
    return out;
}

}  // namespace

TEST(GoodsRows, PlainTableAndUnits) {
    const Table t = {
        row({"Наименование", "Кол-во", "Ед.", "Цена", "Сумма"}),
        row({"Фильтр", "2", "", "100", "200"}),
        row({"Щётка\nстеклоочистителя", "1", "Шт.", "50", "50"}),
        row({"Ремень", "1", "КОМПЛ.", "10", "10"}),
        row({"Лента", "1,5", ".", "10", "15"}),
    };
    const auto lines = read(t);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].name, QStringLiteral("Фильтр"));
    EXPECT_EQ(lines[0].qty, Decimal(2));
    EXPECT_EQ(lines[0].unit, QStringLiteral("шт"));
    EXPECT_EQ(text(lines[0].price_gross), QStringLiteral("100.00"));
    EXPECT_EQ(text(lines[0].price_net), QStringLiteral("none"));
    EXPECT_EQ(lines[1].name, QStringLiteral("Щётка стеклоочистителя"));
    EXPECT_EQ(lines[1].raw_name, QStringLiteral("Щётка стеклоочистителя"));
    EXPECT_EQ(lines[1].unit, QStringLiteral("шт"));
    EXPECT_EQ(lines[2].unit, QStringLiteral("компл"));
    EXPECT_EQ(lines[3].unit, QStringLiteral("шт"));
    EXPECT_EQ(lines[3].qty.to_string(), QStringLiteral("1.5"));
}

TEST(GoodsRows, SkippedRowsAndTheTotalsRow) {
    const Table t = {
        row({"№", "Наименование", "Кол-во", "Цена"}),
        row({"1", "2", "3", "4"}),  // column numbers
        row({"1", "Фильтр", "0", "10"}),    // no quantity: shown for the user to complete
        row({"2", "Ремень", "-1", "10"}),
        row({"3", "Щётка", "много", "10"}),  // unreadable: shown for the user to complete
        row({"3", "Хомут", "--", "10"}),     // no quantity written
        row({"4", "", "2", "10"}),
        row({"5", "Лампа", "2", "10"}),
        row({"", "", "", ""}),
        row({"12", "", "Итого по строке", "20"}),  // итого later, without a colon: not the end
        row({"Итого:", "Свеча", "1", "30"}),        // a name: read on
        row({"Итого:", "", "", "40"}),              // no goods after it: the end
        row({"", "Сдал", "подпись", ""}),
    };
    const auto lines = read(t);
    EXPECT_EQ(names(lines), (QStringList{"Фильтр", "Ремень", "Щётка", "Лампа", "Свеча"}));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].unread_qty, QStringLiteral("0"));
    EXPECT_EQ(lines[1].unread_qty, QStringLiteral("-1"));
    EXPECT_EQ(lines[2].unread_qty, QStringLiteral("много"));
    EXPECT_EQ(lines[2].qty, Decimal(0));
    EXPECT_EQ(text(lines[2].price_gross), QStringLiteral("10.00"));
    EXPECT_TRUE(lines[3].unread_qty.isEmpty());
}

TEST(GoodsRows, SubtotalsOfPartsAndTheRepeatedHeader) {
    const Row header = row({"№", "Наименование", "Кол-во", "Цена", "Сумма"});
    const Table t = {
        header,
        row({"Склад: Основной", "", "", "", ""}),
        row({"1", "Фильтр", "2", "100", "200"}),
        row({"Итого по складу:", "", "2", "", "200"}),
        row({"Склад: Шиномонтаж", "", "", "", ""}),
        header,  // the next part's header, and its column numbers
        row({"1", "2", "3", "4", "5"}),
        row({"2", "Вентиль", "20", "35", "700"}),
        row({"", "Итого", "20", "", "700"}),  // a totals word as the name: no goods line
        row({"", "Итого по странице", "20", "", "700"}),
        row({"3", "Грузик", "100", "4,50", "450"}),
        row({"Всего:", "", "", "", "1350"}),  // the document's total ends the goods
        row({"4", "Подпись", "1", "1", "1"}),
    };
    EXPECT_EQ(names(read(t)), (QStringList{"Фильтр", "Вентиль", "Грузик"}));
}

// The sum in words under a plain «Итого» is no goods line, whatever columns its words and kopecks
// fall in, with «всего» before it or without.
TEST(GoodsRows, TheSumInWordsEndsTheGoods) {
    const Row header = row({"№", "Наименование", "Кол-во", "Ед.", "Цена", "Сумма"});
    for (const Row& words : {row({"Всего", "отпущено на сумму: Одна тысяча двести", "рублей 50", "копеек", "", ""}),
                             row({"", "Сумма прописью: Одна тысяча двести рублей", "50", "копеек", "", ""})}) {
        const Table t = {
            header,
            row({"1", "Фильтр", "2", "шт", "600,25", "1 200,50"}),
            row({"", "Итого", "", "", "", "1 200,50"}),
            words,
        };
        EXPECT_EQ(names(read(t)), (QStringList{"Фильтр"})) << words[1].toStdString();
    }
}

// A name's words set past its column's edge open the next column's cell, or its first word stands
// in a column of no header before it: they go back to the name, and the cell keeps its own value.
TEST(GoodsRows, ANamesWordsSpiltIntoTheNextColumnGoBack) {
    const Table t = {
        row({"№", "Наименование", "Код", "Марка", "Кол-во", "Цена", "Сумма"}),
        row({"1", "Пистон крепления", "подкрылка RKC-8912", "", "10", "5", "50"}),
        row({"2", "Саморез с прессшайбой", "4,2х16 ST4216", "", "2", "5", "10"}),
        row({"3", "Фильтр АКПП", "100 136 0003", "", "1", "5", "5"}),  // an article of three words stays whole
        row({"4", "Очиститель", "3389", "LIQUI", "MOLY 8", "5", "40"}),
        row({"5", "Амортизатор", "339701", "KYB", "2", "5", "10"}),
    };
    const auto lines = read(t);
    ASSERT_EQ(lines.size(), 5u);
    const char* const want[][4] = {{"Пистон крепления подкрылка", "RKC-8912", "", "10"},
                                   {"Саморез с прессшайбой 4,2х16", "ST4216", "", "2"},
                                   {"Фильтр АКПП", "100 136 0003", "", "1"},
                                   {"Очиститель", "3389", "LIQUI MOLY", "8"},
                                   {"Амортизатор", "339701", "KYB", "2"}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].name, QString::fromUtf8(want[i][0])) << i;
        EXPECT_EQ(lines[i].article, QString::fromUtf8(want[i][1])) << i;
        EXPECT_EQ(lines[i].brand, QString::fromUtf8(want[i][2])) << i;
        EXPECT_EQ(lines[i].qty.to_string(), QString::fromUtf8(want[i][3])) << i;
    }

    const Table spilt_left = {
        row({"Поз.", "Кат. номер", "", "Товар", "Кол-во", "Ед.", "Сумма"}),
        row({"1", "CT1139K1", "Комплект", "ремня ГРМ", "1", "компл", "100"}),
        row({"2", "T430916", "Шина\n600 мм", "летняя каркасная", "2", "шт", "200"}),
        row({"3", "W 712/95", "", "Фильтр масляный", "4", "газомасляный 4", "300"}),
    };
    const auto left = read(spilt_left);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].name, QStringLiteral("Комплект ремня ГРМ"));
    EXPECT_EQ(left[1].name, QStringLiteral("Шина летняя каркасная 600 мм"));
    // words in a cell of the quantity's right go nowhere
    EXPECT_EQ(left[2].name, QStringLiteral("Фильтр масляный"));
}

// «в т.ч. НДС» heads the VAT within each line's sum: «без НДС» in it leaves the price as it stands.
TEST(GoodsRows, TheVatWithinColumnOfLinesOfTheirOwnRates) {
    const Table t = {
        row({"Поз.", "Товары (работы, услуги)", "Количество", "Цена", "Ставка НДС", "в т.ч. НДС", "Сумма, руб."}),
        row({"1", "Жидкость стеклоомывателя", "3", "433,90", "0%", "0,00", "1 301,70"}),
        row({"2", "Жидкость тормозная", "2", "438,90", "--", "без НДС", "877,80"}),
        row({"3", "Фильтр АКПП", "2", "2 938,90", "10%", "534,35", "5 877,80"}),
    };
    const auto lines = read(t);
    ASSERT_EQ(lines.size(), 3u);
    const char* const want[][2] = {{"433.90", "433.90"}, {"438.90", "438.90"}, {"2671.73", "2938.90"}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(text(lines[i].price_net), QString::fromUtf8(want[i][0])) << i;
        EXPECT_EQ(text(lines[i].price_gross), QString::fromUtf8(want[i][1])) << i;
    }
}

TEST(GoodsRows, QuantitiesAndPricesWithTheirUnits) {
    const Table t = {
        row({"Товар", "Кол-во", "Ед.", "Цена", "Сумма"}),
        row({"Антифриз", "2,5 л.", "", "1 015,00 руб.", "2 537,50 руб."}),
        row({"Масло", "4 шт.", "", "180,00 ₽", "720,00 ₽"}),
        row({"Смазка", "3", "", "95 р.", "285 р."}),
        row({"Лента", "1 рулон", "м", "50 руб", "50 руб"}),  // the unit column wins
        row({"Итого", "10,5", "", "", "3 592,50 руб."}),  // a total quantity: still no goods line
    };
    const auto lines = read(t);
    ASSERT_EQ(lines.size(), 4u);
    const char* const want[][3] = {{"2.5", "л", "1015.00"}, {"4", "шт", "180.00"}, {"3", "шт", "95.00"},
                                   {"1", "м", "50.00"}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].qty.to_string(), QString::fromUtf8(want[i][0])) << i;
        EXPECT_EQ(lines[i].unit, QString::fromUtf8(want[i][1])) << i;
        EXPECT_EQ(text(lines[i].price_gross), QString::fromUtf8(want[i][2])) << i;
    }
}

TEST(GoodsRows, TotalsWordsAnywhereOrAtTheStart) {
    // "всего:" anywhere ends the table; "итого" only at the start of the joined cells
    const Table t = {
        row({"Наименование", "Кол-во", "Цена", "Примечание"}),
        row({"", "", "", "сдано Всего: 3"}),
        row({"Фильтр", "2", "10", ""}),
    };
    EXPECT_TRUE(read(t).empty());
}

TEST(GoodsRows, ACaretOnlyAtTheStartOfTheRow) {
    // «итого» after a line break inside a cell is not the start of the row's text
    const Table t = {
        row({"Наименование", "Кол-во", "Цена", "Примечание"}),
        row({"", "", "", "сдано\nИтого 3"}),
        row({"Фильтр", "2", "10", ""}),
    };
    EXPECT_EQ(read(t).size(), 1u);
}

TEST(GoodsRows, ArticleCodeAndBrandColumns) {
    const Table t = {
        row({"Код", "Артикул", "Производитель", "Наименование", "Кол-во", "Цена"}),
        row({"12345", "", "", "Фильтр", "1", "10"}),
        row({"77-905", "ABC-123", "XYZ", "Фильтр", "1", "10"}),
        row({"abc 123", "ABC-123", "", "Фильтр", "1", "10"}),
        row({"77-\n905", "ABC-123", "", "XYZ, AB1, AB2 Фильтр", "1", "10"}),
        // the spreadsheet's text marker is no part of the code, beside an article or alone
        row({"'0451103316", "ABC-123", "", "Фильтр", "1", "10"}),
        row({"'0451103316", "", "", "Фильтр", "1", "10"}),
    };
    const auto lines = read(t);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4].alt_articles, QStringList{QStringLiteral("0451103316")});
    EXPECT_EQ(lines[5].article, QStringLiteral("0451103316"));
    EXPECT_EQ(lines[0].article, QStringLiteral("12345"));
    EXPECT_TRUE(lines[0].alt_articles.isEmpty());
    EXPECT_EQ(lines[1].article, QStringLiteral("ABC-123"));
    EXPECT_EQ(lines[1].alt_articles, QStringList{QStringLiteral("77-905")});
    EXPECT_EQ(lines[1].brand, QStringLiteral("XYZ"));
    EXPECT_TRUE(lines[2].alt_articles.isEmpty());
    EXPECT_EQ(lines[3].alt_articles, QStringList{QStringLiteral("77-905")});
}

// The name keeps the article out as the name rules say; where only a few names print theirs, one
// that stood alone among its words (a size, a type) may be the name's own, and the line says so.
TEST(GoodsRows, AnArticleCutFromAFewNamesIsDoubted) {
    const Row head = row({"Артикул", "Бренд", "Наименование", "Кол-во", "Цена"});
    const auto doubted = [](const std::vector<ParsedLine>& lines) {
        QStringList out;
        for (const ParsedLine& l : lines)
            if (!l.doubts.isEmpty()) out << l.article;
        return out;
    };
    const std::vector<ParsedLine> few = read({head, row({"6PK1070", "GATES", "Ремень поликлиновой 6PK1070", "1", "10"}),
                                              row({"BKR6E", "", "Свеча зажигания NGK BKR6E", "1", "10"}),
                                              row({"GDB1330", "", "Колодки TRW\nGDB1330", "1", "10"}),
                                              row({"P 651", "HEPU", "Помпа водяная", "1", "10"}),
                                              row({"TI 15 87", "MAHLE", "Термостат", "1", "10"}),
                                              row({"11303-0022", "FEBI", "Патрубок радиатора", "1", "10"}),
                                              row({"16-27", "", "Хомут червячный 16-27 мм", "1", "10"}),
                                              row({"0265007", "BOSCH", "Датчик ABS", "1", "10"}),
                                              row({"MG 25", "", "Клипса", "1", "10"})});
    ASSERT_EQ(few.size(), 9u);
    EXPECT_EQ(few[0].name, QStringLiteral("Ремень поликлиновой"));
    EXPECT_EQ(few[6].name, QStringLiteral("Хомут червячный мм"));
    // beside a brand, of its column or written as brands are, the article is the brand's number
    EXPECT_EQ(doubted(few), (QStringList{QStringLiteral("6PK1070"), QStringLiteral("16-27")}));
    ASSERT_FALSE(few[0].doubts.isEmpty());
    EXPECT_TRUE(few[0].doubts.front().contains(QStringLiteral("«Ремень поликлиновой 6PK1070»")));

    // a supplier that prints the article in most names: the cut is its habit, no doubt
    const std::vector<ParsedLine> most = read({head, row({"W712/95", "", "Фильтр масляный W712/95", "1", "10"}),
                                               row({"LX 1211", "", "Фильтр воздушный LX1211", "1", "10"}),
                                               row({"P 651", "", "Помпа водяная", "1", "10"})});
    EXPECT_TRUE(doubted(most).isEmpty());
}

TEST(GoodsRows, OfTwoPriceColumnsTheSumChoosesElseTheLeftOne) {
    // the header rules give one role to the leftmost column that takes it (only the unit goes to the
    // rightmost); a sum column chooses among the rest
    struct Case {
        const char* what;
        Table t;
        const char* gross;
    };
    const Case cases[] = {
        {"no sum column",
         {row({"Наименование", "Кол-во", "Цена", "Цена со скидкой"}), row({"Фильтр", "2", "100,00", "90,00"})},
         "100.00"},
        {"the sum is the second price's",
         {row({"Наименование", "Кол-во", "Цена", "Цена со скидкой", "Сумма"}),
          row({"Фильтр", "2", "100,00", "90,00", "180,00"})},
         "90.00"},
        {"the sum is the first price's",
         {row({"Наименование", "Кол-во", "Цена без скидки", "Цена", "Сумма"}),
          row({"Фильтр", "2", "100,00", "90,00", "200,00"})},
         "100.00"},
    };
    for (const Case& c : cases) {
        const auto h = _find_header(c.t);
        ASSERT_TRUE(h.has_value()) << c.what;
        const MergedHeader m = _merge_header(c.t, h->index);
        const TableRead r = read_goods_table(c.t, m.roles, m.start, std::nullopt, {m.texts});
        ASSERT_EQ(r.lines.size(), 1u) << c.what;
        EXPECT_EQ(text(r.lines[0].price_gross), QString::fromUtf8(c.gross)) << c.what;
    }
}

TEST(RowShift, AWholeRowOffItsHeader) {
    const Roles roles = {{0, Role::num}, {1, Role::name}, {2, Role::qty}, {3, Role::price}};
    // shift 0 finds 3 values, shift +1 finds 4
    auto lines = _parse_table({row({"", "1", "Фильтр масляный", "2", "350"})}, roles, 0, std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].name, QStringLiteral("Фильтр масляный"));
    EXPECT_EQ(lines[0].qty, Decimal(2));
    EXPECT_EQ(text(lines[0].price_gross), QStringLiteral("350.00"));
    // -1 and +1 tie above 0: -1 wins
    const Roles two = {{1, Role::name}, {2, Role::qty}};
    lines = _parse_table({row({"Ремень", "3", "", "x"})}, two, 0, std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].name, QStringLiteral("Ремень"));
}

TEST(RowShift, ASoundRowOfAnUpdStaysWhereItIs) {
    // Empty goods code, dashes in the kind-of-goods and country columns: shift +2 finds one value more.
    const Roles roles = {{0, Role::num},   {1, Role::code},     {2, Role::name},    {5, Role::unit},
                         {6, Role::qty},   {7, Role::price},    {8, Role::sum_net}, {10, Role::vat_rate},
                         {11, Role::vat_sum}, {12, Role::sum_gross}};
    const Row r = forms::upd_goods_row(QStringLiteral("Фильтр масляный"));
    const auto lines = _parse_table({r}, roles, 0, true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].name, QStringLiteral("Фильтр масляный"));
    EXPECT_EQ(lines[0].qty, Decimal(2));
    EXPECT_EQ(lines[0].unit, QStringLiteral("шт"));
    EXPECT_EQ(text(lines[0].price_net), QStringLiteral("450.00"));
    EXPECT_EQ(text(lines[0].price_gross), QStringLiteral("540.00"));
}

TEST(Prices, TheNineSteps) {
    struct Case {
        const char* what;
        std::vector<std::pair<Role, QString>> cells;
        std::optional<bool> vat_in_price;
        const char* net;
        const char* gross;
        std::vector<Role> header_only{};  // header columns empty in this row
    };
    using R = Role;
    const Case cases[] = {
        {"price and gross price", {{R::price, "100"}, {R::price_gross, "118"}, {R::vat_rate, "20"}}, false, "100.00",
         "118.00"},
        {"price and vat column, empty here", {{R::price, "100"}}, std::nullopt, "100.00", "none", {R::vat_sum}},
        {"price, vat column and a rate", {{R::price, "100"}, {R::vat_rate, "20"}}, true, "100.00", "120.00",
         {R::vat_sum}},
        {"price and gross sum", {{R::price, "100"}, {R::sum_gross, "360"}}, std::nullopt, "100.00", "120.00"},
        {"price, no VAT in the document", {{R::price, "100"}}, false, "100.00", "100.00"},
        {"price alone", {{R::price, "100"}}, std::nullopt, "none", "100.00"},
        {"price alone, VAT said included", {{R::price, "100"}}, true, "none", "100.00"},
        {"price and rate", {{R::price, "100"}, {R::vat_rate, "20"}}, std::nullopt, "83.33", "100.00"},
        {"price and net sum", {{R::price, "120"}, {R::sum_net, "300"}}, true, "100.00", "120.00"},
        {"gross price rounds half away", {{R::price_gross, "99,99"}, {R::vat_rate, "20"}}, true, "83.33", "99.99"},
        {"gross price beats gross sum", {{R::price_gross, "120"}, {R::sum_gross, "999"}}, true, "none", "120.00"},
        {"gross sum for three", {{R::sum_gross, "1 000,00"}}, true, "none", "333.33"},
        {"net and gross sums", {{R::sum_net, "300"}, {R::sum_gross, "360"}}, true, "100.00", "120.00"},
        {"net sum and rate", {{R::sum_net, "300"}, {R::vat_rate, "10"}}, true, "100.00", "110.00"},
        {"plain sum", {{R::sum, "500"}}, true, "none", "166.67"},
        {"plain sum, no VAT said", {{R::sum, "500"}}, false, "none", "166.67"},
        {"plain sum and rate", {{R::sum, "360"}, {R::vat_rate, "20"}}, true, "100.00", "120.00"},
        {"zero rate, gross", {{R::price_gross, "100"}, {R::vat_rate, "0"}}, true, "none", "100.00"},
        {"zero rate, net", {{R::sum_net, "300"}, {R::vat_rate, "0"}}, true, "100.00", "100.00"},
        {"no price at all", {}, true, "none", "none"},
        // a rate outside 0..100 is no rate: -100 would divide by zero, "20/120" reads as 20120
        {"rate -100", {{R::price_gross, "120"}, {R::vat_rate, "-100"}}, true, "none", "120.00"},
        {"rate 20/120", {{R::price_gross, "120"}, {R::vat_rate, "20/120"}}, true, "none", "120.00"},
        {"rate 100 still a rate", {{R::price_gross, "120"}, {R::vat_rate, "100"}}, true, "60.00", "120.00"},
        // a bill's «НДС» column holding the rate: the price is gross
        {"rate in the VAT column", {{R::price, "120"}, {R::vat_sum, "20%"}}, true, "100.00", "120.00"},
        {"rate in the VAT column, none said", {{R::price, "120"}, {R::vat_sum, "20 %"}}, std::nullopt, "100.00",
         "120.00"},
        {"own rate beats the VAT column", {{R::price, "110"}, {R::vat_sum, "20%"}, {R::vat_rate, "10"}}, true,
         "100.00", "110.00"},
        {"real VAT amounts", {{R::price, "100"}, {R::vat_sum, "60,00"}}, true, "100.00", "none"},
        {"rate in the VAT column beside a gross sum", {{R::price, "100"}, {R::vat_sum, "20%"}, {R::sum_gross, "360"}},
         true, "100.00", "120.00"},
    };
    for (const Case& c : cases) {
        Roles roles = {{0, Role::name}, {1, Role::qty}};
        Row r = {QStringLiteral("Фильтр"), QStringLiteral("3")};
        for (const auto& [role, value] : c.cells) {
            roles[static_cast<int>(r.size())] = role;
            r.push_back(value);
        }
        for (Role role : c.header_only) {
            roles[static_cast<int>(r.size())] = role;
            r.push_back(QString());
        }
        const auto lines = _parse_table({r}, roles, 0, c.vat_in_price);
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(text(lines[0].price_net), QString::fromUtf8(c.net)) << c.what;
        EXPECT_EQ(text(lines[0].price_gross), QString::fromUtf8(c.gross)) << c.what;
    }
}

TEST(PricesIncludeVat, WordingOfTheDocument) {
    EXPECT_EQ(_prices_include_vat(QStringLiteral("Цены указаны Без НДС")), std::optional<bool>(false));
    EXPECT_EQ(_prices_include_vat(QStringLiteral("Без НДС\nИтого\nВ том числе НДС 20%")), std::optional<bool>(true));
    EXPECT_EQ(_prices_include_vat(QStringLiteral("Без НДС\nСумма НДС: 0")), std::nullopt);
    EXPECT_EQ(_prices_include_vat(QStringLiteral("Цена без учёта НДС")), std::nullopt);
    EXPECT_EQ(_prices_include_vat(QStringLiteral("Цена без учета НДС")), std::optional<bool>(false));
    EXPECT_EQ(_prices_include_vat(QStringLiteral("Цены включая НДС")), std::optional<bool>(true));
    EXPECT_EQ(_prices_include_vat(QStringLiteral("Счёт на оплату")), std::nullopt);
    EXPECT_EQ(_prices_include_vat(QStringLiteral("В том числе\n 1 234,00 НДС")), std::optional<bool>(true));
    // white space the engine's own \s misses counts: a no-break space in «в т. ч. НДС»
    EXPECT_EQ(_prices_include_vat(QStringLiteral("Без НДС?\nВ т.\u00a0ч. НДС")), std::optional<bool>(true));
    EXPECT_EQ(_prices_include_vat(QStringLiteral("В том числе\u2003НДС")), std::optional<bool>(true));
}

TEST(DocVatRate, FromTheTotals) {
    struct Case {
        QString text;
        const char* rate;
    };
    const Case cases[] = {
        {"Итого: 241,00\nВ том числе НДС: 41,00", "20"},  // 20.5 goes to the even neighbour
        {"Итого: 243,00\nВ том числе НДС: 43,00", "22"},
        {"Итого: 15 334\nВ том числе НДС 22%: 2 765,15", "22"},
        {"Итого: 100,00\nВ том числе НДС: 50,00", nullptr},
        {"Итого: 100,00\nВ том числе НДС: 100,00", nullptr},
        {"Итого по документу: 241,00\nВ том числе НДС: 41,00", nullptr},
        {"Итого: 241,00", nullptr},
        {"Итого: 120,00\nВ том числе\n20,00\nНДС", "20"},
        {"Итого: 120,00\nв т.ч. НДС: 20,00", "20"},
        // a rate stated beside НДС, before or after the amount, whatever the totals say
        {"Итого: 120,00\nв т.ч. НДС (20%) 20,00", "20"},
        {"Итого по складу: 1 000,00\nВсего: 1 800,00\nВ т.ч. НДС (20%): 300,00", "20"},
        {"Итого: 100,00\nСумма НДС: 9,09 (10 %)", "10"},
        {"Итого: 100,00\nВ том числе НДС 15%: 13,04", nullptr},  // not a rate of the law
        {"Цены включают НДС 20%", nullptr},                         // no amount: no totals line
        {"Итого:\u00a0120,00\nВ том числе НДС:\u00a020,00", "20"},
        // white space the engine's own \s misses
        {"Итого:\u2003120,00\nВ том числе\u2003НДС: 20,00", "20"},
        {"Итого:\u001f120,00\nВ том числе НДС: 20,00", "20"},
        {"Итого: 120,00\nВ том числе\u2003\n\u00a020,00\u2003НДС", "20"},
        {"Итого: 120,00\nв т.\u2003ч.\u2003НДС: 20,00", "20"},
        // digits of another script are digits
        {"Итого: \u0661\u0662\u0660,00\nВ том числе НДС: \u0662\u0660,00", "20"},
    };
    for (const Case& c : cases) {
        const auto r = _doc_vat_rate(c.text);
        if (!c.rate) {
            EXPECT_FALSE(r.has_value()) << c.text.toStdString();
        } else {
            ASSERT_TRUE(r.has_value()) << c.text.toStdString();
            EXPECT_EQ(r->to_string(), QString::fromUtf8(c.rate)) << c.text.toStdString();
        }
    }
}
