// What is no receipt of goods is known by the document's structure, and the readers give what a
// person sees: documents of tests/fixtures/importer/structure (written by its make_structure.py),
// and PDF pages drawn here with Qt's PDF writer.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/importer/recognise/figures.h"
#include "app/importer/recognise/parse.h"
#include "app/importer/recognise/parse_internals.h"
#include "app/importer/read/reader_frame.h"
#include "app/importer/read/readers.h"
#include "support/pdf_sketch.h"

using namespace malvek;

namespace {

// The directory macro is joined to the text by literal concatenation inside QStringLiteral, so it
// must expand to a plain string literal.
QString fixture(const char* name) {
    return QStringLiteral(MALVEK_FIXTURES_DIR "/importer/structure/") + QString::fromUtf8(name);
}

// Dereferences the parse result unchecked, so it is only for literals known to be well-formed
// numbers with a dot, never for text taken from a document.
Decimal dec(const char* s) { return *Decimal::parse(std::string_view(s)); }

// The content as the program gets it: read, and carried over from the reading child.
DocContent read(const QString& path) {
    // Encoding and decoding here means that a field the frame drops is missing in every test that
    // goes through this helper, even if the reader itself filled it in. A frame that decodes to
    // something other than DocContent throws, which fails the calling test instead of handing it
    // an empty document.
    const auto back = reader_frame::decode(reader_frame::encode(read_in_process(path)));
    if (!back || !std::holds_alternative<DocContent>(*back)) throw std::runtime_error("the frame does not come back");
    return std::get<DocContent>(*back);
}

// The path goes in twice because parse_content receives the name of the file as well as its
// content. Tests that build a DocContent by hand call parse_content directly with a made-up name.
ParsedDoc parse(const QString& path) { return parse_content(read(path), path); }
// A string literal picks this overload and is looked up among the fixtures; a QString picks the
// one above and is taken as a full path.
ParsedDoc parse(const char* name) { return parse(fixture(name)); }

// One expected line. The price is the one with VAT, as price(true) gives it, and numbers are kept
// as text so that they compare as exact decimals.
struct Want {
    const char* name;
    const char* qty;
    const char* price;
    bool left_out = false;
};

// Compares lines by position, so the order of the document is part of what is checked. The count
// is asserted first because the loop indexes doc.lines without a bound of its own. A failed
// ASSERT_EQ returns from this helper only; the calling test goes on.
void expect_lines(const ParsedDoc& doc, std::initializer_list<Want> want) {
    ASSERT_EQ(doc.lines.size(), want.size());
    size_t i = 0;
    for (const Want& w : want) {
        const ParsedLine& l = doc.lines[i++];
        SCOPED_TRACE(w.name);
        EXPECT_EQ(l.name, QString::fromUtf8(w.name));
        EXPECT_EQ(l.qty, dec(w.qty));
        EXPECT_EQ(l.price(true), dec(w.price));
        EXPECT_EQ(l.left_out, w.left_out);
        // A left-out line is expected to carry a doubt, since that is where the heading it stood
        // under is named; only the lines of the delivery must be free of doubts.
        if (!w.left_out) {
            EXPECT_TRUE(l.doubts.isEmpty()) << l.doubts.join(u';').toStdString();
        }
    }
}

// Matches the beginning of a warning, so a test can quote the stable opening and leave out
// whatever follows it.
bool says(const ParsedDoc& doc, const char* start) {
    return std::any_of(doc.warnings.begin(), doc.warnings.end(),
                       [&](const QString& w) { return w.startsWith(QString::fromUtf8(start)); });
}

// Gives the text of the refusal, or a null string when the document was accepted, so comparing
// with an expected refusal fails in that case too. Exceptions other than ImportRefusal pass
// through to the test.
QString refusal(const QString& path) {
    try {
        parse(path);
    } catch (const ImportRefusal& e) {
        return e.text();
    }
    return {};
}

// Compared as a whole, so a change of wording in the importer has to be repeated here.
const QString CORRECTION = QStringLiteral(
    "Это корректировочный документ — он исправляет уже полученную поставку и приходом не загружается: "
    "исправьте остатки на складе вручную.");

}  // namespace

