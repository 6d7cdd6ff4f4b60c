#include "app/store/storage.h"

#include "app/store/order_search.h"
#include "app/store/plain_order.h"

#include <sqlite3.h>

#include "app/model/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace malvek {

namespace {

// The store's own tables; the clients' tables come from the clients' opening steps.
// orders.status/closed and movements.batch are added by ALTER TABLE for old and new files alike.
const char* const SCHEMA = R"SQL(
CREATE TABLE IF NOT EXISTS settings (
    key   TEXT PRIMARY KEY,
    value TEXT
);
CREATE TABLE IF NOT EXISTS catalog (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    category TEXT NOT NULL DEFAULT '',
    name     TEXT NOT NULL,
    hours    TEXT NOT NULL DEFAULT '0'
);
CREATE TABLE IF NOT EXISTS orders (
    id      INTEGER PRIMARY KEY AUTOINCREMENT,
    number  INTEGER,
    date    TEXT,
    client  TEXT,
    phone   TEXT,
    car     TEXT,
    plate   TEXT,
    total   TEXT,
    data    TEXT,
    updated TEXT
);
-- номенклатура склада
CREATE TABLE IF NOT EXISTS items (
    id             INTEGER PRIMARY KEY AUTOINCREMENT,
    kind           TEXT NOT NULL DEFAULT 'part',
    name           TEXT NOT NULL,
    article        TEXT NOT NULL DEFAULT '',
    brand          TEXT NOT NULL DEFAULT '',
    unit           TEXT NOT NULL DEFAULT 'шт',
    purchase_price TEXT NOT NULL DEFAULT '0',
    sale_price     TEXT NOT NULL DEFAULT '0',
    min_qty        TEXT NOT NULL DEFAULT '0',
    note           TEXT NOT NULL DEFAULT '',
    archived       INTEGER NOT NULL DEFAULT 0
);
-- журнал движения: остаток позиции = сумма qty_milli (в тысячных долях,
-- чтобы 0,1 л + 0,2 л складывались точно)
CREATE TABLE IF NOT EXISTS movements (
    id        INTEGER PRIMARY KEY AUTOINCREMENT,
    item_id   INTEGER NOT NULL REFERENCES items(id),
    date      TEXT NOT NULL,
    type      TEXT NOT NULL,
    qty_milli INTEGER NOT NULL,
    price     TEXT NOT NULL DEFAULT '0',
    cost      TEXT NOT NULL DEFAULT '0',
    order_id  INTEGER,
    doc       TEXT NOT NULL DEFAULT '',
    comment   TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS movements_item ON movements(item_id);
CREATE INDEX IF NOT EXISTS movements_order ON movements(order_id);
-- запись на ремонт
CREATE TABLE IF NOT EXISTS appointments (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    day      TEXT NOT NULL,
    start    INTEGER NOT NULL,
    minutes  INTEGER NOT NULL,
    post     INTEGER NOT NULL DEFAULT 0,
    client   TEXT NOT NULL DEFAULT '',
    phone    TEXT NOT NULL DEFAULT '',
    car      TEXT NOT NULL DEFAULT '',
    plate    TEXT NOT NULL DEFAULT '',
    reason   TEXT NOT NULL DEFAULT '',
    status   TEXT NOT NULL DEFAULT 'planned',
    order_id INTEGER,
    created  TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS appointments_day ON appointments(day);
-- «этот артикул поставщика = эта позиция склада» (запоминается при загрузке)
CREATE TABLE IF NOT EXISTS item_aliases (
    alias   TEXT PRIMARY KEY,
    item_id INTEGER NOT NULL REFERENCES items(id)
);
)SQL";

bool has(const std::vector<QString>& cols, const char* name) {
    return std::find(cols.begin(), cols.end(), QLatin1String(name)) != cols.end();
}

// Every table a database of the program has had in some version, with the columns it has had
// from its first version on (those added later are left out): another program's "settings" or
// "orders" lacks some of them.
const struct {
    const char* table;
    std::initializer_list<const char*> columns;
} OWN_TABLES[] = {
    {"settings", {"key", "value"}},
    {"catalog", {"id", "category", "name", "hours"}},
    {"orders", {"id", "number", "date", "client", "phone", "car", "plate", "total", "data", "updated"}},
    {"items", {"id", "kind", "name", "article", "brand", "unit", "purchase_price", "sale_price", "min_qty", "note", "archived"}},
    {"movements", {"id", "item_id", "date", "type", "qty_milli", "price", "cost", "order_id", "doc", "comment"}},
    {"appointments",
     {"id", "day", "start", "minutes", "post", "client", "phone", "car", "plate", "reason", "status", "order_id", "created"}},
    {"item_aliases", {"alias", "item_id"}},
    {"masters", {"id", "name", "pay_mode", "pay_value", "active"}},
    {"clients", {"id", "name", "phone", "phone_norm", "note"}},
    {"cars", {"id", "client_id", "plate", "plate_norm", "model", "mileage", "note"}},
    {"client_keys", {"client_id", "kind", "key"}},
    {"master_former_names", {"master_id", "name"}},
    {"order_part_items", {"order_id", "item_id"}},
};

bool is_own_table(sqlite3* db, const QString& name) {
    for (const auto& own : OWN_TABLES) {
        if (name != QLatin1String(own.table)) continue;
        std::vector<QString> have;
        Statement st(db, "SELECT name FROM pragma_table_info(?)");
        st.bind_all(name);
        while (st.step()) have.push_back(st.text(0));
        return std::all_of(own.columns.begin(), own.columns.end(), [&](const char* c) { return has(have, c); });
    }
    return false;
}

int file_mark(sqlite3* db) {
    Statement st(db, "PRAGMA application_id");
    return st.step() ? int(st.int64(0)) : 0;
}

QString listed(QStringList names) {
    if (names.size() > 5) names = names.mid(0, 5) << QStringLiteral("…");
    return names.join(QStringLiteral(", "));
}

}  // namespace

QString foreign_database(sqlite3* db) {
    const int mark = file_mark(db);
    if (mark == FILE_MARK) return {};
    if (mark != 0)
        return QStringLiteral("Это файл другой программы: в его заголовке стоит не её отметка. Файл не изменён.");
    QStringList tables, strangers;
    {
        Statement st(db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        while (st.step()) tables << st.text(0);
    }
    for (const QString& name : tables)
        if (!is_own_table(db, name)) strangers << name;
    // A new or empty file, or one of the program's tables alone: an earlier version's, which wrote no mark.
    if (strangers.isEmpty()) return {};
    if (strangers.size() == tables.size())
        return QStringLiteral("Это база другой программы: в ней таблицы %1 и нет ни одной таблицы этой программы. "
                              "Файл не изменён.")
            .arg(listed(tables));
    return QStringLiteral("Это база другой программы: в ней есть таблицы, которых эта программа не делает (%1). "
                          "Файл не изменён.")
        .arg(listed(strangers));
}

namespace {

// Another program's SQLite file in the program's place: writing the schema into it would make it
// look like an empty workshop, and its copies would replace the good ones. Nothing is written before this.
void refuse_foreign(sqlite3* db) {
    if (const QString reason = foreign_database(db); !reason.isEmpty()) throw Error(reason);
}

}  // namespace

Storage::Storage(const QString& file, const Progress& progress) {
    open_connection(file.isEmpty() ? QDir(data_dir()).filePath(QStringLiteral("data.db")) : file);
    register_search_functions(db);  // the order list's search (order_search.h)
    refuse_foreign(db);
    check_writable();
    init(progress);
    own_file();
}

void Storage::check_writable() {
    // A store that cannot be written would lose the first order typed into it: find it now,
    // by a write that is rolled back (it needs the journal beside the file, as every save does).
    const auto refuse = [&] { throw UnwritableData(unwritable_database_text(path), path); };
    if (sqlite3_db_readonly(db, "main") == 1) refuse();
    try {
        exec_script("BEGIN IMMEDIATE; CREATE TABLE _write_probe (x);");
    } catch (const DbError& e) {
        rollback();
        const int primary = e.code() & 0xff;
        if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM) refuse();
        throw;
    }
    rollback();
}

void Storage::init(const Progress& progress) {
    // One transaction for the schema and every upgrade step: a kill at any moment leaves the
    // file as it was or fully upgraded. (Building the part-line index and merging clients below
    // commit what is done by then; each step before them is found again and finished.)
    exec_script("BEGIN");
    // The program's mark, by which it knows its file from another program's; an earlier
    // version's file gets it here.
    if (file_mark(db) != FILE_MARK) exec_script(("PRAGMA application_id = " + std::to_string(FILE_MARK)).c_str());
    exec_script(SCHEMA);
    const std::vector<QString> order_columns = table_columns(QStringLiteral("orders"));
    if (!has(order_columns, "status"))
        exec_script("ALTER TABLE orders ADD COLUMN status TEXT NOT NULL DEFAULT 'open'");
    // Looked for on its own: earlier versions committed the two columns apart, so a file can
    // have status without closed.
    if (!has(order_columns, "closed"))
        exec_script("ALTER TABLE orders ADD COLUMN closed TEXT NOT NULL DEFAULT ''");
    // The order list reads only these columns; without the covering index every listing reads
    // each order's whole stored text, since status and closed lie behind it in the row.
    exec_script(
        "CREATE INDEX IF NOT EXISTS orders_list ON orders"
        "(status, id, number, date, client, phone, car, plate, total, closed)");
    unique_numbers();
    if (!has(table_columns(QStringLiteral("movements")), "batch")) {
        exec_script("ALTER TABLE movements ADD COLUMN batch TEXT NOT NULL DEFAULT ''");
    }
    if (progress) {
        // An older file takes a while: whoever waits hears of it before the first long step.
        Statement part_lines = prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'order_part_items'");
        if (!has(order_columns, "client_id") || !part_lines.step()) {
            Statement n = prepare("SELECT count(*) FROM orders");
            progress(0, n.step() ? static_cast<int>(n.int64(0)) : 0);
        }
    }
    // An older file's linking and its part-line index both read every order's text: once. The
    // linking goes first, writing each slice of orders it reads while the slice's pages are in
    // the cache; an earlier version's trigger that rebuilds an order's part lines on every update
    // of its row is replaced before that.
    replace_old_update_trigger();
    StoredOrders stored(*this);
    _init_crm(progress, &stored);
    init_stock(&stored);
    update_catalog();
    commit();
}

void Storage::unique_numbers() {
    // No two orders share a number. A file of an earlier version that gave one number twice opens as
    // it is, each order keeping the number printed on it: the store refuses every new repeat itself,
    // and the index comes at the first opening after the repeats are gone.
    const bool made = [this] {
        Statement st = prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'orders_number'");
        return st.step();
    }();
    if (made) return;
    const bool repeated = [this] {
        Statement st = prepare("SELECT 1 FROM orders WHERE number IS NOT NULL GROUP BY number HAVING count(*) > 1 LIMIT 1");
        return st.step();
    }();
    if (!repeated) exec_script("CREATE UNIQUE INDEX orders_number ON orders(number)");
}

std::vector<QString> Storage::table_columns(const QString& table) const {
    Statement st = prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
    st.bind_all(table);
    std::vector<QString> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
}


}  // namespace malvek

