#pragma once

// Every file the program writes is written whole or not at all: into a hidden temporary file beside
// it, flushed to the device and checked, and only then moved over the file of that name, which
// until then keeps what it held.

#include <QByteArray>
#include <QString>

#include <functional>

#include "app/base/errors.h"

class QIODevice;

namespace malvek {

// A file that could not be written whole; nothing of the attempt is left. `path` is the file whose
// write failed: the target, or a writer's own working file elsewhere.
class FileNotWritten : public Error {
public:
    explicit FileNotWritten(const QString& path, bool disk_full = false);
    const QString& path() const noexcept { return path_; }
    // The disk ran out of room while the file was written.
    bool disk_full() const noexcept { return disk_full_; }

private:
    QString path_;
    bool disk_full_ = false;
};

// Whether the disk holding `file` (or the folder that would hold it) has less room left than a
// writer hands the system at once: a write that failed there failed for want of room, whatever
// else its writer reported.
bool out_of_room(const QString& file);

// A unique hidden name beside `path`: ".~", 12 hexadecimal digits, ".tmp".
QString sibling_temp_path(const QString& path);

// Writes `target` through a temporary file beside it: `write` makes the file at the path it is
// given, raising on its own failures; `whole` (when given) then says whether what it made is
// complete. The folder must exist. On any failure the temporary file is removed and the error
// passes on: what `write` raised, or FileNotWritten, which says when the disk had run out of room.
void write_whole(const QString& target, const std::function<void(const QString& temp)>& write,
                 const std::function<bool(const QString& temp)>& whole = {});

// The same for a writer of a device: every write it makes is checked.
void write_whole_to(const QString& target, const std::function<void(QIODevice& temp)>& write,
                    const std::function<bool(const QString& temp)>& whole = {});

// `bytes` as the whole content of `target`, read back before it replaces the target.
void write_whole_bytes(const QString& target, const QByteArray& bytes);

// A ZIP package (XLSX, DOCX) whose directory reads and lists at least one member; with
// `read_members`, every member also reads to its end with the right checksum.
bool zip_whole(const QString& path, bool read_members);

}  // namespace malvek
