#pragma once

// Turning a supplier's document into goods lines, a supplier and a title.

#include <QString>

#include "app/importer/read/readers.h"
#include "app/importer/records.h"
#include "app/importer/recognise/trace.h"

namespace malvek {

// Reads the file and recognises it; refuses with ImportRefusal when it cannot be read or holds no
// goods line.
ParsedDoc parse_document(const QString& path, RecognitionTrace* trace = nullptr);

// The recognition alone, on what a reader gave for the file at `path`. `own_name` is the
// workshop's own name, which is never the supplier. `trace`, where given, receives the pass that
// set each field of the document and of its lines.
ParsedDoc parse_content(const DocContent& content, const QString& path, const QString& own_name = {},
                        RecognitionTrace* trace = nullptr);

}  // namespace malvek
