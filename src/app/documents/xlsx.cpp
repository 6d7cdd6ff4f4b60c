/*
 * Keeps a workbook in memory as sheets of cells, merges, sizes and pictures, and on save turns it
 * into an XLSX file through libxlsxwriter. Cell addresses count from 1 here and from 0 in the
 * library, so the writer subtracts 1 at each crossing. Saving opens a library book at a temporary
 * path, writes the sheets in order, closes the book, puts the decimals' exact digits in place of
 * the library's and has the archive read back. Library calls go through a table of function
 * pointers filled on first use. Failures of files come out as PermissionError, faults of the
 * content as plain Error.
 */
#include "app/documents/xlsx.h"

#include "app/base/text.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <cmath>
#include <unordered_map>
#include <utility>

#include "app/base/platform.h"
#include "app/documents/output_file.h"
#include "app/documents/xlsx_detail.h"

#if defined(MALVEK_XLSXWRITER_DLOPEN)
#include <dlfcn.h>
#endif

namespace malvek::xlsx {

namespace {

// On Linux, QuaZip exports zip functions under the same names as the zip library libxlsxwriter
// uses, with other arguments, and a normally linked libxlsxwriter ends up calling QuaZip's (and
// crashing). So there it is loaded at run time with its own dependencies bound first.
#define MALVEK_LXW_FUNCTIONS(X) \
    X(workbook_new_opt) \
    X(workbook_add_worksheet) \
    X(workbook_add_format) \
    X(workbook_close) \
    X(lxw_strerror) \
    X(worksheet_set_column) \
    X(worksheet_set_row) \
    X(worksheet_merge_range) \
    X(worksheet_write_number) \
    X(worksheet_write_string) \
    X(worksheet_write_blank) \
    X(worksheet_insert_image_buffer_opt) \
    X(worksheet_print_area) \
    X(worksheet_set_landscape) \
    X(worksheet_set_portrait) \
    X(worksheet_set_paper) \
    X(worksheet_fit_to_pages) \
    X(worksheet_set_margins) \
    X(worksheet_gridlines) \
    X(worksheet_freeze_panes) \
    X(format_set_font_name) \
    X(format_set_font_size) \
    X(format_set_bold) \
    X(format_set_font_color) \
    X(format_set_align) \
    X(format_set_text_wrap) \
    X(format_set_pattern) \
    X(format_set_fg_color) \
    X(format_set_left) \
    X(format_set_right) \
    X(format_set_top) \
    X(format_set_bottom) \
    X(format_set_left_color) \
    X(format_set_right_color) \
    X(format_set_top_color) \
    X(format_set_bottom_color) \
    X(format_set_num_format)

// One pointer per function in the list above, typed from the library's header, so a call with
// wrong arguments does not compile. A library function used in this code has to be added to the
// list first.
struct Lxw {
#define MALVEK_LXW_FIELD(name) decltype(&::name) name = nullptr;
    MALVEK_LXW_FUNCTIONS(MALVEK_LXW_FIELD)
#undef MALVEK_LXW_FIELD
};

// Fills the whole table or throws, so callers never test a pointer for null. The loaded library is
// never closed, because the pointers must stay good until the program ends.
Lxw load_lxw() {
    Lxw api;
#if defined(MALVEK_XLSXWRITER_DLOPEN)
    void* lib = nullptr;
    for (const char* name : {"libxlsxwriter.so.4", MALVEK_XLSXWRITER_DLOPEN, "libxlsxwriter.so"}) {
        // DEEPBIND makes the library look up names in itself and its dependencies before the
        // program's global ones, which keeps it off QuaZip's functions. LOCAL keeps its own names
        // from serving other libraries, and NOW makes an unresolved function fail here instead of
        // at its first call.
        lib = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
        if (lib) break;
    }
    if (!lib) throw Error(QStringLiteral("Не найдена библиотека записи XLSX (libxlsxwriter)"));
#define MALVEK_LXW_LOAD(name)                                                        \
    api.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));               \
    if (!api.name) throw Error(QStringLiteral("В библиотеке записи XLSX нет функции ") + QStringLiteral(#name));
#else
#define MALVEK_LXW_LOAD(name) api.name = &::name;
#endif
    MALVEK_LXW_FUNCTIONS(MALVEK_LXW_LOAD)
#undef MALVEK_LXW_LOAD
    return api;
}

const Lxw& lxw() {
    // Loaded at the first call and kept. If loading throws, the static stays uninitialised and the
    // next call tries again.
    static const Lxw api = load_lxw();
    return api;
}

}  // namespace

namespace {

[[noreturn]] void bad_ref(QStringView ref) {
    throw Error(QStringLiteral("Неверный адрес ячейки: %1").arg(ref.toString()));
}

}  // namespace

// Reads capital letters as a base-26 number with digits 1 to 26, then decimal digits as the row.
// "AB12" gives A = 1, then 1 * 26 + 2 = 28, so row 12, column 28. Small letters, "$" signs, a
// missing part and row 0 are refused.
CellRef parse_ref(QStringView ref) {
    qsizetype i = 0;
    long long col = 0;
    while (i < ref.size() && ref[i] >= u'A' && ref[i] <= u'Z') {
        col = col * 26 + (ref[i].unicode() - u'A' + 1);
        // Tested after each letter, so a long run of letters stops here before the number can
        // overflow; the row's digits are guarded the same way.
        if (col > LXW_COL_MAX) bad_ref(ref);
        ++i;
    }
    if (i == 0 || i == ref.size()) bad_ref(ref);
    long long row = 0;
    for (qsizetype j = i; j < ref.size(); ++j) {
        if (ref[j] < u'0' || ref[j] > u'9') bad_ref(ref);
        row = row * 10 + (ref[j].unicode() - u'0');
        if (row > LXW_ROW_MAX) bad_ref(ref);
    }
    if (row < 1) bad_ref(ref);
    return {int(row), int(col)};
}

// A lone address becomes a range whose first and last cells are the same. A second colon ends up
// in the right-hand part, where parse_ref refuses it.
Range parse_range(QStringView range) {
    const qsizetype colon = range.indexOf(u':');
    if (colon < 0) {
        const CellRef one = parse_ref(range);
        return {one, one};
    }
    Range r{parse_ref(range.left(colon)), parse_ref(range.mid(colon + 1))};
    // The corners must run from top left to bottom right: "B2:A1" is an error and is not turned
    // round.
    if (r.last.row < r.first.row || r.last.col < r.first.col) bad_ref(range);
    return r;
}

// The reverse of parse_ref's letters. There is no digit for zero, hence the col - 1: 28 gives 27 %
// 26 = 1, "B", then 27 / 26 = 1 gives "A", so "AB". A column below 1 gives an empty name.
QString column_name(int col) {
    QString name;
    while (col > 0) {
        const int rem = (col - 1) % 26;
        name.prepend(QChar(u'A' + rem));
        col = (col - 1) / 26;
    }
    return name;
}

QString ref_text(const CellRef& ref) { return column_name(ref.col) + QString::number(ref.row); }

// Keeps the number twice: as a double for the library, and as exact text that save() later puts
// into the sheet. When the exact text is left empty, the cell keeps what the library wrote.
Value::Value(const Decimal& number) : v_(number.to_string().toDouble()) {
    // A decimal no sheet could hold as written (an exponent past a double's) keeps the double's text.
    if (!number.is_finite() || number.adjusted() > 300 || number.adjusted() < -300) return;
    const Decimal reduced = number.reduce();
    // Zero is written as a bare "0", so no sign or exponent it carried reaches the sheet.
    exact_ = reduced.is_zero() ? std::string("0") : reduced.to_plain_string().toStdString();
}

// Two decimals are shown only where there is a fraction: 5.00 equals its integral value and gets
// "#,##0", 12.5 gets "#,##0.00". An infinity takes the second format, a NaN the first.
QString num_format(const Decimal& value) {
    const bool whole = value.is_finite() && value == value.to_integral();
    return whole || value.is_nan() ? QStringLiteral("#,##0") : QStringLiteral("#,##0.00");
}

Sheet::Sheet(QString title) : title_(std::move(title)) {}

CellData& Sheet::cell(QStringView ref, const Value& value, const CellOptions& o) {
    return cell(parse_ref(ref), value, o);
}

// Creates the cell or updates the one already there. Font and alignment are replaced on every
// call, while value, fill, border and number format change only when given. A second call can
// therefore restyle a cell without losing its value, but it must repeat bold, size and colour to
// keep them.
CellData& Sheet::cell(const CellRef& ref, const Value& value, const CellOptions& o) {
    // Tables are laid out row by row: a cell after the last one goes in without a search.
    CellData& c = cells_.empty() || std::prev(cells_.end())->first < ref
                      ? cells_.emplace_hint(cells_.end(), ref, CellData{})->second
                      : cells_[ref];
    if (!value.is_none()) c.value = value;
    c.font = Font{font_name, o.bold, o.size, o.color};
    c.align = Alignment{o.h, o.v, o.wrap};
    if (o.fill) c.fill = o.fill;
    if (o.border) c.border = o.border;
    if (!o.fmt.isEmpty()) c.fmt = o.fmt;
    return c;
}

// The border goes to every cell of the range, since a spreadsheet draws a merged block's outline
// from the edges of the cells under it. Cells not there yet are created for this; existing ones
// keep their value and other looks.
void Sheet::merge(QStringView range, const std::optional<Border>& border) {
    const Range r = parse_range(range);
    if (r.first == r.last) throw Error(QStringLiteral("Нельзя объединить одну ячейку: %1").arg(range.toString()));
    merges_.push_back(r);
    if (!border) return;
    for (int row_ = r.first.row; row_ <= r.last.row; ++row_)
        for (int col = r.first.col; col <= r.last.col; ++col) cells_[{row_, col}].border = border;
}

// Row 0 stands for the sheet's current row; rows count from 1, so 0 is free for that.
void Sheet::height(double points, int row_) { heights_[row_ ? row_ : row] = points; }

void Sheet::width(int col, double chars) { widths_[col] = chars; }

// Names the first cell that scrolls: (4, 1) keeps three rows in place and no columns.
void Sheet::freeze(int row_, int col) { frozen_ = CellRef{row_, col}; }

void Sheet::add_picture(Picture picture) { pictures_.push_back(std::move(picture)); }

// Gives null for a cell that was never written, merged with a border or otherwise created; looking
// does not create it.
const CellData* Sheet::find(const CellRef& ref) const {
    const auto it = cells_.find(ref);
    return it == cells_.end() ? nullptr : &it->second;
}

Workbook::Workbook() = default;
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

// Each sheet is its own heap object, so the returned reference survives further add_sheet calls
// and a move of the workbook. The title is not checked here: a bad one raises an error only on
// save, in add_worksheet.
Sheet& Workbook::add_sheet(const QString& title) {
    sheets_.push_back(std::make_unique<Sheet>(title));
    return *sheets_.back();
}

namespace {

// Takes the last six hex digits and drops the alpha before them: "FF6E6E6E" becomes 0x6E6E6E. Text
// that is not hex gives black.
lxw_color_t rgb(const QString& argb) {
    bool ok = false;
    const uint v = argb.right(6).toUInt(&ok, 16);
    return ok ? lxw_color_t(v) : lxw_color_t(LXW_COLOR_BLACK);
}

uint8_t line_code(Line line) {
    switch (line) {
    case Line::Thin: return LXW_BORDER_THIN;
    case Line::Medium: return LXW_BORDER_MEDIUM;
    case Line::Thick: return LXW_BORDER_THICK;
    case Line::Dashed: return LXW_BORDER_DASHED;
    case Line::Dotted: return LXW_BORDER_DOTTED;
    case Line::Double: return LXW_BORDER_DOUBLE;
    case Line::Hair: return LXW_BORDER_HAIR;
    }
    return LXW_BORDER_THIN;
}

QString side_key(const std::optional<Side>& s) {
    // A missing side gives an empty text, which no present side can give because of its slash.
    return s ? QString::number(int(s->line)) + u'/' + s->color : QString();
}

// One text per distinct look, so that equal cells share one library format.
QString style_key(const Look& c) {
    // Parts that are not set add nothing, and each part starts with its own letter, so a look with
    // only a fill cannot match one with only a font. A new field that changes the look must be
    // added here, or cells that differ in it would share a format.
    QString k;
    // Seventeen digits tell any two doubles apart, so close font sizes do not fall together.
    if (c.font)
        k += QStringLiteral("f%1|%2|%3|%4;").arg(c.font->name).arg(c.font->bold).arg(c.font->size, 0, 'g', 17).arg(c.font->color);
    if (c.align) k += QStringLiteral("a%1|%2|%3;").arg(int(c.align->h)).arg(int(c.align->v)).arg(c.align->wrap);
    if (c.fill) k += QStringLiteral("p%1;").arg(c.fill->color);
    if (c.border)
        k += QStringLiteral("b%1|%2|%3|%4;")
                 .arg(side_key(c.border->left), side_key(c.border->right), side_key(c.border->top),
                      side_key(c.border->bottom));
    if (!c.fmt.isEmpty()) k += QStringLiteral("n") + c.fmt;
    return k;
}

// Failures of the files the library writes and reads, rather than of the book's content.
bool file_failure(lxw_error err) {
    switch (err) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return true;
    // Everything else, such as a bad parameter or a text too long for a cell, is counted as the
    // content's fault.
    default:
        return false;
    }
}

// A failure of the library's files is the disk's or the folder's (PermissionError, which the
// caller places); any other is the book's own.
[[noreturn]] void write_failed(lxw_error err, const QString& path) {
    // Raised without the disk-full mark; write_output adds the mark when it finds the disk of
    // `path` out of room.
    if (file_failure(err)) throw PermissionError(path);
    throw Error(QStringLiteral("Ошибка записи XLSX (%1): %2")
                    .arg(QString::fromUtf8(lxw().lxw_strerror(err)), QDir::toNativeSeparators(path)));
}

void check(lxw_error err, const QString& path) {
    if (err != LXW_NO_ERROR) write_failed(err, path);
}

// The library's formats of a workbook, one per distinct look.
class Formats {
public:
    explicit Formats(lxw_workbook* wb) : wb_(wb) {}

