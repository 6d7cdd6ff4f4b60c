#pragma once

#include <QString>

#include "app/base/errors.h"

namespace malvek {

// A file that may not be written: the folder forbids it, or another program holds the file open.
// The editor's export commands catch this one to tell the user that the file is busy.
class PermissionError : public Error {
public:
    explicit PermissionError(const QString& path);
    const QString& path() const noexcept { return path_; }

private:
    QString path_;
};

// Creates the folder that will hold `path`, with every missing folder above it.
void make_parent_dirs(const QString& path);

// A unique name beside `path` for writing the file before it is moved into place.
QString sibling_temp_path(const QString& path);

// Moves a finished temporary file over `target`, replacing it; the temporary file is removed on failure.
void replace_file(const QString& temp, const QString& target);

}  // namespace malvek
