#include "app/importer/recognise/trace.h"

#include <QStringList>

namespace malvek {

namespace {

QString text_of(const std::optional<Decimal>& v) { return v ? v->to_string() : QStringLiteral("—"); }
QString text_of(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString text_of(const QStringList& v) { return v.join(QStringLiteral(" | ")); }

QString aside_text(ParsedLine::Aside a) {
    switch (a) {
    case ParsedLine::Aside::none: return QStringLiteral("none");
    case ParsedLine::Aside::returned: return QStringLiteral("returned");
    case ParsedLine::Aside::other_section: return QStringLiteral("other_section");
    case ParsedLine::Aside::service: return QStringLiteral("service");
    case ParsedLine::Aside::deposit: return QStringLiteral("deposit");
    }
    return {};
}

std::vector<std::pair<QString, QString>> line_fields(const ParsedLine& l) {
    return {{QStringLiteral("name"), l.name},
            {QStringLiteral("article"), l.article},
            {QStringLiteral("alt_articles"), text_of(l.alt_articles)},
            {QStringLiteral("brand"), l.brand},
            {QStringLiteral("qty"), l.qty.to_string()},
            {QStringLiteral("unit"), l.unit},
            {QStringLiteral("price_net"), text_of(l.price_net)},
            {QStringLiteral("price_gross"), text_of(l.price_gross)},
            {QStringLiteral("raw_name"), l.raw_name},
            {QStringLiteral("unread_qty"), l.unread_qty},
            {QStringLiteral("sum_net"), text_of(l.sum_net)},
            {QStringLiteral("sum_gross"), text_of(l.sum_gross)},
            {QStringLiteral("net_rounded"), text_of(l.net_rounded)},
            {QStringLiteral("gross_rounded"), text_of(l.gross_rounded)},
            {QStringLiteral("vat_rate"), text_of(l.vat_rate)},
            {QStringLiteral("left_out"), text_of(l.left_out)},
            {QStringLiteral("aside"), aside_text(l.aside) + (l.section.isEmpty() ? QString() : u' ' + l.section)},
            {QStringLiteral("doubts"), text_of(l.doubts)}};
}

std::vector<std::pair<QString, QString>> document_fields(const ParsedDoc& d) {
    QStringList stated;
    for (const StatedFigure& f : d.stated) stated << f.label + u' ' + f.value.to_string();
    return {{QStringLiteral("supplier"), d.supplier},
            {QStringLiteral("doc_title"), d.doc_title},
            {QStringLiteral("lines"), QString::number(d.lines.size())},
            {QStringLiteral("has_net"), text_of(d.has_net)},
            {QStringLiteral("has_gross"), text_of(d.has_gross)},
            {QStringLiteral("total_net"), text_of(d.total_net)},
            {QStringLiteral("total_gross"), text_of(d.total_gross)},
            {QStringLiteral("stated"), text_of(stated)},
            {QStringLiteral("warnings"), text_of(d.warnings)}};
}

}  // namespace

void PassTracer::compare(const QString& pass, const Fields& now, TracedFields& traced) {
    if (traced.empty()) {
        for (const auto& [field, value] : now) traced.push_back({field, {value, pass}});
        return;
    }
    for (std::size_t k = 0; k < now.size() && k < traced.size(); ++k)
        if (traced[k].second.value != now[k].second) traced[k].second = {now[k].second, pass};
}

void PassTracer::lines(const QString& pass, std::vector<ParsedLine>& lines) {
    if (!out_) return;
    for (ParsedLine& l : lines) {
        if (l.trace_mark == 0) l.trace_mark = next_mark_++;
        compare(pass, line_fields(l), by_mark_[l.trace_mark]);
    }
}

void PassTracer::document(const QString& pass, ParsedDoc& doc) {
    if (!out_) return;
    lines(pass, doc.lines);
    compare(pass, document_fields(doc), document_);
}

void PassTracer::note(const QString& pass, const QString& field, const QString& value) {
    if (out_) notes_.push_back({field, {value, pass}});
}

void PassTracer::finish(const ParsedDoc& doc) {
    if (!out_) return;
    out_->document = document_;
    out_->document.insert(out_->document.end(), notes_.begin(), notes_.end());
    out_->lines.clear();
    for (const ParsedLine& l : doc.lines) out_->lines.push_back(by_mark_[l.trace_mark]);
}

}  // namespace malvek