    lxw_format* get(const Look& c, int col) {
        // A cell with no look gets no format at all. write_value relies on this to skip a cell
        // that has neither value nor look.
        if (!c.font && !c.align && !c.fill && !c.border && c.fmt.isEmpty()) return nullptr;
        // Cells of a column mostly look alike: the last look of each column is remembered, which
        // spares building the look's text for every cell of a long table.
        Recent& recent = recent_[col];
        // The format is null until the column has had its first styled cell, so an empty entry
        // never matches.
        if (recent.format && recent.look == c) return recent.format;
        lxw_format* f = library_format(c);
        recent = {c, f};
        return f;
    }

private:
    lxw_format* library_format(const Look& c) {
        const QString key = style_key(c);
        // A look met earlier in another column, or before the column's last change, is found here
        // by its text, so the book gets no second copy of it.
        if (const auto it = formats_.find(key); it != formats_.end()) return it->second;
        // The format belongs to the book and is freed with it, so the pointers kept here must not
        // be used once the book is closed.
        lxw_format* f = lxw().workbook_add_format(wb_);
        if (c.font) {
            // No name: the workbook's default face.
            if (!c.font->name.isEmpty()) lxw().format_set_font_name(f, c.font->name.toUtf8().constData());
            lxw().format_set_font_size(f, c.font->size);
            if (c.font->bold) lxw().format_set_bold(f);
            if (!c.font->color.isEmpty()) lxw().format_set_font_color(f, rgb(c.font->color));
        }
        if (c.align) {
            switch (c.align->h) {
            // General sets nothing, which leaves numbers to the right and text to the left.
            case HAlign::General: break;
            case HAlign::Left: lxw().format_set_align(f, LXW_ALIGN_LEFT); break;
            case HAlign::Center: lxw().format_set_align(f, LXW_ALIGN_CENTER); break;
            case HAlign::Right: lxw().format_set_align(f, LXW_ALIGN_RIGHT); break;
            }
            switch (c.align->v) {
            case VAlign::Top: lxw().format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
            case VAlign::Center: lxw().format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
            case VAlign::Bottom: lxw().format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM); break;
            }
            if (c.align->wrap) lxw().format_set_text_wrap(f);
        }
        if (c.fill) {
            // In a solid fill the foreground colour is the one that covers the cell.
            lxw().format_set_pattern(f, LXW_PATTERN_SOLID);
            lxw().format_set_fg_color(f, rgb(c.fill->color));
        }
        if (c.border) {
            // Sets one edge through the setters it is given. A side that is not set gets no line,
            // and an empty colour leaves the library's default.
            const auto side = [&](const std::optional<Side>& s, auto set_style, auto set_color) {
                if (!s) return;
                set_style(f, line_code(s->line));
                if (!s->color.isEmpty()) set_color(f, rgb(s->color));
            };
            side(c.border->left, lxw().format_set_left, lxw().format_set_left_color);
            side(c.border->right, lxw().format_set_right, lxw().format_set_right_color);
            side(c.border->top, lxw().format_set_top, lxw().format_set_top_color);
            side(c.border->bottom, lxw().format_set_bottom, lxw().format_set_bottom_color);
        }
        if (!c.fmt.isEmpty()) lxw().format_set_num_format(f, c.fmt.toUtf8().constData());
        formats_.emplace(key, f);
        return f;
    }