TEST(StructureDocuments, AKitsPartsAreLeftOutAndArticlesKeepTheZerosTheirFormatShows) {
    const ParsedDoc doc = parse("kit_codes.xlsx");
    // The three parts of the kit must not show up as lines. The six that stay add up to the stated
    // total without them: 9870 + 4120 + 4 × 5350 + 4 × 9800 + 20 × 64 + 2 × 215 = 76300.
    expect_lines(doc, {{"Комплект ГРМ с помпой", "1", "9870"},
                       {"Датчик кислорода", "1", "4120"},
                       {"Шина летняя, 195/65 R15 91H", "4", "5350"},
                       {"Диск колёсный 7,5x17 5x112 ET45", "4", "9800"},
                       {"Болт колёсный М14х1,5 конус", "20", "64"},
                       {"Фитинг 3/8\" прямой", "2", "215"}});
    EXPECT_TRUE(says(doc, "Строк состава комплекта (частей строки выше, без цены) не загружено: 3"));
    EXPECT_EQ(doc.total_gross, dec("76300"));
    // The leading zeros matter: 0451103316 and 00042 are shown by the cell's number format, and an
    // article read from the bare number would lose them.
    const QStringList articles = {doc.lines[1].article, doc.lines[2].article, doc.lines[3].article};
    EXPECT_EQ(articles, (QStringList{"0451103316", "00042", "0986452041"}));
}

// A row without a price alone, with no heading over it, may be a line whose price was left out:
// it stays, for the user to complete.
TEST(StructureDocuments, OneRowWithoutAPriceAloneStaysALine) {
    // The unpriced row stands between two priced ones, the same place a kit's part would take;
    // being alone is what keeps it.
    DocContent c;
    c.tables = {{{"Наименование", "Кол-во", "Цена", "Сумма"},
                 {"Фильтр салона", "2", "600,00", "1 200,00"},
                 {"Щётка стеклоочистителя", "1", "", ""},
                 {"Лампа H7", "4", "150,00", "600,00"}}};
    const ParsedDoc doc = parse_content(c, QStringLiteral("bill.docx"));
    ASSERT_EQ(doc.lines.size(), 3u);
    EXPECT_EQ(doc.lines[1].name, QStringLiteral("Щётка стеклоочистителя"));
}

