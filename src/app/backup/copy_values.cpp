/*
 * Scans a database copy for texts that are too long and for numbers that cannot be computed with,
 * and words the first fault found as a Russian sentence for the user. An empty string means the
 * check found nothing. long_text and bad_numbers read the tables through the WorkingCopy's
 * connection, while bad_order judges an order that is already loaded and beyond_bounds words one
 * that was refused on loading. The naming helpers turn a table and rowid into something the user
 * recognises, falling back to the bare row number. The two table scans call keep_on between steps,
 * so a stop leaves them as a BackupStopped exception, not as a reason.
 */
#include "app/backup/copy_values.h"

#include "app/base/money.h"
#include "app/model/paths.h"
#include "app/model/limits.h"
#include "app/store/storage.h"

#include <limits>
#include <optional>

namespace malvek::backup_detail {

namespace {

// Rows read between two questions whether to go on.
constexpr int ROWS_AT_A_STEP = 4096;

const QString TOO_LONG = QStringLiteral("%1: текст длиннее %2 знаков — программа такие не хранит");
const QString NOT_COMPUTABLE = QStringLiteral("%1: число, с которым программа не может считать (%2)");

// A stored name as the reason quotes it: short enough to read.
QString quoted(const QString& text) {
    // A text of exactly 40 characters is shown whole; from 41 on the first 40 are kept and an
    // ellipsis is added.
    constexpr qsizetype SHOWN = 40;
    return QStringLiteral("«%1»").arg(text.size() > SHOWN ? text.left(SHOWN) + QStringLiteral("…") : text);
}

QString shown_value(const QString& text) { return text.size() > 30 ? text.left(30) + QStringLiteral("…") : text; }

// Falls back to the record id when the row is gone or its number is not stored as an integer, so a
// damaged order can still be named.
QString order_named(const WorkingCopy& s, long long id) {
    Statement st = s.prepare("SELECT number FROM orders WHERE id=?");
    st.bind_all(id);
    if (st.step() && st.is_integer(0))
        return QStringLiteral("наряд № ") + order_title(s.settings(), st.int64(0));
    return QStringLiteral("наряд (запись %1)").arg(id);
}

// How the user knows a row of a table: the order by its number, a card by its name.
QString row_named(const WorkingCopy& s, const QString& table, long long rowid) {
    if (table == QStringLiteral("orders")) return order_named(s, rowid);
    // A settings row that cannot be read back falls through to the general table-and-row wording
    // at the end.
    if (table == QStringLiteral("settings")) {
        Statement st = s.prepare("SELECT key FROM settings WHERE rowid=?");
        st.bind_all(rowid);
        if (st.step()) {
            const QString key = st.text(0);
            return QStringLiteral("настройка ") + quoted(DEFAULT_SETTINGS.contains(key) ? setting_title(key) : key);
        }
    }
    static const std::vector<std::pair<QString, QString>> titles{
        {QStringLiteral("items"), QStringLiteral("позиция склада")},
        {QStringLiteral("masters"), QStringLiteral("мастер")},
        {QStringLiteral("clients"), QStringLiteral("клиент")},
        {QStringLiteral("catalog"), QStringLiteral("работа справочника")},
    };
    for (const auto& [t, title] : titles) {
        if (t != table) continue;
        // Takes one character more than quoted() shows, so that quoted() can tell a cut name from
        // one that just fits, without loading a name of any length.
        Statement st = s.prepare(QStringLiteral("SELECT substr(name, 1, 41) FROM \"%1\" WHERE rowid=?").arg(t).toStdString());
        st.bind_all(rowid);
        if (st.step()) return title + QLatin1Char(' ') + quoted(st.text(0));
    }
    return QStringLiteral("таблица %1, запись %2").arg(table).arg(rowid);
}

// Decides whether long_text can walk the table by rowid. On false the table is read in one
// statement and the reason names only the table, not the row.
bool has_rowid(const WorkingCopy& s, const QString& table) {
    Statement st = s.prepare("SELECT sql FROM sqlite_master WHERE type='table' AND name=?");
    st.bind_all(table);
    return st.step() && !st.text(0).contains(QStringLiteral("WITHOUT ROWID"), Qt::CaseInsensitive);
}

// Doubles inner quotes as SQL requires: a"b becomes "a""b". Needed because table and column names
// come from the copy itself and cannot be bound as parameters.
QString quoted_name(const QString& name) { return QLatin1Char('"') + QString(name).replace(u'"', QStringLiteral("\"\"")) + QLatin1Char('"'); }

// A text of a stock card, the catalogue or a mechanic that must hold a number the program computes with.
bool computable_text(const QString& text) {
    const std::optional<Decimal> v = typed_number(text);
    return v && is_computable(*v);
}

}  // namespace

std::vector<QString> WorkingCopy::columns(const QString& table) const {
    std::vector<QString> out;
    Statement st = prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoted_name(table)).toStdString());
    while (st.step()) out.push_back(st.text(1));
    return out;
}

