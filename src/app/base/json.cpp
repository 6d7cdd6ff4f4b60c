/*
 * Holds JSON values in memory, turns them into text and reads text back. An object is two parallel
 * vectors, keys_ and items_, and set and remove change both together so that index i names the
 * same member in each. json_dumps recurses through the value with write_value, appending to one
 * shared QString. json_loads runs a recursive-descent Reader whose methods share the cursor p_:
 * value picks the kind by its first character, and object and array call value again for what they
 * contain. Each reading method leaves p_ just past the text it took; bad text ends the whole read
 * with a JsonError that carries the position.
 */
#include "app/base/json.h"

#include "app/base/text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace malvek {

// ---- values ----------------------------------------------------------------------------------

Json Json::array(std::vector<Json> items) {
    Json j;
    j.type_ = Type::Array;
    j.items_ = std::move(items);
    return j;
}

Json Json::object(std::initializer_list<Member> members) {
    Json j;
    j.type_ = Type::Object;
    // Going through set rather than appending keeps keys unique: with a repeated key in the list,
    // the later value replaces the earlier one at the earlier position.
    for (const Member& m : members) j.set(m.first, m.second);
    return j;
}

Json Json::big_int(const QString& digits) {
    Json j;
    j.type_ = Type::BigInt;
    // The digits are stored as given, without a check, and write_value later puts them out
    // unquoted, so the caller must pass a well-formed integer.
    j.s_ = digits;
    return j;
}

bool Json::to_bool() const {
    if (type_ != Type::Bool) throw JsonError(QStringLiteral("JSON: ожидалось логическое значение"));
    return b_;
}

long long Json::to_int() const {
    if (type_ != Type::Int) throw JsonError(QStringLiteral("JSON: ожидалось целое число"));
    return i_;
}

double Json::to_double() const {
    if (type_ == Type::Double) return d_;
    if (type_ == Type::Int) return static_cast<double>(i_);
    // A BigInt ends up here too: it is not converted to a double, so callers that accept every
    // is_number() value must handle it apart, through to_string().
    throw JsonError(QStringLiteral("JSON: ожидалось число"));
}

const QString& Json::to_string() const {
    if (type_ != Type::String && type_ != Type::BigInt)
        throw JsonError(QStringLiteral("JSON: ожидалась строка"));
    return s_;
}

bool Json::truth() const {
    switch (type_) {
    case Type::Null: return false;
    case Type::Bool: return b_;
    case Type::Int: return i_ != 0;
    // No digits are looked at: an integer too large for 64 bits cannot be zero.
    case Type::BigInt: return true;
    case Type::Double: return d_ != 0.0;  // NaN is true
    case Type::String: return !s_.isEmpty();
    case Type::Array:
    case Type::Object: return !items_.empty();
    }
    return false;
}

void Json::push_back(Json v) {
    if (type_ != Type::Array) throw JsonError(QStringLiteral("JSON: ожидался массив"));
    items_.push_back(std::move(v));
}

const Json* Json::find(const QString& key) const {
    if (type_ != Type::Object) return nullptr;
    // Linear scan in member order, so the cost grows with the number of members. The pointer
    // returned goes into items_ and stops being valid once a member is appended or removed.
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return &items_[i];
    return nullptr;
}

Json* Json::find(const QString& key) {
    // Reuses the const search; casting const away is allowed because this overload is called on a
    // non-const object.
    return const_cast<Json*>(static_cast<const Json*>(this)->find(key));
}

void Json::set(const QString& key, Json v) {
    if (type_ != Type::Object) throw JsonError(QStringLiteral("JSON: ожидался объект"));
    // Replacing in place keeps the member's position, which matters because the stored texts are
    // compared byte for byte. Setting "a" again in {"a": 1, "b": 2} leaves "a" first.
    if (Json* old = find(key)) {
        *old = std::move(v);
        return;
    }
    keys_.push_back(key);
    items_.push_back(std::move(v));
}

bool Json::remove(const QString& key) {
    // There is no type check because none is needed: keys_ stays empty for everything but objects,
    // so other kinds fall through to false.
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) {
            keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(i));
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

Json& Json::operator[](const QString& key) {
    if (Json* v = find(key)) return *v;
    set(key, Json());
    // The key was missing, so set appended the new null member and it is the last item. The
    // reference lasts until items_ next grows or shrinks; do not hold it while adding other
    // members.
    return items_.back();
}

const Json& Json::value(const QString& key) const {
    // One shared null serves every miss, which lets the method return a reference without
    // inserting anything, unlike operator[]. A non-object also gets this null, since find gives no
    // pointer for it.
    static const Json null_value;
    const Json* v = find(key);
    return v ? *v : null_value;
}

