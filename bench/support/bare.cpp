/*
 * Prepares SQL once and runs it as often as asked, resetting it after each run so the compiled
 * statement serves again. A failure in preparing or stepping prints SQLite's message with the SQL
 * and aborts the program.
 */
#include "support/bare.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace malvek::bench {

namespace {

[[noreturn]] void fail(sqlite3* db, const char* sql) {
    std::fprintf(stderr, "bare statement failed: %s\n  %s\n", sqlite3_errmsg(db), sql);
    std::abort();
}

}  // namespace

BareStatement::BareStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) fail(db, sql);
}

BareStatement::~BareStatement() { sqlite3_finalize(st_); }

long long BareStatement::drain() {
    long long n = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st_)) == SQLITE_ROW) {
        const int cols = sqlite3_column_count(st_);
        for (int i = 0; i < cols; ++i) benchmark::DoNotOptimize(sqlite3_column_text(st_, i));
        ++n;
    }
    if (rc != SQLITE_DONE) fail(sqlite3_db_handle(st_), sqlite3_sql(st_));
    sqlite3_reset(st_);
    return n;
}

void BareStatement::run() {
    const int rc = sqlite3_step(st_);
    // A row counts as success too, since statements such as INSERT with RETURNING yield one; the
    // reset then ends the statement without reading the rest.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) fail(sqlite3_db_handle(st_), sqlite3_sql(st_));
    sqlite3_reset(st_);
}

void bare_exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
}

}  // namespace malvek::bench
