#include "app/importer/read/readers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include "app/base/json.h"
#include "app/base/worker.h"
#include "app/importer/read/reader_child.h"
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
        // a computed number's binary noise is not shown, as no office program shows it
        {0.1 + 0.2, "0.3"},
        {3.9999999999999996, "4"},
        {2870.4999999999995, "2870.5"},
        {4.6000000000000005, "4.6"},
        {-0.9999999999999999, "-1"},
        {0.1234567890123456, "0.123456789012346"},
        {1.0000000000001, "1.0000000000001"},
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

// What the user reads is a Russian sentence that says what is wrong with the path; the system's own
// words come attached, for errors.log, through the child as here.
TEST(ReadDocument, MissingOrOddPathsAreSaidInRussianWithTheSystemsWordsAttached) {
    QTemporaryDir dir;
    const QString prefix = QStringLiteral("Не удалось открыть файл: ");
    const QString junk = dir.filePath(QStringLiteral("счёт.XLSX"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a zip at all");
    f.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("папка.pdf")));
    struct Case {
        QString name;
        QString text;
        QString detail;  // how the attached detail starts
    };
    std::vector<Case> cases;
    for (const char* name : {"нет.pdf", "нет.xlsx", "нет.XLSM", "нет.docx", "нет.xls"})
        cases.push_back({QString::fromUtf8(name), prefix + "такого файла нет — возможно, его переместили или удалили.",
                         QStringLiteral("No such file or directory: ")});
    cases.push_back({QStringLiteral("папка.pdf"), prefix + "это папка, а не файл.", QStringLiteral("not a regular file: ")});
#if defined(Q_OS_UNIX)
    // a device, and a FIFO that no one writes to, which a reader opening it would wait on for ever
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("нули.xlsx"))));
    ASSERT_EQ(QProcess::execute(QStringLiteral("mkfifo"), {dir.filePath(QStringLiteral("канал.pdf"))}), 0);
    for (const char* name : {"нули.xlsx", "канал.pdf"})
        cases.push_back({QString::fromUtf8(name), prefix + "это не файл документа, а устройство или канал.",
                         QStringLiteral("not a regular file: ")});
#endif
    for (const auto read : {&read_in_process, static_cast<DocContent (*)(const QString&)>(&read_document)}) {
        for (const Case& c : cases) {
            try {
                read(dir.filePath(c.name));
                ADD_FAILURE() << "read " << c.name.toStdString();
            } catch (const ImportRefusal& e) {
                EXPECT_EQ(e.text().toStdString(), c.text.toStdString());
                EXPECT_TRUE(refusal_detail(e).startsWith(c.detail)) << refusal_detail(e).toStdString();
                EXPECT_TRUE(refusal_detail(e).endsWith(c.name)) << refusal_detail(e).toStdString();
            }
        }
        try {
            read(junk);
            ADD_FAILURE() << "read";
        } catch (const ImportRefusal& e) {
            EXPECT_TRUE(e.text().startsWith(prefix)) << e.text().toStdString();
            EXPECT_GT(e.text().size(), prefix.size());
            try {
                std::rethrow_if_nested(e);
                ADD_FAILURE() << "no cause attached";
            } catch (const Error& cause) {
                EXPECT_EQ(prefix + cause.text(), e.text());
            }
        }
    }
}

TEST(ReadDocument, TheProgramsReadingModeGivesWhatTheReadersGiveHere) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Счёт «1».docx"));
    ASSERT_TRUE(write_zip(path, ooxml_parts::document("<w:p><w:r><w:t xml:space=\"preserve\"> Счёт\u00a0№ 1</w:t></w:r></w:p>"
                                                      "<w:p/><w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p>"
                                                      "<w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc>"
                                                      "</w:tr><w:tr/></w:tbl>")));
    const DocContent here = read_in_process(path);
    const DocContent there = read_document(path);
    EXPECT_EQ(json_dumps(content_json(there)), json_dumps(content_json(here)));
    EXPECT_EQ(there.text, QString::fromUtf8(" Счёт\u00a0№ 1\n\na\nb\n"));
}

