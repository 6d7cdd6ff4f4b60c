// parse_probe FILE: the parse of one supplier document as one JSON object on standard output, for
// checks from outside. A refused document prints {"error": ...} and exits with 2.

#include "support/parsed_json.h"
#include "support/probe_main.h"

int main(int argc, char** argv) {
    return run_probe(argc, argv, "parse_probe", [](const QString& path) { return parsed_doc_json(malvek::parse_document(path)); });
}
