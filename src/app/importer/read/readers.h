#pragma once

// Turning a supplier's file into plain data: its tables of cell texts and its text, one reader per
// kind of file. Nothing here knows of goods or suppliers.

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "app/importer/reading.h"

namespace malvek {

using Row = std::vector<QString>;
using Table = std::vector<Row>;

// A cell whose formula the file keeps without its value, and that the reader could not compute: it
// stands empty in its table.
struct UncomputedCell {
    int row = 0;  // in its table
    int col = 0;
    QString name{};  // as the sheet names it: "E12"
};

// What a reader knows of one table beyond its cells.
struct TableInfo {
    std::vector<CellSpan> spans{};  // its cells wider than one column
    // The part of the document's text that the sheet or page holding the table gave, as a start and
    // a length in `text`; a length below 0 when the reader cannot tell it apart from the rest.
    qsizetype text_from = 0;
    qsizetype text_size = -1;
    std::vector<UncomputedCell> uncomputed{};
    QString sheet_name{};  // the workbook's own name of the sheet holding the table; empty elsewhere
};

// What a reader gives: the tables in the reader's order, the text, lines joined by "\n", and how
// many rows holding text it left out because the file hides them (hidden rows and sheets).
struct DocContent {
    std::vector<Table> tables{};
    QString text{};
    // One entry per table, in the order of `tables`, from a reader that knows more than the cells;
    // shorter (or empty) where it knows nothing more.
    std::vector<TableInfo> table_info{};
    long long hidden_rows = 0;
    // Changes a Word file tracks that nobody accepted: the content is read as the document shows
    // once they are. `emptied_rows` are table rows that read empty only because such changes take
    // their text away.
    long long tracked_changes = 0;
    long long emptied_rows = 0;
    // The title the file states of itself beside its pages (a PDF's document information, an
    // Office file's core properties), as its author wrote it; empty when it states none.
    QString stated_title{};
};

// A date and time as the readers give it, to the microsecond.
struct DateTimeValue {
    QDate date{};
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
};

// A time of day.
struct TimeValue {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
};

// A cell value as a reader gives it: absent, text, integer, floating number, flag, date and time,
// date alone, time of day.
using CellValue = std::variant<std::monostate, QString, long long, double, bool, DateTimeValue, QDate, TimeValue>;

// The cell text of a value: whole floats without a fraction, no-break spaces as spaces, trimmed.
QString _cell(const CellValue& v);

// The row line of a table row: its non-empty cells joined by one space.
QString row_line(const Row& row);

// The kinds of file there is a reader for.
enum class DocKind { Pdf, Xlsx, Xls, Docx };
// The kind by the file's suffix; a suffix no reader takes is refused, before the file is opened.
DocKind doc_kind(const QString& path);

// Reads the file by its suffix, in a child process held to limits of memory and time
// (reader_child.h), blocking. Every refusal and failure raises ImportRefusal with a sentence for
// the user. An import reads by a child started ahead instead (ReadingChild::start), once doc_kind
// has taken the file.
DocContent read_document(const QString& path);

// The readers in this process, for the reading child (malvek_reader, which alone links the
// readers' libraries) and the readers' own tests: a file refused
// by its suffix or by a reader raises ImportRefusal as it stands; a reader's other errors are wrapped
// behind "Не удалось открыть файл: ", and an error that is none of the program's own (no memory,
// a library's failure) gives unreadable_file_text().
DocContent read_in_process(const QString& path);

// The readers behind read_in_process, one per file kind.
DocContent _read_xlsx(const QString& path);
DocContent _read_xls(const QString& path);
DocContent _read_docx(const QString& path);
DocContent _read_pdf(const QString& path);

}  // namespace malvek
