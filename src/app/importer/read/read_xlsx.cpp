// XLSX and XLSM workbooks: each sheet's XML is streamed once into the cells it holds, then laid out
// as rows from column A to the sheet's last used column.

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "app/base/errors.h"
#include "app/importer/read/ooxml.h"
#include "app/importer/read/readers.h"
#include "app/importer/read/sheet_limits.h"
#include "app/importer/read/xlsx_book.h"
#include "app/importer/read/xlsx_formulas.h"

namespace malvek {

namespace {

using ooxml::attr;
using namespace xlsx_read;

using ooxml::is;

// Inside sheetData, whose namespace was checked, only the local names of rows and cells are compared.
bool named(const QXmlStreamReader& xml, QStringView local) { return xml.name() == local; }

// A cell reference ("AB12", "$A$1"); a part left out is 0. Values are capped so they cannot overflow.
struct Ref {
    long long row = 0;
    long long col = 0;
};

std::optional<Ref> parse_ref(QStringView s) {
    Ref r;
    qsizetype i = 0;
    if (i < s.size() && s[i] == u'$') ++i;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c >= u'a' && c <= u'z') r.col = std::min(r.col * 26 + (c - u'a' + 1), 1LL << 40);
        else if (c >= u'A' && c <= u'Z') r.col = std::min(r.col * 26 + (c - u'A' + 1), 1LL << 40);
        else break;
    }
    if (i < s.size() && s[i] == u'$') ++i;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        r.row = std::min(r.row * 10 + (c - u'0'), 1LL << 40);
    }
    return r;
}

struct Area {
    Ref first, last;
};

std::optional<Area> parse_area(QStringView s) {
    const qsizetype colon = s.indexOf(u':');
    const auto a = parse_ref(colon < 0 ? s : s.left(colon));
    const auto b = colon < 0 ? a : parse_ref(s.mid(colon + 1));
    if (!a || !b || a->row < 1 || a->col < 1 || b->row < a->row || b->col < a->col) return std::nullopt;
    return Area{*a, *b};
}

struct Cell {
    int col = 0;
    QString text;
    QString number{};  // a number's text as stored, for the formulas that refer to it
};

struct SparseRow {
    int number = 0;
    int last_col = 0;  // the column of its last cell, empty ones included
    std::vector<Cell> cells;  // those with text
    bool hidden = false;      // laid out for the merged ranges, then left out
    bool has_text = false;
};

// The serial day number of a date and time stored as text, for a cell whose format shows it.
double serial_of(const DateTimeValue& v, bool date1904) {
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, v.date < QDate(1900, 3, 1) ? 31 : 30);
    return double(base.daysTo(v.date)) + (v.hour * 3600 + v.minute * 60 + v.second + v.microsecond / 1e6) / 86400;
}

// What a <c> element holds beside its value: its formula and its stored value's text.
struct CellParts {
    std::optional<QString> v{};
    bool has_formula = false;
    QString formula{};
    QString formula_type{};
    QString shared_index{};
};

class SheetReader {
public:
    // A sheet to `count_only` is not laid out: only its rows holding text are counted.
    SheetReader(const Book& book, const SheetEntry& sheet, sheet_limits::DocBudget& budget, long long& formula_steps,
                bool count_only = false)
        : book_(book), sheet_(sheet), budget_(budget), count_only_(count_only), formulas_(formula_steps) {}

    void read(QXmlStreamReader& xml) {
        if (!xml.readNextStartElement()) return;
        while (xml.readNextStartElement()) {
            if (is(xml, u"dimension")) {
                if (const auto a = parse_area(attr(xml, u"ref"))) dim_col_ = a->last.col;
                xml.skipCurrentElement();
            } else if (is(xml, u"sheetData")) {
                while (xml.readNextStartElement()) {
                    if (named(xml, u"row")) read_row(xml);
                    else xml.skipCurrentElement();
                }
            } else if (is(xml, u"mergeCells")) {
                while (xml.readNextStartElement()) {
                    if (is(xml, u"mergeCell"))
                        if (const auto a = parse_area(attr(xml, u"ref"))) merges_.push_back(*a);
                    xml.skipCurrentElement();
                }
            } else {
                xml.skipCurrentElement();
            }
        }
        order_rows();
        if (!formulas_.empty()) compute_formulas();
    }

