#include "app/importer/pdf/grid.h"
#include "app/importer/pdf/rulings.h"
#include "app/importer/pdf/text_lines.h"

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
    EXPECT_THROW(grid_tables(normalise(grid(positions(over), positions(over))), {}, budget), malvek::ImportError_);
    FinderBudget document;
    const Rulings page = normalise(grid(positions(300), positions(300)));
    const std::vector<PdfTable> fine = grid_tables(page, {}, document);
    ASSERT_EQ(fine.size(), 1u);
    EXPECT_EQ(fine[0].size(), 299u);
    EXPECT_THROW(for (int i = 0; i < 100; ++i) grid_tables(page, {}, document), malvek::ImportError_);
}

TEST(PdfTextLines, WordsByLineLeftToRightSpacesWhereApart) {
    const std::vector<Word> words = {word("мир", 40, 0.5), word("Привет,", 0, 0, 38), word("ниже", 0, 14, 15),
                                     word("слитно", 20, 14, 40), word("-часть", 40.5, 14.2, 60)};
    std::vector<const Word*> all;
    for (const Word& w : words) all.push_back(&w);
    EXPECT_EQ(block_text(all), QStringLiteral("Привет, мир\nниже слитно-часть"));
    EXPECT_EQ(block_text({}), QString());
}

}  // namespace
