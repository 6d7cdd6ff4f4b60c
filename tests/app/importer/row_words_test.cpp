#include <gtest/gtest.h>

#include "app/importer/recognise/parse_internals.h"
#include "support/supplier_forms.h"

using namespace malvek;

namespace {

// The goods of a table with a one-row header, read with its header's texts as a document's are.
std::vector<ParsedLine> goods_of(const Table& t) {
    const auto h = find_header(t);
    EXPECT_TRUE(h.has_value());
    if (!h) return {};
    const MergedHeader m = merge_header(t, h->index);
    return read_goods_table(t, m.roles, m.start, std::nullopt, {m.texts}).lines;
}

QString unread(const char* word) { return QStringLiteral("не прочитано: «%1»").arg(QString::fromUtf8(word)); }

}  // namespace

// A text the grid cut over two columns, or set in a column of no header of its own, goes back to
// the field it continues: the one empty where it is written, else the name, else the one on its left.
TEST(RowWords, CutTextsGoBackToTheirField) {
    struct Case {
        const char* what;
        Table t;
        std::vector<std::array<const char*, 3>> want;  // name, article, brand of each line
    };
    const std::vector<Case> cases = {
        {"a header cut in two, «Код» | «товара»",
         {forms::row({"N", "Наименование товара", "Код", "товара", "Кол.", "Цена"}),
          forms::row({"1", "Фильтр АКПП с прокладкой", "100 136", "0003", "1", "10"}),
          forms::row({"2", "Хомут червячный", "TORRO", "16-27/9", "5", "10"}),
          forms::row({"3", "Катушка зажигания", "0221504470", "", "3", "10"})},
         {{"Фильтр АКПП с прокладкой", "100 136 0003", ""},
          {"Хомут червячный", "TORRO 16-27/9", ""},
          {"Катушка зажигания", "0221504470", ""}}},
        {"brands in a column of no header before the brand's",
         {forms::row({"Поз.", "Описание", "Номер", "", "Бренд", "Кол.", "Цена"}),
          forms::row({"1", "Свеча зажигания", "0242236565", "BOSCH", "", "2", "10"}),
          forms::row({"2", "Комплект цепи ГРМ", "30639", "FEBI", "BILSTEIN", "1", "10"}),
          forms::row({"3", "Опора двигателя", "80001376", "", "CORTECO", "1", "10"})},
         {{"Свеча зажигания", "0242236565", "BOSCH"},
          {"Комплект цепи ГРМ", "30639", "FEBI BILSTEIN"},
          {"Опора двигателя", "80001376", "CORTECO"}}},
        {"a wrapped name run over into the next column, line by line",
         {forms::row({"№", "Артикул", "Наименование", "", "Кол-во", "Цена"}),
          forms::row({"1", "575565", "Щётка\nкаркасная 600 мм", "стеклоочистителя", "1", "10"}),
          forms::row({"2", "PHB512", "Шланг", "тормозной передний", "3", "10"})},
         {{"Щётка стеклоочистителя каркасная 600 мм", "575565", ""}, {"Шланг тормозной передний", "PHB512", ""}}},
        {"the article's last digits run over into the brand's column",
         {forms::row({"N", "Товары (работы, услуги)", "Производитель", "Ед.", "Количество", "Цена"}),
          forms::row({"1", "Комплект сцепления, арт. 3000 951", "094 SACHS", "компл", "1", "10"}),
          forms::row({"2", "Катушка зажигания, арт. 0221504470", "BOSCH", "шт", "2", "10"})},
         {{"Комплект сцепления", "3000951094", "SACHS"}, {"Катушка зажигания", "0221504470", "BOSCH"}}},
        {"one header over an article and a brand",
         {forms::row({"№", "Кат. номер Производитель", "Товары (работы, услуги)", "Кол-во", "Цена"}),
          forms::row({"1", "7530 LIQUI MOLY", "Масло моторное", "4", "10"}),
          forms::row({"2", "03.9901-6402.2 ATE", "Жидкость тормозная", "3", "10"})},
         {{"Масло моторное", "7530", "LIQUI MOLY"}, {"Жидкость тормозная", "03.9901-6402.2", "ATE"}}},
    };
    for (const Case& c : cases) {
        const auto lines = goods_of(c.t);
        ASSERT_EQ(lines.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].name, QString::fromUtf8(c.want[i][0])) << c.what << ", line " << i;
            EXPECT_EQ(lines[i].article, QString::fromUtf8(c.want[i][1])) << c.what << ", line " << i;
            EXPECT_EQ(lines[i].brand, QString::fromUtf8(c.want[i][2])) << c.what << ", line " << i;
            EXPECT_TRUE(lines[i].doubts.isEmpty()) << c.what << ", line " << i << ": " << lines[i].doubts.join(u'|').toStdString();
        }
    }
}

// A word of a goods row that lands in no field is named on its line; the rows' numbers, a unit's
// code, the columns a header names (a country) and a copy of a cell read are set aside.
TEST(RowWords, AWordLandingNowhereIsNamedOnItsLine) {
    const Table t = {
        forms::row({"", "Наименование", "Кол-во", "Ед.", "", "", "Цена", "Страна"}),
        forms::row({"1", "Фильтр масляный", "2", "шт", "796", "под заказ", "10", "ГЕРМАНИЯ", "", "срок 3 дня"}),
        forms::row({"2", "Ремень", "1", "шт", "796", "", "10", "КИТАЙ", "", "КИТАЙ"}),
    };
    const auto lines = goods_of(t);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, QStringLiteral("Фильтр масляный"));
    EXPECT_EQ(lines[0].doubts, (QStringList{unread("под заказ"), unread("срок 3 дня")}));
    EXPECT_EQ(lines[1].name, QStringLiteral("Ремень"));
    EXPECT_TRUE(lines[1].doubts.isEmpty()) << lines[1].doubts.join(u'|').toStdString();
}

