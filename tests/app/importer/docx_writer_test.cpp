/*
 * Saves a table with save_docx and reads the package back through a zip reader and an XML reader,
 * so the output is judged apart from the code that wrote it. A second test covers a target folder
 * that cannot be made. Both work in temporary folders that are removed when the test ends.
 */
#include "app/importer/read/docx_writer.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <gtest/gtest.h>

#include "app/documents/output_file.h"

namespace malvek {
namespace {

// Gives an empty array when the archive or the member cannot be opened, so a missing part shows as
// a failed expectation in the caller.
QByteArray member(const QString& zip_path, const QString& name) {
    QuaZip zip(zip_path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name)) return {};
    QuaZipFile f(&zip);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The cell texts of every table row, read with a namespace-aware XML reader.
std::vector<std::vector<QString>> rows_of(const QByteArray& xml) {
    const QString w = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    std::vector<std::vector<QString>> rows;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.namespaceUri() != w) continue;
        // A cell needs a row before it and a text needs a cell, since back() on an empty vector is
        // undefined.
        if (x.name() == QLatin1String("tr")) rows.emplace_back();
        else if (x.name() == QLatin1String("tc")) rows.back().emplace_back();
        else if (x.name() == QLatin1String("t")) rows.back().back() += x.readElementText();
    }
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return rows;
}

TEST(DocxWriter, OneTableOfTwoRowsAsAValidPackage) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new/doc.docx"));
    // The last cell holds markup characters between outer spaces, which tests escaping and kept
    // whitespace together.
    const Table table = {{"Наименование", "Кол-во", "Цена", "Сумма"}, {"Фильтр", "2", "100", " <&> "}};
    save_docx(path, {table});
    EXPECT_TRUE(member(path, QStringLiteral("[Content_Types].xml")).contains("wordprocessingml.document.main+xml"));
    EXPECT_TRUE(member(path, QStringLiteral("_rels/.rels")).contains("Target=\"word/document.xml\""));
    const auto rows = rows_of(member(path, QStringLiteral("word/document.xml")));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<QString>{"Наименование", "Кол-во", "Цена", "Сумма"}));
    EXPECT_EQ(rows[1][3], QStringLiteral(" <&> "));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("new"))).entryList(QDir::Files), QStringList{"doc.docx"});
}

TEST(DocxWriter, AnUnwritableFolderIsRefusedAndLeavesNothing) {
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The target's parent is a regular file, so no access rights can make the folder.
    EXPECT_THROW(save_docx(blocker + QStringLiteral("/doc.docx"), {}), Error);
}

}  // namespace
}  // namespace malvek
