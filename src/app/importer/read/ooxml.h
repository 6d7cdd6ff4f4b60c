#pragma once

// Reading the parts of an Office Open XML package (XLSX, XLSM, DOCX) as a stream, with every member
// held to an inflation limit so that a crafted archive cannot fill the memory.

#include <QString>
#include <QXmlStreamReader>

#include <functional>
#include <memory>
#include <vector>

class QuaZip;

namespace malvek::ooxml {

// A member may inflate to at most this many bytes...
inline constexpr qint64 MAX_MEMBER_BYTES = 200LL * 1024 * 1024;
// ...and, once past the grace size, to at most this many times its compressed size.
inline constexpr qint64 MAX_INFLATE_RATIO = 100;
inline constexpr qint64 RATIO_GRACE_BYTES = 1024 * 1024;

// One relationship of a part, its target resolved to a member name ("xl/worksheets/sheet1.xml").
struct Relation {
    QString id;
    QString type;  // the full type URI; compare its last segment with `is_type`
    QString target;
};

// True when the relationship type's last path segment is `kind` ("worksheet", "officeDocument").
bool is_type(const Relation& rel, QStringView kind);

// The main namespaces of the formats, transitional and strict, and the relationships' ones.
bool is_main_ns(QStringView uri);
bool is_rel_ns(QStringView uri);

// True when the reader's current element has that local name in the main namespace.
inline bool is(const QXmlStreamReader& xml, QStringView local) {
    return xml.name() == local && is_main_ns(xml.namespaceUri());
}

// The value of the attribute of that local name, without a prefix or in the main namespace; empty
// when there is none. Take the element's attributes once (`xml.attributes()`) for several look-ups.
QStringView attr(const QXmlStreamAttributes& attrs, QStringView name);
inline QString attr(const QXmlStreamReader& xml, QStringView name) {
    return attr(xml.attributes(), name).toString();
}
// The same for an attribute in the relationships' namespace ("r:id").
QStringView rel_attr(const QXmlStreamAttributes& attrs, QStringView name);

// Throws Error with the system's message when the file cannot be opened for reading.
void require_readable(const QString& path);

class Package {
public:
    // Opens the archive; throws Error when it is missing, unreadable or not a zip archive. No member
    // may inflate past `max_member` bytes.
    explicit Package(const QString& path, qint64 max_member = MAX_MEMBER_BYTES);
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool contains(const QString& member);

    // Streams the member's XML through `body`, which reads from the reader it is given (and may stop
    // early). Throws Error when the member is missing, inflates past the limits, is damaged or is not
    // well-formed XML.
    void parse(const QString& member, const std::function<void(QXmlStreamReader&)>& body);

    // The relationships of a part (of the package itself for an empty name); none when it has no
    // relationships part. External targets are left out.
    std::vector<Relation> relations(const QString& part);

    // The target of the package's main document relationship, or `fallback` when it has none.
    QString main_part(const QString& fallback);

    // The title the core properties state (`dc:title`), as stated_title_of gives it; empty when
    // the package has none or its properties cannot be read, which leaves the document as readable.
    QString stated_title();

private:
    std::unique_ptr<QuaZip> zip_;
    qint64 max_member_;
};

}  // namespace malvek::ooxml
