/*
 * Tells the rows of a goods table apart: section headings, carried-over lines, totals, returns and
 * rows that are goods. Cells are first laid out by role, after shift_of finds how far a row has
 * slid sideways from the header. align_current keeps that shift in shift_ and the values in cur_,
 * so it has to run on a row before heading_of, which reads shift_. goods_follow scans ahead with
 * values of its own and leaves the current row's state alone.
 */
#include <algorithm>
#include <array>

#include "app/base/text.h"
#include "app/importer/recognise/table_reader.h"
#include "app/importer/recognise/vocabulary.h"

namespace malvek {

namespace {

// Order matters: shift_of replaces its best only on strictly more hits, so on a tie no shift wins,
// then the smaller one, then left before right.
constexpr std::array<int, 5> SHIFTS = {0, -1, 1, -2, 2};

// Accepts the word only when no letter touches it on either side; digits and punctuation may.
// After a hit inside a longer word the search goes on one character further.
bool says_return(const QString& cell) {
    for (qsizetype at = cell.indexOf(words::RETURN_WORD, 0, Qt::CaseInsensitive); at >= 0;
         at = cell.indexOf(words::RETURN_WORD, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + words::RETURN_WORD.size();
        if ((at == 0 || !cell[at - 1].isLetter()) && (end == cell.size() || !cell[end].isLetter())) return true;
    }
    return false;
}

}  // namespace

bool TableReader::is_carried(const QString& name) {
    // Cheap test before the lowering and the regex. A wording added to words::CARRIED must contain
    // one of these stems, or it never reaches the pattern.
    const QStringView v(name);
    if (!v.contains(u"ерен", Qt::CaseInsensitive) && !v.contains(u"родолж", Qt::CaseInsensitive) &&
        !v.contains(u"дыдущ", Qt::CaseInsensitive) &&
        !v.contains(u"ледующ", Qt::CaseInsensitive))
        return false;
    return found(words::CARRIED, lowered(trim(name)));
}

// Looks at the first character of each cell only. The range is Cyrillic Б to Я, so a cell
// beginning with А does not count.
bool TableReader::holds_letter_column(const Row& row) {
    return std::any_of(row.begin(), row.end(), [](const QString& c) {
        return !c.isEmpty() && c[0].unicode() >= 0x411 && c[0].unicode() <= 0x42F;
    });
}

// Returns the squeezed text of the row's single filled cell, or an empty string as soon as a
// second filled cell turns up or a later test fails.
QString TableReader::heading_of(const Row& row, int at) const {
    if (!has(Role::name)) return {};
    const QString* text = nullptr;
    int column = -1;
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (row[c].isEmpty()) continue;
        if (text) return {};
        text = &row[c];
        column = static_cast<int>(c);
    }
    // The name column is moved by the row's shift: with name in column 2 and a shift of -1, text
    // in column 1 passes, while text in column 2 needs a merged row.
    if (!text || (column > col_[index(Role::name)] + shift_ && !is_merged(at))) return {};
    if (std::count_if(text->begin(), text->end(), [](QChar c) { return c.isLetter(); }) < 3) return {};
    if (is_carried(*text) || is_numbering_row(row)) return {};
    // a heading begins with a word in a capital, or is a label («в том числе:»); a name
    // wrapped onto a row of its own goes on in small letters or with its code («W 712/75»)
    const QString h = squeeze_ws(trim(*text));
    const auto first = std::find_if(h.begin(), h.end(), [](QChar c) { return c.isLetterOrNumber(); });
    if (first == h.end()) return {};
    const auto word_end = std::find_if(first, h.end(), [](QChar c) { return is_space(c.unicode()); });
    // «W 712/75» fails here, as its first word is one character long; a word with a digit in it
    // fails too.
    const bool word = std::distance(first, word_end) >= 2 &&
                      std::none_of(first, word_end, [](QChar c) { return c.isDigit(); });
    if (!h.endsWith(u':') && !(first->isUpper() && word)) return {};
    if (is_code_note(h)) return {};
    return h;
}

// Picks unclaimed columns left of the name whose cells hold sparse words. labels_ gets one empty
// slot per column found, in the same order.
void TableReader::find_label_columns() {
    if (!has(Role::name)) return;
    const Table& rows = *rows_;
    const std::size_t from = std::size_t(std::max(start_, 0)), to = std::min(rows.size(), from + 400);
    for (int c = 0; c < col_[index(Role::name)]; ++c) {
        if (std::any_of(header_.begin(), header_.end(), [&](const auto& e) { return e.second == c; })) continue;
        int written = 0, named = 0;
        bool words_only = true;
        for (std::size_t i = from; i < to && words_only; ++i) {
            const QString& t = cell(rows[i], c);
            if (!cell(rows[i], col_[index(Role::name)]).isEmpty()) ++named;
            if (t.isEmpty()) continue;
            ++written;
            words_only = !has_digit(t) && std::count_if(t.begin(), t.end(), [](QChar ch) { return ch.isLetter(); }) >= 3;
        }
        // At most half as many labels as names: 3 against 6 passes, 3 against 5 does not.
        if (words_only && written > 0 && written * 2 <= named) label_columns_.push_back(c);
    }
    labels_.assign(label_columns_.size(), QString());
}

// Here words counts letters in the digit-free parts, not words. «арт. OC90A» has a code of five
// characters and 3 letters beside it, so it is a note; «Фильтры OC90A» has 7 and is not.
bool TableReader::is_code_note(const QString& text) {
    int words = 0;
    bool code = false;
    for (const QString& t : split_ws(text)) {
        const bool digit = std::any_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
        const auto letters = std::count_if(t.begin(), t.end(), [](QChar c) { return c.isLetter(); });
        if (digit && letters > 0 && t.size() >= 5) code = true;
        else if (!digit) words += static_cast<int>(letters);
    }
    return code && words < 6;
}

// A new section opens only if the last row belongs to the latest one; otherwise that heading has
// no rows yet and is overwritten. headings must already hold an entry when there are no rows.
void TableReader::open_section(TablePassing& t, const QString& heading) {
    if (!t.facts.empty() && t.facts.back().section == static_cast<int>(t.headings.size()) - 1) t.headings.push_back(heading);
    else t.headings.back() = heading;
}

QString TableReader::row_text(const Row& row) {
    QStringList parts;
    for (const QString& c : row)
        if (!c.isEmpty()) parts << c;
    return lowered(parts.join(u' '));
}

// «- 5» and «(12,50)» are negative; a lone dash, which often marks an empty cell, is not. After
// the bracket the digit must follow at once.
bool TableReader::written_negative(const QString& text) {
    qsizetype a = 0, b = text.size();
    while (a < b && is_space(text[a].unicode())) ++a;
    while (b > a && is_space(text[b - 1].unicode())) --b;
    if (b - a < 2) return false;
    const char16_t c = text[a].unicode();
    const bool minus = c == u'-' || c == 0x2212 || c == 0x2012 || c == 0x2013 || c == 0x2014 || c == 0xFE63 || c == 0xFF0D;
    if (minus) {
        for (qsizetype k = a + 1; k < b; ++k) {
            if (text[k].isDigit()) return true;
            if (!is_space(text[k].unicode())) return false;
        }
        return false;
    }
    return c == u'(' && text[b - 1] == u')' && text[a + 1].isDigit();
}

bool TableReader::is_return(const Row& row, const QString& qty_cell) const {
    if (written_negative(qty_cell)) return true;
    for (Role r : {Role::sum, Role::sum_net, Role::sum_gross})
        if (written_negative(get(r))) return true;
    if (std::any_of(labels_.begin(), labels_.end(), [](const QString& l) { return says_return(l); })) return true;
    return std::any_of(row.begin(), row.end(), [](const QString& c) {
        // The stems leave out the first letter so that this case-sensitive test lets both
        // «Возврат» and «возврат» through to the slower search.
        return c.size() >= words::RETURN_WORD.size() && (c.contains(u"озврат") || c.contains(u"ОЗВРАТ")) && says_return(c);
    });
}

// Filled once, from the last row up, then answered from follow_. The first call must therefore
// bring the lowest index, and later calls the same table.
bool TableReader::goods_follow(const Table& rows, std::size_t from) {
    if (follow_.empty()) {
        follow_.assign(rows.size() + 1, false);
        Values v;
        for (std::size_t i = rows.size(); i-- > from;) {
            const Row& row = rows[i];
            bool goods = follow_[i + 1];
            if (!is_empty(row)) {
                align(row, v);
                if (const Totals t = totals(row, v); t != Totals::none) {
                    // Goods below a whole total do not count for the rows above it; a part total
                    // leaves the answer as it was.
                    if (t == Totals::whole) goods = false;
                } else {
                    const auto qty = read_amount(v[index(Role::qty)], form_);
                    if (qty && *qty > Decimal(0) && !v[index(Role::name)].isEmpty() && !is_numbering_row(row))
                        goods = true;
                }
            }
            follow_[i] = goods;
        }
    }
    return from < follow_.size() && follow_[from];
}

bool TableReader::is_header_row(const Row& row) {
    return std::any_of(row.begin(), row.end(),
                       [](const QString& c) { return !c.isEmpty() && role_of_cell(c) == Role::qty; });
}

int TableReader::hits(const Row& row, int d) const {
    int n = 0;
    for (const auto& [r, j] : header_)
        if (!cell(row, j + d).isEmpty()) ++n;
    return n;
}

int TableReader::shift_of(const Row& row) const {
    // A filled name and a positive quantity under their own headers settle it, however many other
    // cells are blank.
    if (has(Role::name) && has(Role::qty) && !cell(row, col_[index(Role::name)]).isEmpty()) {
        const auto q = read_number(cell(row, col_[index(Role::qty)]), form_);
        if (q && *q > Decimal(0)) return 0;
    }
    int best = 0, best_hits = -1;
    for (int d : SHIFTS) {
        const int h = hits(row, d);
        if (h > best_hits) best = d, best_hits = h;
    }
    return best;
}

void TableReader::align_current(const Row& row) {
    shift_ = shift_of(row);
    align(row, cur_);
}

void TableReader::align(const Row& row, Values& values) const {
    const int d = shift_of(row);
    // Roles without a column would otherwise keep the previous row's text.
    for (QString& v : values) v.clear();
    for (const auto& [r, j] : header_) values[index(r)] = cell(row, j + d);
}

TableReader::Totals TableReader::totals(const Row& row, const Values& values) const {
    // every alternative holds «итого» or «всего», so a cell of the row holds a г
    const bool worded =
        std::any_of(row.begin(), row.end(), [](const QString& c) { return c.contains(u'г') || c.contains(u'Г'); });
    // the document's sum in words («… на сумму: Семь тысяч рублей 85 копеек») closes its goods,
    // whatever column its words and kopecks fall in
    if (std::any_of(row.begin(), row.end(), [](const QString& c) { return c.contains(QStringLiteral("рубл"), Qt::CaseInsensitive); }) &&
        amount_in_words(row_text(row)))
        return Totals::whole;
    if (!worded) return Totals::none;
    const QString& name = values[index(Role::name)];
    // A filled name must itself read as a total; total words in other cells count only when the
    // name is empty.
    if (!name.isEmpty() && !found(words::TOTALS_NAME, lowered(trim(name)))) return Totals::none;
    const QString text = row_text(row);
    if (name.isEmpty() && !found(words::TOTALS_ROW, text)) return Totals::none;
    return text.contains(words::WHOLE_TOTAL) ? Totals::whole : Totals::part;
}

void TableReader::figures_of(const Row& row, std::vector<TotalFigure>& out) const {
    std::vector<TotalFigure> got;
    for (const auto& [r, kind] : {std::pair{Role::sum_gross, TotalKind::gross}, {Role::sum_net, TotalKind::net},
                                  {Role::sum, TotalKind::plain}, {Role::vat_sum, TotalKind::vat}}) {
        // a rate («22%:») standing in a sum's column names the figure beside it
        QString cell = trim(get(r));
        while (cell.endsWith(u':')) cell.chop(1);
        if (cell.endsWith(u'%')) continue;
        // so does a label's number («Включая НДС (22%):» over the VAT column): it is no money
        if (cell.contains(u'%') || money_amounts(cell, form_).empty()) continue;
        const auto v = read_amount(get(r), form_);
        if (v && is_amount(*v) && !v->is_zero()) got.push_back({*v, kind});
    }
    // With a single figure the row's words outrank its column; with several, each keeps the kind
    // of its column.
    if (got.size() == 1) {
        if (const TotalKind k = total_kind(row_text(row)); k != TotalKind::plain) got.front().kind = k;
    }
    out.insert(out.end(), got.begin(), got.end());
}

}  // namespace malvek
