// The layout written as a workbook (the program's XLSX writer), a Word file (the program's table
// writer for a file of tables alone, else parts written here: paragraphs, spanned cells, the page
// header and footer) and a PDF drawn with Qt's PDF writer.

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QXmlStreamWriter>

#include <algorithm>
#include <stdexcept>

#include "app/documents/xlsx.h"
#include "app/importer/read/docx_writer.h"
#include "support/corpus/layout.h"
#include "support/zip_maker.h"

namespace corpus {

namespace {

// Counts grid columns, not sheet columns. A layout without tables gives 1, so callers have a
// column to work with.
int widest_table(const Layout& l) {
    int n = 1;
    for (const Block& b : l.blocks)
        if (b.kind == Block::Table) n = std::max(n, int(b.grid.widths.size()));
    return n;
}

}  // namespace

// ---- Workbook.

void write_xlsx(const Layout& layout, const QString& path) {
    using namespace malvek::xlsx;
    Workbook wb;
    Sheet* sh = &wb.add_sheet(layout.first_sheet);
    int row = 1;
    // Counted in grid columns, while sheet_cols below counts sheet columns. The two differ as soon
    // as a table's column takes several sheet columns.
    const int table_cols = widest_table(layout);
    // The sheet's column where each of a table's columns starts; the last entry is one past its end.
    const auto starts = [](const Grid& g) {
        // Three columns with sheet_spans 1, 2, 1 give 1, 2, 4, 5: the second column fills sheet
        // columns 2 and 3, and 5 is the end mark. Without sheet_spans each column takes one sheet
        // column.
        std::vector<int> at{1};
        for (size_t c = 0; c < g.widths.size(); ++c) at.push_back(at.back() + (g.sheet_spans.empty() ? 1 : g.sheet_spans[c]));
        return at;
    };
    int sheet_cols = 1;
    // The end mark less one is the last sheet column a table reaches. Centred text is merged as
    // far as this, and right-aligned text is put there.
    for (const Block& b : layout.blocks)
        if (b.kind == Block::Table) sheet_cols = std::max(sheet_cols, starts(b.grid).back() - 1);
    const auto widths = [&](Sheet& s) {
        // The widest table's columns decide the sheet's widths.
        for (const Block& b : layout.blocks)
            if (b.kind == Block::Table && int(b.grid.widths.size()) == table_cols) {
                const std::vector<int> at = starts(b.grid);
                // A column's width is shared equally by the sheet columns it spans, with 3 as the
                // least. A width of 10 over two sheet columns gives 10 * 1.4 / 2 = 7 for each; a
                // width of 4 would give 2.8 and is raised to 3.
                for (size_t c = 0; c < b.grid.widths.size(); ++c)
                    for (int k = at[c]; k < at[c + 1]; ++k)
                        s.width(k, std::max(3.0, b.grid.widths[c] * 1.4 / (at[c + 1] - at[c])));
                // Of several tables with the greatest column count, the first decides. Going on
                // would let a later one overwrite its widths.
                return;
            }
    };
    widths(*sh);
    // Writes one paragraph as one row and moves row past it. Both sh and row are captured by
    // reference, so after a new sheet is opened the same lambda writes there.
    const auto text = [&](const Para& p) {
        CellOptions o;
        o.bold = p.bold;
        // A size of 0 means the paragraph states none, and 9 is used.
        o.size = p.size ? p.size : 9;
        if (p.under_table) {
            // One column is held back when the kopecks are apart from the roubles: on a sheet of 8
            // columns the value stands in column 8, or in 7 with kopecks.
            const int value_col = sheet_cols - (p.kopecks.isEmpty() ? 0 : 1);
            o.h = HAlign::Right;
            sh->cell(CellRef{row, std::max(1, value_col - 1)}, p.text, o);
            sh->cell(CellRef{row, value_col}, p.value, o);
            if (!p.kopecks.isEmpty()) sh->cell(CellRef{row, table_cols}, p.kopecks, o);
        } else if (!p.value.isEmpty()) {
            // A label with a value that does not belong under a table takes two fixed columns, and
            // the paragraph's alignment is not applied to either.
            sh->cell(CellRef{row, 1}, p.text, o);
            sh->cell(CellRef{row, 3}, p.value, o);
        } else if (p.align == Align::Center && sheet_cols > 1) {
            o.h = HAlign::Center;
            sh->cell(CellRef{row, 1}, p.text, o);
            // The text sits in column 1 and is centred by merging the row across the sheet's
            // columns. A sheet of one column takes the last branch instead, where there is nothing
            // to merge.
            sh->merge(ref_text({row, 1}) + u':' + ref_text({row, sheet_cols}));
        } else {
            o.h = p.align == Align::Right ? HAlign::Right : HAlign::General;
            // Right-aligned text goes into the last sheet column, so that it ends at the tables'
            // right edge; other text starts in column 1.
            sh->cell(CellRef{row, p.align == Align::Right ? sheet_cols : 1}, p.text, o);
        }
        ++row;
    };
    for (const QString& l : layout.letterhead) text(Para{l});
    for (const Block& b : layout.blocks) {
        switch (b.kind) {
        case Block::Text: text(b.para); break;
        // A workbook gets only an empty row here, not a page break.
        case Block::PageBreak: ++row; break;
        case Block::NewSheet:
            // From here on text and the table code write to the new sheet. Widths belong to a
            // sheet, so they are set again, and row starts over at 1.
            sh = &wb.add_sheet(b.sheet);
            widths(*sh);
            row = 1;
            break;
        case Block::Table: {
            const Grid& g = b.grid;
            // Grid columns must go through these starts to become sheet columns; c + 1 would be
            // right only where no column spans several.
            const std::vector<int> at_col = starts(g);
            for (size_t r = 0; r < g.rows.size(); ++r) {
                for (size_t c = 0; c < g.rows[r].size(); ++c) {
                    const Cell& cell = g.rows[r][c];
                    // A covered place belongs to a merged cell above it or to its left, whose own
                    // merge takes it in.
                    if (cell.covered) continue;
                    CellOptions o;
                    o.bold = cell.bold;
                    o.size = int(r) < g.header_rows ? 8 : 9;
                    o.wrap = int(r) < g.header_rows;
                    o.h = cell.align == Align::Right ? HAlign::Right : cell.align == Align::Center ? HAlign::Center : HAlign::Left;
                    if (g.ruled) o.border = Border::all(Side{});
                    const CellRef at{row + int(r), at_col[c]};
                    // The column before the next cell's start, with the end clamped to the grid.
                    // With starts 1, 2, 4, 5 the cell at c = 1 ends at 4 - 1 = 3, so it is merged
                    // over sheet columns 2 and 3 although its cols is 1.
                    const int last_col = at_col[std::min(c + size_t(cell.cols), g.widths.size())] - 1;
                    // A format of zeros alone, such as 000, shows 5 as 005. Such a cell stays a
                    // number even when the layout writes its numbers as text, so the leading zeros
                    // come from the format.
                    const bool zeros = !cell.fmt.isEmpty() && cell.fmt.count(u'0') == cell.fmt.size();
                    if (cell.number && (layout.numbers_as_numbers || zeros)) {
                        o.fmt = cell.fmt == QStringLiteral("General") ? QString() : cell.fmt;
                        sh->cell(at, Value(*cell.number), o);
                    } else {
                        // An empty text is passed as an empty Value rather than as an empty
                        // string. The cell is still written, so it keeps its border and font.
                        sh->cell(at, cell.text.isEmpty() ? Value() : Value(cell.text), o);
                    }
                    // A merge is needed for a cell over several rows, and also for a single grid
                    // column that takes several sheet columns. In a ruled table the border is
                    // handed to the merge as well, as the covered places were skipped above.
                    if (last_col > at.col || cell.rows > 1)
                        sh->merge(ref_text(at) + u':' + ref_text({at.row + cell.rows - 1, last_col}),
                                  g.ruled ? std::optional<Border>(Border::all(Side{})) : std::nullopt);
                }
            }
            // The cells were placed relative to row, so it moves only now, past the whole table.
            row += int(g.rows.size());
            break;
        }
        }
    }
    // The footer follows the last block, so it lands on the sheet opened last.
    for (const QString& l : layout.footer) text(Para{l});
    wb.save(path);
}

// ---- Word.

namespace {

// These namespaces must match the ones part() declares: the XML writer picks the prefixes w and r
// by them.
const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString R = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Writes one run of text. The properties must stand before the text element, and are left out when
// there is neither bold nor a size, so that the document's defaults hold.
void run(QXmlStreamWriter& x, const QString& text, bool bold, double size) {
    x.writeStartElement(W, QStringLiteral("r"));
    if (bold || size) {
        x.writeStartElement(W, QStringLiteral("rPr"));
        if (bold) x.writeEmptyElement(W, QStringLiteral("b"));
        if (size) {
            x.writeEmptyElement(W, QStringLiteral("sz"));
            // Word counts font sizes in half points: 10.5 pt is written as 21. Anything finer than
            // half a point is cut off.
            x.writeAttribute(W, QStringLiteral("val"), QString::number(int(size * 2)));
        }
        x.writeEndElement();
    }
    x.writeStartElement(W, QStringLiteral("t"));
    // Without this attribute Word drops spaces at the ends of the text.
    x.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    x.writeCharacters(text);
    x.writeEndElement();
    x.writeEndElement();
}

// Empty text gives a paragraph with no run. The callers use that as a separator between tables and
// as the content of cells that continue a merge.
void paragraph(QXmlStreamWriter& x, const QString& text, bool bold = false, Align a = Align::Left, double size = 0) {
    x.writeStartElement(W, QStringLiteral("p"));
    if (a != Align::Left) {
        x.writeStartElement(W, QStringLiteral("pPr"));
        x.writeEmptyElement(W, QStringLiteral("jc"));
        x.writeAttribute(W, QStringLiteral("val"), a == Align::Center ? QStringLiteral("center") : QStringLiteral("right"));
        x.writeEndElement();
    }
    if (!text.isEmpty()) run(x, text, bold, size);
    x.writeEndElement();
}

// Writes a grid as a Word table in two steps: first it finds which cell owns each place, then it
// writes the rows from that map. Word wants a cell merged downwards to appear again in each row it
// covers, while one merged sideways appears once with its span.
void table(QXmlStreamWriter& x, const Grid& g) {
    const int cols = int(g.widths.size());
    double total = 0;
    for (double w : g.widths) total += w;
    std::vector<int> tw;
    // Widths are only proportions here and are scaled to 14400 twentieths of a point in all:
    // widths 1 and 3 become 3600 and 10800. The fraction is cut off, so the sum may fall slightly
    // short.
    for (double w : g.widths) tw.push_back(int(w / total * 14400));
    x.writeStartElement(W, QStringLiteral("tbl"));
    x.writeStartElement(W, QStringLiteral("tblPr"));
    x.writeEmptyElement(W, QStringLiteral("tblW"));
    x.writeAttribute(W, QStringLiteral("w"), QStringLiteral("0"));
    x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("auto"));
    if (g.ruled) {
        x.writeStartElement(W, QStringLiteral("tblBorders"));
        for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
            x.writeEmptyElement(W, QString::fromLatin1(side));
            x.writeAttribute(W, QStringLiteral("val"), QStringLiteral("single"));
            // Border widths are in eighths of a point, so 4 is half a point.
            x.writeAttribute(W, QStringLiteral("sz"), QStringLiteral("4"));
        }
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeStartElement(W, QStringLiteral("tblGrid"));
    for (int w : tw) {
        x.writeEmptyElement(W, QStringLiteral("gridCol"));
        x.writeAttribute(W, QStringLiteral("w"), QString::number(w));
    }
    x.writeEndElement();
    // Which cell covers each place of the grid.
    const int rows = int(g.rows.size());
    // A cell of two rows and two columns at (0, 1) is entered as {0, 1} at (0, 1), (0, 2), (1, 1)
    // and (1, 2). The pair -1, -1 marks a place that no cell has claimed.
    std::vector<std::vector<std::pair<int, int>>> owner(size_t(rows), std::vector<std::pair<int, int>>(size_t(cols), {-1, -1}));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Each row must hold a cell for every grid width, covered places included, since c
            // runs to cols whatever the row's own length.
            const Cell& cell = g.rows[size_t(r)][size_t(c)];
            if (cell.covered) continue;
            // Spans that reach past the grid are cut at its edge, so owner is not written out of
            // range.
            for (int i = 0; i < cell.rows && r + i < rows; ++i)
                for (int j = 0; j < cell.cols && c + j < cols; ++j) owner[size_t(r + i)][size_t(c + j)] = {r, c};
        }
    for (int r = 0; r < rows; ++r) {
        x.writeStartElement(W, QStringLiteral("tr"));
        for (int c = 0; c < cols; ++c) {
            auto [orow, ocol] = owner[size_t(r)][size_t(c)];
            // A covered place that no cell claims is written as a cell of its own, which keeps the
            // row's column count whole.
            if (orow < 0) orow = r, ocol = c;
            if (ocol != c) continue;  // inside a span to the left
            // In a row that continues a vertical merge this is the cell from the row where the
            // merge began, so its width and column span are repeated there, as Word needs to match
            // the pieces.
            const Cell& cell = g.rows[size_t(orow)][size_t(ocol)];
            int width = 0;
            for (int j = 0; j < cell.cols && c + j < cols; ++j) width += tw[size_t(c + j)];
            x.writeStartElement(W, QStringLiteral("tc"));
            x.writeStartElement(W, QStringLiteral("tcPr"));
            x.writeEmptyElement(W, QStringLiteral("tcW"));
            x.writeAttribute(W, QStringLiteral("w"), QString::number(width));
            x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("dxa"));
            if (cell.cols > 1) {
                x.writeEmptyElement(W, QStringLiteral("gridSpan"));
                x.writeAttribute(W, QStringLiteral("val"), QString::number(cell.cols));
            }
            if (cell.rows > 1 || orow != r) {
                x.writeEmptyElement(W, QStringLiteral("vMerge"));
                // The merge's first row says restart; the rows below carry vMerge without a value,
                // which means continue.
                if (orow == r) x.writeAttribute(W, QStringLiteral("val"), QStringLiteral("restart"));
            }
            x.writeEndElement();
            // Word requires a paragraph in each table cell, so a continued cell gets an empty one,
            // while the text stands only in the row where the merge began.
            if (orow == r) paragraph(x, cell.text, cell.bold, cell.align);
            else paragraph(x, QString());
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
}

// Builds one XML part in memory: body writes the children while the root element is open. The
// namespaces are declared before the root is started, which puts them on the root and lets the
// whole part share the prefixes.
QByteArray part(const QString& root, const std::function<void(QXmlStreamWriter&)>& body) {
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.writeStartDocument(QStringLiteral("1.0"), true);
    x.writeNamespace(W, QStringLiteral("w"));
    x.writeNamespace(R, QStringLiteral("r"));
    x.writeStartElement(W, root);
    body(x);
    x.writeEndElement();
    x.writeEndDocument();
    return out;
}

// A file of tables alone, through the program's own writer: each run of lines one table of one
// column, a merged cell's text in its first place only.
void write_docx_tables(const Layout& layout, const QString& path) {
    std::vector<malvek::Table> tables;
    malvek::Table lines;
    // Ends the current run of lines and stores it as a table, unless it is empty. The clear after
    // the move matters, because a moved-from vector is not promised to be empty.
    const auto flush = [&] {
        if (!lines.empty()) tables.push_back(std::move(lines));
        lines.clear();
    };
    for (const QString& l : layout.letterhead) lines.push_back({l});
    // Only text and tables are handled. A page break or a new sheet adds nothing and does not end
    // the run, so lines on both sides of it share a table.
    for (const Block& b : layout.blocks) {
        if (b.kind == Block::Text) {
            // A total becomes a row of two cells, with split money joined again: 1200 and 50 give
            // 1200,50.
            if (b.para.under_table) lines.push_back({b.para.text, b.para.value + (b.para.kopecks.isEmpty() ? QString() : u',' + b.para.kopecks)});
            else lines.push_back({b.para.text});
        } else if (b.kind == Block::Table) {
            // The lines gathered so far must be stored before the table, or they would come after
            // it in the file.
            flush();
            malvek::Table t;
            for (const GridRow& r : b.grid.rows) {
                malvek::Row row;
                for (const Cell& c : r) row.push_back(c.covered ? QString() : c.text);
                t.push_back(row);
            }
            tables.push_back(std::move(t));
        }
    }
    for (const QString& l : layout.footer) lines.push_back({l});
    // The lines after the last table are still waiting here and would be lost without this call.
    flush();
    malvek::save_docx(path, tables);
}

}  // namespace

