// Legacy XLS workbooks through FreeXL.

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>

#include <freexl.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "app/base/errors.h"
#include "app/importer/read/readers.h"
#include "app/importer/records.h"
#include "app/importer/read/sheet_limits.h"
#include "app/importer/read/xls_scan.h"

namespace malvek {

namespace {

const QString REFUSAL = QStringLiteral(
    "Файл .xls не читается (возможно, это не Excel). Попросите у поставщика .xlsx или PDF.");
const QString DAMAGED = QStringLiteral("книга Excel повреждена — её внутреннее устройство нарушено.");

// Codes by which FreeXL says the file is no legacy workbook it can read; the others (a missing file,
// no memory, a misuse of the library) are failures of another kind.
bool is_refusal(int rc) { return rc <= FREEXL_INVALID_CFBF_HEADER && rc != FREEXL_ILLEGAL_CELL_ROW_COL; }

// Throws `refusal` with the English detail for the log nested in it.
template <class Refusal>
[[noreturn]] void refuse(const QString& text, const QString& detail) {
    try {
        throw Error(detail);
    } catch (const Error&) {
        std::throw_with_nested(Refusal(text));
    }
}

[[noreturn]] void fail(int rc) {
    const QString detail = QStringLiteral("FreeXL could not read the workbook: error %1").arg(rc);
    if (is_refusal(rc)) refuse<ImportRefusal>(REFUSAL, detail);
    if (rc == FREEXL_INSUFFICIENT_MEMORY) refuse<ImportRefusal>(unreadable_file_text(), detail);
    refuse<Error>(QStringLiteral("книга Excel повреждена и не читается."), detail);
}

struct Handle {
    const void* h = nullptr;
    ~Handle() {
        if (h) freexl_close(h);
    }
};

// FreeXL opens files by a narrow path: a file whose name it might not reach, or whose declared sizes
// were mended, is handed over as a plain-named temporary copy.
struct NarrowPath {
    NarrowPath(const QString& path, const QByteArray* mended) {
        bool plain = true;
        for (const QChar c : path) plain = plain && c.unicode() < 0x80;
        if (plain && !mended) {
            bytes = QFile::encodeName(path);
            return;
        }
        dir = std::make_unique<QTemporaryDir>();
        const QString copy = dir->filePath(QStringLiteral("book.xls"));
        bool ok = dir->isValid();
        if (ok && mended) {
            QFile f(copy);
            ok = f.open(QIODevice::WriteOnly) && f.write(*mended) == mended->size();
        } else if (ok) {
            ok = QFile::copy(path, copy);
        }
        if (!ok) throw Error(QStringLiteral("не удалось сделать временную копию файла."));
        bytes = QFile::encodeName(copy);
    }
    std::unique_ptr<QTemporaryDir> dir;
    QByteArray bytes;
};

struct SheetSize {
    unsigned rows = 0;
    unsigned short cols = 0;
};

SheetSize select(const void* h, unsigned sheet) {
    if (const int rc = freexl_select_active_worksheet(h, static_cast<unsigned short>(sheet)); rc != FREEXL_OK) fail(rc);
    SheetSize s;
    if (const int rc = freexl_worksheet_dimensions(h, &s.rows, &s.cols); rc != FREEXL_OK) fail(rc);
    return s;
}

QString sheet_name(const void* h, unsigned sheet) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(h, static_cast<unsigned short>(sheet), &name) != FREEXL_OK || !name) return {};
    return QString::fromUtf8(name);
}

