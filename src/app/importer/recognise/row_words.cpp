/*
 * Repairs table text that left its own column and names the text that found no field.
 * spill_columns looks at the whole table once, and what it returns is handed to unread_cells for
 * each row, so a column already given to a neighbour is not named again. The other functions work
 * on a single header or cell: those returning an optional give nothing when the text does not fit
 * their pattern, and the caller then leaves its cells as they were. Columns are counted as the
 * header counts them; unread_cells alone takes a row's shift into account.
 */
#include "app/importer/recognise/row_words.h"

#include <QSet>

#include <algorithm>

#include "app/base/text.h"
#include "app/importer/recognise/vocabulary.h"

namespace malvek {

namespace {

// A header naming two columns in one is two short names («Кат. номер Производитель»): a longer one
// is not cut, so that its words are looked at a bounded number of times.
constexpr qsizetype TWO_HEADS_WORDS_MOST = 10;

const QString UNREAD_WORDS = QStringLiteral("не прочитано: «%1»");
// The figure needs at least one digit among its spaces, points, commas and minus signs, so a unit
// followed by a lone dash does not match. unit_then_figure reads groups 1 and 2 by number:
// UNIT_OF_MEASURE must bring no capturing group of its own.
const QRegularExpression UNIT_THEN_FIGURE =
    rx_whole(QStringLiteral("\\s*(") + UNIT_OF_MEASURE + QStringLiteral(")\\.?\\s+([\\d\\s.,-]*\\d[\\d\\s.,-]*)"), true);

// The fields a text cut over two columns may go on in.
bool is_text_role(Role r) {
    return r == Role::name || r == Role::article || r == Role::code || r == Role::brand;
}

// A dash or a row of points counts as nothing written: «—» gives false, «0» gives true.
bool is_written(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// Any column outside the row, -1 for a missing one included, reads as empty text, so callers need
// no bounds check. The reference lives as long as the row does.
const QString& cell_at(const Row& row, int j) {
    static const QString none;
    return j >= 0 && j < static_cast<int>(row.size()) ? row[std::size_t(j)] : none;
}

std::optional<Role> role_of_column(const std::vector<std::pair<Role, int>>& header, int column) {
    for (const auto& [r, c] : header)
        if (c == column) return r;
    return std::nullopt;
}

// A header that names no column of its own: none at all, or words going on in small letters
// from the header beside it.
bool continues_header(const QString& text) {
    // Leading signs are passed over: «(шт.)» is judged by its «ш» and continues, while «№ 5» is
    // judged by the digit, which is not lower case, and does not.
    const QString t = trim(text);
    const auto first = std::find_if(t.begin(), t.end(), [](QChar c) { return c.isLetterOrNumber(); });
    return first == t.end() || first->isLower();
}

bool bare_number(const QString& text) {
    const QString t = trim(text);
    // The test for empty text is needed: all_of over nothing is true, and a blank cell would pass
    // for a number.
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
}

bool looks_like_code(const QString& text) {
    // The range 0x400 to 0x4FF is the Cyrillic block of Unicode. One Cyrillic letter is enough to
    // refuse the text, even one that looks like a Latin letter.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }) &&
           std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x400 && c.unicode() < 0x500; });
}

}  // namespace