// A kit's parts go on over a page break: the rows without a price the next page begins with are
// parts of the line the page before ends with, or of the parts it ends with.
TEST(StructureDocuments, AKitsPartsGoOnOnTheNextPage) {
    // Only the first table of each case begins with this row. The next page has no header, so its
    // cells must be read by the columns found on the page before.
    const Row header = {"Наименование", "Кол-во", "Цена", "Сумма"};
    struct Case {
        const char* what;
        // The two tables stand for consecutive pages; lines lists the names that must remain, and
        // parts is the count the warning must end with.
        Table first, next;
        QStringList lines;
        const char* parts;
    };
    // In the first case two parts end the first page and one begins the next, so the count is 3
    // across the break. In the second the kit's own line ends the page and both parts follow it,
    // so the count is 2. In both, the first priced row after the parts is a line again.
    const Case cases[] = {
        {"the parts begun on the page before",
         {header, {"Комплект сцепления", "1", "12 000,00", "12 000,00"}, {"Диск ведомый", "1", "", ""}, {"Корзина", "1", "", ""}},
         {{"Подшипник выжимной", "1", "", ""}, {"Фильтр салона", "2", "500,00", "1 000,00"}},
         {"Комплект сцепления", "Фильтр салона"},
         "3"},
        {"the parts under the line the page before ends with",
         {header, {"Фильтр салона", "2", "500,00", "1 000,00"}, {"Ремкомплект суппорта", "1", "900,00", "900,00"}},
         {{"- Палец направляющий", "2", "", ""}, {"- Пыльник", "2", "", ""}, {"Лампа H7", "4", "150,00", "600,00"}},
         {"Фильтр салона", "Ремкомплект суппорта", "Лампа H7"},
         "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocContent content;
        content.tables = {c.first, c.next};
        const ParsedDoc doc = parse_content(content, QStringLiteral("upd.pdf"));
        QStringList names;
        for (const ParsedLine& l : doc.lines) names << l.name;
        EXPECT_EQ(names, c.lines);
        EXPECT_TRUE(says(doc, (std::string("Строк состава комплекта (частей строки выше, без цены) не загружено: ") + c.parts).c_str()));
    }
    // one row without a price alone at the top of a page may still be a line left unpriced
    DocContent alone;
    // The counterpart of the cases above: the page before ends with a priced line and just one
    // unpriced row follows, so all three goods stay as lines.
    alone.tables = {{header, {"Фильтр салона", "2", "500,00", "1 000,00"}},
                    {{"Щётка стеклоочистителя", "1", "", ""}, {"Лампа H7", "4", "150,00", "600,00"}}};
    EXPECT_EQ(parse_content(alone, QStringLiteral("upd.pdf")).lines.size(), 3u);
}

TEST(StructureDocuments, ASectionBesideTheDeliveryStartsUntickedUnderItsHeading) {
    {
        SCOPED_TRACE("containers taken back after the delivery; the total counts the delivery");
        const ParsedDoc doc = parse("sections.xlsx");
        // The total decides which section is the delivery: 3 × 7450 + 2 × 9120 = 40590, which
        // leaves out the 3 × 600 and the 350 taken back. Those two rows stay in the result as
        // lines, only marked left_out.
        expect_lines(doc, {{"Аккумулятор 6СТ-60 обратной полярности", "3", "7450"},
                           {"Аккумулятор 6СТ-75 прямой полярности", "2", "9120"},
                           {"Аккумулятор б/у 60 Ач (сдан)", "3", "600", true},
                           {"Поддон деревянный 1200x800", "1", "350", true}});
        // The doubt quotes the section's heading, so the user can see why the line starts
        // unticked.
        EXPECT_TRUE(doc.lines[3].doubts.join(u' ').contains(
            QStringLiteral("«Тара и отработанные батареи, принятые от покупателя»")));
        EXPECT_TRUE(says(doc, "Строк из других разделов документа (не поставка): 2"));
        EXPECT_EQ(doc.total_gross, dec("40590"));
    }
    {
        SCOPED_TRACE("old cores accepted first; the payable total confirms the second section, less the first");
        // the payable takes the old cores back: they are no receipt, and no line
        const ParsedDoc doc = parse("exchange.docx");
        // Unlike the containers of the previous document, the rows subtracted from the payable are
        // dropped altogether. The warning alone tells of them.
        expect_lines(doc, {{"Стартер восстановленный 12 В 1,4 кВт", "1", "8900"},
                           {"Генератор восстановленный 14 В 90 А", "1", "11400"}});
        EXPECT_TRUE(says(doc, "Строк, которые документ вычитает из суммы к оплате (возврат, зачёт), не загружено: 2"));
        // No figure the document states may be left without an explanation by the lines' sums,
        // even though the payable is lower than the goods by the old cores.
        EXPECT_TRUE(unexplained(doc.stated, sums_of(doc.lines)).empty());
    }
    {
        SCOPED_TRACE("services charged beside the delivery, the total counting both: the goods under the header");
        DocContent c;
        // The total cannot tell the sections apart here: 24 800 + 21 600 = 46 400 for the goods,
        // and only with the 1 600 of services does it reach 48 000. The goods win because they
        // stand directly under the header, before any heading.
        c.tables = {{{"Наименование", "Кол-во", "Цена", "Сумма"},
                     {"Шина 205/55 R16 91V летняя", "4", "6 200,00", "24 800,00"},
                     {"Диск колёсный 6,5x16 5x114,3 ET45", "4", "5 400,00", "21 600,00"},
                     {"Работы и услуги"},
                     {"Шиномонтаж R16", "4", "400,00", "1 600,00"},
                     {"Итого:", "", "", "48 000,00"}}};
        const ParsedDoc doc = parse_content(c, QStringLiteral("bill.docx"));
        ASSERT_EQ(doc.lines.size(), 3u);
        EXPECT_FALSE(doc.lines[1].left_out);
        EXPECT_TRUE(doc.lines[2].left_out);
    }
    // the total counts the containers charged beside the goods; a PDF merges no cells, and its
    // first heading stands right under the header
    for (const bool merged : {true, false}) {
        SCOPED_TRACE(merged ? "every section under a heading merged across the table: the one carrying most of the sum"
                            : "the same in a PDF");
        DocContent c;
        // The crates come to 874,00 and the goods to 13 268,00 + 4 150,88 = 17 418,88, so the
        // goods carry most of the sum. Together they make the 18 292,88 of the total, which is why
        // standing first must not make the crates the delivery.
        c.tables = {{{"Наименование", "Кол-во", "Цена", "Сумма"},
                     {"Многооборотная тара (залог)", "", "", ""},
                     {"Ящик пластиковый", "2", "437,00", "874,00"},
                     {"Товары", "", "", ""},
                     {"Комплект ремня ГРМ", "2", "6 634,00", "13 268,00"},
                     {"Свеча зажигания", "8", "518,86", "4 150,88"},
                     {"Итого:", "", "", "18 292,88"}}};
        // Marks rows 1 and 3, the two headings, as one cell across all four columns. Without this,
        // as in the PDF round, a heading is known only by its other cells being empty.
        if (merged) c.table_info = {TableInfo{.spans = {{1, 0, 4}, {3, 0, 4}}}};
        c.text = QStringLiteral("Товарный чек № 5 от 01.03.2025\nИтого: 18 292,88");
        const ParsedDoc doc = parse_content(c, merged ? QStringLiteral("receipt.docx") : QStringLiteral("receipt.pdf"));
        ASSERT_EQ(doc.lines.size(), 3u);
        EXPECT_TRUE(doc.lines[0].left_out);
        EXPECT_FALSE(doc.lines[1].left_out);
        EXPECT_FALSE(doc.lines[2].left_out);
        // The total counts the left-out crates too, so the explanation has to take in lines that
        // start unticked.
        EXPECT_TRUE(unexplained(doc.stated, sums_of(doc.lines)).empty());
    }
}

// A name's end wrapped onto a row of its own, in small letters or as its code, heads nothing: with
// no total to tell, every line stays the delivery's.
TEST(StructureDocuments, ANameWrappedOntoARowOfItsOwnOpensNoSection) {
    DocContent c;
    // The two single-cell rows have the same shape as a section heading; what tells them apart is
    // their text, a code in one and small letters in the other. If either opened a section, the
    // lines after it could be left out.
    c.tables = {{{"Наименование", "Кол-во", "Цена", "Сумма"},
                 {"Фильтр масляный MANN", "2", "455,00", "910,00"},
                 {"W 712/95"},
                 {"Фильтр воздушный", "1", "860,00", "860,00"},
                 {"угольный, салонный"},
                 {"Свеча зажигания", "4", "310,00", "1 240,00"}}};
    const ParsedDoc doc = parse_content(c, QStringLiteral("bill.pdf"));
    ASSERT_EQ(doc.lines.size(), 3u);
    for (const ParsedLine& l : doc.lines) EXPECT_FALSE(l.left_out) << l.name.toStdString();
}

TEST(StructureDocuments, ADocumentOfOtherSectionsAloneHasNothingToReceive) {
    // what stands under the delivery's heading is taken back, all of it
    DocContent c;
    // Both rows have a positive price and a negative sum, and the second also stands under a
    // heading of its own. With no line left to receive, the document must be refused and not
    // returned empty.
    c.tables = {{{"Наименование", "Кол-во", "Цена", "Сумма"},
                 {"Стартер б/у (корпус)", "1", "1 500,00", "-1 500,00"},
                 {"Принято от покупателя"},
                 {"Генератор б/у (корпус)", "1", "2 000,00", "-2 000,00"}}};
    try {
        parse_content(c, QStringLiteral("act.docx"));
        // Reached only if parse_content returns normally; without it a document accepted by
        // mistake would pass the test silently.
        FAIL() << "posted";
    } catch (const ImportRefusal& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Это возврат товара — в документе нет ни одной строки прихода, загружать на склад нечего."));
    }
}

TEST(StructureDocuments, ACorrectionIsKnownByItsColumnsOrRowsWhateverItsTitle) {
    // The same refusal is expected from a sheet known by its columns and a Word file known by its
    // rows.
    EXPECT_EQ(refusal(fixture("revised_columns.xlsx")), CORRECTION);
    EXPECT_EQ(refusal(fixture("revised_rows.docx")), CORRECTION);
    // a bill's prices before and after its discount are no correction
    DocContent c;
    // Two price columns look much like the before and after of a correction. The sum settles which
    // one is the price: 2 × 540,00 = 1 080,00, where 600,00 would give 1 200,00.
    c.tables = {{{"Наименование", "Кол-во", "Цена до скидки", "Цена после скидки", "Сумма"},
                 {"Фильтр салона", "2", "600,00", "540,00", "1 080,00"}}};
    const ParsedDoc doc = parse_content(c, QStringLiteral("bill.xlsx"));
    ASSERT_EQ(doc.lines.size(), 1u);
    EXPECT_EQ(doc.lines[0].price(true), dec("540"));
}

TEST(StructureDocuments, TrackedChangesAreReadAsTheDocumentShowsThemAccepted) {
    // Read and parsed in two steps, so that the text and the counters of the reader can be checked
    // apart from the lines made of them.
    const DocContent content = read(fixture("tracked.docx"));
    EXPECT_TRUE(content.text.contains(QStringLiteral("Расходная накладная № 607 от 11.02.2025")));
    // A figure from the text as it stood before the changes must be gone; the total is checked
    // below as 19710 = 8 × 720 + 2 × 3100 + 1850 + 2 × 2950.
    EXPECT_FALSE(content.text.contains(QStringLiteral("18 740,00")));
    EXPECT_GT(content.tracked_changes, 0);
    EXPECT_EQ(content.emptied_rows, 1);
    const ParsedDoc doc = parse_content(content, fixture("tracked.docx"));
    expect_lines(doc, {{"Свеча зажигания иридиевая", "8", "720"},
                       {"Катушка зажигания", "2", "3100"},
                       {"Провода высоковольтные, комплект", "1", "1850"},
                       {"Датчик ABS задний", "2", "2950"}});
    EXPECT_EQ(doc.doc_title, QStringLiteral("Расходная накладная № 607 от 11.02.2025"));
    EXPECT_EQ(doc.total_gross, dec("19710"));
    // The user is told of the changes in two ways: that unaccepted ones exist, and how many table
    // rows they emptied. The second count agrees with emptied_rows above.
    EXPECT_TRUE(says(doc, "В файле есть исправления, которые не приняты"));
    EXPECT_TRUE(says(doc, "Строк таблицы, текст которых удалён исправлениями: 1"));
}

TEST(StructureDocuments, TheSameGoodsTwiceInAWordFileAreReadOnce) {
    const ParsedDoc doc = parse("two_copies.docx");
    // One copy makes 2 × 3280 + 2 × 4950 + 2 × 410 = 17280, the stated total. Reading both copies
    // would double the lines and the stock received.
    expect_lines(doc, {{"Колодки тормозные передние TRW GDB1550", "2", "3280"},
                       {"Диск тормозной передний Brembo 09.A820.11", "2", "4950"},
                       {"Датчик износа колодок Bosch 1 987 474 965", "2", "410"}});
    EXPECT_TRUE(says(doc, "В файле тот же документ ещё раз"));
    EXPECT_EQ(doc.total_gross, dec("17280"));
}

namespace {

// A ruled bill: header, the goods and a totals row, each cell in its box.
void draw_bill(sketch::Sketch& s, double top, const std::vector<QStringList>& goods, const QString& total) {
    // Six column widths starting at x = 30; the header and each goods row must therefore have
    // exactly six texts, as the loops below index them without checking.
    const std::vector<double> xs = sketch::edges(30, {25, 250, 40, 50, 70, 80});
    std::vector<sketch::GridCell> cells;
    const QStringList head = {"№", "Наименование", "Ед.", "Кол-во", "Цена", "Сумма"};
    for (int c = 0; c < 6; ++c) cells.push_back({0, c, 1, 1, head[c]});
    int r = 1;
    for (const QStringList& g : goods) {
        for (int c = 0; c < 6; ++c) cells.push_back({r, c, 1, 1, g[c]});
        ++r;
    }
    // The label spans the first five columns so that the total lands in the sixth, under «Сумма».
    cells.push_back({r, 0, 1, 5, QStringLiteral("Итого")});
    cells.push_back({r, 5, 1, 1, total});
    // r is now the index of the totals row, so r + 1 heights of 16 are needed. With three goods r
    // is 4: one header, three goods and one totals row.
    sketch::draw_cells(s, xs, sketch::edges(top, std::vector<double>(size_t(r + 1), 16)), cells);
}

// The sums add up to the 8 220,00 drawn as the total: 2 280 + 1 690 + 4 250. Changing a row means
// changing that total with it.
const std::vector<QStringList> PDF_GOODS = {
    {"1", "Ремень поликлиновой 6PK1070", "шт", "2", "1 140,00", "2 280,00"},
    {"2", "Ролик обводной ремня", "шт", "1", "1 690,00", "1 690,00"},
    {"3", "Натяжитель ремня генератора", "шт", "1", "4 250,00", "4 250,00"},
};

}  // namespace

// A receipt drawn as a PDF without lines whose first section, right under the header, is the
// containers charged beside the goods: the goods are the delivery, and the total counting both is
// explained.
TEST(StructureDocuments, AHeadingRightUnderAPdfsHeaderOpensItsSection) {
    // The directory and the PDF in it are deleted when this object goes, so it must outlive the
    // parsing.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("receipt.pdf"));
    {
        // The inner block destroys the sketch before the file is read; parsing while it is still
        // alive could meet an unfinished PDF.
        sketch::Sketch s(path);
        s.font(10, true);
        s.text(30, 40, QStringLiteral("Товарный чек № 77 от 12.03.2025"));
        s.font(8);
        s.text(30, 56, QStringLiteral("Продавец: ООО «Аккумуляторный двор», ИНН 3663004455"));
        // Left edges of the six columns. No lines are drawn, so the position of the words is all
        // the reader has to find the columns by.
        const std::vector<double> xs = {30, 150, 360, 390, 430, 490};
        const std::vector<QStringList> rows = {
            {"№", "Наименование", "Ед.", "Кол-во", "Цена", "Сумма"},
            {"Возвратная тара (залог)"},
            {"1", "Ящик пластиковый для АКБ", "шт", "2", "350,00", "700,00"},
            {"Продажа товаров"},
            {"2", "Аккумулятор 6СТ-60 обратной полярности", "шт", "1", "7 450,00", "7 450,00"},
            {"3", "Клемма аккумуляторная латунная", "шт", "2", "180,00", "360,00"},
        };
        double y = 90;
        for (const QStringList& row : rows) {
            // A heading row has a single text and is drawn at the first column's edge, over the
            // numbers, which is how it differs from a goods row on the page.
            for (qsizetype c = 0; c < row.size(); ++c) s.text(xs[std::size_t(c)], y, row[c]);
            y += 14;
        }
        s.text(xs[4], y, QStringLiteral("Итого:"));
        // Counts the crates as well: 700 + 7 450 + 360 = 8 510, against 7 810 for the goods alone.
        s.text(xs[5], y, QStringLiteral("8 510,00"));
    }
    const ParsedDoc doc = parse(path);
    expect_lines(doc, {{"Ящик пластиковый для АКБ", "2", "350", true},
                       {"Аккумулятор 6СТ-60 обратной полярности", "1", "7450"},
                       {"Клемма аккумуляторная латунная", "2", "180"}});
    // In a PDF the heading has to survive as text, brackets included, to be quoted in the doubt.
    EXPECT_TRUE(doc.lines[0].doubts.join(u' ').contains(QStringLiteral("«Возвратная тара (залог)»")));
    EXPECT_TRUE(unexplained(doc.stated, sums_of(doc.lines)).empty());
}

TEST(StructureDocuments, TheSameGoodsTwiceInAPdfAreReadOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copies.pdf"));
    {
        sketch::Sketch s(path);
        // The copies differ in this one line, so they must be recognised by their goods and not by
        // identical pages.
        const QStringList copies = {QStringLiteral("Экземпляр поставщика"), QStringLiteral("Экземпляр покупателя")};
        for (const QString& copy : copies) {
            // A new page for each copy but the first. The comparison is by text, so the labels
            // must stay different from each other.
            if (copy != copies.front()) s.new_page();
            s.font(10, true);
            s.text(30, 40, QStringLiteral("Накладная № 96 от 04.03.2025"));
            s.font(8);
            s.text(30, 56, QStringLiteral("Поставщик: ООО «Ремни и ролики», ИНН 3663001122"));
            s.text(30, 70, copy);
            s.font(8);
            draw_bill(s, 90, PDF_GOODS, QStringLiteral("8 220,00"));
        }
    }
    const ParsedDoc doc = parse(path);
    expect_lines(doc, {{"Ремень поликлиновой 6PK1070", "2", "1140"},
                       {"Ролик обводной ремня", "1", "1690"},
                       {"Натяжитель ремня генератора", "1", "4250"}});
    EXPECT_TRUE(says(doc, "В файле тот же документ ещё раз"));
}

// Letters alone in narrow cells side by side are cells' values, not a word spaced out.
TEST(StructureDocuments, OneLetterWordsWithACellEdgeBetweenThemStayApart) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("letters.pdf"));
    {
        sketch::Sketch s(path);
        s.font(9);
        s.text(30, 40, QStringLiteral("Накладная № 12 от 05.03.2025"));
        // The first three columns are only 11 wide, which puts single letters about as close
        // together as the letters of a spaced-out word. The ruled edges between them are what must
        // keep them apart.
        const std::vector<double> xs = sketch::edges(30, {11, 11, 11, 200, 40, 60});
        std::vector<sketch::GridCell> cells;
        const QStringList head = {"А", "Б", "В", "Наименование", "Кол-во", "Сумма"};
        const QStringList row = {"К", "Т", "С", "Стяжка кабельная 200 мм", "3", "45,00"};
        for (int c = 0; c < 6; ++c) cells.push_back({0, c, 1, 1, head[c]}), cells.push_back({1, c, 1, 1, row[c]});
        sketch::draw_cells(s, xs, sketch::edges(60, {14, 14}), cells);
    }
    // Reads without the frame and without parsing, since the test is about the cells of the table
    // alone.
    const DocContent content = read_in_process(path);
    ASSERT_FALSE(content.tables.empty());
    const Table& t = content.tables.front();
    // The sizes are asserted before the cells are indexed: letters joined into one word would
    // leave a row with fewer columns.
    ASSERT_GE(t.size(), 2u);
    ASSERT_GE(t[0].size(), 3u);
    EXPECT_EQ((QStringList{t[0][0], t[0][1], t[0][2]}), (QStringList{"А", "Б", "В"}));
    EXPECT_EQ((QStringList{t[1][0], t[1][1], t[1][2]}), (QStringList{"К", "Т", "С"}));
}

