#pragma once

#include <QString>

namespace malvek {

// Conditions printed above the signature lines: an upper-case title line, numbered points
// ("1. ", "2. ", ...), then the closing text on its own line.
extern const char16_t EXTENDED_AGREEMENT_TEXT[];
inline const QString EXTENDED_AGREEMENT = QString::fromUtf16(EXTENDED_AGREEMENT_TEXT);
// One closing sentence pair: no title and no points.
extern const char16_t SHORT_AGREEMENT_TEXT[];
inline const QString SHORT_AGREEMENT = QString::fromUtf16(SHORT_AGREEMENT_TEXT);

}  // namespace malvek
