/*
 * Gives the program's name and its version text, taken from MALVEK_VERSION.
 */
#pragma once

#include <QString>

namespace malvek {

inline const QString PRODUCT_NAME = QStringLiteral("Malvek");
inline const QString APP_VERSION = QStringLiteral(MALVEK_VERSION);

}  // namespace malvek