std::vector<SpillColumn> spill_columns(const Table& rows, int start, const std::vector<std::pair<Role, int>>& header,
                                       const std::vector<QString>& texts) {
    std::vector<SpillColumn> out;
    int name_column = -1, qty_column = -1;
    for (const auto& [r, c] : header) {
        if (r == Role::name) name_column = c;
        if (r == Role::qty) qty_column = c;
    }
    // Goods rows are told by their name, so without a name column there is nothing to count by.
    if (name_column < 0) return out;
    // Rows may be wider than the header; the widest one sets the limit, so that columns beyond the
    // header are weighed too.
    std::size_t width = texts.size();
    for (std::size_t i = std::size_t(std::max(start, 0)); i < rows.size(); ++i) width = std::max(width, rows[i].size());
    for (int c = 0; c < static_cast<int>(width); ++c) {
        if (role_of_column(header, c)) continue;
        // a header naming a code or an article alone is a column of its own, whose role another took
        if (std::size_t(c) < texts.size() && !continues_header(texts[std::size_t(c)])) continue;
        if (std::size_t(c) < texts.size())
            if (const auto own = role_of_cell(texts[std::size_t(c)]); own == Role::code || own == Role::article) continue;
        struct Side {
            int column;
            Role role;
            bool after;  // the spill stands after the neighbour's text
            int empty = 0;  // goods rows where the spill is written and the neighbour is not
        };
        std::vector<Side> sides;
        // Only the two columns directly beside this one can take its words, and only where they
        // hold a text field.
        for (const auto& [column, after] : {std::pair{c - 1, true}, std::pair{c + 1, false}})
            if (const auto r = role_of_column(header, column); r && is_text_role(*r)) sides.push_back({column, *r, after});
        if (sides.empty()) continue;
        int written = 0;
        bool counting = true;  // bare numbers one more each row: the rows' numbers
        bool numbers = true;   // bare numbers only: a code's, never a name's or a brand's words
        bool codes = true;     // a figure in every cell and no Cyrillic: codes, never a name's words
        long long last = 0;
        for (std::size_t i = std::size_t(std::max(start, 0)); i < rows.size(); ++i) {
            const Row& row = rows[i];
            // goods rows only: a name, and a figure where the quantity stands
            const QString& qty = cell_at(row, qty_column);
            if (!is_written(cell_at(row, c)) || trim(cell_at(row, name_column)).isEmpty() ||
                (qty_column >= 0 && std::none_of(qty.begin(), qty.end(), [](QChar ch) { return ch.isDigit(); })))
                continue;
            ++written;
            bool whole = false;
            const long long n = trim(cell_at(row, c)).toLongLong(&whole);
            numbers = numbers && bare_number(cell_at(row, c));
            codes = codes && looks_like_code(cell_at(row, c));
            // The first number may be anything, each later one must be one more: 4, 5, 6 keeps the
            // run, 4, 6 ends it for good. A cell that is no whole number ends it as well.
            counting = counting && whole && numbers && (written == 1 || n == last + 1);
            last = n;
            for (Side& s : sides)
                if (trim(cell_at(row, s.column)).isEmpty()) ++s.empty;
        }
        // One number alone is no run, so a column written in a single row is still given to a
        // neighbour.
        if (written == 0 || (counting && written > 1)) continue;
        if (numbers || codes)
            sides.erase(std::remove_if(sides.begin(), sides.end(),
                                       [&](const Side& s) { return s.role == Role::name || (numbers && s.role == Role::brand); }),
                        sides.end());
        if (sides.empty()) continue;
        // Serves as the "less than" of min_element, so the smallest side is the preferred one.
        // With the name empty in 2 such rows and the brand in 5, the brand is taken; with 2 and 2,
        // the name.
        const auto better = [&](const Side& a, const Side& b) {
            if (a.empty != b.empty) return a.empty > b.empty;
            const bool a_name = a.column == name_column, b_name = b.column == name_column;
            if (a_name != b_name) return a_name;
            return a.after && !b.after;
        };
        const Side best = *std::min_element(sides.begin(), sides.end(), better);
        out.push_back({c, best.column, best.after});
    }
    return out;
}

// «Фильтр\nмасляный» with «OC 90\nKnecht» gives «Фильтр OC 90\nмасляный Knecht». Where one text
// has fewer lines, the other's remaining lines stand alone, and trim takes off the joining space.
// If one text is blank the other comes back unchanged.
QString joined_lines(const QString& first, const QString& second) {
    if (trim(first).isEmpty()) return second;
    if (trim(second).isEmpty()) return first;
    const QStringList a = first.split(u'\n'), b = second.split(u'\n');
    QStringList lines;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        lines << trim((i < a.size() ? a[i] : QString()) + u' ' + (i < b.size() ? b[i] : QString()));
    return lines.join(u'\n');
}

std::optional<QString> without_glued_number(const QString& cell, std::optional<long long> previous) {
    if (!previous) return std::nullopt;
    const QString number = QString::number(*previous + 1);
    const QString t = trim(cell);
    // The length test comes first because it guards the index after it. With 1 as the previous
    // number, «2W 914/2» passes, while «2 W» fails on its space and «2» on its length.
    if (t.size() <= number.size() || !t.startsWith(number) || !t[number.size()].isLetter()) return std::nullopt;
    return t.mid(number.size());
}

