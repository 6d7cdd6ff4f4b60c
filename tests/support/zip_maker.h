/*
 * Builds the parts of a minimal workbook or text document in memory and writes such a list to disk
 * as a zip archive. The builders in ooxml_parts wrap the caller's XML fragments in their root
 * elements and add the relationship parts by which a reader gets from the package root to the main
 * part, and from a workbook to its sheets. Their result goes to write_zip, and a test may alter or
 * extend the list in between. Names and fragments are inserted as given, so they must already be
 * valid inside XML.
 */
#pragma once

// Writes small Office Open XML packages from hand-written parts, for reader tests and benchmarks.

#include <QByteArray>
#include <QString>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <utility>
#include <vector>

struct ZipPart {
    // Path inside the package, with forward slashes and no leading one, such as "xl/workbook.xml".
    QString name;
    QByteArray data;
    bool stored = false;  // kept uncompressed
};

// Writes the parts in list order and stops with false at the first failure, which can leave an
// incomplete file at the path.
inline bool write_zip(const QString& path, const std::vector<ZipPart>& parts) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate)) return false;
    for (const ZipPart& p : parts) {
        QuaZipFile f(&zip);
        // Method 0 stores the bytes as they are; Z_DEFLATED compresses them.
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(p.name), nullptr, 0, p.stored ? 0 : Z_DEFLATED)) return false;
        if (f.write(p.data) != p.data.size()) return false;
        f.close();
        // Closing finishes the entry, so its errors can be known only now.
        if (f.getZipError() != 0) return false;
    }
    zip.close();
    // The archive's directory is written on close, hence the last check after it.
    return zip.getZipError() == 0;
}

namespace ooxml_parts {

inline const char* const XML = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline const char* const RELS_NS = "http://schemas.openxmlformats.org/package/2006/relationships";
// Ends in a slash so that a last segment such as "worksheet" completes it.
inline const char* const REL_TYPE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A relationships part: (id, type's last segment, target) each.
inline QByteArray rels(const std::vector<std::pair<QString, std::pair<QString, QString>>>& items) {
    // Starts from a QByteArray because two plain character pointers cannot be added.
    QByteArray out = QByteArray(XML) + "<Relationships xmlns=\"" + RELS_NS + "\">";
    for (const auto& [id, tt] : items)
        out += "<Relationship Id=\"" + id.toUtf8() + "\" Type=\"" + REL_TYPE + tt.first.toUtf8() + "\" Target=\"" +
               tt.second.toUtf8() + "\"/>";
    return out + "</Relationships>";
}

struct Sheet {
    QString name;
    QByteArray xml;          // the worksheet part; empty for a chart sheet
    QString state{};         // "hidden" for a hidden sheet
};

inline const char* const MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A worksheet part around the given sheetData rows (and whatever follows them).
inline QByteArray worksheet(const QByteArray& rows, const QByteArray& before = {}, const QByteArray& after = {}) {
    // The format fixes the order of elements: column widths and views belong in before, merged
    // cells in after.
    return QByteArray(XML) + "<worksheet xmlns=\"" + MAIN_NS + "\">" + before + "<sheetData>" + rows + "</sheetData>" +
           after + "</worksheet>";
}

// A workbook of the given sheets, with optional shared strings and styles parts.
inline std::vector<ZipPart> workbook(const std::vector<Sheet>& sheets, const QByteArray& shared_strings = {},
                                     const QByteArray& styles = {}) {
    std::vector<ZipPart> parts;
    parts.push_back({"_rels/.rels", rels({{"rId1", {"officeDocument", "xl/workbook.xml"}}})});
    QByteArray list;
    std::vector<std::pair<QString, std::pair<QString, QString>>> wb_rels;
    for (size_t i = 0; i < sheets.size(); ++i) {
        // One count from 1 serves the file name, sheetId and relationship id. Chart sheets share
        // it: a chart second of three gives worksheets/sheet1.xml, chartsheets/sheet2.xml and
        // worksheets/sheet3.xml.
        const QString n = QString::number(i + 1);
        const bool chart = sheets[i].xml.isEmpty();
        // Relative to the workbook's own folder, so the part name below puts "xl/" in front.
        const QString target = chart ? "chartsheets/sheet" + n + ".xml" : "worksheets/sheet" + n + ".xml";
        wb_rels.push_back({"rId" + n, {chart ? "chartsheet" : "worksheet", target}});
        list += "<sheet name=\"" + sheets[i].name.toUtf8() + "\" sheetId=\"" + n.toUtf8() + "\" r:id=\"rId" + n.toUtf8() +
                "\"" + (sheets[i].state.isEmpty() ? QByteArray() : " state=\"" + sheets[i].state.toUtf8() + "\"") + "/>";
        parts.push_back({"xl/" + target,
                         chart ? QByteArray(XML) + "<chartsheet xmlns=\"" + MAIN_NS + "\"/>" : sheets[i].xml});
    }
    if (!shared_strings.isEmpty()) {
        // A letter in place of a number keeps this id apart from the sheets' rId1, rId2 and so on.
        wb_rels.push_back({"rIdS", {"sharedStrings", "sharedStrings.xml"}});
        parts.push_back({"xl/sharedStrings.xml", QByteArray(XML) + "<sst xmlns=\"" + MAIN_NS + "\">" + shared_strings + "</sst>"});
    }
    if (!styles.isEmpty()) {
        wb_rels.push_back({"rIdY", {"styles", "styles.xml"}});
        parts.push_back({"xl/styles.xml", QByteArray(XML) + "<styleSheet xmlns=\"" + MAIN_NS + "\">" + styles + "</styleSheet>"});
    }
    // Written once all relationships are collected; the format looks for them in a _rels folder
    // beside the part, under its name plus ".rels".
    parts.push_back({"xl/_rels/workbook.xml.rels", rels(wb_rels)});
    parts.push_back({"xl/workbook.xml", QByteArray(XML) + "<workbook xmlns=\"" + MAIN_NS +
                                            "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                            "<sheets>" + list + "</sheets></workbook>"});
    return parts;
}

inline const char* const W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A DOCX document of the given body XML.
inline std::vector<ZipPart> document(const QByteArray& body) {
    // The root relationship leads the reader to word/document.xml, the only other part here.
    return {{"_rels/.rels", rels({{"rId1", {"officeDocument", "word/document.xml"}}})},
            {"word/document.xml", QByteArray(XML) + "<w:document xmlns:w=\"" + W_NS + "\"><w:body>" + body +
                                      "</w:body></w:document>"}};
}

}  // namespace ooxml_parts
