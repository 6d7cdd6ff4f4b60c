// XLSX and XLSM workbooks: each sheet's XML is streamed once into the cells it holds, then laid out
// as rows from column A to the sheet's last used column.

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "app/base/errors.h"
#include "app/importer/ooxml.h"
#include "app/importer/readers.h"
#include "app/importer/sheet_limits.h"
#include "app/importer/xlsx_book.h"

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
};

struct SparseRow {
    int number = 0;
    int last_col = 0;  // the column of its last cell, empty ones included
    std::vector<Cell> cells;  // those with text
};

class SheetReader {
public:
    SheetReader(const Book& book, const SheetEntry& sheet, sheet_limits::DocBudget& budget)
        : book_(book), sheet_(sheet), budget_(budget) {}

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
    }

    Table table() {
        order_rows();
        const long long rows = rows_.empty() ? 0 : rows_.back().number;
        // Padding to the recorded size is kept unless that size is far beyond the cells present.
        long long width = max_col_;
        if (dim_col_ && *dim_col_ > max_col_ && *dim_col_ - max_col_ <= std::max<long long>(max_col_, 16))
            width = *dim_col_;
        const bool fixed = dim_col_.has_value();
        long long grid = 0;
        if (fixed) grid = rows * width;
        else
            for (const SparseRow& r : rows_) grid += r.last_col;
        if (grid > sheet_limits::grid_budget(present_)) throw Error(sheet_limits::sparse_text(sheet_.name));
        budget_.cells(grid);
        cells_ = grid;

        Table t;
        t.reserve(size_t(rows));
        for (SparseRow& r : rows_) {
            while (qsizetype(t.size()) < r.number - 1) t.emplace_back(size_t(fixed ? width : 0));
            Row row(size_t(fixed ? width : r.last_col));
            for (Cell& c : r.cells) row[size_t(c.col - 1)] = std::move(c.text);
            t.push_back(std::move(row));
        }
        apply_merges(t);
        return t;
    }

    // The merged ranges wider than one column, once the table is made.
    std::vector<CellSpan> spans() const { return spans_; }
    // What the sheet's table holds: grid positions, and characters of cell text.
    long long cells() const { return cells_; }
    long long chars() const { return chars_; }

