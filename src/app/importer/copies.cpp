// Copies of one document in a file: the supplier's and the buyer's copy of a bill printed one after
// the other, a bill and its waybill on two sheets. A second copy is the same document: the same
// number and date over the same goods, or lines alike in every field the two print. Two bills of
// the same goods in other quantities, articles or prices are two deliveries.

#include "app/importer/parse_internals.h"

#include <QHash>

#include <algorithm>
#include <unordered_map>

namespace malvek {

namespace {

// Printed copies side by side: four pages of one bill are four copies, not two of two pages.
constexpr std::size_t MOST_COPIES = 4;

// A goods line as copies are compared: its name's and article's comparison forms made once, for a
// line is held against several others.
struct CopyLine {
    const ParsedLine* line;
    QString name;
    QString article;
};

std::vector<CopyLine> copy_lines(const std::vector<const ParsedLine*>& lines) {
    std::vector<CopyLine> out;
    out.reserve(lines.size());
    for (const ParsedLine* l : lines) out.push_back({l, _n(l->name), _n(l->article)});
    return out;
}

// The same goods: the quantity, and the article or the name.
bool same_goods(const CopyLine& x, const CopyLine& y) {
    if (x.line->qty != y.line->qty) return false;
    const bool article = !x.article.isEmpty() && !y.article.isEmpty() && x.article == y.article;
    return article || x.name == y.name;
}

bool equal_where_both(const std::optional<Decimal>& a, const std::optional<Decimal>& b) { return !a || !b || *a == *b; }

// Lines alike in every field both print: the name and the quantity, and the article, the brand,
// the prices and the sums where both give them.
bool alike(const CopyLine& x, const CopyLine& y) {
    const ParsedLine& a = *x.line;
    const ParsedLine& b = *y.line;
    if (a.qty != b.qty || x.name != y.name) return false;
    if (!x.article.isEmpty() && !y.article.isEmpty() && x.article != y.article) return false;
    if (!a.brand.isEmpty() && !b.brand.isEmpty() && a.brand.compare(b.brand, Qt::CaseInsensitive) != 0) return false;
    return equal_where_both(a.price_net, b.price_net) && equal_where_both(a.price_gross, b.price_gross) &&
           equal_where_both(a.sum_net, b.sum_net) && equal_where_both(a.sum_gross, b.sum_gross);
}

bool same_number_and_date(const QString& a, const QString& b) { return !a.isEmpty() && a == b; }

// Whether `count` lines from `from` are a copy of those from `to`: the same goods under the same
// number and date, else alike.
bool copies_of(const std::vector<CopyLine>& lines, std::size_t from, std::size_t to, std::size_t count, bool same_title) {
    for (std::size_t k = 0; k < count; ++k)
        if (!(same_title ? same_goods(lines[from + k], lines[to + k]) : alike(lines[from + k], lines[to + k]))) return false;
    return true;
}

// What every copy of a table shares whatever else differs: its lines' count and quantities; with
// `names`, their names too, which lines alike share.
std::size_t copy_key(const std::vector<CopyLine>& lines, bool names) {
    std::size_t h = qHash(lines.size());
    for (const CopyLine& l : lines) {
        h = qHashMulti(h, l.line->qty.reduce().to_string());
        if (names) h = qHashMulti(h, l.name);
    }
    return h;
}

}  // namespace

QString own_number_and_date(const DocContent& content, std::size_t table) {
    if (table >= content.table_info.size()) return {};
    const TableInfo& info = content.table_info[table];
    if (info.text_size <= 0 || info.text_from < 0 || info.text_from >= content.text.size()) return {};
    const QString title =
        find_doc_title(content.text.mid(info.text_from, std::min(info.text_size, content.text.size() - info.text_from)));
    const qsizetype number = title.indexOf(QStringLiteral(" № "));
    if (number < 0 || !title.contains(QStringLiteral(" от "))) return {};
    return title.mid(number + 3);
}

bool keep_one_printed_copy(std::vector<CopyTable>& tables) {
    std::vector<const ParsedLine*> all;
    std::vector<std::size_t> ends;   // how many lines stand before each table's end
    std::vector<std::size_t> owner;  // the table of each such end
    for (std::size_t t = 0; t < tables.size(); ++t) {
        if (!tables[t].kept || tables[t].lines->empty()) continue;
        for (const ParsedLine& l : *tables[t].lines) all.push_back(&l);
        ends.push_back(all.size());
        owner.push_back(t);
    }
    const std::vector<CopyLine> lines = copy_lines(all);
    const std::size_t n = lines.size();
    for (std::size_t copies = std::min(MOST_COPIES, ends.size()); copies >= 2; --copies) {
        if (n % copies != 0) continue;
        const std::size_t part = n / copies;
        // the table each copy begins with
        std::vector<std::size_t> first{owner.front()};
        for (std::size_t c = 1; c < copies; ++c) {
            const auto end = std::lower_bound(ends.begin(), ends.end(), c * part);
            if (end == ends.end() || *end != c * part) break;
            first.push_back(owner[std::size_t(end - ends.begin()) + 1]);
        }
        if (first.size() != copies) continue;
        bool same = true;
        for (std::size_t c = 1; c < copies && same; ++c)
            same = copies_of(lines, c * part, 0, part,
                             same_number_and_date(tables[first[c]].number_and_date, tables[first[0]].number_and_date));
        if (!same) continue;
        for (std::size_t e = 0; e < ends.size(); ++e)
            if (ends[e] > part) tables[owner[e]].kept = false;
        return true;
    }
    return false;
}

std::vector<std::size_t> keep_one_sheet_copy(std::vector<CopyTable>& tables) {
    std::vector<std::size_t> dropped;
    std::vector<std::vector<CopyLine>> lines(tables.size());
    // the kept tables a table may be a copy of, by what the two would share: a few of each kind
    std::unordered_map<std::size_t, std::vector<std::size_t>> alike_tables, titled_tables;
    const auto remember = [&](std::vector<std::size_t>& bucket, std::size_t t) {
        bucket.erase(std::remove_if(bucket.begin(), bucket.end(), [&](std::size_t k) { return !tables[k].kept; }), bucket.end());
        if (bucket.size() < MOST_COPIES) bucket.push_back(t);
    };
    for (std::size_t j = 0; j < tables.size(); ++j) {
        if (!tables[j].kept || tables[j].lines->empty()) continue;
        std::vector<const ParsedLine*> own;
        for (const ParsedLine& l : *tables[j].lines) own.push_back(&l);
        lines[j] = copy_lines(own);
        const std::size_t by_names = copy_key(lines[j], true);
        const QString& title = tables[j].number_and_date;
        const std::size_t by_title = title.isEmpty() ? 0 : qHashMulti(copy_key(lines[j], false), title);
        std::vector<std::size_t> candidates = alike_tables[by_names];
        if (!title.isEmpty()) candidates.insert(candidates.end(), titled_tables[by_title].begin(), titled_tables[by_title].end());
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (const std::size_t i : candidates) {
            if (!tables[i].kept || lines[i].size() != lines[j].size()) continue;
            const bool same_title = same_number_and_date(tables[i].number_and_date, title);
            if (!std::equal(lines[i].begin(), lines[i].end(), lines[j].begin(), [&](const CopyLine& a, const CopyLine& b) {
                    return same_title ? same_goods(a, b) : alike(a, b);
                }))
                continue;
            // the one whose lines agree with its own total is read
            const bool second = !tables[i].agrees_with_own_total && tables[j].agrees_with_own_total;
            const std::size_t out = second ? i : j;
            tables[out].kept = false;
            dropped.push_back(out);
            if (!second) break;
        }
        if (!tables[j].kept) continue;
        remember(alike_tables[by_names], j);
        if (!title.isEmpty()) remember(titled_tables[by_title], j);
    }
    return dropped;
}

}  // namespace malvek
