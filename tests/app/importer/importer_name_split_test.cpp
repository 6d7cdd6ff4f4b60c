#include <gtest/gtest.h>

#include "app/importer/recognise/parse.h"
#include "app/importer/recognise/parse_internals.h"

using namespace malvek;

TEST(ArticleKey, IgnoresCaseSeparatorsAndLookAlikes) {
    EXPECT_EQ(article_search_key(QStringLiteral("АВ-123 к")), QStringLiteral("ab123k"));
    EXPECT_EQ(article_search_key(QStringLiteral("ab123k")), QStringLiteral("ab123k"));
    EXPECT_EQ(article_search_key(QStringLiteral("AB 12.3/K")), QStringLiteral("ab123k"));
    EXPECT_EQ(article_search_key(QStringLiteral("a_b\\c")), QStringLiteral("abc"));
    EXPECT_EQ(article_search_key(QStringLiteral("Ёж")), QStringLiteral("ёж"));
    EXPECT_EQ(article_search_key(QStringLiteral("ÀΣ-К")), QStringLiteral("àσk"));  // only the twelve look-alikes are mapped
    // any white space goes, the no-break space and U+001E included
    EXPECT_EQ(article_search_key(QStringLiteral("AB\u00a0123\u001eK")), QStringLiteral("ab123k"));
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
        // a tab typed between the article and the name parts them; between words it is a space
        {"AB-123\tФильтр масляный", "", "", "Фильтр масляный", "AB-123", {}, ""},
        {"Фильтр\tмасляный", "", "", "Фильтр масляный", "", {}, ""},
        // so does a gap of spaces between an article and a name; a count, a figure or words stay the name
        {"334841  Амортизатор передний", "", "", "Амортизатор передний", "334841", {}, ""},
        {"1 987 432 097  Фильтр салона", "", "", "Фильтр салона", "1 987 432 097", {}, ""},
        {"2  Фильтр масляный", "", "", "2 Фильтр масляный", "", {}, ""},
        {"12V  Лампа галогенная", "", "", "12V Лампа галогенная", "", {}, ""},
        {"Масло  моторное 5W-40", "", "", "Масло моторное 5W-40", "", {}, ""},
        {"AB123  масляный", "", "", "AB123 масляный", "", {}, ""},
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
        // a mark the cell wrapped away from its article
        {"Опора двигателя правая, арт.\n80001376", "", "", "Опора двигателя правая", "80001376", {}, ""},
        {"Опора двигателя правая, арт.\n80001376", "80001376", "", "Опора двигателя правая", "80001376", {}, ""},
        {"Фильтр\nАртикул:\nKN 123/4", "", "", "Фильтр", "KN 123/4", {}, ""},
        // a name wrapped after a hyphen is one word again; one wrapped at a space keeps the space
        {"Фильтр масляный MANN-\nFILTER W 712/75", "", "", "Фильтр масляный MANN-FILTER W 712/75", "", {}, ""},
        {"Комплект ремня ГРМ\nCT1028K2", "", "", "Комплект ремня ГРМ CT1028K2", "", {}, ""},
        {"Фильтр -\nмасляный", "", "", "Фильтр - масляный", "", {}, ""},
        // numeric articles stay articles, and a decimal comma inside the brand does not end it
        {"BOSCH, 0986452041 Колодки", "", "", "Колодки", "0986452041", {}, "BOSCH"},
        // a name that begins with a unit's word is no count of it
        {"FEBI BILSTEIN, 30639 Комплект цепи", "", "", "Комплект цепи", "30639", {}, "FEBI BILSTEIN"},
        {"Хомуты, 10000 шт в упаковке", "", "", "Хомуты, 10000 шт в упаковке", "", {}, ""},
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

struct RowCells {
    QString name, code{}, brand{}, article{};
};

// The line of a one-row bill whose table has the given cells' columns beside the name.
ParsedLine read_row(const RowCells& c) {
    Row head, row;
    const auto column = [&](const char* title, const QString& value) {
        head.push_back(QString::fromUtf8(title));
        row.push_back(value);
    };
    if (!c.article.isEmpty()) column("Артикул", c.article);
    if (!c.code.isEmpty()) column("Код", c.code);
    if (!c.brand.isEmpty()) column("Бренд", c.brand);
    column("Наименование", c.name);
    column("Кол-во", QStringLiteral("2"));
    column("Цена", QStringLiteral("100"));
    column("Сумма", QStringLiteral("200"));
    DocContent content;
    content.tables = {{head, row}};
    content.text = QStringLiteral("Поставщик: ООО «Альфа»\nСчёт № 7 от 1.2.2024\n");
    const ParsedDoc doc = parse_content(content, QStringLiteral("/in/bill.xlsx"));
    return doc.lines.empty() ? ParsedLine{} : doc.lines.front();
}

}  // namespace

