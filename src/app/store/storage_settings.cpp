#include "app/store/storage.h"

#include "app/backup/second_folder.h"

#include "app/base/money.h"
#include "app/model/paths.h"
#include "app/base/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace malvek {

namespace {

Settings settings_from(Statement& st) {
    Settings out = DEFAULT_SETTINGS.map();
    while (st.step()) {
        const QString key = st.text(0);
        if (!DEFAULT_SETTINGS.contains(key)) continue;  // a service row
        if (st.is_null(1)) throw Error(QStringLiteral("Настройка %1 не содержит значения").arg(key));
        out[key] = json_loads(st.text(1));
    }
    return out;
}

}  // namespace

Settings Storage::settings() const {
    Statement st = prepare("SELECT key, value FROM settings");
    return settings_from(st);
}

std::optional<FirstLook> first_look(const QString& path) {
    if (!QFileInfo(path).isFile()) return std::nullopt;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const struct Close {
        sqlite3*& db;
        ~Close() { sqlite3_close_v2(db); }
    } close{db};
    if (rc != SQLITE_OK) return std::nullopt;
    try {
        Statement st(db, "SELECT key, value FROM settings");
        FirstLook look{settings_from(st), owner_password_in(db)};
        // As needs_setup tells them apart, without completing an earlier version's settings.
        if (!look.settings.at(QStringLiteral("setup_done")).truth()) {
            Statement any(db, "SELECT 1 FROM orders LIMIT 1");
            look.set_up = any.step();
        }
        return look;
    } catch (const Error&) {
        return std::nullopt;  // an older or damaged file: the store's own opening says what it is
    }
}

void Storage::save_settings(const Settings& values) {
    // A failed save leaves nothing behind: a later write must not commit half of it.
    WriteScope scope(db);
    Statement st = prepare("INSERT OR REPLACE INTO settings VALUES (?, ?)");
    for (const auto& [key, value] : values) {
        if (!DEFAULT_SETTINGS.contains(key)) continue;
        st.bind_all(key, json_dumps(value));
        st.exec();
    }
    // Where the second folder lies, so that its copies never go to a disk it has left.
    if (values.contains(QStringLiteral("backup_dir2")))
        record_second_folder(db, setting_text(values, QStringLiteral("backup_dir2")));
    scope.commit();
}

void Storage::save_setup(const Settings& values, const std::vector<CatalogItem>& catalog,
                         std::vector<Master>& masters) {
    WriteScope scope(db);
    save_settings(values);
    replace_catalog(catalog);
    replace_masters(masters);
    scope.commit();
}

Decimal Storage::hour_rate() const { return _json_decimal(settings().at(QStringLiteral("hour_rate"))); }

Decimal _json_decimal(const Json& v) {
    switch (v.type()) {
    case Json::Type::String:
    case Json::Type::BigInt:
        return D(v.to_string());
    case Json::Type::Int:
        return D(v.to_int());
    case Json::Type::Double:
        return D(v.to_double());
    default:
        return D(std::nullopt);
    }
}

bool Storage::needs_setup() {
    const Settings current = settings();
    if (current.at(QStringLiteral("setup_done")).truth()) return false;
    {
        Statement any = prepare("SELECT 1 FROM orders LIMIT 1");
        if (!any.step()) return true;
    }
    // A database of an earlier version: keep what it showed, without the wizard.
    std::vector<QString> keys;
    {
        Statement st = prepare("SELECT key FROM settings");
        while (st.step()) keys.push_back(st.text(0));
    }
    Settings to_write;
    for (const auto& [key, value] : LEGACY_DEFAULTS) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) to_write.emplace(key, Json(value));
    }
    const Json& logo = current.at(QStringLiteral("logo_path"));
    if (!logo.truth()) {
        const QString source = resource(QStringLiteral("assets/legacy_logo.png"));
        const QString target = QDir(QFileInfo(path).path()).filePath(QStringLiteral("logo.png"));
        if (QFileInfo(source).isFile() && !QFileInfo::exists(target)) QFile::copy(source, target);
        if (QFileInfo::exists(target)) to_write[QStringLiteral("logo_path")] = QDir::toNativeSeparators(target);
    }
    to_write[QStringLiteral("setup_done")] = true;
    save_settings(to_write);
    return false;
}

long long _next_number_of(const Json& v) {
    switch (v.type()) {
    case Json::Type::Int:
        return v.to_int();
    case Json::Type::Double: {
        const double d = v.to_double();
        if (std::isfinite(d) && std::fabs(d) < 9.2e18) return static_cast<long long>(std::trunc(d));
        break;
    }
    case Json::Type::String:
        if (auto n = int_of_text(v.to_string())) return *n;
        break;
    default:
        break;
    }
    throw Error(QStringLiteral("Счётчик номеров нарядов (next_number) не число: %1").arg(json_dumps(v)));
}

}  // namespace malvek
