// DOCX documents: the body's own paragraphs and tables, those inside content controls and text
// boxes too, with the text Word shows (fields' results, symbols), streamed once. Table cells are
// laid on the table's grid: each stands at the grid column where it starts, the columns it spans
// over are empty (as a sheet's merged cells are), and a cell continuing a vertical merge stands as
// the cell the merge starts with; paragraphs whose tab stops set columns are a table too. What the
// body expands to is held to a budget while it streams.

#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "app/base/text.h"
#include "app/importer/read/ooxml.h"
#include "app/importer/read/readers.h"
#include "app/importer/records.h"
#include "app/importer/read/sheet_limits.h"

namespace malvek {

namespace {

using ooxml::attr;

using ooxml::is;

// What a document may expand to: no more grid positions (table cells laid out, and paragraphs) than
// a sheet of few stored cells may lay out, and sixteen characters for each of them. Vertical merges
// count their text again in every row they cover. Counted while the body streams, so that a crafted
// document is refused before it is read whole.
class Budget {
public:
    void cells(long long n) {
        if ((cells_ += n) > MAX_CELLS) refuse();
    }
    void chars(long long n) {
        if ((chars_ += n) > MAX_CHARS) refuse();
    }
    // A change tracked and not accepted; `removed` where accepting it takes text away.
    void change(bool removed) {
        ++changes_;
        removals_ += removed;
    }
    long long changes() const { return changes_; }
    long long removals() const { return removals_; }

private:
    [[noreturn]] static void refuse() { throw ImportRefusal(unreadable_file_text()); }
    inline static const long long MAX_CELLS = sheet_limits::grid_budget(0);
    inline static const long long MAX_CHARS = 16 * MAX_CELLS;
    long long cells_ = 0;
    long long chars_ = 0;
    long long changes_ = 0, removals_ = 0;
};

// Elements whose content Word shows in their place: content controls, custom XML, smart tags and
// hyperlinks, around paragraphs and tables in the body and in cells, around rows and cells in a
// table, and around runs in a paragraph; a simple field around the runs of its last result.
bool is_wrapper(const QXmlStreamReader& xml) {
    return is(xml, u"sdt") || is(xml, u"sdtContent") || is(xml, u"customXml") || is(xml, u"smartTag") ||
           is(xml, u"hyperlink") || is(xml, u"fldSimple");
}

// Complex fields, which may run over runs and paragraphs and nest: Word shows a field's last
// result, written between its separator and its end, never its instructions before the separator.
class Fields {
public:
    void mark(QStringView type) {
        if (type == u"begin") {
            hiding_.push_back(open_.size());
            open_.push_back(true);
        } else if (type == u"separate" && !open_.empty() && open_.back()) {
            open_.back() = false;
            hiding_.pop_back();
        } else if (type == u"end" && !open_.empty()) {
            if (open_.back()) hiding_.pop_back();
            open_.pop_back();
        }
    }
    bool shown() const { return hiding_.empty(); }
    // A paragraph ends the instructions of every field open in it: a field whose separator or end
    // a change took away hides no more than its own paragraph.
    void end_paragraph() {
        for (const size_t i : hiding_) open_[i] = false;
        hiding_.clear();
    }

private:
    std::vector<bool> open_;     // per open field, from the outermost: whether its instructions are read
    std::vector<size_t> hiding_;  // those that are, in order
};

// The character Word draws for a symbol of a font: a symbol font's own code (Symbol's «×» is F0B4)
// as the character it stands for, a text font's as its code; none for picture fonts.
std::optional<char16_t> symbol_char(QStringView font, QStringView code) {
    bool ok = false;
    const uint c = code.toUInt(&ok, 16);
    if (!ok || c == 0 || c > 0xFFFF) return std::nullopt;
    const uint low = c >= 0xF000 && c <= 0xF0FF ? c - 0xF000 : c;
    if (font.compare(u"Symbol", Qt::CaseInsensitive) == 0) {
        // the Symbol font's letters and signs from 0x20, those it draws in pieces (brackets, the
        // radical's extender) left out
        static const char16_t upper[] =  // 0xA0 to 0xE5
            u"\u20AC\u03D2\u2032\u2264\u2044\u221E\u0192\u2663\u2666\u2665\u2660\u2194\u2190\u2191\u2192\u2193"
            u"\u00B0\u00B1\u2033\u2265\u00D7\u221D\u2202\u2022\u00F7\u2260\u2261\u2248\u2026\u0000\u0000\u21B5"
            u"\u2135\u2111\u211C\u2118\u2297\u2295\u2205\u2229\u222A\u2283\u2287\u2284\u2282\u2286\u2208\u2209"
            u"\u2220\u2207\u00AE\u00A9\u2122\u220F\u221A\u22C5\u00AC\u2227\u2228\u21D4\u21D0\u21D1\u21D2\u21D3"
            u"\u25CA\u2329\u00AE\u00A9\u2122\u2211";
        static_assert(std::size(upper) == 0xE5 - 0xA0 + 2);
        static const char16_t lower[] =  // 0x20 to 0x7E
            u" !\u2200#\u2203%&\u220B()\u2217+,\u2212./0123456789:;<=>?"
            u"\u2245\u0391\u0392\u03A7\u0394\u0395\u03A6\u0393\u0397\u0399\u03D1\u039A\u039B\u039C\u039D\u039F"
            u"\u03A0\u0398\u03A1\u03A3\u03A4\u03A5\u03C2\u03A9\u039E\u03A8\u0396[\u2234]\u22A5_"
            u"\u0000\u03B1\u03B2\u03C7\u03B4\u03B5\u03C6\u03B3\u03B7\u03B9\u03D5\u03BA\u03BB\u03BC\u03BD\u03BF"
            u"\u03C0\u03B8\u03C1\u03C3\u03C4\u03C5\u03D6\u03C9\u03BE\u03C8\u03B6{|}\u223C";
        static_assert(std::size(lower) == 0x7E - 0x20 + 2);
        char16_t out = 0;
        if (low >= 0x20 && low <= 0x7E) out = lower[low - 0x20];
        else if (low >= 0xA0 && low <= 0xE5) out = upper[low - 0xA0];
        if (out == 0) return std::nullopt;
        return out;
    }
    if (font.startsWith(u"Wingdings", Qt::CaseInsensitive) || font.startsWith(u"Webdings", Qt::CaseInsensitive))
        return std::nullopt;
    if (low < 0x20 || (low >= 0xD800 && low < 0xE000)) return std::nullopt;
    return char16_t(low);
}

// Tracked changes not accepted, read as the document shows once they are: what was inserted or
// moved here in its place, what was deleted or moved away left out.
bool is_inserted(const QXmlStreamReader& xml) { return is(xml, u"ins") || is(xml, u"moveTo"); }
bool is_removed(const QXmlStreamReader& xml) { return is(xml, u"del") || is(xml, u"moveFrom"); }

// Calls `take` for each child element of the current one, the content of wrappers as if it stood
// in their place; `take` reads or skips the element it is given. A loop, not a descent: wrappers
// nested a million deep take no stack.
template <typename Take>
void children(QXmlStreamReader& xml, Take&& take) {
    long long depth = 0;  // wrappers entered
    while (!xml.atEnd()) {
        if (!xml.readNextStartElement()) {
            if (depth-- == 0) return;  // the current element's end
            continue;                   // a wrapper's
        }
        if (is_wrapper(xml)) ++depth;
        else take();
    }
}

// Tables nested in a cell, or text boxes in a text box, deeper than this are not read: layouts nest
// a table or two.
constexpr int kNesting = 8;

// A story as it is read — the body, or a header or footer part: the tables in it, those nested in
// cells and those in text boxes too, and their row lines; the fields open where it stands.
struct Tables {
    Budget& budget;
    std::vector<Table> tables{};
    std::vector<TableInfo> info{};
    std::vector<QStringList> lines{};  // each table's row lines
    int depth = 0;
    int boxes = 0;  // text boxes entered
    Fields fields{};
    long long emptied_rows = 0;
};

void read_table(QXmlStreamReader& xml, Tables& out);

// The character data of a <w:t>, counted as it comes.
void text_of(QXmlStreamReader& xml, QString& out, Budget& budget) {
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::Characters) {
            budget.chars(xml.text().size());
            out += xml.text();
        } else if (t == QXmlStreamReader::StartElement) {
            xml.skipCurrentElement();
        } else if (t == QXmlStreamReader::EndElement) {
            return;
        }
    }
}

