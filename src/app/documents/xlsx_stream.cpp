// StreamBook: SpreadsheetML written by hand into a QuaZip archive. A long table spends its time in
// number formatting and deflate, so numbers go through std::to_chars and the parts are deflated at
// a low level. Each sheet's rows go to a temporary file as they come (its column widths, which the
// schema puts before the rows, are known only at the end) and are copied into the archive by close.

#include "app/documents/xlsx.h"
#include "app/documents/xlsx_detail.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>

#include "app/documents/output_file.h"

namespace malvek::xlsx {

using detail::add_escaped;
using detail::add_number;

namespace {

constexpr int DEFLATE_LEVEL = 1;
// Rows gather in memory up to this size (1048576 bytes) before going to the sheet's file;
// add_member copies that file in chunks of the same size.
constexpr size_t FLUSH_BYTES = 1 << 20;
// The format's own sheet limits: the last cell is XFD1048576. next_cell refuses anything beyond
// them.
constexpr int MAX_ROW = 1048576;
constexpr int MAX_COL = 16384;
// Counted in code points by `write`, not in UTF-16 units.
constexpr qsizetype MAX_TEXT = 32767;

void add_int(std::string& out, long long v) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// The width stored for `chars` characters: the spreadsheet program's cell padding added and rounded
// to its pixel grid (a digit 7 pixels wide, 5 pixels of padding), as spreadsheet writers store it.
double stored_width(double chars) {
    constexpr double digit = 7, padding = 5;
    if (chars <= 0) return 0;
    // For 10 characters: 70 pixels plus 5 of padding make 75; 75 / 7 is cut down to a multiple of
    // 1/256, giving 10.7109375. Below one character the padding shrinks in proportion, and both
    // branches meet at 12 pixels for exactly 1.
    const double pixels = chars < 1 ? double(int(chars * (digit + padding) + 0.5)) : double(int(chars * digit + 0.5)) + padding;
    return int(pixels / digit * 256.0) / 256.0;
}

// A worksheet being written: its rows in a temporary file, the rest kept for its header.
struct SheetPart {
    QString name;
    // Held by pointer because a QTemporaryFile cannot be moved, while the sheets sit in a growing
    // vector. Destroying it deletes the file.
    std::unique_ptr<QTemporaryFile> rows;
    // An ordered map, so sheet_head lists the columns in ascending order.
    std::map<int, double> widths;
    std::optional<CellRef> frozen;
    // The used range, for the dimension element; `last_row` also serves next_cell to refuse rows
    // that go backwards.
    int first_row = 0, first_col = 0, last_row = 0, last_col = 0;  // 0: nothing written
};

bool valid_sheet_name(const QString& name, const std::vector<SheetPart>& sheets) {
    // Code points are counted, so a character that takes a surrogate pair uses one of the 31
    // places.
    if (name.isEmpty() || name.toUcs4().size() > 31) return false;
    if (name.startsWith(u'\'') || name.endsWith(u'\'')) return false;
    for (const QChar c : name)
        if (QStringView(u"[]:*?/\\").contains(c)) return false;
    // Spreadsheet programs treat "Data" and "DATA" as the same sheet name, so a difference in case
    // alone is refused.
    return std::none_of(sheets.begin(), sheets.end(),
                        [&](const SheetPart& s) { return s.name.compare(name, Qt::CaseInsensitive) == 0; });
}

// `f` is the first cell that scrolls. For {3, 2}, two rows and one column are frozen, the
// scrolling pane starts at B3, and the two side panes get selections at B1 and A3. For {1, 1}
// nothing is frozen and nothing is written.
void pane_xml(std::string& out, const CellRef& f) {
    const int rows = f.row - 1, cols = f.col - 1;
    if (rows <= 0 && cols <= 0) return;
    const std::string top_left = ref_text(f).toStdString();
    out += "<pane";
    if (cols > 0) out += " xSplit=\"" + std::to_string(cols) + "\"";
    if (rows > 0) out += " ySplit=\"" + std::to_string(rows) + "\"";
    const char* active = rows > 0 && cols > 0 ? "bottomRight" : rows > 0 ? "bottomLeft" : "topRight";
    out += " topLeftCell=\"" + top_left + "\" activePane=\"" + active + "\" state=\"frozen\"/>";
    if (rows > 0 && cols > 0) {
        const std::string right = ref_text({1, f.col}).toStdString(), below = ref_text({f.row, 1}).toStdString();
        out += "<selection pane=\"topRight\" activeCell=\"" + right + "\" sqref=\"" + right + "\"/>";
        out += "<selection pane=\"bottomLeft\" activeCell=\"" + below + "\" sqref=\"" + below + "\"/>";
    }
    out += std::string("<selection pane=\"") + active + "\"/>";
}

// Everything before the rows, in the order the schema demands: dimension, views, format defaults,
// columns, then the opened row block that SHEET_TAIL closes. It is built at close, when the
// widths, panes and used range are final.
std::string sheet_head(const SheetPart& s, bool selected) {
    std::string out = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                      "\n<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    out += "<dimension ref=\"";
    // A sheet without cells has zeros here; the clamp turns its dimension into A1, and the check
    // below keeps the zero `last` out of the text.
    const CellRef first{std::max(1, s.first_row), std::max(1, s.first_col)}, last{s.last_row, s.last_col};
    out += ref_text(first).toStdString();
    if (s.last_row > 0 && first != last) out += ":" + ref_text(last).toStdString();
    out += "\"/><sheetViews><sheetView";
    if (selected) out += " tabSelected=\"1\"";
    out += " workbookViewId=\"0\">";
    if (s.frozen) pane_xml(out, *s.frozen);
    out += "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    // The schema does not allow a column list with no entries.
    if (!s.widths.empty()) {
        out += "<cols>";
        for (const auto& [col, chars] : s.widths) {
            out += "<col min=\"" + std::to_string(col) + "\" max=\"" + std::to_string(col) + "\" width=\"";
            add_number(out, stored_width(chars));
            out += "\" customWidth=\"1\"/>";
        }
        out += "</cols>";
    }
    return out + "<sheetData>";
}

constexpr char SHEET_TAIL[] =
    R"(</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";

}  // namespace

// Cells collect in `cells` until their row ends, rows in `out` until it fills, and full buffers go
// to the last sheet's temporary file. The steps next_cell, end_row, flush and end_sheet move data
// along that path, and all of them act on the last sheet only.
struct StreamBook::Impl {
    QString target;
    std::vector<SheetPart> sheets;
    detail::Styles styles;
    std::string out;  // the current sheet's rows not yet in its file
    // The current row's cells, in the order written; sorted by column when the row ends.
    struct Cell {
        int col = 0;
        std::string xml;
    };
    // Never shrunk: only the first `cell_count` entries belong to the current row, and the rest
    // keep their strings' memory for later rows.
    std::vector<Cell> cells;
    size_t cell_count = 0;
    // False once a column comes that is not to the right of the one before it; rows written left
    // to right skip the sort.
    bool cells_sorted = true;
    // The row being collected, 0 when none is open.
    int row = 0;
    // Names by column number, filled on first use; index 0 stays unused.
    std::vector<std::string> column_names;
    QStringEncoder utf8{QStringEncoder::Utf8};
    std::string text;  // a cell's text as UTF-8, reused

