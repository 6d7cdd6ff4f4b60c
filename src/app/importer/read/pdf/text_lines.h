#pragma once

// Reading words as text: grouped into lines by their height on the page, each line left to right.

#include <QString>

#include <vector>

#include "app/importer/read/pdf/layout.h"

namespace malvek::pdf {

using WordLine = std::vector<const Word*>;

// The words' lines, top to bottom, each read left to right.
std::vector<WordLine> text_lines(std::vector<const Word*> words);

// One line's words, a space between two that stand apart.
QString line_text(const WordLine& line);

// The words' lines joined by "\n"; the empty text for no words.
QString block_text(std::vector<const Word*> words);

// How two lines of one cell meet, by what they write: as two texts; glued, one text broken right
// after a hyphen between digits («9870-» over «00», «2190-» over «3743010») or right before a
// figure's kopecks («1450» over «,50»), neither piece a figure as written; or as a figure broken
// at its thousands space («1» over «450,50»), which is one text only where the cell was too narrow
// for both pieces on one line, since each piece is a figure too.
enum class CellBreak { apart, glued, grouped };
CellBreak cell_break(QStringView above, QStringView below);

// The lines of the cells of one table, and where they hold figures: two lines of one cell are the
// cells of two rows standing close where another cell holds a figure level with each of them,
// the two not one figure either (a column ruled down the whole table holds every row's cells).
class TableLines {
public:
    // The lines of the cell numbered `cell` (from 0, in the order they are added).
    void add(std::vector<const Word*> words);
    void finish();  // after the last add
    const std::vector<WordLine>& lines(size_t cell) const { return cells_[cell]; }
    bool parted(size_t cell, const WordLine& upper, const WordLine& lower) const;

private:
    struct Mark {
        double cy;
        size_t cell;
        size_t line;
    };
    std::vector<std::vector<WordLine>> cells_;
    std::vector<std::vector<QString>> texts_;
    std::vector<Mark> figures_;  // by height on the page
};

// The words of a cell standing between `left` and `right` as its text: its lines joined by "\n",
// except where a figure or a code wrapped over two of them (cell_break) within one row's cell.
QString cell_text(std::vector<const Word*> words, double left, double right);
QString cell_text(const TableLines& table, size_t cell, double left, double right);

}  // namespace malvek::pdf
