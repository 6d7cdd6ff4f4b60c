#pragma once

// What the two XLSX writers share.

#include <QString>

namespace malvek::xlsx::detail {

// The absolute target of a save; a folder in its place raises PermissionError.
QString target_of(const QString& path);

}  // namespace malvek::xlsx::detail