    // The rows of the sheet a person sees; hidden rows holding text are counted in hidden_rows().
    Table table() {
        const long long rows = rows_.empty() ? 0 : rows_.back().number;
        // Padding to the recorded size is kept unless that size is far beyond the cells present.
        long long width = max_col_;
        if (dim_col_ && *dim_col_ > max_col_ && *dim_col_ - max_col_ <= std::max<long long>(max_col_, 16))
            width = *dim_col_;
        const bool fixed = dim_col_.has_value();
        // every row laid out costs, an empty one too
        long long grid = 0;
        if (fixed) {
            grid = rows * std::max<long long>(width, 1);
        } else {
            grid = rows - qsizetype(rows_.size());
            for (const SparseRow& r : rows_) grid += std::max(r.last_col, 1);
        }
        const bool few_rows = 16 * qsizetype(rows_.size()) < rows;
        if (grid > sheet_limits::grid_budget(present_) || (rows > sheet_limits::DOC_ROWS && few_rows))
            throw Error(sheet_limits::sparse_text(sheet_.name));
        budget_.rows(rows);
        budget_.cells(grid);
        cells_ = grid;
        rows_laid_ = rows;

        Table t;
        t.reserve(size_t(rows));
        for (SparseRow& r : rows_) {
            while (qsizetype(t.size()) < r.number - 1) t.emplace_back(size_t(fixed ? width : 0));
            Row row(size_t(fixed ? width : r.last_col));
            for (Cell& c : r.cells) row[size_t(c.col - 1)] = std::move(c.text);
            t.push_back(std::move(row));
        }
        apply_merges(t);
        for (const auto& [number, col] : unread_)
            uncomputed_.push_back({int(number - 1), col - 1, sheet_limits::column_name(col) + QString::number(number)});
        drop_hidden(t);
        return t;
    }

    // The merged ranges wider than one column, once the table is made.
    std::vector<CellSpan> spans() const { return spans_; }
    // The cells whose formulas had no stored value and could not be computed, once the table is made.
    std::vector<UncomputedCell> uncomputed() const { return uncomputed_; }
    // What the sheet's table holds: grid positions, rows laid out and characters of cell text.
    long long cells() const { return cells_; }
    long long rows() const { return rows_laid_; }
    long long chars() const { return chars_; }
    // Rows holding text that a person does not see: hidden ones, or every one of a sheet read to count.
    long long hidden_rows() const {
        return std::count_if(rows_.begin(), rows_.end(),
                             [&](const SparseRow& r) { return r.has_text && (r.hidden || count_only_); });
    }

private:
    void read_row(QXmlStreamReader& xml) {
        long long number = next_row_;
        const QXmlStreamAttributes row_attrs = xml.attributes();
        if (const QStringView r = attr(row_attrs, u"r"); !r.isEmpty()) number = r.toLongLong();
        if (number < 1) number = next_row_;
        if (number > sheet_limits::XLSX_ROWS) throw Error(sheet_limits::rows_text(sheet_.name, sheet_limits::XLSX_ROWS));
        next_row_ = number + 1;
        // a row an outline collapses is the document's, shown at a click on its group
        const QStringView hidden = attr(row_attrs, u"hidden");
        const QStringView level = attr(row_attrs, u"outlineLevel");
        const bool grouped = !level.isEmpty() && level != u"0";
        rows_.push_back({int(number), 0, {}, (hidden == u"1" || hidden == u"true") && !grouped});
        SparseRow& row = rows_.back();
        ++present_;
        long long next_col = 1;
        cols_.clear();
        bool ascending = true;
        while (xml.readNextStartElement()) {
            if (!named(xml, u"c")) {
                xml.skipCurrentElement();
                continue;
            }
            // const: looking into the reader's attributes must not copy them
            const QXmlStreamAttributes attrs = xml.attributes();
            long long col = next_col;
            if (const auto ref = parse_ref(attr(attrs, u"r")); ref && ref->col > 0) col = ref->col;
            if (col > sheet_limits::XLSX_COLS) throw Error(sheet_limits::cols_text(sheet_.name, sheet_limits::XLSX_COLS));
            ascending = ascending && (cols_.empty() || col > cols_.back());
            cols_.push_back(int(col));
            next_col = col + 1;
            ++present_;
            CellParts parts;
            const QStringView type = attr(attrs, u"t");
            const int style = attr(attrs, u"s").toInt();
            QString text = _cell(cell_value(xml, type, style, parts));
            if (count_only_) {
                row.has_text = row.has_text || !text.isEmpty();
                continue;
            }
            const bool pending = note_formula(number, col, type, parts);
            if (pending) waiting_.push_back({number, row.hidden ? -1 : qsizetype(row.cells.size()), style});
            if (row.hidden) {
                row.has_text = row.has_text || !text.isEmpty();
                continue;
            }
            if (pending) {
                // its place, for the value once the sheet is read
                row.last_col = std::max(row.last_col, int(col));
                max_col_ = std::max<long long>(max_col_, col);
                row.cells.push_back({int(col), QString()});
                continue;
            }
            row.last_col = std::max(row.last_col, int(col));
            max_col_ = std::max<long long>(max_col_, col);
            if (text.isEmpty()) continue;
            row.has_text = true;
            chars_ += text.size();
            budget_.chars(text.size());
            // a reference takes the number stored, not the text its format shows
            const bool stored_number = (type.isEmpty() || type == u"n") && parts.v;
            row.cells.push_back({int(col), std::move(text), stored_number ? *parts.v : QString()});
        }
        if (!ascending) {
            std::sort(cols_.begin(), cols_.end());
            if (const auto d = std::adjacent_find(cols_.begin(), cols_.end()); d != cols_.end())
                throw Error(sheet_limits::cell_twice_text(sheet_.name, number, *d));
        }
    }

