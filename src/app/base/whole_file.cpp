#include "app/base/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUuid>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <filesystem>
#include <system_error>

#include "app/base/platform.h"

namespace malvek {

FileNotWritten::FileNotWritten(const QString& path, bool disk_full)
    : Error(QStringLiteral("Файл не записан: %1").arg(QDir::toNativeSeparators(path))), path_(path), disk_full_(disk_full) {}

bool out_of_room(const QString& file) {
    // The writers here hand the system their bytes in pieces of 64 KB at most; a disk smaller
    // than a megabyte may still have room for them.
    constexpr qint64 SLACK = 128 << 10;
    const QStorageInfo disk(QFileInfo(file).absolutePath());
    return disk.isValid() && disk.isReady() && disk.bytesAvailable() < SLACK;
}

QString sibling_temp_path(const QString& path) {
    const QFileInfo info(path);
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
    return info.absoluteDir().filePath(QStringLiteral(".~") + tag + QStringLiteral(".tmp"));
}

namespace {

std::filesystem::path fs_path(const QString& p) { return std::filesystem::path(p.toStdU16String()); }

// What a writer left in the file, on the device: a disk that fills only when the system writes its
// cache out fails here.
bool on_device(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return false;
    const bool synced = sync_to_device(f.handle());
    f.close();
    return synced && f.error() == QFileDevice::NoError;
}

}  // namespace

void write_whole(const QString& target, const std::function<void(const QString&)>& write,
                 const std::function<bool(const QString&)>& whole) {
    const QString temp = sibling_temp_path(target);
    try {
        write(temp);
        if (!on_device(temp) || (whole && !whole(temp))) throw FileNotWritten(target);
        std::error_code ec;
        // std::filesystem::rename replaces an existing target on every platform we build for.
        std::filesystem::rename(fs_path(temp), fs_path(target), ec);
        if (ec) throw FileNotWritten(target);
    } catch (const FileNotWritten& e) {
        // Read while the attempt still takes its room: once it is gone the disk has room again.
        const bool full = !e.disk_full() && out_of_room(e.path() == target ? temp : e.path());
        QFile::remove(temp);
        if (full) throw FileNotWritten(e.path(), true);
        throw;
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
}

void write_whole_to(const QString& target, const std::function<void(QIODevice&)>& write,
                    const std::function<bool(const QString&)>& whole) {
    write_whole(
        target,
        [&](const QString& temp) {
            QFile f(temp);
            if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw FileNotWritten(target);
            write(f);
            // A write refused midway leaves its mark on the file, which a later one does not clear.
            const bool flushed = !f.isOpen() || f.flush();
            const bool ok = flushed && f.error() == QFileDevice::NoError;
            // Qt tells a disk without room (ENOSPC) as a resource error.
            bool full = f.error() == QFileDevice::ResourceError;
            f.close();
            full = full || f.error() == QFileDevice::ResourceError;
            if (!ok || f.error() != QFileDevice::NoError) throw FileNotWritten(target, full);
        },
        whole);
}

void write_whole_bytes(const QString& target, const QByteArray& bytes) {
    write_whole_to(
        target, [&](QIODevice& f) { f.write(bytes); },
        [&](const QString& temp) {
            QFile f(temp);
            return f.open(QIODevice::ReadOnly) && f.size() == bytes.size() && f.readAll() == bytes;
        });
}

bool zip_whole(const QString& path, bool read_members) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) return false;
    if (zip.getEntriesCount() <= 0) return false;
    if (!read_members) return zip.getZipError() == UNZ_OK;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile member(&zip);
        if (!member.open(QIODevice::ReadOnly)) return false;
        const QString name = member.getActualFileName();
        bool ok = true;
        if (name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels"))) {
            // A part its writer could not finish may still be packed whole: its XML then ends early.
            QXmlStreamReader xml(member.readAll());
            while (!xml.atEnd()) xml.readNext();
            ok = !xml.hasError();
        } else {
            char buf[64 * 1024];
            while (member.read(buf, sizeof buf) > 0) {
            }
        }
        ok = ok && member.atEnd();
        // Closing a member read to its end compares its checksum.
        member.close();
        if (!ok || member.getZipError() != UNZ_OK) return false;
    }
    return zip.getZipError() == UNZ_OK;
}

}  // namespace malvek
