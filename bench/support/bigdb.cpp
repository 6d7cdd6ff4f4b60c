/*
 * Builds large workshop databases in stages and keeps each stage as a read-only file. The chain
 * runs from rows made by a seeded generator, through a copy stripped of its client tables, to one
 * that the program's own store has opened and linked. derived_db rebuilds a stage when the one
 * before it is newer, and working_copy hands out a writable file so that the cached one stays as
 * it was.
 */
#include "support/bigdb.h"

#include "app/base/json.h"
#include "app/store/storage.h"
#include "tests/support/storage_probe.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <functional>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace malvek::bench {

namespace {

const QStringList FIRST{"Иван", "Пётр", "Сергей", "Алексей", "Дмитрий", "Андрей", "Николай", "Ольга", "Мария",
                        "Елена", "Татьяна", "Юрий", "Виктор", "Михаил", "Анна", "Наталья", "Павел", "Роман"};
const QStringList LAST{"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов", "Волков", "Соколов",
                       "Лебедев", "Козлов", "Новиков", "Морозов", "Егоров", "Павлов", "Семёнов", "Голубев",
                       "Виноградов", "Богданов", "Воробьёв", "Фёдоров", "Михайлов", "Беляев", "Тарасов"};
const QStringList CARS{"Lada Vesta", "Lada Granta", "Kia Rio", "Hyundai Solaris", "Toyota Camry", "VW Polo",
                       "Skoda Octavia", "Renault Logan", "Nissan Qashqai", "Ford Focus", "Chery Tiggo 7"};
const QStringList WORKS{"Замена масла в двигателе", "Замена воздушного фильтра", "Замена тормозных колодок (ось)",
                        "Диагностика ходовой части", "Замена ремня ГРМ", "Развал-схождение",
                        "Замена свечей зажигания", "Замена амортизатора (1 шт.)", "Шиномонтаж (колесо)",
                        "Компьютерная диагностика", "Замена рулевой тяги (1 шт.)", "Заправка кондиционера"};
const QStringList PARTS{"Масло моторное 5W-40", "Фильтр масляный", "Фильтр воздушный", "Колодки тормозные",
                        "Свеча зажигания", "Ремень ГРМ", "Ролик натяжной", "Антифриз G12", "Амортизатор",
                        "Тяга рулевая", "Лампа H7", "Щётка стеклоочистителя"};
const QString PLATE_LETTERS = QStringLiteral("АВЕКМНОРСТУХ");

}  // namespace

// The sign is set aside first, because dividing -5 by 100 gives 0 and would lose it: -5 becomes
// "-0.05" and -1205 becomes "-12.05". The kopecks are padded to two digits.
QString kop_text(long long kop) {
    const QString sign = kop < 0 ? QStringLiteral("-") : QString();
    if (kop < 0) kop = -kop;
    return sign + QString::number(kop / 100) + QLatin1Char('.') + QString::number(kop % 100).rightJustified(2, '0');
}

// The last name changes with each client and the first name after every 23, so client 25 is
// "Сидоров Пётр 25". The 414 name pairs repeat, and the trailing number keeps clients apart.
QString big_client(int i) { return LAST[i % LAST.size()] + QLatin1Char(' ') + FIRST[(i / LAST.size()) % FIRST.size()] + QStringLiteral(" %1").arg(i); }

