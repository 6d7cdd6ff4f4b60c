/*
 * Credits each traced field to the last pass that changed it, by comparing its state after a pass
 * with the state kept from before. `document` sends the lines through `lines`, which finds a
 * line's kept digests by its `trace_mark`, then compares the document's own fields as text in
 * `compare`. `finish` joins these with the notes and reads the lines' texts from the document it
 * is given, so it belongs after the last traced pass. With a null `out_`, the recording methods
 * return at once.
 */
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

// A line's fields in the record's own order: each one's name, a digest of its value, and its text.
struct LineField {
    const char* name;
    std::size_t (*digest)(const ParsedLine&);
    QString (*text)(const ParsedLine&);
};

// The result depends on order, so a list whose items swap places gets another digest, not just one
// whose items change.
std::size_t mixed(std::size_t seed, std::size_t v) { return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }
std::size_t digest_of(const QString& v) { return qHash(v); }
std::size_t digest_of(const QStringList& v) {
    std::size_t h = std::size_t(v.size());
    for (const QString& s : v) h = mixed(h, qHash(s));
    return h;
}
std::size_t digest_of(bool v) { return v ? 1 : 0; }
// as its text would tell it: 1.50 apart from 1.5
std::size_t digest_of(const Decimal& v) {
    std::size_t h = std::hash<Decimal::Coef>{}(v.coefficient());
    h = mixed(h, std::size_t(v.exponent()));
    // Sign and kind take a bit each: a finite negative number gives 1 + 2 = 3, a finite positive
    // one 2.
    return mixed(h, std::size_t(v.is_signed()) | std::size_t(v.is_finite()) << 1 | std::size_t(v.is_nan()) << 2 |
                        std::size_t(v.is_snan()) << 3);
}
// Mixing with a seed of 1 keeps a present zero apart from an empty value, whose digest is 0.
std::size_t digest_of(const std::optional<Decimal>& v) { return v ? mixed(1, digest_of(*v)) : 0; }

// A macro because `digest_of` and `text_of` are overload sets, resolved by the member's type. The
// lambdas capture nothing, so they convert to the plain function pointers of `LineField`.
#define FIELD(key, member, as_text)                                                   \
    LineField {                                                                      \
        key, [](const ParsedLine& l) { return digest_of(l.member); },               \
            [](const ParsedLine& l) { return QString(as_text(l.member)); }          \
    }
QString as_is(const QString& v) { return v; }
QString decimal_text(const Decimal& v) { return v.to_string(); }

// A row's position is its index in `LineTrace`, so a new field needs a row here and a higher
// `LINE_FIELDS`: a surplus row does not compile, and a missing one leaves null function pointers
// for `lines` to call. "aside" covers two members, so a change of the section alone also counts.
const std::array<LineField, PassTracer::LINE_FIELDS> TRACED = {
    FIELD("name", name, as_is),
    FIELD("article", article, as_is),
    FIELD("alt_articles", alt_articles, text_of),
    FIELD("brand", brand, as_is),
    FIELD("qty", qty, decimal_text),
    FIELD("unit", unit, as_is),
    FIELD("price_net", price_net, text_of),
    FIELD("price_gross", price_gross, text_of),
    FIELD("raw_name", raw_name, as_is),
    FIELD("unread_qty", unread_qty, as_is),
    FIELD("sum_net", sum_net, text_of),
    FIELD("sum_gross", sum_gross, text_of),
    FIELD("net_rounded", net_rounded, text_of),
    FIELD("gross_rounded", gross_rounded, text_of),
    FIELD("vat_rate", vat_rate, text_of),
    FIELD("left_out", left_out, text_of),
    LineField{"aside",
              [](const ParsedLine& l) { return mixed(std::size_t(l.aside), qHash(l.section)); },
              [](const ParsedLine& l) { return aside_text(l.aside) + (l.section.isEmpty() ? QString() : u' ' + l.section); }},
    FIELD("doubts", doubts, text_of),
};
#undef FIELD

// The order and number of entries must not vary between calls, since `compare` pairs them by
// position. "lines" is only the count.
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

// The first call credits every field, even an empty one, to its pass. Later, a total that reads
// "—" after pass A, "1200" after B and "1200" after C stays credited to B.
void PassTracer::compare(const QString& pass, const Fields& now, TracedFields& traced) {
    if (traced.empty()) {
        for (const auto& [field, value] : now) traced.push_back({field, {value, pass}});
        return;
    }
    for (std::size_t k = 0; k < now.size() && k < traced.size(); ++k)
        if (traced[k].second.value != now[k].second) traced[k].second = {now[k].second, pass};
}

int PassTracer::pass_index(const QString& pass) {
    // the passes come in their order, each once or once a table
    for (std::size_t k = passes_.size(); k-- > 0;)
        if (passes_[k] == pass) return int(k);
    passes_.push_back(pass);
    return int(passes_.size() - 1);
}

void PassTracer::lines(const QString& pass, std::vector<ParsedLine>& lines) {
    if (!out_) return;
    const int p = pass_index(pass);
    for (ParsedLine& l : lines) {
        // Marks start at 1, leaving 0 for a line not yet seen. The mark travels with the line, so
        // a pass may reorder or drop lines without mixing up their records.
        if (l.trace_mark == 0) {
            by_mark_.emplace_back();
            l.trace_mark = int(by_mark_.size());
            LineTrace& t = by_mark_.back();
            for (std::size_t k = 0; k < TRACED.size(); ++k) t.digest[k] = TRACED[k].digest(l), t.pass[k] = p;
            continue;
        }
        LineTrace& t = by_mark_[std::size_t(l.trace_mark - 1)];
        for (std::size_t k = 0; k < TRACED.size(); ++k)
            if (const std::size_t d = TRACED[k].digest(l); d != t.digest[k]) t.digest[k] = d, t.pass[k] = p;
    }
}

void PassTracer::document(const QString& pass, ParsedDoc& doc) {
    if (!out_) return;
    lines(pass, doc.lines);
    compare(pass, document_fields(doc), document_);
}

// Notes are appended without comparison: a field noted twice appears twice, in the order of the
// calls.
void PassTracer::note(const QString& pass, const QString& field, const QString& value) {
    if (out_) notes_.push_back({field, {value, pass}});
}

void PassTracer::finish(const ParsedDoc& doc) {
    if (!out_) return;
    out_->document = document_;
    out_->document.insert(out_->document.end(), notes_.begin(), notes_.end());
    out_->lines.clear();
    out_->lines.reserve(doc.lines.size());
    // the names made once, each line's fields sharing them
    std::array<QString, LINE_FIELDS> names;
    for (std::size_t k = 0; k < LINE_FIELDS; ++k) names[k] = QString::fromLatin1(TRACED[k].name);
    for (const ParsedLine& l : doc.lines) {
        TracedFields& fields = out_->lines.emplace_back();
        // A line no traced pass has seen keeps an empty list of fields, so the trace's lines still
        // match the document's by position.
        if (l.trace_mark <= 0 || std::size_t(l.trace_mark) > by_mark_.size()) continue;
        const LineTrace& t = by_mark_[std::size_t(l.trace_mark - 1)];
        fields.reserve(TRACED.size());
        for (std::size_t k = 0; k < TRACED.size(); ++k)
            fields.push_back({names[k], {TRACED[k].text(l), passes_[std::size_t(t.pass[k])]}});
    }
}

}  // namespace malvek
