#include <QFile>
#include <QFileInfo>

#include <exception>

#include "app/importer/read/readers.h"
#include "app/importer/records.h"

namespace malvek {

namespace {

// A path that names no regular file is refused before any reader opens it: a FIFO would keep the
// reader waiting for a writer and a device would never end.
void check_file(const QString& path) {
    QFile f(path);
    const QFileInfo info(path);
    if ((info.exists() && !info.isFile()) || !f.open(QIODevice::ReadOnly)) refuse_unopened(f);
}

DocContent read_kind(DocKind kind, const QString& path) {
    switch (kind) {
    case DocKind::Pdf: return _read_pdf(path);
    case DocKind::Xlsx: return _read_xlsx(path);
    case DocKind::Xls: return _read_xls(path);
    case DocKind::Docx: break;
    }
    return _read_docx(path);
}

}  // namespace

DocContent read_in_process(const QString& path) {
    const DocKind kind = doc_kind(path);
    check_file(path);
    try {
        return read_kind(kind, path);
    } catch (const ImportRefusal&) {
        throw;
    } catch (const Error& e) {
        std::throw_with_nested(ImportRefusal(open_failed_text(e.text())));
    } catch (const std::exception&) {
        // What such an error says (std::bad_alloc) means nothing to the user.
        std::throw_with_nested(ImportRefusal(unreadable_file_text()));
    }
}

}  // namespace malvek