// Whether a paragraph's properties start a new page before it or end the page with it: a break
// before it, or a section ending with it that is not continuous. `joined` is set where its mark
// is deleted and not accepted yet: its text then runs on into the next paragraph's; `tabs` gets
// the positions of the tab stops it sets itself, in its order.
bool breaks_page(QXmlStreamReader& xml, Budget& budget, bool& joined, QString& tabs) {
    bool page = false;
    while (xml.readNextStartElement()) {
        if (is(xml, u"tabs")) {
            while (xml.readNextStartElement()) {
                const QXmlStreamAttributes a = xml.attributes();
                if (is(xml, u"tab") && attr(a, u"val") != u"clear") {
                    budget.chars(1);
                    tabs += attr(a, u"pos");
                    tabs += u' ';
                }
                xml.skipCurrentElement();
            }
            continue;
        }
        if (is(xml, u"rPr")) {
            while (xml.readNextStartElement()) {
                if (is_removed(xml) || is_inserted(xml)) {
                    budget.change(is_removed(xml));
                    joined = joined || is_removed(xml);
                }
                xml.skipCurrentElement();
            }
            continue;
        }
        if (is(xml, u"pageBreakBefore")) {
            const QStringView v = attr(xml, u"val");
            page = page || !(v == u"0" || v == u"false" || v == u"off");
            xml.skipCurrentElement();
        } else if (is(xml, u"sectPr")) {
            bool continuous = false;
            while (xml.readNextStartElement()) {
                if (is(xml, u"type")) continuous = attr(xml, u"val") == u"continuous";
                xml.skipCurrentElement();
            }
            page = page || !continuous;
        } else {
            xml.skipCurrentElement();
        }
    }
    return page;
}

