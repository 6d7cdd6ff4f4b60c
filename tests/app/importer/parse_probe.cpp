// parse_probe FILE: the parse of one supplier document as one JSON object on standard output, for
// checks from outside. A refused document prints {"error": ...} and exits with 2.

#include <QCoreApplication>

#include <clocale>
#include <cstdio>

#include "app/base/json.h"
#include "app/importer/parse.h"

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
                         {"raw_name", l.raw_name}});
}

void print(const Json& j) {
    const QByteArray out = json_dumps(j).toUtf8();
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: parse_probe FILE\n", stderr);
        return 1;
    }
    try {
        const ParsedDoc doc = parse_document(args[1]);
        Json lines = Json::array();
        for (const ParsedLine& l : doc.lines) lines.push_back(line_json(l));
        print(Json::object({{"supplier", doc.supplier},
                            {"doc_title", doc.doc_title},
                            {"has_net", doc.has_net},
                            {"has_gross", doc.has_gross},
                            {"warnings", texts(doc.warnings)},
                            {"lines", lines}}));
        return 0;
    } catch (const ImportError_& e) {
        print(Json::object({{"error", e.text()}}));
        return 2;
    }
}