// Steps through the nine digits after the leading 9 by 7919, which shares no factor with
// 1000000000, so no two clients below that count share a phone. Client 1 gives 9000007919, shown
// as "+7 900 000-79-19".
QString big_phone(int i) {
    const QString d = QString::number(9000000000LL + i * 7919LL % 1000000000LL);
    return QStringLiteral("+7 %1 %2-%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 2), d.mid(8, 2));
}

// Number and region together repeat only after 900 * 120 = 108000 clients, so plates below that
// differ. Client 1000 gets letter 4 (counting from 0), number 200, letters 10 and 7 and region 78:
// "М200УР78".
QString big_plate(int i) {
    auto letter = [](int k) { return QString(PLATE_LETTERS[k % PLATE_LETTERS.size()]); };
    return letter(i) + QString::number(100 + i % 900) + letter(i / 7) + letter(i / 131) +
           QString::number(77 + (i / 900) % 120);
}

void generate_big_db(const QString& path, const BigDbShape& shape) {
    QFile::remove(path);
    Storage s(path);
    std::mt19937 rng(shape.seed);
    // Returns 0 to n - 1, and n must be above zero. Taking the remainder of the engine's own
    // output avoids the standard distributions, whose results for one seed can differ between
    // libraries.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const QDate first_day(2019, 1, 9);
    const int days = shape.years * 365;

    Statement ins = raw(s).prepare(
        "INSERT INTO orders(number, date, client, phone, car, plate, total, data, updated, status, closed) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    for (int n = 0; n < shape.orders; ++n) {
        const int c = pick(shape.clients);
        // Rows spread evenly and in date order: with 3650 days and 50000 orders, n = 25000 falls
        // on day 1825. The product is widened first, as larger shapes would overflow an int.
        const QDate day = first_day.addDays(static_cast<qint64>(n) * days / shape.orders);
        const bool open = n >= shape.orders - shape.open_orders;
        // 10 to 30 lines by default, the upper bound included; half of them, rounded down, are
        // works, so 15 lines give 7 works and 8 parts.
        const int lines = shape.min_lines + pick(shape.max_lines - shape.min_lines + 1);
        const int work_lines = lines / 2;
        long long total = 0;
        Json works = Json::array();
        for (int k = 0; k < work_lines; ++k) {
            // Tenths of an hour, 0.1 to 3.0, kept whole so that money stays exact: 12 is 1.2 hours
            // at 15000 kopecks a tenth, or 1800.00 roubles.
            const int hours10 = 1 + pick(30);
            const long long price = hours10 * 15000;  // 1500 a norm hour, in kopecks
            const int qty = 1 + pick(2);
            total += price * qty;
            works.push_back(Json::object({{"name", WORKS[pick(WORKS.size())]}, {"comment", ""},
                                          {"hours", QString::number(hours10 / 10) + "." + QString::number(hours10 % 10)},
                                          {"qty", QString::number(qty)}, {"price", kop_text(price)},
                                          {"price_manual", false}, {"master", "Мастер " + QString::number(pick(6))}}));
        }
        Json parts = Json::array();
        for (int k = work_lines; k < lines; ++k) {
            const long long price = (100 + pick(9000)) * 100 + pick(100);
            const int qty = 1 + pick(4);
            total += price * qty;
            const int item = 1 + pick(2000);
            parts.push_back(Json::object({{"name", PARTS[item % PARTS.size()] + " #" + QString::number(item)},
                                          {"article", "ART-" + QString::number(item)}, {"qty", QString::number(qty)},
                                          {"price", kop_text(price)},
                                          {"item_id", k % 3 == 0 ? Json(nullptr) : Json(item)}, {"unit", "шт"}}));
        }
        const QString date = day.toString(QStringLiteral("dd.MM.yyyy"));
        // A closed order ends 0 to 2 days after its date. stock_db.cpp cuts this text apart by
        // position, so the dd.MM.yyyy form must stay.
        const QString closed = open ? QString() : day.addDays(pick(3)).toString(QStringLiteral("dd.MM.yyyy"));
        const QString status = open ? QStringLiteral("open") : QStringLiteral("closed");
        const QString car = CARS[c % CARS.size()];
        const Json order = Json::object({
            {"number", n + 1}, {"date", date}, {"client", big_client(c)}, {"phone", big_phone(c)}, {"car", car},
            {"plate_vin", big_plate(c)}, {"mileage", QString::number(10000 + pick(200000))},
            {"reason", "Плановое ТО, стук спереди справа"}, {"works", works}, {"parts", parts},
            {"hour_rate", "1500"}, {"discount", "0"}, {"discount_percent", false},
            {"warranty", "30 дней на выполненные работы"}, {"recommendations", "Заменить передние колодки"},
            {"next_visit", "через 10 000 км"}, {"master", "Мастер 1"}, {"status", status}, {"closed", closed}});
        // The columns repeat what the JSON holds, from the same client number, so the two agree.
        // Values must follow the column list of the INSERT.
        ins.bind_all(n + 1, date, big_client(c), big_phone(c), car, big_plate(c), kop_text(total), json_dumps(order),
                     day.toString(Qt::ISODate) + QStringLiteral("T10:00:00"), status, closed);
        ins.exec();
    }
    raw(s).exec("INSERT OR REPLACE INTO settings VALUES (?, ?)", QStringLiteral("next_number"),
           static_cast<long long>(shape.orders + 1));

    Statement book = raw(s).prepare(
        "INSERT INTO appointments(day, start, minutes, post, client, phone, car, plate, reason, status, order_id, "
        "created) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    for (int b = 0; b < shape.bookings; ++b) {
        const int c = pick(shape.clients);
        const QDate day = first_day.addDays(static_cast<qint64>(b) * days / shape.bookings);
        book.bind_all(day.toString(Qt::ISODate), 540 + 30 * pick(20), 30 * (1 + pick(4)), pick(2), big_client(c),
                      big_phone(c), CARS[c % CARS.size()], big_plate(c), QStringLiteral("ТО"),
                      QStringLiteral("arrived"), nullptr, day.toString(Qt::ISODate) + QStringLiteral(" 09:00"));
        book.exec();
    }
    raw(s).commit();
}

namespace {

QDir cache_dir() {
    QDir dir(QDir::temp().filePath(QStringLiteral("malvek-bench")));
    dir.mkpath(QStringLiteral("."));
    return dir;
}

// The orders as generated, before any opening by the program: no client or car linked yet.
QString generated_big_db(const BigDbShape& shape) {
    QString name = QStringLiteral("big-v1-%1-%2-%3-%4-%5.db")
                       .arg(shape.orders)
                       .arg(shape.open_orders)
                       .arg(shape.bookings)
                       .arg(shape.max_lines)
                       .arg(shape.seed);
    // Six years was the only shape once: its files keep their names.
    if (shape.years != 6) name.replace(QStringLiteral(".db"), QStringLiteral("-y%1.db").arg(shape.years));
    const QString path = cache_dir().filePath(name);
    if (!QFileInfo::exists(path)) {
        // The final name is the only test for a finished file, so an interrupted run must not
        // leave it on a half-written one; a stale .part is removed when generation starts again.
        const QString part = path + QStringLiteral(".part");
        generate_big_db(part, shape);
        QFile::rename(part, path);
        protect(path);
    }
    return path;
}

// No client columns in orders, no client tables, no CRM version row, and none of the indexes
// the store keeps since (its triggers go first, in make_older).
const char* const MAKE_OLDER = R"SQL(
DROP TABLE IF EXISTS order_part_items;
DROP INDEX IF EXISTS orders_client;
DROP INDEX IF EXISTS cars_client;
DROP INDEX IF EXISTS orders_car;
DROP TABLE IF EXISTS client_keys;
ALTER TABLE orders DROP COLUMN car_id;
ALTER TABLE orders DROP COLUMN client_id;
DROP TABLE cars;
DROP TABLE clients;
DROP TABLE masters;
DELETE FROM settings WHERE key = '_crm';
VACUUM;
)SQL";

void make_older(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    QByteArray script;
    {
        // Trigger names are gathered before anything is dropped, and the inner scope ends the
        // query before the script changes the schema it reads.
        Statement triggers(db, "SELECT name FROM sqlite_master WHERE type = 'trigger'");
        while (triggers.step()) script += "DROP TRIGGER \"" + triggers.text(0).toUtf8() + "\";\n";
    }
    // Triggers must be gone by now: SQLite refuses to drop a column that a trigger still names.
    // The script stops at its first error, so the tables dropped without IF EXISTS have to be
    // present.
    script += MAKE_OLDER;
    char* msg = nullptr;
    if (sqlite3_exec(db, script.constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        std::fprintf(stderr, "older database: %s\n", msg ? msg : "?");
        std::abort();
    }
    sqlite3_close(db);
}

// The version counts what make_older does: a file made by an earlier one is made again.
QString older_name(const QString& generated) {
    return QFileInfo(generated).completeBaseName() + QStringLiteral("-older-v3.db");
}

}  // namespace

void protect(const QString& path) { QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup); }

