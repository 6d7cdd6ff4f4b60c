#pragma once

// A store on a fresh file in a temporary folder with closed orders, mechanics and stock cards
// made through the store's own operations, for the report tests.

#include "app/base/money.h"
#include "app/model/master.h"
#include "app/model/models.h"
#include "app/store/storage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace report_test {

using namespace malvek;

inline WorkLine work(const QString& name, const QString& master, const char* hours, const char* qty,
                     const char* price) {
    WorkLine w;
    w.name = name;
    w.master = master;
    w.hours = as_decimal(hours);
    w.qty = as_decimal(qty);
    w.price = as_decimal(price);
    w.price_manual = true;
    return w;
}

inline PartLine part(const QString& name, const char* qty, const char* price,
                     std::optional<long long> item_id = std::nullopt) {
    PartLine p;
    p.name = name;
    p.qty = as_decimal(qty);
    p.price = as_decimal(price);
    p.item_id = item_id;
    return p;
}

class ReportStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<Storage>(dir.filePath(QStringLiteral("reports.db")));
    }

    Storage& s() { return *store; }

    // Saves and closes an order on the given day; returns its id.
    long long closed(Order o, const QString& day) {
        EXPECT_TRUE(s().close_order(o, day).empty()) << day.toStdString();
        return *o.db_id;
    }

    Order order(long long number, std::vector<WorkLine> works, std::vector<PartLine> parts = {}) {
        Order o;
        o.number = number;
        o.car = QStringLiteral("Kia Rio");
        o.plate_vin = QStringLiteral("А123ВС77");
        o.works = std::move(works);
        o.parts = std::move(parts);
        return o;
    }

    // Adds a mechanic to the stored list (the list written is the whole list so far).
    void mechanic(const QString& name, const QString& mode, const char* value, bool active = true) {
        Master m;
        m.name = name;
        m.pay_mode = mode;
        m.pay_value = as_decimal(value);
        m.active = active;
        team.push_back(m);
        s().replace_masters(team);
    }

    // A stock card with its purchase price and a quantity in stock.
    long long stock_item(const QString& name, const char* purchase, const char* qty = "100") {
        Item it;
        it.name = name;
        it.purchase_price = as_decimal(purchase);
        const long long id = s().save_item(it);
        s().add_movement(id, QStringLiteral("initial"), as_decimal(qty), as_decimal(purchase));
        return id;
    }

    QTemporaryDir dir;
    std::unique_ptr<Storage> store;
    std::vector<Master> team;
};

}  // namespace report_test
