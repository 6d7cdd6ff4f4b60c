#pragma once


#include <QString>
#include <QStringList>


namespace malvek {

// The built program marks itself at compile time; there is no development run.
bool is_frozen();

// Absolute path of a file or folder shipped beside the executable (rel uses forward slashes).
// Nothing checks that it exists.
QString resource(const QString& rel);

// The workshop's own logo when the setting's value names an existing regular file (white space
// around it ignored), else the shipped logo. The settings map's overload is in store/settings.h.
QString logo_path(const QString& setting_value);

// The order number padded on the left with zeros up to width. The overload that takes the
// width from the settings is in store/settings.h.
QString order_title(long long width, long long number);

// The text made safe as a file name; may be empty. Control characters other than white space
// are dropped: a NUL would end the name where the system reads it.
QString safe_filename(const QString& text);

// The longest file name made by safe_file_stem, in bytes of UTF-8, with room left for an
// extension: file systems allow 255 bytes (Linux) or 255 UTF-16 units (Windows).
inline constexpr int MAX_STEM_BYTES = 200;

// "head middle tail" made safe as a file name; when it is longer than MAX_STEM_BYTES the middle
// (a client's name) is cut short and ends in "…", and the head and the tail (an order's number
// and its date) stay whole.
QString safe_file_stem(const QString& head, const QString& middle, const QString& tail);

// Starts a new detached instance of the program with these options; the caller ends its own run.
void relaunch(const QStringList& args);

}  // namespace malvek
