#pragma once

// The workbook-wide parts an XLSX sheet needs: the sheet list, the shared strings and which cell
// styles show dates.

#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

#include <optional>
#include <vector>

#include "app/importer/ooxml.h"
#include "app/importer/readers.h"

namespace malvek::xlsx_read {

struct SheetEntry {
    QString name;
    QString member;
};

struct Book {
    std::vector<SheetEntry> sheets;   // worksheets in workbook order, hidden ones too, no chart sheets
    std::vector<QString> strings;     // the shared strings, already as cell texts
    std::vector<bool> date_styles;    // by cell style index: the style's number format shows a date
    bool date1904 = false;
};

Book read_book(ooxml::Package& package);

// The text of a <si> or <is> element, the reader on its start: its runs, phonetic guides left out,
// "_xHHHH_" escapes decoded.
QString rich_text(QXmlStreamReader& xml);

// True when a number format code shows a date or a time.
bool is_date_format(QStringView code);

// A date-formatted number as a date and time (a time of day below one); the number itself when it
// lies outside the calendar.
CellValue serial_value(double serial, bool date1904);

// A cell stored as ISO 8601 text ("2024-01-15T10:30:00"); the text itself when it does not read.
CellValue iso_value(QStringView text);

}  // namespace malvek::xlsx_read