    lxw_workbook* wb_;
    struct Recent {
        Look look;
        lxw_format* format = nullptr;
    };
    // Formats by the text of their look, shared by all sheets of the book.
    std::unordered_map<QString, lxw_format*> formats_;
    std::unordered_map<int, Recent> recent_;
};

lxw_worksheet* add_worksheet(lxw_workbook* wb, const QString& title) {
    lxw_worksheet* ws = lxw().workbook_add_worksheet(wb, title.toUtf8().constData());
    // The library returns null for a title it refuses, such as one over 31 characters, one with a
    // character like "/" or "?", or one already used in the book.
    if (!ws) throw Error(QStringLiteral("Недопустимое имя листа: %1").arg(title));
    return ws;
}

void write_value(lxw_worksheet* ws, const CellRef& ref, const Value& v, lxw_format* f, const QString& path) {
    const auto row = lxw_row_t(ref.row - 1);
    const auto col = lxw_col_t(ref.col - 1);
    if (v.is_number()) {
        // A number cell in XLSX cannot hold an infinity or a NaN, so the save stops and names the
        // cell.
        if (!std::isfinite(v.number())) throw Error(QStringLiteral("Недопустимое число в ячейке %1").arg(ref_text(ref)));
        check(lxw().worksheet_write_number(ws, row, col, v.number(), f), path);
    } else if (v.is_text() && !v.text().isEmpty()) {
        // Always a text cell: a value that starts with "=" must not become a formula.
        check(lxw().worksheet_write_string(ws, row, col, v.text().toUtf8().constData(), f), path);
    } else if (f) {
        // No value, or an empty text: the cell is written only for its looks, so fills and borders
        // of empty cells still show.
        check(lxw().worksheet_write_blank(ws, row, col, f), path);
    }
}

