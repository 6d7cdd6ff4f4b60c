#pragma once

#include "app/base/json.h"

#include <QString>

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace malvek {

// The settings map: every key of DEFAULT_SETTINGS with its stored or default value.
using Settings = std::map<QString, Json>;
using SettingEntry = std::pair<QString, Json>;

// A setting as text: a text as it stands, another value in its text form, a missing key empty.
QString setting_text(const Settings& settings, const QString& key);

// The ordered list of settings keys and their defaults (built on first use).
class DefaultSettings {
public:
    const std::vector<SettingEntry>& entries() const;
    auto begin() const { return entries().begin(); }
    auto end() const { return entries().end(); }
    std::size_t size() const { return entries().size(); }
    bool contains(const QString& key) const;
    // The default of a key; throws Error for a key that is not a setting.
    const Json& at(const QString& key) const;
    // A fresh map of every key with its default.
    Settings map() const;
};

inline constexpr DefaultSettings DEFAULT_SETTINGS{};

// What an earlier version's defaults showed for three keys; written into upgraded databases.
inline const std::vector<std::pair<QString, QString>> LEGACY_DEFAULTS{
    {QStringLiteral("org_name"), QStringLiteral("ЗАВЕНТОР")},
    {QStringLiteral("org_subtitle"), QStringLiteral("Автосервис")},
    {QStringLiteral("slogan"), QStringLiteral("Честный ремонт.\nТочные сроки.\nГарантия на работу.")},
};

}  // namespace malvek
