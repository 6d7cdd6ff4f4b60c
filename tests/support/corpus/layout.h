#pragma once

// A document laid out independently of its file format: lines of text, tables on a grid of cells
// with their spans, page breaks. Each writer renders the same layout into its own format.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "support/corpus/model.h"

namespace corpus {

enum class Align { Left, Center, Right };

struct Cell {
    QString text{};
    int cols = 1, rows = 1;
    bool covered = false;  // inside another cell's span
    Align align = Align::Left;
    bool bold = false;
    std::optional<double> number{};  // the value a workbook may store as a number
    QString fmt{};                   // its number format there
};

using GridRow = std::vector<Cell>;

struct Grid {
    std::vector<GridRow> rows;   // every row holds widths.size() cells
    std::vector<double> widths;  // relative column widths
    int header_rows = 0;         // the header's rows, the row of column numbers included
    bool ruled = true;           // false: a table that only places text (a bank box, signatures)
    std::vector<int> goods_rows; // rows a shaded look fills every other one of
    // How many sheet columns each column takes in a workbook, as printed forms saved from accounting
    // programs merge them; empty: one each.
    std::vector<int> sheet_spans{};
};

struct Para {
    QString text{};
    QString value{};    // a label and its value: two cells of a workbook
    bool bold = false;
    Align align = Align::Left;
    double size = 0;    // 0: the body's size
    bool under_table = false;  // a total under the goods table's last column
    QString kopecks{};  // of a total written in roubles and kopecks: the kopecks' own cell
};

struct Block {
    enum Kind { Text, Table, PageBreak, NewSheet } kind = Text;
    Para para{};
    Grid grid{};
    QString sheet{};  // the name of the sheet a NewSheet starts
};

// How a PDF draws its tables.
enum class Ruling { Grid, RowRules, Shaded, Bare };

struct Layout {
    std::vector<Block> blocks;
    QStringList letterhead;  // Word: the page header; elsewhere the first lines
    QStringList footer;      // Word: the page footer; elsewhere the last lines
    bool landscape = false;
    Ruling ruling = Ruling::Grid;
    bool numbers_as_numbers = true;  // a workbook stores figures as numbers
    bool tables_only = false;        // a Word file made of tables alone
    QString font;                    // a PDF's face
    double font_size = 8;
    QString first_sheet = QStringLiteral("TDSheet");
};

// Where a name cell writes the goods' article when it does: after the name, in brackets after it,
// after «арт.», before it; with the brand: after the name, before the name, the name after the brand
// alone, the brand and a comma before the article and the name.
enum class ArticlePlace { None, After, Brackets, Labelled, Before, BrandAfter, BrandBefore, BrandOnly, BrandComma };
// The name cell of a goods line as the place writes it.
inline QString name_cell_text(const Line& l, ArticlePlace place) {
    if (l.article.isEmpty()) return l.name;
    switch (place) {
    case ArticlePlace::None: break;
    case ArticlePlace::After: return l.name + u' ' + l.article;
    case ArticlePlace::Brackets: return l.name + QStringLiteral(" (") + l.article + u')';
    case ArticlePlace::Labelled: return l.name + QStringLiteral(", арт. ") + l.article;
    case ArticlePlace::Before: return l.article + u' ' + l.name;
    case ArticlePlace::BrandAfter: return l.name + u' ' + l.brand + u' ' + l.article;
    case ArticlePlace::BrandBefore: return l.brand + u' ' + l.article + u' ' + l.name;
    case ArticlePlace::BrandOnly: return l.name + u' ' + l.brand;
    case ArticlePlace::BrandComma: return l.brand + QStringLiteral(", ") + l.article + u' ' + l.name;
    }
    return l.name;
}

// How a goods table writes its lines' articles and brands: the columns beside the name, and the
// name cell.
struct NameSurface {
    bool article_column = true;
    bool code_column = false;     // a column of codes, read as the article where the row has none
    bool code_is_article = true;  // the code column holds the maker's article, not the supplier's code
    bool brand_column = false;
    ArticlePlace place = ArticlePlace::None;
};

// What a rendering chose that decides the expected reading, and what it looked like, for the report.
struct Surface {
    QStringList notes;
    NameSurface names{};
    // The names of a second copy of the goods in another form: either copy may be the one read.
    std::vector<NameSurface> other_names{};
    // Other titles of the same goods in the file (a bill beside its waybill): number and date.
    std::vector<std::pair<QString, QDate>> other_titles;
};

// The layout of the document; `surface` learns what was chosen.
Layout lay_out(const Doc& doc, Surface& surface);

// The file writers. Each raises std::runtime_error when the file cannot be written.
void write_xlsx(const Layout& layout, const QString& path);
void write_docx(const Layout& layout, const QString& path);
void write_pdf(const Layout& layout, const QString& path);

struct Rendered {
    QString path;
    Surface surface;
};

// Lays the document out and writes it into `dir`, named by its seed and format.
Rendered render(const Doc& doc, const QString& dir);

}  // namespace corpus