// Where the library keeps a book's parts while it packs them.
QString parts_folder() { return QDir::tempPath(); }

// A new workbook at a temporary file beside the target.
lxw_workbook* open_book(const QString& temp) {
    const QByteArray temp_name = temp.toUtf8();
    const QByteArray tmpdir = parts_folder().toUtf8();
    // The other options stay zero, which leaves the library's constant-memory mode off. That mode
    // needs rows in ascending order, while Writer::sheet writes merged ranges first and then goes
    // back to the top for the cells.
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* wb = lxw().workbook_new_opt(temp_name.constData(), &options);
    if (!wb) throw Error(QStringLiteral("Не удалось начать книгу XLSX"));
    return wb;
}

// Closes the book, which writes it.
void close_book(lxw_workbook* wb, const QString& target) {
    // Closing also frees the book, whether or not the writing worked, so `wb` must not be touched
    // afterwards.
    const lxw_error err = lxw().workbook_close(wb);
    if (err != LXW_NO_ERROR) write_failed(err, target);
}

// The file a failed book names: the book's own where its disk ran out of room, the temporary
// folder's when that is the full one (the library's parts could not be kept there), else the book's.
[[noreturn]] void book_not_written(const QString& target, const PermissionError& failure) {
    if (failure.disk_full()) throw failure;
    // The file name only places the probe inside the temporary folder. The error then carries this
    // path, so write_refusal probes the same folder and names it as the one to clear.
    const QString parts = QDir(parts_folder()).filePath(QStringLiteral("malvek-xlsx"));
    if (probe_write(sibling_temp_path(parts), 1 << 20) == WriteProbe::Full) throw PermissionError(parts);
    throw PermissionError(target);
}

