#pragma once

// The one store object over the workshop's database file. Its operations live in separate
// source files by subject: storage.cpp (opening, schema, folders), storage_settings.cpp,
// storage_orders.cpp, storage_catalog.cpp, storage_stock*.cpp, booking.cpp, crm.cpp.

#include "app/booking.h"
#include "app/crm.h"
#include "app/security.h"
#include "app/storage_base.h"

#include <QString>

#include <optional>

namespace malvek {

inline const QString APP_NAME = QStringLiteral("Brenhold");

// The data folder, created when missing: "data" beside the built program when it can be
// written there, else APP_NAME under APPDATA (the home folder when APPDATA is unset or empty).
QString data_dir();
// Where exported files go when the setting output_dir is empty; not created here.
QString default_output_dir();
// The built program's folder when its "data" subfolder can be written; decided once per run.
std::optional<QString> install_root();
// Whether the folder can be created and a file written and deleted in it.
bool _writable(const QString& folder);
// The same choices for a given install root (the functions above pass install_root()).
QString _data_dir_in(const std::optional<QString>& root);
QString _default_output_dir_in(const std::optional<QString>& root);

// One row of the order list, as stored (a NULL text is a null QString).
struct OrderRow {
    long long id = 0;
    std::optional<long long> number{};
    QString date{};
    QString client{};
    QString phone{};
    QString car{};
    QString plate{};
    QString total{};
    QString status{};
    QString closed{};
};

class Storage : public BookingMixin, public CrmMixin, public OwnerMixin {
public:
    // Opens (creating when missing) the file, empty path: data.db in data_dir().
    // Every failure -- a foreign or corrupt file, a locked one after the wait -- is thrown.
    explicit Storage(const QString& path = QString());
    ~Storage() override = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // ---- work orders ----
    // Listing rows, oldest first for "open", newest first otherwise; the query is matched
    // against number, date, client, phone, car and plate, without reading the stored JSON.
    std::vector<OrderRow> list_orders(const std::optional<QString>& status = std::nullopt,
                                      const QString& query = QString()) const;
    long long count_orders(const QString& status) const;

    // The owner rows (_sec_get, _sec_set) and owner security come from OwnerMixin.

    // Column names of a table, in order.
    std::vector<QString> _columns(const QString& table) const;

private:
    void _init();

public:
    // ---- works catalogue ----
    void _update_catalog();
};

}  // namespace malvek
