#include <gtest/gtest.h>

#include "app/importer/parse.h"
#include "app/importer/parse_internals.h"

using namespace malvek;

TEST(ArticleKey, IgnoresCaseSeparatorsAndLookAlikes) {
    EXPECT_EQ(_n(QStringLiteral("АВ-123 к")), QStringLiteral("ab123k"));
    EXPECT_EQ(_n(QStringLiteral("ab123k")), QStringLiteral("ab123k"));
    EXPECT_EQ(_n(QStringLiteral("AB 12.3/K")), QStringLiteral("ab123k"));
    EXPECT_EQ(_n(QStringLiteral("a_b\\c")), QStringLiteral("abc"));
    EXPECT_EQ(_n(QStringLiteral("Ёж")), QStringLiteral("ёж"));
    EXPECT_EQ(_n(QStringLiteral("ÀΣ-К")), QStringLiteral("àσk"));  // only the twelve look-alikes are mapped
    // any white space goes, the no-break space and U+001E included
    EXPECT_EQ(_n(QStringLiteral("AB\u00a0123\u001eK")), QStringLiteral("ab123k"));
}

TEST(SplitName, CellsOfSuppliers) {
    struct Case {
        QString name_cell, article_cell, brand_cell;
        QString name, article;
        QStringList alts;
        QString brand;
    };
    const Case cases[] = {
        {"XYZ, AB123 Фильтр масляный", "", "", "Фильтр масляный", "AB123", {}, "XYZ"},
        // a marked article at the name's end runs to it: digits in groups, capitals before a run
        {"Сайлентблок рычага, арт. 33652 01", "", "", "Сайлентблок рычага", "3365201", {}, ""},
        {"Хомут 16-27 мм, арт. NORMA 16-27/9", "", "", "Хомут 16-27 мм", "NORMA16-27/9", {}, ""},
        {"XYZ, 1AB23CD, 1 AB23 CD Фильтр масляный", "", "", "Фильтр масляный", "1AB23CD", {"1 AB23 CD"}, "XYZ"},
        // a short number after the comma is no article: the name stays whole
        {"XYZ, 1 AB23 CD Фильтр масляный", "", "", "XYZ, 1 AB23 CD Фильтр масляный", "", {}, ""},
        {"1 AB23 CD Фильтр масляный", "1AB23CD", "", "Фильтр масляный", "1AB23CD", {}, ""},
        {"Фильтр АВ-123 масляный", "AB-123", "", "Фильтр масляный", "AB-123", {}, ""},
        {"XYZ\nAB-123\nФильтр масляный", "AB123", "", "Фильтр масляный", "AB123", {}, "XYZ"},
        {"Xyz\nAB-123\nФильтр масляный", "AB123", "", "Xyz Фильтр масляный", "AB123", {}, ""},
        {"XYZ\nAB-123\nФильтр масляный", "", "", "XYZ AB-123 Фильтр масляный", "", {}, ""},
        {"Фильтр ab 123", "AB\n123", "", "Фильтр ab 123", "AB123", {}, ""},
        {"Фильтр", "AB\n123", "", "Фильтр", "AB 123", {}, ""},
        {"Фильтр масляный AB-123 [XYZ] @!! #акция", "", "", "Фильтр масляный AB-123", "", {}, "XYZ"},
        {"XYZ Фильтр", "", "xyz", "Фильтр", "", {}, "xyz"},
        {"XYZ-Фильтр", "", "XYZ", "XYZ-Фильтр", "", {}, "XYZ"},
        {"[XYZ] XYZ Фильтр", "", "", "XYZ Фильтр", "", {}, "XYZ"},
        // a pack size after the comma is no article: the name stays whole
        {"Колодки тормозные, 4 шт", "", "", "Колодки тормозные, 4 шт", "", {}, ""},
        {"Жидкость тормозная DOT-4, 0,5 л", "", "", "Жидкость тормозная DOT-4, 0,5 л", "", {}, ""},
        {"Масло моторное 5W-40, 1 л", "", "", "Масло моторное 5W-40, 1 л", "", {}, ""},
        {"Смазка литиевая Литол-24, 0,1 кг", "", "", "Смазка литиевая Литол-24, 0,1 кг", "", {}, ""},
        {"Фильтр, 2 шт. в упаковке", "", "", "Фильтр, 2 шт. в упаковке", "", {}, ""},
        {"Антифриз, 5л канистра", "", "", "Антифриз, 5л канистра", "", {}, ""},
        {"Провод 1,5 мм, 10 м", "", "", "Провод 1,5 мм, 10 м", "", {}, ""},
        // a technical figure after a comma is no article, whatever its unit
        {"Лампа H4, 12V 60/55W, P43t", "", "", "Лампа H4, 12V 60/55W, P43t", "", {}, ""},
        {"Аккумулятор 6СТ-60, 60 Ач, 12 В", "", "", "Аккумулятор 6СТ-60, 60 Ач, 12 В", "", {}, ""},
        {"Фара противотуманная, 12V 55W, левая", "", "", "Фара противотуманная, 12V 55W, левая", "", {}, ""},
        {"Лампа, 12V 21/5W двухнитевая", "", "", "Лампа, 12V 21/5W двухнитевая", "", {}, ""},
        {"Насос, 1500rpm погружной", "", "", "Насос, 1500rpm погружной", "", {}, ""},
        {"Аккумулятор, 10000 мАч внешний", "", "", "Аккумулятор, 10000 мАч внешний", "", {}, ""},
        {"Стяжка, 2024 года выпуска", "", "", "Стяжка, 2024 года выпуска", "", {}, ""},
        {"XYZ, AB123, 12V Лампа", "", "", "XYZ, AB123, 12V Лампа", "", {}, ""},
        // an article the name marks, its spaces dropped, and the name without it
        {"Колодки тормозные передние (арт. 0 986 452 041)", "", "", "Колодки тормозные передние", "0986452041", {}, ""},
        {"Свеча зажигания арт. BKR6E", "", "", "Свеча зажигания", "BKR6E", {}, ""},
        {"Свеча АРТ.BKR6E NGK", "", "", "Свеча NGK", "BKR6E", {}, ""},
        {"Масло моторное артикул: 5W40-4L, 4 л", "", "", "Масло моторное, 4 л", "5W40-4L", {}, ""},
        {"Колодки (BOSCH, арт. 0986452041)", "", "", "Колодки (BOSCH)", "0986452041", {}, ""},
        {"Колодки арт. 0 986 452 041 передние", "", "", "Колодки передние", "0986452041", {}, ""},
        {"Стартер арт. 0001107", "", "", "Стартер", "0001107", {}, ""},
        {"Стартер 12 В", "", "", "Стартер 12 В", "", {}, ""},
        {"Фильтр (арт. W 712/75)", "W712/75", "", "Фильтр", "W712/75", {}, ""},
        {"Фильтр (арт. W 712/75)", "OC90", "", "Фильтр", "OC90", {"W712/75"}, ""},
        {"Свеча\nарт. BKR6E", "", "", "Свеча", "BKR6E", {}, ""},
        // a name wrapped after a hyphen is one word again; one wrapped at a space keeps the space
        {"Фильтр масляный MANN-\nFILTER W 712/75", "", "", "Фильтр масляный MANN-FILTER W 712/75", "", {}, ""},
        {"Комплект ремня ГРМ\nCT1028K2", "", "", "Комплект ремня ГРМ CT1028K2", "", {}, ""},
        {"Фильтр -\nмасляный", "", "", "Фильтр - масляный", "", {}, ""},
        // numeric articles stay articles, and a decimal comma inside the brand does not end it
        {"BOSCH, 0986452041 Колодки", "", "", "Колодки", "0986452041", {}, "BOSCH"},
        {"Ключ 1,5, AB12 Г-образный", "", "", "Г-образный", "AB12", {}, "Ключ 1,5"},
        {"XYZ, AB1, Фильтр масляный", "", "", "XYZ, AB1, Фильтр масляный", "", {}, ""},
        {"XYZ, AB1", "", "", "XYZ, AB1", "", {}, ""},
        {QString(41, u'Б') + ", AB1 Фильтр", "", "", QString(41, u'Б') + ", AB1 Фильтр", "", {}, ""},
        {"AB123", "AB123", "", "AB123", "AB123", {}, ""},
        {"AB123\nAB123", "AB123", "", "AB123\nAB123", "AB123", {}, ""},
        {"@!!", "", "", "@!!", "", {}, ""},
        {"--\nФильтр", "", "", "Фильтр", "", {}, ""},
        {"Фильтр [под заказ]", "", "", "Фильтр", "", {}, "под заказ"},
        {"Фильтр [под заказ]", "", "XYZ", "Фильтр", "", {}, "XYZ"},
        {"Фильтр [" + QString(31, u'x') + "]", "", "", "Фильтр [" + QString(31, u'x') + "]", "", {}, ""},
        {"XYZ, AB1 Фильтр", "CD2", "", "XYZ, AB1 Фильтр", "CD2", {}, ""},
        {"  ", "", "", "", "", {}, ""},
        // white space the engine's own \s misses: a no-break space after the comma and before the name
        {"XYZ,\u00a0AB123\u00a0Фильтр", "", "", "Фильтр", "AB123", {}, "XYZ"},
        // #\S+ stops at a no-break space
        {"Фильтр #акция\u00a0масляный", "", "", "Фильтр масляный", "", {}, ""},
        // an article needs a digit of any script
        {"XYZ, AB\u0661 Фильтр", "", "", "Фильтр", "AB\u0661", {}, "XYZ"},
        // lines of the name cell that say what they hold
        {"Фильтр масляный\nАрт.: KN 123/4\nПроизв.: MANN-FILTER", "", "", "Фильтр масляный", "KN 123/4", {}, "MANN-FILTER"},
        {"Артикул: 0 986 452 041\nКолодки тормозные\nПроизводитель: BOSCH", "", "", "Колодки тормозные", "0 986 452 041", {},
         "BOSCH"},
        {"Свеча зажигания\nКод: 12345\nБренд: NGK", "", "", "Свеча зажигания", "12345", {}, "NGK"},
        {"Фильтр воздушный\nКод: 100234\nАРТ: C 30 005", "", "", "Фильтр воздушный", "C 30 005", {"100234"}, ""},
        {"Фильтр масляный\nАрт.: W 712/75", "W712/75", "MANN", "Фильтр масляный", "W712/75", {}, "MANN"},
        {"Фильтр масляный\nАрт.: OC 90", "W712/75", "", "Фильтр масляный", "W712/75", {"OC 90"}, ""},
        // a label inside a line, or a code of another kind, is no such line
        {"Фильтр\nКод ТН ВЭД: 8421230000", "", "", "Фильтр Код ТН ВЭД: 8421230000", "", {}, ""},
        // the spreadsheet's text marker is not part of a value
        {"Датчик кислородный", "'0451103316", "'BOSCH", "Датчик кислородный", "0451103316", {}, "BOSCH"},
        {"'Датчик кислородный", "", "", "Датчик кислородный", "", {}, ""},
        {"Датчик кислородный\nАрт.: '0258006028", "", "", "Датчик кислородный", "0258006028", {}, ""},
        {"'Sport' коврики", "", "", "'Sport' коврики", "", {}, ""},
        // a brand wrapped in its cell is one line: after its hyphen glued, else a space between
        {"Генератор 14V 90A", "CA1892IR", "HC-\nCARGO", "Генератор 14V 90A", "CA1892IR", {}, "HC-CARGO"},
        {"Масло моторное", "", "LIQUI\nMOLY", "Масло моторное", "", {}, "LIQUI MOLY"},
        // a long run after the comma is read whole, and holds no article
        {"Фильтр, " + QStringLiteral("1,").repeated(3000), "", "", "Фильтр, " + QStringLiteral("1,").repeated(2999) + "1", "",
         {}, ""},
        {"Фильтр, " + QStringLiteral("1,").repeated(3000) + "1 масляный", "", "", "масляный",
         QStringLiteral("1,").repeated(3000) + "1", {}, "Фильтр"},
    };
    for (const Case& c : cases) {
        const NameParts p = split_name(c.name_cell, c.article_cell, c.brand_cell);
        const std::string what = c.name_cell.toStdString();
        EXPECT_EQ(p.name, c.name) << what;
        EXPECT_EQ(p.article, c.article) << what;
        EXPECT_EQ(p.alt_articles, c.alts) << what;
        EXPECT_EQ(p.brand, c.brand) << what;
    }
}

