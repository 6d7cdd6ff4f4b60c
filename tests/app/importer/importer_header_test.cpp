#include <gtest/gtest.h>

#include "app/importer/recognise/parse.h"
#include "app/importer/recognise/parse_internals.h"
#include "app/importer/recognise/vocabulary.h"
#include "support/supplier_forms.h"

using namespace malvek;

namespace {

std::optional<Role> role(const char* header) { return column_role(header_words(QString::fromUtf8(header))); }

QString roles_text(const Roles& roles) {
    QStringList parts;
    for (const auto& [c, r] : roles) parts << QStringLiteral("%1:%2").arg(c).arg(role_name(r));
    return parts.join(u' ');
}

using forms::row;

}  // namespace

TEST(HeaderText, LowersJoinsHyphenatedWordsAndSqueezesWhiteSpace) {
    EXPECT_EQ(header_words(QStringLiteral("  Коли-\nчество  ")), QStringLiteral("количество"));
    EXPECT_EQ(header_words(QStringLiteral("Учёт\t\nЁлки")), QStringLiteral("учет елки"));
    // The no-break space and U+001F are white space here, though the engine's own \s misses them.
    EXPECT_EQ(header_words(QStringLiteral("Коли-\u00a0\nчество")), QStringLiteral("количество"));
    EXPECT_EQ(header_words(QStringLiteral("Цена\u00a0\u001fза шт")), QStringLiteral("цена за шт"));
}

