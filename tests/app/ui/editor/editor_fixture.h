#pragma once

// A main window over a real store in a temporary folder, with its questions answered from
// a script and its desktop and dialog seams recorded.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <deque>
#include <memory>

#include "app/model/models.h"
#include "app/base/money.h"
#include "app/store/storage.h"
#include "app/ui/editor/order_editor.h"
#include "app/ui/window/main_window.h"
#include "app/ui/order_list/order_list.h"
#include "support/scripted_asker.h"
#include "support/outside_fns.h"

namespace editor_test {

using namespace malvek;
using namespace malvek::ui;

using malvek::test::ScriptedAsker;
using malvek::test::Told;

// Typed text through key events, so that line edits emit textEdited (Cyrillic included).
inline void type_into(QWidget* w, const QString& text) {
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

}  // namespace editor_test

// The window and its editor as the tests drive them: the members they need, by their own names.
class EditorFixture {
public:
    QTemporaryDir dir;
    std::unique_ptr<malvek::Storage> s;
    std::unique_ptr<malvek::ui::MainWindow> w;
    editor_test::ScriptedAsker* asker = nullptr;
    std::vector<QUrl> opened_urls;
    malvek::test::OpenerFn* opener = nullptr;  // the window's, once open
    std::function<int(QDialog&)> on_dialog;

    EditorFixture() { s = std::make_unique<malvek::Storage>(dir.filePath(QStringLiteral("data.db"))); }

    malvek::ui::MainWindow& open(bool demo = false) {
        using namespace malvek::ui;
        w = std::make_unique<MainWindow>(*s, demo);
        auto a = std::make_unique<editor_test::ScriptedAsker>();
        asker = a.get();
        w->set_asker(std::move(a));
        w->set_relauncher(std::make_unique<malvek::test::RelauncherFn>());
        auto desktop = std::make_unique<malvek::test::OpenerFn>([this](const QUrl& u) { opened_urls.push_back(u); });
        opener = desktop.get();
        w->set_opener(std::move(desktop));
        w->set_dialog_runner(std::make_unique<malvek::test::DialogRunnerFn>(
            [this](QDialog& d) { return on_dialog ? on_dialog(d) : int(QDialog::Rejected); }));
        return *w;
    }

    // Writes an order straight into the store, numbered as the store would.
    long long store(malvek::Order& o) {
        if (o.number == 1) o.number = s->peek_next_number();
        return s->save_order(o);
    }
    long long add_client_order(const QString& client) {
        malvek::Order o;
        o.client = client;
        return store(o);
    }
    // A stock card with this much received.
    malvek::Item add_item(const QString& name, const QString& unit, const QString& stock, const QString& sale = "100") {
        using malvek::as_decimal;
        malvek::Item it;
        it.name = name;
        it.unit = unit;
        it.sale_price = as_decimal(sale);
        s->save_item(it);
        if (!as_decimal(stock).is_zero()) s->add_movement(*it.id, QStringLiteral("in"), as_decimal(stock), as_decimal("50"));
        return it;
    }
    static malvek::PartLine stock_line(const malvek::Item& it, const QString& qty) {
        malvek::PartLine p;
        p.name = it.name;
        p.qty = malvek::as_decimal(qty);
        p.price = it.sale_price;
        p.item_id = it.id;
        p.unit = it.unit;
        return p;
    }
    QString status_text() const { return w->statusBar()->currentMessage(); }

    malvek::ui::OrderEditor& ed() const { return w->editor(); }
    malvek::ui::OrderList& orders() const { return w->orders(); }
    malvek::Settings& settings() { return w->settings_; }

    // The page of an index emits a request as the real page will.
    malvek::ui::Page& page(int index) const { return *w->page(index); }
    void switch_page(int index) { w->switch_page(index); }
    int shown_page() const { return w->stack_->currentIndex(); }
    bool owner_unlocked() const { return w->owner_unlocked_; }
    QAbstractItemModel* parts_suggestions() { return ed().parts_bar->model; }
    // The parts bar's field, where a part is typed and Enter adds it.
    QLineEdit* parts_entry() { return ed().parts_bar->edit; }
    // The works bar's field and its suggestion list.
    malvek::ui::SearchBox* works_entry() { return ed().works_bar->edit; }
    // A suggestion's shown text and its text to insert.
    QString parts_shown(int row) { return parts_suggestions()->index(row, 0).data().toString(); }
    QString works_shown(int row) { return ed().works_bar->model->index(row, 0).data().toString(); }
    QString parts_key(int row) { return parts_suggestions()->index(row, 0).data(malvek::ui::COMPLETE_ROLE).toString(); }
    const QList<QCheckBox*>& related_checks() { return ed().related->checks; }
    const QList<std::pair<QString, QVariant>>& related_options() { return ed().related->options; }

#define EDITOR_MEMBER(name) \
    auto& name() { return ed().name; }
#define EDITOR_METHOD(name) \
    template <class... A>   \
    decltype(auto) name(A&&... a) { return ed().name(std::forward<A>(a)...); }

