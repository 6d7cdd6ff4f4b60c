#pragma once

#include <QString>

#include <functional>

namespace malvek::bench {

// The shape of a large workshop database: years of orders, a client base, a booking calendar.
struct BigDbShape {
    int orders = 50000;
    int open_orders = 500;  // the newest ones
    int clients = 10000;
    int bookings = 20000;
    int min_lines = 10;
    int max_lines = 30;
    int years = 10;  // the orders are spread evenly over this many years from January 2019
    unsigned seed = 20240305;
};

// Writes a new database with that shape at path (an existing file is replaced): orders and
// bookings only, as an import would leave them, with no client or car linked yet.
void generate_big_db(const QString& path, const BigDbShape& shape = {});

// The shared large database of that shape as a workshop has it: generated once, then opened by the
// program, which links its orders to clients and cars. Kept in the temporary folder and reused by
// later runs. Cached files are read-only (to all but root): a benchmark that writes, and so every
// store's opening, works on its own working_copy.
QString cached_big_db(const BigDbShape& shape = {});

// That database as it was before client linking (no client tables, no link columns), as a
// workshop upgrading from an older version has it.
QString unlinked_big_db(const BigDbShape& shape = {});

// A fresh writable copy of a cached database, beside it under its own name. It is on disk when
// this returns, so that no timed write pays for the copy's pages (a commit's sync would).
QString working_copy(const QString& cached, const QString& name);

// A database made once from base by build (which writes into a copy of it) and kept beside it
// as name; made again when base is newer.
QString derived_db(const QString& base, const QString& name, const std::function<void(const QString&)>& build);

// Makes a cached file read-only, so that a benchmark writing into it fails at once.
void protect(const QString& path);

// An amount in kopecks as the stored text of roubles ("-12.05").
QString kop_text(long long kop);

// The client, phone and plate of the generated client i (0-based), as the orders hold them.
QString big_client(int i);
QString big_phone(int i);
QString big_plate(int i);

}  // namespace malvek::bench