namespace malvek {

bool _writable(const QString& folder) {
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) return false;
    const QString probe = dir.filePath(QStringLiteral(".write_test"));
    QFile f(probe);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool written = f.write("ok") == 2;
    f.close();
    const bool removed = QFile::remove(probe);
    return written && f.error() == QFileDevice::NoError && removed;
}

QString unwritable_database_text(const QString& db_path) {
    return QStringLiteral(
               "База данных недоступна для записи:\n%1\n\n"
               "Программа не сможет сохранить ни одного изменения, поэтому она закроется. "
               "Разрешите запись в этот файл и в его папку и запустите программу снова.")
        .arg(QDir::toNativeSeparators(db_path));
}

std::optional<QString> _install_root_in(const QString& exe_dir) {
    if (exe_dir.isEmpty()) return std::nullopt;
    const QString data = QDir(exe_dir).filePath(QStringLiteral("data"));
    if (_writable(data)) return exe_dir;
    // The workshop's orders lie there: a new, empty database elsewhere would look as if they
    // were all gone, so the run stops and says where they are.
    const QString db_file = QDir(data).filePath(QStringLiteral("data.db"));
    if (QFileInfo::exists(db_file)) throw UnwritableData(unwritable_database_text(db_file), db_file);
    return std::nullopt;
}

