#include <gtest/gtest.h>

#include "app/store/storage.h"
#include "support/old_database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace malvek;

namespace {

// Runs the child on path and kills it `delay` after it said it starts opening (or lets it finish
// when delay is none). Returns how long it ran from then.
std::chrono::microseconds run_child(const QString& path, std::optional<std::chrono::microseconds> delay) {
    QProcess child;
    child.start(QStringLiteral(STORE_OPEN_CHILD), {path});
    EXPECT_TRUE(child.waitForStarted());
    while (!child.canReadLine() && child.waitForReadyRead(5000)) {
    }
    QElapsedTimer t;
    t.start();
    if (delay) {
        std::this_thread::sleep_for(*delay);
        child.kill();
    }
    child.waitForFinished(10000);
    return std::chrono::microseconds(t.nsecsElapsed() / 1000);
}

// The columns every upgraded file must end with.
void expect_complete(const QString& path, int orders, const std::string& what) {
    try {
        Storage s(path);
        const std::vector<QString> cols = s.table_columns(QStringLiteral("orders"));
        for (const char* c : {"status", "closed", "client_id", "car_id"})
            EXPECT_NE(std::find(cols.begin(), cols.end(), QLatin1String(c)), cols.end()) << c << ' ' << what;
        EXPECT_EQ(s.table_columns(QStringLiteral("movements")).back(), "batch") << what;
        EXPECT_EQ(s.count_orders(QStringLiteral("open")), orders) << what;
    } catch (const Error& e) {
        ADD_FAILURE() << what << ": " << e.text().toStdString();
    }
}

}  // namespace

// A kill at any moment of a first opening, of an older file or of a new one, leaves a file that
// the next opening opens and completes.
TEST(StoreKill, EveryMomentOfAFirstOpeningLeavesAnOpenableFile) {
    QTemporaryDir tmp;
    for (const bool old : {true, false}) {
        const QString sample = tmp.filePath(old ? "old.db" : "new.db");
        if (old) {
            ASSERT_TRUE(test_support::make_old_database(sample));
        }
        // How long a whole opening takes here, to spread the kills over it.
        const QString prefix = old ? QStringLiteral("old-") : QStringLiteral("new-");
        const QString timing = tmp.filePath(prefix + QStringLiteral("timing.db"));
        if (old) QFile::copy(sample, timing);
        const auto whole = run_child(timing, std::nullopt);
        expect_complete(timing, old ? 2 : 0, "after a whole opening");
        // A kill at every 5% of a whole opening, from before its first write to after its last.
        const int kills = 20;
        for (int i = 0; i <= kills; ++i) {
            const QString file = tmp.filePath(prefix + QStringLiteral("kill%1.db").arg(i));
            if (old) {
                ASSERT_TRUE(QFile::copy(sample, file));
            }
            run_child(file, whole * i / kills);
            const std::string what = (old ? "old file killed at " : "new file killed at ") +
                                     std::to_string((whole * i / kills).count()) + " us";
            if (!old && !QFile::exists(file)) continue;  // killed before it was made
            expect_complete(file, old ? 2 : 0, what);
        }
    }
}
