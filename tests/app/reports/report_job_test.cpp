#include "app/reports/report_job.h"

#include "app/base/money.h"
#include "app/documents/output_file.h"
#include "support/xlsx_probe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace malvek;

namespace {

ReportRow row(std::initializer_list<ReportCell> cells) { return ReportRow(cells); }

std::vector<ReportRow> works(int n) {
    std::vector<ReportRow> out;
    for (int i = 0; i < n; ++i)
        out.push_back(row({QStringLiteral("Работа %1").arg(i), (long long)i, as_decimal("1.25") * Decimal(i)}));
    return out;
}

// A book of two sheets, the second's rows made one at a time as the writer asks for them.
ReportBook book(int rows) {
    ReportBook b{"Выработка", "Период: 01.01.2025 — 31.01.2025. ", {"Мастер", "Сумма"},
                 held_rows({row({QStringLiteral("Иван"), as_decimal("100.50")})}), row({QStringLiteral("Итого"), as_decimal("100.50")}),
                 {1}, {}};
    ReportSheet sheet{"Работы", {"Работа", "Наряд", "Сумма, ₽"}, {}, {2}};
    sheet.source = held_rows(works(rows));
    b.sheets.push_back(std::move(sheet));
    return b;
}

// Where the writing thread waits before each row past the ones let through (for ten seconds at most).
struct Gate {
    std::atomic<int> let_through{0};
    std::atomic<int> waited{0};
    void wait() {
        const int row = ++waited;
        for (int i = 0; row > let_through && i < 10000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void open() { let_through = 1 << 30; }
};

// A job and the end of it, as the window's thread sees them.
struct Writing {
    QObject context;
    bool ended = false;
    std::unique_ptr<WorkbookJob> job;
    Writing(const QString& path, ReportBook b, std::function<void()> before_row = {}) {
        job = std::make_unique<WorkbookJob>(path, std::move(b), &context, [this] { ended = true; }, std::move(before_row));
    }
    bool wait() { return QTest::qWaitFor([this] { return ended; }, 30000); }
};

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(WorkbookJob, WritesWhatTheWindowsThreadWritesCountingItsRows) {
    QTemporaryDir dir;
    const QString here = dir.filePath("Отчёты/here.xlsx"), there = dir.filePath("Отчёты/there.xlsx");
    save_book(here, book(2500));
    auto gate = std::make_shared<Gate>();
    Writing run(there, book(2500), [gate] { gate->wait(); });
    // Held before its first row: nothing written yet, the window's thread free.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->waited == 1; }, 5000));
    EXPECT_TRUE(run.job->running());
    EXPECT_EQ(run.job->done(), 0u);
    EXPECT_EQ(run.job->total(), 2501u);
    EXPECT_FALSE(QFile::exists(there));
    gate->open();
    ASSERT_TRUE(run.wait());
    EXPECT_FALSE(run.job->running());
    EXPECT_EQ(run.job->done(), 2501u);
    EXPECT_EQ(gate->waited, 2501);
    EXPECT_EQ(run.job->result(), there);
    // Every part of the file alike: cells, looks, widths, panes, both sheets.
    const XlsxProbe a(here), b(there);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.entries, b.entries);
    EXPECT_EQ(XlsxProbe(there, 2).cell("A2504").value, "Работа 2499");
}

TEST(WorkbookJob, CancelledLeavesNoFileAndTheEarlierOneWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.xlsx");
    save_book(path, book(3));
    const QByteArray before = bytes(path);
    auto gate = std::make_shared<Gate>();
    Writing run(path, book(500), [gate] { gate->wait(); });
    gate->let_through = 10;
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->waited == 11; }, 5000));
    run.job->cancel();
    gate->open();
    ASSERT_TRUE(run.wait());
    EXPECT_THROW(run.job->result(), WritingCancelled);
    EXPECT_EQ(run.job->done(), 10u);
    EXPECT_EQ(bytes(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"r.xlsx"});  // no temporary file left
}

TEST(WorkbookJob, TheWritersRefusalComesBackWithTheResult) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("Отчёты"));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Writing run(dir.filePath("Отчёты/r.xlsx"), book(3));
    ASSERT_TRUE(run.wait());
    EXPECT_THROW(run.job->result(), FolderError);
}
