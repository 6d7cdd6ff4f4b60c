#pragma once

// The bounds a workbook from outside is held to, so that neither a damaged nor a crafted file can
// fill the memory: each format's own sheet size, a table grid kept in proportion to the cells the
// file really holds, and what all tables of a document may expand to together.

#include <QString>

#include <algorithm>

#include "app/importer/read/readers.h"
#include "app/importer/records.h"

namespace malvek::sheet_limits {

inline constexpr long long XLSX_ROWS = 1048576;
inline constexpr long long XLSX_COLS = 16384;
inline constexpr long long XLS_ROWS = 65536;
inline constexpr long long XLS_COLS = 256;

// The most grid positions (rows times their width) a sheet of `present` stored cells may lay out:
// sparse sheets are fine up to a million positions, beyond that sixteen per stored cell.
inline long long grid_budget(long long present) { return std::max(1LL << 20, 16 * present); }

// All tables of one document together lay out at most DOC_ROWS rows (an empty one too) and
// DOC_CELLS grid positions, and hold DOC_CHARS characters of cell text, far above any supplier's
// document: a long shared string referred to by every cell, one sheet listed a thousand times or
// a cell at the sheet's last row would otherwise expand a small file into gigabytes, or into more
// than the recognition goes through in a moment. Past any of them, the document is refused.
inline constexpr long long DOC_ROWS = 1LL << 16;
inline constexpr long long DOC_CELLS = 1LL << 21;
inline constexpr long long DOC_CHARS = 1LL << 22;

class DocBudget {
public:
    void rows(long long n) { spend(rows_, n, DOC_ROWS); }
    void cells(long long n) { spend(cells_, n, DOC_CELLS); }
    void chars(long long n) { spend(chars_, n, DOC_CHARS); }

private:
    static void spend(long long& spent, long long n, long long budget) {
        spent += n;
        if (spent > budget) throw ImportRefusal(unreadable_file_text());
    }
    long long rows_ = 0;
    long long cells_ = 0;
    long long chars_ = 0;
};

inline QString rows_text(const QString& sheet, long long limit) {
    return QStringLiteral("на листе «%1» больше %2 строк — столько не бывает в Excel.").arg(sheet).arg(limit);
}

inline QString cols_text(const QString& sheet, long long limit) {
    return QStringLiteral("на листе «%1» больше %2 столбцов — столько не бывает в Excel.").arg(sheet).arg(limit);
}

inline QString sparse_text(const QString& sheet) {
    return QStringLiteral("лист «%1» занимает огромную область при немногих заполненных ячейках.").arg(sheet);
}

// A column's letters: 1 is A, 27 is AA.
inline QString column_name(long long col) {
    QString out;
    for (; col > 0; col = (col - 1) / 26) out.prepend(QChar(char16_t(u'A' + (col - 1) % 26)));
    return out;
}

// A row or a cell the file gives twice: a person cannot tell which of them is meant.
inline QString row_twice_text(const QString& sheet, long long row) {
    return QStringLiteral("в файле повторяются строки (строка %1 листа «%2» записана дважды) — файл повреждён.")
        .arg(row)
        .arg(sheet);
}
inline QString cell_twice_text(const QString& sheet, long long row, long long col) {
    return QStringLiteral("в файле повторяются ячейки (ячейка %1%2 листа «%3» записана дважды) — файл повреждён.")
        .arg(column_name(col))
        .arg(row)
        .arg(sheet);
}

}  // namespace malvek::sheet_limits
