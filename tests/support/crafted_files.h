#pragma once

// Small files that expand, when read, far beyond what their size and declared sizes show: the
// readers' tests hold each to its budget, and the same files serve to try the probes by hand.

#include <QByteArray>
#include <QString>

#include <vector>

#include "support/pdf_sketch.h"
#include "support/zip_maker.h"

namespace crafted {

// A workbook of `strings` shared strings of `length` letters each, and one sheet whose `rows` rows
// of `cols` cells each refer to them in turn.
inline std::vector<ZipPart> shared_string_flood(int rows, int cols, int length, int strings = 16) {
    QByteArray sst;
    for (int k = 0; k < strings; ++k) sst += "<si><t>" + QByteArray(length, char('a' + k % 26)) + "</t></si>";
    QByteArray data;
    for (int r = 1; r <= rows; ++r) {
        data += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < cols; ++c) data += "<c t=\"s\"><v>" + QByteArray::number((r + c) % strings) + "</v></c>";
        data += "</row>";
    }
    return ooxml_parts::workbook({{"Лист1", ooxml_parts::worksheet(data)}}, sst);
}

// A workbook of `sheets` sheets whose relationships all name the one worksheet member, which holds
// `rows` rows of `cols` numbers.
inline std::vector<ZipPart> sheets_on_one_member(int sheets, int rows, int cols) {
    QByteArray data;
    for (int r = 1; r <= rows; ++r) {
        data += "<row>";
        for (int c = 1; c <= cols; ++c) data += "<c><v>" + QByteArray::number(r * c) + "</v></c>";
        data += "</row>";
    }
    std::vector<ZipPart> parts = ooxml_parts::workbook({{"Лист1", ooxml_parts::worksheet(data)}});
    QByteArray list;
    std::vector<std::pair<QString, std::pair<QString, QString>>> rels;
    for (int i = 1; i <= sheets; ++i) {
        const QByteArray n = QByteArray::number(i);
        list += "<sheet name=\"Лист" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        // every other sheet names the member in other letter case: the archive's names ignore it
        rels.push_back({"rId" + QString::number(i),
                        {"worksheet", i % 2 ? QStringLiteral("worksheets/sheet1.xml") : QStringLiteral("worksheets/Sheet1.xml")}});
    }
    for (ZipPart& p : parts) {
        if (p.name == "xl/_rels/workbook.xml.rels") p.data = ooxml_parts::rels(rels);
        if (p.name == "xl/workbook.xml")
            p.data = QByteArray(ooxml_parts::XML) + "<workbook xmlns=\"" + ooxml_parts::MAIN_NS +
                     "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>" +
                     list + "</sheets></workbook>";
    }
    return parts;
}

// A page of one word, then `depth` form XObjects, each drawing the next one `fan` times; the last
// draws `leaf` (in font /F1). The page draws the first form once: fan^depth leaves from a file of
// a few kilobytes.
inline QByteArray form_fan_out(int depth, int fan, const QByteArray& leaf = "BT /F1 4 Tf 100 100 Td (x) Tj ET") {
    // 1 catalogue, 2 pages, 3 font, 4 page, 5 its content, 6.. the forms
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> /XObject << /X 6 0 R "
        ">> >> /Contents 5 0 R >>",
        sketch::stream_object("BT /F1 12 Tf 72 720 Td (Fan) Tj ET /X Do")};
    for (int level = 0; level < depth; ++level) {
        const bool last = level + 1 == depth;
        QByteArray content = last ? leaf : QByteArray();
        for (int k = 0; k < fan && !last; ++k) content += "/X Do ";
        const QByteArray resources = last ? QByteArray("<< /Font << /F1 3 0 R >> >>")
                                          : "<< /XObject << /X " + QByteArray::number(7 + level) + " 0 R >> >>";
        objects.push_back(sketch::stream_object(
            content, "/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources " + resources));
    }
    return sketch::pdf_of(objects);
}

// One page of `n` by `n` words, each `word`, 10 points apart, the page as large as they need.
inline QByteArray word_grid(int n, const QByteArray& word = "w") {
    QByteArray content = "BT /F1 6 Tf ";
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            content += "1 0 0 1 " + QByteArray::number(10 + 10 * c) + ' ' + QByteArray::number(10 + 10 * r) + " Tm (" +
                       word + ") Tj ";
    content += "ET";
    return sketch::raw_pdf({{content, 0, 20.0 + 10 * n, 20.0 + 10 * n}});
}

// One page of `columns` columns of three one-letter words, every word at a height of its own: as
// many rows as words.
inline QByteArray staircase(int columns) {
    QByteArray content = "BT /F1 2 Tf ";
    for (int c = 0; c < columns; ++c)
        for (int j = 0; j < 3; ++j)
            content += "1 0 0 1 " + QByteArray::number(10 + 4 * c) + ' ' + QByteArray::number(10 + 0.3 * (3 * c + j) + 5 * j) +
                       " Tm (a) Tj ";
    content += "ET";
    return sketch::raw_pdf({{content, 0, 20.0 + 4 * columns, 40 + 0.9 * columns}});
}

// `pages` pages of 50 lines of `words_per_line` words each, as a long price list's text.
inline QByteArray many_words(int pages, int words_per_line) {
    std::vector<sketch::RawPage> out;
    for (int p = 0; p < pages; ++p) {
        QByteArray content = "BT /F1 6 Tf 20 800 Td 8 TL ";
        for (int line = 0; line < 50; ++line) {
            QByteArray text;
            for (int w = 0; w < words_per_line; ++w) text += "w" + QByteArray::number((p + line + w) % 1000) + ' ';
            content += "(" + text + ") ' ";
        }
        out.push_back({content + "ET"});
    }
    return sketch::raw_pdf(out);
}

// A page in a CID font whose encoding is the first of `chain` CMaps, each using the next; the last
// uses the first (itself when `chain` is 1), so that loading the font never ends. With `loop` false
// the last uses none.
inline QByteArray cmap_chain(int chain, bool loop = true) {
    // 1 catalogue, 2 pages, 3 the font, 4 page, 5 its content, 6 the descendant font, 7.. the CMaps
    const QByteArray system = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /Loop /Encoding 7 0 R /DescendantFonts [6 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>",
        sketch::stream_object("BT /F1 12 Tf 72 720 Td <0001> Tj ET"),
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Loop " + system + " /DW 500 >>"};
    const QByteArray body = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Loop def "
                            "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 begincidrange <0000> <FFFF> 0 "
                            "endcidrange endcmap CMapName currentdict /CMap defineresource pop end end";
    for (int i = 0; i < chain; ++i) {
        const bool last = i + 1 == chain;
        const QByteArray next = last ? (loop ? QByteArray("7") : QByteArray()) : QByteArray::number(8 + i);
        objects.push_back(sketch::stream_object(body, "/Type /CMap /CMapName /Loop " + system +
                                                          (next.isEmpty() ? QByteArray() : " /UseCMap " + next + " 0 R")));
    }
    return sketch::pdf_of(objects);
}

}  // namespace crafted
