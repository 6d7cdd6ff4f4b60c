// read_probe FILE: what the document readers make of a file, as one JSON object on standard output:
// {"tables": [[[cell, ...], ...], ...], "text": "..."}, or {"error": "<sentence>"} and exit code 2 when
// the file is refused.

#include "app/importer/read/readers.h"
#include "support/doc_json.h"
#include "support/probe_main.h"

int main(int argc, char** argv) {
    return run_probe(argc, argv, "read_probe", [](const QString& path) {
        return content_json(malvek::read_document(path));
    });
}
