#pragma once

#include <QString>

namespace malvek {

// The keys by which clients and cars are recognised whatever way they were typed.
// Each takes any text (a null QString is "no value") and gives the empty key for it.

// The decimal digits of any script, in order; of ten or more, only the last ten.
QString norm_phone(const QString& s);
// Lower case, "ё" as "е", white-space runs made one space, no white space at the ends.
QString norm_name(const QString& s);
// Upper case, U+0020 removed (nothing else), the twelve Latin look-alikes made Cyrillic.
QString norm_plate(const QString& s);

}  // namespace malvek
