// read_probe FILE: what the document readers make of a file, as one JSON object on standard output:
// {"tables": [[[cell, ...], ...], ...], "text": "..."}, or {"error": "<sentence>"} and exit code 2 when
// the file is refused.

#include <QCoreApplication>
#include <QFile>

#include <clocale>
#include <cstdio>

#include "app/base/json.h"
#include "app/importer/readers.h"
#include "app/importer/records.h"
#include "support/doc_json.h"

using namespace malvek;

namespace {

void print(const Json& value) {
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) return;
    out.write(json_dumps(value).toUtf8() + '\n');
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: read_probe FILE\n", stderr);
        return 1;
    }
    try {
        const DocContent doc = read_document(args[1]);
        print(content_json(doc));
        return 0;
    } catch (const ImportError_& e) {
        print(Json::object({{QStringLiteral("error"), e.text()}}));
        return 2;
    }
}