// Holds the workbook to records whose lengths hold together, and to the cells it really has, before
// FreeXL reads past a record or sets aside room for its declared sizes:
// a sheet declared far beyond its cells is read to the last cell present (its declared size mended in
// the copy FreeXL reads), a sheet whose cells lie past the format or spread thinly over a huge area is
// refused. Sets `mended` when `file` was mended.
std::optional<xls_scan::Scan> hold_to_cells(QByteArray& file, bool& mended) {
    auto scan = xls_scan::scan(file);
    mended = false;
    if (!scan) return scan;  // FreeXL judges what the scan cannot follow
    if (!scan->damage.isEmpty()) refuse<Error>(DAMAGED, scan->damage);
    if (scan->encrypted)
        throw Error(QStringLiteral("файл защищён паролем — снимите пароль и сохраните заново."));
    for (size_t i = 0; i < scan->sheets.size(); ++i) {
        const xls_scan::SheetScan& s = scan->sheets[i];
        const QString name = s.name.isEmpty() ? QStringLiteral("№%1").arg(i + 1) : s.name;
        if (s.cols > sheet_limits::XLS_COLS) throw Error(sheet_limits::cols_text(name, sheet_limits::XLS_COLS));
        const long long budget = sheet_limits::grid_budget(s.cells);
        if (s.rows * s.cols > budget) throw Error(sheet_limits::sparse_text(name));
        if (s.twice) throw Error(sheet_limits::cell_twice_text(name, s.twice->first + 1, s.twice->second + 1));
        const bool far = s.declared_rows > sheet_limits::XLS_ROWS || s.declared_cols > sheet_limits::XLS_COLS ||
                         s.declared_rows * s.declared_cols > budget;
        if (far && s.dimension_at >= 0) {
            xls_scan::shrink_dimension(file, *scan, s);
            mended = true;
        }
    }
    return scan;
}

// FreeXL gives dates as text; the serial day number is counted back from it (a 29 February 1900,
// which the 1900 system counts, included).
std::optional<double> serial_of(const char* text, bool date1904) {
    const QString s = QString::fromLatin1(text);
    const QStringList parts = s.split(u' ');
    double days = 0;
    QString clock;
    if (parts[0].contains(u'-')) {
        const QStringList ymd = parts[0].split(u'-');
        if (ymd.size() != 3) return std::nullopt;
        const int y = ymd[0].toInt(), m = ymd[1].toInt(), d = ymd[2].toInt();
        if (!date1904 && y == 1900 && m == 2 && d == 29) {
            days = 60;
        } else {
            const QDate date(y, m, d);
            if (!date.isValid()) return std::nullopt;
            const QDate base = date1904 ? QDate(1904, 1, 1) : date < QDate(1900, 3, 1) ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
            days = double(base.daysTo(date));
        }
        if (parts.size() > 1) clock = parts[1];
    } else {
        clock = parts[0];
    }
    if (!clock.isEmpty()) {
        const QTime t = QTime::fromString(clock, QStringLiteral("HH:mm:ss"));
        if (!t.isValid()) return std::nullopt;
        days += t.msecsSinceStartOfDay() / 86400000.0;
    }
    return days;
}

CellValue value_at(const void* h, unsigned row, unsigned short col, bool date1904) {
    FreeXL_CellValue v;
    if (const int rc = freexl_get_cell_value(h, row, col, &v); rc != FREEXL_OK) fail(rc);
    switch (v.type) {
    case FREEXL_CELL_INT: return static_cast<long long>(v.value.int_value);
    case FREEXL_CELL_DOUBLE: return v.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: return QString::fromUtf8(v.value.text_value);
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        if (const auto serial = serial_of(v.value.text_value, date1904)) return *serial;
        return QString::fromUtf8(v.value.text_value);
    default: return {};
    }
}

// The scan of the sheet FreeXL lists at `index` under `name`: the worksheet substream of that name,
// else the one at that place.
const xls_scan::SheetScan* scan_of(const std::optional<xls_scan::Scan>& scan, unsigned index, const QString& name) {
    if (!scan) return nullptr;
    std::vector<const xls_scan::SheetScan*> worksheets;
    for (const xls_scan::SheetScan& s : scan->sheets)
        if (s.worksheet) worksheets.push_back(&s);
    if (index < worksheets.size() && worksheets[index]->name == name) return worksheets[index];
    for (const xls_scan::SheetScan* s : worksheets)
        if (s->name == name) return s;
    return index < worksheets.size() ? worksheets[index] : nullptr;
}

// One sheet as FreeXL gives it, or the scan's own values where FreeXL will not read the workbook
// (`book` none), and as the scan completes it: formulas by their last result, numbers as their
// formats show them, hidden rows left out.
class SheetReading {
public:
    SheetReading(const void* book, const xls_scan::Scan* scan, const xls_scan::SheetScan* sheet, bool date1904)
        : book_(book), scan_(scan), sheet_(sheet), date1904_(date1904) {}