    // The value of a <c> element of that type and style, the reader on its start; it ends on the
    // cell's end.
    CellValue cell_value(QXmlStreamReader& xml, QStringView type, int style, CellParts& parts) {
        std::optional<QString>& v = parts.v;
        std::optional<QString> inline_text;
        while (xml.readNextStartElement()) {
            if (named(xml, u"v")) {
                v = xml.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (named(xml, u"is")) {
                inline_text = rich_text(xml);
            } else if (named(xml, u"f")) {
                parts.has_formula = true;
                parts.formula_type = attr(xml, u"t");
                parts.shared_index = attr(xml, u"si");
                parts.formula = xml.readElementText(QXmlStreamReader::SkipChildElements);
            } else {
                xml.skipCurrentElement();  // extensions
            }
        }
        if (type == u"inlineStr") return inline_text ? CellValue(*inline_text) : CellValue();
        if (!v) return {};  // a formula never computed
        if (type == u"s") {
            // a reference that is no number or names no string holds nothing readable
            bool ok = false;
            const long long i = v->toLongLong(&ok);
            if (!ok || i < 0 || i >= qsizetype(book_.strings.size())) return {};
            return book_.strings[size_t(i)];
        }
        if (type == u"b") return *v == u"1" || *v == u"true";
        if (type == u"str" || type == u"e") return *v;
        if (type == u"d") {
            CellValue d = iso_value(*v);
            const sheet_format::Format* f = book_.format_of(style);
            if (const auto* dt = std::get_if<DateTimeValue>(&d); dt && f && f->kind == sheet_format::Format::date)
                if (auto shown = sheet_format::show(*f, serial_of(*dt, book_.date1904), book_.date1904)) return *shown;
            return d;
        }
        return number(*v, style);
    }

    CellValue number(const QString& v, int style) const {
        // the number's text is ASCII in any locale: read it with from_chars, which is exact and quick
        char buf[64];
        if (v.isEmpty() || v.size() >= qsizetype(sizeof buf)) return v;
        bool digits = true;
        for (qsizetype i = 0; i < v.size(); ++i) {
            const char16_t c = v[i].unicode();
            if (c >= 0x80) return v;  // not a number after all: kept as it stands
            buf[i] = char(c);
            digits = digits && ((c >= u'0' && c <= u'9') || (i == 0 && c == u'-' && v.size() > 1));
        }
        const char* end = buf + v.size();
        const sheet_format::Format* format = book_.format_of(style);
        if (digits) {
            long long i = 0;
            if (const auto r = std::from_chars(buf, end, i); r.ec == std::errc() && r.ptr == end)
                return format ? shown(*format, double(i), CellValue(i)) : CellValue(i);
        }
        double d = 0;
        const auto r = std::from_chars(buf + (buf[0] == '+' ? 1 : 0), end, d);
        if (r.ec != std::errc() || r.ptr != end) return v;
        return format ? shown(*format, d, CellValue(d)) : CellValue(d);
    }

    // The text a number shows under its format, or the number itself where the format shows none.
    CellValue shown(const sheet_format::Format& format, double value, CellValue plain) const {
        if (auto text = sheet_format::show(format, value, book_.date1904)) return *text;
        return plain;
    }

    // Gives the sheet's formulas what a cell holds: its value, or its formula when it has none.
    // True for a formula waiting for its value.
    bool note_formula(long long row, long long col, QStringView type, const CellParts& parts) {
        if (parts.has_formula && parts.formula_type == u"shared" && !parts.formula.isEmpty())
            shared_[parts.shared_index] = {parts.formula, row, col};
        // some writers leave the value element of a formula they never computed empty
        const bool no_value = parts.has_formula && (!parts.v || parts.v->isEmpty()) && type != u"inlineStr";
        if (!no_value) return false;
        if (parts.formula_type == u"shared" && parts.formula.isEmpty()) {
            const auto it = shared_.find(parts.shared_index);
            if (it != shared_.end()) formulas_.formula(row, col, it->second.text, it->second.row, it->second.col);
            else formulas_.formula(row, col, QString(), row, col);
        } else if (parts.formula_type.isEmpty() || parts.formula_type == u"normal" || parts.formula_type == u"shared") {
            formulas_.formula(row, col, parts.formula, row, col);
        } else {
            formulas_.formula(row, col, QString(), row, col);  // array and data table formulas
        }
        return true;
    }

    // The formulas' values into the cells that wait for them, as the cells' style shows them.
    void compute_formulas() {
        for (const SparseRow& r : rows_)
            for (const Cell& c : r.cells) {
                if (!c.number.isEmpty()) formulas_.number(r.number, c.col, c.number);
                else if (!c.text.isEmpty()) formulas_.text(r.number, c.col, c.text);
            }
        const auto by_number = [](const SparseRow& r, long long n) { return r.number < n; };
        std::vector<FormulaSheet::Result> results = formulas_.compute();
        for (size_t k = 0; k < results.size() && k < waiting_.size(); ++k) {
            // the results come in the order the formulas were given: the waiting cells' order
            FormulaSheet::Result& r = results[k];
            const Waiting& w = waiting_[k];
            if (w.index < 0) continue;  // in a hidden row
            const auto it = std::lower_bound(rows_.begin(), rows_.end(), r.row, by_number);
            if (it == rows_.end() || it->number != r.row) continue;
            Cell& cell = it->cells[size_t(w.index)];
            if (!r.value) {
                unread_.push_back({r.row, cell.col});
                continue;
            }
            QString text;
            if (const auto* d = std::get_if<Decimal>(&*r.value)) text = _cell(number(d->reduce().to_plain_string(), w.style));
            else text = _cell(std::get<QString>(*r.value));
            if (text.isEmpty()) continue;
            it->has_text = true;
            chars_ += text.size();
            budget_.chars(text.size());
            cell.text = std::move(text);
        }
    }

    // Rows in order of their numbers; a number given twice leaves it unknown which row is meant.
    void order_rows() {
        const auto by_number = [](const SparseRow& a, const SparseRow& b) { return a.number < b.number; };
        const auto same = [](const SparseRow& a, const SparseRow& b) { return a.number == b.number; };
        if (!std::is_sorted(rows_.begin(), rows_.end(), by_number)) std::stable_sort(rows_.begin(), rows_.end(), by_number);
        if (const auto d = std::adjacent_find(rows_.begin(), rows_.end(), same); d != rows_.end())
            throw Error(sheet_limits::row_twice_text(sheet_.name, d->number));
    }

    // A merged range keeps its value in its top-left cell only. Ranges that do not overlap cover no
    // more than the table, so their clipped areas are summed first: a sum past the table (or past the
    // budget) refuses the sheet before any work is done.
    void apply_merges(Table& t) {
        long long width = 0;
        for (const Row& row : t) width = std::max<long long>(width, qsizetype(row.size()));
        const long long rows = qsizetype(t.size());
        const long long limit = std::min(rows * width, sheet_limits::grid_budget(present_));
        long long area = 0;
        for (const Area& m : merges_) {
            const long long h = std::min(m.last.row, rows) - m.first.row + 1;
            const long long w = std::min(m.last.col, width) - m.first.col + 1;
            if (h > 0 && w > 0) area += h * w;
            if (area > limit)
                throw Error(QStringLiteral("объединённые ячейки листа «%1» перекрываются.").arg(sheet_.name));
        }
        for (const Area& m : merges_) {
            if (m.first.col > width) continue;
            for (long long r = m.first.row; r <= std::min(m.last.row, rows); ++r) {
                Row& row = t[size_t(r - 1)];
                const long long last_col = std::min<long long>(m.last.col, qsizetype(row.size()));
                if (r == m.first.row && last_col > m.first.col)
                    spans_.push_back({int(r - 1), int(m.first.col - 1), int(last_col - m.first.col + 1)});
                for (long long c = m.first.col; c <= last_col; ++c)
                    if (r != m.first.row || c != m.first.col) row[size_t(c - 1)].clear();
            }
        }
    }

    // Hidden rows are laid out until the merged ranges are applied, then taken out, and the spans
    // move up with the rows below them.
    void drop_hidden(Table& t) {
        if (std::none_of(rows_.begin(), rows_.end(), [](const SparseRow& r) { return r.hidden; })) return;
        std::vector<int> place(t.size());  // each row's index once they are out, -1 for theirs
        for (const SparseRow& r : rows_)
            if (r.hidden) place[size_t(r.number - 1)] = -1;
        size_t kept = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            if (place[i] < 0) continue;
            place[i] = int(kept);
            if (kept != i) t[kept] = std::move(t[i]);
            ++kept;
        }
        t.resize(kept);
        std::erase_if(spans_, [&](const CellSpan& s) { return place[size_t(s.row)] < 0; });
        for (CellSpan& s : spans_) s.row = place[size_t(s.row)];
        for (UncomputedCell& u : uncomputed_) u.row = place[size_t(u.row)];
    }

