// Daily copies, encryption and re-keying on a database of about 200 MB (MALVEK_BENCH_MB to change).

#include "app/backup/backup.h"
#include "app/backup/security.h"
#include "tests/support/storage_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

using namespace malvek;

namespace {

// The fixture wraps the data key with this password, and the decryption and unwrapping runs open
// it with the same one, so they must all share it.
const QString PASSWORD = QStringLiteral("пароль владельца");

// One database, its open connection and one key pair, shared by every benchmark that calls fx().
// The rows go in under a single transaction, because a commit per row would make the filling far
// slower.
struct Fixture {
    QTemporaryDir dir;
    QString db_path;
    sqlite3* db = nullptr;
    qint64 size = 0;
    // First the raw data key, second the same key wrapped with PASSWORD.
    CryptoPair crypto;

    Fixture() {
        db_path = dir.filePath("data.db");
        sqlite3_open(db_path.toUtf8().constData(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);"
                     "CREATE TABLE orders (id INTEGER PRIMARY KEY, data TEXT);"
                     "BEGIN",
                     nullptr, nullptr, nullptr);
        // Unset, zero, negative or non-numeric values fall back to 200 MB. A setting of 50 gives
        // 52,428,800 bytes; the 1024LL factor makes the product 64-bit, so large settings do not
        // overflow an int.
        const qint64 want = qEnvironmentVariableIntValue("MALVEK_BENCH_MB") > 0
                                ? qEnvironmentVariableIntValue("MALVEK_BENCH_MB") * 1024LL * 1024
                                : 200LL * 1024 * 1024;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO orders (data) VALUES (?)", -1, &st, nullptr);
        // The fixed seed gives the same letters in every process, so runs can be compared.
        std::mt19937_64 rng(7);
        QByteArray row(1000, 'x');
        // The divisor is a little above the 1000 bytes of text in a row: 209,715,200 / 1060 makes
        // 197,844 rows by default.
        for (qint64 i = 0; i < want / 1060; ++i) {
            for (auto& c : row) c = char('a' + rng() % 26);
            // SQLITE_STATIC lets SQLite read the buffer without copying it, so the row may be
            // refilled only after the step below is done with it.
            sqlite3_bind_text(st, 1, row.constData(), int(row.size()), SQLITE_STATIC);
            sqlite3_step(st);
            // A statement that was stepped must be reset before the next round can bind to it
            // again.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Read after the commit, when all pages are in the file; every throughput figure is
        // computed from it.
        size = QFileInfo(db_path).size();
        const QByteArray key = random_bytes(32);
        crypto = {key, wrap_key(key, PASSWORD)};
    }
    // The destructor body runs before the members are destroyed, so the database is closed by the
    // time the temporary folder is removed.
    ~Fixture() { sqlite3_close(db); }
    QString at(const QString& name) const { return dir.filePath(name); }
};

// Built on the first call. The benchmarks take the reference before their timed loop, so the
// filling stays out of the figures.
Fixture& fx() {
    static Fixture f;
    return f;
}

void BM_Cp(benchmark::State& state) {
    Fixture& f = fx();
    for (auto _ : state) {
#ifdef _WIN32
        // From the second round on the target exists, and without overwrite_existing the copy
        // would throw.
        std::filesystem::copy_file(f.db_path.toStdWString(), f.at("cp.db").toStdWString(),
                                   std::filesystem::copy_options::overwrite_existing);
#else
        // Waits for the child process to end, so the time includes starting it.
        QProcess::execute("cp", {f.db_path, f.at("cp.db")});
#endif
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}

// The same with the flush to the device that every backup copy gets.
void BM_CpAndFlush(benchmark::State& state) {
    Fixture& f = fx();
    for (auto _ : state) {
        std::filesystem::copy_file(f.db_path.toStdU16String(), f.at("cp.db").toStdU16String(),
                                   std::filesystem::copy_options::overwrite_existing);
        flush_to_disk(f.at("cp.db"));
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_MakeBackupPlain(benchmark::State& state) {
    Fixture& f = fx();
    for (auto _ : state) benchmark::DoNotOptimize(make_backup(borrow(f.db), f.db_path));
    state.SetBytesProcessed(state.iterations() * f.size);
}

// Unlike the plain run, this one passes a second folder, "usb" inside the temporary folder, and
// the key pair.
void BM_MakeBackupEncrypted(benchmark::State& state) {
    Fixture& f = fx();
    for (auto _ : state) benchmark::DoNotOptimize(make_backup(borrow(f.db), f.db_path, f.at("usb"), std::nullopt, f.crypto));
    state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_EncryptFile(benchmark::State& state) {
    Fixture& f = fx();
    for (auto _ : state) encrypt_file(f.db_path, f.at("enc.mbak"), f.crypto.first, f.crypto.second);
    state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_CheckBackup(benchmark::State& state) {
    Fixture& f = fx();
    // Made once before the loop, so only the check is timed.
    const QString copy = copy_db(borrow(f.db), f.at("check/data-2026-01-01.db"));
    for (auto _ : state) benchmark::DoNotOptimize(check_backup(copy));
    state.SetBytesProcessed(state.iterations() * f.size);
}

// Includes one key derivation (about 0.15 s) and both passes: the tag check and the write.
void BM_DecryptFile(benchmark::State& state) {
    Fixture& f = fx();
    encrypt_file(f.db_path, f.at("dec.mbak"), f.crypto.first, f.crypto.second);
    for (auto _ : state) decrypt_file(f.at("dec.mbak"), PASSWORD, f.at("dec.db"));
    state.SetBytesProcessed(state.iterations() * f.size);
}

// The fixed cost inside every decryption: one key derivation of ITERATIONS rounds.
void BM_UnwrapKey(benchmark::State& state) {
    Fixture& f = fx();
    for (auto _ : state) benchmark::DoNotOptimize(unwrap_key(f.crypto.second, PASSWORD));
}

void BM_RewrapFolder30(benchmark::State& state) {
    Fixture& f = fx();
    const QString folder = f.at("rewrap");
    QDir().mkpath(folder);
    encrypt_file(f.db_path, folder + "/data-2026-01-01.mbak", f.crypto.first, f.crypto.second);
    // One encryption and 29 file copies make the thirty days; the day is padded to two digits, so
    // 2 gives data-2026-01-02.mbak.
    for (int d = 2; d <= 30; ++d) {
        QFile::copy(folder + "/data-2026-01-01.mbak", folder + QStringLiteral("/data-2026-01-%1.mbak").arg(d, 2, 10, QChar('0')));
    }
    // The raw key stays and only its wrapping changes, as when the owner picks a new password.
    const CryptoPair fresh{f.crypto.first, wrap_key(f.crypto.first, QStringLiteral("новый"))};
    for (auto _ : state) {
        if (rewrap_folder(folder, fresh) != 30) state.SkipWithError("not every copy was re-keyed");
    }
    state.SetBytesProcessed(state.iterations() * f.size * 30);
}

// The day's copy on a disk that takes a millisecond a page (a network share) while the program
// saves every 100 ms: save_wait_ms is the longest a save waited for the copy's lock.
void BM_SaveDuringSlowCopy(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("data.db");
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE orders (id INTEGER PRIMARY KEY, data TEXT);"
                 "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 4000) "
                 "INSERT INTO orders (data) SELECT hex(randomblob(400)) FROM k",
                 nullptr, nullptr, nullptr);
    // A save that meets the copy's lock retries for up to five seconds instead of failing at once,
    // and that waiting is what gets measured.
    sqlite3_busy_timeout(db, 5000);
    set_copy_step_hook([](int pages) { std::this_thread::sleep_for(std::chrono::milliseconds(pages)); });
    double longest = 0;
    for (auto _ : state) {
        // A second connection, apart from the one that saves, so that the two contend for the
        // file's locks.
        const FileConnection source(path, FileConnection::Access::ReadOnly);
        source.wait_when_busy(5000);
        // Set by the copying thread and polled by this one, hence atomic.
        std::atomic<bool> done = false;
        std::thread copy([&] {
            copy_db(source, dir.filePath("backup/data-2026-01-01.db"));
            done = true;
        });
        for (int i = 0; !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Checked again after the sleep, so no save is timed once the copy has ended. At most
            // five saves are made, for i from 0 to 4.
            if (done || i >= 5) break;  // then the copy runs to its end
            QElapsedTimer waited;
            waited.start();
            sqlite3_exec(db, "UPDATE orders SET data = hex(randomblob(400)) WHERE id = 1", nullptr, nullptr, nullptr);
            longest = std::max(longest, double(waited.elapsed()));
        }
        // The thread uses source, done and dir by reference, so it must end before they go out of
        // scope.
        copy.join();
    }
    // The hook is set outside this function's own objects, so it is cleared here to keep the later
    // benchmarks from being slowed.
    set_copy_step_hook(nullptr);
    sqlite3_close(db);
    state.counters["save_wait_ms"] = longest;
}

}  // namespace

// Benchmarks run in the order registered, and this one uses its own small database. Wall-clock
// time is used throughout, since CPU time would miss sleeps, disk waits and the child process of
// BM_Cp.
BENCHMARK(BM_SaveDuringSlowCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CpAndFlush)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MakeBackupPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MakeBackupEncrypted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EncryptFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CheckBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DecryptFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_UnwrapKey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RewrapFolder30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
