#include "app/store/settings.h"

#include "app/model/legal_text.h"
#include "app/base/text.h"

namespace malvek {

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

const Json& DefaultSettings::at(const QString& key) const {
    for (const auto& [k, v] : entries())
        if (k == key) return v;
    throw Error(QStringLiteral("Неизвестный ключ настроек: %1").arg(key));
}

Settings DefaultSettings::map() const {
    Settings out;
    for (const auto& [k, v] : entries()) out.emplace(k, v);
    return out;
}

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

}  // namespace malvek
