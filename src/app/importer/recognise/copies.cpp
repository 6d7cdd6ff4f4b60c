// Copies of one document in a file: the supplier's and the buyer's copy of a bill printed one after
// the other, a bill and its waybill on two sheets. A second copy is the same document: the same
// number and date over the same goods, or lines alike in every field the two print. Two bills of
// the same goods in other quantities, articles or prices are two deliveries; a bill and its waybill
// may each print their own codes.

#include "app/importer/recognise/parse_internals.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <utility>
#include <unordered_map>

namespace malvek {

namespace {

// Printed copies side by side: four pages of one bill are four copies, not two of two pages.
constexpr std::size_t MOST_COPIES = 4;

// A goods line as copies are compared, its comparison forms made once (a line is held against
// several others): its name's and article's; the words of its name, its article and its brand
// joined (one copy spaces an article otherwise); every word its fields give, an article's and a
// brand's joined too (one copy prints in the name what the other prints in a column of its own, or
// not at all, or prints the seller's own code in the article's column); the words of its name
// without its own article and brand; the amounts it gives, whichever of its prices and sums the
// reading took them for.
struct CopyLine {
    const ParsedLine* line;
    QString name;
    QString article;
    QStringList words;
    QString joined_article;
    QString joined_brand;
    QStringList fields;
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

// Where the first run of the words that, joined, make `joined` begins and ends; none when `joined`
// is empty or no run makes it.
std::optional<std::pair<qsizetype, qsizetype>> run_of(const QStringList& words, const QString& joined) {
    if (joined.isEmpty() || joined.size() > LONGEST_RUN) return std::nullopt;
    for (qsizetype from = 0; from < words.size(); ++from) {
        qsizetype size = 0;
        for (qsizetype to = from; to < words.size() && size < joined.size(); ++to) {
            if (QStringView(joined).mid(size, words[to].size()) != words[to]) break;
            size += words[to].size();
            if (size == joined.size()) return std::pair{from, to + 1};
        }
    }
    return std::nullopt;
}

QStringList without_run(QStringList words, const QString& joined) {
    if (const auto run = run_of(words, joined)) words.erase(words.begin() + run->first, words.begin() + run->second);
    return words;
}

QStringList word_set(QStringList words) {
    words.sort();
    words.removeDuplicates();
    return words;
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
        const QStringList article = words_of(l->article);
        const QStringList brand = words_of(l->brand);
        CopyLine c{l, article_search_key(l->name), article_search_key(l->article), words_of(l->name), article.join(QString()), brand.join(QString()),
                   {}, {}, amounts_of(*l)};
        c.fields = c.words + article + brand;
        for (const QString* joined : {&c.joined_article, &c.joined_brand})
            if (!joined->isEmpty()) c.fields << *joined;
        c.fields = word_set(c.fields);
        c.stem = word_set(without_run(without_run(c.words, c.joined_article), c.joined_brand));
        out.push_back(std::move(c));
    }
    return out;
}

// The articles of two lines where both print one: the same, or the one printed in the other's name
// (whose column holds the seller's own code).
bool articles_agree(const CopyLine& x, const CopyLine& y) {
    if (x.article.isEmpty() || y.article.isEmpty() || x.article == y.article) return true;
    return run_of(x.words, y.joined_article) || run_of(y.words, x.joined_article);
}

// The names of two lines: the same words but for either's article and brand, else the words of one
// among the fields of the other (a copy that prints in the name a brand or an article the other
// prints apart, or not at all).
bool names_alike(const CopyLine& x, const CopyLine& y) {
    if (x.stem == y.stem) return true;
    const auto stem = [&](const CopyLine& l) {
        QStringList words = l.words;
        for (const QString* joined : {&x.joined_article, &y.joined_article, &x.joined_brand, &y.joined_brand})
            words = without_run(std::move(words), *joined);
        return word_set(std::move(words));
    };
    const QStringList a = stem(x);
    const QStringList b = stem(y);
    if (a == b) return true;
    const auto among = [](const QStringList& few, const QStringList& all) {
        return !few.isEmpty() && std::includes(all.begin(), all.end(), few.begin(), few.end());
    };
    return among(a, y.fields) || among(b, x.fields);
}

// The same goods: the quantity, and the article or the name, or the two alike.
bool same_goods(const CopyLine& x, const CopyLine& y) {
    if (x.line->qty != y.line->qty) return false;
    if (!x.article.isEmpty() && x.article == y.article) return true;
    return x.name == y.name || (articles_agree(x, y) && names_alike(x, y));
}

// How two tables are held as copies: of one number and date, the same goods; of documents of two
// kinds (a bill and its waybill, each printing its own codes in the article's column), alike but
// for their articles; else alike.
enum class Held { same_document, other_kind, alike };

// Lines alike in every field both print: the quantity, the article and the brand where both give
// them, the name, and an amount both print (a bill's price with VAT is its waybill's too, whichever
// column either reading took it from).
bool alike(const CopyLine& x, const CopyLine& y, Held held) {
    if (x.line->qty != y.line->qty || (held == Held::alike && !articles_agree(x, y))) return false;
    if (!x.joined_brand.isEmpty() && !y.joined_brand.isEmpty() && x.joined_brand != y.joined_brand) return false;
    if (!names_alike(x, y)) return false;
    if (x.amounts.empty() || y.amounts.empty()) return true;
    return std::any_of(x.amounts.begin(), x.amounts.end(), [&](const Decimal& v) {
        return std::find(y.amounts.begin(), y.amounts.end(), v) != y.amounts.end();
    });
}

bool copy_of(const CopyLine& x, const CopyLine& y, Held held) {
    return held == Held::same_document ? same_goods(x, y) : alike(x, y, held);
}

Held held_as(const CopyTable& a, const CopyTable& b) {
    if (!a.number_and_date.isEmpty() && a.number_and_date == b.number_and_date) return Held::same_document;
    if (!a.kind.isEmpty() && !b.kind.isEmpty() && a.kind != b.kind) return Held::other_kind;
    return Held::alike;
}

// Whether `count` lines from `from` are a copy of those from `to`.
bool copies_of(const std::vector<CopyLine>& lines, std::size_t from, std::size_t to, std::size_t count, Held held) {
    for (std::size_t k = 0; k < count; ++k)
        if (!copy_of(lines[from + k], lines[to + k], held)) return false;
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

OwnDocument own_document(const DocContent& content, std::size_t table, std::size_t after) {
    QString part;
    if (table < content.table_info.size() && content.table_info[table].text_size >= 0) {
        const TableInfo& info = content.table_info[table];
        if (info.text_size == 0 || info.text_from < 0 || info.text_from >= content.text.size()) return {};
        part = content.text.mid(info.text_from, std::min(info.text_size, content.text.size() - info.text_from));
    } else {
        // a Word file's paragraphs come as tables of their own between its goods tables
        for (std::size_t t = after; t < table && t < content.tables.size(); ++t)
            for (const Row& row : content.tables[t]) part += QStringList(row.begin(), row.end()).join(u' ') + u'\n';
        if (part.isEmpty()) return {};
    }
    const QString title = find_doc_title(part);
    const qsizetype number = title.indexOf(QStringLiteral(" № "));
    if (number < 0 || !title.contains(QStringLiteral(" от "))) return {};
    return {lowered(title.left(number)).replace(u'ё', u'е'), title.mid(number + 3)};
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
            same = copies_of(lines, c * part, 0, part, held_as(tables[first[c]], tables[first[0]]));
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
            const Held held = held_as(tables[i], tables[j]);
            if (!std::equal(lines[i].begin(), lines[i].end(), lines[j].begin(),
                            [&](const CopyLine& a, const CopyLine& b) { return copy_of(a, b, held); }))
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