// Builds the parts in memory and zips them at the end. The document part refers to header and
// footer by relationship id, so each of them needs the same id in the relationships, an entry in
// the content types and the part itself.
void write_docx(const Layout& layout, const QString& path) {
    if (layout.tables_only) {
        write_docx_tables(layout, path);
        return;
    }
    const bool header = !layout.letterhead.isEmpty(), footer = !layout.footer.isEmpty();
    const QByteArray document = part(QStringLiteral("document"), [&](QXmlStreamWriter& x) {
        x.writeStartElement(W, QStringLiteral("body"));
        bool after_table = false;
        for (const Block& b : layout.blocks) {
            switch (b.kind) {
            case Block::Text: {
                const Para& p = b.para;
                if (p.under_table) {
                    QString v = p.value + (p.kopecks.isEmpty() ? QString() : QStringLiteral(" руб. ") + p.kopecks + QStringLiteral(" коп."));
                    paragraph(x, p.text + u' ' + v, p.bold, Align::Right);
                } else {
                    paragraph(x, p.text, p.bold, p.align, p.size);
                }
                after_table = false;
                break;
            }
            case Block::Table:
                // Word joins two tables that follow each other directly into one, so an empty
                // paragraph is put between them. Text and page breaks reset the flag because they
                // write a paragraph themselves.
                if (after_table) paragraph(x, QString());
                table(x, b.grid);
                after_table = true;
                break;
            case Block::PageBreak:
            case Block::NewSheet:
                // A new sheet has no counterpart in Word and becomes a page break, which must
                // stand in a run inside a paragraph.
                x.writeStartElement(W, QStringLiteral("p"));
                x.writeStartElement(W, QStringLiteral("r"));
                x.writeEmptyElement(W, QStringLiteral("br"));
                x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("page"));
                x.writeEndElement();
                x.writeEndElement();
                after_table = false;
                break;
            }
        }
        // Keeps a paragraph after the last block, which Word expects when the body ends in a
        // table.
        paragraph(x, QString());
        // The section's properties must be the last child of the body. They tie the header and
        // footer to the pages and set the paper size.
        x.writeStartElement(W, QStringLiteral("sectPr"));
        if (header) {
            x.writeEmptyElement(W, QStringLiteral("headerReference"));
            x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("default"));
            x.writeAttribute(R, QStringLiteral("id"), QStringLiteral("rIdH"));
        }
        if (footer) {
            x.writeEmptyElement(W, QStringLiteral("footerReference"));
            x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("default"));
            x.writeAttribute(R, QStringLiteral("id"), QStringLiteral("rIdF"));
        }
        x.writeEmptyElement(W, QStringLiteral("pgSz"));
        // A4 in twentieths of a point. Landscape needs the two sides swapped as well as the orient
        // attribute.
        x.writeAttribute(W, QStringLiteral("w"), layout.landscape ? QStringLiteral("16838") : QStringLiteral("11906"));
        x.writeAttribute(W, QStringLiteral("h"), layout.landscape ? QStringLiteral("11906") : QStringLiteral("16838"));
        if (layout.landscape) x.writeAttribute(W, QStringLiteral("orient"), QStringLiteral("landscape"));
        x.writeEndElement();
        x.writeEndElement();
    });
    // Builds a header or footer part with a paragraph for each line, the first one bold.
    const auto lines_part = [](const QString& root, const QStringList& lines) {
        return part(root, [&](QXmlStreamWriter& x) {
            for (int i = 0; i < lines.size(); ++i) paragraph(x, lines[i], i == 0, i == 0 ? Align::Left : Align::Left);
        });
    };
    QByteArray types = QByteArray(ooxml_parts::XML) +
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/word/document.xml\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
    std::vector<std::pair<QString, std::pair<QString, QString>>> rels;
    std::vector<ZipPart> parts = {{QStringLiteral("_rels/.rels"), ooxml_parts::rels({{"rId1", {"officeDocument", "word/document.xml"}}})},
                                  {QStringLiteral("word/document.xml"), document}};
    if (header) {
        types += "<Override PartName=\"/word/header1.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
        // The id must equal the one written in headerReference, and the target is relative to the
        // word folder.
        rels.push_back({"rIdH", {"header", "header1.xml"}});
        parts.push_back({QStringLiteral("word/header1.xml"), lines_part(QStringLiteral("hdr"), layout.letterhead)});
    }
    if (footer) {
        types += "<Override PartName=\"/word/footer1.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>";
        rels.push_back({"rIdF", {"footer", "footer1.xml"}});
        parts.push_back({QStringLiteral("word/footer1.xml"), lines_part(QStringLiteral("ftr"), layout.footer)});
    }
    // Closed only now, as the header and footer may each have added an entry.
    types += "</Types>";
    // Content types go to the front of the package, ahead of the parts they describe.
    parts.insert(parts.begin(), {QStringLiteral("[Content_Types].xml"), types});
    // Written even without header and footer, with an empty list then.
    parts.push_back({QStringLiteral("word/_rels/document.xml.rels"), ooxml_parts::rels(rels)});
    QFile::remove(path);
    if (!write_zip(path, parts)) throw std::runtime_error("the Word file could not be written");
}

