#pragma once

// The program's XLSX writers. A workbook is built in memory, cell by cell, each cell keeping its
// latest style; `save` then hands every cell to libxlsxwriter exactly once (the library fixes a cell's
// format at the moment it is written) and moves the finished file into place. A table too long to
// lay out in memory first goes through StreamBook, written row by row as it is made by a writer of
// our own, since the library spends most of such a table's time in deflate and number printing.

#include <QImage>
#include <QString>
#include <QStringView>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/base/decimal.h"
#include "app/base/errors.h"

namespace malvek::xlsx {

// A cell's value: none (the cell keeps what it holds), a text or a number.
class Value {
public:
    Value() = default;
    Value(std::nullopt_t) {}
    Value(const QString& text) : v_(text) {}
    Value(const char* text) : v_(QString::fromUtf8(text)) {}
    Value(double number) : v_(number) {}
    Value(int number) : v_(double(number)) {}
    Value(long long number) : v_(double(number)) {}
    // An exact decimal as the nearest double (through its text, so the rounding is correct); the
    // file holds the decimal's own digits.
    Value(const Decimal& number);

    bool is_none() const { return std::holds_alternative<std::monostate>(v_); }
    bool is_text() const { return std::holds_alternative<QString>(v_); }
    bool is_number() const { return std::holds_alternative<double>(v_); }
    const QString& text() const { return std::get<QString>(v_); }
    double number() const { return std::get<double>(v_); }
    // A number made from a decimal as the file writes it, its digits without trailing zeros
    // ("8539.29", where the double's own text may be 8539.290000000001); empty for any other.
    const std::string& exact() const { return exact_; }
    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, QString, double> v_;
    std::string exact_;
};

enum class HAlign { General, Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
enum class Line { Thin, Medium, Thick, Dashed, Dotted, Double, Hair };

// Colours are ARGB hexadecimal text ("FF6E6E6E"); the alpha byte is ignored.
struct Side {
    Line line = Line::Thin;
    QString color;  // empty: the spreadsheet's automatic colour
    bool operator==(const Side&) const = default;
};

struct Border {
    std::optional<Side> left, right, top, bottom;
    static Border all(const Side& side) { return {side, side, side, side}; }
    bool operator==(const Border&) const = default;
};

struct Fill {  // a solid fill
    QString color;
    bool operator==(const Fill&) const = default;
};

struct Font {
    QString name;
    bool bold = false;
    double size = 10;
    QString color;  // empty: the writer's default
    bool operator==(const Font&) const = default;
};

struct Alignment {
    HAlign h = HAlign::General;
    VAlign v = VAlign::Center;
    bool wrap = false;
    bool operator==(const Alignment&) const = default;
};

// What one call of Sheet::cell sets. Font and alignment are always set; fill, border and number format
// only when given, so that a border laid by `merge` survives a later write of the value.
struct CellOptions {
    bool bold = false;
    double size = 10;
    QString color{};
    std::optional<Fill> fill{};
    std::optional<Border> border{};
    HAlign h = HAlign::General;
    VAlign v = VAlign::Center;
    bool wrap = false;
    QString fmt{};
};

// How a cell looks; what is not given keeps the spreadsheet's default.
struct Look {
    std::optional<Font> font;
    std::optional<Alignment> align;
    std::optional<Fill> fill;
    std::optional<Border> border;
    QString fmt;
    bool operator==(const Look&) const = default;
};

// A cell as it will be written.
struct CellData : Look {
    Value value;
};

// Row 1-based, column 1-based (A is 1), as spreadsheet programs count.
struct CellRef {
    int row = 1;
    int col = 1;
    auto operator<=>(const CellRef&) const = default;
};

struct Range {
    CellRef first, last;
};

// "A1" -> {1, 1}; "AB12" -> {12, 28}. A malformed reference throws Error.
CellRef parse_ref(QStringView ref);
// "A1:B2"; a single reference gives a one-cell range.
Range parse_range(QStringView range);
QString column_name(int col);
QString ref_text(const CellRef& ref);

// A picture placed with its top-left corner in one cell, offset and sized in pixels.
struct Picture {
    CellRef at{};
    QImage image{};
    int x_offset = 0;
    int y_offset = 0;
    int width = 0;
    int height = 0;
};

enum class Orientation { Portrait, Landscape };

struct PageSetup {
    std::optional<Range> print_area;
    Orientation orientation = Orientation::Portrait;
    int paper = 0;  // the spreadsheet's paper code: 9 is A4; 0 leaves the printer's default
    std::optional<std::pair<int, int>> fit_to;  // pages wide, pages tall (0: as many as needed)
    // Margins in inches: left, right, top, bottom; negative keeps the default.
    double margin_left = -1, margin_right = -1, margin_top = -1, margin_bottom = -1;
    bool hide_gridlines = false;
};

class Sheet {
public:
    explicit Sheet(QString title);