// A paragraph's text, and whether it runs on into the next one (its mark deleted); the lines of the
// text boxes anchored in it.
struct ParagraphText {
    QString text;
    bool joined = false;
    QStringList boxed{};
    QString tabs{};  // the tab stops it sets, as breaks_page gives them
};

ParagraphText paragraph(QXmlStreamReader& xml, Tables& out, bool* page_break = nullptr);

// A text box's paragraphs as lines, its tables among the story's tables.
void text_box(QXmlStreamReader& xml, Tables& story, QStringList& lines) {
    ++story.boxes;
    children(xml, [&] {
        if (is(xml, u"p")) {
            ParagraphText p = paragraph(xml, story);
            story.budget.chars(1);
            lines << p.text << p.boxed;
        } else if (is(xml, u"tbl") && story.depth < kNesting) {
            read_table(xml, story);
        } else {
            xml.skipCurrentElement();
        }
    });
    --story.boxes;
}

bool is_compatibility(const QXmlStreamReader& xml, QStringView local) {
    return xml.name() == local && xml.namespaceUri() == u"http://schemas.openxmlformats.org/markup-compatibility/2006";
}

// The text boxes of a drawing, a shape or an object in a run. A drawing Word writes twice, for
// itself and for older programs (mc:AlternateContent), gives its text once: from its first choice
// that holds a text box, from its fallback only where no choice does.
void shapes(QXmlStreamReader& xml, Tables& story, QStringList& lines) {
    struct Alternate {
        long long depth;
        bool read;  // a choice gave a text box
    };
    std::vector<Alternate> alternates;
    if (is_compatibility(xml, u"AlternateContent")) alternates.push_back({0, false});
    long long depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::EndElement) {
            if (!alternates.empty() && alternates.back().depth == depth) alternates.pop_back();
            if (depth-- == 0) return;
            continue;
        }
        if (t != QXmlStreamReader::StartElement) continue;
        if (!alternates.empty() && alternates.back().depth == depth &&
            (is_compatibility(xml, u"Choice") || is_compatibility(xml, u"Fallback")) && alternates.back().read) {
            xml.skipCurrentElement();
            continue;
        }
        if (is(xml, u"txbxContent")) {
            if (story.boxes < kNesting) {
                const qsizetype before = lines.size();
                const size_t tables = story.tables.size();
                text_box(xml, story, lines);
                for (Alternate& a : alternates) a.read = a.read || lines.size() > before || story.tables.size() > tables;
            } else {
                xml.skipCurrentElement();
            }
            continue;
        }
        ++depth;
        if (is_compatibility(xml, u"AlternateContent")) alternates.push_back({depth, false});
    }
}