    // A formula cell waiting for its value: its row, its place among the row's cells, its style.
    struct Waiting {
        long long row;
        qsizetype index;
        int style;
    };
    struct Shared {
        QString text;
        long long row, col;
    };

    const Book& book_;
    const SheetEntry& sheet_;
    sheet_limits::DocBudget& budget_;
    const bool count_only_;
    FormulaSheet formulas_;
    std::map<QString, Shared> shared_;
    std::vector<Waiting> waiting_;
    std::vector<std::pair<long long, int>> unread_;  // row number and column of those not computed
    std::vector<UncomputedCell> uncomputed_;
    std::vector<SparseRow> rows_;
    std::vector<Area> merges_;
    std::vector<CellSpan> spans_;
    std::vector<int> cols_;  // the columns of the row being read
    std::optional<long long> dim_col_;
    long long max_col_ = 0;
    long long next_row_ = 1;
    long long present_ = 0;
    long long cells_ = 0;
    long long rows_laid_ = 0;
    long long chars_ = 0;
};

// A worksheet member as read: its table, its row lines and what they hold.
struct ReadSheet {
    Table table{};
    std::vector<CellSpan> spans{};
    std::vector<UncomputedCell> uncomputed{};
    QStringList lines{};
    long long cells = 0;
    long long rows = 0;
    long long chars = 0;
    long long hidden_rows = 0;
};

}  // namespace

