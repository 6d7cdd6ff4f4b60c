#pragma once

// The bare SQL beside a measured operation: sqlite3 calls only, no records and no JSON.

#include <sqlite3.h>

namespace malvek::bench {

class BareStatement {
public:
    BareStatement(sqlite3* db, const char* sql);
    ~BareStatement();
    BareStatement(const BareStatement&) = delete;
    BareStatement& operator=(const BareStatement&) = delete;

    sqlite3_stmt* get() const { return st_; }
    // Steps to the end touching every column's text, then resets; the rows.
    long long drain();
    // Steps once (for writes), then resets.
    void run();

private:
    sqlite3_stmt* st_ = nullptr;
};

// Runs sql on db, aborting the program when it fails: a bare figure must not hide an error.
void bare_exec(sqlite3* db, const char* sql);

}  // namespace malvek::bench