    // The table of the rows a person sees; hidden ones holding text are counted in hidden_rows().
    Table read(const SheetSize& size, const QString& name) {
        static const std::vector<xls_scan::CellNote> no_notes;
        static const std::vector<quint32> no_rows;
        const std::vector<xls_scan::CellNote>& notes = sheet_ ? sheet_->notes : no_notes;
        const std::vector<quint32>& hidden = sheet_ ? sheet_->hidden_rows : no_rows;
        size_t note = 0, next_hidden = 0;
        // The declared size may run past the cells present: the table ends at the last of them.
        struct Found {
            unsigned row;  // in the table, hidden rows taken out
            unsigned short col;
            QString text;
        };
        std::vector<Found> found;
        unsigned last_row = 0, last_col = 0, dropped = 0;
        for (unsigned r = 0; r < size.rows; ++r) {
            while (next_hidden < hidden.size() && hidden[next_hidden] < r) ++next_hidden;
            const bool is_hidden = next_hidden < hidden.size() && hidden[next_hidden] == r;
            bool has_text = false;
            for (unsigned short c = 0; c < size.cols; ++c) {
                while (note < notes.size() && (notes[note].row < r || (notes[note].row == r && notes[note].col < c))) ++note;
                const xls_scan::CellNote* n = note < notes.size() && notes[note].row == r && notes[note].col == c ? &notes[note] : nullptr;
                QString text = _cell(value(r, c, n));
                if (text.isEmpty()) continue;
                has_text = true;
                if (is_hidden) continue;
                last_row = std::max(last_row, r - dropped + 1);
                last_col = std::max(last_col, unsigned(c) + 1);
                found.push_back({r - dropped, c, std::move(text)});
            }
            if (is_hidden) {
                ++dropped;
                hidden_rows_ += has_text ? 1 : 0;
            }
        }
        if (static_cast<long long>(last_row) * last_col > sheet_limits::grid_budget(qsizetype(found.size())))
            throw Error(sheet_limits::sparse_text(name));
        Table t(last_row, Row(last_col));
        for (Found& f : found) t[f.row][f.col] = std::move(f.text);
        return t;
    }

    long long hidden_rows() const { return hidden_rows_; }

private:
    // The value the scan read at a cell; the cells are asked for in the order the values stand.
    CellValue own_value(unsigned r, unsigned short c) {
        const std::vector<xls_scan::CellValueAt>& values = sheet_->values;
        while (own_ < values.size() && (values[own_].row < r || (values[own_].row == r && values[own_].col < c))) ++own_;
        if (own_ < values.size() && values[own_].row == r && values[own_].col == c) return values[own_].value;
        return {};
    }

    CellValue value(unsigned r, unsigned short c, const xls_scan::CellNote* note) {
        CellValue v = book_ ? value_at(book_, r, c, date1904_) : own_value(r, c);
        if (!note) return v;
        if (note->formula && std::holds_alternative<std::monostate>(v)) v = note->value;
        const auto* number = std::get_if<double>(&note->value);
        const sheet_format::Format* format = scan_->format_of(note->xf);
        if (number && format && (note->formula ? std::holds_alternative<double>(v) : true))
            if (auto shown = sheet_format::show(*format, *number, date1904_)) return *shown;
        return v;
    }

    const void* book_;
    const xls_scan::Scan* scan_;
    const xls_scan::SheetScan* sheet_;
    bool date1904_;
    long long hidden_rows_ = 0;
    size_t own_ = 0;  // the next of the scan's values
};

// A sheet as it is read: its name, its size and the scan of it.
struct SheetToRead {
    QString name;
    SheetSize size;
    const xls_scan::SheetScan* scan;
};

// The worksheets as the scan read them, for a workbook FreeXL refused: none where the scan could not
// follow the workbook or found no worksheet in it.
std::vector<SheetToRead> own_sheets(const xls_scan::Scan& scan) {
    std::vector<SheetToRead> out;
    for (size_t i = 0; i < scan.sheets.size(); ++i) {
        const xls_scan::SheetScan& s = scan.sheets[i];
        if (!s.worksheet) continue;
        const QString name = s.name.isEmpty() ? QStringLiteral("№%1").arg(out.size() + 1) : s.name;
        if (s.text_missing)
            throw Error(QStringLiteral("текст ячейки %1%2 листа «%3» не найден в книге Excel — файл повреждён.")
                            .arg(sheet_limits::column_name(s.text_missing->second + 1))
                            .arg(s.text_missing->first + 1)
                            .arg(name));
        out.push_back({s.name, {unsigned(s.rows), static_cast<unsigned short>(s.cols)}, &s});
    }
    return out;
}

}  // namespace

