#include "app/importer/readers.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <limits>

#include "app/base/json.h"
#include "app/importer/records.h"
#include "support/doc_json.h"
#include "support/zip_maker.h"

using namespace malvek;

namespace {

const QString UNSUPPORTED_TAIL = QStringLiteral(" не поддерживается. Подходят PDF, Excel (.xlsx, .xls) и Word (.docx).");
const QString OLD_WORD = QStringLiteral(
    "Старый формат Word (.doc) не поддерживается. Откройте файл в Word и сохраните как .docx или PDF.");


}  // namespace

TEST(CellText, EveryValueKind) {
    struct Case {
        CellValue v;
        const char* text;
    };
    const Case cases[] = {
        {std::monostate{}, ""},
        {QString(), ""},
        {250.0, "250"},
        {2.0, "2"},
        {-0.0, "0"},
        {-3.0, "-3"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.00001, "1e-05"},
        {0.0001, "0.0001"},
        {1e16, "10000000000000000"},
        {1.5e16, "15000000000000000"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {42LL, "42"},
        {-7LL, "-7"},
        {true, "True"},
        {false, "False"},
        {DateTimeValue{QDate(2024, 1, 15)}, "2024-01-15 00:00:00"},
        {DateTimeValue{QDate(2024, 1, 15), 9, 5, 3, 250}, "2024-01-15 09:05:03.000250"},
        {DateTimeValue{QDate(999, 2, 3), 23, 59, 59}, "0999-02-03 23:59:59"},
        {QDate(2024, 3, 8), "2024-03-08"},
        {TimeValue{7, 30, 0}, "07:30:00"},
        {TimeValue{7, 30, 0, 120000}, "07:30:00.120000"},
        {QString::fromUtf8(" 1\u00a0500,00 "), "1 500,00"},
        {QString::fromUtf8("1\u202f500"), "1\u202f500"},
        {QString::fromUtf8("\t\n a\nb \u2003\u001f"), "a\nb"},
        {QString::fromUtf8("\u00a0"), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(_cell(c.v), QString::fromUtf8(c.text)) << c.text;
    // a whole float past the integers of 64 bits still gives every digit it holds
    EXPECT_EQ(_cell(1e20), QStringLiteral("100000000000000000000"));
}

TEST(RowLine, JoinsCellsWithTextBySpaces) {
    EXPECT_EQ(row_line({"", "a", "", "b\nc", ""}), QStringLiteral("a b\nc"));
    EXPECT_EQ(row_line({"", ""}), QString());
    EXPECT_EQ(row_line({}), QString());
}

TEST(ReadDocument, RefusesBySuffixBeforeOpening) {
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"нет.doc", OLD_WORD},
        {"нет.DoC", OLD_WORD},
        {"/нет/такой/папки/a.DOC", OLD_WORD},
        {"нет.txt", "Формат .txt" + UNSUPPORTED_TAIL},
        {"прайс.csv", "Формат .csv" + UNSUPPORTED_TAIL},
        {"файл.ДОКУМЕНТ", "Формат .документ" + UNSUPPORTED_TAIL},
        {"README", "Формат без расширения" + UNSUPPORTED_TAIL},
        {"счёт.", "Формат без расширения" + UNSUPPORTED_TAIL},
        {".xlsx", "Формат без расширения" + UNSUPPORTED_TAIL},
        {"/tmp/a.xlsx/b", "Формат без расширения" + UNSUPPORTED_TAIL},
        {"a.docx.doc", OLD_WORD},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal_of(QString::fromUtf8(c.name)), c.text.toStdString()) << c.name;
}

TEST(ReadDocument, MissingOrDamagedFilesAreWrappedWithTheCause) {
    QTemporaryDir dir;
    const QString prefix = QStringLiteral("Не удалось открыть файл: ");
    for (const char* name : {"нет.pdf", "нет.xlsx", "нет.XLSM", "нет.docx", "нет.xls"}) {
        EXPECT_EQ(refusal_of(dir.filePath(QString::fromUtf8(name))), (prefix + "No such file or directory").toStdString())
            << name;
    }
    const QString junk = dir.filePath(QStringLiteral("счёт.XLSX"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a zip at all");
    f.close();
    try {
        read_document(junk);
        FAIL() << "read";
    } catch (const ImportError_& e) {
        EXPECT_TRUE(e.text().startsWith(prefix)) << e.text().toStdString();
        EXPECT_GT(e.text().size(), prefix.size());
        try {
            std::rethrow_if_nested(e);
            FAIL() << "no cause attached";
        } catch (const Error& cause) {
            EXPECT_EQ(prefix + cause.text(), e.text());
        }
    }
}

#ifdef MALVEK_READ_PROBE
TEST(ReadProbe, PrintsTheContentOrTheRefusalAsJson) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("письмо.docx"));
    ASSERT_TRUE(write_zip(path, ooxml_parts::document("<w:p><w:r><w:t>Счёт \"№ 1\"</w:t></w:r></w:p>"
                                                      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc>"
                                                      "<w:tc><w:p/></w:tc></w:tr></w:tbl>")));
    auto run = [](const QString& file) {
        QProcess p;
        p.start(QStringLiteral(MALVEK_READ_PROBE), {file});
        p.waitForFinished(30000);
        return std::pair{p.exitCode(), json_loads(QString::fromUtf8(p.readAllStandardOutput()))};
    };
    const auto [code, json] = run(path);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(json_dumps(json), QStringLiteral("{\"tables\": [[[\"a\", \"\"]]], \"text\": \"Счёт \\\"№ 1\\\"\\na\"}"));
    const auto [bad_code, bad] = run(dir.filePath(QStringLiteral("a.doc")));
    EXPECT_EQ(bad_code, 2);
    EXPECT_EQ(bad.value(QStringLiteral("error")).to_string(), OLD_WORD);
}
#endif