void run_text(QXmlStreamReader& xml, ParagraphText& out, Tables& story, bool* page_break) {
    Budget& budget = story.budget;
    QString& text = out.text;
    while (xml.readNextStartElement()) {
        if (is(xml, u"fldChar")) {
            story.fields.mark(attr(xml.attributes(), u"fldCharType"));
            xml.skipCurrentElement();
            continue;
        }
        if (is(xml, u"drawing") || is(xml, u"pict") || is(xml, u"object") || is_compatibility(xml, u"AlternateContent")) {
            shapes(xml, story, out.boxed);
            continue;
        }
        if (!story.fields.shown()) {
            xml.skipCurrentElement();
            continue;
        }
        if (is(xml, u"t")) {
            text_of(xml, text, budget);
            continue;
        }
        const qsizetype before = text.size();
        if (is(xml, u"tab") || is(xml, u"ptab")) text += u'\t';
        else if (is(xml, u"cr")) text += u'\n';
        else if (is(xml, u"br")) {
            const QString type = attr(xml, u"type");
            if (type.isEmpty() || type == u"textWrapping") text += u'\n';  // page and column breaks are no text
            else if (type == u"page" && page_break) *page_break = true;
        } else if (is(xml, u"noBreakHyphen")) {
            text += u'-';  // a hyphen the line is not broken at reads as one typed
        } else if (is(xml, u"sym")) {
            const QXmlStreamAttributes a = xml.attributes();
            if (const auto c = symbol_char(attr(a, u"font"), attr(a, u"char"))) text += QChar(*c);
        }
        // a soft hyphen shows only where Word breaks the line at it: no text
        budget.chars(text.size() - before);
        xml.skipCurrentElement();
    }
}

// The text of a <w:p>: its runs, those inside hyperlinks and other wrappers too, and those a tracked
// change inserted, not those it deleted. `page_break`, when given, is set where the paragraph
// breaks the page. Insertions nested in each other are walked as a wrapper is, in one loop.
ParagraphText paragraph(QXmlStreamReader& xml, Tables& story, bool* page_break) {
    Budget& budget = story.budget;
    ParagraphText out;
    long long depth = 0;  // wrappers and insertions entered
    while (!xml.atEnd()) {
        if (!xml.readNextStartElement()) {
            if (depth-- == 0) break;  // the paragraph's end
            continue;
        }
        if (is_wrapper(xml)) {
            ++depth;
        } else if (is_inserted(xml)) {
            budget.change(false);
            ++depth;
        } else if (is(xml, u"r")) {
            run_text(xml, out, story, page_break);
        } else if (is(xml, u"pPr")) {
            const bool page = breaks_page(xml, budget, out.joined, out.tabs);
            if (page_break) *page_break = page || *page_break;
        } else {
            if (is_removed(xml)) budget.change(true);
            xml.skipCurrentElement();
        }
    }
    story.fields.end_paragraph();
    return out;
}

bool is_blank(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return is_space(c.unicode()); });
}

// Paragraphs as lines, a paragraph whose mark a change deleted running on into the next. The last
// line's text is appended to where it runs on, never copied, and whether it holds any text is
// kept as it grows: a run of joined paragraphs costs what its text does.
class ParagraphLines {
public:
    explicit ParagraphLines(QStringList& lines) : lines_(lines) {}