namespace {

struct NamedLine {
    QString name, article, brand;
    QStringList alts{};
};

// The lines of a bill whose table has a name, a quantity, a price and a sum, and `code` beside the
// name when given: the names as the table reads them.
std::vector<NamedLine> names_read(const QStringList& names, bool code = false, const QStringList& codes = {}) {
    DocContent content;
    Table t{code ? Row({"Код", "Наименование", "Кол-во", "Цена", "Сумма"}) : Row({"Наименование", "Кол-во", "Цена", "Сумма"})};
    int i = 0;
    for (const QString& n : names) {
        Row r{n, QStringLiteral("2"), QStringLiteral("100"), QStringLiteral("200")};
        if (code) r.insert(r.begin(), i < codes.size() ? codes[i++] : QStringLiteral("00-%1").arg(++i, 6, 10, QLatin1Char('0')));
        t.push_back(r);
    }
    content.tables = {t};
    content.text = QStringLiteral("Поставщик: ООО «Альфа»\nСчёт № 7 от 1.2.2024\n");
    std::vector<NamedLine> out;
    for (const ParsedLine& l : parse_content(content, QStringLiteral("/in/bill.xlsx")).lines)
        out.push_back({l.name, l.article, l.brand, l.alt_articles});
    return out;
}

}  // namespace

