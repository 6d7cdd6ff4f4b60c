/*
 * Checks what the document parser makes of goods tables: the lines kept, their quantities, units
 * and prices, the supplier, the title, and the warnings or refusal. Tests that need no file fill a
 * DocContent with text and tables and hand it to parse_content, where the path is just a label.
 * parse_document is used where reading matters: an unsupported extension, and docx and xlsx files
 * first written to a temporary folder. A header row gives the columns their roles, the rows below
 * become lines, and the text supplies the supplier, the title and the VAT rate. Prices are
 * compared as text, so their two decimals are checked too.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/documents/xlsx.h"
#include "app/importer/read/docx_writer.h"
#include "app/importer/recognise/parse.h"
#include "app/importer/recognise/parse_internals.h"
#include "support/supplier_forms.h"

using namespace malvek;

namespace {

using forms::row;

// Four columns wide. The test of continued tables relies on that width, as it follows this header
// with rows of three and four cells.
const Row GOODS_HEADER = row({"Наименование", "Кол-во", "Цена", "Сумма"});

// to_string keeps the scale, so «100.00» here also proves that the price was brought to
// hundredths.
QString text(const std::optional<Decimal>& v) { return v ? v->to_string() : QStringLiteral("none"); }

// Keeps document order, so one comparison shows both which rows became lines and in what sequence.
QStringList names(const ParsedDoc& d) {
    QStringList out;
    for (const ParsedLine& l : d.lines) out << l.name;
    return out;
}

}  // namespace

// A header «Кат. номер» cut over two columns cuts its articles the same way: one column again.
TEST(ParseDocument, AnArticleColumnWhoseHeaderIsCutInTwo) {
    DocContent c;
    c.text = QStringLiteral("Поставщик: ООО «Альфа»\nСчёт № 7 от 1.2.2024");
    // Both halves are joined with a space where both are filled: «3000» and «951 094» give «3000
    // 951 094». Where one half is empty the other stands alone, with no stray space, whichever
    // side it is on.
    c.tables = {{
        row({"Поз.", "Товары", "Кат.", "номер", "Ед.", "Кол-во", "Сумма"}),
        row({"1", "Комплект сцепления", "3000", "951 094", "компл", "1", "100"}),
        row({"2", "Датчик кислорода", "", "0258986602", "шт", "2", "200"}),
        row({"3", "Прокладка", "915.556", "", "шт", "1", "300"}),
    }};
    const ParsedDoc d = parse_content(c, QStringLiteral("/x/doc.pdf"));
    ASSERT_EQ(d.lines.size(), 3u);
    EXPECT_EQ(d.lines[0].article, QStringLiteral("3000 951 094"));
    EXPECT_EQ(d.lines[1].article, QStringLiteral("0258986602"));
    EXPECT_EQ(d.lines[2].article, QStringLiteral("915.556"));
}

TEST(ParseDocument, TablesInOrderAndContinuations) {
    DocContent c;
    c.text = QStringLiteral("Поставщик: ООО «Альфа»\nНакладная № 7 от 1.2.2024");
    // The roles of the latest header stay in force from table to table, and a table without a
    // header is read by them only if its rows are as wide. A skipped table does not end the run:
    // «Ремень» still follows the four-column header after «Свеча» was passed over.
    c.tables = {
        {row({"Фильтр до заголовка", "1", "10", "10"})},      // before any header: skipped
        {GOODS_HEADER, row({"Фильтр", "2", "100", "200"})},
        {},                                                   // empty: changes nothing
        {row({"Лампа", "1", "10", "10"})},                    // as wide as the header: continues it
        {row({"Свеча", "1", "10"})},                          // another width: skipped
        {row({"Ремень", "1", "10", "10"})},                   // still continues the first header
        {row({"Наименование", "Кол-во", "Цена"})},            // a header without lines replaces the roles
        {row({"Щётка", "1", "10", "10"})},                    // no longer as wide: skipped
        {row({"Масло", "1", "10"})},                          // as wide as the new header
    };
    const ParsedDoc d = parse_content(c, QStringLiteral("/x/doc.xlsx"));
    EXPECT_EQ(d.path, QStringLiteral("/x/doc.xlsx"));
    EXPECT_EQ(names(d), (QStringList{"Фильтр", "Лампа", "Ремень", "Масло"}));
    EXPECT_EQ(d.supplier, QStringLiteral("ООО «Альфа»"));
    EXPECT_EQ(d.doc_title, QStringLiteral("Накладная № 7 от 01.02.2024"));
    EXPECT_TRUE(d.warnings.isEmpty());
    EXPECT_TRUE(d.has_gross);
    // The price column does not mention VAT and counts as gross. The text names no VAT, so no net
    // price is worked out.
    EXPECT_FALSE(d.has_net);
    EXPECT_EQ(text(d.lines[0].price_net), QStringLiteral("none"));
}

TEST(ParseDocument, NetPricesFromTheDocumentRate) {
    DocContent c;
    // These two sums are the only source of the rate: 40 / (240 − 40) = 20%. A gross price of 120
    // therefore gives 120 / 1.2 = 100 net.
    c.text = QStringLiteral("Итого: 240,00\nВ том числе НДС: 40,00");
    c.tables = {{row({"Наименование", "Кол-во", "Цена с НДС", "Цена без НДС", "Сумма без НДС"}),
                 row({"Фильтр", "1", "120", "", ""}), row({"Лампа", "1", "1,23", "", ""}),
                 row({"Свеча", "1", "", "", "50"}), row({"Ремень", "1", "120", "99", ""})}};
    const ParsedDoc d = parse_content(c, QStringLiteral("a.pdf"));
    ASSERT_EQ(d.lines.size(), 4u);
    EXPECT_EQ(text(d.lines[0].price_net), QStringLiteral("100.00"));
    EXPECT_EQ(text(d.lines[1].price_net), QStringLiteral("1.03"));  // 1.025 rounds up
    EXPECT_EQ(text(d.lines[2].price_gross), QStringLiteral("none"));  // never derived from net here
    // The row has no price at all, only a net sum: 50 over a quantity of 1.
    EXPECT_EQ(text(d.lines[2].price_net), QStringLiteral("50.00"));
    EXPECT_EQ(text(d.lines[3].price_net), QStringLiteral("99.00"));  // its own net price stays
    EXPECT_TRUE(d.has_net);
    EXPECT_TRUE(d.has_gross);
    // A missing supplier or number is left for the user to fill in, so it warns and does not
    // refuse.
    EXPECT_EQ(d.warnings, (QStringList{"Поставщик не найден — впишите вручную.",
                                       "Номер документа не найден — впишите вручную."}));
}

TEST(ParseDocument, RefusesADocumentWithoutGoods) {
    const QString sentence = QStringLiteral(
        "Не нашёл в документе таблицу товаров (с колонками «Наименование», «Количество», «Цена»). Если это скан — "
        "попросите у поставщика PDF из учётной программы или Excel.");
    DocContent c;
    c.text = QStringLiteral("Поставщик: ООО «Альфа»\nНакладная № 7 от 1.2.2024");
    // The two tables fail at different stages: one never gets its roles, the other gets them but
    // its single row has a quantity of zero and is dropped. Finding a header is thus not enough to
    // accept a document.
    c.tables = {{row({"Наименование", "Кол-во"}), row({"Фильтр", "1"})},  // no price: no header
                {GOODS_HEADER, row({"Фильтр", "0", "10", "0"})}};         // a header, no line
    // Caught by hand because the refusal's text is checked, not just its type.
    try {
        parse_content(c, QStringLiteral("a.docx"));
        FAIL() << "no refusal";
    } catch (const ImportRefusal& e) {
        EXPECT_EQ(e.text(), sentence);
    }
    // the reader's refusal passes through unchanged
    try {
        // The path does not exist, yet the refusal names the extension, so the format is judged
        // before the file is opened.
        parse_document(QStringLiteral("/nowhere/list.txt"));
        FAIL() << "no refusal";
    } catch (const ImportRefusal& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Формат .txt не поддерживается."))) << e.text().toStdString();
    }
}

TEST(ParseDocument, LinesWithoutAReadableQuantityAreKeptAndNamed) {
    DocContent c;
    c.text = QStringLiteral("Поставщик: ООО «Альфа»\nНакладная № 7 от 1.2.2024");
    // An unreadable quantity is treated unlike a zero one: the row stays, and its cell is carried
    // along as written in unread_qty for the user to settle.
    c.tables = {{GOODS_HEADER, row({"Фильтр", "2", "100", "200"}), row({"Хомут", "по факту", "10", ""})}};
    const ParsedDoc d = parse_content(c, QStringLiteral("a.xlsx"));
    EXPECT_EQ(names(d), (QStringList{"Фильтр", "Хомут"}));
    EXPECT_EQ(d.lines[1].unread_qty, QStringLiteral("по факту"));
    EXPECT_EQ(d.warnings, QStringList{"Строк без количества: 1 — впишите количество в таблице или снимите галочку."});
    // such lines alone are no goods table
    c.tables = {{GOODS_HEADER, row({"Хомут", "по факту", "10", ""})}};
    EXPECT_THROW(parse_content(c, QStringLiteral("a.xlsx")), ImportRefusal);
}

TEST(ParseDocument, AStandardTorg12) {
    DocContent c;
    c.text = QStringLiteral("ТОВАРНАЯ НАКЛАДНАЯ № 15 от 03.04.2024\nПоставщик ООО «Альфа»\nПлательщик ООО «Бета»");
    // The header comes as several rows, so the goods rows are appended below it and must keep its
    // fifteen columns.
    Table t = forms::torg12_header();
    t.insert(t.end(), {
        row({"1", "Фильтр масляный", "ФМ-1", "шт", "796", "коробка", "10", "1", "", "4", "100,00", "400,00", "20%",
             "80,00", "480,00"}),
        row({"2", "Свеча зажигания", "", "шт", "796", "", "", "", "", "8", "50,00", "400,00", "20%", "80,00",
             "480,00"}),
        row({"", "", "", "", "", "", "", "", "Итого", "12", "х", "800,00", "х", "160,00", "960,00"})});
    c.tables = {t};
    const ParsedDoc d = parse_content(c, QStringLiteral("t.xls"));
    // The totals row carries a quantity of 12 and sums like a goods row, but must not become a
    // third line.
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0].name, QStringLiteral("Фильтр масляный"));
    EXPECT_EQ(d.lines[0].article, QStringLiteral("ФМ-1"));
    // The quantity is the tenth cell. The 10 and the 1 before it belong to the packing columns and
    // must not be taken instead.
    EXPECT_EQ(d.lines[0].qty, Decimal(4));
    EXPECT_EQ(text(d.lines[0].price_net), QStringLiteral("100.00"));
    // No column states a gross price. It follows from the row: 480 / 4 = 120, the same as 100 plus
    // 20%.
    EXPECT_EQ(text(d.lines[0].price_gross), QStringLiteral("120.00"));
    EXPECT_EQ(d.lines[1].name, QStringLiteral("Свеча зажигания"));
    EXPECT_EQ(d.lines[1].qty, Decimal(8));
    // The label has no colon here, and the payer on the next line must not be mistaken for the
    // supplier.
    EXPECT_EQ(d.supplier, QStringLiteral("ООО «Альфа»"));
    EXPECT_EQ(d.doc_title, QStringLiteral("ТОВАРНАЯ НАКЛАДНАЯ № 15 от 03.04.2024"));
}

TEST(ParseDocument, ABillWhoseVatColumnHoldsTheRate) {
    DocContent c;
    c.text = QStringLiteral("Счет на оплату № 5 от 01.02.2024\nПоставщик: ООО «Альфа»\nИтого: 360,00\nВ том числе НДС: 60,00");
    // The «НДС» cell is a rate and not a sum. Subtracting it as money would give (360 − 20) / 3 =
    // 113.33, where the right net price is 120 / 1.2 = 100.
    c.tables = {{
        row({"№", "Товары (работы, услуги)", "Кол-во", "Ед.", "Цена", "НДС", "Сумма"}),
        row({"1", "Фильтр", "3", "шт", "120,00", "20%", "360,00"}),
    }};
    const ParsedDoc d = parse_content(c, QStringLiteral("b.pdf"));
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(text(d.lines[0].price_gross), QStringLiteral("120.00"));
    EXPECT_EQ(text(d.lines[0].price_net), QStringLiteral("100.00"));
}

TEST(ParseDocument, AnUpdWithDashes) {
    DocContent c;
    c.text = QStringLiteral("Счет-фактура № 44 от 2024-05-06\nУниверсальный передаточный документ\nПродавец: ООО «Альфа»");
    Table t = forms::upd_header();
    t.push_back(forms::upd_goods_row(QStringLiteral("Фильтр масляный")));
    // The label stands in the name column, so this row has a name and sums and still must not turn
    // into goods.
    t.push_back(row({"", "Всего к оплате", "", "", "", "", "", "", "900,00", "", "", "180,00", "1080,00", "", ""}));
    c.tables = {t};
    const ParsedDoc d = parse_content(c, QStringLiteral("u.pdf"));
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0].name, QStringLiteral("Фильтр масляный"));
    EXPECT_EQ(d.lines[0].qty, Decimal(2));
    EXPECT_EQ(d.lines[0].unit, QStringLiteral("шт"));
    // With one line the totals are its own sums: 900 / 2 = 450 net and 1080 / 2 = 540 gross.
    EXPECT_EQ(text(d.lines[0].price_net), QStringLiteral("450.00"));
    EXPECT_EQ(text(d.lines[0].price_gross), QStringLiteral("540.00"));
    // The second line of the text turns «Счет-фактура» into «УПД», and the date written year first
    // comes out day first.
    EXPECT_EQ(d.doc_title, QStringLiteral("УПД № 44 от 06.05.2024"));
    EXPECT_EQ(d.supplier, QStringLiteral("ООО «Альфа»"));
}

TEST(ParseDocument, FilesWrittenByTheProgramsOwnWriters) {
    // The folder is removed when this object goes out of scope, also when an ASSERT returns early,
    // so the files must be read back within the test.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    const QString docx = dir.filePath(QStringLiteral("one.docx"));
    save_docx(docx, {{row({"Наименование", "Кол-во", "Цена", "Сумма"}), row({"Фильтр", "2", "100", "200"})}});
    const ParsedDoc small = parse_document(docx);
    ASSERT_EQ(small.lines.size(), 1u);
    EXPECT_EQ(small.path, docx);
    EXPECT_EQ(small.lines[0].name, QStringLiteral("Фильтр"));
    EXPECT_EQ(text(small.lines[0].price_gross), QStringLiteral("100.00"));

    // a ТОРГ-12 sheet: the form's text above its goods table, numbers as numbers
    const QString path = dir.filePath(QStringLiteral("torg12.xlsx"));
    xlsx::Workbook wb;
    xlsx::Sheet& sheet = wb.add_sheet(QStringLiteral("TDSheet"));
    // The supplier ends before the comma, so the tax number after it must not reach the name.
    sheet.cell(u"A1", "Поставщик: ООО «Альфа», ИНН 7700000000");
    sheet.cell(u"A2", "Плательщик: ООО «Бета»");
    // The title is split over two cells of one row, with an empty cell between, and has to be
    // joined again as the text is read.
    sheet.cell(u"D3", "ТОВАРНАЯ НАКЛАДНАЯ");
    sheet.cell(u"F3", "№ 15 от 03.04.2024");
    // The next free sheet row, shared by put and by the cells written directly below. Starting at
    // 5 leaves row 4 blank between the form's text and its table.
    int r = 5;
    // One letter for each of the form's fifteen columns. A wider row would index past the end of
    // this string.
    const QString columns = QStringLiteral("ABCDEFGHIJKLMNO");
    auto put = [&](const Row& cells) {
        // Empty cells are not written at all, so the reader has to keep the later columns in place
        // across the gaps.
        for (std::size_t c = 0; c < cells.size(); ++c)
            if (!cells[c].isEmpty()) sheet.cell(columns[c] + QString::number(r), cells[c]);
        ++r;
    };
    for (const Row& h : forms::torg12_header()) put(h);
    put(row({"1", "Фильтр масляный", "ФМ-1", "шт", "796", "", "", "", "", "4", "100,00", "400,00", "20%", "80,00",
             "480,00"}));
    // The first goods row went in as text such as «100,00», this one as real numbers. Its VAT
    // columns are left out, and 8 × 50.5 = 404 keeps the row consistent.
    sheet.cell(QStringLiteral("A%1").arg(r), 2);
    sheet.cell(QStringLiteral("B%1").arg(r), "Свеча зажигания");
    sheet.cell(QStringLiteral("D%1").arg(r), "шт");
    sheet.cell(QStringLiteral("J%1").arg(r), 8);
    sheet.cell(QStringLiteral("K%1").arg(r), 50.5);
    sheet.cell(QStringLiteral("L%1").arg(r), 404);
    // put advances the row by itself, but these cells were written without it. Left out, the
    // totals would overwrite this row.
    ++r;
    // The totals add up over both rows, 400 + 404 = 804, so they agree with the lines and give no
    // cause for a warning.
    put(row({"", "", "", "", "", "", "", "", "Итого", "12", "х", "804,00", "х", "160,80", "964,80"}));
    wb.save(path);

    const ParsedDoc d = parse_document(path);
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.supplier, QStringLiteral("ООО «Альфа»"));
    EXPECT_EQ(d.doc_title, QStringLiteral("ТОВАРНАЯ НАКЛАДНАЯ № 15 от 03.04.2024"));
    EXPECT_EQ(d.lines[0].name, QStringLiteral("Фильтр масляный"));
    EXPECT_EQ(d.lines[0].qty, Decimal(4));
    EXPECT_EQ(d.lines[1].name, QStringLiteral("Свеча зажигания"));
    EXPECT_EQ(d.lines[1].qty, Decimal(8));
    EXPECT_EQ(text(d.lines[1].price_net), QStringLiteral("50.50"));
    EXPECT_TRUE(d.warnings.isEmpty());
}

// A PDF's unit column may lose its name to a header set over two tiers or run into its
// neighbour's («Кол. Ед.» | «изм.»): its cells, units all, still make it the unit column, where
// every line was once taken as pieces and nothing said so. A column of other words stays nameless.
TEST(ParseDocument, AColumnOfUnitsIsTheUnitColumnWhateverItsHeader) {
    struct Case {
        const char* what;
        Row header;
        std::vector<Row> rows;
        QStringList units;
    };
    // One cell that is no unit is enough to disqualify a column: in the last case «в наличии»
    // leaves it nameless, and both lines fall back to «шт». In the first case «кг.» comes back as
    // «кг», without its dot.
    const std::vector<Case> cases = {
        {"a nameless column of units",
         row({"Наименование", "Кол-во", "", "Цена", "Сумма"}),
         {row({"Колодки тормозные", "1", "компл", "2 100,00", "2 100,00"}), row({"Смазка литиевая", "2", "кг.", "350,00", "700,00"}),
          row({"Фильтр салона", "3", "шт", "400,00", "1 200,00"})},
         {"компл", "кг", "шт"}},
        {"a unit column named by half its header",
         row({"Наименование", "Кол. Ед.", "изм.", "Цена", "Сумма"}),
         {row({"Антифриз G12", "5", "л", "300,00", "1 500,00"}), row({"Доставка", "1", "усл", "500,00", "500,00"}),
          row({"Трубка медная", "2,5", "м", "120,00", "300,00"})},
         {"л", "усл", "м"}},
        {"a column of other words",
         row({"Наименование", "Кол-во", "", "Цена", "Сумма"}),
         {row({"Колодки тормозные", "1", "в наличии", "2 100,00", "2 100,00"}), row({"Смазка литиевая", "2", "шт", "350,00", "700,00"})},
         {"шт", "шт"}},
    };
    for (const Case& k : cases) {
        DocContent c;
        c.text = QStringLiteral("Поставщик: ООО «Альфа»\nНакладная № 7 от 1.2.2024");
        // The header opens the table and the rows are added to that same table, so each case is
        // parsed as one.
        c.tables = {{k.header}};
        for (const Row& r : k.rows) c.tables[0].push_back(r);
        const ParsedDoc d = parse_content(c, QStringLiteral("a.pdf"));
        QStringList units;
        for (const ParsedLine& l : d.lines) units << l.unit;
        // The whole list is compared, so a lost line fails here as well as a wrong unit.
        EXPECT_EQ(units, k.units) << k.what;
    }
}