DocContent _read_xlsx(const QString& path) {
    ooxml::Package package(path);
    const Book book = read_book(package);
    sheet_limits::DocBudget budget;
    long long formula_steps = 0;
    // Sheets listed more than once over one member (the archive's names ignore letter case) read
    // it once; each listing still counts against the budget.
    std::map<QString, ReadSheet> read;
    // A hidden sheet is read only to count its rows holding text.
    std::map<QString, long long> hidden;
    DocContent out;
    QStringList lines;
    qsizetype text_size = 0;  // of the lines so far, joined
    for (const SheetEntry& sheet : book.sheets) {
        const QString key = sheet.member.toLower();
        if (sheet.hidden) {
            auto h = hidden.find(key);
            if (h == hidden.end()) {
                SheetReader reader(book, sheet, budget, formula_steps, true);
                package.parse(sheet.member, [&](QXmlStreamReader& xml) { reader.read(xml); });
                h = hidden.emplace(key, reader.hidden_rows()).first;
            }
            out.hidden_rows += h->second;
            continue;
        }
        auto it = read.find(key);
        if (it != read.end()) {
            budget.rows(it->second.rows);
            budget.cells(it->second.cells);
            budget.chars(it->second.chars);
        } else {
            SheetReader reader(book, sheet, budget, formula_steps);
            package.parse(sheet.member, [&](QXmlStreamReader& xml) { reader.read(xml); });
            Table table = reader.table();
            ReadSheet r{std::move(table), reader.spans(), reader.uncomputed(), {}, reader.cells(), reader.rows(),
                        reader.chars(), reader.hidden_rows()};
            for (const Row& row : r.table) r.lines << row_line(row);
            it = read.emplace(key, std::move(r)).first;
        }
        // the sheet's part of the text: its row lines, after the line break that ends the last sheet's
        TableInfo info{it->second.spans, text_size + (lines.isEmpty() ? 0 : 1), 0, it->second.uncomputed, sheet.name};
        for (const QString& l : it->second.lines) info.text_size += l.size();
        info.text_size += std::max<qsizetype>(0, it->second.lines.size() - 1);
        if (!it->second.lines.isEmpty()) text_size = info.text_from + info.text_size;
        lines << it->second.lines;
        out.hidden_rows += it->second.hidden_rows;
        out.tables.push_back(it->second.table);
        out.table_info.push_back(std::move(info));
    }
    out.text = lines.join(u'\n');
    out.stated_title = package.stated_title();
    return out;
}

}  // namespace malvek
