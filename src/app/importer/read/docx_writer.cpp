/*
 * Turns tables of strings into a Word package of three zip members: the content types, the package
 * relationships and the document itself. save_docx hands write_output one callback that fills a
 * temporary archive and another that checks it with zip_whole. The document's XML is built in
 * memory by document_xml, which calls write_table for each table, and add_member stores the bytes.
 * The fixed texts and the member names must agree, since a reader finds the document through them.
 * Failures to write are thrown as PermissionError carrying the final path.
 */
#include "app/importer/read/docx_writer.h"

#include <QFile>
#include <QXmlStreamWriter>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <algorithm>

#include "app/base/errors.h"
#include "app/documents/output_file.h"

namespace malvek {

namespace {

// The default for "xml" would describe the document as plain XML, so an override gives that one
// part its Word type.
const char* const CONTENT_TYPES =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

// The target is relative to the package root and must stay equal to the member name save_docx uses
// for the document.
const char* const PACKAGE_RELS =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "</Relationships>";

const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// Text width of an A4 page with 2 cm margins, in twentieths of a point.
constexpr int TEXT_WIDTH = 9638;

void write_table(QXmlStreamWriter& x, const Table& table) {
    std::size_t cols = 0;
    for (const Row& r : table) cols = std::max(cols, r.size());
    // Columns share the width equally and the remainder is dropped: three columns get 9638 / 3 =
    // 3212 each. The test for zero keeps a table without cells from dividing by zero.
    const int col_width = cols ? TEXT_WIDTH / static_cast<int>(cols) : TEXT_WIDTH;
    x.writeStartElement(W, QStringLiteral("tbl"));
    x.writeStartElement(W, QStringLiteral("tblPr"));
    x.writeEmptyElement(W, QStringLiteral("tblW"));
    x.writeAttribute(W, QStringLiteral("w"), QStringLiteral("0"));
    x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("auto"));
    // Closes tblPr: writeEmptyElement needs no end call, and attributes written right after it
    // still belong to it.
    x.writeEndElement();
    x.writeStartElement(W, QStringLiteral("tblGrid"));
    for (std::size_t c = 0; c < cols; ++c) {
        x.writeEmptyElement(W, QStringLiteral("gridCol"));
        x.writeAttribute(W, QStringLiteral("w"), QString::number(col_width));
    }
    x.writeEndElement();
    for (const Row& row : table) {
        x.writeStartElement(W, QStringLiteral("tr"));
        for (std::size_t c = 0; c < cols; ++c) {
            x.writeStartElement(W, QStringLiteral("tc"));
            x.writeStartElement(W, QStringLiteral("tcPr"));
            x.writeEmptyElement(W, QStringLiteral("tcW"));
            x.writeAttribute(W, QStringLiteral("w"), QString::number(col_width));
            x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("dxa"));
            x.writeEndElement();
            // A cell must hold a paragraph even when it is empty.
            x.writeStartElement(W, QStringLiteral("p"));
            // A row shorter than the widest one is filled up with empty cells, so every row
            // matches the grid: in a table three columns wide, a row of two gets a third cell with
            // no text.
            const QString text = c < row.size() ? row[c] : QString();
            if (!text.isEmpty()) {
                x.writeStartElement(W, QStringLiteral("r"));
                x.writeStartElement(W, QStringLiteral("t"));
                // Without this, spaces at the start and end of the text may be dropped when the
                // document is read.
                x.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                x.writeCharacters(text);
                x.writeEndElement();
                x.writeEndElement();
            }
            x.writeEndElement();
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
}

QByteArray document_xml(const std::vector<Table>& tables) {
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.setAutoFormatting(false);
    x.writeStartDocument(QStringLiteral("1.0"), true);
    // Declared before the root element is started, so that the declaration lands on it and the
    // elements get the prefix "w" instead of a generated one.
    x.writeNamespace(W, QStringLiteral("w"));
    x.writeStartElement(W, QStringLiteral("document"));
    x.writeStartElement(W, QStringLiteral("body"));
    for (const Table& t : tables) {
        write_table(x, t);
        // Two tables in a row would merge into one; a paragraph keeps them apart and ends the body.
        x.writeEmptyElement(W, QStringLiteral("p"));
    }
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
    return out;
}

// A member that cannot be written is a file that cannot be: the disk's failure, told as the exports tell it.
void add_member(QuaZip& zip, const QString& name, const QByteArray& data, const QString& target) {
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) || f.write(data) != data.size()) throw PermissionError(target);
    // Closing finishes the compressed data and can itself fail, so the error is looked at only
    // afterwards.
    f.close();
    if (f.getZipError() != 0) throw PermissionError(target);
}

}  // namespace

void save_docx(const QString& path, const std::vector<Table>& tables) {
    make_parent_dirs(path);
    write_output(
        path,
        [&](const QString& temp) {
            QuaZip zip(temp);
            if (!zip.open(QuaZip::mdCreate)) throw PermissionError(path);
            add_member(zip, QStringLiteral("[Content_Types].xml"), CONTENT_TYPES, path);
            add_member(zip, QStringLiteral("_rels/.rels"), PACKAGE_RELS, path);
            add_member(zip, QStringLiteral("word/document.xml"), document_xml(tables), path);
            // Closing writes the archive's central directory, without which it cannot be opened;
            // the error check has to follow it.
            zip.close();
            if (zip.getZipError() != 0) throw PermissionError(path);
        },
        [](const QString& temp) { return zip_whole(temp, true); });
}

}  // namespace malvek