// Where a table's names write their articles is the table's own: once most names show one at the
// same place, every name is read there, in the shapes the others make plain (four digits, digits in
// groups, a few capitals before the digits, a brand before the article).
TEST(SplitName, ATablesNamesWriteTheirArticlesAlike) {
    struct Case {
        const char* what;
        QStringList names;
        std::vector<NamedLine> want;
        bool code = false;
        QStringList codes{};
    };
    const Case cases[] = {
        {"at the end, bare",
         {"Втулка стабилизатора 7531", "Натяжитель ремня VKM 36012", "Прокладка поддона 028.160"},
         {{"Втулка стабилизатора", "7531", ""}, {"Натяжитель ремня", "VKM 36012", ""}, {"Прокладка поддона", "028.160", ""}}},
        {"at the end, after the brand",
         {"Втулка стабилизатора SWAG 7531", "Натяжитель ремня INA 531 0877 10", "Фильтр салона Denso DCF143K"},
         {{"Втулка стабилизатора", "7531", "SWAG"}, {"Натяжитель ремня", "531 0877 10", "INA"}, {"Фильтр салона", "DCF143K", "Denso"}}},
        {"a brand of several words is in one alphabet: the capitals of the name before it stay the name's",
         {"Комплект цепи привода ГРМ FEBI BILSTEIN 30639", "Натяжитель ремня ГРМ INA 531 0877 10", "Смазка литиевая ЛУКОЙЛ 1400046"},
         {{"Комплект цепи привода ГРМ", "30639", "FEBI BILSTEIN"}, {"Натяжитель ремня ГРМ", "531 0877 10", "INA"},
          {"Смазка литиевая", "1400046", "ЛУКОЙЛ"}}},
        {"at the end, one in brackets read without them",
         {"Втулка стабилизатора 7531", "Натяжитель ремня VKM 36012", "Датчик ABS передний (24.0711-5301.3)"},
         {{"Втулка стабилизатора", "7531", ""}, {"Натяжитель ремня", "VKM 36012", ""}, {"Датчик ABS передний", "24.0711-5301.3", ""}}},
        {"a date at the end names a document, not goods",
         {"Втулка стабилизатора 7531", "Натяжитель ремня VKM 36012", "Зачёт аванса по платёжному поручению № 218 от 24.01.2026"},
         {{"Втулка стабилизатора", "7531", ""}, {"Натяжитель ремня", "VKM 36012", ""},
          {"Зачёт аванса по платёжному поручению № 218 от 24.01.2026", "", ""}}},
        {"in brackets, four digits among them",
         {"Хомут ремонтный (4412)", "Манжета вала (BH 4598)"},
         {{"Хомут ремонтный", "4412", ""}, {"Манжета вала", "BH 4598", ""}}},
        {"at the start, after a brand and a comma",
         {"ZEKKERT, 4460 Втулка рессоры", "ZEKKERT, GS 2311 Пружина подвески", "ZEKKERT, 83-1180 Колодки барабанные"},
         {{"Втулка рессоры", "4460", "ZEKKERT"}, {"Пружина подвески", "GS 2311", "ZEKKERT"}, {"Колодки барабанные", "83-1180", "ZEKKERT"}}},
        {"a comma closes the brand: the capitals after it begin the article",
         {"NORMA, TORRO 16-27/9 Хомут червячный", "SWAG, 7531 Втулка стабилизатора", "MAHLE, LX 1780/3 Фильтр воздушный"},
         {{"Хомут червячный", "TORRO 16-27/9", "NORMA"}, {"Втулка стабилизатора", "7531", "SWAG"}, {"Фильтр воздушный", "LX 1780/3", "MAHLE"}}},
        {"the article's mark goes with it",
         {"Наконечник тяги левый, арт. VO-ES-2549", "Опора двигателя, арт. 80001376", "Шланг тормозной, арт. PHB-512"},
         {{"Наконечник тяги левый", "VO-ES-2549", "", {"00-000001"}}, {"Опора двигателя", "80001376", "", {"00-000002"}},
          {"Шланг тормозной", "PHB-512", "", {"00-000003"}}},
         true},
        {"the code column's article written whole at the name's end, a brand before it, is the article",
         {"Хомут червячный 16-27 мм NORMA TORRO 16-27/9", "Втулка стабилизатора SWAG 7531", "Фильтр воздушный MAHLE LX 1780/3"},
         {{"Хомут червячный 16-27 мм", "TORRO 16-27/9", "NORMA"}, {"Втулка стабилизатора", "7531", "SWAG", {"00-000002", "SWAG 7531"}},
          {"Фильтр воздушный", "LX 1780/3", "MAHLE"}},
         true,
         {"TORRO 16-27/9", "00-000002", "LX 1780/3"}},
        {"the code column's article written whole at the name's start, a brand before it, is the article",
         {"NORMA TORRO 16-27/9 Хомут червячный 16-27 мм", "SWAG 7531 Втулка стабилизатора", "SKF VKPC 88618 Насос водяной"},
         {{"Хомут червячный 16-27 мм", "TORRO 16-27/9", "NORMA"}, {"Втулка стабилизатора", "7531", "SWAG", {"00-000002"}},
          {"Насос водяной", "VKPC 88618", "SKF"}},
         true,
         {"TORRO 16-27/9", "00-000002", "VKPC 88618"}},
        {"the code column gives way, and is kept",
         {"Втулка стабилизатора 7531", "Подушка двигателя 80004567"},
         {{"Втулка стабилизатора", "7531", "", {"00-000001"}}, {"Подушка двигателя", "80004567", "", {"00-000002"}}},
         true},
        {"the row numbers a narrow column left before the names",
         {"1 Втулка стабилизатора", "2 Подушка двигателя", "3 Ремень клиновой"},
         {{"Втулка стабилизатора", "", ""}, {"Подушка двигателя", "", ""}, {"Ремень клиновой", "", ""}}},
        {"sizes and types without articles stay in the names",
         {"Лампа H4 12V 60/55W", "Шина 185/65 R15 88T", "Гайка М12х1,5", "Аккумулятор 60 А·ч"},
         {{"Лампа H4 12V 60/55W", "", ""}, {"Шина 185/65 R15 88T", "", ""}, {"Гайка М12х1,5", "", ""}, {"Аккумулятор 60 А·ч", "", ""}}},
        {"a type at the end of a single name is no article", {"Лампа H7"}, {{"Лампа H7", "", ""}}},
        // a bare number at the end of one name among names without: nothing says it is no size
        {"one number at the end among names without stays",
         {"Масло моторное 5W-40, 4 л", "Ремень клиновой", "Втулка стабилизатора 75319"},
         {{"Масло моторное 5W-40, 4 л", "", ""}, {"Ремень клиновой", "", ""}, {"Втулка стабилизатора 75319", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<NamedLine> got = names_read(c.names, c.code, c.codes);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.want[i].name);
            EXPECT_EQ(got[i].article, c.want[i].article) << got[i].name.toStdString();
            EXPECT_EQ(got[i].brand, c.want[i].brand) << got[i].name.toStdString();
            if (c.code) {
                EXPECT_EQ(got[i].alts, c.want[i].alts);
            }
        }
    }
}

// A brand's last few capitals before an article of digits may begin the article («SKF VKPC 88618»):
// the rest of the table decides where it tells, and where nothing does the line names both readings.
TEST(SplitName, TheTableDecidesWhetherTheCapitalsBeforeTheDigitsAreTheBrandsOrTheArticles) {
    struct Want {
        QString article, brand;
        bool doubt;
    };
    struct Case {
        const char* what;
        QStringList names;
        std::vector<Want> want;
    };
    const Case cases[] = {
        {"nothing tells: both readings are named, other brands of two words are left alone",
         {"SKF VKPC 88618 Насос водяной", "FEBI BILSTEIN 37400 Антифриз", "MAHLE LX 1780/3 Фильтр воздушный"},
         {{"88618", "SKF VKPC", true}, {"37400", "FEBI BILSTEIN", false}, {"LX 1780/3", "MAHLE", false}}},
        {"at the end of the names too",
         {"Насос водяной SKF VKPC 88618", "Ремень поликлиновой GATES 6PK1153"},
         {{"88618", "SKF VKPC", true}, {"6PK1153", "GATES", false}}},
        {"the head is a brand alone in another line",
         {"SKF VKPC 88618 Насос водяной", "SKF 22205 Подшипник ступицы", "GATES 6PK1153 Ремень"},
         {{"VKPC 88618", "SKF", false}, {"22205", "SKF", false}, {"6PK1153", "GATES", false}}},
        {"the head before other capitals in another line",
         {"SKF VKPC 88618 Насос водяной", "SKF VKBA 3637 Подшипник ступицы", "GATES 6PK1153 Ремень"},
         {{"VKPC 88618", "SKF", false}, {"VKBA 3637", "SKF", false}, {"6PK1153", "GATES", false}}},
        {"the whole before an article of another shape in another line",
         {"HANS PRIES 112233 Фильтр масляный", "HANS PRIES HP4521 Датчик давления", "GATES 6PK1153 Ремень"},
         {{"112233", "HANS PRIES", false}, {"HP4521", "HANS PRIES", false}, {"6PK1153", "GATES", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocContent content;
        Table t{Row({"Наименование", "Кол-во", "Цена", "Сумма"})};
        for (const QString& n : c.names) t.push_back(Row{n, QStringLiteral("2"), QStringLiteral("100"), QStringLiteral("200")});
        content.tables = {t};
        content.text = QStringLiteral("Поставщик: ООО «Альфа»\nСчёт № 7 от 1.2.2024\n");
        const ParsedDoc doc = parse_content(content, QStringLiteral("/in/bill.xlsx"));
        ASSERT_EQ(doc.lines.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) {
            const ParsedLine& l = doc.lines[i];
            EXPECT_EQ(l.article, c.want[i].article) << l.raw_name.toStdString();
            EXPECT_EQ(l.brand, c.want[i].brand) << l.raw_name.toStdString();
            EXPECT_EQ(!l.doubts.isEmpty(), c.want[i].doubt) << l.raw_name.toStdString();
        }
        if (c.want[0].doubt) {
            ASSERT_FALSE(doc.lines[0].doubts.isEmpty());
            EXPECT_TRUE(doc.lines[0].doubts[0].contains(QStringLiteral("«VKPC 88618»")));
            EXPECT_TRUE(doc.lines[0].alt_articles.contains(QStringLiteral("VKPC 88618")));
        }
    }
}

// The services charged beside the goods write no article: they do not tell where the goods' names
// write theirs.
TEST(SplitName, ServicesDoNotTellWhereTheGoodsWriteTheirArticles) {
    DocContent content;
    content.tables = {{Row({"Наименование", "Кол-во", "Ед.", "Цена", "Сумма"}), Row({"Датчик давления масла М10х1 7.0150", "2", "шт", "100", "200"}),
                       Row({"Катушка зажигания 0221504470", "2", "шт", "100", "200"}),
                       Row({"Доставка до склада покупателя", "1", "усл", "500", "500"}),
                       Row({"Упаковка в обрешётку", "1", "усл", "300", "300"})}};
    content.text = QStringLiteral("Поставщик: ООО «Альфа»\nСчёт № 7 от 1.2.2024\n");
    const ParsedDoc doc = parse_content(content, QStringLiteral("/in/bill.xlsx"));
    ASSERT_EQ(doc.lines.size(), 4u);
    EXPECT_EQ(doc.lines[0].article, QStringLiteral("7.0150"));
    EXPECT_EQ(doc.lines[0].name, QStringLiteral("Датчик давления масла М10х1"));
    EXPECT_EQ(doc.lines[1].article, QStringLiteral("0221504470"));
    EXPECT_EQ(doc.lines[2].name, QStringLiteral("Доставка до склада покупателя"));
}

// Rows without a price among priced goods (parts the table does not mark as a kit's) write no
// article: the goods' names, wrapped in their cells, are read where they write theirs.
TEST(SplitName, RowsWithoutAPriceDoNotTellWhereTheGoodsWriteTheirArticles) {
    DocContent content;
    content.tables = {{Row({"Наименование", "Кол-во", "Цена", "Сумма"}), Row({"VAICO 0014870 Клапан вентиляции\nкартера", "1", "1851", "1851"}),
                       Row({"Прокладка клапана", "1", "", ""}), Row({"NOKIAN T430916 Шина\nлетняя", "4", "7643,90", "30575,60"}),
                       Row({"Вентиль шины", "4", "", ""}), Row({"GATES 6PK1153 Ремень\nполиклиновой", "1", "1257,90", "1257,90"}),
                       Row({"Ролик обводной", "1", "", ""})}};
    content.text = QStringLiteral("Поставщик: ООО «Альфа»\nСчёт № 7 от 1.2.2024\n");
    const ParsedDoc doc = parse_content(content, QStringLiteral("/in/bill.xlsx"));
    ASSERT_EQ(doc.lines.size(), 6u);
    const char* const want[][3] = {{"Клапан вентиляции картера", "0014870", "VAICO"}, {"Прокладка клапана", "", ""},
                                   {"Шина летняя", "T430916", "NOKIAN"},           {"Вентиль шины", "", ""},
                                   {"Ремень поликлиновой", "6PK1153", "GATES"},   {"Ролик обводной", "", ""}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(doc.lines[i].name, QString::fromUtf8(want[i][0]));
        EXPECT_EQ(doc.lines[i].article, QString::fromUtf8(want[i][1]));
        EXPECT_EQ(doc.lines[i].brand, QString::fromUtf8(want[i][2]));
    }
}

// The row numbers a narrow position column left before the names go beside an article column too.
TEST(SplitName, RowNumbersBeforeTheNamesGoBesideAnArticleColumn) {
    DocContent content;
    content.tables = {{Row({"Поз. Наименование", "Кат. номер", "Кол-во", "Цена", "Сумма"}),
                       Row({"1 Шланг тормозной передний", "PHB512", "3", "1454", "4362"}),
                       Row({"2 Масло трансмиссионное 75W-90, 1 л", "105787", "1", "1332", "1332"}),
                       Row({"3 Опора стойки амортизатора", "38471 01", "4", "2131,90", "8527,60"})}};
    content.text = QStringLiteral("Поставщик: ООО «Альфа»\nТоварный чек № 7 от 1.2.2024\n");
    const ParsedDoc doc = parse_content(content, QStringLiteral("/in/bill.pdf"));
    ASSERT_EQ(doc.lines.size(), 3u);
    EXPECT_EQ(doc.lines[0].name, QStringLiteral("Шланг тормозной передний"));
    EXPECT_EQ(doc.lines[1].name, QStringLiteral("Масло трансмиссионное 75W-90, 1 л"));
    EXPECT_EQ(doc.lines[2].article, QStringLiteral("38471 01"));
}

// A brand column gives the whole brand: the capitals the name writes after it begin the article,
// at the name's start or its end.
TEST(SplitName, ABrandColumnGivesTheWholeBrand) {
    const QStringList starts{"SKF VKPC 88618 Насос водяной", "MAHLE LX 1780/3 Фильтр воздушный", "BOSCH 0242236565 Свеча"};
    const QStringList ends{"Насос водяной SKF VKPC 88618", "Фильтр воздушный MAHLE LX 1780/3", "Свеча BOSCH 0242236565"};
    for (const QStringList& names : {starts, ends}) {
        SCOPED_TRACE(names[0].toStdString());
        DocContent content;
        Table t{Row({"Бренд", "Наименование", "Кол-во", "Цена", "Сумма"})};
        const QStringList brands{"SKF", "MAHLE", "BOSCH"};
        for (int i = 0; i < 3; ++i) t.push_back(Row{brands[i], names[i], QStringLiteral("2"), QStringLiteral("100"), QStringLiteral("200")});
        content.tables = {t};
        content.text = QStringLiteral("Поставщик: ООО «Альфа»\nСчёт № 7 от 1.2.2024\n");
        const ParsedDoc doc = parse_content(content, QStringLiteral("/in/bill.xlsx"));
        ASSERT_EQ(doc.lines.size(), 3u);
        const char* const want[][2] = {{"Насос водяной", "VKPC 88618"}, {"Фильтр воздушный", "LX 1780/3"}, {"Свеча", "0242236565"}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(doc.lines[size_t(i)].name, QString::fromUtf8(want[i][0]));
            EXPECT_EQ(doc.lines[size_t(i)].article, QString::fromUtf8(want[i][1]));
            EXPECT_EQ(doc.lines[size_t(i)].brand, brands[i]);
            EXPECT_TRUE(doc.lines[size_t(i)].doubts.isEmpty());
        }
    }
}
