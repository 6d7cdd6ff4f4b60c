// parse_probe FILE: the parse of one supplier document as one JSON object on standard output, for
// checks from outside. A refused document prints {"error": ...} and exits with 2.

#include "app/base/json.h"
#include "app/importer/figures.h"
#include "app/importer/parse.h"
#include "support/probe_main.h"

using namespace malvek;

namespace {

Json price(const std::optional<Decimal>& v) { return v ? Json(v->to_string()) : Json(); }

Json texts(const QStringList& list) {
    Json a = Json::array();
    for (const QString& s : list) a.push_back(s);
    return a;
}

Json line_json(const ParsedLine& l) {
    return Json::object({{"name", l.name},
                         {"article", l.article},
                         {"alt_articles", texts(l.alt_articles)},
                         {"brand", l.brand},
                         {"qty", l.qty.to_string()},
                         {"unit", l.unit},
                         {"price_net", price(l.price_net)},
                         {"price_gross", price(l.price_gross)},
                         {"raw_name", l.raw_name},
                         {"sum_net", price(l.sum_net)},
                         {"sum_gross", price(l.sum_gross)},
                         {"doubts", texts(l.doubts)}});
}

}  // namespace

int main(int argc, char** argv) {
    return run_probe(argc, argv, "parse_probe", [](const QString& path) {
        const ParsedDoc doc = parse_document(path);
        Json lines = Json::array();
        for (const ParsedLine& l : doc.lines) lines.push_back(line_json(l));
        // the stated figures the lines as read leave unexplained, as the review names them
        const LinesSums sums = sums_of(doc.lines);
        QStringList unexplained_figures;
        for (const StatedFigure& f : unexplained(doc.stated, sums))
            unexplained_figures << unexplained_text(f, static_cast<int>(sums.lines.size()));
        return Json::object({{"supplier", doc.supplier},
                             {"doc_title", doc.doc_title},
                             {"has_net", doc.has_net},
                             {"has_gross", doc.has_gross},
                             {"warnings", texts(doc.warnings)},
                             {"total_net", price(doc.total_net)},
                             {"total_gross", price(doc.total_gross)},
                             {"unexplained", texts(unexplained_figures)},
                             {"lines", lines}});
    });
}
