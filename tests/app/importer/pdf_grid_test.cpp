#include "app/importer/read/pdf/alignment.h"
#include "app/importer/read/pdf/grid.h"
#include "app/importer/read/pdf/row_rules.h"
#include "app/importer/read/pdf/rulings.h"
#include "app/importer/read/pdf/text_lines.h"

#include <cmath>

#include <gtest/gtest.h>

#include "app/importer/records.h"

using namespace malvek::pdf;

namespace {

Word word(const char* text, double x0, double top, double x1 = -1) {
    return {QString::fromUtf8(text), {x0, top, x1 < 0 ? x0 + 20 : x1, top + 10}};
}

// A grid of full lines at the given positions.
Rulings grid(const std::vector<double>& xs, const std::vector<double>& ys) {
    Rulings r;
    for (double y : ys) r.horizontal.push_back({y, xs.front(), xs.back()});
    for (double x : xs) r.vertical.push_back({x, ys.front(), ys.back()});
    return r;
}

TEST(PdfRulings, SnapJoinAndDropShortPieces) {
    Rulings pieces;
    pieces.horizontal = {{100.0, 10, 50}, {100.4, 52.5, 90}, {102.9, 95, 120}, {100.2, 200, 202}, {110, 10, 60}};
    pieces.vertical = {{10, 0, 1.5}};
    const Rulings r = normalise(pieces);
    ASSERT_EQ(r.horizontal.size(), 3u);
    const double at = (100.0 + 100.4 + 102.9 + 100.2) / 4;
    EXPECT_DOUBLE_EQ(r.horizontal[0].at, at);  // one position for all four
    EXPECT_EQ(r.horizontal[0].from, 10);       // a 2.5 point gap is joined...
    EXPECT_EQ(r.horizontal[0].to, 90);
    EXPECT_EQ(r.horizontal[1].from, 95);  // ...a 5 point one is not; the 2 point piece is dropped
    EXPECT_EQ(r.horizontal[2].at, 110);
    EXPECT_TRUE(r.vertical.empty());
}

// An area reaching the grid's edge where no line closes it holds no cell; a line stopping short
// of the border by less than kCross still closes; lines that never meet make two tables.
TEST(PdfGrid, OpenAreasAreNoCellsAndSeparateGridsAreSeparateTables) {
    Rulings r = grid({0, 100, 200, 300}, {0, 20, 40});
    r.vertical.back().to = 20;  // the right border stops after the first row
    r.vertical[1].from = 2;     // ends 2 points short of the top line: still closes
    const Rulings lower = grid({0, 50, 100}, {300, 320});
    r.horizontal.insert(r.horizontal.end(), lower.horizontal.begin(), lower.horizontal.end());
    r.vertical.insert(r.vertical.end(), lower.vertical.begin(), lower.vertical.end());
    const Rulings n = normalise(r);
    const std::vector<Word> words = {word("a", 10, 5), word("b", 110, 5), word("c", 210, 5), word("d", 10, 25),
                                     word("e", 210, 25), word("f", 60, 305), word("outside", 400, 5)};
    FinderBudget budget;
    const std::vector<PdfTable> tables = grid_tables(n, words, budget);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0], (PdfTable{{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                                   {QStringLiteral("d"), QString(), std::nullopt}}));
    EXPECT_EQ(tables[1], (PdfTable{{QString(), QStringLiteral("f")}}));
}

// A cell merged over two rows and two columns: positions it covers are absent, its words are
// read as lines; a line running only under part of the header splits only there.
TEST(PdfGrid, MergedAreaAbsentAndItsTextInLines) {
    Rulings r = grid({0, 100, 200, 300}, {0, 20, 40, 60});
    r.horizontal[1] = {20, 100, 300};  // no line under the first column's header
    r.vertical[2] = {200, 20, 60};     // the header's second and third columns are one
    const std::vector<Word> words = {word("Наименование", 5, 12, 90), word("товара", 5, 22, 60),
                                     word("Количество", 150, 5, 240), word("план", 110, 25), word("факт", 210, 25),
                                     word("1", 5, 45), word("2", 110, 45), word("3", 210, 45)};
    FinderBudget budget;
    const std::vector<PdfTable> tables = grid_tables(normalise(r), words, budget);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0], (PdfTable{{QStringLiteral("Наименование\nтовара"), QStringLiteral("Количество"), std::nullopt},
                                   {std::nullopt, QStringLiteral("план"), QStringLiteral("факт")},
                                   {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}}));
}

