#pragma once

// A PDF document read page by page: each page's words and ruling lines, its text and its tables.

#include <QString>

#include <memory>
#include <vector>

#include "app/importer/read/pdf/layout.h"
#include "app/importer/reading.h"

namespace malvek::pdf {

// The most a document may cost the reader, far above any supplier's document, while a file of a
// few kilobytes can draw its forms through each other a billion times over. Steps are Poppler's
// checks between operators, about one in eleven, and every form drawn counts kFormSteps, each
// time it is drawn; fonts are the font objects a page's text is shown in (each drawing of a form
// makes its fonts anew, and Poppler's text layout looks for a page's fonts one by one); characters
// are those shown, and words those Poppler makes of them, each costing about as much as a short
// line. A document past any of them is refused.
inline constexpr long long kPageSteps = 200000;
inline constexpr long long kDocumentSteps = 500000;
inline constexpr long long kFormSteps = 20;
inline constexpr long long kPageFonts = 1000;
inline constexpr long long kPageChars = 100000;
inline constexpr long long kDocumentChars = 2000000;
inline constexpr long long kDocumentWords = 200000;

// Refuses a file Poppler cannot make a document of; `detail` says why, for errors.log.
[[noreturn]] void refuse_damaged(const QString& detail);

// One page as it is shown (its rotation applied).
struct PdfPage {
    std::vector<Word> words{};  // in reading order
    Rulings rulings{};          // drawn lines and rectangle edges, normalised

    // The words as text lines joined by "\n"; the empty text for a page without words.
    QString text() const;
    // Tables whose grids are drawn: lines and the edges of rectangles, and between rows drawn with
    // lines only, the columns of their header or their text (row_rules.h). The work is spent from the
    // document's `budget`; `spans`, when given, receives each table's cells wider than one column,
    // `areas` where each table stands, and `open_feet` whether each left its last row open at the
    // page's foot (grid_tables).
    std::vector<PdfTable> ruled_tables(FinderBudget& budget, std::vector<std::vector<CellSpan>>* spans = nullptr,
                                       std::vector<Box>* areas = nullptr, std::vector<char>* open_feet = nullptr) const;
    // Tables whose grids are inferred from how the words line up.
    std::vector<PdfTable> aligned_tables(FinderBudget& budget) const;
};

// An open PDF document; closed when the object goes.
class PdfFile {
public:
    // Refuses (ImportRefusal) a file that cannot be read, is not a PDF, is damaged beyond repair
    // (its page tree without a root or a count included) or needs a password to open.
    explicit PdfFile(const QString& path);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    int page_count() const;
    // The page at index, counted from 0; an empty page when the page tree cannot give it. Throws
    // ImportRefusal with the readers' refusal when the pages read so far are past the budget.
    PdfPage page(int index) const;
    // True when the page tree failed to give a page it counts.
    bool pages_missing() const;
    // The title the document information states, as stated_title_of gives it.
    QString stated_title() const;

private:
    struct Poppler;
    std::unique_ptr<Poppler> d_;
};

}  // namespace malvek::pdf
