#pragma once

// A database of the program with many orders, and the damage a failing disk leaves: a few bytes
// of one index page overwritten, while the file still opens and most of it reads.

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <utility>

namespace test_support {

// Fills the store's file with `n` orders of client `client`, enough for its indexes to span pages.
inline void add_orders(const QString& db_path, int n, const char* client = "Клиент") {
    sqlite3* db = nullptr;
    sqlite3_open(db_path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO orders (number, date, client, phone, plate, total, data, status) "
                       "VALUES (?, '01.03.2026', ?, '+79001112233', 'А123ВС77', '1500', '{}', 'open')",
                       -1, &st, nullptr);
    for (int i = 0; i < n; ++i) {
        sqlite3_bind_int(st, 1, i + 1);
        sqlite3_bind_text(st, 2, client, -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The index's root page and the file's page size; zeros when the index is not found.
inline std::pair<long long, long long> index_root(const QString& db_path, const char* index) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(db_path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name=?",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, index, -1, SQLITE_TRANSIENT);
    std::pair<long long, long long> found{0, 0};
    if (sqlite3_step(st) == SQLITE_ROW) found = {sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1)};
    sqlite3_finalize(st);
    sqlite3_close(db);
    return found;
}

// Overwrites the b-tree header of the index's root page; false when the index is not found.
inline bool damage_index(const QString& db_path, const char* index = "orders_list") {
    const auto [root, page] = index_root(db_path, index);
    if (root < 2 || page <= 0) return false;
    QFile f(db_path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek((root - 1) * page)) return false;
    return f.write(QByteArray(8, char(0xff))) == 8;
}

// Changes 12 bytes of the keys on the index's first leaf page (one entry's phone), as a disk that
// returns a wrong sector does: every page is still well formed, so SQLite's quick check says ok,
// and only the full check, which compares the index with its table, finds the entry missing.
// False when the index or such a key is not found.
inline bool change_index_keys(const QString& db_path, const char* index = "orders_list",
                              const QByteArray& key = "+79001112233") {
    auto [page_no, size] = index_root(db_path, index);
    if (page_no < 2 || size <= 0 || key.size() != 12) return false;
    QFile f(db_path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    QByteArray page;
    // Down the leftmost children of the interior pages (type 2) to a leaf (type 10).
    for (int depth = 0; depth < 10; ++depth) {
        if (!f.seek((page_no - 1) * size)) return false;
        page = f.read(size);
        if (page.size() != size) return false;
        if (quint8(page[0]) != 0x02) break;
        const auto u16 = [&](int at) { return (quint8(page[at]) << 8) | quint8(page[at + 1]); };
        const int cell = u16(12);
        page_no = (qint64(quint8(page[cell])) << 24) | (quint8(page[cell + 1]) << 16) | (quint8(page[cell + 2]) << 8) |
                  quint8(page[cell + 3]);
    }
    if (quint8(page[0]) != 0x0a) return false;
    const qsizetype at = page.indexOf(key);
    if (at < 0) return false;
    QByteArray changed = key;
    changed.replace(5, 7, "9998877");
    return f.seek((page_no - 1) * size + at) && f.write(changed) == changed.size();
}

}  // namespace test_support
