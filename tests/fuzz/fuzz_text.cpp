// The text helpers on any UTF-16, lone surrogates included; a cleaned file name never carries
// a separator and always stays in its folder.

#include "app/base/text.h"
#include "app/documents/output_file.h"
#include "app/model/paths.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

using namespace malvek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Qt warns of every path holding a NUL; the warnings would drown the fuzzer's own output.
    static const bool quiet = (qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}), true);
    (void)quiet;
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), static_cast<qsizetype>(size / 2));
    (void)trim(text);
    (void)split_ws(text);
    (void)code_points(text);
    (void)int_of_text(text);
    const QString name = safe_filename(text);
    if (!name.isValidUtf16()) std::abort();
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':') std::abort();
    }
    static const QString folder = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/Наряды"));
    try {
        check_output_path(QDir(folder).filePath(name + QStringLiteral(".xlsx")), folder);
    } catch (const OutputPathError&) {
        std::abort();
    }
    return 0;
}
