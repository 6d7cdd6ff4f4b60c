#pragma once

// A PDF document read page by page: each page's words and ruling lines, its text and its tables.

#include <QString>

#include <memory>
#include <vector>

#include "app/importer/pdf/layout.h"

namespace malvek::pdf {

// One page as it is shown (its rotation applied).
struct PdfPage {
    std::vector<Word> words{};  // in reading order
    Rulings rulings{};          // drawn lines and rectangle edges, normalised

    // The words as text lines joined by "\n"; the empty text for a page without words.
    QString text() const;
    // Tables whose grids are drawn: lines and the edges of rectangles.
    std::vector<PdfTable> ruled_tables() const;
    // Tables whose grids are inferred from how the words line up.
    std::vector<PdfTable> aligned_tables() const;
};

// An open PDF document; closed when the object goes.
class PdfFile {
public:
    // Throws Error with a reason when the file cannot be read, is not a PDF, is damaged beyond
    // repair or needs a password to open.
    explicit PdfFile(const QString& path);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    int page_count() const;
    // The page at index, counted from 0.
    PdfPage page(int index) const;

private:
    struct Poppler;
    std::unique_ptr<Poppler> d_;
};

}  // namespace malvek::pdf
