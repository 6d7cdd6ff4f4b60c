/*
 * Extends the linked big database with stock cards, a movement journal and mechanics, and opens a
 * private copy of it for a benchmark. Order matters: cards and random movements come first, then
 * the write-offs of closed orders, then an opening receipt for cards whose balance is low, worked
 * out from both. derived_db caches the result, and stock_store gives one Storage shared by the
 * whole process.
 */
#include "support/stock_db.h"

#include <sqlite3.h>

#include <QCoreApplication>

#include "app/model/master.h"
#include "app/stock/stock.h"
#include "app/store/storage.h"
#include "support/bigdb.h"
#include "tests/support/storage_probe.h"

namespace malvek::bench {

namespace {

// Indexed below with % 13 and % 9, so those numbers must follow the lengths of these arrays.
const char* const NAMES[] = {"Фильтр масляный", "Фильтр воздушный", "Колодки тормозные", "Свеча зажигания",
                             "Масло моторное 5W-30", "Ремень ГРМ", "Лампа H7", "Антифриз", "Диск тормозной",
                             "Амортизатор", "Стойка стабилизатора", "Подшипник ступицы", "Щётка стеклоочистителя"};
const char* const BRANDS[] = {"Bosch", "Mann", "TRW", "NGK", "Gates", "Mobil", "Febi", "Lemförder", ""};

// Adds the stock cards and the journal to a database that has none yet.
void add_stock(sqlite3* db) {
    Rng rng;
    Statement item(db,
                   "INSERT INTO items (kind, name, article, brand, unit, purchase_price, sale_price, min_qty, note, "
                   "archived) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '', ?)");
    for (int i = 1; i <= ITEMS; ++i) {
        const QString name = QStringLiteral("%1 %2").arg(QString::fromUtf8(NAMES[i % 13])).arg(i);
        const QString article = QStringLiteral("%1-%2.%3").arg(QChar(u'A' + i % 26)).arg(i * 7919 % 100000).arg(i % 97);
        const long long kop = 5000 + rng.below(900000);
        // The sale price is 30 % above the purchase price, so 50.00 sells at 65.00; every fifth
        // card is a consumable in litres and every fiftieth is archived.
        item.bind_all(QString::fromUtf8(i % 5 ? "part" : "consumable"), name, article, QString::fromUtf8(BRANDS[i % 9]),
                      QString::fromUtf8(i % 5 ? "шт" : "л"), kop_text(kop), kop_text(kop * 13 / 10), QString::fromUtf8(i % 3 ? "0" : "2"), i % 50 == 0 ? 1 : 0);
        item.exec();
    }
    Statement mv(db,
                 "INSERT INTO movements (item_id, date, type, qty_milli, price, cost, order_id, doc, comment, batch) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Documents of 1 to 20 lines: receipts, order write-offs and single adjustments.
    int written = 0;
    int doc_no = 0;
    while (written < MOVEMENTS) {
        ++doc_no;
        const int kind = rng.below(10);
        const int lines = kind < 4 ? 1 + rng.below(20) : kind < 8 ? 1 + rng.below(6) : 1;
        // Days stop at 28 so that each month has them. Document 13 is dated "2023-02-14 11:13".
        const QString date = QStringLiteral("20%1-%2-%3 %4:%5")
                                 .arg(18 + doc_no % 8)
                                 .arg(1 + doc_no % 12, 2, 10, QChar('0'))
                                 .arg(1 + doc_no % 28, 2, 10, QChar('0'))
                                 .arg(8 + doc_no % 10, 2, 10, QChar('0'))
                                 .arg(doc_no % 60, 2, 10, QChar('0'));
        const long long order = 1 + rng.below(49500);
        // One batch for all lines of a document; order write-offs use the same order:N form as
        // add_write_offs.
        const QString batch = kind >= 4 && kind < 8 ? QStringLiteral("order:%1").arg(order) : _batch_id();
        const QString doc = kind < 4 ? QStringLiteral("Поставщик %1 / ТН-%2").arg(doc_no % 40).arg(doc_no) : QString();
        // The second condition cuts the last document short, so the count stops exactly at
        // MOVEMENTS.
        for (int l = 0; l < lines && written < MOVEMENTS; ++l, ++written) {
            const long long id = 1 + rng.below(ITEMS);
            // Thousandths of a unit, positive for receipts and negative for the rest, so a plain
            // sum is the balance. Orders take a quarter: 3000 is written as -750.
            const long long qty = 1000 * (1 + rng.below(10));
            const QString price = QStringLiteral("%1.00").arg(50 + rng.below(5000));
            if (kind < 4)
                mv.bind_all(id, date, QStringLiteral("in"), qty, price, price, nullptr, doc, QString(), batch);
            else if (kind < 8)
                mv.bind_all(id, date, QStringLiteral("out"), -qty / 4, price, price, order, QString(), QString(), batch);
            else
                mv.bind_all(id, date, QStringLiteral("writeoff"), -1000, QStringLiteral("0"), price, nullptr, QString(),
                            QStringLiteral("брак"), batch);
            mv.exec();
        }
    }
}

// What closing each closed order wrote off: every stock part line at 60 % of its price, dated in
// the journal's own form on the closing day.
void add_write_offs(Storage& s) {
    // One row per part line of a closed order. "05.03.2024" is cut into "2024-03-05 18:00", a
    // quantity of 3 becomes -3000 and a price of 200.00 a cost of 120.00. In the second script a
    // balance of -35000 brings a receipt of 235000, while 100000 or more brings none.
    raw(s).exec_script(
        "INSERT INTO movements(item_id, date, type, qty_milli, price, cost, order_id, batch) "
        "SELECT json_extract(p.value, '$.item_id'), "
        "substr(o.closed, 7, 4) || '-' || substr(o.closed, 4, 2) || '-' || substr(o.closed, 1, 2) || ' 18:00', "
        "'out', -CAST(json_extract(p.value, '$.qty') AS INTEGER) * 1000, '0', "
        "printf('%.2f', json_extract(p.value, '$.price') * 0.6), o.id, 'order:' || o.id "
        "FROM orders o, json_each(o.data, '$.parts') p "
        "WHERE o.status = 'closed' AND json_extract(p.value, '$.item_id') IS NOT NULL");
    // Nothing was written off that had not come in, and every card has some in stock: a card
    // with less than a hundred got one more receipt before the first order, up to two hundred.
    raw(s).exec_script(
        "INSERT INTO movements(item_id, date, type, qty_milli, price, cost, doc, batch) "
        "SELECT i.id, '2018-12-30 09:00', 'in', 200000 - IFNULL(m.total, 0), '100.00', '100.00', "
        "'Поставщик 0 / ТН-0', 'opening:' || i.id FROM items i "
        "LEFT JOIN (SELECT item_id, SUM(qty_milli) AS total FROM movements GROUP BY item_id) m ON m.item_id = i.id "
        "WHERE IFNULL(m.total, 0) < 100000");
}

// The six mechanics the orders name, half paid a share of their works, half by the norm hour.
void add_mechanics(Storage& s) {
    std::vector<Master> team;
    // The numbers 0 to 5 match the pick(6) with which generate_big_db names the master of a work;
    // a change on one side needs the other.
    for (int i = 0; i < 6; ++i) {
        Master m;
        m.name = QStringLiteral("Мастер %1").arg(i);
        m.pay_mode = i % 2 ? PAY_HOUR : PAY_PERCENT;
        m.pay_value = i % 2 ? as_decimal("600") : as_decimal("35.5");
        team.push_back(m);
    }
    s.replace_masters(team);
}

}  // namespace

QString stock_big_db() {
    return derived_db(cached_big_db(), QStringLiteral("full-v3.db"), [](const QString& part) {
        Storage s(part);
        add_stock(raw(s).db());
        add_write_offs(s);
        raw(s).commit();
        add_mechanics(s);
    });
}

Storage& stock_store() {
    // Copied and opened on the first call; later calls get the same store with earlier writes
    // still in it. The application name keeps differently named benchmark programs off each
    // other's copy.
    static Storage s(working_copy(stock_big_db(), QCoreApplication::applicationName() + QStringLiteral("-stock.db")));
    return s;
}
}  // namespace malvek::bench