TEST(ReadDocument, WithNoReaderNamedTheOneBesideThisProgramReads) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("счёт.docx"));
    ASSERT_TRUE(write_zip(path, ooxml_parts::document("<w:p><w:r><w:t>Счёт № 2</w:t></w:r></w:p>")));
    set_reader_program(QString());
    const DocContent read = ReadingChild().read(path);
    set_reader_program(QStringLiteral(MALVEK_READER));
    EXPECT_EQ(read.text, QStringLiteral("Счёт № 2"));
}

TEST(ReadDocument, RefusesBySuffixBeforeAnyChildIsStarted) {
    set_reader_program(QStringLiteral("/нет/такой/программы"));
    EXPECT_EQ(refusal_of(QStringLiteral("нет.doc")), OLD_WORD.toStdString());
    try {
        read_document(QStringLiteral("прайс.csv"));
        ADD_FAILURE() << "read";
    } catch (const ImportRefusal& e) {
        EXPECT_EQ(e.text(), "Формат .csv" + UNSUPPORTED_TAIL);
    }
    // a readable kind needs the child: one that cannot start is said so, the program goes on
    try {
        read_document(QStringLiteral("накладная.pdf"));
        ADD_FAILURE() << "read";
    } catch (const ImportRefusal& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Не удалось открыть файл: программа не смогла начать его чтение."));
        EXPECT_TRUE(refusal_detail(e).startsWith(QStringLiteral("the reading child did not start: ")));
    }
    set_reader_program(QStringLiteral(MALVEK_READER));
}

// Memory a crafted workbook would take: one long shared string of letters in no order, so that it
// packs no tighter than text does, in every cell of a sheet: more than the child may have. The
// sanitizer's build sets no such limit.
#if !defined(__SANITIZE_ADDRESS__)
TEST(ReadDocument, AFileThatTakesMoreMemoryThanTheChildMayIsTheRefusal) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("строки.xlsx"));
    QByteArray letters(300000, 'a');
    quint32 seed = 7;
    for (char& c : letters) seed = seed * 1103515245 + 12345, c = char('a' + (seed >> 16) % 26);
    QByteArray rows;
    for (int r = 1; r <= 3000; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\" t=\"s\"><v>0</v></c></row>";
    ASSERT_TRUE(write_zip(path, ooxml_parts::workbook({{QStringLiteral("Лист1"), ooxml_parts::worksheet(rows)}},
                                                      "<si><t>" + letters + "</t></si>")));
    try {
        read_document(path);
        ADD_FAILURE() << "read";
    } catch (const ImportRefusal& e) {
        EXPECT_EQ(e.text().toStdString(), unreadable_file_text().toStdString());
    }
}
#endif

// ---- the side that waits for the child, against a stand-in child that fails on purpose

class WaitingForTheChild : public ::testing::Test {
protected:
    WaitingForTheChild() { set_reader_program(QStringLiteral(MALVEK_READER_STUB)); }
    ~WaitingForTheChild() override { set_reader_program(QStringLiteral(MALVEK_READER)); }
    // The stand-in reads only the name.
    QString file(const char* how) { return dir.filePath(QString::fromLatin1(how) + QStringLiteral(".xlsx")); }
    // The refusal text, or "<read>" for a content: of a blocking read, or of one started and
    // waited for from the event loop.
    std::string outcome(const char* how, int deadline_ms = READ_DEADLINE_MS) {
        try {
            read_in_child(file(how), deadline_ms);
            return "<read>";
        } catch (const ImportRefusal& e) {
            return e.text().toStdString();
        }
    }
    std::string started_outcome(const char* how, int deadline_ms = READ_DEADLINE_MS) {
        ReadingChild child;
        try {
            const QFuture<DocContent> reading = child.start(file(how), deadline_ms);
            wait_answering(reading);
            take_result(reading);
            return "<read>";
        } catch (const ImportRefusal& e) {
            return e.text().toStdString();
        }
    }

