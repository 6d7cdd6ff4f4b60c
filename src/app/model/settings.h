#pragma once

#include "app/base/decimal.h"
#include "app/base/json.h"
#include "app/model/limits.h"

#include <QString>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace malvek {

using SettingEntry = std::pair<QString, Json>;

// The ordered list of settings keys and their defaults (built on first use).
class DefaultSettings {
public:
    const std::vector<SettingEntry>& entries() const;
    auto begin() const { return entries().begin(); }
    auto end() const { return entries().end(); }
    std::size_t size() const { return entries().size(); }
    bool contains(const QString& key) const;
    // The key's place in the list; throws Error for a key that is not a setting.
    std::size_t index_of(const QString& key) const;
    // The default of a key; throws Error for a key that is not a setting.
    const Json& at(const QString& key) const;
    // A fresh map of every key with its default.
    class Settings map() const;
};

inline constexpr DefaultSettings DEFAULT_SETTINGS{};

// A settings map: keys of DEFAULT_SETTINGS with their values, always in the defaults' order.
// Storage::settings gives every key; a map to save may hold only some. Naming a key that is
// not a setting, to read or to write, throws Error: a misspelt key never reads as an empty 0.
class Settings {
public:
    using const_iterator = std::vector<SettingEntry>::const_iterator;

    Settings() = default;
    Settings(std::initializer_list<SettingEntry> values);

    // The key's value; a setting this map does not hold throws Error as well.
    const Json& at(const QString& key) const;
    // The key's entry, or end() when this map does not hold that setting.
    const_iterator find(const QString& key) const;
    // Whether this map holds the key; false for a name that is no setting.
    bool contains(const QString& key) const;
    std::size_t count(const QString& key) const { return contains(key) ? 1 : 0; }

    // The key's value to write, added in its place with no value when missing.
    Json& operator[](const QString& key);
    void emplace(const QString& key, Json value) { (*this)[key] = std::move(value); }
    // Drops the key's entry; true when there was one.
    bool erase(const QString& key);

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    friend bool operator==(const Settings& a, const Settings& b) { return a.entries_ == b.entries_; }

private:
    std::vector<SettingEntry> entries_;
};

// The highest hour rate and default markup (per cent) the settings take, as the settings dialog does.
inline constexpr long long MAX_HOUR_RATE = 1000000;
inline constexpr long long MAX_MARKUP = 10000;
// The most posts of the booking calendar: a week of them is drawn column by column.
inline constexpr long long MAX_POSTS = 100;

// Whether a stored value of the setting is one the program can use: of the setting's type and
// within its range. Storage::settings reads any other as the default.
bool is_usable_setting(const QString& key, const Json& value);
// The settings of the map (each usable on its own, a missing one as its default) that contradict
// another: the end of the working day not after its start. Storage::settings reads them as their
// defaults too.
std::vector<QString> settings_at_odds(const Settings& values);
// How the settings dialog names the setting, for telling which settings were set back.
QString setting_title(const QString& key);

// A setting as text: a text as it stands, another value in its text form, a setting the map
// does not hold empty.
QString setting_text(const Settings& settings, const QString& key);

// The order number padded on the left with zeros up to the setting number_width (none: no padding).
// A number_width that is neither a number nor a text spelling an integer throws Error.
QString order_title(const Settings& settings, long long number);

// The logo file the setting logo_path names when it is an existing file, else the shipped logo.
QString logo_path(const Settings& settings);

// A decimal of the settings (a rate, a markup, a mechanic's pay) that the program can show and
// price at any rate: finite, not negative and below 10^15 in size. Such a value beyond (an
// exponent past any range, Infinity, NaN, twenty-odd digits, a minus) is refused where it is typed.
bool is_setting_number(const Decimal& v);
// The value, or 0 for one beyond: a stored one then reads as 0 and its row stays editable.
Decimal setting_number(const Decimal& v);

// The most norm hours one work may take, in the catalogue and in an order's line.
inline constexpr int MAX_NORM_HOURS = 1000;
// Norm hours from 0 to MAX_NORM_HOURS.
bool is_norm_hours(const Decimal& v);
// The value, or 0 for one outside: stored hours of the catalogue read so.
Decimal norm_hours(const Decimal& v);

// What an earlier version's defaults showed for three keys; written into upgraded databases.
inline const std::vector<std::pair<QString, QString>> LEGACY_DEFAULTS{
    {QStringLiteral("org_name"), QStringLiteral("ЗАВЕНТОР")},
    {QStringLiteral("org_subtitle"), QStringLiteral("Автосервис")},
    {QStringLiteral("slogan"), QStringLiteral("Честный ремонт.\nТочные сроки.\nГарантия на работу.")},
};

}  // namespace malvek
