#include "app/importer/recognise/parse_internals.h"
#include "app/importer/recognise/vocabulary.h"

#include <algorithm>

#include "app/base/text.h"

namespace malvek {

namespace {

// Rows searched for a header; rows merged into one; cells of a numbering row.
constexpr int HEADER_SEARCH_ROWS = 80;
constexpr int MERGED_ROWS = 4;
constexpr int NUMBERING_CELLS = 4;

// header_words
const QRegularExpression HYPHEN_BREAK = rx(QStringLiteral("-\\s*\\n\\s*"));

// The longest cell NUMBERING_CELL can take: a letter, two digits (each may be a surrogate pair), a letter.
constexpr qsizetype NUMBERING_CELL_MAX = 6;

// is_numbering_row
// A column's letter may be any capital («А Б В Г», «A B C»), as forms letter their columns.
const QRegularExpression NUMBERING_CELL = rx_whole(QStringLiteral("[A-ZА-Яа-я]?\\d{0,2}[а-яa-z]?"));

}  // namespace

namespace {

const QString NAME_WORD = QStringLiteral("наименован");

bool is_price_or_sum(Role r) {
    return r == Role::price || r == Role::price_gross || r == Role::sum || r == Role::sum_net || r == Role::sum_gross;
}

// The words the header rules know, as long as the rules need them («стоимость», not «стоимост»:
// «Стоимост» over «ь» must join). A word that a narrow cell broke at any letter, with or without a
// hyphen, is joined where neither piece holds such a word and the join holds one, or begins one
// that the next line may finish («Ко», «ли», «чество»).
const QString HEADER_WORDS[] = {
    "наименован", "номенклатур", "описани", "название", "товар", "артикул", "каталожн", "номер", "детали",
    "производител", "изготовител", "бренд", "марка", "фирма", "количеств", "цена", "стоимость", "сумма",
    "всего", "ставк", "налога", "налогом", "ндс", "учетом", "учета", "единиц", "измерени", "условн",
    "обозначени", "код", "вида", "страна", "происхожд", "декларац", "акциз", "прослеживаем", "месте", "штук",
    "упаковк", "масса", "брутто", "нетто"};
// The shortest join that may begin a header word broken over more than two lines.
constexpr qsizetype WORD_START_MIN = 4;

bool holds_header_word(QStringView w) {
    for (const QString& s : HEADER_WORDS)
        if (w.contains(s)) return true;
    return false;
}

bool begins_header_word(QStringView w) {
    if (w.size() < WORD_START_MIN) return false;
    for (const QString& s : HEADER_WORDS)
        if (s.size() > w.size() && s.startsWith(w)) return true;
    return false;
}

bool is_letter(QChar c) { return c.isLetter(); }

// `t` with the white space around each of its line breaks taken out where the words on either side
// join into a header word; elsewhere the break stays white space.
QString joined_header_words(const QString& t) {
    QString out;
    out.reserve(t.size());
    qsizetype i = 0;
    while (i < t.size()) {
        const qsizetype nl = t.indexOf(u'\n', i);
        if (nl < 0) {
            out += QStringView(t).mid(i);
            break;
        }
        qsizetype gap_start = nl, gap_end = nl + 1;  // the white space around the break
        while (gap_start > i && is_space(t[gap_start - 1].unicode())) --gap_start;
        while (gap_end < t.size() && is_space(t[gap_end].unicode())) ++gap_end;
        out += QStringView(t).mid(i, gap_start - i);
        // the letters before the break (what is already joined) and after it
        qsizetype a = out.size();
        while (a > 0 && is_letter(out[a - 1])) --a;
        qsizetype b = gap_end;
        while (b < t.size() && is_letter(t[b])) ++b;
        const QStringView before = QStringView(out).mid(a), after = QStringView(t).mid(gap_end, b - gap_end);
        bool join = false;
        if (!before.isEmpty() && !after.isEmpty() && !holds_header_word(before) && !holds_header_word(after)) {
            const QString both = before.toString() + after.toString();
            join = holds_header_word(both) || begins_header_word(both);
        }
        if (!join) out += QStringView(t).mid(gap_start, gap_end - gap_start);
        i = gap_end;
    }
    return out;
}

}  // namespace

std::optional<Role> role_of_cell(const QString& cell) { return column_role(header_words(cell)); }

QString role_name(Role r) {
    static const char* const names[] = {"name",  "article",  "code",    "qty", "unit",    "brand",     "price",
                                        "price_gross", "vat_rate", "vat_sum", "sum", "sum_net", "sum_gross", "num"};
    return QString::fromLatin1(names[static_cast<int>(r)]);
}

QString header_words(const QString& text) {
    QString t = text.toLower();
    t.replace(u'ё', u'е');
    t.remove(HYPHEN_BREAK);
    if (t.contains(u'\n')) t = joined_header_words(t);
    return trim(squeeze_ws(t));
}


bool is_numbering_row(const Row& row) {
    // lengths first: a goods row fails on them without a pattern being tried
    int cells = 0;
    for (const QString& c : row) {
        if (c.size() > NUMBERING_CELL_MAX) return false;
        if (!c.isEmpty()) ++cells;
    }
    if (cells < NUMBERING_CELLS) return false;
    for (const QString& c : row)
        if (!c.isEmpty() && !found(NUMBERING_CELL, c)) return false;
    return true;
}

constexpr int HEADER_LINES_ABOVE = 2;

namespace {

// A field of the document written above its table («Клиент: ИП Петров», «Способ оплаты: наличные»):
// a label, a colon, its value. No header's line reads so.
bool is_field(const QString& cell) {
    const qsizetype colon = cell.indexOf(u':');
    return colon > 0 && std::any_of(cell.begin() + colon + 1, cell.end(), [](QChar ch) { return ch.isLetterOrNumber(); });
}

}  // namespace

std::optional<HeaderRow> find_header(const Table& rows) {
    const int n = std::min<int>(static_cast<int>(rows.size()), HEADER_SEARCH_ROWS);
    struct Named {
        bool name = false, qty = false, money = false, any = false, figure = false;
    };
    const auto named = [&](int i, RowRoles* roles) {
        Named out;
        for (int c = 0; c < static_cast<int>(rows[i].size()); ++c) {
            const auto r = role_of_cell(rows[i][c]);
            if (roles) (*roles)[c] = r;
            out.figure = out.figure || read_amount(rows[i][c]).has_value();
            if (!r) continue;
            out.any = true;
            // «Артикул и наименование» on one line names the goods too: merge_header makes it the
            // name column where no other one is (lines of two headers a PDF's column ran together
            // name none)
            out.name = out.name || *r == Role::name ||
                       (*r == Role::article && !rows[i][c].contains(u'\n') && header_words(rows[i][c]).contains(NAME_WORD));
            out.qty = out.qty || *r == Role::qty;
            out.money = out.money || is_price_or_sum(*r);
        }
        return out;
    };
    // a header's names on two lines of words, each naming columns the other does not («Цена за
    // ед.» over the line naming the goods and their quantity), where no line names them all
    for (const bool two_lines : {false, true}) {
        for (int i = 0; i < n; ++i) {
            HeaderRow h{i, {}};
            const Named own = named(i, &h.roles);
            bool name = own.name, qty = own.qty, money = own.money;
            if (two_lines && !(name && qty && money) && own.any && !own.figure && i + 1 < static_cast<int>(rows.size())) {
                RowRoles below;
                const Named next = named(i + 1, &below);
                const bool apart = std::none_of(below.begin(), below.end(), [&](const auto& cr) {
                    return cr.second && h.roles.count(cr.first) && h.roles.at(cr.first);
                });
                if (next.any && !next.figure && apart && (name || next.name) && (qty || next.qty) && (money || next.money)) {
                    name = qty = money = true;
                    for (const auto& [c, r] : below)
                        if (r) h.roles[c] = r;
                }
            }
            if (name && qty && money) {
                // A header set in the middle of its cells' height begins on the lines above it: those
                // holding words and no figure, each over a cell of this row that names no column alone,
                // one at least over a word of it («Единица» over «измерения»).
                for (int up = 0; up < HEADER_LINES_ABOVE && h.index > 0; ++up) {
                    const Row& above = rows[h.index - 1];
                    bool over_word = false, fits = std::any_of(above.begin(), above.end(), [](const QString& c) { return !c.isEmpty(); });
                    for (int c = 0; c < static_cast<int>(above.size()) && fits; ++c) {
                        if (above[c].isEmpty()) continue;
                        const bool word_below = c < static_cast<int>(rows[i].size()) && !rows[i][c].isEmpty();
                        fits = !std::any_of(above[c].begin(), above[c].end(), [](QChar ch) { return ch.isDigit(); }) &&
                               !(word_below && role_of_cell(rows[i][c])) && !is_field(above[c]);
                        over_word = over_word || word_below;
                    }
                    if (!fits || !over_word) break;
                    --h.index;
                }
                return h;
            }
        }
    }
    return std::nullopt;
}

namespace {

// A row of one text that reads as a section's heading under a header: at or left of the names'
// column, words beginning with a capital («Многооборотная тара (залог)»), no column's name. A
// header's lower storey goes on in small letters («п/п», «измерения») or names its column.
bool heads_section(const Row& row, int name_col) {
    for (int c = 0; c < static_cast<int>(row.size()); ++c) {
        if (row[c].isEmpty()) continue;
        if (c > name_col) return false;
        const QString t = trim(row[c]);
        const QStringList words = split_ws(t);
        if (words.size() < 2 || !t.front().isUpper() || !t.front().isLetter() || role_of_cell(t)) return false;
        return std::count_if(t.begin(), t.end(), [](QChar ch) { return ch.isLetter(); }) >= 6;
    }
    return false;
}

}  // namespace

MergedHeader merge_header(const Table& rows, int start, const std::vector<CellSpan>& spans) {
    std::size_t width = 0;
    for (const Row& r : rows) width = std::max(width, r.size());
    std::vector<int> header_rows;  // those whose cells are merged
    std::optional<int> qty_col, name_col;
    // every column a header row names a count in: the first may be a packing count that the goods
    // rows leave empty (a ТОРГ-12's «Количество в одном месте» left of «масса нетто»)
    std::vector<int> qty_cols;
    int last = start;

    const int end = std::min<int>(static_cast<int>(rows.size()), start + MERGED_ROWS);
    for (int i = start; i < end; ++i) {
        const Row& row = rows[i];
        if (i > start) {
            // the row numbering the columns closes the header: what follows is the goods
            if (is_numbering_row(row)) {
                last = i;
                break;
            }
            // one text alone, merged across the table under a header that has its columns, or
            // written as a heading left of the names and naming no column (a PDF merges no
            // cells): a section's heading, no storey
            if (qty_col && std::count_if(row.begin(), row.end(), [](const QString& c) { return !c.isEmpty(); }) == 1 &&
                (std::any_of(spans.begin(), spans.end(), [&](const CellSpan& s) {
                     return s.row == i && s.col <= *qty_col && s.col + s.cols > *qty_col;
                 }) ||
                 (name_col && heads_section(row, *name_col))))
                break;
            bool data = false;
            for (const int q : qty_cols)
                for (int d : {0, -1, 1, -2, 2}) {
                    const int j = q + d;
                    if (j < 0 || j >= static_cast<int>(row.size())) continue;
                    const auto v = read_amount(row[j]);
                    // a Word cell merged down stands in each header row: its figure («Цена (за
                    // 1000 шт.)») is none of a goods row
                    const Row& prev = rows[header_rows.back()];
                    if (v && !v->is_zero() && !(j < static_cast<int>(prev.size()) && prev[j] == row[j])) {
                        data = true;
                        break;
                    }
                }
            if (data) break;
        }
        header_rows.push_back(i);
        for (std::size_t c = 0; c < row.size(); ++c) {
            const auto r = role_of_cell(row[c]);
            if (r == Role::qty) {
                if (!qty_col) qty_col = static_cast<int>(c);
                qty_cols.push_back(static_cast<int>(c));
            }
            if (r == Role::name && !name_col) name_col = static_cast<int>(c);
        }
        last = i;
    }

    // A group header's words stand over every column it covers that has a header of its own below.
    const auto text_below = [&](int i, std::size_t c) {
        for (int j : header_rows)
            if (j > i && c < rows[j].size() && !rows[j][c].isEmpty()) return true;
        return false;
    };
    // A group header written in its first column alone, the cells beside it left empty over the
    // columns its row below names («Цена, руб.» over «без НДС» and «с НДС», no cell merged): it
    // covers them as a merged one would.
    std::vector<CellSpan> groups = spans;
    for (int i : header_rows) {
        const Row& row = rows[i];
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (row[c].isEmpty() || !text_below(i, c)) continue;
            if (std::any_of(spans.begin(), spans.end(), [&](const CellSpan& s) { return s.row == i && s.col <= int(c) && s.col + s.cols > int(c); }))
                continue;
            std::size_t k = c + 1;
            while (k < row.size() && row[k].isEmpty() && text_below(i, k) &&
                   std::none_of(spans.begin(), spans.end(), [&](const CellSpan& s) { return s.row == i && s.col <= int(k) && s.col + s.cols > int(k); }))
                ++k;
            if (k > c + 1) groups.push_back({i, int(c), int(k - c)});
            c = k - 1;
        }
    }
    std::vector<QString> merged(width);
    std::vector<QString> own;  // of the columns under a group header: their texts without its words
    const Row* above = nullptr;  // the header row merged before this one
    for (int i : header_rows) {
        const Row& row = rows[i];
        for (std::size_t c = 0; c < row.size(); ++c)
            // a Word cell merged down over the header rows stands in each of them: its words count once
            if (!row[c].isEmpty() && !(above && c < above->size() && (*above)[c] == row[c])) {
                merged[c] = trim(merged[c] + u' ' + row[c]);
                if (!own.empty()) own[c] = trim(own[c] + u' ' + row[c]);
            }
        for (const CellSpan& s : groups) {
            if (s.row != i || s.col < 0 || std::size_t(s.col) >= row.size() || row[s.col].isEmpty()) continue;
            const std::size_t end = std::min(width, std::size_t(s.col) + std::size_t(std::max(s.cols, 1)));
            for (std::size_t c = std::size_t(s.col) + 1; c < end; ++c) {
                if (!text_below(i, c)) continue;
                if (own.empty()) own = merged;
                merged[c] = trim(merged[c] + u' ' + row[s.col]);
            }
        }
        above = &row;
    }

    Roles roles;
    std::map<Role, int> taken;
    for (std::size_t c = 0; c < width; ++c) {
        auto r = role_of_cell(merged[c]);
        // Under a group header the column's own header keeps its role; the group's words give one
        // where it has none, and take it where they say the column is never read (traceability, the
        // country, the unit's code).
        if (r && !own.empty() && own[c] != merged[c])
            if (const auto mine = role_of_cell(own[c])) r = mine;
        if (!r) continue;
        const auto it = taken.find(*r);
        if (it == taken.end()) {
            taken[*r] = static_cast<int>(c);
            roles[static_cast<int>(c)] = *r;
        } else if (*r == Role::unit) {
            roles.erase(it->second);
            it->second = static_cast<int>(c);
            roles[static_cast<int>(c)] = *r;
        }
    }
    // A ТОРГ-12 names its goods «наименование, характеристика, сорт, артикул товара», which the
    // article rule takes first; without another name column that one is the name.
    if (!taken.count(Role::name))
        for (auto& [c, r] : roles)
            if (r == Role::article && header_words(merged[c]).contains(NAME_WORD)) {
                r = Role::name;
                break;
            }
    return {roles, last + 1, std::move(merged)};
}

}  // namespace malvek
