#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exception>
#include <functional>

#include "app/importer/read/readers.h"
#include "app/importer/records.h"
#include "support/compound_file.h"
#include "support/doc_json.h"

using namespace malvek;

namespace {

const QString FIXTURE = QStringLiteral(MALVEK_FIXTURES_DIR "/importer/readers.xls");
const std::string REFUSAL = "Файл .xls не читается (возможно, это не Excel). Попросите у поставщика .xlsx или PDF.";
const std::string PREFIX = "Не удалось открыть файл: ";
const std::string DAMAGED = PREFIX + "книга Excel повреждена — её внутреннее устройство нарушено.";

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

using compound::mini_compound;
using compound::put32;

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

quint16 get16(const QByteArray& b, qsizetype at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }

QByteArray record(quint16 id, const QByteArray& data) {
    QByteArray r(4, '\0');
    put16(r, 0, id);
    put16(r, 2, quint16(data.size()));
    return r + data;
}

QByteArray utf16_bytes(const QString& s) {
    QByteArray out;
    for (const QChar c : s) out += char(c.unicode() & 0xff), out += char(c.unicode() >> 8);
    return out;
}

// The fixture with `bytes` put into its workbook stream before the record at file offset `at`: as
// many bytes of the padding after the last EOF go, and the sheet list's offsets move with them.
QByteArray with_inserted(QByteArray b, qsizetype at, const QByteArray& bytes) {
    const qsizetype stream_end = 512 + 4096;
    b.insert(at, bytes);
    b.remove(stream_end, bytes.size());
    for (qsizetype i = 0, sheet = 0; (sheet = record_at(b, 0x0085, int(i))) > 0; ++i) {
        const quint32 offset = quint32(get16(b, sheet + 4)) | quint32(get16(b, sheet + 6)) << 16;
        if (offset + 512 >= quint32(at)) put32(b, sheet + 4, offset + quint32(bytes.size()));
    }
    return b;
}

// The hidden second sheet is left out; the formula, never computed, is empty.
const std::string FIXTURE_TABLES =
    "[[[\"Наименование\", \"Кол-во\", \"Цена\"], [\"Фильтр масляный\", \"2\", \"250\"], [\"Свеча\", \"4.5\", \"12.5\"], "
    "[\"\", \"\", \"\"], [\"15.01.2024\", \"1\", \"\"], [\"15.01.2024 18:00\", \"12:00\", \"1 500,00\"], "
    "[\"Итого\", \"\", \"\"]], []]";

}  // namespace

TEST_F(XlsReader, SheetsCellsAndDatesAsTheirFormatsShowThem) {
    const DocContent doc = read_in_process(save(fixture(), QStringLiteral("накладная.XLS")));
    EXPECT_EQ(tables_text(doc), FIXTURE_TABLES);
    EXPECT_EQ(doc.text, QStringLiteral("Наименование Кол-во Цена\nФильтр масляный 2 250\nСвеча 4.5 12.5\n\n15.01.2024 1\n"
                                       "15.01.2024 18:00 12:00 1 500,00\nИтого"));
    EXPECT_EQ(doc.hidden_rows, 1);
}

// Numbers a program computed in doubles read as the workbook shows them, under a format or none.
TEST_F(XlsReader, ComputedNumbersGiveTheDecimalTheWorkbookShows) {
    const DocContent doc = read_in_process(QStringLiteral(MALVEK_FIXTURES_DIR "/importer/noise.xls"));
    EXPECT_EQ(tables_text(doc), "[[[\"Наименование\", \"Кол-во\", \"Цена\", \"Сумма\"], "
                                "[\"Колодки тормозные\", \"3\", \"1850\", \"5550,00\"], "
                                "[\"Масло трансмиссионное\", \"4.6\", \"312\", \"1435,20\"]]]");
}

