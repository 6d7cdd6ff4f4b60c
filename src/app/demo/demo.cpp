/*
 * Fills a store with a made-up workshop: settings, masters, stock, closed and open orders and
 * bookings, all dated relative to one given day. Fixed tables supply the hand-written cases, and a
 * seeded generator adds a larger crowd of clients with cars and visits. The order of steps
 * matters: settings, masters and the stock receipt go in first, because the orders read back the
 * rate, the catalogue and the item ids. Tables refer to one another by position, so moving a row
 * changes what other rows mean. A version mark in the settings tells whether a demo is current.
 */
#include "app/demo/demo.h"

#include "app/base/money.h"
#include "app/store/storage.h"

#include <algorithm>
#include <map>
#include <optional>

namespace malvek {

namespace {

// item is a position in ITEMS, not a store id; the id is known only after the item has been saved.
// The quantity is text so that as_decimal can read 4.2 exactly.
struct PartRef {
    int item;
    const char* qty;
};

// Numbers are kept as text and go through as_decimal when the item is saved and received. qty is
// the base amount, which fill_demo multiplies by 30 for the receipt.
struct ItemRow {
    const char* kind;
    const char* name;
    const char* article;
    const char* brand;
    const char* unit;
    const char* price;
    const char* qty;
    const char* min;
};

// The order is part of the data: PartRef::item counts from 0 here, so {6, "1"} is one stabilizer
// strut. Inserting or moving a row would silently change the parts of many orders, so new rows
// belong at the end. Names must also stay distinct, as fill_demo_clients finds the saved items by
// name.
const ItemRow ITEMS[] = {
    {"consumable", "Масло моторное 5W-30", "", "Лукойл", "л", "520", "40", "10"},
    {"part", "Фильтр масляный", "W712/95", "MANN", "шт", "430", "6", "2"},
    {"part", "Фильтр воздушный", "C27009", "MANN", "шт", "690", "4", "2"},
    {"part", "Колодки тормозные передние", "GDB1550", "TRW", "компл", "2350", "3", "1"},
    {"part", "Свеча зажигания", "FR7DC+", "Bosch", "шт", "310", "12", "4"},
    {"consumable", "Жидкость тормозная DOT-4", "", "Sintec", "л", "390", "5", "2"},
    {"part", "Стойка стабилизатора", "J4970508", "Japanparts", "шт", "980", "2", "2"},
    {"consumable", "Антифриз G12 красный", "", "Sintec", "л", "210", "10", "5"},
};

// mode is a reference, so the string it is bound to has to outlive the row.
struct MasterRow {
    const char* name;
    const QString& mode;
    const char* value;
};

struct FixedClient {
    const char* name;
    const char* phone;
    const char* car;
    const char* plate;
};

// FixedVisit::client is a position in this table, and current_orders takes its first rows by their
// own position. Reordering the clients would hand visits and mileages to the wrong cars.
const FixedClient HISTORY_CLIENTS[] = {
    {"Петров Игорь", "+7 900 000-00-11", "Lada Vesta", "А123ВС 123"},
    {"Волкова Анна", "+7 900 000-00-12", "Kia Rio", "В456ОР 93"},
    {"Орлов Денис", "+7 900 000-00-13", "Hyundai Solaris", "Е789КМ 123"},
    {"Зайцев Максим", "+7 900 000-00-14", "Renault Logan", "К321МН 01"},
    {"Белова Ольга", "+7 900 000-00-15", "Toyota RAV4", "Т404ТТ 93"},
    {"Медведев Роман", "+7 900 000-00-16", "VW Polo", "Х515ХХ 123"},
    {"Никитин Павел", "+7 900 000-00-17", "Skoda Rapid", "У626УУ 01"},
};

// days counts back from the demo's day, and client is a position in HISTORY_CLIENTS. The mileage
// is already grouped text and is copied into the order as it stands.
struct FixedVisit {
    int days;
    int client;
    const char* mileage;
    const char* reason;
    std::vector<const char*> works;
    std::vector<PartRef> parts;
};

// Rows run from the oldest visit to the newest. Mileages have to rise by date for each car, across
// this table and current_orders together: the first client has 36 900 at 60 days, 47 500 at 11 and
// then 48 200 at 9 days in the other table.
const std::vector<FixedVisit>& history() {
    static const std::vector<FixedVisit> rows = {
        {60, 0, "36 900", "ТО", {"Замена масла ДВС и масляного фильтра", "Замена салонного фильтра"}, {{0, "4.2"}, {1, "1"}}},
        {41, 1, "104 300", "Течь антифриза",
         {"Замена радиатора охлаждения", "Слив и заливка охлаждающей жидкости",
          "Прокачка системы охлаждения (удаление воздуха)"},
         {}},
        {27, 2, "82 100", "Развал", {"Регулировка развал-схождения"}, {}},
        {20, 3, "149 800", "Не заводится", {"Компьютерная диагностика", "Замена аккумулятора"}, {}},
        {15, 4, "61 000", "Сезон", {"Сезонная переобувка на дисках (4 колеса)", "Балансировка колеса (1 шт.)"}, {}},
        {11, 0, "47 500", "Стук", {"Замена стойки стабилизатора (1 шт.)", "Замена втулок стабилизатора (пара)"}, {{6, "1"}}},
        {8, 5, "210 400", "ГРМ по регламенту",
         {"Замена ремня ГРМ с роликами и помпой", "Замена ремня навесного оборудования"},
         {}},
        {4, 1, "113 200", "ТО", {"Замена масла ДВС и масляного фильтра", "Замена воздушного фильтра"},
         {{0, "4"}, {1, "1"}, {2, "1"}}},
        {3, 6, "95 000", "Тормоза", {"Замена тормозных дисков и колодок (ось)", "Замена тормозной жидкости с прокачкой"},
         {{3, "1"}, {5, "1"}}},
        {1, 2, "88 000", "Кондиционер не холодит",
         {"Заправка кондиционера (вакуумирование, проверка)", "Антибактериальная обработка кондиционера"},
         {}},
    };
    return rows;
}

// Has no client field: the row's position selects the client.
struct CurrentVisit {
    int days;
    const char* mileage;
    const char* reason;
    std::vector<const char*> works;
    std::vector<PartRef> parts;
};

// Row i belongs to HISTORY_CLIENTS[i], so this table must not grow longer than that one. fill_demo
// closes the first two rows and only saves the others, so the position decides the state of the
// order as well.
const std::vector<CurrentVisit>& current_orders() {
    static const std::vector<CurrentVisit> rows = {
        {9, "48 200", "Плановое ТО", {"Замена масла ДВС и масляного фильтра", "Замена воздушного фильтра"},
         {{0, "4.2"}, {1, "1"}, {2, "1"}}},
        {6, "112 900", "Скрип при торможении", {"Замена тормозных колодок передних (ось)"}, {{3, "1"}}},
        {2, "87 450", "Стук спереди справа", {"Замена стойки стабилизатора (1 шт.)"}, {{6, "1"}}},
        {0, "153 000", "Троит двигатель", {"Замена свечей зажигания (4 шт.)", "Компьютерная диагностика"}, {{4, "4"}}},
    };
    return rows;
}

// Here days counts forward from the demo's day, unlike in the visit tables. start is in minutes
// from midnight and post counts from 0: 840 with 90 minutes is a booking from 14:00 to 15:30 on
// its post.
struct ApptRow {
    int days;
    int start;
    int minutes;
    int post;
    const char* name;
    const char* phone;
    const char* car;
    const char* plate;
    const char* reason;
};

// Posts stay within 0 to 2, matching the three posts that fill_demo writes to the settings.
const ApptRow APPOINTMENTS[] = {
    {0, 600, 60, 0, "Егоров Андрей", "+7 900 000-00-21", "Skoda Octavia", "М555ММ 123", "ТО"},
    {0, 840, 90, 1, "Фролова Марина", "+7 900 000-00-22", "Toyota Corolla", "О777ОО 93", "Замена колодок"},
    {1, 570, 60, 2, "Лисицын Юрий", "+7 900 000-00-23", "VW Polo", "Р888РР 123", "Развал-схождение"},
    {2, 660, 120, 0, "Крылов Виктор", "+7 900 000-00-24", "Nissan Almera", "С999СС 01", "Диагностика подвески"},
};

struct Job {
    const char* reason;
    std::vector<const char*> works;
    std::vector<PartRef> parts;
};

// A work's name must equal the catalogue's name to the letter, otherwise _find_work makes up a
// one-hour entry for it. Adding or moving rows changes which job a given random draw selects, and
// so the whole generated history.
const std::vector<Job>& jobs() {
    static const std::vector<Job> rows = {
        {"Плановое ТО",
         {"Замена масла ДВС и масляного фильтра", "Замена воздушного фильтра", "Замена салонного фильтра"},
         {{0, "4.2"}, {1, "1"}, {2, "1"}}},
        {"ТО", {"Замена масла ДВС и масляного фильтра"}, {{0, "4"}, {1, "1"}}},
        {"Скрип при торможении", {"Замена тормозных колодок передних (ось)"}, {{3, "1"}}},
        {"Стук в подвеске", {"Замена стойки стабилизатора (1 шт.)", "Регулировка развал-схождения"}, {{6, "1"}}},
        {"Троит двигатель", {"Компьютерная диагностика", "Замена свечей зажигания (4 шт.)"}, {{4, "4"}}},
        {"Перегрев",
         {"Замена термостата", "Слив и заливка охлаждающей жидкости", "Прокачка системы охлаждения (удаление воздуха)"},
         {{7, "5"}}},
        {"Сезон", {"Сезонная переобувка на дисках (4 колеса)"}, {}},
        {"Тянет в сторону", {"Регулировка развал-схождения"}, {}},
        {"Мягкая педаль тормоза", {"Замена тормозной жидкости с прокачкой"}, {{5, "1"}}},
        {"Плохо холодит", {"Заправка кондиционера (вакуумирование, проверка)"}, {}},
        {"Гудит ступица", {"Замена ступичного подшипника (1 шт.)"}, {}},
        {"Не заводится", {"Компьютерная диагностика", "Замена аккумулятора"}, {}},
        {"Свист ремня", {"Замена ремня навесного оборудования"}, {}},
        {"Горит Check Engine", {"Компьютерная диагностика", "Замена датчика кислорода (лямбда-зонда)"}, {}},
    };
    return rows;
}

QStringList list_of(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts) out << QString::fromUtf8(t);
    return out;
}

// A woman's surname is made by adding one letter to an entry, so each entry must be a masculine
// form for which that works.
const QStringList& surnames() {
    static const QStringList v = list_of(
        {"Соколов", "Попов",    "Лебедев",  "Козлов",   "Новиков",   "Морозов",   "Павлов",    "Семёнов",
         "Голубев", "Виноградов", "Богданов", "Воробьёв", "Фёдоров",   "Михайлов",  "Беляев",    "Тарасов",
         "Комаров", "Киселёв",  "Макаров",  "Андреев",  "Ковалёв",   "Ильин",     "Гусев",     "Титов",
         "Кузьмин", "Кудрявцев", "Баранов", "Куликов",  "Алексеев",  "Степанов",  "Яковлев",   "Сорокин",
         "Сергеев", "Романов",  "Захаров",  "Борисов",  "Королёв",   "Герасимов", "Пономарёв", "Григорьев"});
    return v;
}

// Gives the vectors that the generator's choice is called with. The order inside a pool matters,
// because the same seed picks by position.
std::vector<QString> pool(std::initializer_list<const char*> texts) {
    std::vector<QString> out;
    for (const char* t : texts) out.push_back(QString::fromUtf8(t));
    return out;
}

const std::vector<QString>& male() {
    static const auto v = pool({"Алексей", "Андрей", "Артём", "Виктор", "Владимир", "Денис", "Евгений", "Игорь",
                                "Константин", "Максим", "Михаил", "Николай", "Павел", "Роман", "Станислав", "Юрий"});
    return v;
}

const std::vector<QString>& female() {
    static const auto v = pool({"Анна", "Виктория", "Екатерина", "Елена", "Ирина", "Марина", "Наталья", "Ольга",
                                "Светлана", "Татьяна", "Юлия"});
    return v;
}

const std::vector<QString>& cars() {
    static const auto v = pool({"Lada Granta",    "Lada Vesta",     "Lada Largus",   "Lada Niva Travel",
                                "Kia Rio",        "Kia Ceed",       "Kia Sportage",  "Hyundai Solaris",
                                "Hyundai Creta",  "Hyundai Tucson", "Renault Logan", "Renault Duster",
                                "Renault Sandero", "Skoda Octavia", "Skoda Rapid",   "VW Polo",
                                "VW Tiguan",      "Toyota Camry",   "Toyota Corolla", "Toyota RAV4",
                                "Nissan Almera",  "Nissan Qashqai", "Mitsubishi Outlander", "Chery Tiggo 7",
                                "Haval Jolion",   "Geely Coolray",  "Ford Focus",    "Chevrolet Cruze",
                                "Mazda 6",        "Opel Astra"});
    return v;
}

// These are the same twelve Cyrillic letters that norm_plate maps Latin look-alikes to, so
// generated plates are already in its alphabet. The lambda runs once, on the first call.
const std::vector<QString>& plate_letters() {
    static const std::vector<QString> v = [] {
        std::vector<QString> out;
        for (QChar c : QStringLiteral("АВЕКМНОРСТУХ")) out.push_back(QString(c));
        return out;
    }();
    return v;
}

const std::vector<QString>& regions() {
    static const auto v = pool({"93", "123", "23", "01", "61", "161"});
    return v;
}

const QString WARRANTY = QStringLiteral("30 дней на выполненные работы");

QString day_text(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// The generated visits go back at most this many days; the stock was received the day before.
constexpr int OLDEST_VISIT = 180;

// The journal's stamp of a movement on a demo's day: its history is written off on the days of
// its orders, not on the day the demo was built.
QString stamp_of(const QDate& d, const char* time = "18:00") {
    // Year first, so that stamps sort as text in order of time. With the default time, 5 March
    // 2026 becomes "2026-03-05 18:00".
    return d.toString(QStringLiteral("yyyy-MM-dd ")) + QString::fromLatin1(time);
}

// "48 200": digits grouped by three from the right with plain blanks.
QString grouped(long long n) {
    QString digits = QString::number(n);
    QString out;
    const int len = static_cast<int>(digits.size());
    for (int i = 0; i < len; ++i) {
        // A blank goes in where the number of digits still to come is a multiple of three. For
        // 48200 that is at i = 2, with three digits left. The test for i > 0 keeps a six-digit
        // number such as 153000 from starting with a blank.
        if (i > 0 && (len - i) % 3 == 0) out += QLatin1Char(' ');
        out += digits[i];
    }
    return out;
}

// The common form that both table rows and generated visits are turned into before base_order;
// every field is already display text.
struct Visit {
    QString date;
    QString client;
    QString phone;
    QString car;
    QString plate;
    QString mileage;
    QString reason;
};

// Fills the head of an order and leaves works and parts to the caller. The number is read from the
// store at each call, so an order should be stored before the next one is built.
Order base_order(Storage& st, const Visit& v, const Decimal& rate, const QString& master) {
    Order o;
    o.number = st.peek_next_number();
    o.date = v.date;
    o.client = v.client;
    o.phone = v.phone;
    o.car = v.car;
    o.plate_vin = v.plate;
    o.mileage = v.mileage;
    o.reason = v.reason;
    o.hour_rate = rate;
    o.master = master;
    o.warranty = WARRANTY;
    return o;
}

// Takes the hours from the catalogue entry. No price is set here, so callers run apply_rate once
// all the works are in the order.
WorkLine work_line(const std::vector<CatalogEntry>& catalog, const char* name, const QString& master) {
    const CatalogEntry row = _find_work(catalog, QString::fromUtf8(name));
    WorkLine w;
    w.name = row.name;
    w.hours = as_decimal(row.hours.to_string());
    w.master = master;
    return w;
}

// Copies name, price and unit from the item into the line, and keeps item_id as the link back to
// the stock item.
PartLine part_line(const Item& it, const char* qty) {
    PartLine p;
    p.name = it.name;
    p.article = it.article;
    p.qty = as_decimal(qty);
    p.price = it.sale_price;
    p.item_id = it.id;
    p.unit = it.unit;
    return p;
}

}  // namespace

// ---- the generator: SplitMix64, small and with well-known output

DemoRandom::DemoRandom(std::uint64_t seed) : state_(seed) {}

// Each call moves the state on by a fixed step and mixes a copy of it, so the sequence depends on
// the seed alone. Unsigned arithmetic wraps on overflow, which the algorithm counts on.
std::uint64_t DemoRandom::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The shift leaves 53 bits, as many as a double holds exactly, and the factor is 1 / 2^53. The
// result is therefore at least 0 and always below 1.
double DemoRandom::real() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

// Both ends are included and lo must not exceed hi. For 100 to 999 the span is 900, and a
// remainder of 0 gives 100 while 899 gives 999.
int DemoRandom::integer(int lo, int hi) {
    const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    // Draws at or above the limit are thrown away, so one call may use up several steps of the
    // generator.
    std::uint64_t x = next();
    while (x >= limit) x = next();
    return lo + static_cast<int>(x % span);
}

// Never fails: an unknown name comes back as an entry of one hour under that same name, so an
// order can still be built when the catalogue lacks the work.
CatalogEntry _find_work(const std::vector<CatalogEntry>& catalog, const QString& name) {
    for (const CatalogEntry& row : catalog)
        if (row.name == name) return row;
    CatalogEntry row;
    row.name = name;
    row.hours = Decimal(1);
    return row;
}

// Each draw has its own statement because C++ does not fix the order in which the operands of one
// expression are evaluated. Joined into one line, the same seed could give different plates on
// different compilers.
QString _plate(DemoRandom& rnd) {
    const QString a = rnd.choice(plate_letters());
    const int digits = rnd.integer(100, 999);
    const QString b = rnd.choice(plate_letters());
    const QString c = rnd.choice(plate_letters());
    const QString region = rnd.choice(regions());
    return a + QString::number(digits) + b + c + QLatin1Char(' ') + region;
}

// Works in two passes: first it draws people, cars and the days of their visits, then it sorts the
// visits by date and closes an order for each. The masters, the items and their receipt must
// already be in the store. masters should not be empty, since a master is drawn from it for every
// work.
void fill_demo_clients(Storage& st, const QDate& today, const QStringList& masters, int n) {
    // The fixed seed repeats the same people, cars and jobs on every run with the same inputs;
    // only the dates move with today. Adding, removing or reordering a draw changes everything
    // generated after it.
    DemoRandom rnd(2026);
    const Decimal rate = st.hour_rate();
    const std::vector<CatalogEntry> catalog = st.catalog();
    std::map<QString, Item> by_name;
    // emplace keeps the first item when two share a name.
    for (const Item& it : st.items()) by_name.emplace(it.name, it);
    std::vector<std::optional<Item>> items;
    // An item that is not found still takes a place, as nullopt. Without it the later positions
    // would shift and PartRef::item would point at the wrong item.
    for (const ItemRow& r : ITEMS) {
        auto f = by_name.find(QString::fromUtf8(r.name));
        items.push_back(f == by_name.end() ? std::nullopt : std::optional<Item>(f->second));
    }
    const std::vector<QString> master_pool(masters.begin(), masters.end());
    // 1 and 2 are listed twice, which makes them twice as likely as 3, 4 or 5 under an even draw.
    const std::vector<int> visit_counts = {1, 1, 2, 2, 3, 4, 5};

    struct Planned {
        int days;
        QString client, phone, car, plate;
        long long base;
    };
    std::vector<Planned> visits;
    for (int k = 0; k < n; ++k) {
        const bool woman = rnd.real() < 0.3;
        // Surnames are taken in turn and start again when the list runs out. The list has 40
        // entries, so the 40 clients that fill_demo asks for all get different ones.
        QString surname = surnames()[k % surnames().size()];
        if (woman) surname += QStringLiteral("а");
        // Only one of the two pools is drawn from, so either branch makes a single choice.
        const QString first = woman ? rnd.choice(female()) : rnd.choice(male());
        const QString full = surname + QLatin1Char(' ') + first;
        // The number is built from k, not drawn: k = 0 ends in 30-00 and k = 99 in 30-99. The
        // groups start at 30, which keeps these numbers apart from the fixed clients, whose
        // numbers have 00 there.
        const QString phone = QStringLiteral("+7 900 000-%1-%2")
                                  .arg(30 + k / 100, 2, 10, QLatin1Char('0'))
                                  .arg(k % 100, 2, 10, QLatin1Char('0'));
        struct Car {
            QString model, plate;
            long long base;
        };
        std::vector<Car> own;
        {
            const QString model = rnd.choice(cars());
            const QString plate = _plate(rnd);
            const long long base = rnd.integer(15, 220) * 1000LL;
            own.push_back({model, plate, base});
        }
        // About one client in five gets a second car, with its own plate, starting mileage and
        // visits.
        if (rnd.real() < 0.2) {
            const QString model = rnd.choice(cars());
            const QString plate = _plate(rnd);
            const long long base = rnd.integer(10, 150) * 1000LL;
            own.push_back({model, plate, base});
        }
        for (const Car& car : own) {
            const int count = rnd.choice(visit_counts);
            for (int i = 0; i < count; ++i) {
                // The latest generated visit is two days back. The earliest is OLDEST_VISIT days
                // back, one day after the stock was received.
                const int days = rnd.integer(2, OLDEST_VISIT);
                visits.push_back({days, full, phone, car.model, car.plate, car.base});
            }
        }
    }
    // Oldest first, so that mileage can only grow with the date and orders are stored in the order
    // of their days. A stable sort keeps visits of the same day in the order they were drawn,
    // where std::sort could arrange them differently from one library to another.
    std::stable_sort(visits.begin(), visits.end(), [](const Planned& a, const Planned& b) { return a.days > b.days; });

    std::map<QString, long long> mileage;
    for (const Planned& v : visits) {
        auto m = mileage.find(v.plate);
        // The last mileage is remembered by plate and grows by 3 to 12 thousand at each visit. A
        // car with base 50 000 that draws 7 and then 5 shows 57 000 and 62 000, so even two visits
        // on one day differ.
        const long long now = (m == mileage.end() ? v.base : m->second) + rnd.integer(3, 12) * 1000LL;
        mileage[v.plate] = now;
        const Job& job = rnd.choice(jobs());
        Visit visit{day_text(today.addDays(-v.days)), v.client, v.phone, v.car, v.plate, grouped(now),
                    QString::fromUtf8(job.reason)};
        Order o = base_order(st, visit, rate, masters.value(0));
        for (const char* name : job.works) o.works.push_back(work_line(catalog, name, rnd.choice(master_pool)));
        // A part whose item was not found is left out, and the order keeps its works.
        for (const PartRef& p : job.parts)
            if (items[static_cast<std::size_t>(p.item)]) o.parts.push_back(part_line(*items[static_cast<std::size_t>(p.item)], p.qty));
        // Runs after the works have been added, because it acts on the lines already in the order.
        o.apply_rate(rate);
        const QString stamp = stamp_of(today.addDays(-v.days));
        // A non-empty result leads to a second attempt without the parts, so the visit can still
        // enter the history with its works alone. The stamp carries the visit's day, not the day
        // of the run.
        if (!st.close_order(o, o.date, stamp).empty()) {
            o.parts.clear();
            st.close_order(o, o.date, stamp);
        }
    }
}

// The version is stored as text, so the constant is turned into text for the comparison. A store
// marked with another number does not count as current.
bool demo_is_current(const Storage& st) {
    return st.settings_row(QStringLiteral("_demo_v")) == QString::number(DEMO_VERSION);
}

// fill_demo does not write this mark, so it belongs after a finished fill: set earlier, it would
// make a half-filled store look current.
void mark_demo_current(Storage& st) {
    Settings done;
    done[QStringLiteral("setup_done")] = Json(true);
    st.save_settings(done);
    st.write_settings_rows({{QStringLiteral("_demo_v"), QString::number(DEMO_VERSION)}});
}

void fill_demo(Storage& st, const QDate& today_in) {
    // An invalid date falls back to the current one. Every later date is counted from this single
    // value, so a run that crosses midnight stays consistent.
    const QDate today = today_in.isValid() ? today_in : QDate::currentDate();

    const MasterRow masters_rows[] = {
        {"Иванов С. П.", PAY_PERCENT, "40"},
        {"Кузнецов А. В.", PAY_PERCENT, "35"},
        {"Смирнов Д. И.", PAY_HOUR, "600"},
    };
    QStringList masters;
    // The positions are used later: the first name becomes the default master, and the fixed
    // orders pick one of three by remainder. With fewer than three names that indexing would run
    // past the end.
    for (const MasterRow& m : masters_rows) masters << QString::fromUtf8(m.name);

    Settings s;
    s[QStringLiteral("org_name")] = Json(QStringLiteral("АВТОМАСТЕР"));
    s[QStringLiteral("org_subtitle")] = Json(QStringLiteral("Автосервис"));
    s[QStringLiteral("slogan")] = Json(QStringLiteral("Ремонт\nбез сюрпризов"));
    s[QStringLiteral("phone1")] = Json(QStringLiteral("+7 900 000-00-01"));
    s[QStringLiteral("phone2")] = Json(QString());
    s[QStringLiteral("address")] = Json(QStringLiteral("г. Примерный, ул. Гаражная, 1"));
    s[QStringLiteral("hour_rate")] = Json(QStringLiteral("1500"));
    s[QStringLiteral("master_default")] = Json(masters[0]);
    Json posts = Json::array();
    for (const char* p : {"Подъёмник 1", "Подъёмник 2", "Развал-схождение"}) posts.push_back(Json(QString::fromUtf8(p)));
    s[QStringLiteral("posts")] = posts;
    // Saved before the rate is read back for the orders below and in fill_demo_clients.
    st.save_settings(s);

    std::vector<Master> list;
    for (const MasterRow& m : masters_rows) {
        Master rec;
        rec.name = QString::fromUtf8(m.name);
        rec.pay_mode = m.mode;
        rec.pay_value = as_decimal(m.value);
        list.push_back(rec);
    }
    st.replace_masters(list);

    std::vector<ReceiptLine> lines;
    std::vector<long long> ids;
    for (const ItemRow& r : ITEMS) {
        Item it;
        it.kind = QString::fromUtf8(r.kind);
        it.name = QString::fromUtf8(r.name);
        it.article = QString::fromUtf8(r.article);
        it.brand = QString::fromUtf8(r.brand);
        it.unit = QString::fromUtf8(r.unit);
        it.min_qty = as_decimal(r.min);
        // The ids are collected in the order of ITEMS, so ids[k] is the store's id of row k and a
        // PartRef can be resolved through it.
        const long long id = st.save_item(it);
        ids.push_back(id);
        // Thirty times the table's amount is received, so 40 litres of oil become 1200. The
        // generated visits draw on this same stock, so it has to cover many more write-offs than
        // the fixed tables need.
        lines.push_back(ReceiptLine{id, as_decimal(r.qty) * Decimal(30), as_decimal(r.price)});
    }
    // Stamped at 09:00 one day before the earliest possible visit, so in the journal the goods
    // arrive before any order uses them.
    st.receipt(lines, QStringLiteral("Накладная № 15 (демо)"), QStringLiteral("ООО «Запчасть-Опт»"), Decimal(30),
               stamp_of(today.addDays(-(OLDEST_VISIT + 1)), "09:00"));

    const Decimal rate = st.hour_rate();
    const std::vector<CatalogEntry> catalog = st.catalog();

    // Has to follow the receipt, since it looks the saved items up by name and uses up their
    // stock.
    fill_demo_clients(st, today, masters, 40);

    // Reads each item from the store at the moment of use, unlike fill_demo_clients, which works
    // from copies taken at its start. An item that cannot be found is skipped.
    auto parts_of = [&](Order& o, const std::vector<PartRef>& refs) {
        for (const PartRef& p : refs)
            if (auto it = st.get_item(ids[static_cast<std::size_t>(p.item)])) o.parts.push_back(part_line(*it, p.qty));
    };

    for (const FixedVisit& h : history()) {
        const FixedClient& c = HISTORY_CLIENTS[h.client];
        Visit v{day_text(today.addDays(-h.days)), QString::fromUtf8(c.name), QString::fromUtf8(c.phone),
                QString::fromUtf8(c.car), QString::fromUtf8(c.plate), QString::fromUtf8(h.mileage),
                QString::fromUtf8(h.reason)};
        Order o = base_order(st, v, rate, masters[0]);
        for (std::size_t k = 0; k < h.works.size(); ++k) {
            // The masters take turns by day and line: at 60 days the first work goes to master 0
            // and the second to master 1, while at 41 days the first goes to master 2.
            WorkLine w = work_line(catalog, h.works[k], masters[static_cast<int>((h.days + static_cast<int>(k)) % 3)]);
            // The balancing work is counted per wheel, so its line is set to four.
            if (QString::fromUtf8(h.works[k]).contains(QStringLiteral("Балансировка"))) w.qty = Decimal(4);
            o.works.push_back(w);
        }
        parts_of(o, h.parts);
        o.apply_rate(rate);
        st.close_order(o, o.date, stamp_of(today.addDays(-h.days)));
    }

    const auto& current = current_orders();
    for (std::size_t i = 0; i < current.size(); ++i) {
        const CurrentVisit& r = current[i];
        const FixedClient& c = HISTORY_CLIENTS[i];
        Visit v{day_text(today.addDays(-r.days)), QString::fromUtf8(c.name), QString::fromUtf8(c.phone),
                QString::fromUtf8(c.car), QString::fromUtf8(c.plate), QString::fromUtf8(r.mileage),
                QString::fromUtf8(r.reason)};
        Order o = base_order(st, v, rate, masters[0]);
        for (std::size_t k = 0; k < r.works.size(); ++k)
            o.works.push_back(work_line(catalog, r.works[k], masters[static_cast<int>((i + k) % 3)]));
        parts_of(o, r.parts);
        o.apply_rate(rate);
        // The first two rows become closed orders; the last two are saved without being closed, so
        // the demo also has work in progress. Only closing takes a date and a journal stamp.
        if (i < 2)
            st.close_order(o, o.date, stamp_of(today.addDays(-r.days)));
        else
            st.save_order(o);
    }

    for (const ApptRow& r : APPOINTMENTS) {
        Appointment a;
        // Bookings keep their day in ISO form, such as 2026-03-05, whereas orders carry it as
        // 05.03.2026. The two texts cannot be compared directly.
        a.day = today.addDays(r.days).toString(Qt::ISODate);
        a.start = r.start;
        a.minutes = r.minutes;
        a.post = r.post;
        a.client = QString::fromUtf8(r.name);
        a.phone = QString::fromUtf8(r.phone);
        a.car = QString::fromUtf8(r.car);
        a.plate = QString::fromUtf8(r.plate);
        a.reason = QString::fromUtf8(r.reason);
        st.save_appointment(a);
    }
}

}  // namespace malvek
