#pragma once

// The store's owner part: the owner password, its recovery code and the backup key, kept as
// service rows of the settings table.

#include "app/base/secrets.h"
#include "app/store/storage_base.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

struct sqlite3;

namespace malvek {

// The owner operations. Their state is four service rows of the settings table, which exist
// together while a password is set: _owner, _owner_recovery (stored forms), _bk (the backup key
// in hex) and _bkhdr (its key header in hex).
class OwnerMixin : public virtual StorageBase {
public:
    // The raw text of a row of the settings table (a setting or a service row), or no value when
    // there is none.
    std::optional<QString> settings_row(const QString& key) const;
    // One transaction: no value deletes the row, a text replaces it.
    void write_settings_rows(const std::vector<std::pair<QString, std::optional<QString>>>& values);

    bool owner_password_set() const;
    // The password exactly as typed, or the recovery code in any case, with or without dashes.
    bool check_owner(const QString& text) const;
    // Sets or changes the password (the backup key is kept); returns the new recovery code.
    QString set_owner_password(const QString& new_password);
    // Deletes the password, the recovery code and the backup key.
    void remove_owner_password();
    // The backup key (32 bytes) and its header (76 bytes) while a password is set.
    std::optional<CryptoPair> backup_crypto() const;

protected:
    OwnerMixin() = default;
};

// owner_password_set on a connection of its own (the window's first look, before the store opens).
bool owner_password_in(sqlite3* db);

}  // namespace malvek