// Writes the sheets of one book, sharing one set of formats among them. Sheets must be passed in
// book order, since the exact numbers are kept by position. The path given is the final target,
// used in error messages, and not the temporary file being written.
class Writer {
public:
    Writer(lxw_workbook* wb, const QString& path) : formats_(wb), wb_(wb), path_(path) {}

    void sheet(const Sheet& s) {
        lxw_worksheet* ws = add_worksheet(wb_, s.title());
        for (const auto& [col, chars] : s.widths())
            check(lxw().worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), chars, nullptr), path_);
        for (const auto& [row, points] : s.heights())
            check(lxw().worksheet_set_row(ws, lxw_row_t(row - 1), points, nullptr), path_);
        // Merging writes blank cells; the real cells are written after and replace them.
        for (const Range& r : s.merges())
            check(lxw().worksheet_merge_range(ws, lxw_row_t(r.first.row - 1), lxw_col_t(r.first.col - 1),
                                              lxw_row_t(r.last.row - 1), lxw_col_t(r.last.col - 1), "", nullptr),
                  path_);
        // Added even when the sheet holds no numbers, so that an entry's position is always the
        // sheet's position.
        auto& exact = exact_.emplace_back();
        for (const auto& [ref, c] : s.cells()) {
            write_value(ws, ref, c.value, formats_.get(c, ref.col), path_);
            // Kept under the cell's address, such as "B7", for put_exact_numbers to find the cell
            // in the finished file.
            if (c.value.is_number() && !c.value.exact().empty()) exact.emplace(ref_text(ref).toStdString(), c.value.exact());
        }
        for (const Picture& p : s.pictures()) picture(ws, p);
        page(ws, s.page());
        if (const auto f = s.frozen()) lxw().worksheet_freeze_panes(ws, lxw_row_t(f->row - 1), lxw_col_t(f->col - 1));
    }

