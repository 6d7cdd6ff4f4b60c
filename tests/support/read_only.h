#pragma once

// Makes a file or folder unwritable for a test's life. Permission bits come first; root ignores
// them, so where writing still works the immutable attribute is set (chattr +i, Linux). Tests
// skip when neither takes effect: works() tells, by really trying to write.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace test_support {

class ReadOnly {
public:
    explicit ReadOnly(const QString& path) : path_(path), perms_(QFile::permissions(path)) {
        QFile::setPermissions(path_, perms_ & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                                 QFileDevice::WriteGroup | QFileDevice::WriteOther));
        if (!writable()) return;
        immutable_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
    }
    ~ReadOnly() {
        if (immutable_) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
        QFile::setPermissions(path_, perms_);
    }
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

    bool works() const { return !writable(); }

private:
    bool writable() const {
        if (QFileInfo(path_).isDir()) {
            QFile probe(QDir(path_).filePath(QStringLiteral(".probe")));
            const bool ok = probe.open(QIODevice::WriteOnly);
            if (ok) probe.remove();
            return ok;
        }
        QFile f(path_);
        return f.open(QIODevice::WriteOnly | QIODevice::Append);
    }

    QString path_;
    QFileDevice::Permissions perms_;
    bool immutable_ = false;
};

}  // namespace test_support
