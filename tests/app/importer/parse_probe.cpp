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

// The trace written a line at a time: each line's fields are a JSON value only while it is written.
void write_trace(const QString& path, QIODevice& out) {
    malvek::RecognitionTrace trace;
    malvek::parse_document(path, &trace);
    out.write("{\"document\": " + malvek::json_dumps(traced_json(trace.document)).toUtf8() + ", \"lines\": [");
    for (std::size_t k = 0; k < trace.lines.size(); ++k) {
        if (k > 0) out.write(", ");
        out.write(malvek::json_dumps(traced_json(trace.lines[k])).toUtf8());
    }
    out.write("]}\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    const bool trace = args.size() > 1 && std::strcmp(args[1], "--trace") == 0;
    if (trace) args.erase(args.begin() + 1);
    int n = static_cast<int>(args.size());
    if (trace) return run_probe_writing(n, args.data(), "parse_probe [--trace]", write_trace);
    return run_probe(n, args.data(), "parse_probe [--trace]",
                     [](const QString& path) { return parsed_doc_json(malvek::parse_document(path)); });
}
