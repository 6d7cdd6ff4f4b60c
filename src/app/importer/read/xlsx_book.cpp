/*
 * Gathers what the worksheets of an XLSX package share into one Book: the worksheet list, the
 * shared strings and the compiled number format of each cell style. read_book follows the
 * workbook's relations first, reading strings and styles as it meets them and noting each
 * worksheet's target by relation id, then parses the workbook and joins its sheet elements to
 * those targets. The element readers are entered on an element's start and leave the stream reader
 * on that element's end, which the nested loops rely on. iso_value stands apart and turns ISO 8601
 * cell text into a date or time.
 */
#include "app/importer/read/xlsx_book.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <map>

namespace malvek::xlsx_read {

namespace {

using ooxml::attr;

using ooxml::is;

int hex_digit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Characters XML cannot carry are stored as "_xHHHH_" (a line feed's carriage return as "_x000D_").
QString unescape(QString s) {
    if (!s.contains(QLatin1String("_x"))) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // An escape is seven characters, i to i + 6, so the last of them must still lie inside the
        // text; a shorter tail such as "_x00" is copied as it stands.
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            int code = 0;
            bool ok = true;
            for (int k = 2; k < 6 && ok; ++k) {
                const int d = hex_digit(s[i + k]);
                ok = d >= 0;
                code = code * 16 + d;
            }
            if (ok) {
                out += QChar(char16_t(code));
                // Six characters are skipped here and one by the loop, so a decoded character is
                // not looked at again: "_x005F_x000D_" gives "_" and then the plain rest, the
                // literal text "_x000D_".
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The texts of the element's own <t> children, and of those of its <r> runs when `runs`.
void read_texts(QXmlStreamReader& xml, QString& out, bool runs) {
    // A run is read with `runs` off, so the recursion goes one level deep however the elements
    // nest. Each branch consumes its element whole, which keeps the loop on the children of the
    // element it began with.
    while (xml.readNextStartElement()) {
        if (is(xml, u"t")) out += xml.readElementText(QXmlStreamReader::SkipChildElements);
        else if (runs && is(xml, u"r")) read_texts(xml, out, false);
        else xml.skipCurrentElement();  // phonetic guides, run properties
    }
}

std::vector<QString> read_strings(ooxml::Package& package, const QString& member) {
    std::vector<QString> out;
    package.parse(member, [&](QXmlStreamReader& xml) {
        if (!xml.readNextStartElement()) return;
        while (xml.readNextStartElement()) {
            // Cells name a shared string by its position, so each <si> adds one entry, an empty
            // one too; leaving one out would shift the texts after it.
            if (is(xml, u"si")) out.push_back(_cell(rich_text(xml)));
            else xml.skipCurrentElement();
        }
    });
    return out;
}

// Each cell style's number format, compiled once per format id.
void read_styles(ooxml::Package& package, const QString& member, Book& book) {
    // A stylesheet has its numFmts before its cellXfs, so `custom` is filled by the time the first
    // style asks for a format.
    std::map<int, QString> custom;
    std::map<int, int> compiled;  // format id to its index in book.formats, or -1
    const auto format_index = [&](int id) {
        if (const auto it = compiled.find(id); it != compiled.end()) return it->second;
        const auto c = custom.find(id);
        // A code the workbook defines itself goes before the built-in one of the same id.
        const auto f = sheet_format::compile(c != custom.end() ? c->second : sheet_format::builtin_code(id));
        int index = -1;
        if (f) {
            index = int(book.formats.size());
            book.formats.push_back(*f);
        }
        // A code that does not compile is remembered as -1, so the next style with this id does
        // not try it again.
        compiled[id] = index;
        return index;
    };
    package.parse(member, [&](QXmlStreamReader& xml) {
        if (!xml.readNextStartElement()) return;
        while (xml.readNextStartElement()) {
            if (is(xml, u"numFmts")) {
                while (xml.readNextStartElement()) {
                    if (is(xml, u"numFmt")) custom[attr(xml, u"numFmtId").toInt()] = attr(xml, u"formatCode");
                    xml.skipCurrentElement();
                }
            } else if (is(xml, u"cellXfs")) {
                while (xml.readNextStartElement()) {
                    // A cell's style number is an index into cellXfs alone; counting the <xf>
                    // elements of cellStyleXfs as well would shift it.
                    if (is(xml, u"xf")) book.style_formats.push_back(format_index(attr(xml, u"numFmtId").toInt()));
                    xml.skipCurrentElement();
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    });
}

bool flag(QStringView v) { return v == u"1" || v == u"true"; }

}  // namespace

QString rich_text(QXmlStreamReader& xml) {
    QString out;
    read_texts(xml, out, true);
    return unescape(std::move(out));
}

// Without a "T" the text is a date at midnight; with nothing before the "T" it is a time alone. A
// "Z" or an offset is cut off and the time is not moved: "2024-01-15T10:30:00+02:00" gives
// 10:30:00.
CellValue iso_value(QStringView text) {
    const qsizetype t = text.indexOf(u'T');
    const QStringView date_part = t < 0 ? text : text.left(t);
    QStringView time_part = t < 0 ? QStringView() : text.mid(t + 1);
    const qsizetype zone = [&] {
        for (qsizetype i = 0; i < time_part.size(); ++i)
            if (time_part[i] == u'Z' || time_part[i] == u'+' || time_part[i] == u'-') return i;
        return time_part.size();
    }();
    time_part = time_part.left(zone);
    QTime time(0, 0);
    int micro = 0;
    if (!time_part.isEmpty()) {
        const qsizetype dot = time_part.indexOf(u'.');
        time = QTime::fromString(time_part.left(dot < 0 ? time_part.size() : dot).toString(), Qt::ISODate);
        // The point stays in the part read, so ".25" is 0.25 and gives 250000. A fraction that
        // rounds up to a whole second, such as ".9999999", is held at 999999 and not carried into
        // the seconds.
        if (dot >= 0) micro = int(std::lround(time_part.mid(dot).toDouble() * 1e6));
        if (micro >= 1000000) micro = 999999;
    }
    if (!time.isValid()) return text.toString();
    if (date_part.isEmpty()) return TimeValue{time.hour(), time.minute(), time.second(), micro};
    const QDate date = QDate::fromString(date_part.toString(), Qt::ISODate);
    if (!date.isValid() || date_part.size() != 10) return text.toString();
    return DateTimeValue{date, time.hour(), time.minute(), time.second(), micro};
}

Book read_book(ooxml::Package& package) {
    Book book;
    const QString workbook = package.main_part(QStringLiteral("xl/workbook.xml"));
    std::map<QString, QString> sheet_members;
    for (const ooxml::Relation& r : package.relations(workbook)) {
        if (ooxml::is_type(r, u"worksheet")) sheet_members[r.id] = r.target;
        else if (ooxml::is_type(r, u"sharedStrings")) book.strings = read_strings(package, r.target);
        else if (ooxml::is_type(r, u"styles")) read_styles(package, r.target, book);
    }
    package.parse(workbook, [&](QXmlStreamReader& xml) {
        if (!xml.readNextStartElement()) return;
        while (xml.readNextStartElement()) {
            if (is(xml, u"workbookPr")) {
                book.date1904 = flag(attr(xml, u"date1904"));
                xml.skipCurrentElement();
            } else if (is(xml, u"sheets")) {
                while (xml.readNextStartElement()) {
                    if (is(xml, u"sheet")) {
                        // chart sheets and macro sheets have relations of other types and are passed by
                        const auto it = sheet_members.find(ooxml::rel_attr(xml.attributes(), u"id").toString());
                        const QString state = attr(xml, u"state");
                        if (it != sheet_members.end())
                            book.sheets.push_back({attr(xml, u"name"), it->second,
                                                   state == u"hidden" || state == u"veryHidden"});
                    }
                    xml.skipCurrentElement();
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    });
    return book;
}

}  // namespace malvek::xlsx_read
