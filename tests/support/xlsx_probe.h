/*
 * Unzips a workbook into memory and turns its XML into plain maps and lists that a test can
 * compare. The constructor does the main parsing: it stores the readable archive entries as text,
 * then takes the shared strings, the styles and the cells of one sheet from them. The lookups
 * answer from those results by cell reference such as "B3", and give defaults for what is absent.
 * The frozen pane and the print area are parsed afresh from the stored text at each call. A test
 * should check ok first, since an archive that does not open leaves everything empty.
 */
#pragma once

// Reads back a written XLSX file in tests: cells, their looks, merges, rows, page set-up and drawing.

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <map>
#include <optional>
#include <vector>

struct ProbeFont {
    QString name;
    bool bold = false;
    double size = 0;
    // The rgb attribute as written; a colour given by theme or index leaves this empty.
    QString color;
};

// One cellXfs entry with its font, fill and border ids already replaced by copies of what they
// point to, so tests compare looks and not index numbers.
struct ProbeStyle {
    ProbeFont font;
    QString fill;                      // fgColor rgb of a solid fill, else empty
    QString left, right, top, bottom;  // border styles ("thin", "medium") or empty
    QString bottom_color;
    QString num_format;  // the format code, or "General"
    QString h, v;        // alignment attributes as written (absent: empty)
    bool wrap = false;
};

struct ProbeCell {
    QString type;   // the "t" attribute: "s" shared string, "inlineStr", "" number, ...
    QString value;  // the <v> text, or the string itself for "s" and "inlineStr"
    // Index into XlsxProbe::styles; a cell written without an "s" attribute reads as 0.
    int style = 0;
    // Tells a blank cell that only carries a style from one whose stored text is empty.
    bool has_value = false;
};

class XlsxProbe {
public:
    // Reads the cells of the sheet numbered sheet_no (1 is the first).
    explicit XlsxProbe(const QString& path, int sheet_no = 1) : sheet_no_(sheet_no) {
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdUnzip)) return;
        for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            // QuaZipFile reads the entry the archive currently stands on, so it lives inside the
            // loop body and is closed before the next step moves on.
            QuaZipFile f(&zip);
            if (!f.open(QIODevice::ReadOnly)) continue;
            entries[zip.getCurrentFileName()] = QString::fromUtf8(f.readAll());
        }
        // Says only that entries were read; a missing sheet or styles part still leaves ok true.
        ok = !entries.empty();
        // The strings must come before the sheet, because a shared string cell is replaced by its
        // text while the sheet is read.
        read_strings();
        read_styles();
        read_sheet();
    }

    bool ok = false;
    std::map<QString, QString> entries;
    // The position is the index that cells refer to, so an empty string keeps its place too.
    std::vector<QString> strings;
    std::map<QString, ProbeCell> cells;
    // Holds only rows that state their own "ht".
    std::map<int, double> heights;
    QStringList merges;
    std::vector<ProbeStyle> styles;

    // The number picks the part by its file name, not by the order of sheets in the workbook part.
    QString sheet() const { return entry(QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet_no_)); }
    // An absent part gives an empty string; the XML reader reports an error on its first read of
    // that, which ends the parsing loops at once.
    QString entry(const QString& name) const {
        const auto it = entries.find(name);
        return it == entries.end() ? QString() : it->second;
    }
    ProbeCell cell(const QString& ref) const {
        const auto it = cells.find(ref);
        return it == cells.end() ? ProbeCell{} : it->second;
    }
    ProbeStyle style(const QString& ref) const {
        // An unknown reference yields a default cell with style 0, so the result is the workbook's
        // first style when there is one.
        const int s = cell(ref).style;
        return s < int(styles.size()) ? styles[size_t(s)] : ProbeStyle{};
    }
    std::optional<double> height(int row) const {
        const auto it = heights.find(row);
        if (it == heights.end()) return std::nullopt;
        return it->second;
    }
    // The sheet's frozen pane as "frozen A5 x y4" (state, top-left cell, splits); empty without one.
    QString pane() const {
        QXmlStreamReader r(sheet());
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"pane") {
                const auto a = r.attributes();
                // An absent split leaves its number out: with four frozen rows and no frozen
                // columns the text reads "x y4", not "x0 y4".
                return a.value("state").toString() + " " + a.value("topLeftCell").toString() + " x" +
                       a.value("xSplit").toString() + " y" + a.value("ySplit").toString();
            }
        return {};
    }
    // The defined name of the first sheet's print area, such as "'Заказ-наряд'!$A$1:$F$32".
    QString print_area() const {
        QXmlStreamReader x(entry("xl/workbook.xml"));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"definedName" &&
                x.attributes().value("name") == u"_xlnm.Print_Area")
                return x.readElementText();
        }
        return {};
    }

