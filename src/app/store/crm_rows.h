#pragma once

// Row readers shared by the client store's source files.

#include "app/store/crm.h"

namespace malvek::crm_rows {

// The kinds of a client's former keys in client_keys.
inline constexpr const char* FORMER_PHONE = "phone";
inline constexpr const char* FORMER_NAME = "name";

ClientRecord read_client(const Statement& st);
CarRecord read_car(const Statement& st);
// The stored order of that id, read as the store's load_order reads it, through a reused
// statement "SELECT data FROM orders WHERE id = ?".
Order load_order(Statement& data, long long id);

}  // namespace malvek::crm_rows
