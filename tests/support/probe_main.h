#pragma once

// The shared frame of the document probes: one file argument, one JSON object on standard output,
// {"error": "<sentence>"} and exit code 2 when the file is refused. The file is read as an import
// reads it: by the reading child, in a process of its own.

#include <QCoreApplication>
#include <QFile>

#include <clocale>
#include <cstdio>
#include <functional>

#include "app/base/json.h"
#include "app/importer/read/reader_child.h"
#include "app/importer/records.h"

inline void print_json_line(const malvek::Json& value) {
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) return;
    out.write(malvek::json_dumps(value).toUtf8() + '\n');
}

// The frame for a probe that writes its object to standard output itself, in pieces, once it has
// read the file: a long reading is never held whole as a JSON value and again as its text.
inline int run_probe_writing(int argc, char** argv, const char* name,
                             const std::function<void(const QString&, QIODevice&)>& probe) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // Read as the program reads in an import: by the reading child this build made.
    malvek::set_reader_program(QStringLiteral(MALVEK_READER));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", name);
        return 1;
    }
    try {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly)) return 1;
        probe(args[1], out);
        return 0;
    } catch (const malvek::ImportRefusal& e) {
        print_json_line(malvek::Json::object({{QStringLiteral("error"), e.text()}}));
        return 2;
    }
}

inline int run_probe(int argc, char** argv, const char* name, const std::function<malvek::Json(const QString&)>& probe) {
    return run_probe_writing(argc, argv, name, [&](const QString& path, QIODevice& out) {
        const malvek::Json value = probe(path);
        out.write(malvek::json_dumps(value).toUtf8() + '\n');
    });
}
