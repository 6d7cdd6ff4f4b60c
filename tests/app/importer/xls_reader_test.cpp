#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exception>
#include <functional>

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

void put32(QByteArray& b, qsizetype at, quint32 v) {
    for (int k = 0; k < 4; ++k) b[at + k] = char((v >> (8 * k)) & 0xff);
}

void put_name(QByteArray& b, qsizetype at, const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        b[at + 2 * i] = char(name[i].unicode() & 0xff);
        b[at + 2 * i + 1] = char(name[i].unicode() >> 8);
    }
    b[at + 0x40] = char((name.size() + 1) * 2);
}

// A compound file holding `stream` as its Workbook stream, small enough to live in the mini stream:
// sector 0 the allocation table, 1 the directory, 2 the mini table, then the mini stream itself.
QByteArray mini_compound(const QByteArray& stream) {
    constexpr quint32 END = 0xFFFFFFFE, FREE = 0xFFFFFFFF;
    QByteArray mini = stream + QByteArray((64 - stream.size() % 64) % 64, '\0');
    const int container = int((mini.size() + 511) / 512);
    QByteArray f(512 * (4 + container), '\0');
    f.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    f[0x18] = 0x3E; f[0x1A] = 3; f[0x1C] = char(0xFE); f[0x1D] = char(0xFF); f[0x1E] = 9; f[0x20] = 6;
    put32(f, 0x2C, 1);
    put32(f, 0x30, 1);
    put32(f, 0x38, 4096);
    put32(f, 0x3C, 2);
    put32(f, 0x40, 1);
    put32(f, 0x44, END);
    for (int i = 0; i < 109; ++i) put32(f, 0x4C + 4 * i, i == 0 ? 0 : FREE);
    for (int i = 0; i < 128; ++i) {
        const quint32 next = i == 0 ? 0xFFFFFFFD : i < 3 ? END : i < 3 + container - 1 ? quint32(i + 1) : i == 2 + container ? END : FREE;
        put32(f, 512 + 4 * i, next);
    }
    const qsizetype dir = 1024;
    for (int e = 0; e < 4; ++e)
        for (int k : {0x44, 0x48, 0x4C}) put32(f, dir + 128 * e + k, FREE);
    put_name(f, dir, QStringLiteral("Root Entry"));
    f[dir + 0x42] = 5;
    put32(f, dir + 0x4C, 1);
    put32(f, dir + 0x74, 3);
    put32(f, dir + 0x78, quint32(mini.size()));
    put_name(f, dir + 128, QStringLiteral("Workbook"));
    f[dir + 128 + 0x42] = 2;
    put32(f, dir + 128 + 0x74, 0);
    put32(f, dir + 128 + 0x78, quint32(stream.size()));
    const int sectors = int(mini.size() / 64);
    for (int i = 0; i < 128; ++i) put32(f, 1536 + 4 * i, i < sectors - 1 ? quint32(i + 1) : i == sectors - 1 ? END : FREE);
    f.replace(2048, mini.size(), mini);
    return f;
}

// The offset of the n-th record of a kind in the fixture, whose workbook stream lies whole from the
// first sector on.
qsizetype record_at(const QByteArray& b, quint16 id, int nth = 0) {
    for (qsizetype pos = 512; pos + 4 <= b.size();) {
        const quint16 rid = quint16(quint8(b[pos]) | quint8(b[pos + 1]) << 8);
        const quint16 len = quint16(quint8(b[pos + 2]) | quint8(b[pos + 3]) << 8);
        if (rid == id && nth-- == 0) return pos;
        pos += 4 + len;
    }
    return -1;
}

void put16(QByteArray& b, qsizetype at, quint16 v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}

const std::string FIXTURE_TABLES =
    "[[[\"Наименование\", \"Кол-во\", \"Цена\"], [\"Фильтр масляный\", \"2\", \"250\"], [\"Свеча\", \"4.5\", \"12.5\"], "
    "[\"\", \"\", \"\"], [\"45306\", \"1\", \"\"], [\"45306.75\", \"0.5\", \"1 500,00\"], [\"Итого\", \"\", \"\"]], "
    "[[\"\", \"\"], [\"\", \"скрыто\"]], []]";

}  // namespace

