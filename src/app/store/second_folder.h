#pragma once

// The second folder for copies is often on a stick or a disk that is not always plugged in. The
// folder where it is mounted, or its drive letter's, must then not take the copy the user believes
// is on it: where the folder lay when the setting was saved is kept beside it, and compared.

#include "app/store/file_connection.h"

#include <QString>

struct sqlite3;

namespace malvek {

// The settings table's service row that records it.
inline const QString SECOND_FOLDER_DEVICE = QStringLiteral("_backup_dir2_device");

// Records, in the settings table, where the folder of the setting backup_dir2 lies: the device of
// the folder, or of its parent while it is missing. A folder that exists is recorded as it is now;
// a missing one keeps what was recorded for it, so a save while the stick is out changes nothing.
// Inside the caller's transaction on the store's connection (Storage::save_settings).
void record_second_folder(sqlite3* db, const QString& folder_text);

// Why a copy cannot go into the second folder now, for the user; empty when it can. The folder
// must exist, or its parent (the folder is then made), and lie on the device recorded for it.
QString second_folder_missing(const FileConnection& file, const QString& folder);

}  // namespace malvek
