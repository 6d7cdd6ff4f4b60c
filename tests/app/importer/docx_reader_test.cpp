#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/importer/read/docx_writer.h"
#include "app/importer/read/readers.h"
#include "app/importer/recognise/parse.h"
#include "app/importer/records.h"
#include "support/doc_json.h"
#include "support/zip_maker.h"

using namespace malvek;

namespace {

QByteArray p(const QByteArray& text) { return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>"; }

// A cell: its properties and its paragraphs.
QByteArray tc(const QByteArray& props, const QByteArray& paragraphs) {
    return "<w:tc>" + (props.isEmpty() ? QByteArray() : "<w:tcPr>" + props + "</w:tcPr>") + paragraphs + "</w:tc>";
}

QByteArray tr(const QByteArray& cells, const QByteArray& props = {}) {
    return "<w:tr>" + (props.isEmpty() ? QByteArray() : "<w:trPr>" + props + "</w:trPr>") + cells + "</w:tr>";
}

QByteArray tbl(const QByteArray& rows, int grid) {
    QByteArray cols;
    for (int i = 0; i < grid; ++i) cols += "<w:gridCol w:w=\"1000\"/>";
    return "<w:tbl><w:tblPr/><w:tblGrid>" + cols + "</w:tblGrid>" + rows + "</w:tbl>";
}

class DocxReader : public ::testing::Test {
protected:
    DocContent read(const QByteArray& body) {
        const QString path = dir.filePath(QStringLiteral("накладная.DOCX"));
        EXPECT_TRUE(write_zip(path, ooxml_parts::document(body)));
        return read_in_process(path);
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(DocxReader, ParagraphTextsAsTheyStand) {
    const DocContent doc = read(
        "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">  Счёт </w:t>"
        "</w:r><w:r><w:t>№</w:t><w:tab/><w:t>5</w:t></w:r><w:hyperlink r:id=\"x\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:r><w:t>от 1\u00a0марта</w:t>"
        "</w:r></w:hyperlink></w:p>"
        "<w:p/>"
        "<w:p><w:r><w:t>строка</w:t><w:br/><w:t>вторая</w:t><w:cr/><w:t>третья</w:t><w:br w:type=\"page\"/>"
        "<w:noBreakHyphen/><w:delText>удалено</w:delText></w:r></w:p>"
        "<w:sectPr/>");
    EXPECT_TRUE(doc.tables.empty());
    EXPECT_EQ(doc.text, QString::fromUtf8("  Счёт №\t5от 1\u00a0марта\n\nстрока\nвторая\nтретья-"));
}

TEST_F(DocxReader, CellsStandOnTheGridWhereTheyStart) {
    // a span leaves the columns it covers empty, as a sheet's merged cells do; a vertical merge gives
    // its first cell's text in every row it covers; free columns before a row's first cell are empty
    const QByteArray rows =
        tr(tc("<w:gridSpan w:val=\"3\"/>", p("Поставщик")) + tc({}, p("ООО Ромашка")) + tc({}, p("ИНН"))) +
        tr(tc("<w:vMerge w:val=\"restart\"/>", p("Фильтр")) + tc({}, p("  2 ")) + tc({}, p("шт")) + tc({}, p("250,00")) +
           tc({}, p("500,00"))) +
        tr(tc("<w:vMerge/>", p("не видно")) + tc({}, p("3")) + tc({}, p("л")) + tc({}, p("1\u00a0500")) +
           tc({}, "<w:p><w:r><w:t>итого</w:t></w:r></w:p><w:p><w:r><w:t>с НДС</w:t></w:r></w:p>")) +
        tr(tc("<w:gridSpan w:val=\"2\"/>", p("Всего")) + tc({}, p("")), "<w:gridBefore w:val=\"1\"/>") +
        tr(tc("<w:vMerge/>", p("под «Всего»")) + tc({}, p("x")), "<w:gridBefore w:val=\"2\"/>") +
        // two continuations under one wide cell give its text once
        tr(tc("<w:gridSpan w:val=\"2\"/><w:vMerge w:val=\"restart\"/>", p("Шина")) + tc({}, p("4"))) +
        tr(tc("<w:vMerge/>", "") + tc("<w:vMerge/>", "") + tc({}, p("5")));
    const DocContent doc = read(p("До таблицы") + tbl(rows, 5) + p("  После\u00a0таблицы"));
    EXPECT_EQ(tables_text(doc),
              "[[[\"Поставщик\", \"\", \"\", \"ООО Ромашка\", \"ИНН\"], "
              "[\"Фильтр\", \"2\", \"шт\", \"250,00\", \"500,00\"], "
              "[\"Фильтр\", \"3\", \"л\", \"1 500\", \"итого\\nс НДС\"], "
              "[\"\", \"Всего\", \"\", \"\"], "
              "[\"\", \"\", \"Всего\", \"x\"], "
              "[\"Шина\", \"\", \"4\"], "
              "[\"Шина\", \"\", \"5\"]]]");
    EXPECT_EQ(doc.text, QString::fromUtf8("До таблицы\n  После\u00a0таблицы\nПоставщик ООО Ромашка ИНН\n"
                                          "Фильтр 2 шт 250,00 500,00\nФильтр 3 л 1 500 итого\nс НДС\nВсего\nВсего x\n"
                                          "Шина 4\nШина 5"));
}

// Documents that expand far past what they hold: refused before they are read whole.
TEST_F(DocxReader, WhatADocumentExpandsToIsHeldToABudget) {
    const QByteArray row4 = tr(tc({}, p("Фильтр")) + tc({}, p("1")) + tc({}, p("10")) + tc({}, p("10")));
    QByteArray many_rows;
    many_rows.reserve(300000 * 40);
    for (int i = 0; i < 300000; ++i) many_rows += "<w:tr><w:tc/><w:tc/><w:tc/><w:tc/></w:tr>";
    QByteArray merged = tr(tc("<w:vMerge w:val=\"restart\"/>", p(QByteArray(100000, 'x'))) + tc({}, p("1")));
    for (int i = 0; i < 200; ++i) merged += tr(tc("<w:vMerge/>", "<w:p/>") + tc({}, p("1")));
    QByteArray long_paragraphs;
    for (int i = 0; i < 170; ++i) long_paragraphs += p(QByteArray(100000, 'y'));
    QByteArray empty_paragraphs;
    for (int i = 0; i < 1100000; ++i) empty_paragraphs += "<w:p/>";
    const std::pair<const char*, QByteArray> cases[] = {
        {"vertical merges copied into each row", tbl(merged, 2)},
        {"a table of 300,000 rows", tbl(row4 + many_rows, 4)},
        {"paragraphs of 17 million characters", long_paragraphs},
        {"a million paragraphs", empty_paragraphs},
        {"cells spanning a million columns", tbl(tr(tc("<w:gridSpan w:val=\"1048576\"/>", p("x"))).repeated(2), 1)},
        {"rows starting a million columns in", tbl(tr(tc({}, p("x")), "<w:gridBefore w:val=\"1048576\"/>").repeated(2), 1)},
    };
    for (const auto& [what, body] : cases) {
        const QString path = dir.filePath(QStringLiteral("crafted.docx"));
        std::vector<ZipPart> parts = ooxml_parts::document(body);
        for (ZipPart& part : parts) part.stored = true;  // past the archive's own inflation limits
        ASSERT_TRUE(write_zip(path, parts)) << what;
        try {
            read_document(path);
            ADD_FAILURE() << what << ": read";
        } catch (const ImportRefusal& e) {
            EXPECT_EQ(e.text(), unreadable_file_text()) << what;
        }
    }
    // the same shapes at a workable size read whole
    QByteArray fine = tr(tc("<w:vMerge w:val=\"restart\"/>", p(QByteArray(1000, 'x'))) + tc({}, p("1")));
    for (int i = 0; i < 200; ++i) fine += tr(tc("<w:vMerge/>", "<w:p/>") + tc({}, p("1")));
    EXPECT_EQ(read(tbl(fine, 2) + p(QByteArray(100000, 'y'))).tables.front().size(), 201u);
}

// Content controls, custom XML and smart tags, as Word templates put them around the supplier's name,
// the goods table, its rows, its cells, a cell's paragraphs and the whole body: read as Word shows
// them, their content in their place and their properties not.
TEST_F(DocxReader, ContentControlsAndCustomXmlAreReadThrough) {
    auto sdt = [](const QByteArray& content) {
        return "<w:sdt><w:sdtPr><w:alias w:val=\"Поле\"/><w:placeholder><w:docPart w:val=\"Подсказка\"/></w:placeholder>"
               "</w:sdtPr><w:sdtEndPr/><w:sdtContent>" + content + "</w:sdtContent></w:sdt>";
    };
    auto custom = [](const QByteArray& content) {
        return "<w:customXml w:element=\"goods\"><w:customXmlPr><w:attr w:name=\"id\" w:val=\"7\"/></w:customXmlPr>" +
               content + "</w:customXml>";
    };
    const QByteArray supplier =
        "<w:p><w:r><w:t xml:space=\"preserve\">Поставщик: </w:t></w:r>" +
        sdt("<w:r><w:t>ООО «Ромашка»</w:t></w:r>") +
        "<w:smartTag w:uri=\"urn:schemas-microsoft-com:office:smarttags\" w:element=\"address\"><w:smartTagPr/>"
        "<w:r><w:t xml:space=\"preserve\">, г. Тверь</w:t></w:r></w:smartTag></w:p>";
    const QByteArray rows =
        tr(tc({}, p("Наименование")) + sdt(tc({}, p("Кол-во")))) +
        sdt(tr(tc({}, sdt(p("Фильтр"))) + tc({}, custom(p("2"))))) +
        custom(sdt(tr(tc("<w:gridSpan w:val=\"2\"/>", p("Итого") + sdt(tbl(tr(tc({}, p("вложенная"))), 1))))));
    const DocContent doc = read(sdt(supplier + custom(tbl(rows, 2))) + p("Конец"));
    EXPECT_EQ(tables_text(doc),
              "[[[\"Наименование\", \"Кол-во\"], [\"Фильтр\", \"2\"], [\"Итого\", \"\"]], [[\"вложенная\"]]]");
    EXPECT_EQ(doc.text,
              QStringLiteral("Поставщик: ООО «Ромашка», г. Тверь\nКонец\nНаименование Кол-во\nФильтр 2\nИтого\nвложенная"));

    // wrappers nested far deeper than any template are walked, not descended into
    const QByteArray deep = QByteArray("<w:sdt><w:sdtContent>").repeated(20000) + p("глубоко") +
                            QByteArray("</w:sdtContent></w:sdt>").repeated(20000);
    const QString path = dir.filePath(QStringLiteral("глубоко.docx"));
    std::vector<ZipPart> parts = ooxml_parts::document(deep);
    for (ZipPart& part : parts) part.stored = true;
    ASSERT_TRUE(write_zip(path, parts));
    EXPECT_EQ(read_in_process(path).text, QStringLiteral("глубоко"));
}

// Where a cell stands on the grid, given twice and differently, would put its text in one column or
// another: the document is refused. Given twice alike, it reads.
TEST_F(DocxReader, ACellsPlaceGivenTwiceDifferentlyIsRefused) {
    const QString refusal = QStringLiteral(
        "Не удалось открыть файл: в таблице документа разметка ячейки задана дважды по-разному, и неясно, какая из "
        "них верна.");
    const QByteArray row = tc({}, p("a")) + tc({}, p("b")) + tc({}, p("c"));
    const QByteArray cases[] = {
        tr(tc("<w:gridSpan w:val=\"2\"/><w:gridSpan w:val=\"1\"/>", p("x")) + row),
        tr("<w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr><w:tcPr><w:gridSpan w:val=\"3\"/></w:tcPr>" + p("x") + "</w:tc>" + row),
        tr(tc("<w:vMerge w:val=\"restart\"/><w:vMerge/>", p("x")) + row),
        tr(tc({}, p("x")) + row, "<w:gridBefore w:val=\"1\"/><w:gridBefore w:val=\"2\"/>"),
    };
    for (const QByteArray& bad : cases) {
        try {
            read(tbl(tr(row) + bad, 6));
            ADD_FAILURE() << bad.toStdString();
        } catch (const ImportRefusal& e) {
            EXPECT_EQ(e.text(), refusal) << bad.toStdString();
            EXPECT_TRUE(refusal_detail(e).contains(QStringLiteral("given twice with different values")));
        }
    }
    const DocContent alike = read(tbl(tr(tc("<w:gridSpan w:val=\"2\"/><w:gridSpan w:val=\"2\"/>", p("x")) + row), 5));
    EXPECT_EQ(tables_text(alike), "[[[\"x\", \"\", \"a\", \"b\", \"c\"]]]");
}

// A table inside a cell is a table of its own, after the one holding it; its text stays out of
// the cell's.
TEST_F(DocxReader, NestedTablesAreTablesOfTheirOwn) {
    const QByteArray inner = tbl(tr(tc({}, p("вложенная"))), 1);
    const DocContent doc =
        read(tbl(tr(tc({}, p("внешняя") + inner) + tc({}, p("b"))), 2) + tbl(tr(tc({}, p("вторая"))), 1));
    EXPECT_EQ(tables_text(doc), "[[[\"внешняя\", \"b\"]], [[\"вложенная\"]], [[\"вторая\"]]]");
    EXPECT_EQ(doc.text, QStringLiteral("внешняя b\nвложенная\nвторая"));
    // nested deeper than any layout: the innermost are left out, the document still reads
    QByteArray deep = p("дно");
    for (int i = 0; i < 40; ++i) deep = tbl(tr(tc({}, deep)), 1);
    EXPECT_EQ(read(deep).tables.size(), 8u);
}

// The title the core properties state comes beside the content, wherever the package's relation
// puts them; a package without them, or with properties that do not read, reads as it is.
TEST_F(DocxReader, TheTitleTheCorePropertiesState) {
    const auto core = [](const QByteArray& title) {
        return QByteArray(ooxml_parts::XML) +
               "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>Иванов</dc:creator>" + title +
               "</cp:coreProperties>";
    };
    const QByteArray body = "<w:p><w:r><w:t>Текст</w:t></w:r></w:p>";
    const auto with = [&](const QString& member, const QByteArray& xml) {
        std::vector<ZipPart> parts = ooxml_parts::document(body);
        parts[0].data = ooxml_parts::rels({{"rId1", {"officeDocument", "word/document.xml"}}, {"rId2", {"core-properties", member}}});
        parts.push_back({member, xml});
        return parts;
    };
    std::vector<ZipPart> book = ooxml_parts::workbook({{"Лист1", ooxml_parts::worksheet("")}});
    book.push_back({"docProps/core.xml", core("<dc:title>Счёт № 4</dc:title>")});
    book[0].data = ooxml_parts::rels({{"rId1", {"officeDocument", "xl/workbook.xml"}}, {"rId2", {"core-properties", "docProps/core.xml"}}});
    struct Case {
        const char* name;
        std::vector<ZipPart> parts;
        QString title;
    };
    const Case cases[] = {
        {"a.docx", with("docProps/core.xml", core("<dc:title> Товарная накладная &#8470; 5 </dc:title>")), "Товарная накладная № 5"},
        {"b.docx", with("meta/props.xml", core("<dc:title>Заказ</dc:title>")), "Заказ"},
        {"c.docx", with("docProps/core.xml", core("<title>Заказ</title><dc:subject>Заказ</dc:subject>")), ""},
        {"d.docx", with("docProps/core.xml", core("<dc:title>" + QByteArray(MAX_STATED_TITLE + 1, 'a') + "</dc:title>")), ""},
        {"e.docx", with("docProps/core.xml", "<cp:coreProperties><dc:title>Заказ"), ""},
        {"f.docx", ooxml_parts::document(body), ""},
        {"g.xlsx", book, "Счёт № 4"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(write_zip(path, c.parts)) << c.name;
        const DocContent doc = read_in_process(path);
        EXPECT_EQ(doc.stated_title, c.title) << c.name;
        EXPECT_EQ(doc.text.isEmpty(), QString::fromLatin1(c.name).endsWith(".xlsx")) << c.name;
    }
}

TEST_F(DocxReader, DocumentWithoutItsMainPartIsWrapped) {
    const QString path = dir.filePath(QStringLiteral("пусто.docx"));
    ASSERT_TRUE(write_zip(path, {{"_rels/.rels", ooxml_parts::rels({})}, {"[Content_Types].xml", "<Types/>"}}));
    try {
        read_in_process(path);
        FAIL() << "read";
    } catch (const ImportRefusal& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Не удалось открыть файл: в архиве нет части «word/document.xml»."));
    }
}

TEST_F(DocxReader, TablesWrittenByTheProgramsOwnWriter) {
    const QString path = dir.filePath(QStringLiteral("таблицы.docx"));
    save_docx(path, {{{"Наименование", "Кол-во"}, {" Фильтр <&> ", ""}}, {{"второй"}}});
    const DocContent doc = read_in_process(path);
    EXPECT_EQ(tables_text(doc), "[[[\"Наименование\", \"Кол-во\"], [\"Фильтр <&>\", \"\"]], [[\"второй\"]]]");
    // the writer's empty paragraph after each table comes first, as every paragraph does
    EXPECT_EQ(doc.text, QStringLiteral("\n\nНаименование Кол-во\nФильтр <&>\nвторой"));
}

namespace {

QByteArray r(const QByteArray& inner) { return "<w:r>" + inner + "</w:r>"; }
QByteArray t(const QByteArray& text) { return r("<w:t xml:space=\"preserve\">" + text + "</w:t>"); }
QByteArray fld(const char* type) { return r(QByteArray("<w:fldChar w:fldCharType=\"") + type + "\"/>"); }
QByteArray instr(const QByteArray& text) { return r("<w:instrText xml:space=\"preserve\">" + text + "</w:instrText>"); }

const QByteArray MC = "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";

// A text box as Word writes it: a drawing for itself and a VML shape for older programs.
QByteArray word_text_box(const QByteArray& content) {
    return r("<mc:AlternateContent " + MC + "><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor "
             "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><a:graphic "
             "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData><wps:wsp "
             "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:txbx><w:txbxContent>" +
             content + "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>"
                       "</mc:Choice><mc:Fallback><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox>"
                       "<w:txbxContent>" + content + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>"
                       "</mc:AlternateContent>");
}

}  // namespace

// Fields give the results Word shows, never their instructions: complex ones over several runs,
// nested and running over paragraphs, and simple ones; a field with no result shows nothing.
TEST_F(DocxReader, FieldsGiveTheirResults) {
    const QByteArray merge = fld("begin") + instr(" MERGEFIELD \"Цена\" \\# \"# ##0,00\" ") + fld("separate") +
                             t("1 180,00") + fld("end");
    const QByteArray nested = fld("begin") + instr(" IF ") + fld("begin") + instr(" MERGEFIELD Кол ") + fld("separate") +
                              t("3") + fld("end") + instr(" > 0 \"есть\" \"нет\" ") + fld("separate") + t("есть") +
                              fld("end");
    const QByteArray simple = "<w:fldSimple w:instr=\" MERGEFIELD Артикул \"><w:r><w:t>W 712/95</w:t></w:r></w:fldSimple>";
    const QByteArray rows = tr(tc({}, "<w:p>" + merge + "</w:p>") + tc({}, "<w:p>" + simple + "</w:p>")) +
                            tr(tc({}, "<w:p>" + nested + "</w:p>") +
                               tc({}, "<w:p>" + fld("begin") + instr(" PAGE ") + fld("end") + t("после") + "</w:p>"));
    // a field whose result runs over paragraphs; one whose separator and end a deletion took away
    // hides no more than its own paragraph
    const QByteArray across = "<w:p>" + t("№ ") + fld("begin") + instr(" MERGEFIELD Номер ") + fld("separate") + t("1907") +
                              "</w:p><w:p>" + t("15 шт") + fld("end") + t(" от 16.12.2026") + "</w:p>" + "<w:p>" +
                              fld("begin") + instr(" PAGE ") + "<w:del w:id=\"1\" w:author=\"a\">" + fld("separate") +
                              "<w:r><w:delText>2</w:delText></w:r>" + fld("end") + "</w:del></w:p>" + p("Счёт");
    const DocContent doc = read(across + tbl(rows, 2));
    EXPECT_EQ(tables_text(doc), "[[[\"1 180,00\", \"W 712/95\"], [\"есть\", \"после\"]]]");
    EXPECT_EQ(doc.text, QStringLiteral("№ 1907\n15 шт от 16.12.2026\n\nСчёт\n1 180,00 W 712/95\nесть после"));
}

// Symbols as the characters their fonts draw, a soft hyphen as nothing, a no-break hyphen as a hyphen.
TEST_F(DocxReader, SymbolsAndHyphensAsWordShowsThem) {
    const QByteArray text = t("12") + r("<w:sym w:font=\"Symbol\" w:char=\"F0B4\"/>") + t("20 мм, ") +
                            r("<w:sym w:font=\"Symbol\" w:char=\"B1\"/><w:sym w:font=\"Symbol\" w:char=\"F061\"/>") +
                            r("<w:sym w:font=\"Times New Roman\" w:char=\"00D7\"/>") +
                            r("<w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/>") + t("Амор") + r("<w:softHyphen/>") +
                            t("тизатор 06A") + r("<w:noBreakHyphen/>") + t("115") +
                            r("<w:sym w:font=\"Symbol\" w:char=\"zz\"/><w:sym w:font=\"Symbol\" w:char=\"F060\"/>");
    EXPECT_EQ(read("<w:p>" + text + "</w:p>").text, QStringLiteral("12×20 мм, ±α×Амортизатор 06A-115"));
}

// Text boxes and shapes give their text once, where Word writes a drawing and its fallback alike;
// a shape only older programs read gives it too; a table in a text box is a table.
TEST_F(DocxReader, TextBoxesGiveTheirTextOnce) {
    const QByteArray box = word_text_box(p("Поставщик: ООО «Ромашка»") + tbl(tr(tc({}, p("Фильтр")) + tc({}, p("2"))), 2));
    const QByteArray vml_only = r("<w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox><w:txbxContent>" +
                                  p("Счёт № 5") + "</w:txbxContent></v:textbox></v:shape></w:pict>");
    // a choice without a text box (a picture) leaves the fallback's text to be read
    const QByteArray picture_choice = r("<mc:AlternateContent " + MC + "><mc:Choice Requires=\"wpg\"><w:drawing/>"
                                        "</mc:Choice><mc:Fallback><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\">"
                                        "<v:textbox><w:txbxContent>" + p("от 1 марта") +
                                        "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent>");
    const DocContent doc = read("<w:p>" + t("Шапка") + box + "</w:p><w:p>" + vml_only + picture_choice + "</w:p>" +
                                tbl(tr(tc({}, "<w:p>" + t("ячейка") + word_text_box(p("в ячейке")) + "</w:p>")), 1));
    EXPECT_EQ(tables_text(doc), "[[[\"Фильтр\", \"2\"]], [[\"ячейка\\nв ячейке\"]]]");
    EXPECT_EQ(doc.text, QStringLiteral("Шапка\nПоставщик: ООО «Ромашка»\n\nСчёт № 5\nот 1 марта\nФильтр 2\nячейка\nв ячейке"));
}

namespace {

// A paragraph setting tab stops at `stops` (in twentieths of a point), its texts between tabs.
QByteArray tabbed(const std::vector<int>& stops, const QList<QByteArray>& texts) {
    QByteArray tabs;
    for (int s : stops) tabs += "<w:tab w:val=\"" + QByteArray(s > 6000 ? "decimal" : "left") + "\" w:leader=\"dot\" w:pos=\"" +
                                QByteArray::number(s) + "\"/>";
    QByteArray runs;
    for (qsizetype i = 0; i < texts.size(); ++i) runs += (i ? r("<w:tab/>") : QByteArray()) + t(texts[i]);
    return "<w:p><w:pPr><w:tabs>" + tabs + "</w:tabs></w:pPr>" + runs + "</w:p>";
}

}  // namespace

// Paragraphs whose tab stops set the same columns are a table's rows, their texts between tabs its
// cells; a paragraph of other stops, of no tab, or alone is no row. The paragraphs stay the text.
TEST_F(DocxReader, ParagraphsOfOneSetOfTabStopsAreATable) {
    const std::vector<int> cols = {3000, 7000, 9000};
    const QByteArray body = tabbed({4000}, {"Поставщик:", "ИП Орлов"}) + p("Счёт № 12") +
                            tabbed(cols, {"Товар", "Кол-во", "Цена"}) + tabbed(cols, {"Фильтр", "2", "250,00"}) +
                            tabbed(cols, {"", "Итого:", "500,00"}) + "<w:p/>" + tabbed(cols, {"Подпись", "", ""}) +
                            tabbed({1000, 5000}, {"Свеча", "4"}) + tabbed({1000, 5000}, {"Щётка", "1"});
    const DocContent doc = read(body);
    EXPECT_EQ(tables_text(doc), "[[[\"Товар\", \"Кол-во\", \"Цена\"], [\"Фильтр\", \"2\", \"250,00\"], [\"\", \"Итого:\", \"500,00\"]], "
                                "[[\"Свеча\", \"4\"], [\"Щётка\", \"1\"]]]");
    EXPECT_EQ(doc.text, QStringLiteral("Поставщик:\tИП Орлов\nСчёт № 12\nТовар\tКол-во\tЦена\nФильтр\t2\t250,00\n\tИтого:\t500,00\n\n"
                                       "Подпись\t\t\nСвеча\t4\nЩётка\t1"));
}

// A Word table whose one column names the goods and their article together, a tab typed between
// the article and the name in each cell: each line takes its article and its name from it.
TEST_F(DocxReader, ACellOfArticleTabNameGivesBoth) {
    const auto cell = [](const QByteArray& text) { return tc({}, p(text)); };
    const auto tabbed_cell = [](const QByteArray& article, const QByteArray& name) {
        return tc({}, "<w:p>" + t(article) + r("<w:tab/>") + t(name) + "</w:p>");
    };
    const QByteArray rows = tr(cell("Наименование, артикул") + cell("Кол-во") + cell("Цена") + cell("Сумма")) +
                            tr(tabbed_cell("W 712/95", "Фильтр масляный") + cell("2") + cell("640,00") + cell("1 280,00")) +
                            tr(tabbed_cell("0 986 452 041", "Фильтр топливный") + cell("1") + cell("950,00") + cell("950,00"));
    const QString path = dir.filePath(QStringLiteral("счёт.docx"));
    ASSERT_TRUE(write_zip(path, ooxml_parts::document(p("Счёт № 8 от 05.03.2026") + p("Поставщик: ООО «Фильтры»") +
                                                      tbl(rows, 4) + p("Итого: 2 230,00"))));
    const ParsedDoc d = parse_document(path);
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0].name, QStringLiteral("Фильтр масляный"));
    EXPECT_EQ(d.lines[0].article, QStringLiteral("W 712/95"));
    EXPECT_EQ(d.lines[1].article, QStringLiteral("0 986 452 041"));
}