QString derived_db(const QString& base, const QString& name, const std::function<void(const QString&)>& build) {
    const QString path = QFileInfo(base).dir().filePath(name);
    // Only file times are compared, so a change in what build does goes unnoticed until name
    // changes too. Rebuilding one stage makes the next out of date in turn.
    if (QFileInfo::exists(path) && QFileInfo(path).lastModified() >= QFileInfo(base).lastModified()) return path;
    // build works on a copy in the same folder, which leaves base as it was and lets the rename
    // below stay within one file system.
    const QString part = working_copy(base, name + QStringLiteral(".part"));
    build(part);
    // QFile::rename does not replace an existing file, so the old one goes first, made writable
    // because Windows will not delete a read-only file.
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(path);
    if (!QFile::rename(part, path)) {
        std::fprintf(stderr, "cannot keep %s\n", qPrintable(path));
        std::abort();
    }
    protect(path);
    return path;
}

QString unlinked_big_db(const BigDbShape& shape) {
    const QString generated = generated_big_db(shape);
    return derived_db(generated, older_name(generated), make_older);
}

QString cached_big_db(const BigDbShape& shape) {
    const QString older = unlinked_big_db(shape);
    // The program's own opening links the orders to clients and cars, as at a workshop.
    const QString name = QFileInfo(older).fileName().replace(QStringLiteral("-older"), QStringLiteral("-linked"));
    // Opening is the whole build: s is destroyed as the lambda returns, before derived_db renames
    // the file.
    return derived_db(older, name, [](const QString& part) { Storage s(part); });
}

namespace {

// QSaveFile syncs the file to disk when it commits.
bool copy_to_disk(const QString& from, const QString& to) {
    QFile in(from);
    QSaveFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 n; (n = in.read(chunk.data(), chunk.size())) > 0;)
        if (out.write(chunk.constData(), n) != n) return false;
    return out.commit();
}

}  // namespace

QString working_copy(const QString& cached, const QString& name) {
    const QString copy = QFileInfo(cached).dir().filePath(name);
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(copy);
    // A journal or WAL left by an interrupted run could be taken by SQLite as belonging to the new
    // copy and applied to it.
    for (const char* side : {"-journal", "-wal", "-shm"}) QFile::remove(copy + QLatin1String(side));
    if (!copy_to_disk(cached, copy)) {
        std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(cached), qPrintable(copy));
        std::abort();
    }
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

}  // namespace malvek::bench