// A size written with «/», «x», «х» or «*» is the name's, never an article; a comma parts a
// brand only where the table says its names begin with one, or the words before it are written as
// a brand is, or are the row's brand.
TEST(StructureDocuments, SizesStayInTheNameAndACommaPartsABrandOnlyWhereTheTableSaysSo) {
    // The first three fields go into split_name, the last three are what must come out.
    // brand_by_comma stands for a table whose names begin with a brand.
    struct Case {
        QString name_cell, brand_cell;
        bool brand_by_comma;
        QString name, article, brand;
    };
    // The same cell «Колодки тормозные, GDB1550 передние» shows the flag's effect: off, it stays
    // whole; on, the words before the comma become the brand, GDB1550 the article and «передние»
    // the name, however odd that reads. A size after the comma blocks the split even with the flag
    // on. «TRW,» in capitals parts without the flag, and «Trw,» does so because it matches the
    // brand cell, whose spelling is kept.
    const Case cases[] = {
        {"Шина летняя, 195/65 R15 91H", "", false, "Шина летняя, 195/65 R15 91H", "", ""},
        {"Шина летняя, 195/65 R15 91H", "", true, "Шина летняя, 195/65 R15 91H", "", ""},
        {"Диск колёсный, 7,5x17 5x112 ET45", "", true, "Диск колёсный, 7,5x17 5x112 ET45", "", ""},
        {"Болт колёсный, М14х1,5 конус", "", true, "Болт колёсный, М14х1,5 конус", "", ""},
        {"Фитинг, 3/8\" прямой", "", true, "Фитинг, 3/8\" прямой", "", ""},
        {"Ремень, 6*1070 поликлиновой", "", true, "Ремень, 6*1070 поликлиновой", "", ""},
        {"Колодки тормозные, GDB1550 передние", "", false, "Колодки тормозные, GDB1550 передние", "", ""},
        {"Колодки тормозные, GDB1550 передние", "", true, "передние", "GDB1550", "Колодки тормозные"},
        {"TRW, GDB1550 Колодки тормозные", "", false, "Колодки тормозные", "GDB1550", "TRW"},
        {"Trw, GDB1550 Колодки тормозные", "TRW", false, "Колодки тормозные", "GDB1550", "TRW"},
        {"Фильтр, W712/75 масляный", "", true, "масляный", "W712/75", "Фильтр"},
        {"Фильтр топливный, арт. KL 228", "", false, "Фильтр топливный", "KL228", ""},
        // an article written without a label or a comma stays in the name, in brackets or after a brand
        {"Болт колёсный М14х1,5х28 конус (WB-14152)", "", false, "Болт колёсный М14х1,5х28 конус (WB-14152)", "", ""},
        {"Фильтр АКПП с прокладкой (100 136 0003)", "", false, "Фильтр АКПП с прокладкой (100 136 0003)", "", ""},
        {"Гайка колёсная М12х1,25 (46700)", "", false, "Гайка колёсная М12х1,25 (46700)", "", ""},
        {"GATES 3225-00080 Шланг топливный 8 мм", "", false, "GATES 3225-00080 Шланг топливный 8 мм", "", ""},
        {"FEBI BILSTEIN 37400 Антифриз концентрат", "", false, "FEBI BILSTEIN 37400 Антифриз концентрат", "", ""},
        // a size, a pack or a word in brackets is the name's; a car's model after its make is no article
        {"Диск колёсный (7x17)", "", false, "Диск колёсный (7x17)", "", ""},
        {"Колодки тормозные (4 шт)", "", false, "Колодки тормозные (4 шт)", "", ""},
        {"Аккумулятор б/у (сдан)", "", false, "Аккумулятор б/у (сдан)", "", ""},
        {"Лампа (12V)", "", false, "Лампа (12V)", "", ""},
        {"Фильтр масляный (2108)", "", false, "Фильтр масляный (2108)", "", ""},
        {"LADA 2110 Фильтр", "", false, "LADA 2110 Фильтр", "", ""},
    };
    for (const Case& c : cases) {
        const NameParts p = split_name(c.name_cell, {}, c.brand_cell, c.brand_by_comma);
        // Names the cell and the flag in a failure, as several cells appear twice with only the
        // flag changed.
        SCOPED_TRACE(c.name_cell.toStdString() + (c.brand_by_comma ? " (brand first)" : ""));
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.article, c.article);
        EXPECT_EQ(p.brand, c.brand);
    }
}