std::optional<std::pair<QString, QString>> digits_run_over(const QString& name, const QString& next) {
    const QStringList tokens = split_ws(next);
    qsizetype k = 0;
    while (k < tokens.size() && bare_number(tokens[k])) ++k;
    const QStringList name_tokens = split_ws(name);
    const QString last = name_tokens.isEmpty() ? QString() : name_tokens.back();
    // Here k counts the leading bare numbers. Zero means no digits ran over; all of the tokens
    // means no word would be left for the next cell, which is also how a cell of one plain number
    // is left alone.
    if (k == 0 || k == tokens.size() || !std::any_of(last.begin(), last.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return std::pair{trim(name + u' ' + QStringList(tokens.mid(0, k)).join(u' ')), QStringList(tokens.mid(k)).join(u' ')};
}

bool heads_article_and_brand(const QString& header) {
    const QStringList tokens = split_ws(header);
    if (tokens.size() > TWO_HEADS_WORDS_MOST) return false;
    // Each cut between two words is tried, with both halves looked up as headers of their own: ten
    // words make nine cuts. The two roles may come in either order.
    for (qsizetype k = 1; k < tokens.size(); ++k) {
        const QString a = QStringList(tokens.mid(0, k)).join(u' '), b = QStringList(tokens.mid(k)).join(u' ');
        const auto ra = role_of_cell(a), rb = role_of_cell(b);
        if ((ra == Role::article && rb == Role::brand) || (ra == Role::brand && rb == Role::article)) return true;
    }
    return false;
}

std::optional<std::pair<QString, QString>> article_then_brand(const QString& cell) {
    const QStringList tokens = split_ws(cell);
    qsizetype k = tokens.size();
    // A brand's word has a letter but no digit and no small letter; signs may stand in it, as in
    // «MANN-FILTER».
    const auto brand_word = [](const QString& t) {
        return std::none_of(t.begin(), t.end(), [](QChar c) { return c.isDigit() || c.isLower(); }) &&
               std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLetter(); });
    };
    while (k > 0 && brand_word(tokens[k - 1])) --k;
    // Walking back from the end, «7530 LIQUI MOLY» stops at k = 1. «7530 Bosch» never moves, as
    // «Bosch» has small letters, and gives none; a cell of capitals alone reaches 0 and gives none
    // too.
    if (k == 0 || k == tokens.size()) return std::nullopt;
    const QString article = QStringList(tokens.mid(0, k)).join(u' ');
    // Without a digit the first part is more likely plain words than an article, so «Фильтр BOSCH»
    // is not cut.
    if (std::none_of(article.begin(), article.end(), [](QChar c) { return c.isDigit(); })) return std::nullopt;
    return std::pair{article, QStringList(tokens.mid(k)).join(u' ')};
}

std::optional<std::pair<QString, QString>> unit_then_figure(const QString& cell) {
    const auto m = UNIT_THEN_FIGURE.match(cell);
    if (!m.hasMatch()) return std::nullopt;
    return std::pair{m.captured(1), trim(m.captured(2))};
}

std::vector<int> columns_naming(const std::vector<QString>& texts, Role role, const Roles& roles) {
    std::vector<int> out;
    for (std::size_t c = 0; c < texts.size(); ++c)
        if (!roles.count(int(c)) && !trim(texts[c]).isEmpty() && role_of_cell(texts[c]) == role) out.push_back(int(c));
    return out;
}

// Also the key by which unread_cells knows a repeated text, so a change of wording or spacing here
// changes what counts as the same cell.
QString unread_words_doubt(const QString& cell) { return UNREAD_WORDS.arg(squeeze_ws(trim(cell))); }

QStringList unread_cells(const Row& row, int shift, const std::vector<std::pair<Role, int>>& header,
                         const std::vector<QString>& texts, const std::vector<SpillColumn>& spills, int name_column) {
    std::vector<bool> unread(row.size(), false);
    bool any = false;
    for (int j = 0; j < static_cast<int>(row.size()); ++j) {
        const QString& text = row[std::size_t(j)];
        if (!is_written(text)) continue;
        // From here on the cell is known by its header column: with a shift of 1, cell 3 is column
        // 2. The marks in `unread` stay by the cell's place in the row.
        const int c = j - shift;
        if (role_of_column(header, c)) continue;
        if (std::any_of(spills.begin(), spills.end(), [&](const SpillColumn& s) { return s.column == c; })) continue;
        if (c >= 0 && std::size_t(c) < texts.size() && !trim(texts[std::size_t(c)]).isEmpty()) continue;  // set aside
        if (c < name_column && bare_number(text)) continue;  // the row's number
        // a unit's code beside its unit
        if (bare_number(text) && (role_of_column(header, c - 1) == Role::unit || role_of_column(header, c + 1) == Role::unit))
            continue;
        unread[std::size_t(j)] = any = true;
    }
    QStringList out;
    if (!any) return out;
    // a copy of a cell the row has in a column read (a form's cell printed twice)
    QSet<QString> read;
    // The set must be complete before the next loop, because the copy that was read may stand on
    // either side of the unread cell.
    for (std::size_t k = 0; k < row.size(); ++k)
        if (!unread[k]) read.insert(trim(row[k]));
    // each cell once, as its doubt names it
    QSet<QString> named;
    for (std::size_t j = 0; j < row.size(); ++j) {
        if (!unread[j] || read.contains(trim(row[j]))) continue;
        const QString doubt = unread_words_doubt(row[j]);
        if (named.contains(doubt)) continue;
        named.insert(doubt);
        out << row[j];
    }
    return out;
}

}  // namespace malvek
