#pragma once

#include <map>

#include <QString>

#include "app/base/json.h"
#include "app/store/settings.h"

class QPrinter;

namespace malvek {
struct Order;
}

namespace malvek::ui {

// A4 portrait, margins 12, 8, 12, 8 mm.
void setup_printer(QPrinter& printer);

// Prints the form in the printer's page range and order. A printer that cannot start raises
// PermissionError for a PDF file, else Error.
void print_to(QPrinter& printer, const Order& order, const Settings& settings);

}  // namespace malvek::ui