TEST_F(XlsReader, SheetsCellsAndDatesAsSerialNumbers) {
    const DocContent doc = read_in_process(save(fixture(), QStringLiteral("накладная.XLS")));
    EXPECT_EQ(tables_text(doc), FIXTURE_TABLES);
    EXPECT_EQ(doc.text, QStringLiteral("Наименование Кол-во Цена\nФильтр масляный 2 250\nСвеча 4.5 12.5\n\n45306 1\n"
                                       "45306.75 0.5 1 500,00\nИтого\n\nскрыто"));
}

TEST_F(XlsReader, DeclaredSizeFarBeyondTheCellsEndsAtTheLastCellPresent) {
    // sizes FreeXL would set room aside for are mended in its copy to the cells' own extent
    for (const auto& sizes : {std::vector<Size>{{0, 6000, 100}, {1, 900, 9}}, std::vector<Size>{{0, 70000, 3}},
                              std::vector<Size>{{0, 65536, 256}, {1, 65536, 256}, {2, 65536, 256}},
                              std::vector<Size>{{0, 1000000, 256}}, std::vector<Size>{{1, 0xFFFFFFFF, 0xFFFF}}})
        EXPECT_EQ(tables_text(read_in_process(with_sizes(sizes))), FIXTURE_TABLES) << sizes[0].rows;
}

TEST_F(XlsReader, AWorkbookStreamInTheMiniStreamIsScannedAlike) {
    // xlwt pads the stream to 4,096 bytes from sector 0 on; its records end well before that
    const QByteArray stream = fixture().mid(512, 2679);
    QByteArray small = mini_compound(stream);
    EXPECT_EQ(tables_text(read_in_process(save(small, QStringLiteral("mini.xls")))), FIXTURE_TABLES);
    const QByteArray record("\x00\x02\x0e\x00", 4);
    const qsizetype at = small.indexOf(record);
    ASSERT_GT(at, 2048);
    put32(small, at + 8, 0xFFFFFFFF);
    EXPECT_EQ(tables_text(read_in_process(save(small, QStringLiteral("mini.xls")))), FIXTURE_TABLES);
}

TEST_F(XlsReader, TextsThatRunPastTheirRecordAreRefusedBeforeFreeXlReadsThem) {
    const QByteArray b = fixture();
    const qsizetype format = record_at(b, 0x041E), sheet = record_at(b, 0x0085), cell = record_at(b, 0x00FD);
    const qsizetype last_eof = record_at(b, 0x000A, 3);
    ASSERT_TRUE(format > 0 && sheet > 0 && cell > 0 && last_eof > 0);
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> craft;
        bool refused;
    };
    const Case cases[] = {
        // FreeXL would copy 131,070 bytes out of a record of 12
        {"a number format of 0xFFFF two-byte characters", [&](QByteArray& x) { put16(x, format + 6, 0xFFFF); x[format + 8] = 1; }, true},
        {"a number format one character past its record", [&](QByteArray& x) { put16(x, format + 6, 8); }, true},
        {"a sheet name of 255 characters", [&](QByteArray& x) { x[sheet + 10] = char(0xFF); }, true},
        {"a cell text of 0xFFFF two-byte characters", [&](QByteArray& x) {
             put16(x, cell, 0x0204);
             put16(x, cell + 10, 0xFFFF);
             x[cell + 12] = 1;
         }, true},
        {"a record that runs past the stream", [&](QByteArray& x) { put16(x, cell + 2, 0x8000); }, true},
        {"a cut-off record in the padding after the last EOF", [&](QByteArray& x) { put16(x, last_eof + 4, 1); put16(x, last_eof + 6, 0x2100); }, false},
    };
    for (const Case& c : cases) {
        QByteArray x = b;
        c.craft(x);
        EXPECT_EQ(c.refused ? refusal_of(save(x)) : tables_text(read_in_process(save(x))),
                  c.refused ? unreadable_file_text().toStdString() : FIXTURE_TABLES)
            << c.what;
    }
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
            read_in_process(save(bytes));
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
    EXPECT_EQ(refusal_of(dir.filePath(QStringLiteral("нет.xls"))),
              PREFIX + "такого файла нет — возможно, его переместили или удалили.");
}
