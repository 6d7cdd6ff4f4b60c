#pragma once

// What a copy must hold for the program's pages to show and compute it: texts within the
// program's bounds, sums and quantities it can compute with. Read before a copy is restored.

#include "app/backup/restore.h"
#include "app/store/file_connection.h"
#include "app/model/settings.h"
#include "app/store/storage_base.h"

#include <functional>

namespace malvek {

struct Order;
class OrderBeyondBounds;

namespace backup_detail {

// The check's working copy as a connection of the check's own reads it, with the settings the
// store opened on it reads.
// The readings below ask `go_on` every few thousand rows; its false stops them with BackupStopped.
struct WorkingCopy {
    const FileConnection* db = nullptr;
    Settings read_settings{};
    std::function<bool()> go_on{};
    Statement prepare(std::string_view sql) const { return db->prepare(sql); }
    const Settings& settings() const { return read_settings; }
    std::vector<QString> columns(const QString& table) const;
    void keep_on() const {
        if (go_on && !go_on()) throw BackupStopped();
    }
};

// The reason, empty when every text of every table of the copy is within its bound.
QString long_text(const WorkingCopy& s);
// The reason, empty when the stock, the catalogue and the mechanics hold only numbers the
// program can compute with.
QString bad_numbers(const WorkingCopy& s);
// The reason for an order the store would not read whole, named as the user knows it.
QString beyond_bounds(const WorkingCopy& s, const OrderBeyondBounds& e);
// The reason, empty when the loaded order and its stored total are ones the program can show.
QString bad_order(const WorkingCopy& s, const Order& order, const QString& stored_total);

}  // namespace backup_detail
}  // namespace malvek
