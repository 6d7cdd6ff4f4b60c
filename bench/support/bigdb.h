#pragma once

#include <QString>

namespace malvek::bench {

// The shape of a large workshop database: years of orders, a client base, a booking calendar.
struct BigDbShape {
    int orders = 50000;
    int open_orders = 500;  // the newest ones
    int clients = 10000;
    int bookings = 20000;
    int min_lines = 10;
    int max_lines = 30;
    int years = 6;  // the orders are spread evenly over this many years from January 2019
    unsigned seed = 20240305;
};

// Writes a new database with that shape at path (an existing file is replaced).
void generate_big_db(const QString& path, const BigDbShape& shape = {});

// A generated database kept in the temporary folder and made once per shape; later runs reuse it.
QString cached_big_db(const BigDbShape& shape = {});

// A fresh working copy of the cached database (benchmarks that write use it).
QString working_copy(const QString& cached, const QString& name);

// The cached database turned back into one from before client linking (no client tables,
// no link columns), as a workshop upgrading from an older version has it.
QString unlinked_big_db();
// That database once opened by this program: its orders linked to clients and cars.
QString linked_big_db();

// The client, phone and plate of the generated client i (0-based), as the orders hold them.
QString big_client(int i);
QString big_phone(int i);
QString big_plate(int i);

}  // namespace malvek::bench
