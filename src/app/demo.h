#pragma once

#include <QDate>

namespace malvek {

class Storage;

// The version of the demo content; a demo database of another version is rebuilt.
inline constexpr int DEMO_VERSION = 1;

// Fills a new demo database through the store's ordinary operations.
void fill_demo(Storage& storage, const QDate& today = QDate::currentDate());

}  // namespace malvek