    void add(const ParagraphText& p) {
        const bool blank = is_blank(p.text);
        if (joins_next_ && !lines_.isEmpty()) {
            lines_.back() += p.text;
            last_blank_ = last_blank_ && blank;
        } else {
            lines_ << p.text;
            last_blank_ = blank;
        }
        joins_next_ = p.joined;
        // the text boxes anchored in it follow it, and end its run
        for (const QString& line : p.boxed) {
            lines_ << line;
            last_blank_ = last_blank_ && is_blank(line);
            joins_next_ = false;
        }
    }
    // A table ends the run: the next paragraph begins a line of its own.
    void break_run() { joins_next_ = false; }
    // Whether the last line holds only white space.
    bool last_blank() const { return last_blank_; }

private:
    QStringList& lines_;
    bool joins_next_ = false;  // the last paragraph's mark is deleted
    bool last_blank_ = true;
};

long long count_of(QStringView v) {
    bool ok = false;
    const long long n = v.toLongLong(&ok);
    return ok ? std::clamp(n, 0LL, 1LL << 20) : 0;
}

enum class Merge { None, Restart, Continue };

struct GridCell {
    long long span = 1;
    Merge merge = Merge::None;
    QString text;
};

struct GridRow {
    long long before = 0;  // grid columns left free before the first cell
    std::vector<GridCell> cells;
    bool deleted = false;  // a tracked change deletes the row
};

// Where a cell stands on the grid, given twice and differently, would put its text in one column or
// another: neither is surely what the document shows.
template <typename T>
void set_once(std::optional<T>& slot, T value, const char* element) {
    if (slot && *slot != value)
        refuse(open_failed_text(QStringLiteral("в таблице документа разметка ячейки задана дважды по-разному, и неясно, "
                                               "какая из них верна.")),
               QStringLiteral("w:%1 given twice with different values").arg(QLatin1String(element)));
    slot = value;
}

// Cell properties may come in more than one <w:tcPr>: `span` and `merge` keep what each said.
void read_cell_props(QXmlStreamReader& xml, std::optional<long long>& span, std::optional<Merge>& merge) {
    while (xml.readNextStartElement()) {
        if (is(xml, u"gridSpan")) set_once(span, std::max(1LL, count_of(attr(xml, u"val"))), "gridSpan");
        else if (is(xml, u"vMerge"))
            set_once(merge, attr(xml, u"val") == u"restart" ? Merge::Restart : Merge::Continue, "vMerge");
        xml.skipCurrentElement();
    }
}

GridCell read_cell(QXmlStreamReader& xml, Tables& out) {
    Budget& budget = out.budget;
    GridCell cell;
    QStringList paragraphs;
    ParagraphLines joined(paragraphs);
    std::optional<long long> span;
    std::optional<Merge> merge;
    children(xml, [&] {
        if (is(xml, u"tcPr")) read_cell_props(xml, span, merge);
        else if (is(xml, u"p")) joined.add(paragraph(xml, out));
        // a goods table laid inside a layout table's cell is a table of its own
        else if (is(xml, u"tbl") && out.depth < kNesting) read_table(xml, out);
        else xml.skipCurrentElement();
    });
    cell.span = span.value_or(1);
    cell.merge = merge.value_or(Merge::None);
    budget.chars(std::max<qsizetype>(paragraphs.size() - 1, 0));
    cell.text = paragraphs.join(u'\n');
    return cell;
}

// A <w:tr>, its grid positions counted as its cells come.
GridRow read_row(QXmlStreamReader& xml, Tables& out) {
    Budget& budget = out.budget;
    GridRow row;
    std::optional<long long> before;
    children(xml, [&] {
        if (is(xml, u"trPr")) {
            while (xml.readNextStartElement()) {
                if (is(xml, u"gridBefore")) {
                    const long long n = count_of(attr(xml, u"val"));
                    set_once(before, n, "gridBefore");
                    budget.cells(n);
                } else if (is(xml, u"ins") || is(xml, u"del")) {
                    budget.change(is(xml, u"del"));
                    row.deleted = row.deleted || is(xml, u"del");
                }
                xml.skipCurrentElement();
            }
            row.before = before.value_or(0);
        } else if (is(xml, u"tc")) {
            row.cells.push_back(read_cell(xml, out));
            budget.cells(row.cells.back().span);
        } else {
            xml.skipCurrentElement();
        }
    });
    return row;
}

