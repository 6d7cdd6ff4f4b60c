#pragma once

// Turning a supplier's file into plain data: its tables of cell texts and its text, one reader per
// kind of file. Nothing here knows of goods or suppliers.

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace malvek {

using Row = std::vector<QString>;
using Table = std::vector<Row>;

// What a reader gives: the tables in the reader's order, the text, lines joined by "\n", and how
// many rows holding text it left out because the file hides them (hidden rows and sheets).
struct DocContent {
    std::vector<Table> tables{};
    QString text{};
    long long hidden_rows = 0;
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

// The refusal for a file that would take more memory or time than any real document does, or that
// a reader gave up on: one sentence, whichever budget or limit stopped it.
inline QString unreadable_file_text() {
    return QStringLiteral("Файл не удалось прочитать: он слишком большой или повреждён");
}

// Called while a file is read, about every ten milliseconds, with the milliseconds since reading
// began; false stops the reading.
using ReadWait = std::function<bool(qint64 elapsed_ms)>;

class ReadingChild;

// Reads the file by its suffix, in a child process held to limits of memory and time
// (reader_child.h). Every refusal and failure raises ImportError_ with a sentence for the user.
DocContent read_document(const QString& path);
// The same, letting `wait` stop it (none when it did), by `child` when one was started ahead.
std::optional<DocContent> read_document(const QString& path, const ReadWait& wait, ReadingChild* child = nullptr);

// The readers in this process, for the reading child and the readers' own tests: a file refused
// by its suffix or by a reader raises ImportError_ as it stands; a reader's other errors are wrapped
// behind "Не удалось открыть файл: ", and an error that is none of the program's own (no memory,
// a library's failure) gives unreadable_file_text().
DocContent read_in_process(const QString& path);

// The readers behind read_in_process, one per file kind.
DocContent _read_xlsx(const QString& path);
DocContent _read_xls(const QString& path);
DocContent _read_docx(const QString& path);
DocContent _read_pdf(const QString& path);

}  // namespace malvek
