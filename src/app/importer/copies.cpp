// Copies of one document in a file: the supplier's and the buyer's copy of a bill printed one after
// the other, a bill and its waybill on two sheets. A second copy is the same document: the same
// number and date over the same goods, or lines alike in every field the two print. Two bills of
// the same goods in other quantities, articles or prices are two deliveries.

#include "app/importer/parse_internals.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <unordered_map>

namespace malvek {

namespace {

// Printed copies side by side: four pages of one bill are four copies, not two of two pages.
constexpr std::size_t MOST_COPIES = 4;

// A goods line as copies are compared, its comparison forms made once (a line is held against
// several others): its name's and article's; the words of its name, of its article and of its brand,
// these two also joined (one copy spaces an article otherwise, or prints in the name what the other
// prints in a column of its own, or not at all); the words of its name without its own article and
// brand; the amounts it gives, whichever of its prices and sums the reading took them for.
struct CopyLine {
    const ParsedLine* line;
    QString name;
    QString article;
    QStringList words;
    QString joined_article;
    QString joined_brand;
    QStringList stem;
    std::vector<Decimal> amounts;
};

QStringList words_of(const QString& text) {
    QStringList out;
    QString word;
    for (const QChar c : lowered(text) + u' ') {
        if (c.isLetterOrNumber()) word += c == u'ё' ? u'е' : c;
        else if (!word.isEmpty()) out << std::exchange(word, QString());
    }
    return out;
}

// An article or a brand is looked for among a name's words up to this length.
constexpr qsizetype LONGEST_RUN = 64;

// The words without the first run of them that, joined, make `joined`.
QStringList without_run(QStringList words, const QString& joined) {
    if (joined.isEmpty() || joined.size() > LONGEST_RUN) return words;
    for (qsizetype from = 0; from < words.size(); ++from) {
        qsizetype size = 0;
        for (qsizetype to = from; to < words.size() && size < joined.size(); ++to) {
            if (QStringView(joined).mid(size, words[to].size()) != words[to]) break;
            size += words[to].size();
            if (size == joined.size()) {
                words.erase(words.begin() + from, words.begin() + to + 1);
                return words;
            }
        }
    }
    return words;
}

QStringList word_set(QStringList words) {
    words.sort();
    words.removeDuplicates();
    return words;
}

// The words of a name without an article's and a brand's.
QStringList stem_of(const QStringList& words, const QString& article, const QString& brand) {
    return word_set(without_run(without_run(words, article), brand));
}

std::vector<Decimal> amounts_of(const ParsedLine& l) {
    std::vector<Decimal> out;
    for (const std::optional<Decimal>* v : {&l.price_net, &l.price_gross, &l.sum_net, &l.sum_gross})
        if (*v) out.push_back(**v);
    return out;
}

std::vector<CopyLine> copy_lines(const std::vector<const ParsedLine*>& lines) {
    std::vector<CopyLine> out;
    out.reserve(lines.size());
    for (const ParsedLine* l : lines) {
        CopyLine c{l, _n(l->name), _n(l->article), words_of(l->name), words_of(l->article).join(QString()),
                   words_of(l->brand).join(QString()), {}, amounts_of(*l)};
        c.stem = stem_of(c.words, c.joined_article, c.joined_brand);
        out.push_back(std::move(c));
    }
    return out;
}

// The same goods: the quantity, and the article or the name.
bool same_goods(const CopyLine& x, const CopyLine& y) {
    if (x.line->qty != y.line->qty) return false;
    const bool article = !x.article.isEmpty() && !y.article.isEmpty() && x.article == y.article;
    return article || x.name == y.name;
}

// The names of two lines of one article and brand where either gives them: the same words but for
// the article and the brand; of one article both print, the words of the one among the other's
// (a reading that left the brand in the name of one copy).
bool names_alike(const CopyLine& x, const CopyLine& y) {
    if (x.stem == y.stem) return true;
    const QString& article = x.joined_article.isEmpty() ? y.joined_article : x.joined_article;
    const QString& brand = x.joined_brand.isEmpty() ? y.joined_brand : x.joined_brand;
    const QStringList a = stem_of(x.words, article, brand);
    const QStringList b = stem_of(y.words, article, brand);
    if (a == b) return true;
    if (x.joined_article.isEmpty() || y.joined_article.isEmpty()) return false;
    return std::includes(a.begin(), a.end(), b.begin(), b.end()) || std::includes(b.begin(), b.end(), a.begin(), a.end());
}

// Lines alike in every field both print: the quantity, the article and the brand where both give
// them, the name but for them, and an amount both print (a bill's price with VAT is its waybill's
// too, whichever column either reading took it from).
bool alike(const CopyLine& x, const CopyLine& y) {
    if (x.line->qty != y.line->qty) return false;
    if (!x.article.isEmpty() && !y.article.isEmpty() && x.article != y.article) return false;
    if (!x.joined_brand.isEmpty() && !y.joined_brand.isEmpty() && x.joined_brand != y.joined_brand) return false;
    if (!names_alike(x, y)) return false;
    if (x.amounts.empty() || y.amounts.empty()) return true;
    return std::any_of(x.amounts.begin(), x.amounts.end(), [&](const Decimal& v) {
        return std::find(y.amounts.begin(), y.amounts.end(), v) != y.amounts.end();
    });
}

bool same_number_and_date(const QString& a, const QString& b) { return !a.isEmpty() && a == b; }

// Whether `count` lines from `from` are a copy of those from `to`: the same goods under the same
// number and date, else alike.
bool copies_of(const std::vector<CopyLine>& lines, std::size_t from, std::size_t to, std::size_t count, bool same_title) {
    for (std::size_t k = 0; k < count; ++k)
        if (!(same_title ? same_goods(lines[from + k], lines[to + k]) : alike(lines[from + k], lines[to + k]))) return false;
    return true;
}

// What copies of a table share whatever else differs: its lines' count and quantities; of most
// lines alike, the words of their names too, without their articles and brands.
std::size_t quantities_key(const std::vector<ParsedLine>& lines) {
    std::size_t h = qHash(lines.size());
    for (const ParsedLine& l : lines) h = qHashMulti(h, l.qty.reduce().to_string());
    return h;
}

std::size_t stems_key(const std::vector<CopyLine>& lines) {
    std::size_t h = 0;
    for (const CopyLine& l : lines) h = qHashMulti(h, l.stem.join(u' '));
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
    std::vector<CopyLine> lines;  // made once a split falls at the tables' ends
    const std::size_t n = all.size();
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
        if (lines.empty()) lines = copy_lines(all);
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
    std::unordered_map<std::size_t, std::vector<std::size_t>> by_words, by_quantities, by_title;
    const auto remember = [&](std::vector<std::size_t>& bucket, std::size_t t) {
        bucket.erase(std::remove_if(bucket.begin(), bucket.end(), [&](std::size_t k) { return !tables[k].kept; }), bucket.end());
        if (bucket.size() < MOST_COPIES) bucket.push_back(t);
    };
    // a copy shares its table's count of lines and their quantities: a table no other shares them with is none
    std::vector<std::size_t> quantities(tables.size());
    std::unordered_map<std::size_t, int> tables_of;
    for (std::size_t j = 0; j < tables.size(); ++j) {
        if (!tables[j].kept || tables[j].lines->empty()) continue;
        quantities[j] = quantities_key(*tables[j].lines);
        ++tables_of[quantities[j]];
    }
    for (std::size_t j = 0; j < tables.size(); ++j) {
        if (!tables[j].kept || tables[j].lines->empty() || tables_of[quantities[j]] < 2) continue;
        std::vector<const ParsedLine*> own;
        for (const ParsedLine& l : *tables[j].lines) own.push_back(&l);
        lines[j] = copy_lines(own);
        const QString& title = tables[j].number_and_date;
        std::vector<std::vector<std::size_t>*> buckets = {&by_words[qHashMulti(quantities[j], stems_key(lines[j]))],
                                                          &by_quantities[quantities[j]]};
        if (!title.isEmpty()) buckets.push_back(&by_title[qHashMulti(quantities[j], title)]);
        std::vector<std::size_t> candidates;
        for (const std::vector<std::size_t>* b : buckets) candidates.insert(candidates.end(), b->begin(), b->end());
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
        for (std::vector<std::size_t>* b : buckets) remember(*b, j);
    }
    return dropped;
}

}  // namespace malvek
