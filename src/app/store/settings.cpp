/*
 * Holds the ordered table of setting keys with their defaults, a container that keeps its values
 * in that same order, and the rules that say which values are usable. Reads and writes of a
 * Settings find a key's place through DEFAULT_SETTINGS.index_of, so a misspelt key throws instead
 * of passing for one that is not set; the two contains methods just answer false. The functions
 * that read a Settings fall back to a plain result when a known key has no value. The last four
 * bound the decimals used in pricing and turn one out of range into zero.
 */
#include "app/store/settings.h"

#include "app/model/legal_text.h"
#include "app/base/errors.h"
#include "app/base/text.h"
#include "app/model/paths.h"
#include "app/store/limits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace malvek {

// Built on the first call and shared afterwards, so references into the list stay good while the
// program runs. The order of the rows matters: index_of returns a position in it, and Settings
// sorts its own entries by that position. A key added here needs a row in rule_of too, or checking
// its value and asking for its title will throw.
const std::vector<SettingEntry>& DefaultSettings::entries() const {
    static const std::vector<SettingEntry> list = [] {
        const QString unset_phone = QStringLiteral("+7 ___ ___-__-__");
        return std::vector<SettingEntry>{
            {QStringLiteral("org_name"), QString()},
            {QStringLiteral("org_subtitle"), QStringLiteral("Автосервис")},
            {QStringLiteral("slogan"), QString()},
            {QStringLiteral("phone1"), unset_phone},
            {QStringLiteral("phone2"), unset_phone},
            {QStringLiteral("address"), QStringLiteral("_______________")},
            {QStringLiteral("logo_path"), QString()},
            {QStringLiteral("hour_rate"), QStringLiteral("1500")},
            {QStringLiteral("next_number"), 1},
            {QStringLiteral("number_width"), 4},
            {QStringLiteral("warranty_default"), QStringLiteral("30 дней на выполненные работы")},
            {QStringLiteral("master_default"), QString()},
            {QStringLiteral("output_dir"), QString()},
            {QStringLiteral("default_markup"), QStringLiteral("30")},
            {QStringLiteral("import_dir"), QString()},
            {QStringLiteral("import_with_vat"), true},
            {QStringLiteral("import_kind"), QStringLiteral("part")},
            {QStringLiteral("posts"), Json::array({QStringLiteral("Пост 1"), QStringLiteral("Пост 2")})},
            {QStringLiteral("work_start"), QStringLiteral("09:00")},
            {QStringLiteral("work_end"), QStringLiteral("20:00")},
            {QStringLiteral("slot_minutes"), 30},
            {QStringLiteral("agreement"), EXTENDED_AGREEMENT},
            {QStringLiteral("backup_dir2"), QString()},
            {QStringLiteral("setup_done"), false},
        };
    }();
    return list;
}

bool DefaultSettings::contains(const QString& key) const {
    for (const auto& [k, v] : entries())
        if (k == key) return true;
    return false;
}

// Positions count from 0: org_name gives 0 and phone1 gives 3. There is no "not found" result, so
// callers that only want to test a key must use contains.
std::size_t DefaultSettings::index_of(const QString& key) const {
    const auto& list = entries();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].first == key) return i;
    throw Error(QStringLiteral("Неизвестный ключ настроек: %1").arg(key));
}

const Json& DefaultSettings::at(const QString& key) const { return entries()[index_of(key)].second; }

// The keys arrive in table order, so operator[] puts each new entry at the end.
Settings DefaultSettings::map() const {
    Settings out;
    for (const auto& [k, v] : entries()) out[k] = v;
    return out;
}

Settings::Settings(std::initializer_list<SettingEntry> values) {
    for (const auto& [k, v] : values) (*this)[k] = v;
}

Settings::const_iterator Settings::find(const QString& key) const {
    // The position is dropped; the call is made for its throw. After it, end() can only mean a
    // real setting that has no value here.
    DEFAULT_SETTINGS.index_of(key);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->first == key) return it;
    return entries_.end();
}

bool Settings::contains(const QString& key) const {
    for (const auto& [k, v] : entries_)
        if (k == key) return true;
    return false;
}

// Two different errors can come out: find throws for a key that is not a setting, and the line
// below for a setting that was not given a value.
const Json& Settings::at(const QString& key) const {
    const auto it = find(key);
    if (it == end()) throw Error(QStringLiteral("Настройка %1 не задана").arg(key));
    return it->second;
}

