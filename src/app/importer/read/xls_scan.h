#pragma once

// A first look at a legacy XLS workbook, before FreeXL opens it. FreeXL sets aside room for every
// sheet's declared size (its DIMENSION record) at once, trusts the lengths inside records and the
// compound file's sector chains, and leaves out what a person sees of formulas, number formats
// and hidden rows. The scan walks the compound file and the workbook stream once: it finds each
// sheet's declared size and the extent of the cells it really holds, whether the structure holds
// together, and what FreeXL does not give.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include "app/importer/read/readers.h"
#include "app/importer/read/sheet_format.h"

namespace malvek::xls_scan {

// A cell FreeXL gives otherwise than the sheet shows it: a formula (FreeXL gives it empty) with its
// last result, or a number whose format shows it otherwise than plain.
struct CellNote {
    quint32 row = 0;
    quint16 col = 0;
    quint16 xf = 0;
    bool formula = false;
    // the number, or a formula's result as a cell of that value gives it: its text, 1 or 0 for a
    // flag, nothing for an error (as FreeXL gives an error cell) or a result the file does not hold
    CellValue value{};
};

// A cell's value as the workbook stores it, for a workbook FreeXL will not read: a text (its own or
// the shared one it names), a number, a flag as 1 or 0, an error as its code. A formula's cell is
// none here: its result is in its note.
struct CellValueAt {
    quint32 row = 0;
    quint16 col = 0;
    CellValue value{};
};

struct SheetScan {
    QString name;                   // from the workbook's sheet list; empty when not found
    bool hidden = false;            // hidden or very hidden in the sheet list
    bool worksheet = true;          // its BOF says worksheet (not chart, macro or dialogue sheet)
    qint64 dimension_at = -1;       // offset of the DIMENSION record's data in the workbook stream
    bool wide_rows = true;          // BIFF8's 32-bit row numbers in DIMENSION
    long long declared_rows = 0;    // one past the last row and column, as declared
    long long declared_cols = 0;
    long long rows = 0;             // one past the last row and column holding a cell record
    long long cols = 0;
    long long cells = 0;            // cell records, each cell of a multiple-cell record counted
    std::vector<quint32> hidden_rows;  // rows marked hidden, ascending
    std::vector<CellNote> notes;       // ascending by row, then column
    // a cell position two records give: which of them is meant cannot be told
    std::optional<std::pair<quint32, quint16>> twice{};
    // every cell's value, ascending by row, then column: only when asked for
    std::vector<CellValueAt> values{};
    // a text cell naming a shared text the workbook does not hold
    std::optional<std::pair<quint32, quint16>> text_missing{};
};

struct Scan {
    std::vector<SheetScan> sheets;  // every sheet substream, in stream order
    // Why FreeXL must not be given the file, in English for the log; empty when it may. A record
    // that runs past the stream, a text FreeXL would read past its record, a directory entry's
    // name longer than its field, a sector chain that loops.
    QString damage{};
    // Why FreeXL must not be given a workbook that holds together, in English for the log: its own
    // records are read instead. Empty when it may.
    QString past_freexl{};
    bool encrypted = false;         // the workbook stream holds a FILEPASS record
    bool date1904 = false;
    // By XF index, the format in `formats` its numbers show by; -1 for the plain number text.
    std::vector<int> xf_formats;
    std::vector<sheet_format::Format> formats;
    // File offsets of the workbook stream's bytes, one per unit of `unit` bytes.
    std::vector<qint64> units;
    qint64 unit = 512;

    const sheet_format::Format* format_of(quint16 xf) const {
        if (xf >= xf_formats.size() || xf_formats[xf] < 0) return nullptr;
        return &formats[size_t(xf_formats[xf])];
    }
};

// The scan of a compound file holding a "Workbook" (or "Book") stream; none when the file is not
// one this scan can follow (FreeXL is then left to judge it). With `values`, each sheet's cells
// are read too.
std::optional<Scan> scan(const QByteArray& file, bool values = false);

// The names of the streams and storages of a compound file; none when it is none this scan can follow.
std::optional<std::vector<QString>> compound_names(const QByteArray& file);

// Sets the declared size of `sheet` in `file` to its cells' extent.
void shrink_dimension(QByteArray& file, const Scan& scan, const SheetScan& sheet);

}  // namespace malvek::xls_scan
