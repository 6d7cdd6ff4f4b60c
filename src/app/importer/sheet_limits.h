#pragma once

// The bounds a workbook from outside is held to, so that neither a damaged nor a crafted file can
// fill the memory: each format's own sheet size, and a table grid kept in proportion to the cells
// the file really holds.

#include <QString>

#include <algorithm>

namespace malvek::sheet_limits {

inline constexpr long long XLSX_ROWS = 1048576;
inline constexpr long long XLSX_COLS = 16384;
inline constexpr long long XLS_ROWS = 65536;
inline constexpr long long XLS_COLS = 256;

// The most grid positions (rows times their width) a sheet of `present` stored cells may lay out:
// sparse sheets are fine up to a million positions, beyond that sixteen per stored cell.
inline long long grid_budget(long long present) { return std::max(1LL << 20, 16 * present); }

inline QString rows_text(const QString& sheet, long long limit) {
    return QStringLiteral("на листе «%1» больше %2 строк — столько не бывает в Excel").arg(sheet).arg(limit);
}

inline QString cols_text(const QString& sheet, long long limit) {
    return QStringLiteral("на листе «%1» больше %2 столбцов — столько не бывает в Excel").arg(sheet).arg(limit);
}

inline QString sparse_text(const QString& sheet) {
    return QStringLiteral("лист «%1» занимает огромную область при немногих заполненных ячейках").arg(sheet);
}

}  // namespace malvek::sheet_limits
