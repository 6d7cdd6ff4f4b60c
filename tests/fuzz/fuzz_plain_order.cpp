// The quick reader of stored orders that the opening of an older file uses: whatever it takes,
// the JSON reader takes too, the five texts are those of the members the JSON reader finds, and
// the part lines' item ids are those the part-line triggers' statement gives.

#include "app/base/json.h"
#include "app/store/plain_order.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

using namespace malvek;

namespace {

QString member_text(const Json& order, const char* key) {
    const Json& v = order.value(QString::fromLatin1(key));
    if (v.is_null()) return QString();
    if (!v.is_string()) std::abort();
    return v.to_string();
}

// The item ids as SQLite's own JSON functions find them in the text.
std::vector<long long> sql_item_ids(std::string_view text) {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        return d;
    }();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT json_extract(p.value, '$.item_id') FROM json_each(CASE WHEN json_valid(?1) THEN ?1 "
                       "ELSE '{}' END, '$.parts') p WHERE p.type = 'object' "
                       "AND json_type(p.value, '$.item_id') IN ('integer', 'real', 'true', 'false')",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    std::vector<long long> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 0) != SQLITE_INTEGER) std::abort();
        out.push_back(sqlite3_column_int64(st, 0));
    }
    sqlite3_finalize(st);
    return out;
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
        if (sql_item_ids(bytes) != plain->part_item_ids) std::abort();
    } catch (const Error&) {
        std::abort();
    }
    return 0;
}
