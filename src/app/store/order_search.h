#pragma once

// The order list's search done by SQLite: the program's lower-case rule given to the connection
// as a function, so that rows are filtered inside the query over the list's covering index.

#include <QByteArray>

struct sqlite3;

namespace malvek {

// lower_contains(x, q): 1 when the text of x, lower-cased exactly as QString::toLower does it and
// with "ё" as "е", contains q (the query, already made so by search_text), else 0; NULL x gives 0.
// phone_contains(x, q): 1 when the phone key of x (norm_phone) contains the digits q.
// plate_contains(x, q): 1 when the plate key of x (norm_plate) contains q, itself a plate key.
// Registered once on each connection of the store.
void register_search_functions(sqlite3* db);

// That lower-case rule on UTF-8 text (invalid bytes are read as QString::fromUtf8 reads them).
QByteArray unicode_lower_utf8(const char* text, int size);

}  // namespace malvek
