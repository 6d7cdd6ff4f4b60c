#pragma once

// A minimal Word document: only tables of plain text, in the default table look.

#include <QString>

#include <vector>

#include "app/importer/read/readers.h"

namespace malvek {

// Writes a DOCX package holding the tables one after another, each row's cells as given. The file is
// written beside `path` first and then moved into place.
void save_docx(const QString& path, const std::vector<Table>& tables);

}  // namespace malvek