private:
    void picture(lxw_worksheet* ws, const Picture& p) {
        // A picture that did not load or has no size is left out without an error.
        if (p.image.isNull() || p.width <= 0 || p.height <= 0) return;
        // Stored as PNG at a known resolution. The library shrinks a picture by its resolution
        // (pixels x 96 / dpi), so the scale carries the same factor back and the placed size is
        // exactly the requested pixels whatever resolution the source file declared.
        constexpr int dots_per_meter = 3780;
        // 3780 * 0.0254 = 96.012 dots per inch, close to 96 but not equal, hence the correction in
        // the scales below.
        const double dpi = dots_per_meter * 0.0254;
        QImage img = p.image;
        img.setDotsPerMeterX(dots_per_meter);
        img.setDotsPerMeterY(dots_per_meter);
        QByteArray& png = buffers_.emplace_back();
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        if (!img.save(&buf, "PNG")) throw Error(QStringLiteral("Не удалось подготовить рисунок для XLSX"));
        lxw_image_options opt{};
        opt.x_offset = p.x_offset;
        opt.y_offset = p.y_offset;
        // For a 400-pixel image wanted 200 wide: 200 / 400 * 96.012 / 96 = 0.50006. The library
        // multiplies 400 by this and by 96 / 96.012, which gives 200 again.
        opt.x_scale = double(p.width) / img.width() * dpi / 96.0;
        opt.y_scale = double(p.height) / img.height() * dpi / 96.0;
        // The picture moves along with its cells but is not stretched when a row or column is
        // resized.
        opt.object_position = LXW_OBJECT_MOVE_DONT_SIZE;
        check(lxw().worksheet_insert_image_buffer_opt(ws, lxw_row_t(p.at.row - 1), lxw_col_t(p.at.col - 1),
                                                      reinterpret_cast<const unsigned char*>(png.constData()),
                                                      size_t(png.size()), &opt),
              path_);
    }

    void page(lxw_worksheet* ws, const PageSetup& pg) {
        if (pg.print_area)
            check(lxw().worksheet_print_area(ws, lxw_row_t(pg.print_area->first.row - 1),
                                             lxw_col_t(pg.print_area->first.col - 1),
                                             lxw_row_t(pg.print_area->last.row - 1),
                                             lxw_col_t(pg.print_area->last.col - 1)),
                  path_);
        if (pg.orientation == Orientation::Landscape) lxw().worksheet_set_landscape(ws);
        else lxw().worksheet_set_portrait(ws);
        // Zero leaves the paper to the printer's default; other values are passed on as the
        // library's paper codes.
        if (pg.paper > 0) lxw().worksheet_set_paper(ws, uint8_t(pg.paper));
        // The pair is pages across, then pages down; a 0 lets that direction take as many pages as
        // it needs.
        if (pg.fit_to) lxw().worksheet_fit_to_pages(ws, uint16_t(pg.fit_to->first), uint16_t(pg.fit_to->second));
        // The library expects inches, in the order left, right, top, bottom.
        lxw().worksheet_set_margins(ws, pg.margin_left, pg.margin_right, pg.margin_top, pg.margin_bottom);
        if (pg.hide_gridlines) lxw().worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
    }