private:
    int sheet_no_ = 1;

    // Each si becomes one string however many formatted runs it has: runs "Total" and " 5" give
    // "Total 5".
    void read_strings() {
        QXmlStreamReader x(entry("xl/sharedStrings.xml"));
        QString cur;
        bool in_si = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"si") { in_si = true; cur.clear(); }
            else if (x.isStartElement() && x.name() == u"t" && in_si) cur += x.readElementText();
            else if (x.isEndElement() && x.name() == u"si") { strings.push_back(cur); in_si = false; }
        }
    }

    // Resolves ids in one pass, which relies on the order of the styles part: number formats,
    // fonts, fills and borders stand before cellXfs. The section name keeps the xf entries of
    // cellStyleXfs out of the list, and fonts or fills met after cellXfs are not added.
    void read_styles() {
        const QString xml = entry("xl/styles.xml");
        std::map<int, QString> numfmts{{0, "General"}};
        std::vector<ProbeFont> fonts;
        std::vector<QString> fills;
        // Borrows ProbeStyle for its border fields alone.
        std::vector<ProbeStyle> borders;
        QXmlStreamReader x(xml);
        QString section;
        // Points into styles, which may move when it grows, so it is set again after each new
        // entry.
        ProbeStyle* xf = nullptr;
        QString border_side;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement()) continue;
            const auto n = x.name();
            const auto a = x.attributes();
            if (n == u"numFmt") numfmts[a.value("numFmtId").toInt()] = a.value("formatCode").toString();
            else if (n == u"fonts" || n == u"fills" || n == u"borders" || n == u"cellXfs" || n == u"cellStyleXfs") section = n.toString();
            else if (section == u"fonts" && n == u"font") fonts.emplace_back();
            else if (section == u"fonts" && n == u"b") fonts.back().bold = true;
            else if (section == u"fonts" && n == u"sz") fonts.back().size = a.value("val").toDouble();
            else if (section == u"fonts" && n == u"name") fonts.back().name = a.value("val").toString();
            else if (section == u"fonts" && n == u"color") fonts.back().color = a.value("rgb").toString();
            else if (section == u"fills" && n == u"fill") fills.emplace_back();
            else if (section == u"fills" && n == u"fgColor") fills.back() = a.value("rgb").toString();
            else if (section == u"borders" && n == u"border") borders.emplace_back();
            else if (section == u"borders" && (n == u"left" || n == u"right" || n == u"top" || n == u"bottom")) {
                // A color element does not name its side, so the side opened last is remembered
                // for it.
                border_side = n.toString();
                const QString st = a.value("style").toString();
                auto& b = borders.back();
                (n == u"left" ? b.left : n == u"right" ? b.right : n == u"top" ? b.top : b.bottom) = st;
            } else if (section == u"borders" && n == u"color" && border_side == u"bottom")
                borders.back().bottom_color = a.value("rgb").toString();
            else if (section == u"cellXfs" && n == u"xf") {
                styles.emplace_back();
                xf = &styles.back();
                // An absent id converts to 0 and so picks the first entry; an id past the end of
                // its list leaves the defaults.
                const int font = a.value("fontId").toInt(), fill = a.value("fillId").toInt(), border = a.value("borderId").toInt();
                if (font < int(fonts.size())) xf->font = fonts[size_t(font)];
                if (fill < int(fills.size())) xf->fill = fills[size_t(fill)];
                if (border < int(borders.size())) {
                    const auto& b = borders[size_t(border)];
                    xf->left = b.left; xf->right = b.right; xf->top = b.top; xf->bottom = b.bottom;
                    xf->bottom_color = b.bottom_color;
                }
                // Formats built into the spreadsheet standard have no numFmt element, so they show
                // as their number: id 4 gives "4", while id 164 declared as "0.00" gives "0.00".
                xf->num_format = numfmts.count(a.value("numFmtId").toInt()) ? numfmts[a.value("numFmtId").toInt()]
                                                                            : a.value("numFmtId").toString();
            } else if (section == u"cellXfs" && n == u"alignment" && xf) {
                xf->h = a.value("horizontal").toString();
                xf->v = a.value("vertical").toString();
                xf->wrap = a.value("wrapText") == u"1";
            }
        }
    }

    // Walks the elements as a flat stream; ref keeps the last cell opened, so the v and t elements
    // that follow fill that cell. Formulas are passed over, leaving just their stored result.
    void read_sheet() {
        QXmlStreamReader x(sheet());
        QString ref;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement()) continue;
            const auto a = x.attributes();
            if (x.name() == u"row" && a.hasAttribute("ht")) heights[a.value("r").toInt()] = a.value("ht").toDouble();
            else if (x.name() == u"mergeCell") merges << a.value("ref").toString();
            else if (x.name() == u"c") {
                ref = a.value("r").toString();
                // Creates the entry even when no value follows, so styled blank cells can be
                // looked up.
                ProbeCell& c = cells[ref];
                c.type = a.value("t").toString();
                c.style = a.value("s").toInt();
            } else if (x.name() == u"v") {
                ProbeCell& c = cells[ref];
                c.value = x.readElementText();
                c.has_value = true;
                // For a shared string the v text is an index: "3" becomes strings[3]. An index
                // past the list throws std::out_of_range out of the constructor.
                if (c.type == u"s") c.value = strings.at(size_t(c.value.toInt()));
            } else if (x.name() == u"t" && cells[ref].type == u"inlineStr") {
                // A workbook written row by row holds its texts in the cells themselves.
                ProbeCell& c = cells[ref];
                // Appends, because an inline string may be split into several runs.
                c.value += x.readElementText();
                c.has_value = true;
            }
        }
    }
};