DocContent _read_xls(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw Error(f.errorString());
    QByteArray file = f.readAll();
    f.close();
    bool mended = false;
    const std::optional<xls_scan::Scan> scan = hold_to_cells(file, mended);
    const NarrowPath narrow(path, mended ? &file : nullptr);
    file.clear();
    Handle book;
    // shared texts FreeXL would read past its buffer: the workbook's own records are read instead
    const bool freexl_may = !scan || scan->past_freexl.isEmpty();
    const int rc = freexl_may ? freexl_open(narrow.bytes.constData(), &book.h) : FREEXL_OK;
    unsigned count = 0;
    // FreeXL gives no handle for a file it would not follow
    const bool freexl_reads = freexl_may && rc == FREEXL_OK && book.h &&
                              freexl_get_info(book.h, FREEXL_BIFF_SHEET_COUNT, &count) == FREEXL_OK && count > 0;
    // a workbook Excel opens that FreeXL will not read (one another program wrote in its own way):
    // its cells as the scan reads them
    std::optional<xls_scan::Scan> own;
    if (!freexl_reads && scan && (rc == FREEXL_OK || is_refusal(rc))) {
        QFile again(path);
        if (!again.open(QIODevice::ReadOnly)) throw Error(again.errorString());
        own = xls_scan::scan(again.readAll(), true);
        if (own && own_sheets(*own).empty()) own.reset();
    }
    if (!freexl_reads && !own) {
        if (rc != FREEXL_OK) fail(rc);
        throw ImportRefusal(REFUSAL);  // FreeXL's own word for a file it would not follow
    }
    bool date1904 = own && own->date1904;
    if (!own) {
        unsigned mode = 0;
        freexl_get_info(book.h, FREEXL_BIFF_DATEMODE, &mode);
        date1904 = mode == FREEXL_BIFF_DATEMODE_1904;
    }
    const xls_scan::Scan* scanned = own ? &*own : scan ? &*scan : nullptr;
    std::vector<SheetToRead> sheets;
    if (own) {
        sheets = own_sheets(*own);
    } else {
        for (unsigned i = 0; i < count; ++i) {
            const SheetSize size = select(book.h, i);
            const QString name = sheet_name(book.h, i);
            sheets.push_back({name, size, scan_of(scan, i, name)});
        }
    }

    DocContent out;
    QStringList lines;
    sheet_limits::DocBudget budget;
    qsizetype text_size = 0;  // of the lines so far, joined
    for (size_t i = 0; i < sheets.size(); ++i) {
        const QString& name = sheets[i].name;
        const xls_scan::SheetScan* sheet = sheets[i].scan;
        if (!own) select(book.h, unsigned(i));
        SheetReading reading(own ? nullptr : book.h, scanned, sheet, date1904);
        Table t = reading.read(sheets[i].size, name);
        out.hidden_rows += reading.hidden_rows();
        if (sheet && sheet->hidden) {
            // a person does not see the sheet: its rows holding text are counted
            out.hidden_rows += std::count_if(t.begin(), t.end(), [](const Row& row) { return !row_line(row).isEmpty(); });
            continue;
        }
        budget.rows(qsizetype(t.size()));
        budget.cells(qsizetype(t.size()) * (t.empty() ? 0 : qsizetype(t.front().size())));
        // the sheet's part of the text: its row lines, after the line break that ends the last sheet's
        TableInfo info{{}, text_size + (lines.isEmpty() ? 0 : 1), std::max<qsizetype>(0, qsizetype(t.size()) - 1), {}, name};
        for (const Row& row : t) {
            lines << row_line(row);
            info.text_size += lines.back().size();
            budget.chars(lines.back().size());
        }
        if (!t.empty()) text_size = info.text_from + info.text_size;
        out.tables.push_back(std::move(t));
        out.table_info.push_back(std::move(info));
    }
    out.text = lines.join(u'\n');
    return out;
}

}  // namespace malvek
