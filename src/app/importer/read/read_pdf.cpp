#include <algorithm>

#include "app/base/text.h"
#include "app/importer/read/pdf/pdf_file.h"
#include "app/importer/read/readers.h"
#include "app/importer/records.h"

namespace malvek {

namespace {

// Boxes of a page looked past at most: a page of more is a form, not a bill with a frame or two.
constexpr std::size_t kBoxes = 16;

// A ruled table of one row, or of fewer than three columns, is a box (a totals frame, a signature or
// a stamp box), not the grid of a table of goods: a header and a line under it at least, and a
// name, a quantity and a price.
bool is_box(const pdf::PdfTable& t) {
    size_t cols = 0;
    for (const auto& row : t) cols = std::max(cols, row.size());
    return t.size() < 2 || cols < 3;
}

// The page without the words inside the areas: what is left for the text's alignment to read.
pdf::PdfPage outside(const pdf::PdfPage& page, const std::vector<pdf::Box>& areas) {
    pdf::PdfPage rest;
    for (const pdf::Word& w : page.words)
        if (std::none_of(areas.begin(), areas.end(), [&](const pdf::Box& a) {
                return w.box.cx() > a.x0 && w.box.cx() < a.x1 && w.box.cy() > a.top && w.box.cy() < a.bottom;
            }))
            rest.words.push_back(w);
    return rest;
}

}  // namespace

DocContent _read_pdf(const QString& path) {
    DocContent out;
    QStringList page_texts;
    qsizetype text_size = 0;  // of the page texts so far, joined
    bool pages_missing = false;
    {
        const pdf::PdfFile file(path);  // closed at the end of the block, also when reading fails
        pdf::FinderBudget finder;
        for (int i = 0; i < file.page_count(); ++i) {
            const pdf::PdfPage page = file.page(i);
            page_texts << page.text();
            const qsizetype page_from = i == 0 ? 0 : text_size + 1;
            text_size = page_from + page_texts.back().size();
            // A page with a drawn table is not read by alignment; one with drawn boxes only is, outside them.
            std::vector<std::vector<CellSpan>> spans;
            std::vector<pdf::Box> areas;
            std::vector<pdf::PdfTable> found = page.ruled_tables(finder, &spans, &areas);
            if (found.empty()) {
                found = page.aligned_tables(finder);
                spans.clear();
            } else if (found.size() <= kBoxes && std::all_of(found.begin(), found.end(), is_box)) {
                for (pdf::PdfTable& t : outside(page, areas).aligned_tables(finder)) found.push_back(std::move(t));
            }
            for (std::size_t k = 0; k < found.size(); ++k) {
                Table table;
                for (const auto& row : found[k]) {
                    Row cells;
                    for (const pdf::Cell& c : row) cells.push_back(_cell(c.value_or(QString())));
                    table.push_back(std::move(cells));
                }
                out.tables.push_back(std::move(table));
                out.table_info.push_back({k < spans.size() ? std::move(spans[k]) : std::vector<CellSpan>{}, page_from,
                                          page_texts.back().size()});
            }
        }
        pages_missing = file.pages_missing();
        out.stated_title = file.stated_title();
    }
    out.text = page_texts.join(u'\n');
    if (trim(out.text).isEmpty()) {
        // a page tree that gave none of its pages is damaged, not a scan
        if (pages_missing) pdf::refuse_damaged(QStringLiteral("the page tree gave none of its pages"));
        throw ImportRefusal(QStringLiteral("В PDF нет текста — похоже, это скан или фото. Такие документы программа не "
                                          "читает: попросите у поставщика PDF из учётной программы или Excel."));
    }
    return out;
}

}  // namespace malvek