public:
    // The decimals' own texts of the number cells written, sheet by sheet.
    const detail::ExactNumbers& exact() const { return exact_; }

private:
    Formats formats_;
    lxw_workbook* wb_;
    QString path_;
    std::vector<QByteArray> buffers_;
    detail::ExactNumbers exact_;
};

}  // namespace

// Makes the path absolute and refuses one that names an existing folder. save() calls it outside
// its try block, so this error reaches the caller as it is, without book_not_written looking at
// the disks.
QString detail::target_of(const QString& path) {
    const QString target = QFileInfo(path).absoluteFilePath();
    if (QFileInfo(target).isDir()) throw PermissionError(target);
    return target;
}

void Workbook::save(const QString& path) const {
    const QString target = detail::target_of(path);
    try {
        write_output(
            target,
            [&](const QString& temp) {
                lxw_workbook* wb = open_book(temp);
                detail::ExactNumbers exact;
                try {
                    Writer w(wb, target);
                    for (const auto& s : sheets_) w.sheet(*s);
                    // Copied out because the writer ends with this block, while the numbers are
                    // needed after the book is closed.
                    exact = w.exact();
                } catch (...) {
                    // Closing is how the library frees a book, so it is done here too. Its result
                    // is ignored, and the first error is the one passed on.
                    lxw().workbook_close(wb);
                    throw;
                }
                // Stands outside the try block: a failure here has already freed the book, and the
                // handler above would close it a second time.
                close_book(wb, target);
                // The library writes a number's sixteen digits; the sheet shows the decimal's own.
                if (!detail::put_exact_numbers(temp, exact)) throw PermissionError(target);
            },
            // The library packs a part it could not write whole without a word: every part is read back.
            [](const QString& temp) { return zip_whole(temp, true); });
    } catch (const PermissionError& e) {
        // Only file failures come here; an error in the content, such as a bad sheet title, passes
        // through unchanged.
        book_not_written(target, e);
    }
}

// Estimates the height of a wrapped text in lines. Each piece between line breaks is divided by
// the line length and rounded up: 45 characters at 20 a line give (45 + 19) / 20 = 3. An empty
// piece still takes one line, so "a\n\nb" needs 3. `chars_per_line` must be at least 1, as it is
// the divisor. Words are not considered, so wrapping at spaces may take more lines than this.
int lines_needed(const QString& text, int chars_per_line) {
    int total = 0;
    for (const QStringView piece : QStringView(text).split(u'\n')) {
        const qsizetype len = code_points(piece);
        total += std::max<qsizetype>(1, (len + chars_per_line - 1) / chars_per_line);
    }
    return std::max(1, total);
}

}  // namespace malvek::xlsx
