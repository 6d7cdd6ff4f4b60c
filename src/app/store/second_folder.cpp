/*
 * Notes which device the second backup folder lies on when the setting is saved, and compares it
 * before a copy is made. Both sides clean the path with folder_of and find the existing directory
 * with place_of, so they ask for the device of comparable places. The record is one settings row,
 * written by record_second_folder and read back by read_mark. Where no device was recorded or none
 * can be read now, the comparison raises no objection.
 */
#include "app/store/second_folder.h"

#include "app/base/platform.h"
#include "app/base/text.h"
#include "app/store/storage_base.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace malvek {

namespace {

// A service row: the folder's path, a line break, its device.
const QString& ROW = SECOND_FOLDER_DEVICE;

struct Mark {
    QString folder;
    QString device;
};

// Blank text gives an empty path. Otherwise separators become forward slashes and redundant parts
// go, so that two spellings of one folder compare equal.
QString folder_of(const QString& text) {
    const QString t = trim(text);
    return t.isEmpty() ? QString() : QDir::cleanPath(QDir::fromNativeSeparators(t));
}

bool same_path(const QString& a, const QString& b) {
#ifdef _WIN32
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

std::optional<Mark> read_mark(sqlite3* db) {
    try {
        Statement st(db, "SELECT value FROM settings WHERE key=?");
        st.bind_all(ROW);
        if (!st.step() || st.is_null(0)) return std::nullopt;
        const QString text = st.text(0);
        // The last line break is the divider, because a folder's name may itself contain one on
        // some systems.
        const qsizetype cut = text.lastIndexOf(QLatin1Char('\n'));
        if (cut < 0) return std::nullopt;
        return Mark{text.left(cut), text.mid(cut + 1)};
    } catch (const DbError&) {
        return std::nullopt;  // a database without settings: nothing recorded
    }
}

// Where a copy into the folder would go: the folder, or its parent while the folder is missing
// (there it would be made); empty when neither is there.
QString place_of(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir()) return folder;
    if (info.exists()) return {};
    const QString parent = info.absolutePath();
    // A root is its own parent, so a missing drive stops here. For a missing /media/stick/copies
    // the answer is /media/stick if that is a directory, else empty; the search goes up one level
    // only.
    if (parent == info.absoluteFilePath() || !QFileInfo(parent).isDir()) return {};
    return parent;
}

}  // namespace

void record_second_folder(sqlite3* db, const QString& folder_text) {
    const QString folder = folder_of(folder_text);
    if (folder.isEmpty()) {
        Statement st(db, "DELETE FROM settings WHERE key=?");
        st.bind_all(ROW);
        st.exec();
        return;
    }
    const std::optional<Mark> had = read_mark(db);
    // The old record stays only for the same path with a known device. Another path, or an empty
    // device, is recorded anew even while the folder is missing.
    if (!QFileInfo(folder).isDir() && had && same_path(had->folder, folder) && !had->device.isEmpty()) return;
    const QString place = place_of(folder);
    // An unknown device is stored as empty text, which second_folder_missing takes as nothing to
    // compare with.
    const QString device = place.isEmpty() ? QString() : device_id(place).value_or(QString());
    Statement st(db, "INSERT OR REPLACE INTO settings VALUES (?, ?)");
    st.bind_all(ROW, folder + QLatin1Char('\n') + device);
    st.exec();
}

QString second_folder_missing(const FileConnection& file, const QString& folder_text) {
    static const QString MISSING = QStringLiteral("папка не найдена: флешка или диск с ней не подключены");
    static const QString ELSEWHERE = QStringLiteral(
        "папка не найдена на диске, выбранном в настройках: подключён другой диск или флешка (если это новая "
        "флешка, выберите папку на ней заново в настройках)");
    const QString folder = folder_of(folder_text);
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) return {};  // the copy itself says what is in the way
    const QString place = place_of(folder);
    if (place.isEmpty()) return MISSING;
    const std::optional<Mark> mark = read_mark(store_handle(file));
    // A record made for another path says nothing about this folder, so it is not compared.
    if (!mark || mark->device.isEmpty() || !same_path(mark->folder, folder)) return {};
    const std::optional<QString> device = device_id(place);
    // Only a device that was read and differs blocks the copy. If the record says A, then B gives
    // the message, while A or an unreadable device gives empty text.
    return device && *device != mark->device ? ELSEWHERE : QString();
}

}  // namespace malvek
