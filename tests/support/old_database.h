/*
 * Builds a small SQLite file by running one fixed SQL script through the SQLite C API, so none of
 * the program's own store code shapes the result. The script makes the tables and a few rows; a
 * caller may hand in further SQL, which runs after it on the same connection. That connection is
 * closed before the function returns, so the caller can open the file by its path.
 */
#pragma once

// A database as an earlier version left it: orders without status, closed and the client links,
// the journal without batch, no client tables, the catalogue not yet versioned.

#include <sqlite3.h>

#include <QString>

namespace test_support {

// The first item inserted into the new table gets id 1, and the movement at the end names item_id
// 1, so the oil must stay the first item. Each order holds its client, phone, car and plate twice,
// in columns and in the JSON of data, where the plate's key is plate_vin: change both together.
inline const char* const OLD_SCHEMA = R"SQL(
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE catalog (id INTEGER PRIMARY KEY AUTOINCREMENT, category TEXT NOT NULL DEFAULT '',
    name TEXT NOT NULL, hours TEXT NOT NULL DEFAULT '0');
CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, number INTEGER, date TEXT, client TEXT,
    phone TEXT, car TEXT, plate TEXT, total TEXT, data TEXT, updated TEXT);
CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL DEFAULT 'part',
    name TEXT NOT NULL, article TEXT NOT NULL DEFAULT '', brand TEXT NOT NULL DEFAULT '',
    unit TEXT NOT NULL DEFAULT 'шт', purchase_price TEXT NOT NULL DEFAULT '0',
    sale_price TEXT NOT NULL DEFAULT '0', min_qty TEXT NOT NULL DEFAULT '0', note TEXT NOT NULL DEFAULT '',
    archived INTEGER NOT NULL DEFAULT 0);
CREATE TABLE movements (id INTEGER PRIMARY KEY AUTOINCREMENT, item_id INTEGER NOT NULL REFERENCES items(id),
    date TEXT NOT NULL, type TEXT NOT NULL, qty_milli INTEGER NOT NULL, price TEXT NOT NULL DEFAULT '0',
    cost TEXT NOT NULL DEFAULT '0', order_id INTEGER, doc TEXT NOT NULL DEFAULT '',
    comment TEXT NOT NULL DEFAULT '');
INSERT INTO settings VALUES ('setup_done', 'true');
INSERT INTO catalog (category, name, hours) VALUES ('Двигатель', 'Замена масла', '0.5');
INSERT INTO orders (number, date, client, phone, car, plate, total, data, updated) VALUES
    (1, '01.02.2023', 'Иванов', '+7 900 111-22-33', 'Лада', 'А123ВС77', '1500.00',
     '{"number": 1, "client": "Иванов", "phone": "+7 900 111-22-33", "car": "Лада", "plate_vin": "А123ВС77"}',
     '2023-02-01T10:00:00'),
    (2, '02.02.2023', 'Петров', '+7 900 444-55-66', 'Киа', 'В456ОР99', '700.00',
     '{"number": 2, "client": "Петров", "phone": "+7 900 444-55-66", "car": "Киа", "plate_vin": "В456ОР99"}',
     '2023-02-02T10:00:00');
INSERT INTO items (name) VALUES ('Масло 5W-30');
INSERT INTO movements (item_id, date, type, qty_milli) VALUES (1, '2023-02-01 10:00', 'in', 4000);
)SQL";

// Writes that database at path (a file that does not exist yet); true when it worked.
inline bool make_old_database(const QString& path, const char* extra_sql = "") {
    sqlite3* db = nullptr;
    // The chain stops at the first failure, so extra_sql runs only once the whole script has
    // worked and can refer to its tables and rows.
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, OLD_SCHEMA, nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, extra_sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // Reached after a failure too: sqlite3_open usually gives a handle even when it fails, and
    // closing a null one does nothing.
    sqlite3_close(db);
    return ok;
}

}  // namespace test_support
