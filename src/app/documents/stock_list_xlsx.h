#pragma once

// The stock-list workbook: every active item with its quantities, prices and stock value.

#include <QDate>
#include <QString>

#include <vector>

#include "app/documents/xlsx.h"
#include "app/stock/stock.h"
#include "app/model/settings.h"

namespace malvek {

class Storage;

// "Остатки склада 05.03.2026.xlsx".
QString stock_list_name(const QDate& today);

// One sheet "Остатки": title, header in row 3, items from row 4, the total below, rows 1-3 frozen.
xlsx::Workbook stock_list_workbook(const std::vector<WarehouseRow>& rows, const QDate& today);

// Writes the list of active items into the output folder (created when missing) and returns the
// file's path. A file that may not be written raises PermissionError and an earlier file stays whole.
QString export_stock(const Storage& storage, const Settings& settings, const QDate& today = QDate::currentDate());

}  // namespace malvek
