/*
 * Keeps one table of the program's settings and answers from it which keys exist, what their
 * defaults are and whether a stored value can be used. DefaultSettings exposes the table's keys
 * and defaults, and a key's row number there is also its sorting place in a Settings map. Writing
 * to a map or looking a key up in it goes through index_of, so an unknown key throws.
 * is_usable_setting judges one value by its row, and settings_at_odds then compares values that
 * already passed on their own. The last functions turn settings into text, an order title or a
 * logo path, and hold the number limits.
 */
#include "app/model/settings.h"

#include "app/model/legal_text.h"
#include "app/model/models.h"
#include "app/base/money.h"
#include "app/base/errors.h"
#include "app/base/text.h"
#include "app/model/paths.h"
#include "app/model/limits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace malvek {

namespace {

// The kind picks the case in within(). A new kind needs a case there, since a value of a kind
// without one is refused.
enum class Kind { Text, Decimal, Whole, Flag, TextList, Time, Choice };

// One setting: its key and default, what a stored value of it must be to be used, and how the
// user knows it. `low` and `high` bound a whole number, a decimal, a list's length or a time of
// day in minutes; a choice is one of the item kinds.
struct SettingDef {
    QString key;
    Json fallback;
    Kind kind;
    const char16_t* title;
    // Both stay 0 for the kinds that ignore them. A decimal uses only `high`, because
    // is_setting_number already refuses anything negative.
    long long low = 0;
    long long high = 0;
};

// The bounds are those of the program's own fields (the settings dialog and the first-run
// wizard save nothing beyond them) and of what the pages compute with.
const std::vector<SettingDef>& setting_table() {
    // Built once and never changed, so the references that def_of and entries() hand out stay
    // good. The order of the rows is the order of every Settings map, so moving a row moves its
    // entry there too.
    static const std::vector<SettingDef> table = [] {
        const QString unset_phone = QStringLiteral("+7 ___ ___-__-__");
        return std::vector<SettingDef>{
            {QStringLiteral("org_name"), QString(), Kind::Text, u"Название автосервиса"},
            {QStringLiteral("org_subtitle"), QStringLiteral("Автосервис"), Kind::Text, u"Подзаголовок"},
            {QStringLiteral("slogan"), QString(), Kind::Text, u"Слоган"},
            {QStringLiteral("phone1"), unset_phone, Kind::Text, u"Телефон 1"},
            {QStringLiteral("phone2"), unset_phone, Kind::Text, u"Телефон 2"},
            {QStringLiteral("address"), QStringLiteral("_______________"), Kind::Text, u"Адрес"},
            {QStringLiteral("logo_path"), QString(), Kind::Text, u"Логотип"},
            {QStringLiteral("hour_rate"), QStringLiteral("1500"), Kind::Decimal, u"Стоимость нормо-часа", 0, MAX_HOUR_RATE},
            {QStringLiteral("next_number"), 1, Kind::Whole, u"Номер следующего наряда", 1, MAX_ORDER_NUMBER + 1},
            {QStringLiteral("number_width"), 4, Kind::Whole, u"Цифр в номере наряда", 0, 8},
            {QStringLiteral("warranty_default"), QStringLiteral("30 дней на выполненные работы"), Kind::Text,
             u"Гарантия по умолчанию"},
            {QStringLiteral("master_default"), QString(), Kind::Text, u"Мастер по умолчанию"},
            {QStringLiteral("output_dir"), QString(), Kind::Text, u"Папка для файлов"},
            {QStringLiteral("default_markup"), QStringLiteral("30"), Kind::Decimal, u"Наценка по умолчанию", 0, MAX_MARKUP},
            {QStringLiteral("import_dir"), QString(), Kind::Text, u"Папка загрузки документов"},
            {QStringLiteral("import_with_vat"), true, Kind::Flag, u"Цены загрузки с НДС"},
            {QStringLiteral("import_kind"), QStringLiteral("part"), Kind::Choice, u"Вид позиций загрузки"},
            {QStringLiteral("posts"), Json::array({QStringLiteral("Пост 1"), QStringLiteral("Пост 2")}), Kind::TextList,
             u"Посты", 1, MAX_POSTS},
            {QStringLiteral("work_start"), QStringLiteral("09:00"), Kind::Time, u"Начало рабочего дня", 0, 24 * 60 - 1},
            {QStringLiteral("work_end"), QStringLiteral("20:00"), Kind::Time, u"Конец рабочего дня", 1, 24 * 60},
            {QStringLiteral("slot_minutes"), 30, Kind::Whole, u"Шаг записи", 1, 24 * 60},
            {QStringLiteral("agreement"), EXTENDED_AGREEMENT, Kind::Text, u"Условия в бланке наряда"},
            {QStringLiteral("backup_dir2"), QString(), Kind::Text, u"Вторая папка для копий"},
            {QStringLiteral("setup_done"), false, Kind::Flag, u"Первая настройка сделана"},
        };
    }();
    return table;
}

// The index comes from the entries() list but is used on the table. That holds because entries()
// copies the table row by row, without skipping or sorting; an unknown key throws in index_of.
const SettingDef& def_of(const QString& key) { return setting_table()[DEFAULT_SETTINGS.index_of(key)]; }

}  // namespace