    EDITOR_MEMBER(order)
    EDITOR_MEMBER(dirty)
    // The balances a test gives stand for the whole stock.
    malvek::StockMap& stock() {
        ed().stock_whole = true;
        return ed().stock;
    }
    EDITOR_MEMBER(reserved_other)
    EDITOR_MEMBER(doc_title)
    EDITOR_MEMBER(chip)
    EDITOR_MEMBER(state)
    EDITOR_MEMBER(more_btn)
    EDITOR_MEMBER(form_scroll)
    EDITOR_MEMBER(form_page)
    EDITOR_MEMBER(f_number)
    EDITOR_MEMBER(f_date)
    EDITOR_MEMBER(f_plate)
    EDITOR_MEMBER(f_client)
    EDITOR_MEMBER(f_phone)
    EDITOR_MEMBER(f_car)
    EDITOR_MEMBER(f_mileage)
    EDITOR_MEMBER(f_reason)
    EDITOR_MEMBER(works)
    EDITOR_MEMBER(works_bar)
    EDITOR_MEMBER(related)
    EDITOR_MEMBER(parts)
    EDITOR_MEMBER(parts_bar)
    EDITOR_MEMBER(s_works)
    EDITOR_MEMBER(s_disc_label)
    EDITOR_MEMBER(f_discount)
    EDITOR_MEMBER(f_disc_kind)
    EDITOR_MEMBER(s_total)
    EDITOR_MEMBER(b_excel)
    EDITOR_MEMBER(b_pdf)
    EDITOR_MEMBER(b_print)
    EDITOR_MEMBER(b_save)
    EDITOR_MEMBER(b_close)
    EDITOR_MEMBER(b_reopen)

    EDITOR_METHOD(autosave)
    EDITOR_METHOD(new_order)
    EDITOR_METHOD(open_order)
    EDITOR_METHOD(copy_order)
    EDITOR_METHOD(delete_order)
    EDITOR_METHOD(save)
    EDITOR_METHOD(close_order)
    EDITOR_METHOD(reopen_order)
    EDITOR_METHOD(print_order)
    EDITOR_METHOD(export_xlsx)
    EDITOR_METHOD(export_pdf)
    EDITOR_METHOD(_out_path)
    EDITOR_METHOD(_collect)
    EDITOR_METHOD(_mark_dirty)
    EDITOR_METHOD(_lookup_plate)
    EDITOR_METHOD(_default_master)
    EDITOR_METHOD(_add_work)
    EDITOR_METHOD(_add_part)
    EDITOR_METHOD(_pick_stock)
    EDITOR_METHOD(_add_related)
    EDITOR_METHOD(_offer_related)
    EDITOR_METHOD(_pick_works)
    EDITOR_METHOD(_avail)
    EDITOR_METHOD(add_stock_item)
    EDITOR_METHOD(_free_for_order)
    EDITOR_METHOD(_reload_suggestions)
    EDITOR_METHOD(_refresh_stock_cache)

#undef EDITOR_MEMBER
#undef EDITOR_METHOD

    // The pages' requests, sent as the pages send them: the stock page opens beside the orders
    // in work, the clients page opens an order on its own view or starts one for a client.
    void open_from_warehouse(long long id) { Q_EMIT page(malvek::ui::PAGE_STOCK).open_order_requested(id); }
    void open_any_order(long long id) { Q_EMIT page(malvek::ui::PAGE_CLIENTS).open_order_requested(id); }
    void arrive_from_booking(const malvek::Appointment& a) { Q_EMIT page(malvek::ui::PAGE_BOOKING).arrive_requested(a); }
    void new_order_for(const malvek::ui::OrderFields& v) { Q_EMIT page(malvek::ui::PAGE_CLIENTS).new_order_requested(v); }
};

namespace editor_test {
using Fixture = EditorFixture;
}  // namespace editor_test