// ---- PDF.

namespace {

// The text broken into lines no wider than `width`; a word wider than that is broken too.
QStringList wrap(const QString& text, const QFontMetricsF& fm, double width) {
    // With room for four letters, abcdefghij becomes abcd, efgh and ij; the last piece stays in
    // line, so the next word may still join it. Runs of spaces shrink to one.
    QStringList out;
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString tried = line.isEmpty() ? word : line + u' ' + word;
        if (fm.horizontalAdvance(tried) <= width) {
            line = tried;
            continue;
        }
        if (!line.isEmpty()) out << line;
        line = word;
        while (fm.horizontalAdvance(line) > width && line.size() > 1) {
            // Tries the longest piece first and shortens it until it fits. At least one letter is
            // taken each time, so the loop ends even when the width is less than a letter.
            int n = int(line.size()) - 1;
            while (n > 1 && fm.horizontalAdvance(line.left(n)) > width) --n;
            out << line.left(n);
            line = line.mid(n);
        }
    }
    // Empty text still gives one empty line, so its height is counted like that of any other line.
    if (!line.isEmpty() || out.isEmpty()) out << line;
    return out;
}

// Draws a layout from top to bottom with y_ as the cursor: each method draws at y_, moves it down
// and starts a page when the next piece does not fit. The layout is held by reference and must
// outlive the object. Call draw() once, since it closes the painter.
class PdfPages {
public:
    PdfPages(const Layout& layout, const QString& path) : layout_(layout), writer_(path) {
        // At 72 dots per inch one drawing unit is one point, which the page size of 595 by 842 and
        // the margins below rely on.
        writer_.setResolution(72);
        // Set before the painter begins, so that the first page already has this size. The
        // writer's margins are zero because MARGIN is added to the coordinates here.
        writer_.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                          layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
        if (!p_.begin(&writer_)) throw std::runtime_error("the PDF could not be written");
        const QSizeF size = layout.landscape ? QSizeF(842, 595) : QSizeF(595, 842);
        width_ = size.width() - 2 * MARGIN;
        bottom_ = size.height() - MARGIN;
        y_ = MARGIN;
    }

