#include "app/store/plain_order.h"

#include <array>
#include <charconv>

namespace malvek {

namespace {

// A strict reader over the UTF-8 text: it accepts less than the full JSON reader, never more,
// and gives up (no value) at the first thing it does not take.
class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}

    std::optional<PlainOrder> document() {
        ws();
        if (!eat('{')) return std::nullopt;
        PlainOrder out;
        std::array<bool, 8> seen{};
        ws();
        if (!eat('}')) {
            for (;;) {
                ws();
                std::string_view key;
                if (!raw_key(key)) return std::nullopt;
                ws();
                if (!eat(':')) return std::nullopt;
                ws();
                if (!member(key, out, seen)) return std::nullopt;
                ws();
                if (eat(',')) continue;
                if (eat('}')) break;
                return std::nullopt;
            }
        }
        ws();
        if (p_ != s_.size()) return std::nullopt;
        return out;
    }

private:
    static constexpr int kMaxDepth = 64;

    bool eat(char c) {
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    char peek() const { return p_ < s_.size() ? s_[p_] : '\0'; }
    void ws() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
    }

    // A top-level member: the eight that linking looks at are checked for their kind.
    bool member(std::string_view key, PlainOrder& out, std::array<bool, 8>& seen) {
        static constexpr std::array<std::string_view, 8> KEYS{"client", "phone", "car", "plate_vin",
                                                              "mileage", "number", "works", "parts"};
        size_t k = 0;
        while (k < KEYS.size() && KEYS[k] != key) ++k;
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
        return peek() == '[' && parts(out.part_item_ids);
    }

    // The parts list, with the item id of each line object.
    bool parts(std::vector<long long>& ids) {
        ++p_;
        ws();
        if (eat(']')) return true;
        for (;;) {
            ws();
            if (peek() == '{') {
                if (!part_line(ids)) return false;
            } else if (!value(2)) {
                return false;
            }
            ws();
            if (eat(',')) continue;
            return eat(']');
        }
    }

    bool part_line(std::vector<long long>& ids) {
        ++p_;
        ws();
        if (eat('}')) return true;
        bool seen = false;
        for (;;) {
            ws();
            std::string_view key;
            if (!raw_key(key)) return false;
            ws();
            if (!eat(':')) return false;
            ws();
            if (key == "item_id") {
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
            } else if (!value(3)) {
                return false;
            }
            ws();
            if (eat(',')) continue;
            return eat('}');
        }
    }

    bool value(int depth) {
        if (depth > kMaxDepth) return false;
        switch (peek()) {
        case '"': return string(nullptr);
        case '{': return container('}', depth, true);
        case '[': return container(']', depth, false);
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: return number();
        }
    }

    bool container(char close, int depth, bool object) {
        ++p_;
        ws();
        if (eat(close)) return true;
        for (;;) {
            ws();
            if (object) {
                std::string_view key;
                if (!raw_key(key)) return false;
                ws();
                if (!eat(':')) return false;
                ws();
            }
            if (!value(depth + 1)) return false;
            ws();
            if (eat(',')) continue;
            return eat(close);
        }
    }

    bool literal(std::string_view word) {
        if (s_.substr(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    // A key without escapes, as its bytes.
    bool raw_key(std::string_view& key) {
        if (!eat('"')) return false;
        const size_t start = p_;
        while (p_ < s_.size() && s_[p_] != '"') {
            if (s_[p_] == '\\' || static_cast<unsigned char>(s_[p_]) < 0x20) return false;
            ++p_;
        }
        if (p_ == s_.size()) return false;
        key = s_.substr(start, p_ - start);
        ++p_;
        return true;
    }

    // A string with the simple escapes only; its text goes to out when out is given.
    bool string(QString* out) {
        ++p_;
        std::string text;
        for (;;) {
            if (p_ >= s_.size()) return false;
            const char c = s_[p_++];
            if (c == '"') break;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                if (out) text += c;
                continue;
            }
            if (p_ >= s_.size()) return false;
            const char e = s_[p_++];
            char decoded;
            switch (e) {
            case '"': decoded = '"'; break;
            case '\\': decoded = '\\'; break;
            case '/': decoded = '/'; break;
            case 'b': decoded = '\b'; break;
            case 'f': decoded = '\f'; break;
            case 'n': decoded = '\n'; break;
            case 'r': decoded = '\r'; break;
            case 't': decoded = '\t'; break;
            default: return false;  // \u among them
            }
            if (out) text += decoded;
        }
        if (out) {
            *out = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            if (out->isNull()) *out = QStringLiteral("");
        }
        return true;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number() {
        if (peek() == '-') ++p_;
        if (eat('0')) {
        } else if (digit(peek())) {
            while (digit(peek())) ++p_;
        } else {
            return false;
        }
        if (eat('.')) {
            if (!digit(peek())) return false;
            while (digit(peek())) ++p_;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++p_;
            if (peek() == '+' || peek() == '-') ++p_;
            if (!digit(peek())) return false;
            while (digit(peek())) ++p_;
        }
        return !digit(peek());
    }

    // A whole number within 64 bits, the only kind the order number takes here.
    bool integer(long long* out) {
        const size_t start = p_;
        if (!number()) return false;
        const std::string_view t = s_.substr(start, p_ - start);
        if (t.find_first_of(".eE") != std::string_view::npos) return false;
        long long v = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (out) *out = v;
        return r.ec == std::errc() && r.ptr == t.data() + t.size();
    }

    std::string_view s_;
    size_t p_ = 0;
};

}  // namespace

std::optional<PlainOrder> read_plain_order(std::string_view json) { return Scanner(json).document(); }

}  // namespace malvek
