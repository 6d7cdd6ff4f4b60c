#pragma once

// What the document readers give, as JSON: {"tables": [[[cell, ...], ...], ...], "text": "...", "hidden_rows": N}.

#include "app/base/json.h"
#include "app/importer/read/readers.h"
#include "app/importer/records.h"

inline malvek::Json tables_json(const std::vector<malvek::Table>& tables) {
    using malvek::Json;
    Json out = Json::array();
    for (const malvek::Table& t : tables) {
        Json rows = Json::array();
        for (const malvek::Row& r : t) {
            Json cells = Json::array();
            for (const QString& c : r) cells.push_back(c);
            rows.push_back(std::move(cells));
        }
        out.push_back(std::move(rows));
    }
    return out;
}

// "hidden_rows" follows only when the reader left some out.
inline malvek::Json content_json(const malvek::DocContent& doc) {
    malvek::Json out = malvek::Json::object({{QStringLiteral("tables"), tables_json(doc.tables)}, {QStringLiteral("text"), doc.text}});
    if (doc.hidden_rows > 0) out.set(QStringLiteral("hidden_rows"), doc.hidden_rows);
    return out;
}

// The tables alone as compact JSON text, for comparing in tests.
inline std::string tables_text(const malvek::DocContent& doc) {
    return malvek::json_dumps(tables_json(doc.tables)).toStdString();
}

// The sentence a file is refused with, or "<read>" when it is read.
inline std::string refusal_of(const QString& path) {
    try {
        malvek::read_in_process(path);
    } catch (const malvek::ImportRefusal& e) {
        return e.text().toStdString();
    }
    return "<read>";
}
