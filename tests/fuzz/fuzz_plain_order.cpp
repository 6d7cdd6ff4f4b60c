// The quick reader of stored orders that the opening of an older file uses: whatever it takes,
// the JSON reader takes too, and the five texts are those of the members the JSON reader finds.

#include "app/base/json.h"
#include "app/store/plain_order.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace malvek;

namespace {

QString member_text(const Json& order, const char* key) {
    const Json& v = order.value(QString::fromLatin1(key));
    if (v.is_null()) return QString();
    if (!v.is_string()) std::abort();
    return v.to_string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<PlainOrder> plain = read_plain_order(bytes);
    if (!plain) return 0;
    try {
        const Json order = json_loads(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (!order.is_object()) std::abort();
        if (member_text(order, "client") != plain->client || member_text(order, "phone") != plain->phone ||
            member_text(order, "car") != plain->car || member_text(order, "plate_vin") != plain->plate_vin ||
            member_text(order, "mileage") != plain->mileage)
            std::abort();
    } catch (const Error&) {
        std::abort();
    }
    return 0;
}