QString beyond_bounds(const WorkingCopy& s, const OrderBeyondBounds& e) {
    const QString named =
        e.number ? QStringLiteral("наряд № ") + order_title(s.settings(), *e.number) : order_named(s, e.db_id);
    return named + QStringLiteral(": ") + e.excess;
}

// Builds one condition per table that covers all its listed columns, finds the first row that
// meets it, and only then works out how to name that row.
QString long_text(const WorkingCopy& s) {
    std::vector<QString> tables;
    {
        Statement st = s.prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'");
        while (st.step()) tables.push_back(st.text(0));
    }
    // Every column of every table, whoever added it: one scan of each table.
    for (const QString& table : tables) {
        QStringList over;
        for (const QString& column : s.columns(table)) {
            const qsizetype bound =
                table == QStringLiteral("orders") && column == QStringLiteral("data") ? MAX_ORDER_CHARS : MAX_TEXT_CHARS;
            // For a NULL, length() gives NULL and the comparison is not true, so an empty field
            // passes.
            over << QStringLiteral("length(%1) > %2").arg(quoted_name(column)).arg(bound);
        }
        if (over.isEmpty()) continue;
        s.keep_on();
        const bool rowid = has_rowid(s, table);
        const QString name = quoted_name(table);
        const QString test = over.join(QStringLiteral(" OR "));
        std::optional<long long> found;
        bool found_without_rowid = false;
        if (rowid) {
            // Read in runs of rows, so that the question whether to go on comes between them.
            Statement next = s.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE rowid >= ? ORDER BY rowid LIMIT 1 OFFSET %2")
                                           .arg(name)
                                           .arg(ROWS_AT_A_STEP)
                                           .toStdString());
            Statement run = s.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE rowid >= ? AND rowid < ? AND (%2) ORDER BY rowid LIMIT 1")
                                          .arg(name, test)
                                          .toStdString());
            Statement rest = s.prepare(
                QStringLiteral("SELECT rowid FROM %1 WHERE rowid >= ? AND (%2) ORDER BY rowid LIMIT 1").arg(name, test).toStdString());
            // Starts at the lowest possible rowid so that negative ones are covered. With rowids 1
            // to 10000, next gives 4097 and run reads 1–4096; then next gives 8193 and run reads
            // 4097–8192; then next finds nothing and rest reads 8193–10000. The offset counts
            // rows, not ids, so gaps in the numbering do not change the size of a run.
            for (long long from = std::numeric_limits<long long>::min();;) {
                next.reset();
                if (!next.bind_all(from).step()) {
                    // No row lies 4096 places ahead, so at most 4096 rows remain, or none in an
                    // empty table; this query has no upper limit and finishes them.
                    if (rest.bind_all(from).step()) found = rest.int64(0);
                    break;
                }
                const long long upto = next.int64(0);
                run.reset();
                if (run.bind_all(from, upto).step()) {
                    found = run.int64(0);
                    break;
                }
                // The run excluded upto, so starting the next one there neither skips a row nor
                // reads one twice.
                from = upto;
                s.keep_on();
            }
        } else {
            Statement st = s.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(name, test).toStdString());
            found_without_rowid = st.step();
        }
        if (!found && !found_without_rowid) continue;
        const QString where = found ? row_named(s, table, *found) : QStringLiteral("таблица ") + table;
        // An order can fail by its document or by another column, and the two have different
        // bounds; the length is read again to quote the right one.
        if (table == QStringLiteral("orders") && found) {
            // The whole document within its bound and each text within the texts' own.
            Statement doc = s.prepare("SELECT length(data) FROM orders WHERE rowid=?");
            doc.bind_all(*found);
            if (doc.step() && doc.int64(0) > MAX_ORDER_CHARS)
                return QStringLiteral("%1: запись наряда длиннее %2 знаков — программа такие не хранит").arg(where).arg(MAX_ORDER_CHARS);
        }
        return TOO_LONG.arg(where).arg(MAX_TEXT_CHARS);
    }
    return {};
}

