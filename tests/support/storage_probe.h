#pragma once

// The tests' raw look at a store's file through the store's own connection: crafting rows the
// program never writes, and reading what it wrote, on the test's thread. The program itself
// never reaches the connection: only the store's named operations do.

#include "app/store/file_connection.h"
#include "app/store/storage_base.h"

#include <sqlite3.h>

#include <string_view>

namespace malvek {

struct StorageProbe {
    static sqlite3* db(const StorageBase& s) { return s.db; }
    static FileConnection borrow(sqlite3* db) { return FileConnection::borrowing(db); }
    static Statement prepare(const StorageBase& s, std::string_view sql) { return s.prepare(sql); }
    template <class... A>
    static void exec(const StorageBase& s, std::string_view sql, const A&... args) {
        s.exec(sql, args...);
    }
    static void exec_script(const StorageBase& s, const char* sql) { s.exec_script(sql); }
    static void commit(const StorageBase& s) { s.commit(); }
    static void rollback(const StorageBase& s) { s.rollback(); }
    static bool in_transaction(const StorageBase& s) { return s.in_transaction(); }
    static long long last_insert_id(const StorageBase& s) { return s.last_insert_id(); }
    static long long changes(const StorageBase& s) { return s.changes(); }
};

// raw(store).exec(...): the probe on one store.
class RawStore {
public:
    explicit RawStore(const StorageBase& s) : s_(s) {}
    sqlite3* db() const { return StorageProbe::db(s_); }
    // The store's connection as the copies take one of their own.
    FileConnection file() const { return StorageProbe::borrow(db()); }
    Statement prepare(std::string_view sql) const { return StorageProbe::prepare(s_, sql); }
    template <class... A>
    void exec(std::string_view sql, const A&... args) const {
        StorageProbe::exec(s_, sql, args...);
    }
    void exec_script(const char* sql) const { StorageProbe::exec_script(s_, sql); }
    void commit() const { StorageProbe::commit(s_); }
    void rollback() const { StorageProbe::rollback(s_); }
    bool in_transaction() const { return StorageProbe::in_transaction(s_); }
    long long last_insert_id() const { return StorageProbe::last_insert_id(s_); }
    long long changes() const { return StorageProbe::changes(s_); }

private:
    const StorageBase& s_;
};

inline RawStore raw(const StorageBase& s) { return RawStore(s); }

// A connection the test opened itself, handed to the copies as one of theirs; the test closes it.
inline FileConnection borrow(sqlite3* db) { return StorageProbe::borrow(db); }

}  // namespace malvek