// A supplier's own code beside no article column is the article: what the name writes stays in it,
// and a labelled article goes beside the code.
TEST(StructureDocuments, ACodeColumnIsTheArticleWhereTheRowHasNone) {
    DocContent c;
    // The first name has a brand in capitals and a comma, which split_name alone would part; with
    // the code taken as the article it must stay whole. In the second only the part marked «арт.»
    // comes off, and BKR6E becomes an alternative article.
    c.tables = {{{"Код", "Наименование", "Кол-во", "Цена", "Сумма"},
                 {"00-09927763", "BOSCH, 0221504470 Катушка зажигания", "1", "3 100,00", "3 100,00"},
                 {"00-44530334", "Свеча зажигания, арт. BKR6E", "4", "518,00", "2 072,00"}}};
    const ParsedDoc doc = parse_content(c, QStringLiteral("upd.docx"));
    ASSERT_EQ(doc.lines.size(), 2u);
    EXPECT_EQ(doc.lines[0].name, QStringLiteral("BOSCH, 0221504470 Катушка зажигания"));
    EXPECT_EQ(doc.lines[0].article, QStringLiteral("00-09927763"));
    EXPECT_EQ(doc.lines[0].brand, QString());
    // No second article may be made of 0221504470, which stays readable in the name.
    EXPECT_TRUE(doc.lines[0].alt_articles.isEmpty());
    EXPECT_EQ(doc.lines[1].name, QStringLiteral("Свеча зажигания"));
    EXPECT_EQ(doc.lines[1].article, QStringLiteral("00-44530334"));
    EXPECT_EQ(doc.lines[1].alt_articles, QStringList{QStringLiteral("BKR6E")});
}