    // The current row, for writers that lay a sheet out from top to bottom.
    int row = 1;
    // The font name every written cell gets; empty keeps the workbook default face.
    QString font_name = QStringLiteral("Arial");

    const QString& title() const { return title_; }

    CellData& cell(QStringView ref, const Value& value = {}, const CellOptions& o = {});
    CellData& cell(const CellRef& ref, const Value& value = {}, const CellOptions& o = {});
    // Merges the range; with a border, every cell of it gets that border so the block is outlined.
    void merge(QStringView range, const std::optional<Border>& border = std::nullopt);
    // Height in points of `row`, or of the current row when `row` is 0.
    void height(double points, int row = 0);
    // Width in characters as the spreadsheet program shows it.
    void width(int col, double chars);
    // Rows above `row` and columns left of `col` stay in view (1-based: freeze(2, 1) keeps row 1).
    void freeze(int row, int col);
    void add_picture(Picture picture);
    PageSetup& page() { return page_; }

    // What has been laid out, for the writer and for checks.
    const CellData* find(const CellRef& ref) const;
    const std::map<CellRef, CellData>& cells() const { return cells_; }
    const std::vector<Range>& merges() const { return merges_; }
    const std::map<int, double>& heights() const { return heights_; }
    const std::map<int, double>& widths() const { return widths_; }
    const std::vector<Picture>& pictures() const { return pictures_; }
    const PageSetup& page() const { return page_; }
    std::optional<CellRef> frozen() const { return frozen_; }

private:
    QString title_;
    std::map<CellRef, CellData> cells_;
    std::vector<Range> merges_;
    std::map<int, double> heights_;
    std::map<int, double> widths_;
    std::vector<Picture> pictures_;
    PageSetup page_;
    std::optional<CellRef> frozen_;
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;

    Sheet& add_sheet(const QString& title);
    const std::vector<std::unique_ptr<Sheet>>& sheets() const { return sheets_; }

    // Writes the workbook to a temporary file beside `path`, then replaces `path` with it; nothing is
    // left at `path` when writing fails. A path that may not be written raises PermissionError.
    void save(const QString& path) const;

private:
    std::vector<std::unique_ptr<Sheet>> sheets_;
};

// A workbook written as it is made, without libxlsxwriter (xlsx_stream.cpp): the rows of a sheet go
// top to bottom (the cells of one row in any order, a cell written again replacing it), each cell
// with its final look; a sheet is finished when the next one begins. Widths and frozen panes of the
// current sheet may be set at any time. Texts are inline strings. The file is written beside `path`
// and moved into place by close; a book dropped without close leaves nothing there.
class StreamBook {
public:
    explicit StreamBook(const QString& path);
    ~StreamBook();
    StreamBook(const StreamBook&) = delete;
    StreamBook& operator=(const StreamBook&) = delete;

    void add_sheet(const QString& title);
    // Row and column 1-based, on the sheet added last.
    void write(int row, int col, const Value& value, const Look& look);
    void width(int col, double chars);
    void freeze(int row, int col);
    // A path that may not be written raises PermissionError.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// "#,##0" for a whole amount, else "#,##0.00"; an unreadable value counts as 0.
QString num_format(const Decimal& value);

// How many lines a text takes in a cell `chars_per_line` characters wide: each line-feed piece counts
// ceil(length / chars_per_line) lines and at least 1.
int lines_needed(const QString& text, int chars_per_line);

}  // namespace malvek::xlsx
