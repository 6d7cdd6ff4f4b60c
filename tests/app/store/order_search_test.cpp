#include <gtest/gtest.h>

#include "app/store/order_search.h"
#include "app/store/storage.h"

#include <QTemporaryDir>

#include <map>
#include <set>

#include "app/base/text.h"
#include "app/store/crm_keys.h"
#include "support/storage_probe.h"

using namespace malvek;

namespace {

QString lower_of(const QString& s) { return QString::fromUtf8(unicode_lower_utf8(s.toUtf8().constData(), int(s.toUtf8().size()))); }

}  // namespace

// The quick path for ASCII and basic Cyrillic must give Qt's result for every character, and hand
// everything else over whole, wherever in the text it stands.
TEST(OrderSearch, LowerCaseIsQtsForEveryCharacter) {
    int wrong = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF && wrong < 5; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (cp > 0x2FFFF && cp % 97 != 0) continue;  // the planes without cased letters, sampled
        const QString one = QString::fromUcs4(&cp, 1);
        for (const QString& text : {one, QStringLiteral("Aя") + one + QStringLiteral("ЖZ")}) {
            if (lower_of(text) != text.toLower()) {
                ADD_FAILURE() << "U+" << std::hex << unsigned(cp);
                ++wrong;
            }
        }
    }
    // Broken UTF-8 is read as Qt reads it: each bad byte one replacement character.
    for (const QByteArray& bad : {QByteArray("\xD0"), QByteArray("\xD0" "A"), QByteArray("A\xFF" "B"),
                                  QByteArray("\xD1\xD0\x90"), QByteArray("\xC3")}) {
        EXPECT_EQ(unicode_lower_utf8(bad.constData(), int(bad.size())), QString::fromUtf8(bad).toLower().toUtf8())
            << bad.toHex().constData();
    }
}

namespace {

class SearchRule : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    Storage s{tmp.filePath("data.db")};

    void add(const std::optional<QString>& number, const std::optional<QString>& date,
             const std::optional<QString>& client, const std::optional<QString>& phone,
             const std::optional<QString>& car, const std::optional<QString>& plate, const char* status) {
        raw(s).exec("INSERT INTO orders(number, date, client, phone, car, plate, total, data, updated, status) "
               "VALUES (?, ?, ?, ?, ?, ?, '1.00', '{}', '', ?)",
               number, date, client, phone, car, plate, QString::fromLatin1(status));
    }

    // The rule as the list kept it in memory: every column's text lower-cased by Qt with ё as е
    // (the number by its column's text, which is a text where a file holds one), a phone typed
    // with its prefix also looked for without it, the query's phone digits among the phones' keys
    // (phone_search_key), and the query's plate key among the plates' keys.
    std::vector<long long> reference(const std::vector<OrderRow>& rows, const QString& query) const {
        const QString q = trim(query).toLower().replace(u'ё', u'е');
        const QString phone = phone_query(query);
        const QString digits = phone_search_key(query);
        const QString plate = norm_plate(trim(query));
        std::map<long long, QString> numbers;
        Statement st = raw(s).prepare("SELECT id, number FROM orders");
        while (st.step()) numbers[st.int64(0)] = st.text(1);
        std::vector<long long> out;
        for (const OrderRow& r : rows) {
            const QString number = numbers.at(r.id);
            bool hit = q.isEmpty();
            for (const QString* f : {&number, &r.date, &r.client, &r.phone, &r.car, &r.plate})
                hit = hit || f->toLower().replace(u'ё', u'е').contains(q);
            hit = hit || (!phone.isNull() && r.phone.toLower().contains(phone));
            hit = hit || (!digits.isNull() && norm_phone(r.phone).contains(digits));
            hit = hit || (!plate.isEmpty() && norm_plate(r.plate).contains(plate));
            if (hit) out.push_back(r.id);
        }
        return out;
    }
    static std::vector<long long> ids(const std::vector<OrderRow>& rows) {
        std::vector<long long> out;
        for (const OrderRow& r : rows) out.push_back(r.id);
        return out;
    }
};

}  // namespace

