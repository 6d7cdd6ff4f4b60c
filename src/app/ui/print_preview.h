#pragma once

#include <map>

#include <QString>

#include "app/json.h"
#include "app/settings.h"

class QWidget;

namespace malvek {
struct Order;
}

namespace malvek::ui {

// Shows the order's printed form in Qt's print preview on an A4 high-resolution printer; every
// page the preview draws, and the printout, go through print_to. True when the user printed.
bool print_with_preview(QWidget* parent, const Order& order, const Settings& settings);

}  // namespace malvek::ui
