#pragma once

// A folder on a disk of a few hundred kilobytes for a test's life (a tmpfs mount, which needs
// root on Linux): what a full disk does to a write, on real files. Tests skip where it cannot
// be made; works() tells.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace test_support {

class SmallDisk {
public:
    SmallDisk(const QString& folder, int kib) : folder_(folder) {
        QDir().mkpath(folder_);
        mounted_ = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                               QStringLiteral("size=%1k").arg(kib), QStringLiteral("tmpfs"), folder_}) == 0;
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

private:
    QString folder_;
    bool mounted_ = false;
};

}  // namespace test_support
