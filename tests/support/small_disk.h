#pragma once

// A folder on a disk of a few hundred kilobytes for a test's life (a tmpfs mount, which needs
// root on Linux): what a full disk does to a write, on real files. With `files`, the disk holds
// no more than that many files and folders, its own folder among them. Tests skip where it cannot
// be made; works() tells.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QtGlobal>

#include <algorithm>

namespace test_support {

class SmallDisk {
public:
    SmallDisk(const QString& folder, int kib, int files = 0) : folder_(folder) {
        QDir().mkpath(folder_);
        QString options = QStringLiteral("size=%1k").arg(kib);
        if (files > 0) options += QStringLiteral(",nr_inodes=%1").arg(files);
        mounted_ = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                               options, QStringLiteral("tmpfs"), folder_}) == 0;
    }
    ~SmallDisk() {
        if (mounted_) QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder_});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool works() const { return mounted_; }
    // Fills the disk but for about `leave` bytes.
    void fill(qint64 leave = 0) {
        QFile f(QDir(folder_).filePath(QStringLiteral("filler")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
        const QByteArray block(4096, 'f');
        while (f.write(block) == block.size()) {
        }
        f.close();
        f.resize(std::max<qint64>(0, f.size() - leave));
    }

    // Takes every file entry the disk has left, leaving its bytes free.
    void use_up_files() {
        for (int i = 0; i < 100000; ++i) {
            QFile f(QDir(folder_).filePath(QStringLiteral("entry-%1").arg(i)));
            if (!f.open(QIODevice::WriteOnly)) return;
        }
    }

private:
    QString folder_;
    bool mounted_ = false;
};

// The system's temporary folder moved to `folder` for the helper's life (TMPDIR, which Qt reads
// each time it is asked).
class TempFolderAt {
public:
    explicit TempFolderAt(const QString& folder) : had_(qEnvironmentVariableIsSet("TMPDIR")), old_(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TempFolderAt() {
        if (had_) qputenv("TMPDIR", old_);
        else qunsetenv("TMPDIR");
    }
    TempFolderAt(const TempFolderAt&) = delete;
    TempFolderAt& operator=(const TempFolderAt&) = delete;

private:
    bool had_;
    QByteArray old_;
};

}  // namespace test_support
