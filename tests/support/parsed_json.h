/*
 * Copies a parsed document field by field into JSON and adds one computed entry, found by summing
 * the lines and holding the document's stated figures against those sums. parsed_doc_json() is the
 * way in and calls parsed_line_json() for each line; both lean on the two small helpers for
 * optional amounts and lists of texts.
 */
#pragma once

// A parsed supplier document as the JSON that parse_probe prints and the reference documents'
// expected readings are written in: the document's fields, its lines with their doubts, and the
// stated figures the lines leave unexplained, as the review names them.

#include "app/base/json.h"
#include "app/importer/recognise/figures.h"
#include "app/importer/recognise/parse.h"

// The amount is written as text, so its digits don't pass through a double. A missing one becomes
// a default-made Json, which keeps it apart from a stated zero.
inline malvek::Json json_price(const std::optional<malvek::Decimal>& v) {
    return v ? malvek::Json(v->to_string()) : malvek::Json();
}

// Starting from Json::array() gives an array even for an empty list; the texts keep their order.
inline malvek::Json json_texts(const QStringList& list) {
    malvek::Json a = malvek::Json::array();
    for (const QString& s : list) a.push_back(s);
    return a;
}

inline malvek::Json parsed_line_json(const malvek::ParsedLine& l) {
    using malvek::Json;
    // Every key is written for each line, whether or not its amount is known. The quantity is not
    // optional, so it skips json_price().
    return Json::object({{"name", l.name},
                         {"article", l.article},
                         {"alt_articles", json_texts(l.alt_articles)},
                         {"brand", l.brand},
                         {"qty", l.qty.to_string()},
                         {"unit", l.unit},
                         {"price_net", json_price(l.price_net)},
                         {"price_gross", json_price(l.price_gross)},
                         {"raw_name", l.raw_name},
                         {"sum_net", json_price(l.sum_net)},
                         {"sum_gross", json_price(l.sum_gross)},
                         {"doubts", json_texts(l.doubts)}});
}

inline malvek::Json parsed_doc_json(const malvek::ParsedDoc& doc) {
    using namespace malvek;
    Json lines = Json::array();
    for (const ParsedLine& l : doc.lines) lines.push_back(parsed_line_json(l));
    // Summed once over all lines, then used twice: to find the unexplained figures, and for the
    // line count that each figure's text is given.
    const LinesSums sums = sums_of(doc.lines);
    QStringList unexplained_figures;
    for (const StatedFigure& f : unexplained(doc.stated, sums))
        unexplained_figures << unexplained_text(f, static_cast<int>(sums.lines.size()));
    // The stated figures are not written out in full: those the sums explain leave no trace here.
    return Json::object({{"supplier", doc.supplier},
                         {"doc_title", doc.doc_title},
                         {"has_net", doc.has_net},
                         {"has_gross", doc.has_gross},
                         {"warnings", json_texts(doc.warnings)},
                         {"total_net", json_price(doc.total_net)},
                         {"total_gross", json_price(doc.total_gross)},
                         {"unexplained", json_texts(unexplained_figures)},
                         {"lines", lines}});
}