TEST(ColumnRole, HeaderTextsOfTheForms) {
    struct Case {
        const char* header;
        std::optional<Role> role;
    };
    const Case cases[] = {
        {"Кол-во", Role::qty}, {"Кол.", Role::qty}, {"Колво", Role::qty}, {"Количество (объем)", Role::qty},
        {"Коли-\nчество", Role::qty},
        {"Цена (тариф) за единицу измерения", Role::price}, {"Цена без НДС", Role::price},
        {"Цена с НДС, руб.", Role::price_gross},
        {"Стоимость товаров (работ, услуг), имущественных прав без налога - всего", Role::sum_net},
        {"Стоимость товаров (работ, услуг), имущественных прав с налогом - всего", Role::sum_gross},
        {"Сумма", Role::sum}, {"Всего", Role::sum}, {"Стоимость", Role::sum},
        {"Всего с НДС", Role::sum_gross}, {"Сумма с НДС", Role::sum_gross}, {"Сумма без НДС", Role::sum_net},
        {"Сумма без учета НДС, руб. коп.", Role::sum_net}, {"Сумма без учёта НДС", Role::sum_net},
        {"Сумма с учетом НДС, руб. коп.", Role::sum_gross},
        {"Сумма налога, предъявляемая покупателю", Role::vat_sum}, {"Сумма НДС", Role::vat_sum},
        {"НДС", Role::vat_sum}, {"НДС, %", Role::vat_sum}, {"в т.ч. НДС", Role::vat_sum}, {"В том числе НДС", Role::vat_sum},
        {"Сумма, в т.ч. НДС", Role::sum}, {"Цена в т.ч. НДС", Role::price},
        {"Налоговая ставка", Role::vat_rate}, {"Ставка НДС", Role::vat_rate},
        {"В том числе сумма акциза", std::nullopt}, {"Страна происхождения товара", std::nullopt},
        {"Код вида товара", std::nullopt}, {"Регистрационный номер декларации на товары", std::nullopt},
        {"Количественная единица измерения товара, используемая в целях осуществления прослеживаемости", std::nullopt},
        {"Код товара/ работ, услуг", Role::code}, {"Код", Role::code}, {"Код номенклатуры", Role::code},
        {"Единица измерения код", std::nullopt}, {"Ед. изм. код", Role::code}, {"Код по ОКЕИ", std::nullopt},
        {"Единица измерения", Role::unit}, {"условное обозначение (национальное)", Role::unit},
        {"Ед.", Role::unit}, {"Ед. изм.", Role::unit},
        {"Артикул", Role::article}, {"Каталожный номер", Role::article}, {"Кат. номер", Role::article},
        {"Part No", Role::article}, {"Наименование, артикул", Role::article},
        {"Производитель", Role::brand}, {"Бренд", Role::brand},
        {"Наименование товара (описание выполненных работ, оказанных услуг), имущественного права", Role::name},
        {"Товар", Role::name}, {"Номенклатура", Role::name}, {"Описание", Role::name}, {"Название", Role::name},
        {"краткое наименование", Role::name},
        {"№", Role::num}, {"№ п/п", Role::num}, {"N", Role::num}, {"No", Role::num}, {"№п/п", Role::num},
        {"№ п.п.", Role::num}, {"№ / No.", Role::num}, {"Кол-во / Qty", Role::qty}, {"Срок / Lead time", std::nullopt},
        {"№ заказа", std::nullopt}, {"Итого", std::nullopt}, {"", std::nullopt},
        // the packing count of a ТОРГ-12, whatever it is called around it
        {"Количество в одном месте", std::nullopt}, {"в одном месте", std::nullopt},
        {"Количество мест, штук", std::nullopt}, {"мест, штук", std::nullopt},
        // the shapes of suppliers' own bills and price lists
        {"Кат. №", Role::article}, {"Каталожный номер", Role::article}, {"Номер", Role::article},
        {"Номер детали", Role::article}, {"Код производителя", Role::article}, {"Арт.", Role::article},
        {"Арт", Role::article}, {"Арт./Кат. №", Role::article},
        {"Произв.", Role::brand}, {"Производитель", Role::brand}, {"Бренд", Role::brand}, {"Марка", Role::brand},
        {"Цена, руб.", Role::price}, {"Цена за ед.", Role::price}, {"Стоимость единицы", Role::price},
        {"Стоимость, руб.", Role::sum},
        {"Кол.", Role::qty}, {"Кол-во", Role::qty}, {"К-во", Role::qty}, {"Кол., шт", Role::qty},
        {"Номер по порядку", std::nullopt}, {"Стартер", std::nullopt}, {"Колесо", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(role(c.header), c.role) << c.header;
}

TEST(Num, ReadsExactNumbersOrNothing) {
    struct Case {
        QString text;
        const char* value;  // nullptr: no number
    };
    const Case cases[] = {
        {QStringLiteral("1 234,50"), "1234.50"}, {QStringLiteral("1\u00a0234,50"), "1234.50"},
        {QStringLiteral("12 шт"), "12"}, {QStringLiteral("20%"), "20"}, {QStringLiteral("- 5"), "-5"},
        {QStringLiteral("1 234,50 руб."), nullptr}, {QStringLiteral("1.234,56"), nullptr},
        {QStringLiteral("1.234.567"), nullptr}, {QStringLiteral("5-"), nullptr}, {QStringLiteral("1-2"), nullptr},
        {QStringLiteral("-"), nullptr}, {QStringLiteral("."), nullptr}, {QString(), nullptr},
        {QStringLiteral("-."), nullptr}, {QStringLiteral("--5"), nullptr},
        {QStringLiteral("0"), "0"}, {QStringLiteral(".5"), "0.5"}, {QStringLiteral("12."), "12"},
        {QStringLiteral("−5"), "5"},  // a typographic minus is no sign
        // digits of other scripts are digits (the engine's plain \d would drop them)
        {QStringLiteral("\u0661\u0662,5"), "12.5"},
    };
    for (const Case& c : cases) {
        const auto v = read_number(c.text);
        if (!c.value) {
            EXPECT_FALSE(v.has_value()) << c.text.toStdString();
        } else {
            ASSERT_TRUE(v.has_value()) << c.text.toStdString();
            EXPECT_EQ(*v, *Decimal::parse(std::string_view(c.value))) << c.text.toStdString();
        }
    }
    EXPECT_EQ(read_number(QStringLiteral("1 234,50"))->to_string(), QStringLiteral("1234.50"));
}

TEST(ReadAmount, NumbersFollowedByAUnitOrTheRouble) {
    struct Case {
        QString text;
        const char* value;  // nullptr: no number
        const char* unit;
    };
    const Case cases[] = {
        {"2,5 л.", "2.5", "л"},          {"4 шт.", "4", "шт"},         {"1 компл.", "1", "компл"},
        {"1 015,00 руб.", "1015.00", ""}, {"1\u00a0015,00 руб", "1015.00", ""}, {"95 р.", "95", ""},
        {"180,00 ₽", "180.00", ""},        {"2 шт", "2", "шт"},          {"12", "12", ""},
        {"20%", "20", ""},                 {"шт", nullptr, ""},          {"по факту", nullptr, ""},
        {"1.234,56 руб.", nullptr, ""},    {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        QString unit;
        const auto v = read_amount(c.text, &unit);
        if (!c.value) {
            EXPECT_FALSE(v.has_value()) << c.text.toStdString();
        } else {
            ASSERT_TRUE(v.has_value()) << c.text.toStdString();
            EXPECT_EQ(v->to_string(), QString::fromUtf8(c.value)) << c.text.toStdString();
        }
        EXPECT_EQ(unit, QString::fromUtf8(c.unit)) << c.text.toStdString();
    }
}

TEST(RoleOfCell, WordsBrokenInsideNarrowCells) {
    struct Case {
        const char* cell;
        const char* text;  // the header text
        std::optional<Role> role;
    };
    const Case cases[] = {
        // broken at any letter, joined where the pieces make a word the rules know
        {"Количес\nтво (объем)", "количество (объем)", Role::qty},
        {"Стоимо\n сть", "стоимость", Role::sum},
        {"Коли-\nчество", "количество", Role::qty},
        {"Ко\nли\nчество", "количество", Role::qty},
        {"Наимено\nвание товара", "наименование товара", Role::name},
        {"наименов\nание", "наименование", Role::name},
        {"Це\nна", "цена", Role::price},
        {"Количеств\nо (масса\nнетто)", "количеств о (масса нетто)", Role::qty},
        {"Единица\nизмере\nния", "единица измерения", Role::unit},
        {"Сумма без\nучета НДС,\nруб. коп.", "сумма без учета ндс, руб. коп.", Role::sum_net},
        // two words of their own stay two: «Сумма» above «НДС» is the VAT amount
        {"Сумма\nНДС", "сумма ндс", Role::vat_sum},
        {"Код\nтовара", "код товара", Role::code},
        {"Номер\nстроки", "номер строки", std::nullopt},
        // a ТОРГ-12's packing count stays one, not «одномместе»
        {"в одном\nместе", "в одном месте", std::nullopt},
        {"Количество в одном\nместе", "количество в одном месте", std::nullopt},
        {"Ед.\nизм.", "ед. изм.", Role::unit},
        {"К-\nво", "кво", Role::qty},
        // a break before a word's last letters, where the piece above is already a stem the rules know
        {"Стоимост\nь", "стоимость", Role::sum},
        {"Стоимост\nь единицы", "стоимость единицы", Role::price},
        {"Сумма налог\nа, предъявляемая покупателю", "сумма налога, предъявляемая покупателю", Role::vat_sum},
        {"Стоимость с налого\nм - всего", "стоимость с налогом - всего", Role::sum_gross},
        {"Код ви\nда товара", "код вида товара", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString cell = QString::fromUtf8(c.cell);
        EXPECT_EQ(header_words(cell), QString::fromUtf8(c.text)) << c.cell;
        EXPECT_EQ(role_of_cell(cell), c.role) << c.cell;
    }
}

TEST(NumberingRow, ColumnNumbersUnderAHeader) {
    EXPECT_TRUE(is_numbering_row(row({"А", "1", "1а", "1б", "2", "2а", "3"})));
    EXPECT_FALSE(is_numbering_row(row({"1", "2", "3"})));
    EXPECT_TRUE(is_numbering_row(row({"1", "2", "", "3", "4"})));
    EXPECT_FALSE(is_numbering_row(row({"1", "2", "3", "100"})));
    EXPECT_FALSE(is_numbering_row(row({"1.", "2", "3", "4"})));
    EXPECT_TRUE(is_numbering_row(row({"шт", "A", "10a", "7"})));
    // ё lies outside а-я
    EXPECT_FALSE(is_numbering_row(row({"1", "2", "3", "ё"})));
    // a digit of another script is a digit
    EXPECT_TRUE(is_numbering_row(row({"1", "2", "3", "\u0664"})));
}

TEST(FindHeader, FirstQualifyingRowAmongTheFirstEighty) {
    Table t(90, row({"", ""}));
    t[5] = row({"Наименование", "Кол-во"});  // no price or sum: no header
    EXPECT_FALSE(find_header(t).has_value());
    t[85] = row({"Наименование", "Кол-во", "Цена"});
    EXPECT_FALSE(find_header(t).has_value());
    t[79] = row({"Товар", "Количество", "Сумма"});
    t[79 - 1] = row({"Наименование", "Кол.", "Цена"});
    const auto h = find_header(t);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->index, 78);
    EXPECT_EQ(h->roles.size(), 3u);
    EXPECT_EQ(h->roles.at(2), Role::price);
}

// A header set in the middle of its cells begins on the lines above the one naming its columns,
// never on a title or a party's line there.
TEST(FindHeader, AHeaderCentredInItsCellsBeginsOnTheLinesAboveIt) {
    const Table centred = {
        row({"Заказ покупателя", "", "", "", ""}),
        row({"№", "", "", "Единица", ""}),
        row({"", "Описание", "Количество", "измерени", "Цена, руб"}),
        row({"п/п", "", "", "я", ""}),
        row({"1", "Смазка литиевая", "3,75", "кг", "574,00"}),
    };
    const auto h = find_header(centred);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->index, 1);
    EXPECT_EQ(roles_text(merge_header(centred, h->index).roles).toStdString(), "0:num 1:name 2:qty 3:unit 4:price");
    // a line above over a column this one names, or with a figure, is none of the header
    for (const Row& above : {row({"", "Товары", "", "Единица", ""}), row({"Счёт № 5", "", "", "Единица", ""})}) {
        Table t = centred;
        t[1] = above;
        EXPECT_EQ(find_header(t)->index, 2) << above[1].toStdString() << above[0].toStdString();
    }
    // nor a field of the document, a label and its value, over a word naming no column alone
    const Table fields = {
        row({"Способ оплаты: безналичный расчёт", "", "", "", "", ""}),
        row({"Поз.", "Изготовитель", "Номер", "Название товара", "Кол-во", "Ед.", "Цена, руб"}),
        row({"1", "MEYLE", "100 136 0003", "Фильтр АКПП", "2,000", "компл", "1890,90"}),
    };
    ASSERT_TRUE(find_header(fields).has_value());
    EXPECT_EQ(find_header(fields)->index, 1);
}

TEST(MergeHeader, FormsOfDocuments) {
    struct Case {
        const char* what;
        Table rows;
        int header;  // what find_header gives
        const char* roles;
        int start;
    };
    Table upd = forms::upd_header();
    upd.insert(upd.begin(), row({"Универсальный передаточный документ"}));
    upd.push_back(forms::upd_goods_row(QStringLiteral("Фильтр")));
    Table torg12 = forms::torg12_header();
    torg12.push_back(row({"1", "Фильтр масляный", "А-1", "шт", "796", "", "", "", "", "4", "100,00", "400,00", "20%",
                          "80,00", "480,00"}));
    // no ОКЕИ code beside the packing counts: the first goods row is told by the numbering row above
    // it, or without one by its figure under «масса нетто», the count right of the packing ones
    Table torg12_bare = forms::torg12_header();
    torg12_bare.push_back(row({"1", "Фильтр масляный", "А-1", "шт", "", "", "", "", "", "4", "100,00", "400,00",
                               "20%", "80,00", "480,00"}));
    Table torg12_unnumbered = torg12_bare;
    torg12_unnumbered.erase(torg12_unnumbered.begin() + 2);
    // Word cells merged down stand in each header row, the price named for a thousand: its figure
    // is no goods row's
    const Table per_thousand = {
        row({"Поз.", "Номенклатура", "Номенклатура", "Кол.", "Ед.изм.", "Цена (за 1000 шт.)", "Сумма, руб."}),
        row({"Поз.", "Наименование", "Код", "Кол.", "Ед.изм.", "Цена (за 1000 шт.)", "Сумма, руб."}),
        row({"1", "Прокладка", "915.556", "2", "шт", "947,90", "1 895,80"})};
    const Table bill = {
        row({"Счет на оплату № 5 от 01.02.2024"}),
        row({"№", "Товары (работы, услуги)", "Кол-во", "Ед.", "Цена", "Сумма"}),
        row({"1", "Фильтр", "2", "шт", "100,00", "200,00"}),
    };
    const Table list = {
        row({"Артикул", "Бренд", "Наименование", "Описание", "Кол-во", "Ед. изм.", "Единица", "Цена с НДС",
             "Сумма с НДС"}),
        row({"AB-1", "XYZ", "Фильтр", "", "3", "шт", "", "120", "360"}),
    };
    const Table split_word = {
        row({"Наименование", "Кол-во", "Коли-", "Цена"}),
        row({"", "", "чество", ""}),
        row({"Фильтр", "2", "", "100"}),
    };
    const Table zero_qty = {
        row({"Кол-во", "Наименование", "Ед.", "Цена"}),
        row({"0", "Фильтр", "шт", "100"}),
        row({"2", "Фильтр", "шт", "100"}),
    };
    const Table three_below = {
        row({"Наименование", "Кол-во", "Цена", "Сумма"}),
        row({"а", "", "", ""}),
        row({"б", "", "", ""}),
        row({"в", "", "", ""}),
        row({"Фильтр", "", "", ""}),
    };
    const Table last_row = {row({"x"}), row({"Наименование", "Кол-во", "Цена"})};
    const Table narrow = {
        row({"Наименование", "Количес\nтво", "Стоимо\nсть"}),
        row({"Фильтр", "2", "200"}),
    };
    // the first goods row's numbers carry their unit and the rouble: it is no header row
    const Table units = {
        row({"Наименование", "Кол-во", "Цена", "Сумма"}),
        row({"Антифриз", "2,5 л.", "1 015,00 руб.", "2 537,50 руб."}),
    };
    const Case cases[] = {
        {"УПД", upd, 1, "0:num 1:code 2:name 6:qty 7:price 8:sum_net 10:vat_rate 11:vat_sum 12:sum_gross 5:unit", 4},
        {"ТОРГ-12", torg12, 0,
         "1:name 2:code 3:unit 9:qty 10:price 11:sum_net 12:vat_rate 13:sum 14:sum_gross", 3},
        {"ТОРГ-12 without unit codes", torg12_bare, 0,
         "1:name 2:code 3:unit 9:qty 10:price 11:sum_net 12:vat_rate 13:sum 14:sum_gross", 3},
        {"ТОРГ-12 without unit codes nor numbering", torg12_unnumbered, 0,
         "1:name 2:code 3:unit 9:qty 10:price 11:sum_net 12:vat_rate 13:sum 14:sum_gross", 2},
        {"price for a thousand", per_thousand, 0, "1:name 2:code 3:qty 4:unit 5:price 6:sum", 2},
        {"bill", bill, 1, "0:num 1:name 2:qty 3:unit 4:price 5:sum", 2},
        {"distributor", list, 0, "0:article 1:brand 2:name 4:qty 6:unit 7:price_gross 8:sum_gross", 1},
        {"word broken across rows", split_word, 0, "0:name 1:qty 3:price", 2},
        {"zero quantity merges", zero_qty, 0, "0:qty 1:name 2:unit 3:price", 2},
        {"three rows without numbers", three_below, 0, "0:name 1:qty 2:price 3:sum", 4},
        {"header is the last row", last_row, 1, "0:name 1:qty 2:price", 2},
        {"words broken in narrow cells", narrow, 0, "0:name 1:qty 2:sum", 1},
        {"units after the numbers", units, 0, "0:name 1:qty 2:price 3:sum", 1},
    };
    for (const Case& c : cases) {
        const auto found = find_header(c.rows);
        ASSERT_TRUE(found.has_value()) << c.what;
        EXPECT_EQ(found->index, c.header) << c.what;
        const MergedHeader m = merge_header(c.rows, found->index);
        QStringList want = QString::fromUtf8(c.roles).split(u' ');
        QStringList got = roles_text(m.roles).split(u' ');
        want.sort();
        got.sort();
        EXPECT_EQ(got, want) << c.what;
        EXPECT_EQ(m.start, c.start) << c.what;
    }
}

TEST(MergeHeader, GroupHeadersStandOverTheColumnsTheyCover) {
    // the 2021 УПД: the traceability unit «код» / «условное обозначение» right of the document's own
    Table upd = forms::upd_header();
    const QStringList trace_top = {
        "Регистрационный номер декларации на товары или регистрационный номер партии товара, подлежащего "
        "прослеживаемости",
        "Количественная единица измерения товара, используемая в целях осуществления прослеживаемости", "",
        "Количество товара, подлежащего прослеживаемости, в количественной единице измерения товара, используемой в "
        "целях осуществления прослеживаемости"};
    const QStringList trace_sub = {"", "код", "условное обозначение", ""};
    const QStringList trace_numbers = {"11", "12", "12а", "13"};
    for (int k = 0; k < 4; ++k) {
        upd[0].push_back(trace_top[k]);
        upd[1].push_back(trace_sub[k]);
        upd[2].push_back(trace_numbers[k]);
    }
    upd.push_back(forms::upd_goods_row(QStringLiteral("Фильтр")));
    const std::vector<CellSpan> upd_spans = {{0, 4, 2}, {0, 13, 2}, {0, 16, 2}};
    EXPECT_EQ(roles_text(merge_header(upd, 0, upd_spans).roles).toStdString(),
              "0:num 1:code 2:name 5:unit 6:qty 7:price 8:sum_net 10:vat_rate 11:vat_sum 12:sum_gross");
    // without the spans the group headers still cover the cells left empty beside them over the
    // columns named below: the traceability unit takes no unit
    EXPECT_EQ(roles_text(merge_header(upd, 0).roles).toStdString(),
              "0:num 1:code 2:name 5:unit 6:qty 7:price 8:sum_net 10:vat_rate 11:vat_sum 12:sum_gross");

    // a shop's order as a word processor writes it: the group's cells beside «Цена, руб.» left
    // empty, nothing merged
    const Table shop = {
        row({"№", "Наименование", "Кол.", "Цена, руб.", "", "Сумма, руб.", "", ""}),
        row({"", "", "", "без НДС", "с НДС", "без НДС", "НДС", "с НДС"}),
        row({"1", "Фильтр", "2", "100,00", "120,00", "200,00", "40,00", "240,00"}),
    };
    EXPECT_EQ(roles_text(merge_header(shop, 0).roles).toStdString(),
              "0:num 1:name 2:qty 3:price 4:price_gross 5:sum_net 6:vat_sum 7:sum_gross");

    // ТОРГ-12: «Количество» over the packing counts is no quantity
    Table torg12 = forms::torg12_header();
    torg12.push_back(row({"1", "Фильтр", "А-1", "шт", "796", "", "", "", "", "4", "100,00", "400,00", "20%", "80,00",
                          "480,00"}));
    EXPECT_EQ(roles_text(merge_header(torg12, 0, {{0, 1, 2}, {0, 3, 2}, {0, 6, 2}, {0, 12, 2}}).roles).toStdString(),
              "1:name 2:code 3:unit 9:qty 10:price 11:sum_net 12:vat_rate 13:sum 14:sum_gross");

    // cells merged over columns with nothing of their own below (a program's wide cells) give those
    // columns nothing: the unit stays where its values are
    const Table wide = {
        row({"№", "Наименование", "", "", "Ед.", "", "Кол-во", "Цена", "Сумма"}),
        row({"1", "Фильтр", "", "", "шт", "", "2", "100", "200"}),
    };
    EXPECT_EQ(roles_text(merge_header(wide, 0, {{0, 1, 3}, {0, 4, 2}, {1, 1, 3}, {1, 4, 2}}).roles).toStdString(),
              "0:num 1:name 4:unit 6:qty 7:price 8:sum");
}

TEST(MergeHeader, AColumnsOwnHeaderKeepsItsRoleUnderAGroupHeader) {
    // «Количество» over the number and its unit: «ед.» stays the unit
    const Table t = {
        row({"№", "Наименование товара", "Количество", "", "Цена, руб.", "Сумма, руб."}),
        row({"", "", "кол.", "ед.", "", ""}),
        row({"1", "Фильтр", "2", "шт", "100,00", "200,00"}),
    };
    EXPECT_EQ(roles_text(merge_header(t, 0, {{0, 2, 2}}).roles).toStdString(), "0:num 1:name 2:qty 3:unit 4:price 5:sum");
}

TEST(MergeHeader, AWordCellMergedDownCountsOnce) {
    // Word gives a cell merged down over both header rows in each: «… без налога - всего» twice read
    // «всего с…», a sum with VAT, and «№ п/п № п/п» no number column
    const QString net = QStringLiteral("Стоимость товаров (работ, услуг), имущественных прав без налога - всего");
    const QString gross = QStringLiteral("Стоимость товаров (работ, услуг), имущественных прав с налогом - всего");
    const Table t = {
        row({"№ п/п", "Наименование товара", "Единица измерения", "", "Количество (объем)", "Цена", net, gross}),
        row({"№ п/п", "Наименование товара", "код", "условное обозначение", "Количество (объем)", "Цена", net, gross}),
        row({"1", "Фильтр", "796", "шт", "4", "520,00", "2 080,00", "2 496,00"}),
    };
    EXPECT_EQ(roles_text(merge_header(t, 0, {{0, 2, 2}}).roles).toStdString(),
              "0:num 1:name 3:unit 4:qty 5:price 6:sum_net 7:sum_gross");
}

// Roubles and kopecks in two columns under one group header naming the roubles («Цена, руб» over
// «руб.» and «коп.», nothing merged): the kopecks are the roubles' decimals.
TEST(MergeHeader, KopecksUnderAGroupHeaderNamingTheRoubles) {
    DocContent content;
    content.tables = {Table{
        row({"№", "Наименование", "Кол-во", "Цена, руб", "", "Сумма", ""}),
        row({"", "", "", "руб.", "коп.", "руб.", "коп."}),
        row({"1", "Фильтр АКПП", "2", "3 271", "90", "6 543", "80"}),
        row({"2", "Шина зимняя", "1", "6 347", "48", "6 347", "48"}),
    }};
    content.text = QStringLiteral("Поставщик: ООО «Альфа»\nСчёт № 7 от 1.2.2024\nИтого: 12 891,28\n");
    const ParsedDoc doc = parse_content(content, QStringLiteral("/in/bill.docx"));
    ASSERT_EQ(doc.lines.size(), 2u);
    EXPECT_EQ(doc.lines[0].price(true).to_string(), "3271.90");
    EXPECT_EQ(doc.lines[1].price(true).to_string(), "6347.48");
}