// Where a physical cell stands on the grid of one row: columns [first, end) hold cell `id`.
struct Place {
    long long first = 0;
    long long end = 0;
    size_t id = 0;
};

// Reads a <w:tbl> into its rows of cell texts, one text per grid position up to the row's last cell,
// and its cells wider than one grid column into its spans; it takes its place among `out`'s tables
// where it begins, before the tables nested in it.
void read_table(QXmlStreamReader& xml, Tables& out) {
    Budget& budget = out.budget;
    const size_t at = out.tables.size();
    out.tables.emplace_back();
    out.info.emplace_back();
    out.lines.emplace_back();
    ++out.depth;
    std::vector<CellSpan> spans;
    QStringList lines;
    std::vector<QString> texts;  // by cell identity
    std::vector<Place> above;
    Table table;
    children(xml, [&] {
        if (!is(xml, u"tr")) {
            xml.skipCurrentElement();
            return;
        }
        const long long removals = budget.removals();
        GridRow gr = read_row(xml, out);
        if (gr.deleted)
            for (GridCell& c : gr.cells) c.text.clear();
        std::vector<Place> places;
        long long col = gr.before;
        for (GridCell& c : gr.cells) {
            size_t id = texts.size();
            if (c.merge == Merge::Continue) {
                // the places of a row are in grid order: the last one starting at or before `col`
                const auto it = std::upper_bound(above.begin(), above.end(), col,
                                                 [](long long c, const Place& p) { return c < p.first; });
                if (it != above.begin() && col < std::prev(it)->end) id = std::prev(it)->id;
            }
            if (id == texts.size()) texts.push_back(std::move(c.text));
            else budget.chars(texts[id].size());  // the merge's text once more
            places.push_back({col, col + c.span, id});
            col += c.span;
        }
        // one physical cell once per row: several continuations under one wide cell give it once
        Row row(static_cast<size_t>(col));
        for (size_t i = 0, j = 0; i < places.size(); i = j) {
            for (j = i + 1; j < places.size() && places[j].id == places[i].id;) ++j;
            row[size_t(places[i].first)] = _cell(texts[places[i].id]);
            if (const long long cols = places[j - 1].end - places[i].first; cols > 1)
                spans.push_back({int(table.size()), int(places[i].first), int(cols)});
        }
        lines << row_line(row);
        // a row that reads empty only because changes took its text away: the review says so
        if (budget.removals() > removals && lines.back().isEmpty()) ++out.emptied_rows;
        table.push_back(std::move(row));
        above = std::move(places);
    });
    --out.depth;
    out.tables[at] = std::move(table);
    out.info[at].spans = std::move(spans);
    out.lines[at] = std::move(lines);
}

size_t width_of(const Table& t) {
    size_t w = 0;
    for (const Row& r : t) w = std::max(w, r.size());
    return w;
}

// A table that goes on after a page break as a table of its own, as generators write a long one:
// its rows go under those of the table before it, when nothing but the break and empty
// paragraphs stands between them and both are as wide. Tables nested in it stay where they are.
bool join_continued(Tables& out, size_t before, size_t next) {
    if (out.tables[before].empty() || out.tables[next].empty()) return false;
    if (width_of(out.tables[before]) != width_of(out.tables[next])) return false;
    Table& into = out.tables[before];
    const int offset = int(into.size());
    for (CellSpan s : out.info[next].spans) {
        s.row += offset;
        out.info[before].spans.push_back(s);
    }
    for (Row& r : out.tables[next]) into.push_back(std::move(r));
    out.lines[before] << out.lines[next];
    out.tables.erase(out.tables.begin() + qsizetype(next));
    out.info.erase(out.info.begin() + qsizetype(next));
    out.lines.erase(out.lines.begin() + qsizetype(next));
    return true;
}

// The paragraphs of a header or footer part (a letterhead: the seller's name and details), those in
// its tables too, as lines of text: never goods.
QStringList part_lines(ooxml::Package& package, const QString& member, Budget& budget) {
    QStringList lines;
    ParagraphLines joined(lines);
    Tables story{budget};
    package.parse(member, [&](QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || !is(xml, u"p")) continue;
            budget.cells(1);
            budget.chars(1);
            joined.add(paragraph(xml, story));
        }
    });
    for (const QStringList& l : story.lines) lines << l;  // those of tables in its text boxes
    QStringList out;
    for (const QString& line : lines)
        if (!trim(line).isEmpty()) out << line;
    return out;
}