    // A write that failed, to the book or to a sheet's rows: the caller looks at that file's
    // folder to say why (a full disk, a folder closed for writing, a file held open).
    [[noreturn]] void fail(const QString& file) const { throw PermissionError(file); }
    [[noreturn]] void fail() const { fail(target); }
    [[noreturn]] void fail_rows() { fail(sheet().rows->fileName()); }

    // The sheet added last. A width, a pane or a cell set before the first add_sheet ends in this
    // Error.
    SheetPart& sheet() {
        if (sheets.empty()) throw Error(QStringLiteral("В книге XLSX нет листа"));
        return sheets.back();
    }

    const std::string& column_name_of(int col) {
        if (size_t(col) >= column_names.size()) column_names.resize(size_t(col) + 1);
        std::string& name = column_names[size_t(col)];
        if (name.empty()) name = column_name(col).toStdString();
        return name;
    }

    // Without `all`, waits until the buffer has reached FLUSH_BYTES, which keeps file writes few
    // and large.
    void flush(bool all) {
        if (out.size() < FLUSH_BYTES && !all) return;
        QTemporaryFile& f = *sheet().rows;
        if (f.write(out.data(), qint64(out.size())) != qint64(out.size())) fail_rows();
        out.clear();
    }

    void end_row() {
        if (row == 0) return;
        if (!cells_sorted) {
            // Later writes of a cell replace earlier ones.
            std::stable_sort(cells.begin(), cells.begin() + ptrdiff_t(cell_count),
                             [](const Cell& a, const Cell& b) { return a.col < b.col; });
        }
        out += "<row r=\"";
        add_int(out, row);
        out += "\">";
        // Equal columns now stand together in writing order, and the last of each run is taken: C,
        // A, C again is sorted to A, C, C and written as A and the second C.
        for (size_t i = 0; i < cell_count; ++i)
            if (i + 1 == cell_count || cells[i].col != cells[i + 1].col) out += cells[i].xml;
        out += "</row>";
        cell_count = 0;
        cells_sorted = true;
        row = 0;
        flush(false);
    }

