#pragma once

// A first look at a legacy XLS workbook, before FreeXL opens it: FreeXL sets aside room for every
// sheet's declared size (its DIMENSION record) at once, so a crafted size would fill the memory,
// and it trusts the lengths inside records. The scan finds each sheet's declared size and the
// extent of the cells it really holds, and whether the records' lengths hold together.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace malvek::xls_scan {

struct SheetScan {
    QString name;                   // from the workbook's sheet list; empty when not found
    qint64 dimension_at = -1;       // offset of the DIMENSION record's data in the workbook stream
    bool wide_rows = true;          // BIFF8's 32-bit row numbers in DIMENSION
    long long declared_rows = 0;    // one past the last row and column, as declared
    long long declared_cols = 0;
    long long rows = 0;             // one past the last row and column holding a cell record
    long long cols = 0;
    long long cells = 0;            // cell records, each cell of a multiple-cell record counted
};

struct Scan {
    std::vector<SheetScan> sheets;  // every sheet substream, in stream order
    // Every record lies within the stream, and the texts FreeXL reads from one lie within it: a
    // text's length FreeXL takes as it stands, however far past its record it runs.
    bool records_whole = true;
    // File offsets of the workbook stream's bytes, one per unit of `unit` bytes.
    std::vector<qint64> units;
    qint64 unit = 512;
};

// The scan of a compound file holding a "Workbook" (or "Book") stream; none when the file is not
// one this scan can follow (FreeXL is then left to judge it).
std::optional<Scan> scan(const QByteArray& file);

// Sets the declared size of `sheet` in `file` to its cells' extent.
void shrink_dimension(QByteArray& file, const Scan& scan, const SheetScan& sheet);

}  // namespace malvek::xls_scan
