/*
 * Opens an Office package as a zip archive and streams its XML members under a limit on inflated
 * size. Package checks the archive once on opening; after that, parse selects a member, wraps it
 * in a BoundedMember and lets the caller's body pull XML from it. Limits and damage look like an
 * early end of data to the XML reader, so parse asks the device for the real cause once body
 * returns. The relationship and title look-ups are built on parse. All of them move the archive's
 * single current-file position, so one Package cannot serve two reads at once.
 */
#include "app/importer/read/ooxml.h"

#include <QFile>
#include <QIODevice>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <algorithm>

#include "app/base/errors.h"
#include "app/importer/read/readers.h"
#include "app/importer/read/xls_scan.h"

namespace malvek::ooxml {

namespace {

// A member read through inflation, stopped as soon as it grows past its limit. The reader above it
// then sees the end of data; `over()` tells why.
class BoundedMember : public QIODevice {
public:
    BoundedMember(QuaZip* zip, qint64 limit) : file_(zip), limit_(limit) {}

    // The archive's current file must already be the wanted member, since file_ opens whichever
    // one is selected.
    bool start() { return file_.open(QIODevice::ReadOnly) && open(QIODevice::ReadOnly); }
    bool over() const { return over_; }
    bool damaged() const { return damaged_; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override {
        if (over_ || damaged_) return -1;
        // Asks for at most one byte beyond the limit, which tells a member of exactly that size
        // from a larger one. With a limit of 100 and 100 bytes already read, one more byte is
        // requested: getting none means the member fits, getting one sets over_.
        const qint64 n = file_.read(data, std::min(max, limit_ - inflated_ + 1));
        if (n < 0) {
            damaged_ = true;
            return -1;
        }
        inflated_ += n;
        if (inflated_ > limit_) {
            over_ = true;
            return -1;
        }
        if (n == 0 && file_.atEnd() && file_.getZipError() != 0) damaged_ = true;
        // For a sequential device 0 means "nothing yet" and -1 means the end, so an empty read is
        // turned into -1.
        return n == 0 ? -1 : n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QuaZipFile file_;
    qint64 limit_;
    qint64 inflated_ = 0;
    bool over_ = false;
    bool damaged_ = false;
};

// Keeps the trailing slash, so a name can be appended directly: "xl/workbook.xml" gives "xl/", and
// a name without a folder gives the empty text.
QString part_dir(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target against the folder of its source part, "." and ".." resolved.
QString resolve(const QString& dir, QStringView target) {
    // A leading slash counts from the package root; otherwise the target is joined to the folder:
    // "xl/" with "../docProps/core.xml" becomes "docProps/core.xml".
    QString path = target.startsWith(u'/') ? target.mid(1).toString() : dir + target.toString();
    QStringList out;
    for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == QLatin1String(".")) continue;
        if (piece == QLatin1String("..")) {
            // A ".." with no folder left to leave is ignored, so the result stays within the
            // package.
            if (!out.isEmpty()) out.removeLast();
            continue;
        }
        out << piece;
    }
    return out.join(u'/');
}

QString size_text(qint64 bytes) { return QString::number(bytes / (1024 * 1024)); }

// Throws Error with the Russian reason and, nested in it, the English detail for the log.
[[noreturn]] void fail(const QString& reason, const QString& detail) {
    // The detail is thrown and caught at once because throw_with_nested attaches the exception
    // being handled at that moment.
    try {
        throw Error(detail);
    } catch (const Error&) {
        std::throw_with_nested(Error(reason));
    }
}

// A file that opens as no zip archive: an Office file encrypted with a password is a compound file
// holding the encrypted package, and so is a document of the old formats under a new suffix.
[[noreturn]] void refuse_not_zip(const QString& path, int zip_error) {
    QFile f(path);
    QByteArray head;
    if (f.open(QIODevice::ReadOnly)) head = f.read(8);
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        // The first 8 bytes have been consumed, and the name scan needs the file from its start.
        f.seek(0);
        const auto names = xls_scan::compound_names(f.readAll());
        if (names && std::find(names->begin(), names->end(), QStringLiteral("EncryptedPackage")) != names->end())
            fail(QStringLiteral("файл защищён паролем — снимите пароль и сохраните заново."),
                 QStringLiteral("an encrypted Office package (a compound file holding EncryptedPackage)"));
        fail(QStringLiteral("это документ старого формата Office под новым расширением — откройте его и сохраните "
                            "заново как .xlsx или .docx."),
             QStringLiteral("a compound file, not a zip archive"));
    }
    fail(QStringLiteral("файл повреждён или это не документ Office."),
         QStringLiteral("not a zip archive (zip error %1)").arg(zip_error));
}

}  // namespace

bool is_type(const Relation& rel, QStringView kind) {
    // The character before `kind` must be a slash, so "worksheet" does not match a type ending in
    // "/dialogworksheet". The size test keeps that index from going below zero.
    return rel.type.endsWith(kind) && rel.type.size() > kind.size() && rel.type[rel.type.size() - kind.size() - 1] == u'/';
}

bool is_main_ns(QStringView uri) {
    return uri == u"http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
           uri == u"http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
           uri == u"http://purl.oclc.org/ooxml/spreadsheetml/main" ||
           uri == u"http://purl.oclc.org/ooxml/wordprocessingml/main";
}

bool is_rel_ns(QStringView uri) {
    return uri == u"http://schemas.openxmlformats.org/officeDocument/2006/relationships" ||
           uri == u"http://purl.oclc.org/ooxml/officeDocument/relationships";
}

// The returned view points into the attributes' own data, so `attrs` must outlive it.
QStringView attr(const QXmlStreamAttributes& attrs, QStringView name) {
    for (const QXmlStreamAttribute& a : attrs)
        if (a.name() == name && (a.namespaceUri().isEmpty() || is_main_ns(a.namespaceUri()))) return a.value();
    return {};
}

QStringView rel_attr(const QXmlStreamAttributes& attrs, QStringView name) {
    for (const QXmlStreamAttribute& a : attrs)
        if (a.name() == name && is_rel_ns(a.namespaceUri())) return a.value();
    return {};
}

void require_readable(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw Error(f.errorString());
}

Package::Package(const QString& path, qint64 max_member)
    : zip_(std::make_unique<QuaZip>(path)), max_member_(max_member) {
    // Comes before the zip is opened, so that a missing or locked file is reported with the
    // system's message and not as a damaged document.
    require_readable(path);
    if (!zip_->open(QuaZip::mdUnzip)) refuse_not_zip(path, zip_->getZipError());
    // members are looked up whatever their letter case: two of one name leave it unknown which is meant
    QStringList names = zip_->getFileNameList();
    for (QString& n : names) n = n.toLower();
    // Sorting puts equal names side by side, so comparing neighbours finds every duplicate.
    names.sort();
    for (qsizetype i = 1; i < names.size(); ++i)
        if (names[i] == names[i - 1])
            throw Error(QStringLiteral("в файле повторяются части (часть «%1» записана дважды) — файл повреждён.")
                            .arg(names[i]));
}

// Defined here, where QuaZip is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete it.
Package::~Package() = default;

// Also makes the member found the archive's current file, which parse depends on.
bool Package::contains(const QString& member) { return zip_->setCurrentFile(member, QuaZip::csInsensitive); }

void Package::parse(const QString& member, const std::function<void(QXmlStreamReader&)>& body) {
    if (!contains(member)) throw Error(QStringLiteral("в архиве нет части «%1».").arg(member));
    QuaZipFileInfo64 info;
    zip_->getCurrentFileInfo(&info);
    // 5,000 compressed bytes times 100 is under the grace size, so 1 MiB is allowed; 50,000 allow
    // 5,000,000; 3 MiB would allow 300 MiB, which the default max_member_ cuts to 200 MiB.
    const qint64 by_ratio = std::max<qint64>(RATIO_GRACE_BYTES, qint64(info.compressedSize) * MAX_INFLATE_RATIO);
    const qint64 limit = std::min(max_member_, by_ratio);
    BoundedMember dev(zip_.get(), limit);
    if (!dev.start()) throw Error(QStringLiteral("часть архива «%1» не читается.").arg(member));
    QXmlStreamReader xml(&dev);
    body(xml);
    // Checked before the XML error: a member cut off at its limit also leaves broken markup, and
    // that message would hide the cause. If body stops early, only what was read up to then is
    // judged.
    if (dev.over()) {
        if (limit == max_member_)
            throw Error(QStringLiteral("часть архива «%1» распаковывается больше чем в %2 МБ.")
                            .arg(member, size_text(max_member_)));
        throw Error(QStringLiteral("часть архива «%1» распаковывается больше чем в %2 раз от сжатого размера.")
                        .arg(member)
                        .arg(MAX_INFLATE_RATIO));
    }
    if (dev.damaged()) throw Error(QStringLiteral("часть архива «%1» повреждена.").arg(member));
    if (xml.hasError())
        fail(QStringLiteral("часть «%1» повреждена — её разметка не читается.").arg(member),
             QStringLiteral("%1, line %2, column %3: %4")
                 .arg(member)
                 .arg(xml.lineNumber())
                 .arg(xml.columnNumber())
                 .arg(xml.errorString()));
}

std::vector<Relation> Package::relations(const QString& part) {
    const QString dir = part_dir(part);
    const QString name = part.mid(dir.size());
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the empty name gives
    // "_rels/.rels".
    const QString rels = dir + QStringLiteral("_rels/") + name + QStringLiteral(".rels");
    std::vector<Relation> out;
    if (!contains(rels)) return out;
    parse(rels, [&](QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship") continue;
            const QXmlStreamAttributes a = xml.attributes();  // const: iterating a copy must not detach it
            if (a.value(QLatin1String("TargetMode")) == u"External") continue;
            // Targets count from the source part's folder, not from the "_rels" folder the list is
            // stored in.
            out.push_back({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(), resolve(dir, a.value(QLatin1String("Target")))});
        }
    });
    return out;
}

QString Package::main_part(const QString& fallback) {
    // The first matching relationship wins; whether its target exists is not checked here.
    for (const Relation& r : relations(QString()))
        if (is_type(r, u"officeDocument")) return r.target;
    return fallback;
}

QString Package::stated_title() {
    try {
        QString member = QStringLiteral("docProps/core.xml");
        // The usual name stands unless a relationship gives another; with several, the last one is
        // used.
        for (const Relation& r : relations(QString()))
            if (is_type(r, u"core-properties")) member = r.target;
        if (!contains(member)) return {};
        QString title;
        bool too_long = false;
        parse(member, [&](QXmlStreamReader& xml) {
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"title" &&
                    xml.namespaceUri() == u"http://purl.org/dc/elements/1.1/") {
                    // Text may arrive in several pieces, so they are joined until another kind of
                    // token comes or the limit is passed.
                    for (; xml.readNext() == QXmlStreamReader::Characters && !too_long;) {
                        title += xml.text();
                        too_long = title.size() > MAX_STATED_TITLE;
                    }
                    return;
                }
        });
        // An overlong title is dropped whole, not shortened.
        return too_long ? QString() : stated_title_of(title);
    } catch (const Error&) {
        return {};
    }
}

}  // namespace malvek::ooxml