    void end_sheet() {
        if (sheets.empty()) return;
        end_row();
        // Must empty the buffer before another sheet is added, or these rows would land in the
        // next sheet's file.
        flush(true);
        // Pushes out what the file object still buffers, so that a full disk shows here and not as
        // missing rows later.
        if (!sheets.back().rows->flush()) fail_rows();
    }

    // Starts a cell and returns it with its tag still open after the reference; `write` adds the
    // style and content and closes it. The reference holds only until the next call, which may
    // grow `cells`.
    Cell& next_cell(int r, int col) {
        SheetPart& s = sheet();
        // Rows may be skipped but not revisited: after row 5, row 7 is fine and row 4 throws. The
        // last test refuses a row that end_row has already closed.
        if (r < 1 || r > MAX_ROW || col < 1 || col > MAX_COL || r < s.last_row || (r == s.last_row && row != r))
            throw Error(QStringLiteral("Ячейка %1 вне порядка строк листа").arg(ref_text({r, col})));
        if (r != row) {
            // The finished row must leave `cells` before the new cell is placed there.
            end_row();
            row = r;
        }
        // Rows only go forward, so the first one written stays the smallest; columns come in any
        // order and need min and max.
        if (s.first_row == 0) s.first_row = r;
        s.first_col = s.first_col == 0 ? col : std::min(s.first_col, col);
        s.last_row = r;
        s.last_col = std::max(s.last_col, col);
        if (cell_count > 0 && cells[cell_count - 1].col >= col) cells_sorted = false;
        if (cell_count == cells.size()) cells.emplace_back();
        Cell& c = cells[cell_count++];
        c.col = col;
        c.xml.assign("<c r=\"");
        c.xml += column_name_of(col);
        add_int(c.xml, r);
        c.xml += '"';
        return c;
    }

    // Writes one archive entry as `head`, then the whole of `body` if there is one, then `tail`.
    void add_member(QuaZip& zip, const QString& name, const std::string& head, QFile* body, const char* tail) {
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED, DEFLATE_LEVEL)) fail();
        if (f.write(head.data(), qint64(head.size())) != qint64(head.size())) fail();
        if (body) {
            // After the rows were written the file stands at its end; without the rewind nothing
            // would be read.
            if (!body->seek(0)) fail();
            QByteArray chunk(qsizetype(FLUSH_BYTES), Qt::Uninitialized);
            qint64 n = 0;
            while ((n = body->read(chunk.data(), chunk.size())) > 0)
                if (f.write(chunk.constData(), n) != n) fail();
            if (n < 0) fail(body->fileName());  // a sheet cut short is no sheet
        }
        const qint64 tail_size = qint64(std::char_traits<char>::length(tail));
        if (f.write(tail, tail_size) != tail_size) fail();
        // Closing writes out the rest of the deflated data, so its error can be read only
        // afterwards.
        f.close();
        if (f.getZipError() != 0) fail();
    }

    void write_package(QuaZip& zip) {
        const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
        std::string types = decl +
                            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                            "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
        std::string book = decl +
                           "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                           "<bookViews><workbookView/></bookViews><sheets>";
        std::string rels = decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        // The number i + 1 ties a sheet together across the parts: file name, sheetId and
        // relationship id must agree, or the workbook points at the wrong part.
        for (size_t i = 0; i < sheets.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                     ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
            book += "<sheet name=\"";
            add_escaped(book, sheets[i].name);
            book += "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
            rels += "<Relationship Id=\"rId" + n +
                    "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                    "Target=\"worksheets/sheet" + n + ".xml\"/>";
        }
        // Styles take the first id after the sheets: with three sheets, rId4.
        rels += "<Relationship Id=\"rId" + std::to_string(sheets.size() + 1) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                "Target=\"styles.xml\"/></Relationships>";
        book += "</sheets><calcPr fullCalcOnLoad=\"1\"/></workbook>";
        add_member(zip, QStringLiteral("[Content_Types].xml"), types + "</Types>", nullptr, "");
        add_member(zip, QStringLiteral("_rels/.rels"),
                   decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                          "Target=\"xl/workbook.xml\"/></Relationships>",
                   nullptr, "");
        add_member(zip, QStringLiteral("xl/workbook.xml"), book, nullptr, "");
        add_member(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), rels, nullptr, "");
        // The styles are complete only now, since each `write` may have added a look.
        add_member(zip, QStringLiteral("xl/styles.xml"), styles.xml(), nullptr, "");
        for (size_t i = 0; i < sheets.size(); ++i)
            add_member(zip, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), sheet_head(sheets[i], i == 0),
                       sheets[i].rows.get(), SHEET_TAIL);
    }
};

