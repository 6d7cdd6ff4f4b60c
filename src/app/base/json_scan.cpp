/*
 * Steps a cursor over UTF-8 bytes to check or skip JSON values without building them. value
 * chooses by the first byte, and container calls it again for nested content, one level deeper.
 * False means the text was not taken, and p_ may then stand in the middle of it; raw_string is the
 * exception and puts p_ back.
 */
#include "app/base/json_scan.h"

#include <charconv>
#include <string>

namespace malvek {

bool JsonScanner::value(int depth) {
    if (depth > kMaxDepth) return false;
    switch (peek()) {
    case '"': {
        // Most texts have no escapes: passed over without building them.
        std::string_view skipped;
        // The second attempt works because raw_string has returned p_ to the opening quote, which
        // string skips unchecked.
        return raw_string(skipped) || string(nullptr);
    }
    case '{': return container('}', depth, true);
    case '[': return container(']', depth, false);
    case 't': return literal("true");
    case 'f': return literal("false");
    case 'n': return literal("null");
    default: return number();
    }
}

bool JsonScanner::container(char close, int depth, bool object) {
    ++p_;
    ws();
    // Tested once, before the loop, so an empty container passes but a close right after a comma
    // does not.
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

bool JsonScanner::literal(std::string_view word) {
    if (s_.substr(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
}

bool JsonScanner::raw_key(std::string_view& key) {
    if (!eat('"')) return false;
    const size_t start = p_;
    while (p_ < s_.size() && s_[p_] != '"') {
        if (s_[p_] == '\\' || static_cast<unsigned char>(s_[p_]) < 0x20) return false;
        ++p_;
    }
    if (p_ == s_.size()) return false;
    // A view into the scanned text, not a copy: it is valid only as long as those bytes are.
    key = s_.substr(start, p_ - start);
    ++p_;
    return true;
}

bool JsonScanner::raw_string(std::string_view& text) {
    const size_t start = p_;
    if (!raw_key(text)) {
        p_ = start;
        return false;
    }
    return true;
}

bool JsonScanner::string(QString* out) {
    ++p_;
    std::string text;
    for (;;) {
        if (p_ >= s_.size()) return false;
        const char c = s_[p_++];
        if (c == '"') break;
        if (static_cast<unsigned char>(c) < 0x20) return false;
        if (c != '\\') {
            // Bytes are gathered first and decoded together at the end, so multi-byte UTF-8
            // characters are never split. Without out the string is merely checked.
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

bool JsonScanner::number() {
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
    // Refuses a leading zero: "01" stops after the 0 with a digit still ahead. The other paths
    // have already consumed their digits.
    return !digit(peek());
}

bool JsonScanner::integer(long long* out) {
    const size_t start = p_;
    if (!number()) return false;
    const std::string_view t = s_.substr(start, p_ - start);
    if (t.find_first_of(".eE") != std::string_view::npos) return false;
    long long v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // Written before the range is checked, so out means something only when the result is true.
    // 1.0 and 1e3 are refused earlier, without touching it.
    if (out) *out = v;
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

}  // namespace malvek