// A key that is not held yet is inserted with a null value, even if the caller only meant to read
// it; use find or at for reading.
Json& Settings::operator[](const QString& key) {
    const std::size_t place = DEFAULT_SETTINGS.index_of(key);
    auto it = entries_.begin();
    for (; it != entries_.end(); ++it) {
        if (it->first == key) return it->second;
        // Entries are kept in table order, so the first one with a later place ends the search and
        // marks where the new key goes. With org_name (0) and phone1 (3) held, slogan (2) stops at
        // phone1 and is inserted before it.
        if (DEFAULT_SETTINGS.index_of(it->first) > place) break;
    }
    return entries_.insert(it, SettingEntry{key, Json()})->second;
}

// False means a known setting that had no value; an unknown key throws from find.
bool Settings::erase(const QString& key) {
    const auto it = find(key);
    if (it == end()) return false;
    entries_.erase(it);
    return true;
}

namespace {

enum class Kind { Text, Decimal, Whole, Flag, TextList };

// Both bounds are inclusive and are read for Whole only, except that TextList takes high as the
// greatest number of lines. The other kinds leave them at 0, which limits nothing.
struct Rule {
    Kind kind;
    const char16_t* title;
    long long low = 0;
    long long high = 0;
};

// Beside the defaults above, one entry a key: what a value of it must be and how the user knows it.
const Rule& rule_of(const QString& key) {
    static const std::vector<std::pair<QString, Rule>> rules{
        {QStringLiteral("org_name"), {Kind::Text, u"Название автосервиса"}},
        {QStringLiteral("org_subtitle"), {Kind::Text, u"Подзаголовок"}},
        {QStringLiteral("slogan"), {Kind::Text, u"Слоган"}},
        {QStringLiteral("phone1"), {Kind::Text, u"Телефон 1"}},
        {QStringLiteral("phone2"), {Kind::Text, u"Телефон 2"}},
        {QStringLiteral("address"), {Kind::Text, u"Адрес"}},
        {QStringLiteral("logo_path"), {Kind::Text, u"Логотип"}},
        {QStringLiteral("hour_rate"), {Kind::Decimal, u"Стоимость нормо-часа"}},
        {QStringLiteral("next_number"), {Kind::Whole, u"Номер следующего наряда", 1, std::numeric_limits<long long>::max()}},
        {QStringLiteral("number_width"), {Kind::Whole, u"Цифр в номере наряда", 0, 8}},
        {QStringLiteral("warranty_default"), {Kind::Text, u"Гарантия по умолчанию"}},
        {QStringLiteral("master_default"), {Kind::Text, u"Мастер по умолчанию"}},
        {QStringLiteral("output_dir"), {Kind::Text, u"Папка для файлов"}},
        {QStringLiteral("default_markup"), {Kind::Decimal, u"Наценка по умолчанию"}},
        {QStringLiteral("import_dir"), {Kind::Text, u"Папка загрузки документов"}},
        {QStringLiteral("import_with_vat"), {Kind::Flag, u"Цены загрузки с НДС"}},
        {QStringLiteral("import_kind"), {Kind::Text, u"Вид позиций загрузки"}},
        {QStringLiteral("posts"), {Kind::TextList, u"Посты", 0, 100}},
        {QStringLiteral("work_start"), {Kind::Text, u"Начало рабочего дня"}},
        {QStringLiteral("work_end"), {Kind::Text, u"Конец рабочего дня"}},
        {QStringLiteral("slot_minutes"), {Kind::Whole, u"Шаг записи", 1, 24 * 60}},
        {QStringLiteral("agreement"), {Kind::Text, u"Условия в бланке наряда"}},
        {QStringLiteral("backup_dir2"), {Kind::Text, u"Вторая папка для копий"}},
        {QStringLiteral("setup_done"), {Kind::Flag, u"Первая настройка сделана"}},
    };
    // Checked first so that the throw at the end has one meaning: the key is a setting, but its
    // rule row is missing.
    DEFAULT_SETTINGS.index_of(key);
    for (const auto& [k, rule] : rules)
        if (k == key) return rule;
    throw Error(QStringLiteral("Нет правила для настройки %1").arg(key));
}

// QString counts UTF-16 units, so a character outside the basic plane takes two of the allowed
// length.
bool short_text(const Json& v) { return v.is_string() && v.to_string().size() <= MAX_TEXT_CHARS; }

// A whole number as the program reads one: an integer, a float cut toward zero, or a text spelling one.
std::optional<long long> whole_of(const Json& v) {
    if (v.is_int()) return v.to_int();
    if (v.is_double()) {
        const double d = v.to_double();
        // Casting a double that long long cannot hold is undefined, so the size is tested before
        // the cast. 4.9 gives 4 and -0.5 gives 0.
        if (std::isfinite(d) && std::fabs(d) < 1e15) return static_cast<long long>(std::trunc(d));
        return std::nullopt;
    }
    if (short_text(v)) return int_of_text(v.to_string());
    return std::nullopt;
}

}  // namespace