// A row's number printed against the article reads as one word with it («2W 914/2»): where the
// number column is empty and the article begins with the number that follows, it comes off.
TEST(RowWords, ARowsNumberNeverJoinsItsArticle) {
    const Table t = {
        forms::row({"№", "Артикул", "Наименование", "Ед.", "Кол-во", "Цена"}),
        forms::row({"1", "OC 90", "Фильтр масляный MAHLE", "шт", "4", "455,00"}),
        forms::row({"", "2W 914/2", "Фильтр масляный MANN", "шт", "6", "498,00"}),
        forms::row({"3", "LX 1566", "Фильтр воздушный MAHLE", "шт", "2", "910,00"}),
        forms::row({"", "4C 27 009", "Фильтр воздушный MANN", "шт", "2", "965,00"}),
        // no number that follows: the article stays as printed
        forms::row({"", "9AB 10", "Фильтр салона", "шт", "1", "100,00"}),
    };
    const auto lines = goods_of(t);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].article, QStringLiteral("W 914/2"));
    EXPECT_EQ(lines[3].article, QStringLiteral("C 27 009"));
    EXPECT_EQ(lines[4].article, QStringLiteral("9AB 10"));

    // where the column numbers no row before, an article that begins with a figure is whole
    const Table unnumbered = {
        forms::row({"№", "Артикул", "Наименование", "Кол-во", "Цена"}),
        forms::row({"", "1K0129620D", "Фильтр воздушный", "1", "1 250,00"}),
        forms::row({"", "2K5955425A", "Щётка стеклоочистителя", "2", "980,00"}),
        forms::row({"", "OC 90", "Фильтр масляный", "1", "455,00"}),
        forms::row({"", "LX 1566", "Фильтр воздушный", "1", "910,00"}),
        forms::row({"", "W 914/2", "Фильтр масляный", "1", "498,00"}),
        forms::row({"", "6PK1070", "Ремень поликлиновой", "1", "1 320,00"}),
    };
    const auto whole = goods_of(unnumbered);
    ASSERT_EQ(whole.size(), 6u);
    EXPECT_EQ(whole[0].article, QStringLiteral("1K0129620D"));
    EXPECT_EQ(whole[1].article, QStringLiteral("2K5955425A"));
    EXPECT_EQ(whole[5].article, QStringLiteral("6PK1070"));
    // nor after a number taken off a text: the next is no step of the column's own run
    const Table chained = {
        forms::row({"№", "Артикул", "Наименование", "Кол-во", "Цена"}),
        forms::row({"1", "OC 90", "Фильтр масляный", "1", "455,00"}),
        forms::row({"", "2W 914/2", "Фильтр масляный", "1", "498,00"}),
        forms::row({"", "3PK1070", "Ремень поликлиновой", "1", "1 320,00"}),
    };
    const auto after_cut = goods_of(chained);
    ASSERT_EQ(after_cut.size(), 3u);
    EXPECT_EQ(after_cut[1].article, QStringLiteral("W 914/2"));
    EXPECT_EQ(after_cut[2].article, QStringLiteral("3PK1070"));
}

// A unit set at the start of the price's cell («компл 2 890,00»), or in the form's other unit
// column, is the line's unit.
TEST(RowWords, AUnitRunIntoThePriceIsTheUnit) {
    const Table t = {
        forms::row({"№", "Наименование", "Кол-во", "Ед.", "Цена", "Сумма"}),
        forms::row({"1", "Колодки тормозные", "1", "", "компл 2 890,00", "2 890,00"}),
    };
    const auto lines = goods_of(t);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].unit, QStringLiteral("компл"));
    EXPECT_EQ(lines[0].price_gross.value_or(Decimal(0)).to_string(), QStringLiteral("2890.00"));

    // of a form's two unit columns, the one the header took empty in a row: the other's unit
    const Table two = {
        forms::row({"Наименование", "Ед. изм.", "Кол-во", "Цена", "Ед. изм."}),
        forms::row({"Колодки тормозные", "", "2", "10", "компл"}),
        forms::row({"Масло трансмиссионное", "л", "2,5", "10", ""}),
    };
    const auto units = goods_of(two);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].unit, QStringLiteral("компл"));
    EXPECT_EQ(units[1].unit, QStringLiteral("л"));
}

// An article the name marks, wrapped after its first part, is read whole.
TEST(RowWords, AMarkedArticleWrappedInTheNameIsReadWhole) {
    const NameParts a = split_name(QStringLiteral("Фильтр воздушный двигателя, арт. LX\n1780/3"), {}, {}, false);
    EXPECT_EQ(a.name, QStringLiteral("Фильтр воздушный двигателя"));
    EXPECT_EQ(article_search_key(a.article), article_search_key(QStringLiteral("LX 1780/3")));
    const NameParts b = split_name(QStringLiteral("Фильтр АКПП с прокладкой, арт. 100 136\n0003"), {}, {}, false);
    EXPECT_EQ(b.name, QStringLiteral("Фильтр АКПП с прокладкой"));
    EXPECT_EQ(article_search_key(b.article), article_search_key(QStringLiteral("100 136 0003")));
    // a name's next line that is no part of an article stays the name's
    const NameParts c = split_name(QStringLiteral("Масло моторное, арт. 105787\nсинтетика 4 л"), {}, {}, false);
    EXPECT_EQ(article_search_key(c.article), QStringLiteral("105787"));
    EXPECT_TRUE(c.name.contains(QStringLiteral("синтетика")));
}
