#pragma once

// What the PDF extractor works on: words and ruling lines placed on a page, and the tables it
// gives. Distances are in points (1/72 inch), on the page as it is shown: x to the right, y down.

#include <QString>

#include <optional>
#include <vector>

namespace malvek::pdf {

// Tolerances of the extractor, in points unless said otherwise.
inline constexpr double kAxisSlack = 0.5;   // a straight piece drifting no more across its run is horizontal or vertical
inline constexpr double kSnap = 3.0;        // rulings of one direction this close across their run are one line
inline constexpr double kJoin = 3.0;        // pieces of one line with gaps no wider than this are one line
inline constexpr double kMinRuling = 3.0;   // shorter joined lines are dots, ticks or glyph parts, never rulings
inline constexpr double kBar = kSnap;       // a filled shape thicker both ways is a background, not a line
inline constexpr double kCross = 3.0;       // a line ending this short of another still meets it
inline constexpr double kSameLine = 0.5;    // words whose centres differ by less than this share of a word's height stand on one line
inline constexpr double kWordGap = 0.15;    // characters further apart than this share of their height are two words
inline constexpr double kPhraseGap = 0.6;  // words of a line no further apart than this share of their height line up as one text
inline constexpr double kAlign = 1.0;       // word edges, centres or tops within this distance line up
inline constexpr int kMinColumnWords = 3;   // words that must line up down the page to mark a column boundary

// Refuses the document as the readers refuse one past their budgets.
[[noreturn]] void over_budget();

// What the table finder may spend on one document, far above any real one: every grid square laid
// out, every step of finding which lines meet and every comparison of a column of words with the
// columns kept. Past it the document is refused.
inline constexpr long long kFinderSteps = 1 << 21;

class FinderBudget {
public:
    void spend(long long n) {
        spent_ += n;
        if (spent_ > kFinderSteps) over_budget();
    }

private:
    long long spent_ = 0;
};

struct Box {
    double x0 = 0;
    double top = 0;
    double x1 = 0;
    double bottom = 0;

    double cx() const { return (x0 + x1) / 2; }
    double cy() const { return (top + bottom) / 2; }
    double height() const { return bottom - top; }
};

struct Word {
    QString text;
    Box box{};
    double point = -1;  // where its last decimal point or comma begins; -1 when it has none
};

// A straight ruling: a horizontal one runs along y = at from x = from to x = to, a vertical one
// along x = at from y = from to y = to.
struct Line {
    double at = 0;
    double from = 0;
    double to = 0;
};

struct Rulings {
    std::vector<Line> horizontal{};
    std::vector<Line> vertical{};
};

// A table as the extractor gives it: rows top to bottom, cells left to right; a grid position
// covered by a merged cell has no cell of its own.
using Cell = std::optional<QString>;
using PdfTable = std::vector<std::vector<Cell>>;

}  // namespace malvek::pdf