// The header and footer parts of the main document, each once, in the order the document names them.
std::pair<QStringList, QStringList> header_footer_lines(ooxml::Package& package, const QString& main, Budget& budget) {
    std::pair<QStringList, QStringList> out;
    QStringList seen;
    for (const ooxml::Relation& rel : package.relations(main)) {
        const bool header = ooxml::is_type(rel, u"header");
        if ((!header && !ooxml::is_type(rel, u"footer")) || seen.contains(rel.target) || !package.contains(rel.target))
            continue;
        seen << rel.target;
        (header ? out.first : out.second) << part_lines(package, rel.target, budget);
    }
    return out;
}

// Paragraphs typed as a table's rows, their columns set by tab stops: a run of two or more
// paragraphs that set the same tab stops and hold tabs is a table, each paragraph a row and each
// text between its tabs a cell. Its paragraphs stay lines of the text where they stand.
class TabRows {
public:
    explicit TabRows(Tables& out) : out_(out) {}

    void add(const ParagraphText& p) {
        const bool row = !p.tabs.isEmpty() && p.text.contains(u'\t') && p.boxed.isEmpty() && !p.joined;
        if (!row || p.tabs != tabs_) finish();
        if (!row) return;
        tabs_ = p.tabs;
        Row cells;
        for (const QString& cell : p.text.split(u'\t')) cells.push_back(_cell(cell));
        rows_.push_back(std::move(cells));
    }
    // True when it made a table of the run that ended.
    bool finish() {
        const bool table = rows_.size() >= 2;
        if (table) {
            out_.tables.push_back(std::move(rows_));
            out_.info.emplace_back();
            out_.lines.emplace_back();  // its lines are the paragraphs'
        }
        rows_.clear();
        tabs_.clear();
        return table;
    }

private:
    Tables& out_;
    QString tabs_;
    Table rows_;
};

}  // namespace

DocContent _read_docx(const QString& path) {
    ooxml::Package package(path);
    DocContent out;
    Budget budget;
    QStringList lines;
    Tables tables{budget};
    // the last top-level table while only empty paragraphs follow it, and whether one breaks the page
    std::optional<size_t> last_table;
    bool page_break = false;
    const QString main = package.main_part(QStringLiteral("word/document.xml"));
    auto [header_lines, footer_lines] = header_footer_lines(package, main, budget);
    lines << header_lines;
    ParagraphLines joined(lines);
    TabRows tab_rows(tables);
    package.parse(main, [&](QXmlStreamReader& xml) {
        if (!xml.readNextStartElement()) return;  // w:document
        while (xml.readNextStartElement()) {
            if (!is(xml, u"body")) {
                xml.skipCurrentElement();
                continue;
            }
            children(xml, [&] {
                if (is(xml, u"p")) {
                    budget.cells(1);
                    budget.chars(1);  // its line break
                    const ParagraphText p = paragraph(xml, tables, &page_break);
                    joined.add(p);
                    tab_rows.add(p);
                    if (!joined.last_blank()) last_table.reset();
                } else if (is(xml, u"tbl")) {
                    tab_rows.finish();
                    const size_t at = tables.tables.size();
                    read_table(xml, tables);
                    joined.break_run();
                    const bool alone = at == tables.tables.size() - 1;  // nothing nested in it
                    if (!(last_table && page_break && alone && join_continued(tables, *last_table, at))) last_table = at;
                    page_break = false;
                } else {
                    xml.skipCurrentElement();
                }
            });
        }
    });
    tab_rows.finish();
    out.tables = std::move(tables.tables);
    out.table_info = std::move(tables.info);
    for (const QStringList& l : tables.lines) lines << l;
    lines << footer_lines;
    out.text = lines.join(u'\n');
    out.tracked_changes = budget.changes();
    out.emptied_rows = tables.emptied_rows;
    out.stated_title = package.stated_title();
    return out;
}

}  // namespace malvek
