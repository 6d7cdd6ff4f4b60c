#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exception>

#include "app/importer/readers.h"
#include "app/importer/records.h"
#include "support/doc_json.h"

using namespace malvek;

namespace {

const QString FIXTURE = QStringLiteral(MALVEK_FIXTURES_DIR "/importer/readers.xls");
const std::string REFUSAL = "Файл .xls не читается (возможно, это не Excel). Попросите у поставщика .xlsx или PDF.";
const std::string PREFIX = "Не удалось открыть файл: ";

class XlsReader : public ::testing::Test {
protected:
    QByteArray fixture() {
        QFile f(FIXTURE);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QString save(const QByteArray& bytes, const QString& name = QStringLiteral("книга.xls")) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    struct Size {
        int sheet;
        quint32 rows;
        quint16 cols;
    };
    // The fixture with the declared sizes (DIMENSION records) of some sheets changed.
    QString with_sizes(const std::vector<Size>& sizes) {
        QByteArray b = fixture();
        const QByteArray record("\x00\x02\x0e\x00", 4);
        for (const Size& s : sizes) {
            qsizetype at = -1;
            for (int i = 0; i <= s.sheet; ++i) at = b.indexOf(record, at + 1);
            EXPECT_GE(at, 0);
            for (int k = 0; k < 4; ++k) b[at + 8 + k] = char((s.rows >> (8 * k)) & 0xff);
            b[at + 14] = char(s.cols & 0xff);
            b[at + 15] = char(s.cols >> 8);
        }
        return save(b, QStringLiteral("size.xls"));
    }
    QTemporaryDir dir;
};

const std::string FIXTURE_TABLES =
    "[[[\"Наименование\", \"Кол-во\", \"Цена\"], [\"Фильтр масляный\", \"2\", \"250\"], [\"Свеча\", \"4.5\", \"12.5\"], "
    "[\"\", \"\", \"\"], [\"45306\", \"1\", \"\"], [\"45306.75\", \"0.5\", \"1 500,00\"], [\"Итого\", \"\", \"\"]], "
    "[[\"\", \"\"], [\"\", \"скрыто\"]], []]";

}  // namespace

TEST_F(XlsReader, SheetsCellsAndDatesAsSerialNumbers) {
    const DocContent doc = read_document(save(fixture(), QStringLiteral("накладная.XLS")));
    EXPECT_EQ(tables_text(doc), FIXTURE_TABLES);
    EXPECT_EQ(doc.text, QStringLiteral("Наименование Кол-во Цена\nФильтр масляный 2 250\nСвеча 4.5 12.5\n\n45306 1\n"
                                       "45306.75 0.5 1 500,00\nИтого\n\nскрыто"));
}

TEST_F(XlsReader, DeclaredSizeFarBeyondTheCellsEndsAtTheLastCellPresent) {
    // sizes FreeXL would set room aside for are mended in its copy to the cells' own extent
    for (const auto& sizes : {std::vector<Size>{{0, 6000, 100}, {1, 900, 9}}, std::vector<Size>{{0, 70000, 3}},
                              std::vector<Size>{{0, 65536, 256}, {1, 65536, 256}, {2, 65536, 256}},
                              std::vector<Size>{{0, 1000000, 256}}, std::vector<Size>{{1, 0xFFFFFFFF, 0xFFFF}}})
        EXPECT_EQ(tables_text(read_document(with_sizes(sizes))), FIXTURE_TABLES) << sizes[0].rows;
}

TEST_F(XlsReader, CellsSpreadThinOverAHugeAreaAreRefused) {
    EXPECT_EQ(refusal_of(QStringLiteral(MALVEK_FIXTURES_DIR "/importer/sparse.xls")),
              PREFIX + "лист «Углы» занимает огромную область при немногих заполненных ячейках");
}

TEST_F(XlsReader, FilesThatAreNoLegacyWorkbookAreRefusedWithTheCause) {
    const QByteArray xlsx_head("PK\x03\x04\x14\x00\x06\x00", 8);
    for (const QByteArray& bytes : {QByteArray(), QByteArray("Наименование;Цена\n"), xlsx_head + QByteArray(4000, 'x'),
                                    fixture().left(3000)}) {
        try {
            read_document(save(bytes));
            FAIL() << "read";
        } catch (const ImportError_& e) {
            EXPECT_EQ(e.text().toStdString(), REFUSAL);
            try {
                std::rethrow_if_nested(e);
                FAIL() << "no cause";
            } catch (const Error& cause) {
                EXPECT_TRUE(cause.text().contains(QStringLiteral("FreeXL"))) << cause.text().toStdString();
            }
        }
    }
    EXPECT_EQ(refusal_of(dir.filePath(QStringLiteral("нет.xls"))), PREFIX + "No such file or directory");
}
