#pragma once

// Strict readers over the UTF-8 text of our own JSON writer, for the few members a hot path needs
// of many stored orders without building the whole tree. They accept less than the full JSON
// reader, never more, and give up (false) at the first thing they do not take: the caller then
// reads the text in full, so that it gets, or fails, exactly as reading it does.

#include <QString>

#include <optional>
#include <string_view>

namespace malvek {

class JsonScanner {
public:
    explicit JsonScanner(std::string_view s) : s_(s) {}

protected:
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
    bool at_end() const { return p_ == s_.size(); }
    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // Any value, skipped.
    bool value(int depth);
    bool literal(std::string_view word);
    // A key without escapes, as its bytes.
    bool raw_key(std::string_view& key);
    // A string with the simple escapes only; its text goes to out when out is given (empty text
    // is never null).
    bool string(QString* out);
    // The bytes of a string without escapes or control characters; false for any other string.
    bool raw_string(std::string_view& text);
    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number();
    // A whole number within 64 bits.
    bool integer(long long* out);
    // The members of an object at the current position ("{" not yet eaten), each handed to
    // member(key) with the position on its value; member must read the value and say whether it
    // took it.
    template <class F>
    bool members(F&& member) {
        if (!eat('{')) return false;
        ws();
        if (eat('}')) return true;
        for (;;) {
            ws();
            std::string_view key;
            if (!raw_key(key)) return false;
            ws();
            if (!eat(':')) return false;
            ws();
            if (!member(key)) return false;
            ws();
            if (eat(',')) continue;
            return eat('}');
        }
    }
    // The elements of a list ("[" not yet eaten), each handed to element() at its position.
    template <class F>
    bool elements(F&& element) {
        if (!eat('[')) return false;
        ws();
        if (eat(']')) return true;
        for (;;) {
            ws();
            if (!element()) return false;
            ws();
            if (eat(',')) continue;
            return eat(']');
        }
    }

    std::string_view s_;
    size_t p_ = 0;

private:
    bool container(char close, int depth, bool object);
};

}  // namespace malvek