bool operator==(const Json& a, const Json& b) {
    // Kinds are compared first and nothing is widened, so the Int 1 and the Double 1.0 are
    // different values.
    if (a.type_ != b.type_) return false;
    switch (a.type_) {
    case Json::Type::Null: return true;
    case Json::Type::Bool: return a.b_ == b.b_;
    case Json::Type::Int: return a.i_ == b.i_;
    // Plain double comparison: NaN differs from itself, so a value holding a NaN is not equal even
    // to its own copy, while 0.0 equals -0.0.
    case Json::Type::Double: return a.d_ == b.d_;
    case Json::Type::BigInt:
    case Json::Type::String: return a.s_ == b.s_;
    case Json::Type::Array: return a.items_ == b.items_;
    // Both vectors are compared in order, so {"a": 1, "b": 2} and {"b": 2, "a": 1} are unequal.
    // The items are compared through this same operator, to any depth.
    case Json::Type::Object: return a.keys_ == b.keys_ && a.items_ == b.items_;
    }
    return false;
}

// ---- writing ---------------------------------------------------------------------------------

namespace {

// JSON's names for the special values; everything else in the shortest round-trip text.
QString double_text(double x) {
    if (std::isnan(x)) return QStringLiteral("NaN");
    if (std::isinf(x)) return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return float_text(x);
}

void write_string(QString& out, const QString& s) {
    static const char hex[] = "0123456789abcdef";
    out += QLatin1Char('"');
    for (QChar ch : s) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        default:
            if (c < 0x20) {
                out += QLatin1String("\\u00");
                out += QLatin1Char(hex[c >> 4]);
                out += QLatin1Char(hex[c & 0xF]);
            } else {
                // Everything else goes out unit by unit, so both halves of a surrogate pair are
                // copied in order and non-ASCII text stays readable.
                out += ch;
            }
        }
    }
    out += QLatin1Char('"');
}

void write_value(QString& out, const Json& v) {
    switch (v.type()) {
    case Json::Type::Null: out += QLatin1String("null"); break;
    case Json::Type::Bool: out += v.to_bool() ? QLatin1String("true") : QLatin1String("false"); break;
    case Json::Type::Int: out += QString::number(v.to_int()); break;
    // The digits go out without quotes, so the reader sees a number again and rebuilds the BigInt.
    case Json::Type::BigInt: out += v.to_string(); break;
    case Json::Type::Double: out += double_text(v.to_double()); break;
    case Json::Type::String: write_string(out, v.to_string()); break;
    case Json::Type::Array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const Json& e : v.items()) {
            if (!first) out += QLatin1String(", ");
            first = false;
            write_value(out, e);
        }
        out += QLatin1Char(']');
        break;
    }
    case Json::Type::Object: {
        out += QLatin1Char('{');
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out += QLatin1String(", ");
            write_string(out, v.keys()[i]);
            out += QLatin1String(": ");
            write_value(out, v.items()[i]);
        }
        out += QLatin1Char('}');
        break;
    }
    }
}

// ---- reading ---------------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(const QString& text) : s_(text), n_(text.size()) {}

    Json document() {
        skip_ws();
        Json v = value(0);
        skip_ws();
        // Without this check, text such as "1 2" would be accepted as 1 and the rest silently
        // dropped.
        if (p_ != n_) fail(QStringLiteral("лишние данные"));
        return v;
    }

