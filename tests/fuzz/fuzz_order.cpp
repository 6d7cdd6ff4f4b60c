// The stored order reader: any stored text gives an order or a refusal with an Error, and the
// stored form settles after one writing (number 0, an empty unit or status read as their defaults).

#include "app/model/models.h"

#include <cstdint>
#include <cstdlib>

using namespace malvek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const Order order = Order::from_json(text);
        const QString stored = Order::from_json(order.to_json()).to_json();
        if (Order::from_json(stored).to_json() != stored) std::abort();
        (void)order.total();
    } catch (const Error&) {
    }
    return 0;
}
