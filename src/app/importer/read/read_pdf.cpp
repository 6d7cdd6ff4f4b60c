#include <algorithm>

#include "app/base/text.h"
#include "app/importer/read/pdf/header_band.h"
#include "app/importer/read/pdf/pdf_file.h"
#include "app/importer/read/pdf/struck.h"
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

// A row the page's foot left open (`above`, the last row of the page's table) goes on under the
// next page's repeated header (`below`, the rows of the next page's first table) in a row of no
// figure of its own: its texts are the open row's last lines, and that row is left empty.
void carry_open_row(Table& above, Table& below) {
    if (above.size() < 2 || below.size() < 2 || below[0] != above[0]) return;
    Row& open = above.back();
    Row& rest = below[1];
    if (rest.size() != open.size() || row_line(rest).isEmpty() || row_line(open).isEmpty()) return;
    if (std::any_of(rest.begin(), rest.end(), [](const QString& c) { return pdf::is_figure(c); })) return;
    for (size_t k = 0; k < rest.size(); ++k) {
        if (rest[k].isEmpty()) continue;
        open[k] = open[k].isEmpty() ? rest[k] : open[k] + u'\n' + rest[k];
        rest[k].clear();
    }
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
        // the table whose last row the last page's foot left open, or none
        constexpr size_t none = size_t(-1);
        size_t open_row = none;
        for (int i = 0; i < file.page_count(); ++i) {
            const pdf::PdfPage printed = file.page(i);
            page_texts << printed.text();
            // the tables hold what the page still means: not the words it strikes through
            const pdf::PdfPage page = pdf::without_struck(printed, finder);
            const qsizetype page_from = i == 0 ? 0 : text_size + 1;
            text_size = page_from + page_texts.back().size();
            // A page with a drawn table is not read by alignment; one with drawn boxes only is, outside them.
            std::vector<std::vector<CellSpan>> spans;
            std::vector<pdf::Box> areas;
            std::vector<char> open_feet;
            std::vector<pdf::PdfTable> found = page.ruled_tables(finder, &spans, &areas, &open_feet);
            const bool ruled = !found.empty();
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
                if (k == 0 && ruled && open_row != none) carry_open_row(out.tables[open_row], table);
                out.tables.push_back(std::move(table));
                out.table_info.push_back({k < spans.size() ? std::move(spans[k]) : std::vector<CellSpan>{}, page_from,
                                          page_texts.back().size()});
            }
            // the page's last table, where the page's foot left its last row open
            open_row = none;
            if (ruled && !open_feet.empty() && open_feet.back() && open_feet.size() <= found.size())
                open_row = out.tables.size() - (found.size() - open_feet.size()) - 1;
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
