#pragma once

// A clients page over a real store in a temporary folder, its questions answered from a script.
// Clients and cars come the way they do in the program: from saved work orders.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>

#include "app/model/models.h"
#include "app/store/storage.h"
#include "app/ui/clients/clients_page.h"
#include "app/ui/kit/asker.h"
#include "support/order_samples.h"
#include "support/storage_probe.h"

namespace malvek::ui {

struct Asked {
    QString title;
    QString text;
    QStringList items;
};

struct PageAsker : Asker {
    std::deque<std::optional<int>> picks;  // cancelled when none is left
    std::deque<bool> answers;              // No when none is left
    std::vector<Asked> chosen, questions;
    std::optional<int> choose(QWidget*, const QString& t, const QString& p, const QStringList& items) override {
        chosen.push_back({t, p, items});
        if (picks.empty()) return std::nullopt;
        const auto pick = picks.front();
        picks.pop_front();
        return pick;
    }
    bool question(QWidget*, const QString& t, const QString& x) override {
        questions.push_back({t, x, {}});
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

struct ClientsPageTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<Storage> s;
    std::unique_ptr<PageAsker> asker = std::make_unique<PageAsker>();
    std::unique_ptr<ClientsPage> page;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        s = std::make_unique<Storage>(dir.filePath(QStringLiteral("data.db")));
    }

    ClientsPage& open() {
        page = std::make_unique<ClientsPage>(*s);
        page->set_asker(asker.get());
        page->resize(1500, 900);
        page->show();  // cells have their places only once the page is laid out
        return *page;
    }

    struct Visit {
        QString client, phone, car, plate, mileage;
        QString status = QStringLiteral("closed");
        std::vector<WorkLine> works{};
        QString date = QStringLiteral("10.03.2026");
    };
    long long visit(const Visit& v) {
        Order o;
        o.number = s->peek_next_number();
        o.date = v.date;
        o.client = v.client;
        o.phone = v.phone;
        o.car = v.car;
        o.plate_vin = v.plate;
        o.mileage = v.mileage;
        o.works = v.works;
        o.status = v.status;
        if (o.is_closed()) o.closed = v.date;
        return s->save_order(o);
    }
    long long client_of(long long order_id) const {
        Statement st = raw(*s).prepare("SELECT client_id FROM orders WHERE id = ?");
        st.bind_all(order_id);
        EXPECT_TRUE(st.step());
        return st.int64(0);
    }

    QTimer* search_timer() const { return page->_search_timer; }
    // The rest of a first reading read `rows` at a time, one chunk a slice.
    void read_rest_by(int rows) {
        page->rest_chunk_ = rows;
        page->rest_slice_ = std::chrono::milliseconds(0);
    }
    bool rest_on_its_way() const { return page->rest_ != nullptr; }

    static QStringList column(const QTableWidget* t, int col) {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r) out << (t->item(r, col) ? t->item(r, col)->text() : QString());
        return out;
    }
    static QVariant cell(const QTableView* t, int row, int col, int role = Qt::DisplayRole) {
        return t->model()->index(row, col).data(role);
    }
    static QStringList column(const QTableView* t, int col) {
        QStringList out;
        for (int r = 0; r < t->model()->rowCount(); ++r) out << cell(t, r, col).toString();
        return out;
    }
    int list_rows() const { return page->list->model()->rowCount(); }
    int current_row() const { return page->list->currentIndex().row(); }
    QStringList names() const { return column(page->list, 0); }
    QString current_name() const {
        const int r = current_row();
        return r < 0 ? QString() : cell(page->list, r, 0).toString();
    }

    // Typed as key events, so that Cyrillic reaches the field as it does from a keyboard.
    static void type_into(QWidget* w, const QString& text) {
        for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    // A search as the user types it; the pause is cut short (its own test waits it out).
    void search_for(const QString& text) {
        page->search->clear();
        type_into(page->search, text);
        ASSERT_TRUE(search_timer()->isActive());
        search_timer()->stop();
        page->reload();
    }
};

}  // namespace malvek::ui
