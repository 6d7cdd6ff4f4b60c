#include <gtest/gtest.h>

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
