#pragma once

// Row readers shared by the client store's source files.

#include "app/crm.h"

namespace malvek::crm_rows {

ClientRecord read_client(const Statement& st);
CarRecord read_car(const Statement& st);
// Length in code points: a key's digits may lie outside the BMP.
qsizetype code_points(const QString& s);
// The stored order of that id, read as the store's load_order reads it, through a reused
// statement "SELECT data FROM orders WHERE id = ?".
Order load_order(Statement& data, long long id);

}  // namespace malvek::crm_rows
