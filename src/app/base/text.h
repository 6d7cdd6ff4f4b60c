#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace malvek {

// White space as the program's text rules count it (wider than QChar::isSpace:
// U+001C..U+001F and U+0085 are included; U+200B and U+FEFF are not).
bool is_space(char32_t c);
// A space a figure's thousands are grouped with: the usual, the no-break, the thin and narrow
// ones that typesetting and web pages use («1 450,50»).
bool is_group_space(QChar c);

// The text without white space at both ends; nothing inside is touched.
QString trim(QStringView text);

// The pieces between runs of white space; no empty pieces.
QStringList split_ws(QStringView text);
// The same pieces as views into the text.
std::vector<QStringView> split_ws_views(QStringView text);

// Length in code points: characters outside the BMP count once.
qsizetype code_points(QStringView text);

// The text with its UTF-16 units moved so that plain unit order (QString's own) is code-point order.
QString code_point_key(const QString& s);

// The text with every lone surrogate replaced by U+FFFD; pairs stay. Pattern matching gives up on
// invalid UTF-16 as a whole, so cleaning that must not be skipped runs on this form.
QString valid_utf16(QStringView text);

// A double's shortest round-trip text: fixed notation for 1e-4 <= |x| < 1e16 with at least one
// digit after the point ("2.0"), exponent form otherwise ("1e-05", "1e+16"); "inf", "-inf", "nan".
QString float_text(double x);

// A whole number written as text: white space around it, an optional sign, digits of any script,
// single underscores between digits. No value when the text is anything else or out of range.
std::optional<long long> int_of_text(QStringView text);

}  // namespace malvek