// A page ruled finer than any table is refused before its grid is laid out; one of a few
// hundred lines each way is a table, but not on every page of a long document.
TEST(PdfGrid, GridsPastTheDocumentsBudgetAreRefused) {
    const auto positions = [](size_t n) {
        std::vector<double> out;
        for (size_t i = 0; i < n; ++i) out.push_back(5.0 * double(i));
        return out;
    };
    const size_t over = size_t(std::sqrt(double(kFinderSteps))) + 2;
    FinderBudget budget;
    EXPECT_THROW(grid_tables(normalise(grid(positions(over), positions(over))), {}, budget), malvek::ImportRefusal);
    FinderBudget document;
    const Rulings page = normalise(grid(positions(300), positions(300)));
    const std::vector<PdfTable> fine = grid_tables(page, {}, document);
    ASSERT_EQ(fine.size(), 1u);
    EXPECT_EQ(fine[0].size(), 299u);
    EXPECT_THROW(for (int i = 0; i < 100; ++i) grid_tables(page, {}, document), malvek::ImportRefusal);
}

// The cells of the table alignment finds in the words.
PdfTable aligned(const std::vector<Word>& words) {
    FinderBudget budget;
    const std::vector<PdfTable> tables = grid_tables(normalise(alignment_rulings(words, budget)), words, budget);
    return tables.size() == 1 ? tables[0] : PdfTable{};
}

// Numbers set by their decimal points, as a tab stop sets them, make a column of their own; so do
// numbers standing flush right close beside a left-aligned neighbour, and a header standing close
// over two columns is read apart.
TEST(PdfAlignment, NumbersByTheirPointsOrRightEdgesMakeColumns) {
    auto number = [](const char* text, double x0, double top, double x1, double point) {
        Word w = word(text, x0, top, x1);
        w.point = point;
        return w;
    };
    const std::vector<Word> points = {word("Наименование", 10, 0, 80), word("Кол-во", 100, 0, 130),
                                      word("Фильтр", 10, 14, 45),       number("2,5", 112, 14, 127, 117),
                                      word("Свеча", 10, 28, 40),        number("10,25", 107, 28, 132, 117),
                                      word("Ремень", 10, 42, 48),       number("100", 102, 42, 117, -1)};
    EXPECT_EQ(aligned(points), (PdfTable{{QStringLiteral("Наименование"), QStringLiteral("Кол-во")},
                                         {QStringLiteral("Фильтр"), QStringLiteral("2,5")},
                                         {QStringLiteral("Свеча"), QStringLiteral("10,25")},
                                         {QStringLiteral("Ремень"), QStringLiteral("100")}}));
    // quantities flush right at 130 a word space before units flush left at 133; prices after them
    const std::vector<Word> close = {
        word("Товар", 10, 0, 40),   word("Кол-во", 104, 0, 130), word("Ед.", 133, 0, 148), word("Цена", 170, 0, 190),
        word("Фильтр", 10, 14, 45), word("4", 125, 14, 130),     word("шт", 133, 14, 145), word("1", 166, 14, 171),
        word("184,00", 173, 14, 200), word("Колодки", 10, 28, 50), word("1", 125, 28, 130), word("компл", 133, 28, 162),
        word("2", 166, 28, 171),    word("890,00", 173, 28, 200), word("Лампа", 10, 42, 40),  word("12", 120, 42, 130),
        word("шт", 133, 42, 145),   word("415,00", 173, 42, 200)};
    EXPECT_EQ(aligned(close), (PdfTable{{QStringLiteral("Товар"), QStringLiteral("Кол-во"), QStringLiteral("Ед."), QStringLiteral("Цена")},
                                        {QStringLiteral("Фильтр"), QStringLiteral("4"), QStringLiteral("шт"), QStringLiteral("1 184,00")},
                                        {QStringLiteral("Колодки"), QStringLiteral("1"), QStringLiteral("компл"), QStringLiteral("2 890,00")},
                                        {QStringLiteral("Лампа"), QStringLiteral("12"), QStringLiteral("шт"), QStringLiteral("415,00")}}));
}