StreamBook::StreamBook(const QString& path) : d_(std::make_unique<Impl>()) { d_->target = detail::target_of(path); }

// Defined here, where Impl is complete, as unique_ptr needs for deleting it.
StreamBook::~StreamBook() = default;

void StreamBook::add_sheet(const QString& title) {
    // Checked before the current sheet is ended, so a refused name leaves that sheet open for more
    // rows.
    if (!valid_sheet_name(title, d_->sheets)) throw Error(QStringLiteral("Недопустимое имя листа: %1").arg(title));
    d_->end_sheet();
    SheetPart s;
    s.name = title;
    s.rows = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("malvek-sheet-XXXXXX")));
    // The file has no final name until it opens, so the template is reported.
    if (!s.rows->open()) d_->fail(s.rows->fileTemplate());
    d_->sheets.push_back(std::move(s));
}

// Every check on the value comes before next_cell, so a refused value leaves no half-made cell in
// the row.
void StreamBook::write(int row, int col, const Value& value, const Look& look) {
    const bool text = value.is_text() && !value.text().isEmpty();
    // Infinity and NaN have no number form in a sheet's XML.
    if (value.is_number() && !std::isfinite(value.number()))
        throw Error(QStringLiteral("Недопустимое число в ячейке %1").arg(ref_text({row, col})));
    // A text never has more code points than UTF-16 units, so the costly conversion runs only for
    // long ones. 20000 characters of two units each pass, though they are 40000 units.
    if (text && value.text().size() > MAX_TEXT && value.text().toUcs4().size() > MAX_TEXT)
        throw Error(QStringLiteral("В ячейке %1 текст длиннее 32767 знаков").arg(ref_text({row, col})));
    const int style = d_->styles.index(look, col);
    // An empty cell in the default look needs no element, and leaves the used range and the
    // current row alone.
    if (!value.is_number() && !text && style == 0) return;
    std::string& xml = d_->next_cell(row, col).xml;
    // A cell without a style attribute has style 0.
    if (style) {
        xml += " s=\"";
        add_int(xml, style);
        xml += '"';
    }
    if (value.is_number()) {
        xml += "><v>";
        if (value.exact().empty()) add_number(xml, value.number());
        else xml += value.exact();
        xml += "</v></c>";
    } else if (text) {
        // Always a text cell: a value that starts with "=" must not become a formula.
        const QString& t = value.text();
        std::string& utf8 = d_->text;
        // requiredSpace is an upper bound; the string is cut to the bytes really written below.
        utf8.resize(size_t(d_->utf8.requiredSpace(t.size())));
        char* end = d_->utf8.appendToBuffer(utf8.data(), t);
        utf8.resize(size_t(end - utf8.data()));
        const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        // Without the preserve mark, readers may drop white space at either end. `text` guarantees
        // at least one byte, so front and back are valid.
        xml += space(utf8.front()) || space(utf8.back()) ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                                         : " t=\"inlineStr\"><is><t>";
        add_escaped(xml, utf8.data(), utf8.size());
        xml += "</t></is></c>";
    } else {
        xml += "/>";
    }
}

// Kept until close writes the sheet's header; a later width for the same column replaces the
// earlier one.
void StreamBook::width(int col, double chars) { d_->sheet().widths[col] = chars; }

void StreamBook::freeze(int row, int col) { d_->sheet().frozen = CellRef{row, col}; }

void StreamBook::close() {
    // The last sheet has no successor to end it, so its remaining rows are brought to its file
    // here.
    d_->end_sheet();
    write_output(
        d_->target,
        [&](const QString& temp) {
            QuaZip zip(temp);
            if (!zip.open(QuaZip::mdCreate)) throw PermissionError(d_->target);
            d_->write_package(zip);
            // Closed by hand rather than by the destructor, because writing the directory can fail
            // and that must be seen before the file is moved into place.
            zip.close();
            if (zip.getZipError() != 0) d_->fail();
        },
        // Every part's write was checked as it went: the directory at the end tells the rest.
        [](const QString& temp) { return zip_whole(temp, false); });
    // Deletes the temporary row files. After a failed save they last until the book itself is
    // destroyed.
    d_->sheets.clear();
}

}  // namespace malvek::xlsx
