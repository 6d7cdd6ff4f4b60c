// malvek_reader: the reading child the program starts for a supplier's file (reader_child.h). It
// reads the file's path from its standard input, reads the file under the limits and writes one
// frame to its standard output. It makes no application object: nothing here needs one.

#include <cstdio>
#include <cstring>
#include <exception>

#include "app/base/platform.h"
#include "app/importer/read/reader_child.h"
#include "app/importer/read/reader_frame.h"
#include "app/importer/records.h"

using namespace malvek;

namespace {

// A file's path, as the child reads it from its standard input.
constexpr std::size_t MAX_PATH_BYTES = 64 * 1024;

// The texts of an error and of the causes nested in it, outermost first.
void collect(const std::exception& e, QStringList& texts) {
    const auto* own = dynamic_cast<const Error*>(&e);
    texts << (own ? own->text() : QString::fromUtf8(e.what()));
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& cause) {
        collect(cause, texts);
    } catch (...) {
    }
}

QByteArray read_all_input() {
    QByteArray in;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0 && std::size_t(in.size()) <= MAX_PATH_BYTES)
        in.append(buf, qsizetype(n));
    return in;
}

QByteArray child_frame(const QString& path) {
    try {
        return reader_frame::encode(read_in_process(path));
    } catch (const ImportRefusal& e) {
        reader_frame::Refusal r;
        collect(e, r.texts);
        return reader_frame::encode(r);
    } catch (...) {
        return reader_frame::encode(reader_frame::Refusal{{unreadable_file_text(), QStringLiteral("an error of no known kind")}});
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], READER_MODE) != 0) {
        std::fprintf(stderr, "malvek_reader is started by malvek to read a supplier's document\n");
        return 2;
    }
    binary_std_streams();
    warm_heap_until_input(READ_HEAP_AHEAD);
    // A child started ahead waits for its file as long as the user chooses: the limits count from it.
    const QByteArray path = read_all_input();
    limit_this_process({READ_ADDRESS_SPACE, READ_CPU_SECONDS, READ_DEADLINE_MS / 1000 + 2});
    const QByteArray frame =
        path.size() <= qsizetype(MAX_PATH_BYTES)
            ? child_frame(QString::fromUtf8(path))
            : reader_frame::encode(reader_frame::Refusal{{unreadable_file_text(), QStringLiteral("the path given is too long")}});
    const bool written = std::fwrite(frame.constData(), 1, std::size_t(frame.size()), stdout) == std::size_t(frame.size()) &&
                         std::fflush(stdout) == 0;
    return written ? 0 : 1;
}