// The search in SQL finds exactly what the C++ filter found, for every query and segment.
TEST_F(SearchRule, SqlFilterEqualsTheFilterInMemory) {
    const auto T = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
    const std::optional<QString> null;
    add(T("7"), T("05.03.2024"), T("ЁЖИКОВ Пётр"), T("+7 912 345-67-89"), T("Лада Веста"), T("А 123 ВС 77"), "open");
    add(T("12"), T("06.03.2024"), T("ёлкина Ольга"), T(""), T(""), T("a123bc77 / XTA21"), "closed");
    add(T("120"), T("1.4.2024"), T("IVANOV Ivan O'Brien"), T("8(900)111-22-33"), T("VW Polo"), T("К001КК"), "open");
    add(null, null, null, null, null, null, "closed");
    add(T("Б7"), T("сегодня"), T("Скидка 50% ООО «Рога_и_Копыта»"), T("\\\\server"), T("Kia %_"), T("%"), "open");
    add(T("3"), T("07.03.2024"), T("İSTANBUL ǅemal ΣΟΦΙΑ"), T("ẞ ＡＢＣ Ⅻ"), T("Ǆ"), T("Ω-1"), "closed");
    add(T("44"), T("08.03.2024"), T("Ефим ЕЛЬЦОВ"), T("\u00a0"), T("УАЗ\u00a0Патриот"), T("Е 001 ЕЕ\t99"), "Open");
    raw(s).commit();

    const QStringList queries{
        "", "   ", "\u00a0", "ё", "Ё", "ЁЖ", "е", "Е", "пётр", "ПЁТР", "петр", "ivan", "IVAN", "Ivan", "а 123",
        "123 вс", "a123", "А123", "/ xta", "%", "_", "\\", "\\\\", "50%", "о_и", "%_", "i̇", "i", "İ", "ǆ",
        "ǅ", "σ", "Σοφ", "ß", "ẞ", "ｂ", "ⅻ", "ω-", "7", "12", "012", "0012", "20", "2024", "05.03", "1.4",
        "+7 912", "79123456789", "(900)", "б7", "Б7", "сег", "«рога", "уаз патриот", "уаз\u00a0пат", "е 001",
        "ее\t99", " лада ", "лада веста", "ЛАДА  ВЕСТА", "o'b", "' OR 1=1 --", "\")", "zzz", "еж", "елкина",
        "8 912 345", "+7 900", "+7 (900)", "8 (900) 111", "80", "8", "+7", "8 9", "+7 (900) 111",
        "89001112233", "9001112233", "900-111", "345 67", "12345", "a123bc", "А123ВС", "e001ee", "E 001", "k001kk",
        "xta", "XTA21", "ee\t99", "Ω", "ẞ ａ", "ǅ", "ѐ", "ЀЁ", "aБ", "a1"};
    for (const std::optional<QString>& status :
         {std::optional<QString>(QStringLiteral("open")), std::optional<QString>(QStringLiteral("closed")),
          std::optional<QString>(), std::optional<QString>(QString())}) {
        const std::vector<OrderRow> all = s.list_orders(status);
        for (const QString& q : queries) {
            const std::vector<long long> want = reference(all, q);
            EXPECT_EQ(ids(s.list_orders(status, q)), want) << q.toStdString() << " in " << status.value_or("-").toStdString();
            // The order list's own selection is the same, and it knows which cards have a car line.
            std::vector<long long> slots;
            for (const OrderSlot& slot : s.list_order_slots(status, q)) {
                slots.push_back(slot.id);
                EXPECT_EQ(slot.has_car, !s.order_rows({slot.id}).at(0).car.isEmpty()) << slot.id;
            }
            EXPECT_EQ(slots, want) << q.toStdString();
        }
    }
    // A few results spelled out, so that the reference itself is held to the rule.
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("ЁЖ"))), std::vector<long long>{1});
    // ё and е are one letter, on both sides.
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("ежиков петр"))), std::vector<long long>{1});
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("Елкина"))), std::vector<long long>{2});
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("ёфим"))), std::vector<long long>{7});
    // A phone typed with 8 or +7 in front finds the phones typed either way.
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("8 912 345"))), std::vector<long long>{1});
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("+7 (900)"))), std::vector<long long>{3});
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("80"))), std::vector<long long>{});
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("е"))), (std::vector<long long>{7, 5, 2, 1}));
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("%"))), std::vector<long long>{5});
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("_"))), std::vector<long long>{5});
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("\\"))), std::vector<long long>{5});
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("0012"))), std::vector<long long>{});
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("ß"))), std::vector<long long>{6});
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("O'B"))), std::vector<long long>{3});
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("' OR 1=1 --"))), std::vector<long long>{});
    // A phone in any form, with its prefix or without, in work and in the archive alike.
    for (const char* q : {"+7 (900) 111", "89001112233", "9001112233", "900-111-22"})
        EXPECT_EQ(ids(s.list_orders(std::nullopt, QString::fromUtf8(q))), std::vector<long long>{3}) << q;
    EXPECT_EQ(ids(s.list_orders(QStringLiteral("open"), QStringLiteral("+7 (912) 345"))), std::vector<long long>{1});
    EXPECT_EQ(ids(s.list_orders(QStringLiteral("closed"), QStringLiteral("+7 (912) 345"))), std::vector<long long>{});
    // A plate typed in Latin letters finds the Cyrillic one, and the other way round.
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("a123bc"))), (std::vector<long long>{2, 1}));
    EXPECT_EQ(ids(s.list_orders(QStringLiteral("closed"), QStringLiteral("А123ВС"))), std::vector<long long>{2});
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("e001ee"))), std::vector<long long>{7});
    EXPECT_EQ(ids(s.list_orders(std::nullopt, QStringLiteral("k001kk"))), std::vector<long long>{3});
}