// Rows a collapsed outline holds are the document's, shown at a click; a row hidden by hand is not.
TEST_F(XlsReader, RowsACollapsedOutlineHoldsAreRead) {
    const DocContent doc = read_in_process(QStringLiteral(MALVEK_FIXTURES_DIR "/importer/outline.xls"));
    EXPECT_EQ(tables_text(doc), "[[[\"Наименование\", \"Кол-во\", \"Цена\"], [\"Фильтры\", \"\", \"\"], "
                                "[\"Фильтр масляный\", \"2\", \"250\"], [\"Фильтр воздушный\", \"1\", \"480\"], "
                                "[\"Итого\", \"\", \"980\"]]]");
    EXPECT_EQ(doc.hidden_rows, 1);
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
        EXPECT_EQ(c.refused ? refusal_of(save(x)) : tables_text(read_in_process(save(x))), c.refused ? DAMAGED : FIXTURE_TABLES)
            << c.what;
    }
}

TEST_F(XlsReader, CellsSpreadThinOverAHugeAreaAreRefused) {
    EXPECT_EQ(refusal_of(QStringLiteral(MALVEK_FIXTURES_DIR "/importer/sparse.xls")),
              PREFIX + "лист «Углы» занимает огромную область при немногих заполненных ячейках.");
}

