#pragma once

#include "app/base/json.h"

#include <QString>
#include <QStringList>

#include <map>

namespace malvek {

// The built program marks itself at compile time; there is no development run.
bool is_frozen();

// Absolute path of a file or folder shipped beside the executable (rel uses forward slashes).
// Nothing checks that it exists.
QString resource(const QString& rel);

// The workshop's own logo when the setting names an existing regular file (white space around
// it ignored), else the shipped logo.
QString logo_path(const QString& setting_value);
QString logo_path(const std::map<QString, Json>& settings);

// The order number padded on the left with zeros up to the setting number_width.
// A number_width that is neither a number nor a text spelling an integer throws Error.
QString order_title(const std::map<QString, Json>& settings, long long number);
QString order_title(long long width, long long number);

// The text made safe as a file name; may be empty.
QString safe_filename(const QString& text);

// Starts a new detached instance of the program with these options; the caller ends its own run.
void relaunch(const QStringList& args);

}  // namespace malvek