    void draw() {
        // The first line is told by its address, so a later line with the same words is not taken
        // for it.
        for (const QString& l : layout_.letterhead) text(Para{l, {}, &l == &layout_.letterhead.front()});
        if (!layout_.letterhead.isEmpty()) {
            p_.setPen(QPen(Qt::black, 0.8));
            p_.drawLine(QPointF(MARGIN, y_ + 2), QPointF(MARGIN + width_, y_ + 2));
            y_ += 8;
        }
        // Page breaks and new sheets both start a new page.
        for (const Block& b : layout_.blocks) {
            if (b.kind == Block::Text) text(b.para);
            else if (b.kind == Block::Table) table(b.grid);
            else new_page();
        }
        for (const QString& l : layout_.footer) text(Para{l});
        // Ending the painter completes the PDF; nothing can be drawn afterwards.
        p_.end();
    }

private:
    static constexpr double MARGIN = 28;
    const Layout& layout_;
    QPdfWriter writer_;
    // Declared after writer_ and so destroyed before it, while the device it paints on still
    // exists.
    QPainter p_;
    double width_ = 0, bottom_ = 0, y_ = 0;
    // Kept across page breaks, so totals that slip to the next page still line up with the table's
    // columns.
    std::vector<double> last_xs_;  // the column edges of the table drawn last

