// Documents of shapes whose rules once cost more than the file (the benchmarks time them at 1 MB):
// read here at a small size for what they give. Copies of one document against two documents of
// the same goods, and a recognition that runs out of memory.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#define SHAPES_OUT_OF_MEMORY_TEST 1
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "app/importer/recognise/figures.h"
#include "app/importer/recognise/parse.h"
#include "app/importer/recognise/parse_internals.h"
#include "app/importer/read/readers.h"
#include "support/pdf_sketch.h"
#include "support/zip_maker.h"

using namespace malvek;

namespace shapes_test {

const Row HEADER = {"№", "Наименование", "Кол-во", "Ед.", "Цена", "Сумма"};
const QString TEXT = QStringLiteral("Счет на оплату № 5 от 01.02.2024\nПоставщик: ООО «Альфа»\n");

Row goods(int i) {
    return {QString::number(i + 1), QStringLiteral("Фильтр масляный %1").arg(i), "2", "шт", "100,00", "200,00"};
}

bool says(const ParsedDoc& doc, const QString& start) {
    return std::any_of(doc.warnings.begin(), doc.warnings.end(), [&](const QString& w) { return w.startsWith(start); });
}

QStringList unexplained_of(const ParsedDoc& doc) {
    const LinesSums sums = sums_of(doc.lines);
    QStringList out;
    for (const StatedFigure& f : unexplained(doc.stated, sums)) out << unexplained_text(f, int(sums.lines.size()));
    return out;
}

}  // namespace shapes_test

using namespace shapes_test;