// A goods table's names: a comma parts a brand only where the row's brand column gives it.
TEST(StructureDocuments, InATableACommaPartsOnlyTheBrandItsColumnGives) {
    DocContent c;
    // Both names have a comma before GDB1550. Only the second row's brand column repeats the word
    // before the comma, differing just in case, so only that row is parted.
    c.tables = {{{"Наименование", "Бренд", "Кол-во", "Цена", "Сумма"},
                 {"Колодки тормозные, GDB1550 передние", "", "1", "3 280,00", "3 280,00"},
                 {"Trw, GDB1550 Колодки тормозные", "TRW", "1", "3 280,00", "3 280,00"}}};
    const ParsedDoc doc = parse_content(c, QStringLiteral("bill.xlsx"));
    ASSERT_EQ(doc.lines.size(), 2u);
    EXPECT_EQ(doc.lines[0].name, QStringLiteral("Колодки тормозные, GDB1550 передние"));
    EXPECT_EQ(doc.lines[0].article, QString());
    EXPECT_EQ(doc.lines[1].name, QStringLiteral("Колодки тормозные"));
    EXPECT_EQ(doc.lines[1].article, QStringLiteral("GDB1550"));
    // The spelling comes from the column, not from the «Trw» of the name.
    EXPECT_EQ(doc.lines[1].brand, QStringLiteral("TRW"));
}
