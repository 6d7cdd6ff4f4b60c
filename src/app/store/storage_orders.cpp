/*
 * Stores, loads, closes, reopens and deletes orders, and works out their numbers. An order's row
 * holds both separate columns and a JSON document in data, and loading reads the document alone.
 * write_order does the shared writing without a transaction of its own, so save_order,
 * save_arrival, close_order and reopen_order wrap it in a WriteScope and put the objects in memory
 * back if it throws. The next_number setting moves on when a new order is inserted, and
 * peek_next_number goes from it past the numbers that orders already hold.
 */
#include "app/store/storage.h"

#include "app/store/crm_keys.h"
#include "app/base/json.h"
#include "app/model/paths.h"
#include "app/base/text.h"
#include "app/model/limits.h"

#include <QDateTime>

#include <algorithm>

namespace malvek {

QString _norm_plate(const QString& s) { return norm_plate(s); }

// Gives the stored counter, or 1 where the settings have no such row. An order may already hold
// the number returned, so peek_next_number searches on from it.
long long _order_counter(sqlite3* db) {
    long long next = 1;
    {
        Statement st(db, "SELECT value FROM settings WHERE key='next_number'");
        if (st.step()) {
            const std::optional<long long> counter = [&]() -> std::optional<long long> {
                // A null, text that does not parse and a value the setting does not allow end
                // alike as no counter, which is treated differently from a missing row.
                if (st.is_null(0)) return std::nullopt;
                try {
                    const Json v = json_loads(st.text(0));
                    if (is_usable_setting(QStringLiteral("next_number"), v)) return _next_number_of(v);
                } catch (const Error&) {
                }
                return std::nullopt;
            }();
            if (counter) {
                next = *counter;
            } else {
                // Unusable: the counter goes on past the numbers given, never back to 1.
                Statement top(db, "SELECT max(number) FROM orders WHERE typeof(number)='integer'");
                // The cap before the + 1 keeps the sum from overflowing and the floor keeps it
                // positive: a top number of 57 gives 58, -5 gives 1, and one at the limit gives
                // MAX_ORDER_NUMBER + 1, which peek_next_number refuses.
                if (top.step() && !top.is_null(0)) next = std::max(1LL, std::min(top.int64(0), MAX_ORDER_NUMBER) + 1);
            }
        }
    }
    return next;
}

// With 5, 6 and 8 held, a search from 5 gives 7. DISTINCT matters: with two orders numbered 5, the
// second 5 would be compared with 6 and end the loop there, even if 6 is held too. The result may
// lie above MAX_ORDER_NUMBER, so callers compare it with the limit.
long long Storage::free_number_from(long long from) const {
    // The numbers held from `from` on, in order, read only up to the first gap.
    Statement st = prepare(
        "SELECT DISTINCT number FROM orders WHERE typeof(number) = 'integer' AND number >= ? ORDER BY number");
    st.bind_all(from);
    long long n = from;
    while (st.step() && st.int64(0) == n) ++n;
    return n;
}

namespace {

// An order as the user knows it, beside its number: its date, client and car, in work or not.
QString order_named(const OrderRow& r) {
    QStringList what;
    // The phone stands in for a missing client and the car for a missing plate; with none of them
    // the status is still shown.
    const QString who = !trim(r.client).isEmpty() ? trim(r.client) : trim(r.phone);
    const QString car = !trim(r.plate).isEmpty() ? trim(r.plate) : trim(r.car);
    if (!who.isEmpty()) what << who;
    if (!car.isEmpty()) what << car;
    what << (r.status == QLatin1String("closed") ? QStringLiteral("в архиве") : QStringLiteral("в работе"));
    return (trim(r.date).isEmpty() ? QString() : QStringLiteral("от ") + trim(r.date) + QLatin1Char(' ')) +
           QLatin1Char('(') + what.join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace

// Returns an empty string when the number is free, otherwise a finished message for the user that
// names the holders. The order being saved is passed as except, so that it does not clash with
// itself.
QString Storage::number_taken(long long number, std::optional<long long> except) const {
    std::vector<long long> ids;
    {
        // IS NOT also works with a null, unlike <>. For a new order except is null and the
        // condition lets through each row that has an id, where <> would match none and hide the
        // clash.
        Statement st = prepare("SELECT id FROM orders WHERE number = ? AND id IS NOT ? ORDER BY id");
        st.bind_all(number, except);
        while (st.step()) ids.push_back(st.int64(0));
    }
    if (ids.empty()) return {};
    const std::vector<OrderRow> holders = order_rows(ids);
    const Settings s = settings();
    QStringList named;
    for (const OrderRow& r : holders) named << order_named(r);
    QString text = QStringLiteral("Номер %1 уже занят: ").arg(order_title(s, number)) +
                   (holders.size() == 1 ? QStringLiteral("его носит заказ-наряд ") : QStringLiteral("его носят заказ-наряды ")) +
                   named.join(QStringLiteral(" и ")) +
                   QStringLiteral(". Два наряда не могут иметь один номер — впишите другой.");
    // The search goes upwards from the refused number, and a result past the limit is not offered.
    if (const long long free = free_number_from(number); free <= MAX_ORDER_NUMBER)
        text += QStringLiteral(" Ближайший свободный номер — %1.").arg(order_title(s, free));
    return text;
}

// Nothing is reserved or written here: the counter moves when write_order inserts the order. With
// the counter at 40 and orders holding 40 and 41, the answer is 42.
long long Storage::peek_next_number() const {
    const long long next = free_number_from(_order_counter(db));
    if (next > MAX_ORDER_NUMBER)
        throw UserError(QStringLiteral("Номера нарядов закончились: следующий номер был бы больше %1, а номер "
                                       "одного наряда не может повториться. Задайте номер следующего наряда в "
                                       "настройках (вкладка «НОМЕРА, ФАЙЛЫ, СКЛАД»).")
                            .arg(MAX_ORDER_NUMBER));
    return next;
}

// Runs inside the caller's transaction, since the order row, the counter and the link must stand
// or fall together. It also changes the order passed in: the plate is respelled and a new order
// gets its db_id.
void Storage::write_order(Order& order) {
    _check_order_bounds(order);
    if (const QString taken = number_taken(order.number, order.db_id); !taken.isEmpty()) {
        // An earlier version could give one number twice: such an order keeps the number it has.
        Statement st = prepare("SELECT number FROM orders WHERE id = ?");
        if (order.db_id) st.bind_all(*order.db_id);
        // The tests run left to right: without a db_id nothing was bound, so the step must not be
        // reached. A number held by another order passes just when this order's own row already
        // has that same number.
        if (!order.db_id || !st.step() || st.is_null(0) || st.int64(0) != order.number) throw UserError(taken);
    }
    // Done before to_dict, so that the document and the plate column carry the same spelling.
    order.plate_vin = plate_text(order.plate_vin);
    const QString data = json_dumps(order.to_dict());
    const QString updated = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    const QString total = order.total().to_string();
    if (!order.db_id) {
        exec("INSERT INTO orders(number, date, client, phone, car, plate, total, data, updated, status, closed) "
             "VALUES (?,?,?,?,?,?,?,?,?,?,?)",
             order.number, order.date, order.client, order.phone, order.car, order.plate_vin, total, data, updated,
             order.status, order.closed);
        order.db_id = last_insert_id();
        // The counter does not go back here: standing at 40, it stays 40 after order 12 is added
        // and becomes 58 after order 57. The clamp keeps the + 1 from overflowing.
        const long long after = std::clamp(order.number, 0LL, MAX_ORDER_NUMBER) + 1;
        const long long counter = std::max(_order_counter(db), after);
        exec("INSERT OR REPLACE INTO settings VALUES (?, ?)", QStringLiteral("next_number"), counter);
    } else {
        // Prepared at the first update and reused by later ones, with new values bound each time.
        if (!update_order_)
            update_order_.emplace(db, "UPDATE orders SET number=?, date=?, client=?, phone=?, car=?, plate=?, total=?, "
                                      "data=?, updated=?, status=?, closed=? WHERE id=?");
        update_order_->bind_all(order.number, order.date, order.client, order.phone, order.car, order.plate_vin, total,
                                data, updated, order.status, order.closed, *order.db_id);
        update_order_->exec();
        // For SQLite an update that matches no row is no error, so the count of changed rows is
        // what shows that the order is gone.
        if (changes() == 0)
            throw RowMissing(QStringLiteral("Заказ-наряд № %1 не найден в базе: его удалили, пока он был открыт. "
                                            "Изменения этого наряда не записаны.")
                                 .arg(order_title(settings(), order.number)));
    }
    link_order(order);
}

long long Storage::save_order(Order& order) {
    // A failed insert must not leave the undone row's id on the order.
    const std::optional<long long> before = order.db_id;
    try {
        WriteScope scope(db);
        write_order(order);
        scope.commit();
    } catch (...) {
        order.db_id = before;
        throw;
    }
    return *order.db_id;
}

bool Storage::order_exists(long long db_id) const {
    Statement st = prepare("SELECT 1 FROM orders WHERE id=?");
    st.bind_all(db_id);
    return st.step();
}

void Storage::save_arrival(Order& order, Appointment& appt) {
    const std::optional<long long> before = order.db_id;
    const Appointment appt_before = appt;
    try {
        WriteScope scope(db);
        write_order(order);
        // Must follow write_order, because a new order has no id until it is inserted.
        appt.order_id = order.db_id;
        appt.status = QStringLiteral("arrived");
        save_appointment(appt);
        scope.commit();
    } catch (...) {
        // The transaction undoes just the database, so both objects in memory are put back by
        // hand.
        order.db_id = before;
        appt = appt_before;
        throw;
    }
}

// Returns the shortages and writes nothing when stock is lacking; an empty result means that the
// order is closed and its write-off recorded. A stamp that is not empty replaces the date of the
// write-off plan.
std::vector<Shortage> Storage::close_order(Order& order, const QString& closed_date, const QString& stamp) {
    std::vector<Shortage> lacking = shortages(order);
    if (!lacking.empty()) return lacking;
    WriteOffPlan plan = prepare_write_off(order);
    if (!stamp.isEmpty()) plan.date = stamp;
    const std::optional<long long> before = order.db_id;
    try {
        WriteScope scope(db);
        order.status = QStringLiteral("closed");
        order.closed = closed_date;
        write_order(order);
        // Comes after write_order, because an order closed without having been saved before gets
        // its id there.
        write_off(plan, *order.db_id);
        scope.commit();
    } catch (...) {
        order.status = QStringLiteral("open");
        order.closed = QString();
        order.db_id = before;
        throw;
    }
    return {};
}

void Storage::reopen_order(Order& order) {
    const std::optional<long long> before = order.db_id;
    const QString status = order.status;
    const QString closed = order.closed;
    try {
        WriteScope scope(db);
        // Shares a transaction with the change of status, so that an order does not become open
        // with its stock still written off. An order without an id has no write-off to remove.
        if (order.db_id) remove_write_off(*order.db_id);
        order.status = QStringLiteral("open");
        order.closed = QString();
        write_order(order);
        scope.commit();
    } catch (...) {
        order.status = status;
        order.closed = closed;
        order.db_id = before;
        throw;
    }
}

// The message names the order by its number when that could be read, otherwise by the id of its
// row.
OrderBeyondBounds::OrderBeyondBounds(long long id, std::optional<long long> n, const QString& what)
    : UserError((n ? QStringLiteral("Заказ-наряд № %1").arg(*n) : QStringLiteral("Заказ-наряд (запись %1)").arg(id)) +
                QStringLiteral(" не открывается: ") + what +
                QStringLiteral(". Такой наряд программа не делает: он пришёл из базы, изменённой другой программой.")),
      db_id(id),
      number(n),
      excess(what) {}

namespace {

QString too_many_lines(qsizetype lines) {
    return QStringLiteral("строк в нём %1, а программа хранит наряды не больше чем в %2 строк").arg(lines).arg(MAX_ORDER_LINES);
}

}  // namespace

Order _stored_order(const QString& data, long long db_id) {
    // Checked before parsing, so that an oversized document is not parsed at all. Its number is
    // not known yet, which is why none is passed on.
    if (data.size() > MAX_ORDER_CHARS)
        throw OrderBeyondBounds(db_id, std::nullopt,
                                QStringLiteral("его запись длиннее %1 знаков").arg(MAX_ORDER_CHARS));
    const Json d = json_loads(data);
    if (!d.is_object()) throw Error(QStringLiteral("Заказ-наряд %1 хранится не в виде объекта").arg(db_id));
    // Counted before the lines are read: a hundred thousand of them take a minute and gigabytes.
    qsizetype lines = 0;
    // Works and parts count towards one limit, the same sum that _check_order_bounds applies on
    // saving, so an order that passes there is not refused here for its lines.
    for (const char* key : {"works", "parts"}) {
        const Json* list = d.find(QString::fromLatin1(key));
        if (list && list->is_array()) lines += qsizetype(list->size());
    }
    if (lines > MAX_ORDER_LINES) {
        const Json* n = d.find(QStringLiteral("number"));
        std::optional<long long> number;
        if (n && n->is_int()) number = n->to_int();
        throw OrderBeyondBounds(db_id, number, too_many_lines(lines));
    }
    return Order::from_dict(d, db_id);
}

void _check_order_bounds(const Order& order) {
    if (const qsizetype lines = qsizetype(order.works.size() + order.parts.size()); lines > MAX_ORDER_LINES)
        throw UserError(QStringLiteral("Наряд не сохранён: %1. Разделите его на два наряда.").arg(too_many_lines(lines)));
}

Order Storage::load_order(long long db_id) const {
    Statement st = prepare("SELECT data FROM orders WHERE id=?");
    st.bind_all(db_id);
    if (!st.step()) throw Error(QStringLiteral("Заказ-наряд %1 не найден в базе").arg(db_id));
    return _stored_order(st.text(0), db_id);
}

void Storage::delete_order(long long db_id) {
    WriteScope scope(db);
    // Removed in the same transaction as the order, so that neither goes without the other.
    remove_write_off(db_id);
    exec("DELETE FROM orders WHERE id=?", db_id);
    scope.commit();
}

std::optional<Order> Storage::find_by_plate(const QString& plate) const {
    const QString key = _norm_plate(plate);
    // An empty key would match the newest order whose plate is empty too.
    if (key.isEmpty()) return std::nullopt;
    std::optional<long long> hit;
    {
        // Newest first, so the first match is the order with the highest id. Plates are compared
        // here after _norm_plate rather than in SQL, so that different spellings of one plate can
        // meet.
        Statement st = prepare("SELECT id, plate FROM orders ORDER BY id DESC");
        while (st.step()) {
            if (_norm_plate(st.text(1)) == key) {
                hit = st.int64(0);
                break;
            }
        }
    }
    if (!hit) return std::nullopt;
    return load_order(*hit);
}

}  // namespace malvek