QString bad_numbers(const WorkingCopy& s) {
    struct Numbers {
        const char* table;
        std::vector<const char*> columns;
    };
    // Columns whose numbers are read as text and parsed; the integer quantities of movements are
    // checked separately below.
    const std::vector<Numbers> texts{
        {"items", {"purchase_price", "sale_price", "min_qty"}},
        {"masters", {"pay_value"}},
        {"catalog", {"hours"}},
        {"movements", {"price", "cost"}},
    };
    for (const auto& [table, columns] : texts) {
        for (const char* column : columns) {
            Statement st = s.prepare(QStringLiteral("SELECT rowid, %1 FROM %2").arg(column, table).toStdString());
            for (int row = 1; st.step(); ++row) {
                // The count restarts for each column, so the question comes at rows 4096, 8192 and
                // so on.
                if (row % ROWS_AT_A_STEP == 0) s.keep_on();
                const QString text = st.is_null(1) ? QString() : st.text(1);
                if (computable_text(text)) continue;
                const long long rowid = st.int64(0);
                if (QLatin1String(table) != QLatin1String("movements"))
                    return NOT_COMPUTABLE.arg(row_named(s, QString::fromLatin1(table), rowid), shown_value(text));
                // A movement has no name the user would know, so it is described by the stock item
                // it belongs to.
                Statement item = s.prepare("SELECT item_id FROM movements WHERE id=?");
                item.bind_all(rowid);
                item.step();
                return NOT_COMPUTABLE.arg(QStringLiteral("движение склада, ") + row_named(s, QStringLiteral("items"), item.int64(0)),
                                          shown_value(text));
            }
        }
    }
    // SQLite may keep another type in an integer column, and 1.5 would pass the range test alone;
    // the typeof test catches it, and NULL as well. A quantity exactly at either bound is
    // accepted.
    Statement st = s.prepare(
        "SELECT item_id, qty_milli FROM movements WHERE typeof(qty_milli) <> 'integer' OR qty_milli > ? OR qty_milli < ? LIMIT 1");
    st.bind_all(MAX_QTY_MILLI, -MAX_QTY_MILLI);
    if (st.step())
        return NOT_COMPUTABLE.arg(QStringLiteral("движение склада, ") + row_named(s, QStringLiteral("items"), st.int64(0)),
                                  shown_value(st.text(1)));
    return {};
}

QString bad_order(const WorkingCopy& s, const Order& o, const QString& stored_total) {
    // Runs only when a reason is worded, and is used only after the number has passed its range
    // check.
    const auto named = [&] { return QStringLiteral("наряд № ") + order_title(s.settings(), o.number); };
    // The number itself is unfit here, so the order is named by its record id, or 0 when it has
    // none.
    if (o.number < 0 || o.number > MAX_ORDER_NUMBER)
        return NOT_COMPUTABLE.arg(QStringLiteral("наряд (запись %1)").arg(o.db_id.value_or(0)), QString::number(o.number));
    QStringList texts{o.date,     o.client,          o.phone,      o.car,    o.plate_vin, o.mileage, o.reason,
                      o.warranty, o.recommendations, o.next_visit, o.master, o.status,    o.closed};
    std::vector<Decimal> numbers{o.hour_rate, o.discount};
    for (const WorkLine& w : o.works) {
        texts << w.name << w.comment << w.master;
        numbers.insert(numbers.end(), {w.hours, w.qty, w.price});
    }
    for (const PartLine& p : o.parts) {
        texts << p.name << p.article << p.item_id_text << p.unit;
        numbers.insert(numbers.end(), {p.qty, p.price});
    }
    // Counts UTF-16 units, whereas SQLite's length() in long_text counts code points, so a
    // character outside the basic plane weighs two here and one there.
    for (const QString& t : texts)
        if (t.size() > MAX_TEXT_CHARS) return TOO_LONG.arg(named()).arg(MAX_TEXT_CHARS);
    for (const Decimal& v : numbers)
        if (!is_computable(v)) return NOT_COMPUTABLE.arg(named(), shown_value(v.to_string()));
    try {
        // Fields that each pass can still multiply and add up to a total that does not, so the
        // result is tested too, including that it can be formatted as money.
        if (const Decimal total = o.total(); !is_computable(total) || fmt_money(total).isEmpty())
            return NOT_COMPUTABLE.arg(named(), shown_value(total.to_string()));
    } catch (const DecimalError&) {
        // The calculation threw, so there is no value to quote and the word for "total" stands in
        // its place.
        return NOT_COMPUTABLE.arg(named(), QStringLiteral("итог"));
    }
    // The total column is what the lists and the clients' sums read without the order.
    if (!stored_total.isEmpty() && !computable_text(stored_total))
        return NOT_COMPUTABLE.arg(named(), shown_value(stored_total));
    return {};
}

}  // namespace malvek::backup_detail