// A goods row's name keeps the brand and the article it writes, wherever they stand, unless a
// column, a label or a comma after a brand says which words they are; the code column is the
// article where the row has none. Nothing is guessed, so nothing is doubted.
TEST(SplitName, ARowsNameKeepsWhatNoColumnLabelOrCommaTakesOut) {
    struct Case {
        RowCells cells;
        QString name, article;
        QStringList alts;
        QString brand;
    };
    const Case cases[] = {
        // kept whole: a brand and an article after the name, before it, in brackets
        {{"Свеча зажигания NGK BKR6E"}, "Свеча зажигания NGK BKR6E", "", {}, ""},
        {{"Масло моторное Shell Helix HX8 5W-40"}, "Масло моторное Shell Helix HX8 5W-40", "", {}, ""},
        {{"Натяжитель ремня INA 531 0877 10"}, "Натяжитель ремня INA 531 0877 10", "", {}, ""},
        {{"SKF VKPC 88618 Насос водяной"}, "SKF VKPC 88618 Насос водяной", "", {}, ""},
        {{"GATES 3225-00080 Шланг топливный"}, "GATES 3225-00080 Шланг топливный", "", {}, ""},
        {{"Датчик ABS передний (24.0711-5301.3)"}, "Датчик ABS передний (24.0711-5301.3)", "", {}, ""},
        {{"Болт М8х20 (ГОСТ 7798-70)"}, "Болт М8х20 (ГОСТ 7798-70)", "", {}, ""},
        // a brand written as brands are, a comma, then a run that looks like an article
        {{"ZEKKERT, 83-1180 Колодки барабанные"}, "Колодки барабанные", "83-1180", {}, "ZEKKERT"},
        {{"ZEKKERT, 4460 Втулка рессоры"}, "ZEKKERT, 4460 Втулка рессоры", "", {}, ""},
        // a label
        {{"Наконечник тяги левый, арт. VO-ES-2549"}, "Наконечник тяги левый", "VO-ES-2549", {}, ""},
        // the code column: the article, its copy left out of the name, a labelled one beside it;
        // the comma rule is not tried once the row has an article
        {{"Свеча зажигания NGK BKR6E", "ЦБ-000457"}, "Свеча зажигания NGK BKR6E", "ЦБ-000457", {}, ""},
        {{"Фильтр масляный W712/75 MANN-FILTER", "W712/75"}, "Фильтр масляный MANN-FILTER", "W712/75", {}, ""},
        {{"Наконечник тяги левый, арт. VO-ES-2549", "00-000001"}, "Наконечник тяги левый", "00-000001", {"VO-ES-2549"}, ""},
        {{"BOSCH, 0221504470 Катушка зажигания", "00-09927763"}, "BOSCH, 0221504470 Катушка зажигания", "00-09927763", {}, ""},
        // beside an article column the code is a further article
        {{"Колодки тормозные", "00-1550", "", "GDB1550"}, "Колодки тормозные", "GDB1550", {"00-1550"}, ""},
        // the brand column: the brand at the name's start goes, the rest stays
        {{"Насос водяной SKF VKPC 88618", "", "SKF"}, "Насос водяной SKF VKPC 88618", "", {}, "SKF"},
        {{"TRW Колодки тормозные", "", "TRW"}, "Колодки тормозные", "", {}, "TRW"},
        {{"Trw, GDB1550 Колодки тормозные", "", "TRW"}, "Колодки тормозные", "GDB1550", {}, "TRW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells.name.toStdString() + " / " + c.cells.code.toStdString());
        const ParsedLine l = read_row(c.cells);
        EXPECT_EQ(l.name, c.name);
        EXPECT_EQ(l.article, c.article);
        EXPECT_EQ(l.alt_articles, c.alts);
        EXPECT_EQ(l.brand, c.brand);
        EXPECT_TRUE(l.doubts.isEmpty()) << l.doubts.join(u';').toStdString();
    }
}

// A grade many makers' goods share is never an article, after a comma or behind a label.
TEST(SplitName, AGradeIsNeverAnArticle) {
    const QString cells[] = {
        "SHELL, 5W-40 Helix HX8 масло моторное", "MOBIL, 0W20 Super 3000",     "TOTAL, 75W-90 Transmission масло",
        "LIQUI MOLY, SAE-10W-40 Super Leichtlauf", "FELIX, G12+ Антифриз красный", "ATE, DOT-4 Жидкость тормозная",
        "ТНК, GL-5 Масло трансмиссионное",          "ЗАВОД, ГОСТ-7798-70 Болт М8",  "Масло моторное, арт. 5W-40",
    };
    for (const QString& cell : cells) {
        SCOPED_TRACE(cell.toStdString());
        const NameParts p = split_name(cell, {}, {}, false);
        EXPECT_EQ(p.article, QString());
        EXPECT_TRUE(p.alt_articles.isEmpty());
        EXPECT_EQ(p.name, cell);
    }
    // a maker's article that holds a grade's figures is still one
    EXPECT_EQ(split_name(QStringLiteral("MOTUL, 105787 Масло 75W-90")).article, QStringLiteral("105787"));
    EXPECT_EQ(split_name(QStringLiteral("Масло моторное, арт. 5W40-4L")).article, QStringLiteral("5W40-4L"));
}

// The row numbers a narrow column left before the names are taken off.
TEST(SplitName, RowNumbersBeforeTheNamesAreTakenOff) {
    DocContent content;
    content.tables = {{Row({"Наименование", "Кол-во", "Цена", "Сумма"}), Row({"1 Втулка стабилизатора", "2", "100", "200"}),
                       Row({"2 Подушка двигателя", "2", "100", "200"}), Row({"3 Ремень клиновой", "2", "100", "200"})}};
    content.text = QStringLiteral("Поставщик: ООО «Альфа»\nСчёт № 7 от 1.2.2024\n");
    const ParsedDoc doc = parse_content(content, QStringLiteral("/in/bill.xlsx"));
    ASSERT_EQ(doc.lines.size(), 3u);
    EXPECT_EQ(doc.lines[0].name, QStringLiteral("Втулка стабилизатора"));
    EXPECT_EQ(doc.lines[2].name, QStringLiteral("Ремень клиновой"));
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
