#pragma once

#include <map>
#include <optional>

#include <QString>

#include "app/base/json.h"
#include "app/model/settings.h"

class QPrintPreviewDialog;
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

// The preview's tool bar in the program's own pictures and colours, Qt's stock ones gone.
void program_icons(QPrintPreviewDialog& dialog);

// The preview's zoom shown the Russian way, "70,2 %" (a no-break space before the sign); typed
// either way.
void russian_zoom(QPrintPreviewDialog& dialog);
QString russian_percent(double value);
// A percentage typed with a decimal comma or point, with or without the sign; none when unreadable.
std::optional<double> read_percent(QString text);

}  // namespace malvek::ui