// Like names ending in figures that line up ("Антифриз G12 5 кг" three times over) stay whole in a
// long list: so few numbers in line are no column.
TEST(PdfAlignment, FiguresOfLikeNamesInALongListAreNoColumn) {
    std::vector<Word> words = {word("Товар", 10, 0, 40), word("Кол-во", 200, 0, 230)};
    for (int r = 1; r <= 10; ++r) {
        const double top = 14.0 * r;
        if (r % 3 == 0) {
            words.push_back(word("Антифриз", 10, top, 60));
            words.push_back(word("G12", 63, top, 80));
            words.push_back(word("5", 83, top, 88));
            words.push_back(word("кг", 91, top, 103));
        } else {
            words.push_back(word("Фильтр", 10, top, 45));
            words.push_back(word(QByteArray::number(r).constData(), 50, top, 50 + 5.0 * r));
        }
        words.push_back(word("1", 225, top, 230));
    }
    const PdfTable t = aligned(words);
    ASSERT_EQ(t.size(), 11u);
    for (const auto& row : t) EXPECT_EQ(row.size(), 2u);
    EXPECT_EQ(t[3], (std::vector<Cell>{QStringLiteral("Антифриз G12 5 кг"), QStringLiteral("1")}));
}

// Rules between rows take the columns of the header drawn in boxes over them, or of the text where
// no line crosses any row; a drawn grid with a row merged across is left as it is.
TEST(PdfRowRules, RowsDrawnWithRulesOnlyTakeTheirColumnsFromTheHeaderOrTheText) {
    const std::vector<Word> words = {word("Товар", 5, 5, 40),    word("Кол-во", 105, 5, 140), word("Цена", 205, 5, 240),
                                     word("Фильтр", 5, 25, 40),  word("4", 135, 25, 140),     word("450,00", 215, 25, 240),
                                     word("Свеча", 5, 45, 40),   word("12", 130, 45, 140),    word("90,00", 220, 45, 240),
                                     word("Ремень", 5, 65, 40),  word("1", 135, 65, 140),     word("1 250,00", 205, 65, 240)};
    auto rules = [](bool boxed_header, bool edges) {
        Rulings r;
        for (double y : {0, 20, 40, 60, 80}) r.horizontal.push_back({y, 0, 300});
        if (boxed_header)
            for (double x : {0, 100, 200, 300}) r.vertical.push_back({x, 0, 20});
        if (edges)
            for (double x : {0, 300}) r.vertical.push_back({x, 0, 80});
        return normalise(r);
    };
    const PdfTable want = {{QStringLiteral("Товар"), QStringLiteral("Кол-во"), QStringLiteral("Цена")},
                           {QStringLiteral("Фильтр"), QStringLiteral("4"), QStringLiteral("450,00")},
                           {QStringLiteral("Свеча"), QStringLiteral("12"), QStringLiteral("90,00")},
                           {QStringLiteral("Ремень"), QStringLiteral("1"), QStringLiteral("1 250,00")}};
    for (const auto& [boxed, edges] : {std::pair{false, false}, {false, true}, {true, false}}) {
        FinderBudget budget;
        const std::vector<PdfTable> tables = grid_tables(complete_row_rulings(rules(boxed, edges), words, budget), words, budget);
        ASSERT_EQ(tables.size(), 1u) << boxed << edges;
        EXPECT_EQ(tables[0], want) << boxed << edges;
    }
    // a grid drawn whole but for one row merged across: nothing to add
    Rulings grid_lines = grid({0, 100, 200, 300}, {0, 20, 40, 60, 80});
    grid_lines.vertical = {{0, 0, 80}, {100, 0, 20}, {100, 40, 80}, {200, 0, 20}, {200, 40, 80}, {300, 0, 80}};
    const Rulings whole = normalise(grid_lines);
    FinderBudget budget;
    const Rulings same = complete_row_rulings(whole, words, budget);
    EXPECT_EQ(same.vertical.size(), whole.vertical.size());
    EXPECT_EQ(same.horizontal.size(), whole.horizontal.size());
}

