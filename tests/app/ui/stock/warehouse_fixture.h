/*
 * Gives the stock page tests a page they can drive without a person at the screen. SetUp opens the
 * store, copies its settings and builds the page; a test then writes cards, movements and orders
 * straight to the store and has the page read them with reload() or refresh(). The remaining
 * helpers reach into the page's widgets and model, to act as a user would or to read back what is
 * shown.
 */
#pragma once

// A stock page over a real store in a temporary folder; its questions, dialogs and opened
// files are caught by the fixture.

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "app/base/json.h"
#include "app/base/money.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/stock/stock_model.h"
#include "app/ui/stock/warehouse_page.h"
#include "support/outside_fns.h"
#include "support/scripted_asker.h"


// GoogleTest builds a new fixture for each test, so no cards carry over. A derived SetUp must call
// this one before it uses s or page.
class WarehouseFixture : public ::testing::Test {
protected:
    using Page = malvek::ui::WarehousePage;

    // Declared before the store, so it is destroyed after it: the database object is gone before
    // the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<malvek::Storage> s;
    malvek::Settings settings;
    malvek::test::ScriptedAsker asker;  // questions answered Yes unless scripted
    std::unique_ptr<Page> page;
    std::vector<QString> opened;
    // Answers each modal dialog the page opens; rejects when unset.
    std::function<int(QDialog&)> on_dialog;
    int dialogs = 0;
    // Looks up on_dialog at the time of the call, so a test can set or clear it between two
    // dialogs. The count includes the rejected ones.
    malvek::test::DialogRunnerFn runner{[this](QDialog& d) {
        ++dialogs;
        return on_dialog ? on_dialog(d) : int(QDialog::Rejected);
    }};
    // toLocalFile() gives an empty string for a URL that is not a local file, so such a URL is
    // still recorded.
    malvek::test::OpenerFn opener{[this](const QUrl& u) { opened.push_back(u.toLocalFile()); }};

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        s = std::make_unique<malvek::Storage>(dir.filePath(QStringLiteral("w.db")));
        settings = s->settings();
        make_page();
    }

    // A new page over the store, its seams caught.
    void make_page() {
        // The page asks for the settings through the fixture's copy, so a later change in the
        // store does not show there. On a second call the new page is built before the old one is
        // destroyed, and widget pointers taken earlier become invalid.
        page = std::make_unique<Page>(*s, [this]() -> const malvek::Settings& { return settings; });
        page->set_asker(&asker);
        page->set_dialog_runner(&runner);
        page->set_opener(&opener);
        page->resize(1500, 900);
    }

    // Figures are passed as text to stay exact decimals, such as 10.005. Returns the id that
    // move() and order() take.
    long long card(const QString& name, const char* buy = "0", const char* sale = "0", const char* min = "0",
                   const QString& kind = QStringLiteral("part"), bool archived = false) {
        malvek::Item it;
        it.name = name;
        it.kind = kind;
        it.purchase_price = malvek::as_decimal(buy);
        it.sale_price = malvek::as_decimal(sale);
        it.min_qty = malvek::as_decimal(min);
        it.archived = archived;
        return s->save_item(it);
    }
    // Adds to the stock instead of setting it: "2" and then "3" for one card read as 5.
    void move(long long id, const char* qty, const QString& type = QStringLiteral("in"), const QString& doc = {},
              const QString& comment = {}) {
        s->add_movement(id, type, malvek::as_decimal(qty), malvek::Decimal(0), doc, comment);
    }
    // An open order holding qty of the item.
    long long order(long long number, long long item_id, const char* qty, const QString& plate = {},
                    const QString& client = {}) {
        // Reserves without moving stock: with 1 in stock and an order for 2.5, the free quantity
        // is -1.5. Returns the order's id, which is not its number.
        malvek::Order o;
        o.number = number;
        o.plate_vin = plate;
        o.client = client;
        malvek::PartLine p;
        p.name = QStringLiteral("деталь");
        p.item_id = item_id;
        p.qty = malvek::as_decimal(qty);
        o.parts.push_back(p);
        return s->save_order(o);
    }

    Page& p() { return *page; }
    QLineEdit* search() { return page->search; }
    QButtonGroup* kind() { return page->kind; }
    QCheckBox* f_low() { return page->f_low; }
    QCheckBox* f_arch() { return page->f_arch; }
    QTableView* table() { return page->table; }
    malvek::ui::StockModel* model() { return page->model; }
    std::optional<long long> current() { return page->current_id; }
    // Sets the id without touching the table's selection, so a test can make a hidden card
    // current. select_row() goes through the selection instead.
    void set_current(std::optional<long long> id) { page->current_id = id; }
    void fill() { page->_fill(); }
    // The rest of a first reading read `cards` at a time, one chunk a slice.
    void read_rest_by(std::size_t cards) {
        // These belong to the page, so call this after make_page() and before the reading starts.
        page->rest_chunk_ = cards;
        page->rest_slice_ = std::chrono::milliseconds(0);
    }
    // Some of the rest is read, not all of it yet.
    bool rest_on_its_way() { return page->rest_ && page->rest_->reader().read() > 0; }
    // Index 0 is the card count, 1 the stock value, 2 the cards running low, 3 the reserve.
    QLabel* tile(int i) { return std::array{page->t_count, page->t_value, page->t_low, page->t_res}[std::size_t(i)]; }
    QLabel* c_name() { return page->c_name; }
    QLabel* c_kind() { return page->c_kind; }
    QLabel* c_reserve() { return page->c_reserve; }
    // at() throws on an unknown caption, so a misspelt one fails the test.
    QString val(const char* caption) { return page->c_vals.at(QString::fromUtf8(caption))->text(); }
    QLabel* val_label(const char* caption) { return page->c_vals.at(QString::fromUtf8(caption)); }
    QTableWidget* moves() { return page->moves; }
    std::array<QPushButton*, 6> buttons() {
        return {page->b_in, page->b_off, page->b_inv, page->b_edit, page->b_arch, page->b_del};
    }
    QPushButton* b_del() { return page->b_del; }
    QPushButton* b_arch() { return page->b_arch; }
    void reserve_link(const QString& link) { page->_reserve_link(link); }
    void open_movement(int row) { page->_open_movement(page->moves->item(row, 0)); }

    // The item ids of the table's rows, top to bottom.
    std::vector<long long> shown() {
        // Reads the model, which filters and sorts its own rows, so positions here match those of
        // cell() and select_row().
        std::vector<long long> ids;
        for (int r = 0; r < model()->rowCount(); ++r)
            ids.push_back(model()->index(r, 0).data(malvek::ui::KEY_ROLE).toLongLong());
        return ids;
    }
    QString cell(int row, int col, int role = Qt::DisplayRole) { return model()->index(row, col).data(role).toString(); }
    // The id of the selected row, none without a selection.
    std::optional<long long> selected() {
        // selectedRows() counts fully selected rows and gives their column 0 index, where the id
        // is read.
        const auto rows = table()->selectionModel()->selectedRows();
        if (rows.isEmpty()) return std::nullopt;
        return rows.front().data(malvek::ui::KEY_ROLE).toLongLong();
    }
    void select_row(int row) { table()->selectRow(row); }
    // Replaces the whole search text, so an empty string clears the search.
    void type(const QString& text) { search()->setText(text); }
};