namespace {

QString& program_folder_set() {
    static QString folder;
    return folder;
}

}  // namespace

void set_program_folder(const QString& folder) { program_folder_set() = folder; }

std::optional<QString> install_root() {
    static const std::optional<QString> root = []() -> std::optional<QString> {
        if (!is_frozen()) return std::nullopt;
        const QString& set = program_folder_set();
        return _install_root_in(set.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath() : set);
    }();
    return root;
}

QString _data_dir_path_in(const std::optional<QString>& root) {
    if (root) return QDir(*root).filePath(QStringLiteral("data"));
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty()) base = QDir::homePath();
    return QDir(base).filePath(APP_NAME);
}

QString _data_dir_in(const std::optional<QString>& root) {
    if (root) return QDir(*root).filePath(QStringLiteral("data"));
    const QString dir = _data_dir_path_in(root);
    if (!QDir().mkpath(dir)) throw Error(QStringLiteral("Не удалось создать папку данных: %1").arg(QDir::toNativeSeparators(dir)));
    return dir;
}

QString _default_output_dir_in(const std::optional<QString>& root) {
    if (root) return QDir::toNativeSeparators(QDir(*root).filePath(QStringLiteral("Наряды")));
    return QDir::toNativeSeparators(QDir(QDir::homePath()).filePath(QStringLiteral("Documents/Заказ-наряды")));
}

QString data_dir() { return _data_dir_in(install_root()); }

QString data_dir_path() { return _data_dir_path_in(install_root()); }

QString default_output_dir() { return _default_output_dir_in(install_root()); }

QString output_dir(const Settings& settings) {
    const QString folder = setting_text(settings, QStringLiteral("output_dir"));
    return folder.isEmpty() ? default_output_dir() : folder;
}

}  // namespace malvek