const std::vector<SettingEntry>& DefaultSettings::entries() const {
    static const std::vector<SettingEntry> list = [] {
        std::vector<SettingEntry> out;
        for (const SettingDef& def : setting_table()) out.emplace_back(def.key, def.fallback);
        return out;
    }();
    return list;
}

bool DefaultSettings::contains(const QString& key) const {
    for (const auto& [k, v] : entries())
        if (k == key) return true;
    return false;
}

std::size_t DefaultSettings::index_of(const QString& key) const {
    const auto& list = entries();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].first == key) return i;
    throw Error(QStringLiteral("Неизвестный ключ настроек: %1").arg(key));
}

const Json& DefaultSettings::at(const QString& key) const { return entries()[index_of(key)].second; }

// The keys come in table order, so each one is added at the end of the map.
Settings DefaultSettings::map() const {
    Settings out;
    for (const auto& [k, v] : entries()) out[k] = v;
    return out;
}

// The values may be listed in any order, as operator[] puts each in its place. A key given twice
// keeps the later value.
Settings::Settings(std::initializer_list<SettingEntry> values) {
    for (const auto& [k, v] : values) (*this)[k] = v;
}

Settings::const_iterator Settings::find(const QString& key) const {
    // Called only for its throw: without it a misspelt key would look the same as a setting this
    // map does not hold.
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

const Json& Settings::at(const QString& key) const {
    const auto it = find(key);
    if (it == end()) throw Error(QStringLiteral("Настройка %1 не задана").arg(key));
    return it->second;
}

Json& Settings::operator[](const QString& key) {
    // Looked up before anything is touched, so an unknown key throws and leaves the map as it was.
    const std::size_t place = DEFAULT_SETTINGS.index_of(key);
    auto it = entries_.begin();
    for (; it != entries_.end(); ++it) {
        if (it->first == key) return it->second;
        // The entries stand in table order, so the first one with a higher place marks where the
        // new key goes. With org_name (0) and phone1 (3) held, slogan (2) stops at phone1 and is
        // inserted before it.
        if (DEFAULT_SETTINGS.index_of(it->first) > place) break;
    }
    // Inserting can move the vector's storage, so a reference or iterator got earlier must not be
    // used after a key is added.
    return entries_.insert(it, SettingEntry{key, Json()})->second;
}

bool Settings::erase(const QString& key) {
    const auto it = find(key);
    if (it == end()) return false;
    entries_.erase(it);
    return true;
}

namespace {

// The limit also guards the number and time readers below, which take a text only after this
// check.
bool short_text(const Json& v) { return v.is_string() && v.to_string().size() <= MAX_TEXT_CHARS; }

// A whole number as the program reads one: an integer, a float cut toward zero, or a text spelling one.
std::optional<long long> whole_of(const Json& v) {
    if (v.is_int()) return v.to_int();
    if (v.is_double()) {
        const double d = v.to_double();
        // The size is checked before the cast, which is undefined for a double that long long
        // cannot hold. 2.9 gives 2 and -0.5 gives 0, while 1e15 itself gives none.
        if (std::isfinite(d) && std::fabs(d) < 1e15) return static_cast<long long>(std::trunc(d));
        return std::nullopt;
    }
    if (short_text(v)) return int_of_text(v.to_string());
    return std::nullopt;
}

// A flag is no number here and gives none. A big integer is read through its digits, without the
// length limit set on texts.
std::optional<Decimal> decimal_of(const Json& v) {
    if (v.is_int()) return Decimal(v.to_int());
    if (v.is_double()) return std::isfinite(v.to_double()) ? std::optional<Decimal>(as_decimal(v.to_double())) : std::nullopt;
    if (v.is_big_int() || short_text(v)) return number_text(v.to_string());
    return std::nullopt;
}

// Minutes from midnight of a time as the booking screens read one: one or two hour digits, a
// colon or a point, two minute digits, blanks around.
std::optional<int> minutes_of(const Json& v) {
    if (!short_text(v)) return std::nullopt;
    const QString s = trim(v.to_string());
    const qsizetype n = s.size();
    if (n < 4 || n > 5) return std::nullopt;
    // The separator is the third character from the end, whether the hour has one digit or two:
    // index 1 in "9:05", index 2 in "09.30".
    const qsizetype sep = n - 3;
    if (s[sep] != QLatin1Char(':') && s[sep] != QLatin1Char('.')) return std::nullopt;
    // Digits are checked by hand because toInt would accept a sign: "+9:05" has the right length
    // and must be refused.
    for (qsizetype i = 0; i < n; ++i)
        if (i != sep && !(s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'))) return std::nullopt;
    const int minutes = s.mid(sep + 1).toInt();
    if (minutes > 59) return std::nullopt;
    // The hour is not limited here; the setting's bounds do that. "24:00" gives 1440, which
    // work_end takes as its highest value and work_start, ending at 1439, refuses.
    return s.left(sep).toInt() * 60 + minutes;
}

bool within(const SettingDef& def, const Json& value) {
    switch (def.kind) {
    case Kind::Text: return short_text(value);
    case Kind::Decimal: {
        const std::optional<Decimal> v = decimal_of(value);
        return v && is_setting_number(*v) && *v <= Decimal(def.high);
    }
    case Kind::Whole: {
        const std::optional<long long> n = whole_of(value);
        return n && *n >= def.low && *n <= def.high;
    }
    // Any integer passes as a flag, not just 0 and 1.
    case Kind::Flag: return value.is_bool() || value.is_int();
    case Kind::TextList: {
        if (!value.is_array() || value.size() < std::size_t(def.low) || value.size() > std::size_t(def.high)) return false;
        const auto& items = value.items();
        // The first test makes sure that every item is a text before the second one trims it.
        // Blank items are allowed as long as one item is not blank.
        return std::all_of(items.begin(), items.end(), short_text) &&
               std::any_of(items.begin(), items.end(), [](const Json& p) { return !trim(p.to_string()).isEmpty(); });
    }
    case Kind::Time: {
        const std::optional<int> m = minutes_of(value);
        return m && *m >= def.low && *m <= def.high;
    }
    case Kind::Choice:
        return value.is_string() && std::any_of(KINDS.begin(), KINDS.end(),
                                                [&](const auto& kind) { return kind.first == value.to_string(); });
    }
    return false;
}

}  // namespace

bool is_usable_setting(const QString& key, const Json& value) { return within(def_of(key), value); }

std::vector<QString> settings_at_odds(const Settings& values) {
    // The working day ends after it starts; its end is set back first, its start too when the
    // default end does not lie after it either.
    const QString start = QStringLiteral("work_start"), end = QStringLiteral("work_end");
    // A setting the map does not hold counts with its default, so a map with only one end of the
    // day is still compared. An unreadable time counts as midnight.
    const auto minutes = [&](const QString& key) {
        const auto it = values.find(key);
        return minutes_of(it == values.end() ? DEFAULT_SETTINGS.at(key) : it->second).value_or(0);
    };
    const int from = minutes(start);
    // Equal times are at odds too: the end must be strictly later.
    if (minutes(end) > from) return {};
    // With a start of 10:00 and an end of 09:30 the default end, 1200 minutes, lies after 600, so
    // only the end is set back. With a start of 21:00 (1260) it does not, so both are. The default
    // is dereferenced unchecked and must stay a readable time.
    if (*minutes_of(DEFAULT_SETTINGS.at(end)) > from) return {end};
    return {start, end};
}

QString setting_title(const QString& key) { return QString::fromUtf16(def_of(key).title); }

// A setting the map lacks gives empty text, but a key that is no setting still throws in find().
QString setting_text(const Settings& settings, const QString& key) {
    const auto it = settings.find(key);
    if (it == settings.end()) return {};
    const Json& v = it->second;
    if (v.is_null()) return {};
    if (v.is_string() || v.is_big_int()) return v.to_string();
    if (v.is_bool()) return v.to_bool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.is_int()) return QString::number(v.to_int());
    if (v.is_double()) return float_text(v.to_double());
    // What is left, such as the list of posts, is given as JSON.
    return json_dumps(v);
}

namespace {

// Marked as never returning, so the cases of width_of can end in it without falling into the next
// one.
[[noreturn]] void bad_width() { throw Error(QStringLiteral("Неверная ширина номера наряда (number_width)")); }

long long width_of(const Json& w) {
    // Width 1 means no padding, since a number has at least one digit.
    if (!w.truth()) return 1;
    switch (w.type()) {
    case Json::Type::Bool: return 1;
    case Json::Type::Int: return w.to_int();
    case Json::Type::Double: {
        const double d = std::trunc(w.to_double());
        // Checked before the cast, so that the value fits a long long; 4.7 has become 4 by then.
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

QString order_title(const Settings& settings, long long number) {
    auto it = settings.find(QStringLiteral("number_width"));
    const long long width = it == settings.end() ? 1 : width_of(it->second);
    return order_title(width, number);
}

QString logo_path(const Settings& settings) {
    auto it = settings.find(QStringLiteral("logo_path"));
    if (it == settings.end() || !it->second.truth()) return logo_path(QString());
    return logo_path(it->second.to_string());
}

bool is_setting_number(const Decimal& v) {
    // 10^15 at the highest rate the settings allow (10^6) keeps a price within 28 digits in kopecks.
    if (!v.is_finite()) return false;
    // Zero passes before the sign and the exponent are looked at, so a negative zero is accepted
    // as well.
    if (v.is_zero()) return true;
    // adjusted() is the power of ten of the leading digit: 999999999999999 has 14 and passes,
    // 10^15 has 15 and does not.
    return !v.is_signed() && v.adjusted() <= 14 && v.adjusted() >= Decimal::EMIN;
}

Decimal setting_number(const Decimal& v) { return is_setting_number(v) ? v : Decimal(); }

// The comparison runs only for a value already known to be finite, so NaN never reaches it.
bool is_norm_hours(const Decimal& v) { return is_setting_number(v) && v <= Decimal(MAX_NORM_HOURS); }

Decimal norm_hours(const Decimal& v) { return is_norm_hours(v) ? v : Decimal(); }

}  // namespace malvek
