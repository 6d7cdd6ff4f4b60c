#include "app/store/order_search.h"

#include "app/store/crm_keys.h"
#include "app/store/storage_base.h"

#include <QString>

#include <sqlite3.h>

#include <charconv>
#include <string>
#include <string_view>

namespace malvek {

namespace {

// Lower-cases ASCII and the basic Cyrillic block (U+0400-U+045F), the letters an order holds
// almost always, and with yo_as_e writes "ё" as "е"; false as soon as anything else is met,
// which then takes Qt's full rule.
bool lower_common(const unsigned char* s, int n, std::string& out, bool yo_as_e) {
    out.resize(std::size_t(n));
    char* o = out.data();
    for (int i = 0; i < n; ++i) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            o[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            continue;
        }
        if ((c != 0xD0 && c != 0xD1) || i + 1 >= n || (s[i + 1] & 0xC0) != 0x80) return false;
        int cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
        if (cp > 0x45F) return false;
        if (cp < 0x410)
            cp += 0x50;  // Ѐ..Џ -> ѐ..џ
        else if (cp < 0x430)
            cp += 0x20;  // А..Я -> а..я
        if (yo_as_e && cp == 0x451) cp = 0x435;  // ё -> е, the same two bytes long
        o[i] = char(0xC0 | (cp >> 6));
        o[i + 1] = char(0x80 | (cp & 0x3F));
        ++i;
    }
    return true;
}

// Called for every listed column of every row: no allocation on the common path.
void lower_contains(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* q = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const std::string_view query(q ? q : "", q ? std::size_t(sqlite3_value_bytes(argv[1])) : 0);
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_int(ctx, 0);
        return;
    case SQLITE_INTEGER: {
        // Its text is its digits, as SQLite itself writes them.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, sqlite3_value_int64(v)).ptr;
        sqlite3_result_int(ctx, std::string_view(digits, std::size_t(end - digits)).find(query) != std::string_view::npos);
        return;
    }
    default:
        break;
    }
    const auto* text = reinterpret_cast<const unsigned char*>(sqlite3_value_text(v));
    if (!text) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const int n = sqlite3_value_bytes(v);
    thread_local std::string lower;
    bool found = false;
    if (lower_common(text, n, lower, true)) {
        // A byte match in UTF-8 is a match of whole characters.
        found = std::string_view(lower).find(query) != std::string_view::npos;
    } else {
        // The quick rule has already failed on this text: straight to Qt's.
        const QByteArray full = fold_yo(QString::fromUtf8(reinterpret_cast<const char*>(text), n).toLower()).toUtf8();
        found = std::string_view(full.constData(), std::size_t(full.size())).find(query) != std::string_view::npos;
    }
    sqlite3_result_int(ctx, found);
}

// The phone key of the text (norm_phone), then the test; ASCII text, which phones almost always
// are, without leaving its bytes.
void phone_contains(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* q = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!q || !text || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const std::string_view query(q, std::size_t(sqlite3_value_bytes(argv[1])));
    const std::string_view bytes(text, std::size_t(sqlite3_value_bytes(argv[0])));
    std::string digits;
    bool ascii = true;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    if (ascii) {
        if (digits.size() > 10) digits.erase(0, digits.size() - 10);
    } else {
        const QByteArray key = norm_phone(QString::fromUtf8(text, qsizetype(bytes.size()))).toUtf8();
        digits.assign(key.constData(), std::size_t(key.size()));
    }
    sqlite3_result_int(ctx, digits.find(query) != std::string::npos);
}

// Appends the plate key of the text (norm_plate) in UTF-8; false when the text holds anything
// but ASCII and the basic Cyrillic letters, which then takes Qt's full rule.
bool plate_key_common(const unsigned char* s, int n, std::string& out) {
    // Cyrillic twins of the Latin capitals A B E K M H O P C T Y X, as code points.
    static constexpr char16_t TWIN[26] = {0x410, 0x412, 0x421, 0, 0x415, 0, 0, 0x41D, 0, 0, 0x41A, 0, 0x41C,
                                          0,     0x41E, 0x420, 0, 0,     0, 0x422, 0, 0, 0,     0x425, 0x423, 0};
    const auto put = [&out](int cp) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    };
    out.clear();
    for (int i = 0; i < n; ++i) {
        unsigned char c = s[i];
        if (c < 0x80) {
            if (c == ' ') continue;
            if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
            if (c >= 'A' && c <= 'Z' && TWIN[c - 'A']) put(TWIN[c - 'A']);
            else out.push_back(char(c));
            continue;
        }
        if ((c != 0xD0 && c != 0xD1) || i + 1 >= n || (s[i + 1] & 0xC0) != 0x80) return false;
        int cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
        if (cp > 0x45F) return false;
        if (cp >= 0x450)
            cp -= 0x50;  // ѐ..џ -> Ѐ..Џ
        else if (cp >= 0x430)
            cp -= 0x20;  // а..я -> А..Я
        put(cp);
        ++i;
    }
    return true;
}

void plate_contains(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* q = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const auto* text = reinterpret_cast<const unsigned char*>(sqlite3_value_text(argv[0]));
    if (!q || !text || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const std::string_view query(q, std::size_t(sqlite3_value_bytes(argv[1])));
    const int n = sqlite3_value_bytes(argv[0]);
    thread_local std::string key;
    if (!plate_key_common(text, n, key)) {
        const QByteArray full = norm_plate(QString::fromUtf8(reinterpret_cast<const char*>(text), n)).toUtf8();
        key.assign(full.constData(), std::size_t(full.size()));
    }
    sqlite3_result_int(ctx, key.find(query) != std::string::npos);
}

}  // namespace

QByteArray unicode_lower_utf8(const char* text, int size) {
    std::string common;
    if (lower_common(reinterpret_cast<const unsigned char*>(text), size, common, false))
        return QByteArray(common.data(), qsizetype(common.size()));
    return QString::fromUtf8(text, size).toLower().toUtf8();
}

void register_search_functions(sqlite3* db) {
    const auto add = [db](const char* name, void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
        check_sqlite(db, sqlite3_create_function_v2(db, name, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                                    nullptr, fn, nullptr, nullptr, nullptr));
    };
    add("lower_contains", lower_contains);
    add("phone_contains", phone_contains);
    add("plate_contains", plate_contains);
}

}  // namespace malvek
