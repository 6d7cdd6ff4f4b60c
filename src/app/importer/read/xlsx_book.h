#pragma once

// The workbook-wide parts an XLSX sheet needs: the sheet list, the shared strings and the number
// format each cell style shows its numbers by.

#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

#include <optional>
#include <vector>

#include "app/importer/read/ooxml.h"
#include "app/importer/read/readers.h"
#include "app/importer/read/sheet_format.h"

namespace malvek::xlsx_read {

struct SheetEntry {
    QString name;
    QString member;
    bool hidden = false;  // hidden or very hidden: a person does not see it
};

struct Book {
    std::vector<SheetEntry> sheets;   // worksheets in workbook order, hidden ones too, no chart sheets
    std::vector<QString> strings;     // the shared strings, already as cell texts
    // By cell style index: its number format in `formats`, or -1 where numbers show as plain text.
    std::vector<int> style_formats;
    std::vector<sheet_format::Format> formats;
    bool date1904 = false;

    // The format of a cell style; none for the plain number text.
    const sheet_format::Format* format_of(int style) const {
        if (style < 0 || style >= qsizetype(style_formats.size()) || style_formats[size_t(style)] < 0) return nullptr;
        return &formats[size_t(style_formats[size_t(style)])];
    }
};

Book read_book(ooxml::Package& package);

// The text of a <si> or <is> element, the reader on its start: its runs, phonetic guides left out,
// "_xHHHH_" escapes decoded.
QString rich_text(QXmlStreamReader& xml);

// A cell stored as ISO 8601 text ("2024-01-15T10:30:00"); the text itself when it does not read.
CellValue iso_value(QStringView text);

}  // namespace malvek::xlsx_read
