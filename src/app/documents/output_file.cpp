#include "app/documents/output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "app/base/platform.h"

namespace malvek {

PermissionError::PermissionError(const QString& path, bool disk_full)
    : Error(QStringLiteral("Нет доступа к файлу: %1").arg(QDir::toNativeSeparators(path))), path_(path), disk_full_(disk_full) {}

FolderError::FolderError(const QString& path)
    : PermissionError(path, QStringLiteral("Не удалось создать папку для файла:\n%1\n\nУкажите в настройках другую "
                                           "папку для файлов или проверьте доступ к этой и повторите.")
                                .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()))) {}

OutputPathError::OutputPathError(const QString& path, const QString& folder)
    : Error(QStringLiteral("Файл не записан: его имя уводит из папки\n%1\n\nПуть: %2")
                .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(path))) {}

void check_output_path(const QString& path, const QString& folder) {
    // Cleaned first, so that a last part ".." counts as the folder above, not as a name.
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString parent = QFileInfo(file).path();
    const QString want = QDir::cleanPath(QDir(folder).absolutePath());
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    if (parent.compare(want, cs) != 0) throw OutputPathError(path, folder);
}

void make_parent_dirs(const QString& path) {
    const QString dir = QFileInfo(path).absolutePath();
    if (QFileInfo(dir).isDir()) return;
    if (!QDir().mkpath(dir)) throw FolderError(path);
}

void remove_export_leftovers(const QString& folder) {
    static const QRegularExpression LEFTOVER(QStringLiteral("\\A\\.~[0-9a-fA-F]{12}\\.tmp\\z"));
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort))
        if (LEFTOVER.match(name).hasMatch()) QFile::remove(dir.filePath(name));
}

namespace {

// Another program keeps the file from being written: it is there and will not open for writing.
bool held(const QString& path) {
    QFile f(path);
    return f.exists() && !f.open(QIODevice::WriteOnly | QIODevice::Append);
}

}  // namespace

WriteRefusal write_refusal(const QString& path, bool disk_full, const QString& full_note) {
    const QString folder = QFileInfo(path).absolutePath();
    const QString shown = QDir::toNativeSeparators(folder);
    if (!QFileInfo(folder).isDir()) return {QStringLiteral("Папка не создана"), FolderError(path).text()};
    // A probe of a size any export needs tells a folder closed for writing from a full disk; a
    // disk with no room left for one more file is as full as one without a free byte.
    const WriteProbe probe = disk_full ? WriteProbe::Full : probe_write(sibling_temp_path(path), 1 << 20);
    if (probe == WriteProbe::Denied || probe == WriteProbe::Failed)
        return {QStringLiteral("Папка закрыта для записи"),
                QStringLiteral("Не удалось записать файл: в папку\n%1\nзапись запрещена.\n\nУкажите в настройках другую "
                               "папку для файлов или разрешите запись в эту и нажмите ещё раз.")
                    .arg(shown)};
    if (probe == WriteProbe::Full)
        return {QStringLiteral("Диск заполнен"),
                QStringLiteral("Диск заполнен: освободите место на диске с папкой\n%1\nи нажмите ещё раз.").arg(shown) +
                    (full_note.isEmpty() ? QString() : QStringLiteral("\n\n") + full_note)};
    if (held(path))
        return {QStringLiteral("Файл занят"),
                QStringLiteral("Не удалось записать файл — он открыт в другой программе:\n%1\n\nЗакройте его и нажмите ещё раз.")
                    .arg(QDir::toNativeSeparators(path))};
    return {QStringLiteral("Файл не записан"),
            QStringLiteral("Не удалось записать файл:\n%1\n\nПапка открыта для записи и место на диске есть: проверьте "
                           "диск с этой папкой и нажмите ещё раз.")
                .arg(QDir::toNativeSeparators(path))};
}

namespace {

// What the exports catch: the file that failed, which write_refusal looks at.
template <typename Write>
void as_permission_error(const Write& write) {
    try {
        write();
    } catch (const FileNotWritten& e) {
        throw PermissionError(e.path(), e.disk_full());
    }
}

// A writer's own failure, told while what it wrote still takes its room on the disk.
template <typename Write>
void marked_when_full(const Write& write) {
    try {
        write();
    } catch (const PermissionError& e) {
        if (!e.disk_full() && out_of_room(e.path())) throw PermissionError(e.path(), true);
        throw;
    }
}

}  // namespace

void write_output(const QString& target, const std::function<void(const QString&)>& write,
                  const std::function<bool(const QString&)>& whole) {
    as_permission_error([&] { write_whole(target, [&](const QString& temp) { marked_when_full([&] { write(temp); }); }, whole); });
}

void write_output_to(const QString& target, const std::function<void(QIODevice&)>& write,
                     const std::function<bool(const QString&)>& whole) {
    as_permission_error([&] { write_whole_to(target, [&](QIODevice& temp) { marked_when_full([&] { write(temp); }); }, whole); });
}

}  // namespace malvek
