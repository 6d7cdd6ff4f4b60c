#include "app/store/storage.h"

#include "app/base/money.h"
#include "app/model/paths.h"
#include "app/base/text.h"
#include "app/base/whole_file.h"
#include "app/store/file_connection.h"
#include "app/model/limits.h"
#include "app/store/second_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace malvek {

namespace {

// A row's value when the program can use it.
std::optional<Json> usable(const QString& key, Statement& st, int column) {
    if (st.is_null(column)) return std::nullopt;
    const QString text = st.text(column);
    if (text.size() > 2 * MAX_TEXT_CHARS) return std::nullopt;  // before parsing it
    try {
        Json value = json_loads(text);
        if (is_usable_setting(key, value)) return value;
    } catch (const JsonError&) {
    }
    return std::nullopt;
}

// The settings of the rows, each unusable one as its default; `unusable` hears the keys of the
// rows read so, and of the settings at odds with another.
Settings settings_from(Statement& st, std::vector<QString>* unusable = nullptr) {
    Settings out = DEFAULT_SETTINGS.map();
    while (st.step()) {
        const QString key = st.text(0);
        if (!DEFAULT_SETTINGS.contains(key)) continue;  // a service row
        if (std::optional<Json> value = usable(key, st, 1))
            out[key] = std::move(*value);
        else if (unusable)
            unusable->push_back(key);
    }
    for (const QString& key : settings_at_odds(out)) {
        out[key] = DEFAULT_SETTINGS.at(key);
        if (unusable && std::find(unusable->begin(), unusable->end(), key) == unusable->end()) unusable->push_back(key);
    }
    return out;
}

// The service row of the settings set back whose notice the user has not seen yet: their keys,
// one a line. Kept until the notice is shown, so that a run killed before it does not lose it.
const QString RESET_NOTICE = QStringLiteral("_settings_reset");

QStringList unshown_reset(sqlite3* db) {
    Statement st(db, "SELECT value FROM settings WHERE key=?");
    st.bind_all(RESET_NOTICE);
    if (!st.step() || st.is_null(0)) return {};
    QStringList keys;
    for (const QString& key : st.text(0).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (DEFAULT_SETTINGS.contains(key) && !keys.contains(key)) keys << key;
    return keys;
}

}  // namespace

Settings Storage::settings() const {
    Statement st = prepare("SELECT key, value FROM settings");
    std::vector<QString> unusable;
    Settings out = settings_from(st, &unusable);
    // An unusable counter reads as where the numbering stands, not as 1: saved back from the
    // settings dialog, 1 would give numbers again.
    if (std::find(unusable.begin(), unusable.end(), QStringLiteral("next_number")) != unusable.end())
        out[QStringLiteral("next_number")] = std::min(_order_counter(db), MAX_ORDER_NUMBER);
    return out;
}

namespace {

// The write lock tried on a connection of its own, waiting up to wait_ms for another program's,
// and given back at once: SQLite's answer, or nothing where the file does not open for writing.
std::optional<int> try_write_lock(const QString& path, int wait_ms) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const struct Close {
        sqlite3*& db;
        ~Close() { sqlite3_close_v2(db); }
    } close{db};
    if (rc != SQLITE_OK || sqlite3_db_readonly(db, "main") != 0) return std::nullopt;
    if (wait_ms > 0) sqlite3_busy_timeout(db, wait_ms);
    const int begun = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (begun == SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return begun;
}

// Whether a write could begin on the file now, asked without waiting and without writing.
bool takes_writes(const QString& path) {
    const std::optional<int> begun = try_write_lock(path, 0);
    return begun && *begun == SQLITE_OK;
}

}  // namespace

bool write_held(const QString& path, int wait_ms) {
    if (!QFileInfo(path).isFile()) return false;
    const std::optional<int> begun = try_write_lock(path, wait_ms);
    return begun && ((*begun & 0xff) == SQLITE_BUSY || (*begun & 0xff) == SQLITE_LOCKED);
}

std::optional<DatabasePeek> peek_database(const QString& path) {
    if (!QFileInfo(path).isFile()) return std::nullopt;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const struct Close {
        sqlite3*& db;
        ~Close() { sqlite3_close_v2(db); }
    } close{db};
    if (rc != SQLITE_OK) return std::nullopt;
    std::optional<DatabasePeek> peek;
    try {
        if (!foreign_database(db).isEmpty()) return std::nullopt;  // refused by the opening
        Statement st(db, "SELECT key, value FROM settings");
        peek = DatabasePeek{settings_from(st), owner_password_in(db)};
        // As needs_setup tells them apart, without completing an earlier version's settings.
        if (!peek->settings.at(QStringLiteral("setup_done")).truth()) {
            Statement any(db, "SELECT 1 FROM orders LIMIT 1");
            peek->set_up = any.step();
        }
    } catch (const Error&) {
        return std::nullopt;  // an older or damaged file: the store's own opening says what it is
    }
    peek->takes_writes = takes_writes(path);
    return peek;
}

namespace {

QStringList reset_unusable(sqlite3* db) {
    std::vector<QString> bad;
    {
        Statement st(db, "SELECT key, value FROM settings");
        settings_from(st, &bad);
    }
    QStringList keys = unshown_reset(db);
    if (!bad.empty()) {
        const long long counter = _order_counter(db);
        WriteScope scope(db);
        Statement put(db, "INSERT OR REPLACE INTO settings VALUES (?, ?)");
        for (const QString& key : bad) {
            put.bind_all(key, key == QStringLiteral("next_number") ? QString::number(counter) : json_dumps(DEFAULT_SETTINGS.at(key)));
            put.exec();
            if (!keys.contains(key)) keys << key;
        }
        // With the values it tells of, in one transaction.
        put.bind_all(RESET_NOTICE, keys.join(QLatin1Char('\n')));
        put.exec();
        scope.commit();
    }
    // In the settings' order, however they came.
    std::sort(keys.begin(), keys.end(),
              [](const QString& a, const QString& b) { return DEFAULT_SETTINGS.index_of(a) < DEFAULT_SETTINGS.index_of(b); });
    QStringList titles;
    for (const QString& key : keys) titles << setting_title(key);
    return titles;
}

}  // namespace

QStringList reset_unusable_settings(const FileConnection& file) { return reset_unusable(store_handle(file)); }

QStringList Storage::reset_unusable_settings() { return reset_unusable(db); }

void Storage::settings_reset_shown() {
    WriteScope scope = write_scope();
    exec("DELETE FROM settings WHERE key=?", RESET_NOTICE);
    scope.commit();
}

std::optional<QString> settings_row(const FileConnection& file, const QString& key) {
    Statement st = file.prepare("SELECT value FROM settings WHERE key=?");
    st.bind_all(key);
    if (!st.step() || st.is_null(0)) return std::nullopt;
    return st.text(0);
}

void write_settings_rows(const FileConnection& file, const std::vector<std::pair<QString, std::optional<QString>>>& rows) {
    WriteScope scope = file.write_scope();
    for (const auto& [key, value] : rows) {
        Statement st = value ? file.prepare("INSERT OR REPLACE INTO settings VALUES (?, ?)")
                             : file.prepare("DELETE FROM settings WHERE key=?");
        if (value)
            st.bind_all(key, *value);
        else
            st.bind_all(key);
        st.exec();
    }
    scope.commit();
}

void Storage::save_settings(const Settings& values) {
    // A counter standing on a number an order holds would promise the next order a number it cannot get.
    if (const auto next = values.find(QStringLiteral("next_number")); next != values.end()) {
        std::optional<long long> number;
        try {
            number = _next_number_of(next->second);
        } catch (const Error&) {
            // no whole number: no order holds it
        }
        if (const QString taken = number ? number_taken(*number) : QString(); !taken.isEmpty()) throw UserError(taken);
    }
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
        return as_decimal(v.to_string());
    case Json::Type::Int:
        return as_decimal(v.to_int());
    case Json::Type::Double:
        return as_decimal(v.to_double());
    default:
        return as_decimal(std::nullopt);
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
        if (QFileInfo(source).isFile() && !QFileInfo::exists(target)) {
            // Whole or not at all: a logo cut short by a full disk would print as nothing, for good.
            QFile in(source);
            try {
                if (in.open(QIODevice::ReadOnly)) write_whole_bytes(target, in.readAll());
            } catch (const FileNotWritten&) {
                // The shipped logo serves instead.
            }
        }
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
