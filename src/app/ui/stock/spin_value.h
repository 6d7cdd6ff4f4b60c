#pragma once

// Spin-box values as the exact decimals that are stored or handed on.

#include <QDoubleSpinBox>

#include <cmath>

#include "app/base/money.h"
#include "app/base/text.h"

namespace malvek::ui {

// A quantity: the value to the nearest thousandth, read through its shortest text.
inline Decimal spin_qty(const QDoubleSpinBox& s) { return as_decimal(float_text(std::round(s.value() * 1000.0) / 1000.0)); }

// A price: the value in kopecks.
inline Decimal spin_money(const QDoubleSpinBox& s) { return money(s.value()); }

}  // namespace malvek::ui
