#pragma once

#include <QString>

#include <functional>

#include "app/base/errors.h"
#include "app/base/whole_file.h"

namespace malvek {

// A file that may not be written: the folder forbids it, or another program holds the file open.
// The editor's export commands catch this one to tell the user that the file is busy.
class PermissionError : public Error {
public:
    explicit PermissionError(const QString& path, bool disk_full = false);
    const QString& path() const noexcept { return path_; }
    // The disk ran out of room while the file was written.
    bool disk_full() const noexcept { return disk_full_; }

protected:
    PermissionError(const QString& path, const QString& text) : Error(text), path_(path) {}

private:
    QString path_;
    bool disk_full_ = false;
};

// The folder that was to hold the file does not exist and cannot be made. Its text names the
// folder; the exports show it instead of the busy file's message.
class FolderError : public PermissionError {
public:
    explicit FolderError(const QString& path);
};

// An export's file whose final path does not lie directly in the folder it was meant for.
class OutputPathError : public Error {
public:
    OutputPathError(const QString& path, const QString& folder);
};

// The last step before every export writes (the order's PDF and XLSX, the stock list, the reports):
// the file must lie directly in `folder`, whatever its name held. Throws OutputPathError otherwise.
void check_output_path(const QString& path, const QString& folder);

// Creates the folder that will hold `path`, with every missing folder above it; FolderError when
// it cannot be made.
void make_parent_dirs(const QString& path);

// Removes the temporary files of sibling_temp_path that writes killed midway left in the folder;
// nothing else is touched.
void remove_export_leftovers(const QString& folder);

// The user's box when a file could not be written: its title and text.
struct WriteRefusal {
    QString title;
    QString text;
};
// Says why writing `path` failed: the folder does not exist, the disk ran out of room during the
// write (`disk_full`) or has none for a new file, whatever of it ran out (then `full_note`, when
// given, follows the text on a paragraph of its own), nothing can be written in the folder, or the
// file is held by another program; else that it was not written.
WriteRefusal write_refusal(const QString& path, bool disk_full, const QString& full_note = QString());
inline WriteRefusal write_refusal(const PermissionError& failure, const QString& full_note = QString()) {
    return write_refusal(failure.path(), failure.disk_full(), full_note);
}
// What a full disk means while a work order is on the screen.
inline const QString DISK_FULL_TEXT =
    QStringLiteral("Диск заполнен: освободите место — наряд не потерян, он остался в окне");

// An export's file written whole or not at all (write_whole): a write that fails raises
// PermissionError for the file that failed, marked when its disk ran out of room, so that
// write_refusal can say why, and the file of that name keeps what it held.
void write_output(const QString& target, const std::function<void(const QString& temp)>& write,
                  const std::function<bool(const QString& temp)>& whole);
void write_output_to(const QString& target, const std::function<void(QIODevice& temp)>& write,
                     const std::function<bool(const QString& temp)>& whole);

}  // namespace malvek
