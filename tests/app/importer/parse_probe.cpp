// parse_probe [--trace] FILE: the parse of one supplier document as one JSON object on standard
// output, for checks from outside. A refused document prints {"error": ...} and exits with 2.
// With --trace it prints, for each field of the document and of each line, its value and the pass
// of the recognition that set it.

#include <cstring>
#include <vector>

#include "support/parsed_json.h"
#include "support/probe_main.h"

namespace {

malvek::Json traced_json(const malvek::TracedFields& fields) {
    malvek::Json o = malvek::Json::object();
    for (const auto& [field, t] : fields)
        o.set(field, malvek::Json::object({{QStringLiteral("value"), t.value},
                                           {QStringLiteral("pass"), t.pass.isEmpty() ? malvek::Json() : malvek::Json(t.pass)}}));
    return o;
}

malvek::Json trace_json(const QString& path) {
    malvek::RecognitionTrace trace;
    malvek::parse_document(path, &trace);
    malvek::Json lines = malvek::Json::array();
    for (const malvek::TracedFields& l : trace.lines) lines.push_back(traced_json(l));
    return malvek::Json::object({{QStringLiteral("document"), traced_json(trace.document)}, {QStringLiteral("lines"), lines}});
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    const bool trace = args.size() > 1 && std::strcmp(args[1], "--trace") == 0;
    if (trace) args.erase(args.begin() + 1);
    int n = static_cast<int>(args.size());
    if (trace) return run_probe(n, args.data(), "parse_probe [--trace]", trace_json);
    return run_probe(n, args.data(), "parse_probe [--trace]",
                     [](const QString& path) { return parsed_doc_json(malvek::parse_document(path)); });
}