TEST_F(XlsReader, FilesThatAreNoLegacyWorkbookAreRefusedWithTheCause) {
    const QByteArray xlsx_head("PK\x03\x04\x14\x00\x06\x00", 8);
    for (const QByteArray& bytes : {QByteArray(), QByteArray("Наименование;Цена\n"), xlsx_head + QByteArray(4000, 'x'),
                                    fixture().left(3000)}) {
        try {
            read_in_process(save(bytes));
            FAIL() << "read";
        } catch (const ImportRefusal& e) {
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

TEST_F(XlsReader, FormulasGiveTheirLastResultsAsCellsOfThatValueWouldBe) {
    const QByteArray b = fixture();
    const qsizetype formula = record_at(b, 0x0006);  // row 5, column C: B2*C2, never computed
    const qsizetype date = record_at(b, 0x027E);  // row 5, column A: a number under a date format
    ASSERT_GT(formula, 0);
    ASSERT_EQ(get16(b, date + 4), 4);
    const auto result = [](quint64 bits) {
        QByteArray r(8, '\0');
        for (int k = 0; k < 8; ++k) r[k] = char((bits >> (8 * k)) & 0xff);
        return r;
    };
    const auto special = [&](int kind, int value) { return result(0xFFFF000000000000ULL | quint64(value) << 16 | quint64(kind)); };
    const auto text_record = [](const QString& text, int cut) {
        // the characters past `cut` follow in a CONTINUE record, which begins with their width
        QByteArray head(3, '\0');
        put16(head, 0, quint16(text.size()));
        head[2] = 1;
        return record(0x0207, head + utf16_bytes(text.left(cut))) + record(0x003C, QByteArray(1, '\0') + text.mid(cut).toLatin1());
    };
    struct Case {
        const char* what;
        QByteArray result;
        QByteArray after{};
        bool date_format = false;
        const char* text = "";
    };
    const Case cases[] = {
        {"a whole number", result(0x407F400000000000ULL), {}, false, "500"},
        {"a fraction", result(0x4029000000000000ULL), {}, false, "12.5"},
        {"a number under a date format", result(0x40E61F4000000000ULL), {}, true, "15.01.2024"},
        {"a flag", special(1, 1), {}, false, "1"},
        {"an error, as FreeXL gives an error cell", special(2, 7), {}, false, ""},
        {"an empty text", special(3, 0), {}, false, ""},
        {"a text in the record after it", special(0, 0), text_record(QStringLiteral("итого"), 5), false, "итого"},
        {"a text continued", special(0, 0), text_record(QStringLiteral("СуммаSUM"), 5), false, "СуммаSUM"},
        {"a text that never came", special(0, 0), {}, false, ""},
    };
    for (const Case& c : cases) {
        QByteArray x = b;
        x.replace(formula + 10, 8, c.result);
        if (c.date_format) put16(x, formula + 8, get16(x, date + 8));
        if (!c.after.isEmpty()) x = with_inserted(x, formula + 4 + get16(x, formula + 2), c.after);
        const DocContent doc = read_in_process(save(x));
        ASSERT_GE(doc.tables.at(0).size(), 5u) << c.what;
        EXPECT_EQ(doc.tables[0][4][2], QString::fromUtf8(c.text)) << c.what;
    }
}

TEST_F(XlsReader, HiddenRowsAreLeftOutAndCounted) {
    QByteArray b = fixture();
    for (int i = 0;; ++i) {
        const qsizetype row = record_at(b, 0x0208, i);
        if (row < 0) break;
        const quint16 number = get16(b, row + 4);
        if (number == 2) put16(b, row + 16, get16(b, row + 16) | 0x0020);  // «Свеча»
    }
    const DocContent doc = read_in_process(save(b));
    EXPECT_EQ(tables_text(doc),
              "[[[\"Наименование\", \"Кол-во\", \"Цена\"], [\"Фильтр масляный\", \"2\", \"250\"], [\"\", \"\", \"\"], "
              "[\"15.01.2024\", \"1\", \"\"], [\"15.01.2024 18:00\", \"12:00\", \"1 500,00\"], [\"Итого\", \"\", \"\"]], []]");
    EXPECT_EQ(doc.hidden_rows, 2);  // «Свеча» and the hidden sheet's one row of text
}

TEST_F(XlsReader, ACellGivenTwiceOrAPasswordIsRefused) {
    QByteArray twice = fixture();
    const qsizetype text = record_at(twice, 0x00FD, 4);  // row 3, column A: «Свеча»
    ASSERT_EQ(get16(twice, text + 4), 2);
    put16(twice, text + 4, 1);  // now row 2, column A, where «Фильтр масляный» stands
    EXPECT_EQ(refusal_of(save(twice)),
              PREFIX + "в файле повторяются ячейки (ячейка A2 листа «Товары» записана дважды) — файл повреждён.");

    const QByteArray b = fixture();
    const qsizetype after_bof = 512 + 4 + get16(b, 512 + 2);
    const QByteArray locked = with_inserted(b, after_bof, record(0x002F, QByteArray(6, '\1')));
    EXPECT_EQ(refusal_of(save(locked)), PREFIX + "файл защищён паролем — снимите пароль и сохраните заново.");
}

// FreeXL follows the compound file's sector chains without looking back, and copies each directory
// entry's name by the length the entry gives: these are refused before it opens the file.
TEST_F(XlsReader, LoopingSectorChainsAndOverlongNamesAreRefusedBeforeFreeXlOpensTheFile) {
    const QByteArray b = fixture();  // sectors 0..7 the workbook stream, 8 the allocation table, 9 the directory
    struct Case {
        const char* what;
        std::function<QByteArray()> craft;
        const char* detail;
    };
    const Case cases[] = {
        {"a DIFAT sector that names itself next, FreeXL's allocation without end",
         [&] {
             QByteArray x = b + QByteArray(512, '\0');
             for (int k = 0; k < 127; ++k) put32(x, 5632 + 4 * k, 8);
             put32(x, 5632 + 508, 10);
             put32(x, 0x2C, 200);
             put32(x, 0x44, 10);
             put32(x, 0x48, 0x7FFFFFFF);
             return x;
         }, "the DIFAT's sector chain loops"},
        {"the allocation table's sector named again in every slot, a table far larger than the file",
         [&] {
             QByteArray x = b;
             for (int i = 1; i < 109; ++i) put32(x, 0x4C + 4 * i, 8);
             return x;
         }, "the allocation table names its sector 8 twice"},
        {"a directory whose sector is its own next", [&] { QByteArray x = b; put32(x, 512 * 9 + 4 * 9, 9); return x; },
         "the directory's sector chain loops"},
        {"a workbook stream turning back", [&] { QByteArray x = b; put32(x, 512 * 9 + 4 * 7, 3); return x; },
         "the workbook stream's sector chain loops"},
        {"a mini stream turning back",
         [&] {
             QByteArray x = mini_compound(b.mid(512, 2679));
             put32(x, 1536 + 4 * 5, 2);
             return x;
         }, "the workbook stream's sector chain loops"},
        {"the root entry's name 65,535 bytes long, read past its field by iconv",
         [&] { QByteArray x = b; put16(x, 512 * 10 + 0x40, 0xFFFF); return x; },
         "a directory entry's name is 65535 bytes long, its field 64"},
    };
    for (const Case& c : cases) {
        const QString path = save(c.craft());
        try {
            read_in_process(path);
            ADD_FAILURE() << c.what;
        } catch (const ImportRefusal& e) {
            EXPECT_EQ(e.text().toStdString(), DAMAGED) << c.what;
            std::string innermost;
            std::function<void(const std::exception&)> walk = [&](const std::exception& x) {
                try {
                    std::rethrow_if_nested(x);
                } catch (const Error& cause) {
                    innermost = cause.text().toStdString();
                    walk(cause);
                }
            };
            walk(e);
            EXPECT_EQ(innermost, c.detail) << c.what;
        }
    }
}

namespace {

// A BIFF8 workbook of one sheet as a web generator writes it: its own texts in LABEL records (which
// FreeXL does not read in a BIFF8 workbook), beside a number, a flag, a text of the shared ones
// continued in the record after them, and a cell that names the shared text `shared_index`.
QByteArray generated_biff8(quint32 shared_index = 0) {
    const auto bof = [](quint16 kind) {
        QByteArray d(16, '\0');
        put16(d, 0, 0x0600);
        put16(d, 2, kind);
        return record(0x0809, d);
    };
    const auto at = [](quint16 row, quint16 col) {
        QByteArray d(6, '\0');
        put16(d, 0, row);
        put16(d, 2, col);
        return d;
    };
    const auto text = [](const QString& s) {
        QByteArray d(3, '\0');
        put16(d, 0, quint16(s.size()));
        d[2] = 1;
        return d + utf16_bytes(s);
    };
    const auto number = [&](quint16 row, quint16 col, quint64 bits) {
        QByteArray d = at(row, col);
        for (int k = 0; k < 8; ++k) d += char((bits >> (8 * k)) & 0xff);
        return record(0x0203, d);
    };
    QByteArray sheet = bof(0x0010);
    QByteArray dimension(14, '\0');
    put32(dimension, 4, 3);
    put16(dimension, 10, 3);
    sheet += record(0x0200, dimension);
    sheet += record(0x0204, at(0, 0) + text(QStringLiteral("Наименование")));
    sheet += record(0x0204, at(0, 1) + text(QStringLiteral("Кол-во")));
    sheet += record(0x0204, at(0, 2) + text(QStringLiteral("Цена")));
    QByteArray sst_cell = at(1, 0);
    for (int k = 0; k < 4; ++k) sst_cell += char((shared_index >> (8 * k)) & 0xff);
    sheet += record(0x00FD, sst_cell);
    sheet += number(1, 1, 0x4000000000000000ULL);  // 2
    sheet += number(1, 2, 0x4069000000000000ULL);  // 200
    sheet += record(0x0204, at(2, 0) + text(QStringLiteral("Проверено")));
    sheet += record(0x0205, at(2, 1) + QByteArray("\x01\x00", 2));
    sheet += record(0x000A, {});
    // the shared text «Фильтр масляный», its characters going on in a CONTINUE record
    const QString shared = QStringLiteral("Фильтр масляный");
    QByteArray sst(8, '\0');
    put32(sst, 0, 1);
    put32(sst, 4, 1);
    sst += text(shared).left(3) + utf16_bytes(shared.left(6));
    const QByteArray rest = QByteArray(1, '\1') + utf16_bytes(shared.mid(6));
    const QString name = QStringLiteral("Накладная");
    QByteArray listed(8, '\0');
    listed[6] = char(name.size());
    listed[7] = 1;
    listed += utf16_bytes(name);
    QByteArray globals = bof(0x0005) + record(0x00FC, sst) + record(0x003C, rest);
    put32(listed, 0, quint32(globals.size() + 4 + listed.size() + 4));
    globals += record(0x0085, listed) + record(0x000A, {});
    return mini_compound(globals + sheet);
}

}  // namespace

namespace {

// A BIFF8 workbook of one sheet whose column A names the shared `texts` in turn, its shared-texts
// table broken into records of `piece` bytes at most, a text's characters going on in the next
// record after a byte saying they take two bytes each.
QByteArray shared_biff8(const std::vector<QString>& texts, int piece) {
    const auto bof = [](quint16 kind) {
        QByteArray d(16, '\0');
        put16(d, 0, 0x0600);
        put16(d, 2, kind);
        return record(0x0809, d);
    };
    QByteArray sst_head(8, '\0');
    put32(sst_head, 0, quint32(texts.size()));
    put32(sst_head, 4, quint32(texts.size()));
    std::vector<QByteArray> records{sst_head};
    for (const QString& t : texts) {
        QByteArray head(3, '\0');
        put16(head, 0, quint16(t.size()));
        head[2] = 1;
        if (records.back().size() + 3 + 2 > piece) records.emplace_back();
        records.back() += head;
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (records.back().size() + 2 > piece) records.emplace_back(1, '\1');
            records.back() += utf16_bytes(t.mid(i, 1));
        }
    }
    QByteArray sst;
    for (size_t i = 0; i < records.size(); ++i) sst += record(i == 0 ? 0x00FC : 0x003C, records[i]);
    const QString name = QStringLiteral("Лист1");
    QByteArray listed(8, '\0');
    listed[6] = char(name.size());
    listed[7] = 1;
    listed += utf16_bytes(name);
    QByteArray globals = bof(0x0005) + sst;
    put32(listed, 0, quint32(globals.size() + 4 + listed.size() + 4));
    globals += record(0x0085, listed) + record(0x000A, {});
    QByteArray sheet = bof(0x0010);
    QByteArray dimension(14, '\0');
    put32(dimension, 4, quint32(texts.size()));
    put16(dimension, 10, 1);
    sheet += record(0x0200, dimension);
    for (size_t i = 0; i < texts.size(); ++i) {
        QByteArray cell(10, '\0');
        put16(cell, 0, quint16(i));
        put32(cell, 6, quint32(i));
        sheet += record(0x00FD, cell);
    }
    sheet += record(0x000A, {});
    QByteArray stream = globals + sheet;
    if (stream.size() < 4096) stream += QByteArray(4096 - stream.size(), '\0');
    return compound::regular_compound(stream);
}

}  // namespace

// Shared texts FreeXL would read past its buffer — broken into tiny records, or one too long for
// any cell — are read by the workbook's own records and never given to it.
TEST_F(XlsReader, SharedTextsFreeXlWouldReadPastAreReadFromTheWorkbooksRecords) {
    const std::vector<QString> goods = {QStringLiteral("Наименование"), QStringLiteral("Фильтр масляный"),
                                        QStringLiteral("Свеча зажигания")};
    std::vector<QString> long_names, many;
    for (int k = 0; k < 3; ++k) long_names.push_back(QString(10000, QChar(char16_t(u'а' + k))));
    for (int k = 0; k < 30; ++k) many.push_back(QString(50 + 37 * k, QChar(char16_t(u'а' + k))));
    struct Case {
        const char* what;
        std::vector<QString> texts;
        int piece;
    };
    const Case cases[] = {
        {"records as Excel writes them", goods, 8224},
        {"records of a few bytes each", goods, 9},
        {"many texts over records of a few dozen bytes", many, 30},
        {"texts each running over three records", long_names, 8224},
        {"a text longer than any cell holds", {goods[0], QString(32900, QChar(u'ы'))}, 8224},
    };
    for (const Case& c : cases) {
        const DocContent doc = read_in_process(save(shared_biff8(c.texts, c.piece)));
        ASSERT_EQ(doc.tables.size(), 1u) << c.what;
        ASSERT_EQ(doc.tables[0].size(), c.texts.size()) << c.what;
        for (size_t k = 0; k < c.texts.size(); ++k) EXPECT_EQ(doc.tables[0][k], Row{c.texts[k]}) << c.what << ", text " << k;
    }
}

// A workbook Excel opens that FreeXL will not read gives its cells as the workbook stores them.
TEST_F(XlsReader, AWorkbookFreeXlRefusesIsReadFromItsOwnRecords) {
    const DocContent doc = read_in_process(save(generated_biff8()));
    EXPECT_EQ(tables_text(doc), "[[[\"Наименование\", \"Кол-во\", \"Цена\"], [\"Фильтр масляный\", \"2\", \"200\"], "
                                "[\"Проверено\", \"1\", \"\"]]]");
    EXPECT_EQ(doc.table_info.at(0).sheet_name, QStringLiteral("Накладная"));
    EXPECT_EQ(doc.text, QStringLiteral("Наименование Кол-во Цена\nФильтр масляный 2 200\nПроверено 1"));
    // a text it names that the workbook does not hold is named
    EXPECT_EQ(refusal_of(save(generated_biff8(7))),
              PREFIX + "текст ячейки A2 листа «Накладная» не найден в книге Excel — файл повреждён.");
}
