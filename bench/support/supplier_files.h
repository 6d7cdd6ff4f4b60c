#pragma once

// Suppliers' documents for the benchmarks of the import: a transfer document's goods table as a
// reader gives it and as an XLSX workbook, and a long ruled goods list as a PDF.

#include <QString>
#include <QStringList>

#include "app/importer/read/readers.h"

namespace malvek::bench {

// The transfer document's goods table header, its goods row i (from 0) and its text.
extern const QStringList UPD_HEADER;
QStringList upd_goods_row(int i);
extern const QString UPD_TEXT;

// What a reader gives for the document with `rows` goods rows.
DocContent upd_content(int rows);

// The same document as a workbook of one sheet: its text lines, then the table. Made once per
// size in a temporary folder of this run.
QString upd_xlsx(int rows);

// A goods list of `pages` ruled pages of 30 lines each. Made once per size, like the workbook.
QString goods_list_pdf(int pages);

}  // namespace malvek::bench
