/*
 * Reads what a workbook's sheets have in common: the sheet list, the shared strings, which cell
 * styles show dates, and the date system. read_book first follows the workbook part's relations to
 * load strings and styles and note the sheet parts, then parses the workbook itself to list the
 * sheets. Beside it stand the conversions of serial numbers and ISO texts into date and time
 * values. A value that cannot be converted is handed back as the plain number or text, so nothing
 * is lost.
 */
#include "app/importer/xlsx_book.h"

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
        // The whole seven-character pattern must be present, with four hex digits between "_x" and
        // "_"; anything else is copied as it stands.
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
                // Together with the loop's own step this passes all seven characters, so the
                // closing underscore cannot open another escape: "_x005F_x000D_" becomes the
                // literal text "_x000D_", not a carriage return.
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
    // Each branch must consume its child to the end, or the loop would descend into it. The nested
    // call passes false, so runs are followed one level deep.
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
            // Every <si> adds one entry, even an empty one, because cells refer to shared strings
            // by position and a skipped entry would shift all later ones.
            if (is(xml, u"si")) out.push_back(_cell(rich_text(xml)));
            else xml.skipCurrentElement();
        }
    });
    return out;
}

bool builtin_date(int id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

// The result is indexed by position in <cellXfs>, the number a cell's style attribute carries. It
// is built in one pass, relying on <numFmts> standing before <cellXfs>, as the format's schema
// orders them.
std::vector<bool> read_date_styles(ooxml::Package& package, const QString& member) {
    std::map<int, bool> custom;
    std::vector<bool> out;
    package.parse(member, [&](QXmlStreamReader& xml) {
        if (!xml.readNextStartElement()) return;
        while (xml.readNextStartElement()) {
            if (is(xml, u"numFmts")) {
                while (xml.readNextStartElement()) {
                    if (is(xml, u"numFmt"))
                        custom[attr(xml, u"numFmtId").toInt()] = is_date_format(attr(xml, u"formatCode"));
                    xml.skipCurrentElement();
                }
            } else if (is(xml, u"cellXfs")) {
                while (xml.readNextStartElement()) {
                    if (is(xml, u"xf")) {
                        const int id = attr(xml, u"numFmtId").toInt();
                        const auto it = custom.find(id);
                        // A format the file defines itself wins over the built-in meaning of the
                        // same number.
                        out.push_back(it != custom.end() ? it->second : builtin_date(id));
                    }
                    xml.skipCurrentElement();
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    });
    return out;
}

bool flag(QStringView v) { return v == u"1" || v == u"true"; }

}  // namespace

// Expects the reader on the element's start tag and leaves it on the matching end tag. Escapes are
// resolved once, after the runs are joined.
QString rich_text(QXmlStreamReader& xml) {
    QString out;
    read_texts(xml, out, true);
    return unescape(std::move(out));
}

// Looks for date letters outside literal text: "yyyy\-mm" is a date, while "0.0" followed by a
// quoted "days" is not, and neither is "[Red]0.00". An elapsed-time bracket such as "[h]" settles
// it at once.
bool is_date_format(QStringView code) {
    bool letters = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            // A quote that is never closed swallows the rest of the code, which ends the loop.
            i = end < 0 ? code.size() : end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The character after these is a literal, a width or a filler, so a "d" there is no
            // day.
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            const QStringView inner = code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1);
            // [h], [mm], [ss]: elapsed time; anything else in brackets is a colour, a condition or a locale
            if (!inner.isEmpty() && (inner.count(inner[0]) == inner.size()) &&
                QStringView(u"hHmMsS").contains(inner[0]))
                return true;
            i = end < 0 ? code.size() : end;
        } else if (QStringView(u"dDmMyYhHsS").contains(c)) {
            letters = true;
        }
    }
    return letters;
}

CellValue serial_value(double serial, bool date1904) {
    // Day 2958465 is 31 December 9999 in the 1900 system; from the next day on, and for negative
    // or non-finite input, the number is returned unchanged.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) return serial;
    double whole = std::floor(serial);
    long long us = std::llround((serial - whole) * 86400e6);
    // Rounding to microseconds can reach a full day, which would give hour 24. The carry comes
    // before the test for day zero, so a serial a hair below 1 becomes midnight of day 1, not a
    // bare time.
    if (us >= 86400LL * 1000000) {
        whole += 1;
        us = 0;
    }
    const int hour = int(us / 3600000000LL), minute = int(us / 60000000LL % 60), second = int(us / 1000000 % 60),
              micro = int(us % 1000000);
    // A serial below one day has no date part: 0.5 gives the time 12:00. This holds in both date
    // systems.
    if (whole == 0) return TimeValue{hour, minute, second, micro};
    // The 1900 system counts a 29 February 1900 that never was: days before it start a day later.
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, whole < 60 ? 31 : 30);
    // In the 1900 system serial 1 counts from 31 December and gives 1 January 1900, and 61 counts
    // from 30 December and gives 1 March. Serials 59 and 60 both land on 28 February.
    const QDate day = base.addDays(qint64(whole));
    // The 1904 base lies later, so serials under the limit above can still run past the year 9999
    // there.
    if (!day.isValid() || day.year() > 9999) return serial;
    return DateTimeValue{day, hour, minute, second, micro};
}

CellValue iso_value(QStringView text) {
    const qsizetype t = text.indexOf(u'T');
    const QStringView date_part = t < 0 ? text : text.left(t);
    QStringView time_part = t < 0 ? QStringView() : text.mid(t + 1);
    // Searched in the time part only, since the date has hyphens of its own. The zone is cut off
    // without shifting the time: "10:20:30+03:00" stays 10:20:30.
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
        // The slice keeps its dot, so ".25" reads as 0.25 and gives 250000. A fraction that rounds
        // up to a whole second is held at 999999 instead of carrying into the seconds.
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
    // Must come before the workbook is parsed, because the sheet list there names only relation
    // ids, which are looked up in sheet_members.
    for (const ooxml::Relation& r : package.relations(workbook)) {
        if (ooxml::is_type(r, u"worksheet")) sheet_members[r.id] = r.target;
        else if (ooxml::is_type(r, u"sharedStrings")) book.strings = read_strings(package, r.target);
        else if (ooxml::is_type(r, u"styles")) book.date_styles = read_date_styles(package, r.target);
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
                        // Sheets are added in the workbook's own order, whatever the order of the
                        // relations.
                        if (it != sheet_members.end()) book.sheets.push_back({attr(xml, u"name"), it->second});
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