// Between two rules, a goods row whose texts wrap in their cells, its figures on the middle line,
// is one row, and so is a header whose name wraps beside names of one line; two goods lines
// between two rules, each with its figures, are two.
TEST(PdfRowRules, WrappedCellsOfARowStayOneRowAndGoodsLinesApartAreTwo) {
    const std::vector<Word> words = {
        word("Товар", 5, 10, 40),      word("Кол-во", 105, 10, 140), word("Ед.", 160, 2, 180),    word("изм.", 160, 18, 180),
        word("Цена", 205, 10, 240),    word("Фильтр", 5, 32, 40),    word("без", 160, 32, 180),   word("4", 135, 39, 140),
        word("450,00", 215, 39, 240),  word("масляный", 5, 46, 50),  word("НДС", 160, 46, 180),   word("Свеча", 5, 65, 40),
        word("12", 130, 65, 140),      word("20%", 160, 65, 180),    word("90,00", 220, 65, 240), word("Ремень", 5, 82, 40),
        word("1", 135, 82, 140),       word("20%", 160, 82, 180),    word("1 250,00", 205, 82, 240), word("Масло", 5, 98, 40),
        word("2", 135, 98, 140),       word("20%", 160, 98, 180),    word("800,00", 215, 98, 240)};
    Rulings r;
    for (double y : {0, 30, 60, 80, 110}) r.horizontal.push_back({y, 0, 300});
    FinderBudget budget;
    const std::vector<PdfTable> tables = grid_tables(complete_row_rulings(normalise(r), words, budget), words, budget);
    ASSERT_EQ(tables.size(), 1u);
    const auto row = [](std::initializer_list<const char*> cells) {
        std::vector<Cell> out;
        for (const char* c : cells) out.push_back(QString::fromUtf8(c));
        return out;
    };
    EXPECT_EQ(tables[0], (PdfTable{row({"Товар", "Кол-во", "Ед.\nизм.", "Цена"}), row({"Фильтр\nмасляный", "4", "без\nНДС", "450,00"}),
                                   row({"Свеча", "12", "20%", "90,00"}), row({"Ремень", "1", "20%", "1 250,00"}),
                                   row({"Масло", "2", "20%", "800,00"})}));

    // a header whose unit and rate names wrap above and below the line naming the other columns
    const std::vector<Word> header = {
        word("Товар", 5, 10, 40),  word("Кол-во", 105, 10, 140), word("Ед.", 160, 2, 180), word("изм.", 160, 18, 180),
        word("Цена", 205, 10, 240), word("Ставка", 250, 2, 275), word("НДС", 250, 18, 275), word("Сумма", 290, 10, 320),
        word("Фильтр", 5, 35, 40), word("4", 135, 35, 140),       word("шт", 160, 35, 180), word("450,00", 215, 35, 240),
        word("20%", 250, 35, 275), word("1 800,00", 285, 35, 320), word("Свеча", 5, 55, 40), word("12", 130, 55, 140),
        word("шт", 160, 55, 180),  word("90,00", 220, 55, 240),  word("20%", 250, 55, 275), word("1 080,00", 285, 55, 320),
        word("Ремень", 5, 75, 40), word("1", 135, 75, 140),       word("шт", 160, 75, 180), word("1 250,00", 205, 75, 240),
        word("20%", 250, 75, 275), word("1 250,00", 285, 75, 320)};
    Rulings hr;
    for (double y : {0, 30, 50, 70, 90}) hr.horizontal.push_back({y, 0, 330});
    const std::vector<PdfTable> headed = grid_tables(complete_row_rulings(normalise(hr), header, budget), header, budget);
    ASSERT_EQ(headed.size(), 1u);
    ASSERT_EQ(headed[0].size(), 4u);
    EXPECT_EQ(headed[0][0], row({"Товар", "Кол-во", "Ед.\nизм.", "Цена", "Ставка\nНДС", "Сумма"}));
}

// A page of scattered short strokes has hundreds of short stacks of rules and thousands of
// vertical pieces; each stack looks only at the pieces inside its extent, within the budget.
TEST(PdfRowRules, ManyStacksAndScatteredPiecesStayWithinTheBudget) {
    Rulings r;
    for (int k = 0; k < 800; ++k) {
        const double from = 5.0 * (k % 100), to = from + 10 + 5.0 * (k / 100);
        for (double dy : {0, 5, 10}) r.horizontal.push_back({20.0 * k + dy, from, to});
    }
    for (int i = 0; i < 6000; ++i) {
        const double top = -10.0 * (i / 125) - 5;
        r.vertical.push_back({4.0 * (i % 125), top, top + 4});
    }
    const Rulings lines = normalise(r);
    ASSERT_GT(lines.vertical.size(), 5000u);
    FinderBudget budget;
    EXPECT_NO_THROW(complete_row_rulings(lines, {}, budget));
}

TEST(PdfTextLines, WordsByLineLeftToRightSpacesWhereApart) {
    const std::vector<Word> words = {word("мир", 40, 0.5), word("Привет,", 0, 0, 38), word("ниже", 0, 14, 15),
                                     word("слитно", 20, 14, 40), word("-часть", 40.5, 14.2, 60)};
    std::vector<const Word*> all;
    for (const Word& w : words) all.push_back(&w);
    EXPECT_EQ(block_text(all), QStringLiteral("Привет, мир\nниже слитно-часть"));
    EXPECT_EQ(block_text({}), QString());
}

