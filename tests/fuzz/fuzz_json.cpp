// The JSON reader: any text reads or is refused with JsonError, and what it reads writes back
// to a text that reads as the same value.

#include "app/base/json.h"

#include <cstdint>
#include <cstdlib>

using namespace malvek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const Json value = json_loads(text);
        const QString dumped = json_dumps(value);
        if (json_dumps(json_loads(dumped)) != dumped) std::abort();
    } catch (const JsonError&) {
    }
    return 0;
}