private:
    // Bounds the recursion, and so the stack used by deeply nested input. The outermost value has
    // depth 0, and a value at depth 1001 is refused.
    static constexpr int kMaxDepth = 1000;

    [[noreturn]] void fail(const QString& what) const {
        throw JsonError(QStringLiteral("Неверный JSON: %1 (позиция %2)").arg(what).arg(p_));
    }

    // Gives 0 at the end of the text, which lets callers compare without a bounds check. A real
    // U+0000 looks the same, so code that must tell the two apart asks at_end().
    char16_t peek() const { return p_ < n_ ? s_[p_].unicode() : 0; }
    bool at_end() const { return p_ >= n_; }

    bool starts(QLatin1String word) const { return QStringView(s_).mid(p_).startsWith(word); }

    void skip_ws() {
        while (p_ < n_) {
            const char16_t c = s_[p_].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') break;
            ++p_;
        }
    }

    Json value(int depth) {
        if (depth > kMaxDepth) fail(QStringLiteral("слишком глубокая вложенность"));
        if (at_end()) fail(QStringLiteral("ожидалось значение"));
        const char16_t c = peek();
        switch (c) {
        case u'{': return object(depth);
        case u'[': return array(depth);
        case u'"': return Json(string());
        default: break;
        }
        // Only the prefix is tested. In "nullx" the word is taken and the x is left at p_, where
        // the caller rejects it as trailing data or as a missing separator.
        if (starts(QLatin1String("null"))) { p_ += 4; return Json(); }
        if (starts(QLatin1String("true"))) { p_ += 4; return Json(true); }
        if (starts(QLatin1String("false"))) { p_ += 5; return Json(false); }
        if (starts(QLatin1String("NaN"))) { p_ += 3; return Json(std::numeric_limits<double>::quiet_NaN()); }
        if (starts(QLatin1String("Infinity"))) { p_ += 8; return Json(std::numeric_limits<double>::infinity()); }
        // Has to come before the test for a minus sign below, or number() would take the "-" and
        // fail on the "I".
        if (starts(QLatin1String("-Infinity"))) { p_ += 9; return Json(-std::numeric_limits<double>::infinity()); }
        if (c == u'-' || (c >= u'0' && c <= u'9')) return number();
        fail(QStringLiteral("ожидалось значение"));
    }

    Json object(int depth) {
        ++p_;  // {
        Json obj = Json::object();
        skip_ws();
        if (peek() == u'}') { ++p_; return obj; }
        for (;;) {
            skip_ws();
            if (peek() != u'"') fail(QStringLiteral("ожидалось имя в кавычках"));
            QString key = string();
            skip_ws();
            if (peek() != u':') fail(QStringLiteral("ожидалось «:»"));
            ++p_;
            skip_ws();
            // set makes the last of several equal keys win at the first one's position. It also
            // searches the earlier members each time, so reading an object takes time quadratic in
            // its member count.
            obj.set(key, value(depth + 1));
            skip_ws();
            // After a comma the loop demands another quoted name, so {"a": 1,} is refused.
            if (peek() == u',') { ++p_; continue; }
            if (peek() == u'}') { ++p_; return obj; }
            fail(QStringLiteral("ожидалось «,» или «}»"));
        }
    }

    Json array(int depth) {
        ++p_;  // [
        Json arr = Json::array();
        skip_ws();
        if (peek() == u']') { ++p_; return arr; }
        for (;;) {
            skip_ws();
            // After a comma another value is required, so "[1,]" fails inside value() at the
            // closing bracket.
            arr.push_back(value(depth + 1));
            skip_ws();
            if (peek() == u',') { ++p_; continue; }
            if (peek() == u']') { ++p_; return arr; }
            fail(QStringLiteral("ожидалось «,» или «]»"));
        }
    }

    int hex4() {
        // Checked up front so that the loop can index s_ directly. p_ stands on the first hex
        // digit and moves only when all four are good, so an error points at the start of the
        // digits.
        if (p_ + 4 > n_) fail(QStringLiteral("неверная escape-последовательность"));
        int v = 0;
        for (int k = 0; k < 4; ++k) {
            const char16_t c = s_[p_ + k].unicode();
            int d;
            if (c >= u'0' && c <= u'9') d = c - u'0';
            else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
            else fail(QStringLiteral("неверная escape-последовательность"));
            // Each digit shifts the earlier ones up by one hex place: 0041 goes 0, 0, 4, 4 * 16 +
            // 1 = 65, the letter A.
            v = v * 16 + d;
        }
        p_ += 4;
        return v;
    }

    QString string() {
        ++p_;  // opening quote
        QString out;
        for (;;) {
            if (at_end()) fail(QStringLiteral("незакрытая строка"));
            const char16_t c = s_[p_].unicode();
            if (c == u'"') { ++p_; return out; }
            if (c < 0x20) fail(QStringLiteral("управляющий символ в строке"));
            if (c != u'\\') {
                // A run of plain characters goes in at once.
                const qsizetype start = p_;
                while (!at_end()) {
                    const char16_t d = s_[p_].unicode();
                    if (d == u'"' || d == u'\\' || d < 0x20) break;
                    ++p_;
                }
                // The run holds at least one character, because c was already found to be plain,
                // so the loop always advances.
                out += QStringView(s_).mid(start, p_ - start);
                continue;
            }
            ++p_;
            if (at_end()) fail(QStringLiteral("незакрытая строка"));
            const char16_t e = s_[p_].unicode();
            ++p_;
            switch (e) {
            case u'"': out += QLatin1Char('"'); break;
            case u'\\': out += QLatin1Char('\\'); break;
            case u'/': out += QLatin1Char('/'); break;
            case u'b': out += QLatin1Char('\b'); break;
            case u'f': out += QLatin1Char('\f'); break;
            case u'n': out += QLatin1Char('\n'); break;
            case u'r': out += QLatin1Char('\r'); break;
            case u't': out += QLatin1Char('\t'); break;
            // One escape adds one UTF-16 unit. A character beyond U+FFFF written as two escapes
            // therefore becomes a proper surrogate pair in out; a lone half is kept as it is.
            case u'u': out += QChar(static_cast<char16_t>(hex4())); break;
            // Steps back so that the reported position is that of the bad escape letter.
            default: --p_; fail(QStringLiteral("неверная escape-последовательность"));
            }
        }
    }

    static bool digit(char16_t c) { return c >= u'0' && c <= u'9'; }

    Json number() {
        const qsizetype start = p_;
        if (peek() == u'-') ++p_;
        // A leading zero stands alone: in "01" the number ends after the 0, and the caller then
        // rejects the 1.
        if (peek() == u'0') {
            ++p_;
        } else if (digit(peek())) {
            while (digit(peek())) ++p_;
        } else {
            fail(QStringLiteral("ожидалось значение"));
        }
        bool fraction = false;
        // The point is taken only with a digit after it. In "1." the number ends before the point,
        // which the caller then refuses.
        if (peek() == u'.' && p_ + 1 < n_ && digit(s_[p_ + 1].unicode())) {
            fraction = true;
            ++p_;
            while (digit(peek())) ++p_;
        }
        if ((peek() == u'e' || peek() == u'E')) {
            qsizetype q = p_ + 1;
            if (q < n_ && (s_[q] == u'+' || s_[q] == u'-')) ++q;
            if (q < n_ && digit(s_[q].unicode())) {
                // An exponent makes the value a Double even when it is whole: 1e3 reads as 1000.0,
                // not as the Int 1000.
                fraction = true;
                p_ = q;
                while (digit(peek())) ++p_;
            }
        }
        const std::string text = s_.mid(start, p_ - start).toStdString();
        if (!fraction) {
            long long v = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), v);
            if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return Json(v);
            // The syntax is already checked, so failure here means the integer does not fit:
            // 9223372036854775808, one above the largest long long, is kept as digits.
            return Json::big_int(QString::fromStdString(text));
        }
        double d = 0.0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), d);
        // from_chars reports too large and too small with the same code and leaves d unchanged, so
        // the text itself has to decide: 1e400 becomes infinity and 1e-400 becomes 0.0. The sign
        // is put back afterwards.
        if (r.ec == std::errc::result_out_of_range) {
            d = overflows(text) ? std::numeric_limits<double>::infinity() : 0.0;
            if (text[0] == '-') d = -d;
        }
        return Json(d);
    }

    // For a number outside the double range: true when it is too large (not too small).
    static bool overflows(const std::string& t) {
        long long lead = 0;  // decimal exponent of the first non-zero digit, before the e-part
        bool seen = false, after_point = false;
        long long int_digits = 0, zeros_after_point = 0;
        std::size_t i = (t[0] == '-') ? 1 : 0;
        for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
            const char c = t[i];
            if (c == '.') { after_point = true; continue; }
            if (!seen && c != '0') seen = true;
            if (!after_point) { if (seen) ++int_digits; }
            else if (!seen) ++zeros_after_point;
        }
        // Places the first non-zero digit: 123.4 has three integer digits, giving 2, and 0.001 has
        // two zeros after the point, giving -3. So 0.001e400 yields -3 + 400 = 397, too large, and
        // 123.4e-400 yields -398, too small.
        lead = int_digits > 0 ? int_digits - 1 : -(zeros_after_point + 1);
        long long e = 0;
        if (i < t.size()) {
            std::string ep = t.substr(i + 1);
            // from_chars does not accept a leading plus, though JSON exponents may have one.
            if (!ep.empty() && ep[0] == '+') ep.erase(0, 1);
            // exponents past the long long range are clamped by their sign
            auto r = std::from_chars(ep.data(), ep.data() + ep.size(), e);
            if (r.ec == std::errc::result_out_of_range) e = (ep[0] == '-') ? -1000000 : 1000000;
        }
        return lead + e > 0;
    }

    // A reference, not a copy: the text must outlive the Reader, as it does in json_loads, where
    // the Reader is a temporary.
    const QString& s_;
    const qsizetype n_;
    qsizetype p_ = 0;
};

}  // namespace

QString json_dumps(const Json& value) {
    QString out;
    write_value(out, value);
    return out;
}

Json json_loads(const QString& text) {
    return Reader(text).document();
}

}  // namespace malvek
