/*
 * Reads stored orders in slices and takes from each JSON text the few values that linking and the
 * part-line index need. StoredOrders runs the query and passes each text to read_plain_order,
 * whose Scanner walks the members once and gives up at the first thing outside the plain form.
 * Such an order stays in the list without a plain reading. Each slice starts after the last id
 * kept, so the rows gathered so far are also the reading position.
 */
#include "app/store/plain_order.h"

#include "app/base/json_scan.h"
#include "app/store/storage_base.h"

#include <sqlite3.h>

#include <array>
#include <limits>

namespace malvek {

namespace {

class Scanner : public JsonScanner {
public:
    using JsonScanner::JsonScanner;

    // Fields fill while the scan runs, but a later failure, or text after the closing brace, drops
    // them all.
    std::optional<PlainOrder> document() {
        ws();
        PlainOrder out;
        std::array<bool, 8> seen{};
        if (!members([&](std::string_view key) { return member(key, out, seen); })) return std::nullopt;
        ws();
        if (!at_end()) return std::nullopt;
        return out;
    }

private:
    // A top-level member: the eight that linking looks at are checked for their kind.
    bool member(std::string_view key, PlainOrder& out, std::array<bool, 8>& seen) {
        // The order matters: places 0 to 4 match the fields array below, 5 is the number, 6 works
        // and 7 parts.
        static constexpr std::array<std::string_view, 8> KEYS{"client", "phone", "car", "plate_vin",
                                                              "mileage", "number", "works", "parts"};
        size_t k = 0;
        while (k < KEYS.size() && KEYS[k] != key) ++k;
        // Other members are still scanned as JSON, so a fault inside one refuses the whole order.
        // The number given to value grows with nesting: 1 here, 2 for a list's element, 3 for a
        // line's member.
        if (k == KEYS.size()) return value(1);
        if (seen[k]) return false;  // which of two the full reader keeps is its own affair
        seen[k] = true;
        if (k < 5) {
            QString* const fields[] = {&out.client, &out.phone, &out.car, &out.plate_vin, &out.mileage};
            if (literal("null")) return true;
            return peek() == '"' && string(fields[k]);
        }
        if (k == 5) return literal("null") || integer(nullptr);
        if (k == 6) return peek() == '[' && value(1);
        return peek() == '[' && elements([&] { return peek() == '{' ? part_line(out.part_item_ids) : value(2); });
    }

    // Collects the id of one line: 7 adds 7, true adds 1, while a text such as "7" is scanned as a
    // plain value and adds nothing.
    bool part_line(std::vector<long long>& ids) {
        bool seen = false;
        return members([&](std::string_view key) {
            if (key != "item_id") return value(3);
            if (seen) return false;
            seen = true;
            long long id = 0;
            if (literal("true")) ids.push_back(1);
            else if (literal("false")) ids.push_back(0);
            else if (digit(peek()) || peek() == '-') {
                if (!integer(&id)) return false;  // a fraction is left to the full reader
                ids.push_back(id);
            } else if (!value(3)) {
                return false;
            }
            return true;
        });
    }
};

}  // namespace

std::optional<PlainOrder> read_plain_order(std::string_view json) { return Scanner(json).document(); }

StoredOrders::StoredOrders(const StorageBase& store, int slice) : StoredOrders(store.db, slice) {}

StoredOrders::StoredOrders(sqlite3* db, int slice)
    : read_(db, "SELECT id, data, date, number FROM orders WHERE id > ? ORDER BY id LIMIT ?"), slice_(slice) {}

size_t StoredOrders::read_more() {
    if (complete_) return 0;
    const size_t before = rows_.size();
    // The first slice starts from the lowest possible number, so negative ids are read as well.
    read_.bind_all(rows_.empty() ? std::numeric_limits<long long>::min() : rows_.back().id, slice_);
    while (read_.step()) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(read_.handle(), 1));
        // The size is asked after the text, so it counts UTF-8 bytes. The view is used up before
        // the next step, which would invalidate it.
        const auto size = static_cast<size_t>(sqlite3_column_bytes(read_.handle(), 1));
        rows_.push_back({read_.int64(0), text ? read_plain_order(std::string_view(text, size)) : std::nullopt,
                         read_.text(2), read_.opt_int64(3).value_or(0)});
    }
    read_.reset();
    const size_t added = rows_.size() - before;
    // A short slice means the end. With slices of 2000, 4500 orders come as 2000, 2000 and 500;
    // 4000 orders need a third, empty read to find it out.
    if (added < static_cast<size_t>(slice_)) complete_ = true;
    return added;
}

const std::vector<StoredOrder>& StoredOrders::rows() {
    while (read_more() > 0) {
    }
    return rows_;
}

}  // namespace malvek
