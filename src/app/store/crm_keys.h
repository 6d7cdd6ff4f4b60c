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
// A plate or VIN as the program keeps and prints it, whoever typed it where: trimmed, upper case, and
// each part between "/" that reads as a Russian plate (А123ВС 77, АВ123 77, АВ1234 77, 1234АВ 77,
// А1234 77, with or without blanks or a hyphen) in the Cyrillic letters that plate is made of. A VIN and any other
// text keep their letters, upper-cased.
QString plate_text(const QString& s);

// "ё" written as "е" (a text already lower-cased).
QString fold_yo(QString s);
// A search query or a searched text as the text searches compare them: lower case, "ё" as "е".
QString search_text(const QString& s);
// A query typed as a phone with the trunk prefix 8 or the country code +7 in front: what follows
// the prefix, which is what the stored phones are searched by. A null text for any other query,
// and for one with fewer than three digits after the prefix (an order number such as 80).
QString phone_query(const QString& query);
// The digits a search query is looked for by among phones, the same on the clients page and in the
// order list: those of a query written as a phone (digits and " -().+" only, an 8 or +7 in front
// dropped) when there are three or more, those of any other query when there are five or more (a
// plate such as А123ВС is no phone); a null text otherwise.
QString phone_search_key(const QString& query);

}  // namespace malvek