    QTemporaryDir dir;
};

TEST_F(WaitingForTheChild, AChildThatFailsGivesTheRefusalAndTheNextReadGoesOn) {
    const std::string refusal = unreadable_file_text().toStdString();
    std::vector<const char*> failing = {"abort", "spin", "short", "long", "garbage", "exit"};
#if !defined(__SANITIZE_ADDRESS__)
    failing.push_back("greedy");
#endif
    for (const char* how : failing) {
        EXPECT_EQ(outcome(how), refusal) << how;
        EXPECT_EQ(started_outcome(how), refusal) << how << ", started";
        const DocContent next = read_in_child(file("fine"));
        EXPECT_EQ(tables_text(next), "[[[\"Наименование\", \"\"]]]");
        EXPECT_EQ(next.text, QStringLiteral("Счёт"));
    }
    EXPECT_EQ(started_outcome("fine"), "<read>");
}

TEST_F(WaitingForTheChild, AChildPastItsDeadlineIsStopped) {
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(outcome("hang", 300), slow_file_text().toStdString());
    EXPECT_EQ(started_outcome("hang", 300), slow_file_text().toStdString());
    EXPECT_LT(clock.elapsed(), 10000);
}

// A reading started returns at once and ends only from the event loop; stopped, its child is
// ended at once and the reading ends cancelled.
TEST_F(WaitingForTheChild, AStartedReadingEndsFromTheEventLoopOrIsStopped) {
    ReadingChild fine;
    const QFuture<DocContent> read = fine.start(file("fine"));
    QThread::msleep(300);  // the child has answered, and nothing has taken its answer yet
    EXPECT_FALSE(read.isFinished());
    wait_answering(read);
    EXPECT_EQ(take_result(read).text, QStringLiteral("Счёт"));

    QElapsedTimer clock;
    clock.start();
    ReadingChild hanging;
    const QFuture<DocContent> never = hanging.start(file("hang"));
    hanging.stop();
    EXPECT_TRUE(never.isFinished());
    EXPECT_TRUE(never.isCanceled());
    EXPECT_LT(clock.elapsed(), 10000);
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

TEST_F(WaitingForTheChild, AChildStartedAheadWaitsForItsFileAndItsDeadlineCountsFromThen) {
    ReadingChild ahead;
    QThread::msleep(1500);  // the user chooses the file
    EXPECT_EQ(ahead.read(file("fine"), 1000).text, QStringLiteral("Счёт"));
}

// A child started anew (the one started ahead had been ended, or never ran) was once waited for on
// the window's thread, for up to the whole deadline: it is given its file from the event loop once
// it runs, and one that cannot start at all ends the reading with the refusal, not start() itself.
TEST_F(WaitingForTheChild, AChildStartedAnewIsWaitedForFromTheEventLoop) {
    ReadingChild child;
    child.stop();  // ended, as ОТМЕНА or a limit ends one
    const QFuture<DocContent> again = child.start(file("fine"));
    EXPECT_FALSE(again.isFinished());
    wait_answering(again);
    EXPECT_EQ(take_result(again).text, QStringLiteral("Счёт"));

    set_reader_program(dir.filePath(QStringLiteral("нет-такой-программы")));
    ReadingChild missing;
    std::optional<QFuture<DocContent>> never;
    EXPECT_NO_THROW(never = missing.start(file("fine")));
    if (!never) return;
    try {
        wait_answering(*never);
        take_result(*never);
        ADD_FAILURE() << "read";
    } catch (const ImportRefusal& e) {
        EXPECT_EQ(e.text(), open_failed_text(QStringLiteral("программа не смогла начать его чтение.")));
    }
}
