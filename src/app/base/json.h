#pragma once

#include "app/base/errors.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace malvek {

// Bad JSON text, or a value of the wrong kind asked for.
class JsonError : public Error {
public:
    using Error::Error;
};

// A JSON value. Objects keep their members in insertion order, because the stored texts are
// compared byte for byte. Integers and fractions stay apart; an integer beyond 64 bits is kept
// as its digits (BigInt).
class Json {
public:
    enum class Type { Null, Bool, Int, BigInt, Double, String, Array, Object };
    using Member = std::pair<QString, Json>;

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool v) : type_(Type::Bool), b_(v) {}
    Json(int v) : type_(Type::Int), i_(v) {}
    Json(long v) : type_(Type::Int), i_(v) {}
    Json(long long v) : type_(Type::Int), i_(v) {}
    Json(double v) : type_(Type::Double), d_(v) {}
    Json(const QString& v) : type_(Type::String), s_(v) {}
    Json(const char* utf8) : type_(Type::String), s_(QString::fromUtf8(utf8)) {}
    Json(const char16_t* v) : type_(Type::String), s_(QString::fromUtf16(v)) {}

    static Json array(std::vector<Json> items = {});
    static Json object(std::initializer_list<Member> members = {});
    // Digits of an integer too large for 64 bits, with an optional leading minus.
    static Json big_int(const QString& digits);

    Type type() const { return type_; }
    bool is_null() const { return type_ == Type::Null; }
    bool is_bool() const { return type_ == Type::Bool; }
    bool is_int() const { return type_ == Type::Int; }
    bool is_big_int() const { return type_ == Type::BigInt; }
    bool is_double() const { return type_ == Type::Double; }
    bool is_number() const { return is_int() || is_big_int() || is_double(); }
    bool is_string() const { return type_ == Type::String; }
    bool is_array() const { return type_ == Type::Array; }
    bool is_object() const { return type_ == Type::Object; }

    // Typed reads; each throws JsonError for a value of another kind.
    bool to_bool() const;
    long long to_int() const;
    double to_double() const;  // an Int is widened
    const QString& to_string() const;  // a String's text, or a BigInt's digits

    // Truth: null, false, 0, 0.0, "", [] and {} are false, everything else (NaN included) is true.
    bool truth() const;

    // Arrays: the elements; objects: the values in member order.
    const std::vector<Json>& items() const { return items_; }
    std::vector<Json>& items() { return items_; }
    // Objects: the keys in member order (parallel to items()).
    const std::vector<QString>& keys() const { return keys_; }
    std::size_t size() const { return items_.size(); }
    void push_back(Json v);  // arrays only

    // Object members. find gives null pointer for a missing key (or a non-object).
    const Json* find(const QString& key) const;
    Json* find(const QString& key);
    bool contains(const QString& key) const { return find(key) != nullptr; }
    // Sets a member: replaces the value in place when the key exists, else appends it.
    void set(const QString& key, Json v);
    // Removes a member; true when there was one.
    bool remove(const QString& key);
    // Member access that inserts a null member when missing (objects only).
    Json& operator[](const QString& key);
    // Member value or null when missing.
    const Json& value(const QString& key) const;

    // Same kind and same content; objects compare member by member in order.
    friend bool operator==(const Json& a, const Json& b);

private:
    Type type_ = Type::Null;
    bool b_ = false;
    long long i_ = 0;
    double d_ = 0.0;
    QString s_;
    std::vector<Json> items_;
    std::vector<QString> keys_;
};

// JSON text with non-ASCII kept: ", " and ": " separators, no line
// breaks; floats in their shortest round-trip text (NaN, Infinity, -Infinity for the specials).
QString json_dumps(const Json& value);

// Reads any JSON text (white space around it allowed, NaN/Infinity/-Infinity accepted);
// throws JsonError on bad text. Repeated keys: the last value wins at the first position.
Json json_loads(const QString& text);

}  // namespace malvek