    void font(double size, bool bold) {
        QFont f(layout_.font);
        f.setPointSizeF(size);
        f.setBold(bold);
        p_.setFont(f);
    }

    void new_page() {
        writer_.newPage();
        y_ = MARGIN;
    }

    void text(const Para& para) {
        font(para.size ? para.size : layout_.font_size + 1, para.bold);
        const QFontMetricsF fm(p_.font());
        p_.setPen(Qt::black);
        // The edges are one more than the columns, so this asks for at least two columns. Without
        // them the paragraph is set as ordinary text, label and value together.
        if (para.under_table && last_xs_.size() > 2) {
            if (y_ + fm.height() > bottom_) new_page();
            const size_t n = last_xs_.size() - 1;
            // Of five columns, counted from 0, the value takes column 4, or column 3 when the
            // kopecks stand in column 4.
            const size_t value_col = n - (para.kopecks.isEmpty() ? 1 : 2);
            const double label_right = last_xs_[value_col] - 4;
            // drawText places the baseline, so the ascent is added to keep the letters below y_.
            p_.drawText(QPointF(label_right - fm.horizontalAdvance(para.text), y_ + fm.ascent()), para.text);
            p_.drawText(QPointF(last_xs_[value_col + 1] - 2 - fm.horizontalAdvance(para.value), y_ + fm.ascent()), para.value);
            if (!para.kopecks.isEmpty())
                p_.drawText(QPointF(last_xs_[n] - 2 - fm.horizontalAdvance(para.kopecks), y_ + fm.ascent()), para.kopecks);
            y_ += fm.height() + 1;
            return;
        }
        const QString all = para.value.isEmpty() ? para.text : para.text + u' ' + para.value;
        for (const QString& line : wrap(all, fm, width_)) {
            // Tested for each line, so a long paragraph may run on to the next page.
            if (y_ + fm.height() > bottom_) new_page();
            double x = MARGIN;
            if (para.align == Align::Center) x = MARGIN + (width_ - fm.horizontalAdvance(line)) / 2;
            if (para.align == Align::Right) x = MARGIN + width_ - fm.horizontalAdvance(line);
            p_.drawText(QPointF(x, y_ + fm.ascent()), line);
            y_ += fm.height() + 1;
        }
        y_ += 1;
    }

