// The decimal reader and the texts made from what it reads: no crash, no hang, no undefined
// behaviour, and the text form reads back as the same number.

#include "app/base/money.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace malvek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<Decimal> parsed = Decimal::parse(bytes);
    if (parsed) {
        const std::string text = parsed->to_std_string();
        const std::optional<Decimal> again = Decimal::parse(std::string_view(text));
        if (!again || again->to_std_string() != text) std::abort();
        try {
            (void)parsed->to_long_long();
        } catch (const DecimalError&) {
        }
    }
    const Decimal d = as_decimal(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    try {
        (void)fmt_money(d);
        (void)fmt_num(d);
        (void)(d + KOP);
        (void)(d * d);
    } catch (const DecimalError&) {
    }
    return 0;
}