// A header in two languages names its column by a half; a run of « / » past a few halves is no such
// header, and rows of such runs over a table leave its goods as they are.
TEST(Shapes, AHeaderOfManyHalvesIsLookedAtAFewTimes) {
    const struct {
        const char* header;
        std::optional<Role> role;
    } cases[] = {
        {"№ / No.", Role::num},
        {"No. / №", Role::num},
        {"Qty / Кол-во", Role::qty},
        {"a / b / c / №", Role::num},
        {"a / b / c / d / №", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(role_of_cell(QString::fromUtf8(c.header)), c.role) << c.header;

    DocContent content;
    content.text = TEXT;
    Table t;
    for (int i = 0; i < 3; ++i) t.push_back({QStringLiteral("x / ").repeated(2000) + u'x'});
    t.push_back(HEADER);
    for (int i = 0; i < 4; ++i) t.push_back(goods(i));
    content.tables = {t};
    const ParsedDoc doc = parse_content(content, QStringLiteral("crafted.xlsx"));
    ASSERT_EQ(doc.lines.size(), 4u);
    EXPECT_EQ(doc.lines[3].name, QStringLiteral("Фильтр масляный 3"));
}

// A service or a deposit on each of many rows: each a charge the payable holds, all of them
// together, however many; the review's check and the figures agree.
TEST(Shapes, ChargesOnManyRowsAreTermsOfThePayable) {
    const struct {
        const char* what;
        Row extra;
        const char* warning;
    } cases[] = {
        {"services", {"", "Доставка", "1", "усл", "50,00", "50,00"}, "Строк услуг (доставка, упаковка и другие — не товар): 40"},
        {"deposits", {"", "Залог за возвратную тару", "1", "шт", "50,00", "50,00"}, "Строк залога за возвратную тару: 40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DocContent content;
        Table t{HEADER};
        for (int i = 0; i < 40; ++i) {
            t.push_back(goods(i));
            t.push_back(c.extra);
        }
        content.tables = {t};
        content.text = TEXT + QStringLiteral("Итого к оплате: 10 000,00");
        const ParsedDoc doc = parse_content(content, QStringLiteral("crafted.xlsx"));
        ASSERT_EQ(doc.lines.size(), 80u);
        EXPECT_EQ(std::count_if(doc.lines.begin(), doc.lines.end(), [](const ParsedLine& l) { return l.left_out; }), 40);
        EXPECT_TRUE(says(doc, QString::fromUtf8(c.warning)));
        EXPECT_EQ(std::count_if(doc.stated.begin(), doc.stated.end(),
                                [](const StatedFigure& f) { return f.kind == StatedFigure::Kind::charge; }),
                  40);
        EXPECT_EQ(unexplained_of(doc), QStringList());
    }
    // the lines alone, or with a part of the charges, explain no payable
    std::vector<StatedFigure> stated(40, {StatedFigure::Kind::charge, Decimal(50), QStringLiteral("Доставка")});
    stated.push_back({StatedFigure::Kind::total, Decimal(250), QStringLiteral("Итого к оплате")});
    LinesSums sums;
    sums.has_net = true;
    sums.lines = {{Decimal(200), Decimal(200), Decimal(0)}};
    EXPECT_EQ(unexplained(stated, sums).size(), 1u);
    stated.back().value = Decimal(2200);
    EXPECT_TRUE(unexplained(stated, sums).empty());
}

// The totals of every page with their VAT written in the text: the last of them are held against
// the lines, the document's own totals among them.
TEST(Shapes, TheTextsTotalsOfManyPagesEndInTheDocumentsOwn) {
    DocContent content;
    Table t{HEADER};
    for (int i = 0; i < 3; ++i) t.push_back(goods(i));
    content.tables = {t};
    content.text = TEXT;
    for (int p = 0; p < 300; ++p)
        content.text += QStringLiteral("Итого по странице %1: %2,00\nВ том числе НДС: %3,00\n").arg(p + 1).arg(1000 + p).arg(100 + p);
    content.text += QStringLiteral("Всего к оплате: 600,00\nВ том числе НДС 20 %: 100,00");
    const std::vector<TotalFigure> totals = totals_of(text_figures(content.text, NumberForm::usual));
    ASSERT_EQ(totals.size(), FIGURES_MOST);
    EXPECT_EQ(totals.back().value, Decimal(100));
    const ParsedDoc doc = parse_content(content, QStringLiteral("crafted.xlsx"));
    ASSERT_EQ(doc.lines.size(), 3u);
    EXPECT_EQ(doc.total_gross, Decimal(600));
}

// Paragraphs whose marks a tracked change deleted run on into one line, however many; a run of them
// holding only spaces is still no text between two parts of a table.
TEST(Shapes, ParagraphsJoinedByDeletedMarksMakeOneLine) {
    QTemporaryDir dir;
    const auto joined = [](const QByteArray& text) {
        return "<w:p><w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"a\"/></w:rPr></w:pPr><w:r><w:t xml:space=\"preserve\">" +
               text + "</w:t></w:r></w:p>";
    };
    const auto table = [](int from, int to) {
        QByteArray out = "<w:tbl>";
        for (int i = from; i < to; ++i) {
            out += "<w:tr>";
            for (const QString& cell : i < 0 ? HEADER : goods(i)) out += "<w:tc><w:p><w:r><w:t>" + cell.toUtf8() + "</w:t></w:r></w:p></w:tc>";
            out += "</w:tr>";
        }
        return out + "</w:tbl>";
    };
    QByteArray body = "<w:p><w:r><w:t>Счет на оплату № 5 от 01.02.2024</w:t></w:r></w:p>";
    QString expected_line;
    for (int i = 0; i < 3000; ++i) {
        body += joined("Абзац " + QByteArray::number(i) + ' ');
        expected_line += QStringLiteral("Абзац %1 ").arg(i);
    }
    body += "<w:p/>" + table(-1, 2);
    // the second part after a page break, with joined paragraphs of spaces before it
    body += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    for (int i = 0; i < 50; ++i) body += joined("  ");
    body += "<w:p/>" + table(2, 4);
    const QString path = dir.filePath(QStringLiteral("joined.docx"));
    ASSERT_TRUE(write_zip(path, ooxml_parts::document(body)));
    const DocContent content = read_in_process(path);
    EXPECT_EQ(content.text.split(u'\n').at(1), expected_line);
    ASSERT_EQ(content.tables.size(), 1u);
    EXPECT_EQ(content.tables[0].size(), 5u);
    const ParsedDoc doc = parse_content(content, path);
    EXPECT_EQ(doc.lines.size(), 4u);
}

namespace shapes_test {

// Sheets of a workbook, each its own part of the text.
DocContent sheets(const std::vector<std::pair<QString, Table>>& titled) {
    DocContent c;
    for (const auto& [title, table] : titled) {
        const qsizetype from = c.text.isEmpty() ? 0 : c.text.size() + 1;
        QStringList lines{title};
        for (const Row& r : table) lines << row_line(r);
        c.text += (c.text.isEmpty() ? QString() : QStringLiteral("\n")) + lines.join(u'\n');
        c.tables.push_back(table);
        c.table_info.push_back({{}, from, c.text.size() - from, {}, QStringLiteral("Лист%1").arg(c.tables.size())});
    }
    return c;
}

const Row ARTICLE_HEADER = {"Артикул", "Наименование", "Кол-во", "Цена", "Сумма"};

// Two lines of the same names and quantities; their articles, prices or names as `changed` writes them.
Table bill_table(const QStringList& articles, const QStringList& names = {"Фильтр масляный", "Колодки тормозные"}) {
    return {ARTICLE_HEADER, {articles[0], names[0], "2", "450,00", "900,00"},
            {articles[1], names[1], "1", "2 800,00", "2 800,00"}, {"", "Итого:", "", "", "3 700,00"}};
}

}  // namespace shapes_test

// A second copy is the same document: the same number and date over the same goods, or lines alike
// in every field the two print. Two bills of the same names and quantities are two deliveries.
TEST(Shapes, TwoBillsOnTwoSheetsBothLoadAndACopyOnce) {
    const QString bill_417 = QStringLiteral("Счет на оплату № 417 от 12.03.2025");
    const QString bill_418 = QStringLiteral("Счет на оплату № 418 от 12.03.2025");
    const QStringList articles = {"OC 90", "GDB1550"};
    const QStringList others = {"OC 47", "GDB1330"};
    const struct {
        const char* what;
        QString second_title;
        Table second;
        std::size_t lines;
    } cases[] = {
        {"two bills, every article differs", bill_418, bill_table(others), 4},
        {"the same bill twice", bill_417, bill_table(articles), 2},
        {"a bill and its waybill, alike in every field", QStringLiteral("Расходная накладная № 55 от 13.03.2025"),
         bill_table(articles), 2},
        {"a bill and its waybill, the waybill's names holding their articles", QStringLiteral("Расходная накладная № 55 от 13.03.2025"),
         bill_table(articles, {"Фильтр масляный OC 90", "Колодки тормозные GDB1550"}), 2},
        {"the same bill, its names written otherwise", bill_417,
         bill_table(articles, {"Фильтр масляный Mann", "Колодки тормозные TRW"}), 2},
        {"a bill and its waybill, the waybill's articles spaced otherwise and its names led by their brands",
         QStringLiteral("Расходная накладная № 55 от 13.03.2025"),
         bill_table({"OC90", "GDB 1550"}, {"MAHLE Фильтр масляный", "TRW Колодки тормозные"}), 2},
        {"a bill and its waybill, the waybill printing the seller's own codes", QStringLiteral("Расходная накладная № 55 от 13.03.2025"),
         bill_table({"00-000417", "00-001550"}), 2},
        {"two bills, other prices", bill_418,
         {ARTICLE_HEADER, {"OC 90", "Фильтр масляный", "2", "470,00", "940,00"},
          {"GDB1550", "Колодки тормозные", "1", "2 900,00", "2 900,00"}, {"", "Итого:", "", "", "3 840,00"}}, 4},
        {"two bills, other names", bill_418, bill_table(articles, {"Фильтр воздушный", "Колодки тормозные"}), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DocContent content = sheets({{bill_417, bill_table(articles)}, {c.second_title, c.second}});
        const ParsedDoc doc = parse_content(content, QStringLiteral("bills.xlsx"));
        EXPECT_EQ(doc.lines.size(), c.lines);
        EXPECT_EQ(says(doc, QStringLiteral("Те же товары в файле есть ещё раз")), c.lines == 2);
    }
}

// A Word file's paragraphs come as tables of their own: a goods table's document is titled by those
// before it. Its waybill printing the seller's codes is the bill's copy; another bill is not.
TEST(Shapes, AWordFilesBillAndItsWaybillLoadOnceTwoBillsBoth) {
    const struct {
        const char* second_title;
        QStringList second_articles;
        std::size_t lines;
    } cases[] = {{"Расходная накладная № 55 от 13.03.2025", {"00-000417", "00-001550"}, 2},
                 {"Счет на оплату № 418 от 12.03.2025", {"OC 47", "GDB1330"}, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second_title);
        DocContent content;
        content.tables = {{{"Счет на оплату № 417 от 12.03.2025"}}, bill_table({"OC 90", "GDB1550"}),
                          {{QString::fromUtf8(c.second_title)}}, bill_table(c.second_articles)};
        QStringList text;
        for (const Table& t : content.tables)
            for (const Row& r : t) text << row_line(r);
        content.text = text.join(u'\n');
        EXPECT_EQ(parse_content(content, QStringLiteral("bills.docx")).lines.size(), c.lines);
    }
}

// Many bills alike but for their last line are each read.
TEST(Shapes, SheetsAlikeButForTheirLastLineAreEachRead) {
    std::vector<std::pair<QString, Table>> titled;
    for (int k = 0; k < 60; ++k) {
        Table t = bill_table({"OC 90", "GDB1550"});
        t[2][0] = QStringLiteral("GDB%1").arg(k);
        titled.push_back({QStringLiteral("Счет на оплату № %1 от 12.03.2025").arg(400 + k), t});
    }
    const ParsedDoc doc = parse_content(sheets(titled), QStringLiteral("bills.xlsx"));
    EXPECT_EQ(doc.lines.size(), 120u);
    EXPECT_FALSE(says(doc, QStringLiteral("Те же товары в файле есть ещё раз")));
}

// Two bills printed one after the other in one PDF, every article different: both load.
TEST(Shapes, TwoBillsInOnePdfBothLoad) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bills.pdf"));
    {
        sketch::Sketch s(path);
        const std::vector<double> xs = sketch::edges(30, {60, 220, 50, 80, 80});
        const struct {
            const char* title;
            QStringList articles;
        } bills[] = {{"Счет на оплату № 417 от 12.03.2025", {"OC 90", "GDB1550"}},
                     {"Счет на оплату № 418 от 12.03.2025", {"OC 47", "GDB1330"}}};
        for (const auto& b : bills) {
            if (&b != bills) s.new_page();
            s.font(10, true);
            s.text(30, 40, QString::fromUtf8(b.title));
            s.font(8);
            s.text(30, 56, QStringLiteral("Поставщик: ООО «Ремни и ролики», ИНН 3663001122"));
            std::vector<sketch::GridCell> cells;
            const Table t = bill_table(b.articles);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 5; ++c) cells.push_back({r, c, 1, 1, t[std::size_t(r)][std::size_t(c)]});
            cells.push_back({3, 0, 1, 4, QStringLiteral("Итого:")});
            cells.push_back({3, 4, 1, 1, QStringLiteral("3 700,00")});
            sketch::draw_cells(s, xs, sketch::edges(80, {16, 16, 16, 16}), cells);
        }
    }
    const ParsedDoc doc = parse_content(read_in_process(path), path);
    ASSERT_EQ(doc.lines.size(), 4u);
    EXPECT_EQ(doc.lines[2].article, QStringLiteral("OC 47"));
    EXPECT_FALSE(says(doc, QStringLiteral("В файле тот же документ ещё раз")));
}

#if defined(SHAPES_OUT_OF_MEMORY_TEST)
// Memory run out in the middle of the recognition ends in the refusal, not in the program's end.
TEST(ShapesDeathTest, ARecognitionOutOfMemoryEndsInTheRefusal) {
    DocContent content;
    content.text = TEXT;
    Table t{HEADER};
    for (int i = 0; i < 20000; ++i) t.push_back(goods(i));
    content.tables = {t};
    const auto out_of_memory = [&] {
        // the address space held to what the process has, and a little more
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t have = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
        // the hard limit kept: one set from outside (ulimit -v) cannot be raised
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = have + (rlim_t(8) << 20);
        if (limit.rlim_max != RLIM_INFINITY) limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max);
        setrlimit(RLIMIT_AS, &limit);
        try {
            parse_content(content, QStringLiteral("big.xlsx"));
            std::fputs("read whole", stderr);
        } catch (const ImportRefusal& e) {
            std::fputs(e.text().toUtf8().constData(), stderr);
            std::fputs(refusal_detail(e).toUtf8().constData(), stderr);
        }
        std::fflush(stderr);
        std::_Exit(0);
    };
    EXPECT_EXIT(out_of_memory(), ::testing::ExitedWithCode(0),
                "Файл не удалось прочитать: он слишком большой или повреждён.*out of memory");
}
#endif
