/*
 * Backs the stock tests with a real Storage, built anew for each test because GoogleTest makes a
 * new fixture object each time. Tests set up data through the store's own calls and check the
 * outcome with raw SQL on the same connection.
 */
#pragma once

// A store on a fresh file in a temporary folder, with small helpers for stock tests.

#include "app/base/money.h"
#include "app/store/storage.h"
#include "support/storage_probe.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace malvek::test {

class StockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so s() is not called on a null
        // store.
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<Storage>(dir.filePath(QStringLiteral("stock.db")));
    }

    Storage& s() { return *store; }

    long long card(const QString& name, const QString& article = {}, const char* purchase = "0",
                   const char* sale = "0", bool archived = false, const QString& brand = {}) {
        Item it;
        it.name = name;
        it.article = article;
        it.brand = brand;
        it.purchase_price = as_decimal(purchase);
        it.sale_price = as_decimal(sale);
        it.archived = archived;
        return s().save_item(it);
    }

    // One value of the first row of a query.
    QString scalar(const char* sql, long long arg) {
        Statement st(raw(s()).db(), sql);
        st.bind(1, arg);
        return st.step() ? st.text(0) : QStringLiteral("<none>");
    }
    QString scalar(const char* sql) {
        Statement st(raw(s()).db(), sql);
        return st.step() ? st.text(0) : QStringLiteral("<none>");
    }
    long long count(const char* sql) { return scalar(sql).toLongLong(); }

    static PartLine part(const QString& name, long long item_id, const char* qty, const char* price) {
        PartLine p;
        p.name = name;
        p.item_id = item_id;
        p.qty = as_decimal(qty);
        p.price = as_decimal(price);
        return p;
    }

    static Decimal stock_of(const StockMap& m, long long id) {
        const auto it = m.find(id);
        // The odd negative number tells a missing item from one with zero stock.
        return it == m.end() ? Decimal(-999999) : it->second;
    }

    // Declared before store, so it is destroyed after it: the database closes before its folder is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<Storage> store;
};

}  // namespace malvek::test
