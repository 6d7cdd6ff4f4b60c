// DOCX documents: the body's own paragraphs and tables, streamed once. Table cells are laid on the
// table's grid so that spans and vertical merges resolve to the physical cell they belong to.

#include <QStringList>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "app/importer/ooxml.h"
#include "app/importer/readers.h"

namespace malvek {

namespace {

using ooxml::attr;

using ooxml::is;

void run_text(QXmlStreamReader& xml, QString& out) {
    while (xml.readNextStartElement()) {
        if (is(xml, u"t")) {
            out += xml.readElementText(QXmlStreamReader::SkipChildElements);
            continue;
        }
        if (is(xml, u"tab") || is(xml, u"ptab")) out += u'\t';
        else if (is(xml, u"cr")) out += u'\n';
        else if (is(xml, u"br")) {
            const QString type = attr(xml, u"type");
            if (type.isEmpty() || type == u"textWrapping") out += u'\n';  // page and column breaks are no text
        } else if (is(xml, u"noBreakHyphen")) out += u'-';
        xml.skipCurrentElement();
    }
}

// The text of a <w:p>: its runs, those inside hyperlinks too.
QString paragraph_text(QXmlStreamReader& xml) {
    QString out;
    while (xml.readNextStartElement()) {
        if (is(xml, u"r")) {
            run_text(xml, out);
        } else if (is(xml, u"hyperlink")) {
            while (xml.readNextStartElement()) {
                if (is(xml, u"r")) run_text(xml, out);
                else xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return out;
}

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
};

void read_cell_props(QXmlStreamReader& xml, GridCell& cell) {
    while (xml.readNextStartElement()) {
        if (is(xml, u"gridSpan")) cell.span = std::max(1LL, count_of(attr(xml, u"val")));
        else if (is(xml, u"vMerge"))
            cell.merge = attr(xml, u"val") == u"restart" ? Merge::Restart : Merge::Continue;
        xml.skipCurrentElement();
    }
}

GridCell read_cell(QXmlStreamReader& xml) {
    GridCell cell;
    QStringList paragraphs;
    while (xml.readNextStartElement()) {
        if (is(xml, u"tcPr")) read_cell_props(xml, cell);
        else if (is(xml, u"p")) paragraphs << paragraph_text(xml);
        else xml.skipCurrentElement();  // a nested table is not read
    }
    cell.text = paragraphs.join(u'\n');
    return cell;
}

GridRow read_row(QXmlStreamReader& xml) {
    GridRow row;
    while (xml.readNextStartElement()) {
        if (is(xml, u"trPr")) {
            while (xml.readNextStartElement()) {
                if (is(xml, u"gridBefore")) row.before = count_of(attr(xml, u"val"));
                xml.skipCurrentElement();
            }
        } else if (is(xml, u"tc")) {
            row.cells.push_back(read_cell(xml));
        } else {
            xml.skipCurrentElement();
        }
    }
    return row;
}

// Where a physical cell stands on the grid of one row: columns [first, end) hold cell `id`.
struct Place {
    long long first = 0;
    long long end = 0;
    size_t id = 0;
};

// Reads a <w:tbl> into its rows of cell texts: a cell spanning several grid columns counts once, and a
// cell continuing a vertical merge stands as the cell the merge starts with, once in every row.
Table read_table(QXmlStreamReader& xml, QStringList& lines) {
    std::vector<QString> texts;  // by cell identity
    std::vector<Place> above;
    Table table;
    while (xml.readNextStartElement()) {
        if (!is(xml, u"tr")) {
            xml.skipCurrentElement();
            continue;
        }
        GridRow gr = read_row(xml);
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
            places.push_back({col, col + c.span, id});
            col += c.span;
        }
        Row row;
        std::unordered_set<size_t> taken;
        for (const Place& p : places)
            if (taken.insert(p.id).second) row.push_back(_cell(texts[p.id]));
        lines << row_line(row);
        table.push_back(std::move(row));
        above = std::move(places);
    }
    return table;
}

}  // namespace

DocContent _read_docx(const QString& path) {
    ooxml::Package package(path);
    DocContent out;
    QStringList lines;
    QStringList table_lines;
    package.parse(package.main_part(QStringLiteral("word/document.xml")), [&](QXmlStreamReader& xml) {
        if (!xml.readNextStartElement()) return;  // w:document
        while (xml.readNextStartElement()) {
            if (!is(xml, u"body")) {
                xml.skipCurrentElement();
                continue;
            }
            while (xml.readNextStartElement()) {
                if (is(xml, u"p")) lines << paragraph_text(xml);
                else if (is(xml, u"tbl")) out.tables.push_back(read_table(xml, table_lines));
                else xml.skipCurrentElement();
            }
        }
    });
    lines << table_lines;
    out.text = lines.join(u'\n');
    return out;
}

}  // namespace malvek