// Only judges the value and does not convert it: slot_minutes of 30.7 passes because it reads as
// 30, yet stays 30.7. For the same key 1440 passes and 1441 does not.
bool is_usable_setting(const QString& key, const Json& value) {
    const Rule& rule = rule_of(key);
    switch (rule.kind) {
    case Kind::Text: return short_text(value);
    case Kind::Decimal:
        // What as_decimal reads: a text or a number; one beyond reads as 0 where it is priced.
        return short_text(value) || value.is_int() || (value.is_double() && std::isfinite(value.to_double())) ||
               (value.is_big_int() && value.to_string().size() <= 30);
    case Kind::Whole: {
        const std::optional<long long> n = whole_of(value);
        return n && *n >= rule.low && *n <= rule.high;
    }
    case Kind::Flag: return value.is_bool() || value.is_int();
    case Kind::TextList:
        // The count is tested before the texts, so an overlong list is refused without reading
        // them. An empty list passes.
        if (!value.is_array() || value.size() > std::size_t(rule.high)) return false;
        return std::all_of(value.items().begin(), value.items().end(), short_text);
    }
    return false;
}

QString setting_title(const QString& key) { return QString::fromUtf16(rule_of(key).title); }

// A stored null and a setting without a value both give an empty text. Lists and objects fall
// through to the last line and come out as JSON.
QString setting_text(const Settings& settings, const QString& key) {
    const auto it = settings.find(key);
    if (it == settings.end()) return {};
    const Json& v = it->second;
    if (v.is_null()) return {};
    if (v.is_string() || v.is_big_int()) return v.to_string();
    if (v.is_bool()) return v.to_bool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.is_int()) return QString::number(v.to_int());
    if (v.is_double()) return float_text(v.to_double());
    return json_dumps(v);
}

namespace {

[[noreturn]] void bad_width() { throw Error(QStringLiteral("Неверная ширина номера наряда (number_width)")); }

// A value whose truth() is false gives 1 before its type is looked at. Otherwise a flag gives 1,
// 5.9 gives 5 and the text "6" gives 6; lists and other types throw.
long long width_of(const Json& w) {
    if (!w.truth()) return 1;
    switch (w.type()) {
    case Json::Type::Bool: return 1;
    case Json::Type::Int: return w.to_int();
    case Json::Type::Double: {
        const double d = std::trunc(w.to_double());
        // trunc passes NaN and infinity through, so they are refused here, and the size limit
        // keeps the cast within long long.
        if (!std::isfinite(d) || std::fabs(d) > 1e18) bad_width();
        return static_cast<long long>(d);
    }
    case Json::Type::String:
        if (auto v = int_of_text(w.to_string())) return *v;
        bad_width();
    default: bad_width();
    }
}

}  // namespace

// Without a stored width the number is titled at width 1; a stored width that cannot be read
// throws rather than falling back.
QString order_title(const Settings& settings, long long number) {
    auto it = settings.find(QStringLiteral("number_width"));
    const long long width = it == settings.end() ? 1 : width_of(it->second);
    return order_title(width, number);
}

QString logo_path(const Settings& settings) {
    auto it = settings.find(QStringLiteral("logo_path"));
    // to_string is reached only for a value that counts as true; the rest ask the text overload
    // for its answer to an empty path.
    if (it == settings.end() || !it->second.truth()) return logo_path(QString());
    return logo_path(it->second.to_string());
}

bool is_setting_number(const Decimal& v) {
    // 10^15 at the highest rate the settings allow (10^6) keeps a price within 28 digits in kopecks.
    if (!v.is_finite()) return false;
    // Zero is accepted before the sign and exponent are looked at, so neither can make it fail.
    if (v.is_zero()) return true;
    // adjusted() is the power of ten of the leading digit, so 14 admits numbers below 10^15:
    // 999999999999999 passes and 1000000000000000 does not. Negative numbers are refused.
    return !v.is_signed() && v.adjusted() <= 14 && v.adjusted() >= Decimal::EMIN;
}

// A number out of range becomes zero; it is not cut to the nearest bound and nothing is thrown.
Decimal setting_number(const Decimal& v) { return is_setting_number(v) ? v : Decimal(); }

// The range test comes first, so the comparison with the limit only sees finite numbers. The limit
// itself is allowed.
bool is_norm_hours(const Decimal& v) { return is_setting_number(v) && v <= Decimal(MAX_NORM_HOURS); }

Decimal norm_hours(const Decimal& v) { return is_norm_hours(v) ? v : Decimal(); }

}  // namespace malvek