private:
    void read_row(QXmlStreamReader& xml) {
        long long number = next_row_;
        if (const QString r = attr(xml, u"r"); !r.isEmpty()) number = r.toLongLong();
        if (number < 1) number = next_row_;
        if (number > sheet_limits::XLSX_ROWS) throw Error(sheet_limits::rows_text(sheet_.name, sheet_limits::XLSX_ROWS));
        next_row_ = number + 1;
        rows_.push_back({int(number), 0, {}});
        ++present_;
        long long next_col = 1;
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
            next_col = col + 1;
            SparseRow& row = rows_.back();
            row.last_col = std::max(row.last_col, int(col));
            max_col_ = std::max<long long>(max_col_, col);
            ++present_;
            QString text = _cell(cell_value(xml, attr(attrs, u"t"), attr(attrs, u"s").toInt()));
            if (text.isEmpty()) continue;
            chars_ += text.size();
            budget_.chars(text.size());
            row.cells.push_back({int(col), std::move(text)});
        }
    }

    // The value of a <c> element of that type and style, the reader on its start; it ends on the
    // cell's end.
    CellValue cell_value(QXmlStreamReader& xml, QStringView type, int style) {
        std::optional<QString> v;
        std::optional<QString> inline_text;
        while (xml.readNextStartElement()) {
            if (named(xml, u"v")) v = xml.readElementText(QXmlStreamReader::SkipChildElements);
            else if (named(xml, u"is")) inline_text = rich_text(xml);
            else xml.skipCurrentElement();  // the formula, extensions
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
        if (type == u"d") return iso_value(*v);
        return number(*v, style);
    }

    CellValue number(const QString& v, int style) const {
        const bool date = style >= 0 && style < qsizetype(book_.date_styles.size()) && book_.date_styles[size_t(style)];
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
        if (digits) {
            long long i = 0;
            if (const auto r = std::from_chars(buf, end, i); r.ec == std::errc() && r.ptr == end)
                return date ? serial_value(double(i), book_.date1904) : CellValue(i);
        }
        double d = 0;
        const auto r = std::from_chars(buf + (buf[0] == '+' ? 1 : 0), end, d);
        if (r.ec != std::errc() || r.ptr != end) return v;
        return date ? serial_value(d, book_.date1904) : CellValue(d);
    }

    void order_rows() {
        const auto by_number = [](const SparseRow& a, const SparseRow& b) { return a.number < b.number; };
        if (std::is_sorted(rows_.begin(), rows_.end(), by_number) &&
            std::adjacent_find(rows_.begin(), rows_.end(), [](auto& a, auto& b) { return a.number == b.number; }) ==
                rows_.end())
            return;
        std::stable_sort(rows_.begin(), rows_.end(), by_number);
        std::vector<SparseRow> merged;
        for (SparseRow& r : rows_) {
            if (!merged.empty() && merged.back().number == r.number) {
                merged.back().last_col = std::max(merged.back().last_col, r.last_col);
                for (Cell& c : r.cells) merged.back().cells.push_back(std::move(c));
            } else {
                merged.push_back(std::move(r));
            }
        }
        rows_ = std::move(merged);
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
                throw Error(QStringLiteral("объединённые ячейки листа «%1» перекрываются").arg(sheet_.name));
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

    const Book& book_;
    const SheetEntry& sheet_;
    sheet_limits::DocBudget& budget_;
    std::vector<SparseRow> rows_;
    std::vector<Area> merges_;
    std::vector<CellSpan> spans_;
    std::optional<long long> dim_col_;
    long long max_col_ = 0;
    long long next_row_ = 1;
    long long present_ = 0;
    long long cells_ = 0;
    long long chars_ = 0;
};

// A worksheet member as read: its table, its row lines and what they hold.
struct ReadSheet {
    Table table{};
    std::vector<CellSpan> spans{};
    QStringList lines{};
    long long cells = 0;
    long long chars = 0;
};

}  // namespace

DocContent _read_xlsx(const QString& path) {
    ooxml::Package package(path);
    const Book book = read_book(package);
    sheet_limits::DocBudget budget;
    // Sheets listed more than once over one member (the archive's names ignore letter case) read
    // it once; each listing still counts against the budget.
    std::map<QString, ReadSheet> read;
    DocContent out;
    QStringList lines;
    qsizetype text_size = 0;  // of the lines so far, joined
    for (const SheetEntry& sheet : book.sheets) {
        const QString key = sheet.member.toLower();
        auto it = read.find(key);
        if (it != read.end()) {
            budget.cells(it->second.cells);
            budget.chars(it->second.chars);
        } else {
            SheetReader reader(book, sheet, budget);
            package.parse(sheet.member, [&](QXmlStreamReader& xml) { reader.read(xml); });
            ReadSheet r{reader.table(), reader.spans(), {}, reader.cells(), reader.chars()};
            for (const Row& row : r.table) r.lines << row_line(row);
            it = read.emplace(key, std::move(r)).first;
        }
        // the sheet's part of the text: its row lines, after the line break that ends the last sheet's
        TableInfo info{it->second.spans, text_size + (lines.isEmpty() ? 0 : 1), 0};
        for (const QString& l : it->second.lines) info.text_size += l.size();
        info.text_size += std::max<qsizetype>(0, it->second.lines.size() - 1);
        if (!it->second.lines.isEmpty()) text_size = info.text_from + info.text_size;
        lines << it->second.lines;
        out.tables.push_back(it->second.table);
        out.table_info.push_back(std::move(info));
    }
    out.text = lines.join(u'\n');
    return out;
}

}  // namespace malvek