    // Measures all cells first and draws afterwards, because the height of a row and of a cell
    // over several rows must be known before the first box is drawn. Each row of the grid must
    // hold a cell for every width.
    void table(const Grid& g) {
        const int cols = int(g.widths.size());
        double total = 0;
        for (double w : g.widths) total += w;
        std::vector<double> xs{MARGIN};
        // Widths are proportions scaled to the page: 1 and 3 take a quarter and three quarters of
        // it.
        for (double w : g.widths) xs.push_back(xs.back() + w / total * width_);
        last_xs_ = xs;
        const int rows = int(g.rows.size());
        // Each row as high as its tallest cell of one row; a cell over rows lengthens its last.
        std::vector<double> heights(size_t(rows), 0);
        std::vector<std::vector<QStringList>> texts(static_cast<size_t>(rows), std::vector<QStringList>(static_cast<size_t>(cols)));
        std::vector<std::vector<double>> sizes(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(cols), 0.0));
        for (int pass = 0; pass < 2; ++pass)
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    const Cell& cell = g.rows[size_t(r)][size_t(c)];
                    // The first pass takes cells of one row, the second those over several, which
                    // can only be compared with heights already known.
                    if (cell.covered || (pass == 0) != (cell.rows == 1)) continue;
                    const double w = xs[size_t(std::min(cols, c + cell.cols))] - xs[size_t(c)] - 4;
                    // Narrow columns take smaller letters, as forms print their headers, down to 4.5 pt.
                    double size = r < g.header_rows ? layout_.font_size - 1 : layout_.font_size;
                    // Shrinks by half a point until the longest word fits the column. At 4.5 it
                    // stops, and wrap() then breaks the word.
                    for (;; size -= 0.5) {
                        font(size, cell.bold);
                        const QFontMetricsF m(p_.font());
                        double widest = 0;
                        for (const QString& word : cell.text.split(u' ', Qt::SkipEmptyParts))
                            widest = std::max(widest, m.horizontalAdvance(word));
                        if (widest <= w || size <= 4.5) break;
                    }
                    sizes[size_t(r)][size_t(c)] = size;
                    // The painter still holds the font of the last try, which is the size just
                    // stored.
                    const QFontMetricsF fm(p_.font());
                    texts[size_t(r)][size_t(c)] = wrap(cell.text, fm, w);
                    const double need = texts[size_t(r)][size_t(c)].size() * fm.height() + 4;
                    double have = 0;
                    for (int i = 0; i < cell.rows && r + i < rows; ++i) have += heights[size_t(r + i)];
                    // Only the shortfall is added, to the span's last row within the grid: a cell
                    // that needs 40 over two rows of 14 lacks 12, so the second becomes 26.
                    if (need > have) heights[size_t(std::min(rows - 1, r + cell.rows - 1))] += need - have;
                }
        std::vector<double> tops(size_t(rows) + 1, 0);
        bool shade = false;
        for (int r = 0; r < rows; ++r) {
            const double h = std::max(heights[size_t(r)], 10.0);
            // A header's cell over two rows keeps them on one page.
            const bool tied = r + 1 < rows && r < g.header_rows;
            // Checked before anything of the row is drawn, so a later row that does not fit moves
            // whole to the next page.
            if (y_ + h + (tied ? heights[size_t(r + 1)] : 0) > bottom_ && r > 0) new_page();
            tops[size_t(r)] = y_;
            const bool goods = std::find(g.goods_rows.begin(), g.goods_rows.end(), r) != g.goods_rows.end();
            // Only goods rows flip the shade. The first is grey, the second white, and rows of
            // other kinds between them do not upset the turn.
            if (goods) shade = !shade;
            if (layout_.ruling == Ruling::Shaded && g.ruled && goods && shade)
                p_.fillRect(QRectF(xs.front(), y_, xs.back() - xs.front(), h), QColor(0xE6, 0xE6, 0xE6));
            // Rules between rows: over the header, under it and between the rows below it.
            const bool rule = r == 0 || r >= g.header_rows;
            // The line is drawn along the row's top edge. Shaded tables get just one, where the
            // rows below the header begin.
            if (g.ruled && ((layout_.ruling == Ruling::RowRules && rule) || (layout_.ruling == Ruling::Shaded && r == g.header_rows))) {
                p_.setPen(QPen(Qt::black, 0.5));
                p_.drawLine(QPointF(xs.front(), y_), QPointF(xs.back(), y_));
            }
            for (int c = 0; c < cols; ++c) {
                const Cell& cell = g.rows[size_t(r)][size_t(c)];
                if (cell.covered) continue;
                double ch = 0;
                // Uses the same least height of 10 as the rows, so a box over several rows ends
                // where the last of them does.
                for (int i = 0; i < cell.rows && r + i < rows; ++i) ch += std::max(heights[size_t(r + i)], 10.0);
                const QRectF box(QPointF(xs[size_t(c)], y_), QPointF(xs[size_t(std::min(cols, c + cell.cols))], y_ + ch));
                if (g.ruled && layout_.ruling == Ruling::Grid) {
                    p_.setPen(QPen(Qt::black, 0.5));
                    p_.drawRect(box);
                }
                // Measuring left the painter with another cell's font, so the stored size is set
                // again before the text is placed.
                font(sizes[size_t(r)][size_t(c)], cell.bold);
                const QFontMetricsF fm(p_.font());
                p_.setPen(Qt::black);
                const QStringList& lines = texts[size_t(r)][size_t(c)];
                // Centres the lines in the box: two lines of 10 in a box of 40 start 10 below its
                // top.
                double ty = box.top() + (box.height() - lines.size() * fm.height()) / 2 + fm.ascent();
                for (const QString& line : lines) {
                    double tx = box.left() + 2;
                    if (cell.align == Align::Right) tx = box.right() - 2 - fm.horizontalAdvance(line);
                    if (cell.align == Align::Center) tx = box.left() + (box.width() - fm.horizontalAdvance(line)) / 2;
                    p_.drawText(QPointF(tx, ty), line);
                    ty += fm.height();
                }
            }
            y_ += h;
        }
        // Row rules are drawn at the top of rows, so the table's bottom edge needs a line of its
        // own.
        if (g.ruled && layout_.ruling == Ruling::RowRules) {
            p_.setPen(QPen(Qt::black, 0.5));
            p_.drawLine(QPointF(xs.front(), y_), QPointF(xs.back(), y_));
        }
        y_ += 6;
    }
};

}  // namespace

void write_pdf(const Layout& layout, const QString& path) {
    PdfPages pages(layout, path);
    pages.draw();
}

Rendered render(const Doc& doc, const QString& dir) {
    Rendered out;
    const Layout layout = lay_out(doc, out.surface);
    // Seed and format make up the name, so documents alike in both share one path in a directory.
    out.path = QDir(dir).filePath(QStringLiteral("doc-%1.%2").arg(doc.seed).arg(format_name(doc.format)));
    switch (doc.format) {
    case Format::Xlsx: write_xlsx(layout, out.path); break;
    case Format::Docx: write_docx(layout, out.path); break;
    case Format::Pdf: write_pdf(layout, out.path); break;
    }
    return out;
}

}  // namespace corpus