// Two lines of a cell, by what they write: one text only where neither piece is written as a
// whole, or where a figure's thousands space parted it (grouped: the cell's width decides).
TEST(PdfTextLines, LinesOfACellJoinWhereAFigureOrACodeWrapped) {
    struct Case {
        const char* above;
        const char* below;
        CellBreak expected;
    };
    const Case cases[] = {
        {"9870-", "00", CellBreak::glued},
        {"1 450-", "50", CellBreak::glued},
        {"2190-", "3743010", CellBreak::glued},
        {"1450", ",50", CellBreak::glued},
        {"1 450", ".5", CellBreak::glued},
        {"1", "450,50", CellBreak::grouped},
        {"12 345", "678-90", CellBreak::grouped},
        {"Итого 1", "450 000", CellBreak::grouped},
        {"100,00", "200,00", CellBreak::apart},  // a figure over another: a price over its VAT
        {"100,00", "20,00", CellBreak::apart},
        {"1450", "50", CellBreak::apart},
        {"2", "шт", CellBreak::apart},
        {"1234", "567,00", CellBreak::apart},  // four digits group no thousands
        {"1", "4500,00", CellBreak::apart},
        {"1", "45,50", CellBreak::apart},
        {"1", "450,5", CellBreak::apart},
        {"шт1", "450", CellBreak::apart},
        {"1450", ",500", CellBreak::apart},
        {"9870 -", "00", CellBreak::apart},  // a dash between words
        {"Коли-", "чество", CellBreak::apart},  // a word's hyphen is the header's to join
        {"10702070/281026/50", "21344/7", CellBreak::apart},
        {"", "00", CellBreak::apart},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cell_break(QString::fromUtf8(c.above), QString::fromUtf8(c.below)), c.expected)
            << c.above << " | " << c.below;
}

// A figure broken at its thousands space is one only in a cell too narrow for it on one line, the
// padding told by the side its lines are set to; a figure broken after its kopecks' dash is one in
// any cell.
TEST(PdfGrid, AFigureWrappedInItsCellIsOneText) {
    const Rulings r = grid({0, 40, 100, 260}, {0, 30, 60});
    const std::vector<Word> words = {
        word("1", 30, 2, 36),      word("450,50", 8, 14, 36),     // narrow, set right: «1 450,50» would not fit
        word("500", 61, 2, 79),    word("100,00", 52, 14, 88),    // centred: no padding told, and both fit
        word("500", 230, 2, 256),  word("100,00", 220, 14, 256),  // wide: two figures one under the other
        word("9870-", 12, 32, 36), word("00", 26, 44, 36),        word("1", 250, 32, 256), word("450", 238, 44, 256)};
    FinderBudget budget;
    const std::vector<PdfTable> tables = grid_tables(normalise(r), words, budget);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0], (PdfTable{{QStringLiteral("1 450,50"), QStringLiteral("500\n100,00"), QStringLiteral("500\n100,00")},
                                   {QStringLiteral("9870-00"), QString(), QStringLiteral("1\n450")}}));
}


// A figure over another in a cell that holds several rows is two rows' figures where another cell
// holds two figures level with them that are not one; a wrapped figure beside a wrapped sum, or
// beside a name, stays one.
TEST(PdfGrid, FiguresOfTwoRowsInOneCellStayApart) {
    const Rulings r = grid({0, 20, 40, 150, 170}, {0, 30});
    const std::vector<Word> rows_close = {
        word("1", 2, 2, 8),  word("2", 2, 10, 8),     word("2", 32, 2, 38), word("100", 26, 10, 38),
        word("Шайба", 42, 2, 70), word("Хомут", 42, 10, 70)};
    const std::vector<Word> wrapped = {
        word("1", 2, 2, 8), word("2", 32, 2, 38), word("100", 26, 10, 38), word("Шайба", 42, 2, 70),
        word("медная", 42, 10, 76), word("4", 162, 2, 168), word("200", 156, 10, 168)};
    FinderBudget budget;
    const std::vector<PdfTable> apart = grid_tables(normalise(r), rows_close, budget);
    ASSERT_EQ(apart.size(), 1u);
    EXPECT_EQ(apart[0], (PdfTable{{QStringLiteral("1\n2"), QStringLiteral("2\n100"), QStringLiteral("Шайба\nХомут"), QString()}}));
    const std::vector<PdfTable> one = grid_tables(normalise(r), wrapped, budget);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (PdfTable{{QStringLiteral("1"), QStringLiteral("2 100"), QStringLiteral("Шайба\nмедная"), QStringLiteral("4 200")}}));
}

}  // namespace
