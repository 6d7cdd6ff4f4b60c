// The reading child's frame as the waiting side reads it: whatever bytes come, the reader takes them
// or refuses them, and what it takes is exactly one frame, which written again gives those bytes.

#include "app/importer/read/reader_frame.h"

#include <cstdint>
#include <cstdlib>

using namespace malvek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto frame = reader_frame::decode(bytes);
    if (!frame) return 0;
    const QByteArray again = std::visit([](const auto& v) { return reader_frame::encode(v); }, *frame);
    if (again != bytes) std::abort();
    return 0;
}