TEST_F(SearchRule, RowsByIdKeepTheAskedOrder) {
    const auto T = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
    add(T("1"), T("05.03.2024"), T("Иванов"), T(""), T("Лада"), T("А1"), "open");
    add(T("2"), T("06.03.2024"), T("Петров"), T("555"), T(""), T(""), "closed");
    raw(s).commit();
    const std::vector<OrderRow> rows = s.order_rows({2, 99, 1});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 2);
    EXPECT_EQ(rows[0].client, QStringLiteral("Петров"));
    EXPECT_EQ(rows[0].status, QStringLiteral("closed"));
    EXPECT_EQ(rows[1].car, QStringLiteral("Лада"));
    EXPECT_EQ(rows[1].number, 1);
}

// The clients page and the order list find the same clients for the same query: a phone in any
// form, a plate in either alphabet, a name with ё or е, and a phone a card no longer has.
TEST(OrderSearch, ClientsPageAndOrderListFindTheSameClients) {
    QTemporaryDir tmp;
    Storage s(tmp.filePath("data.db"));
    const auto save = [&s](const char* client, const char* phone, const char* plate, const char* car) {
        Order o;
        o.number = s.peek_next_number();
        o.client = QString::fromUtf8(client);
        o.phone = QString::fromUtf8(phone);
        o.plate_vin = QString::fromUtf8(plate);
        o.car = QString::fromUtf8(car);
        s.save_order(o);
        return o;
    };
    save("Ёлкин Пётр", "8 (900) 111-22-33", "А123ВС 77", "Лада Веста");
    Order closed = save("Семенова Анна", "+7 912 345 67 89", "e789km", "Киа Рио");
    s.close_order(closed, QStringLiteral("01.03.2024"));
    save("Гусев", "89005554433", "Х001ХХ", "");
    save("гусев", "8 900 777-66-55", "x001xx", "");  // the same man with a new phone: his card takes it

    const auto by_clients_page = [&s](const QString& q) {
        std::set<long long> out;
        for (const ClientRow& r : s.clients(q)) out.insert(r.id);
        return out;
    };
    const auto by_order_list = [&s](const QString& q) {
        std::set<long long> out;
        for (const OrderRow& r : s.list_orders(std::nullopt, q)) {
            Statement st = raw(s).prepare("SELECT client_id FROM orders WHERE id = ?");
            st.bind_all(r.id);
            if (st.step() && !st.is_null(0)) out.insert(st.int64(0));
        }
        return out;
    };
    const QStringList queries{"+7 (900) 111", "89001112233", "900 111 22 33", "9001112233", "+7 912 345",
                              "89123456789", "a123bc", "А123ВС", "а123 вс 77", "e789km", "Е789КМ", "x001",
                              "ёлкин", "елкин", "ЁЛКИН ПЁТР", "семёнова", "лада", "89005554433", "900 777 66 55",
                              "гусев"};
    for (const QString& q : queries) {
        const std::set<long long> page = by_clients_page(q);
        EXPECT_FALSE(page.empty()) << q.toStdString();
        EXPECT_EQ(by_order_list(q), page) << q.toStdString();
    }
    EXPECT_EQ(by_clients_page(QStringLiteral("89005554433")), by_clients_page(QStringLiteral("900 777 66 55")));
    EXPECT_EQ(s.clients().size(), 3u);
}
