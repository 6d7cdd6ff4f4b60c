// The editor's answers on a large workshop database with its stock, in the main window shown at
// its users' size: opening, saving and closing an order (each beside the bare SQL behind it),
// editing a parts cell, adding a work with its related offer, typing into the parts bar. Every
// step is timed until the window has done what it caused (laid out, painted, deleted widgets).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <QTableWidgetItem>

#include <sqlite3.h>

#include "app/model/catalog_links.h"
#include "app/base/money.h"
#include "app/store/storage.h"
#include "app/ui/editor/lines_table.h"
#include "app/ui/editor/order_editor.h"
#include "app/ui/window/main_window.h"
#include "app/ui/order_list/order_list.h"
#include "support/bare.h"
#include "support/bigdb.h"
#include "support/stock_db.h"
#include "support/widget_bench.h"
#include "tests/support/storage_probe.h"

#include <memory>

using namespace malvek;
using namespace malvek::ui;
using malvek::bench::BareStatement;
using malvek::bench::bare_exec;

namespace {

struct YesAsker : Asker {
    void warning(QWidget*, const QString&, const QString&) override {}
    void information(QWidget*, const QString&, const QString&) override {}
    bool question(QWidget*, const QString&, const QString&) override { return true; }
    int export_done(QWidget*, const QString&) override { return EXPORT_OK; }
};

}  // namespace

// The main window shown at its users' size over this program's copy of the large database with
// its stock, and the editor's parts the measurements drive.
class EditorBench {
public:
    std::unique_ptr<Storage> st;
    std::unique_ptr<MainWindow> w;
    std::vector<Item> items;

    EditorBench() {
        st = std::make_unique<Storage>(bench::working_copy(bench::stock_big_db(), QStringLiteral("editor-bench.db")));
        items = st->items();
        w = std::make_unique<MainWindow>(*st);
        w->set_asker(std::make_unique<YesAsker>());
        bench::show_window(*w);
    }

    // A new open order of its works from the catalogue and its parts from stock, stored; its id.
    long long order_with_lines(int works, int parts) {
        Order o;
        o.number = st->peek_next_number();
        o.client = bench::big_client(7);
        o.phone = bench::big_phone(7);
        o.plate_vin = bench::big_plate(7);
        o.hour_rate = as_decimal("1500");
        const auto catalog = st->catalog();
        for (int i = 0; i < works; ++i) {
            WorkLine l;
            const auto& row = catalog[static_cast<std::size_t>(i) % catalog.size()];
            l.name = row.name;
            l.hours = row.hours;
            l.recalc_price(o.hour_rate);
            o.works.push_back(l);
        }
        for (int i = 0; i < parts; ++i) {
            const Item& it = items[static_cast<std::size_t>(i * 97) % items.size()];
            PartLine p;
            p.name = it.name;
            p.article = it.article_brand();
            p.qty = as_decimal("1");
            p.price = it.sale_price;
            p.item_id = it.id;
            p.unit = it.unit;
            o.parts.push_back(p);
        }
        return st->save_order(o);
    }

    ui::OrderEditor& ed() const { return w->editor(); }
    ui::OrderList& orders() const { return w->orders(); }
    Order& order() const { return ed().order; }
    ui::LinesTable* works() const { return ed().works; }
    ui::LinesTable* parts() const { return ed().parts; }
    QLineEdit* parts_field() const { return ed().parts_bar->edit; }
    void mark_dirty() const { ed()._mark_dirty(); }
    void close_order() const { ed().close_order(); }
    void add_work(const QString& name) const { ed()._add_work(name); }
    void reload_suggestions() const { ed()._reload_suggestions(); }
    void refresh_stock_cache() const { ed()._refresh_stock_cache(); }
};

namespace {

std::unique_ptr<EditorBench> made;
EditorBench& fixture() {
    if (!made) made = std::make_unique<EditorBench>();
    return *made;
}

sqlite3* db() { return raw(*fixture().st).db(); }

// The balances of the order's own items, with "?" for each one.
QByteArray items_sum_sql(const Order& o) {
    QStringList marks;
    for (std::size_t i = 0; i < o.parts.size(); ++i) marks << QStringLiteral("?");
    return QStringLiteral("SELECT item_id, SUM(qty_milli) FROM movements WHERE item_id IN (%1) GROUP BY item_id")
        .arg(marks.join(QLatin1Char(',')))
        .toUtf8();
}

void bind_items(BareStatement& q, const Order& o) {
    int k = 0;
    for (const PartLine& p : o.parts) sqlite3_bind_int64(q.get(), ++k, p.item_id.value_or(0));
}

constexpr int OPEN_WORKS = 14;
constexpr int OPEN_PARTS = 15;
constexpr int CLOSE_WORKS = 10;
constexpr int CLOSE_PARTS = 5;

// Two orders of the same size opened in turn, so that no step can keep the last one's answer.
void BM_OpenOrder29Lines(benchmark::State& state) {
    EditorBench& e = fixture();
    const long long ids[2] = {e.order_with_lines(OPEN_WORKS, OPEN_PARTS), e.order_with_lines(OPEN_WORKS, OPEN_PARTS)};
    int k = 0;
    for (auto _ : state) {
        e.ed().open_order(ids[k ^= 1]);
        bench::settle();
    }
}

// Reading the order's stored row and summing the journal of its items only.
void BM_OpenOrder29Lines_Bare(benchmark::State& state) {
    EditorBench& e = fixture();
    const long long id = e.order_with_lines(OPEN_WORKS, OPEN_PARTS);
    const Order o = e.st->load_order(id);
    BareStatement row(db(), "SELECT data FROM orders WHERE id = ?");
    BareStatement sums(db(), items_sum_sql(o).constData());
    bind_items(sums, o);
    for (auto _ : state) {
        sqlite3_bind_int64(row.get(), 1, id);
        benchmark::DoNotOptimize(row.drain());
        benchmark::DoNotOptimize(sums.drain());
    }
}

void BM_Save29Lines(benchmark::State& state) {
    EditorBench& e = fixture();
    e.ed().open_order(e.order_with_lines(OPEN_WORKS, OPEN_PARTS));
    bench::settle();
    for (auto _ : state) {
        e.mark_dirty();
        benchmark::DoNotOptimize(e.ed().save());
        bench::settle();
    }
}

// Writing the order's row in a transaction of its own (the store's triggers on it included).
void BM_Save29Lines_Bare(benchmark::State& state) {
    EditorBench& e = fixture();
    const Order o = e.st->load_order(e.order_with_lines(OPEN_WORKS, OPEN_PARTS));
    const QByteArray data = o.to_json().toUtf8();
    BareStatement up(db(), "UPDATE orders SET number=?, date=?, client=?, phone=?, car=?, plate=?, total=?, data=?, "
                           "updated=?, status=?, closed=? WHERE id=?");
    for (auto _ : state) {
        bare_exec(db(), "BEGIN");
        sqlite3_bind_int64(up.get(), 1, o.number);
        for (int i = 2; i <= 7; ++i) sqlite3_bind_text(up.get(), i, "text", -1, SQLITE_STATIC);
        sqlite3_bind_text(up.get(), 8, data.constData(), static_cast<int>(data.size()), SQLITE_STATIC);
        for (int i = 9; i <= 11; ++i) sqlite3_bind_text(up.get(), i, "open", -1, SQLITE_STATIC);
        sqlite3_bind_int64(up.get(), 12, *o.db_id);
        up.run();
        bare_exec(db(), "COMMIT");
    }
}

long long closed_orders() {
    Statement n = raw(*fixture().st).prepare("SELECT COUNT(*) FROM orders WHERE status = 'closed'");
    return n.step() ? n.int64(0) : 0;
}

// Closing as the user does it: the question answered yes, then the next open order is shown.
void BM_CloseOrder15Lines(benchmark::State& state) {
    EditorBench& e = fixture();
    const long long before = closed_orders();
    for (auto _ : state) {
        state.PauseTiming();
        e.ed().open_order(e.order_with_lines(CLOSE_WORKS, CLOSE_PARTS));
        bench::settle();
        state.ResumeTiming();
        e.close_order();
        bench::settle();
    }
    // Every round must have closed its order: a shortage would stop the close and flatter the figure.
    if (closed_orders() - before != static_cast<long long>(state.iterations())) state.SkipWithError("not every order closed");
}

// Summing the journal of the order's items, writing each off and marking the order closed.
void BM_CloseOrder15Lines_Bare(benchmark::State& state) {
    EditorBench& e = fixture();
    BareStatement write_off(db(), "INSERT INTO movements (item_id, date, type, qty_milli, price, cost, order_id, batch) "
                                  "VALUES (?, '2025-01-02 10:00', 'out', -1000, '100', '100', ?, ?)");
    BareStatement close(db(), "UPDATE orders SET status = 'closed', closed = '02.01.2025', data = ? WHERE id = ?");
    for (auto _ : state) {
        state.PauseTiming();
        Order o = e.st->load_order(e.order_with_lines(CLOSE_WORKS, CLOSE_PARTS));
        o.status = QStringLiteral("closed");
        const QByteArray data = o.to_json().toUtf8();
        const QByteArray batch = QStringLiteral("order:%1").arg(*o.db_id).toUtf8();
        BareStatement sums(db(), items_sum_sql(o).constData());
        bind_items(sums, o);
        state.ResumeTiming();
        bare_exec(db(), "BEGIN");
        benchmark::DoNotOptimize(sums.drain());
        for (const PartLine& p : o.parts) {
            sqlite3_bind_int64(write_off.get(), 1, p.item_id.value_or(0));
            sqlite3_bind_int64(write_off.get(), 2, *o.db_id);
            sqlite3_bind_text(write_off.get(), 3, batch.constData(), -1, SQLITE_STATIC);
            write_off.run();
        }
        sqlite3_bind_text(close.get(), 1, data.constData(), static_cast<int>(data.size()), SQLITE_STATIC);
        sqlite3_bind_int64(close.get(), 2, *o.db_id);
        close.run();
        bare_exec(db(), "COMMIT");
    }
}

void BM_PartsCellEdit50Lines(benchmark::State& state) {
    EditorBench& e = fixture();
    e.ed().open_order(e.order_with_lines(0, 50));
    bench::settle();
    int qty_col = 0;
    for (std::size_t c = 0; c < ui::PART_COLS.size(); ++c)
        if (ui::PART_COLS[c].attr == QLatin1String("qty")) qty_col = static_cast<int>(c);
    int n = 0;
    for (auto _ : state) {
        QTableWidgetItem* cell = e.parts()->item(25, qty_col);
        cell->setText(QString::number(1 + (++n % 3)));
        bench::settle();
    }
}

void BM_AddWorkWithRelated(benchmark::State& state) {
    EditorBench& e = fixture();
    e.ed().open_order(e.order_with_lines(5, 5));
    bench::settle();
    QString name;
    for (const auto& row : e.st->catalog())
        if (!related_for(row.name).empty()) {
            name = row.name;
            break;
        }
    for (auto _ : state) {
        e.add_work(name);
        bench::settle();
        state.PauseTiming();
        e.order().works.pop_back();
        e.works()->set_lines(e.order().works, e.order().hour_rate);
        bench::settle();
        state.ResumeTiming();
    }
}

void BM_TypeIntoPartsBar(benchmark::State& state) {
    EditorBench& e = fixture();
    e.ed().open_order(e.order_with_lines(5, 5));
    bench::settle();
    QLineEdit* edit = e.parts_field();
    edit->setFocus();
    auto key = [edit](int k, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &release);
        bench::settle();
    };
    for (auto _ : state) {
        key(Qt::Key_A, QStringLiteral("a"));
        key(Qt::Key_Backspace, QString());
    }
}

void BM_ReloadSuggestions(benchmark::State& state) {
    EditorBench& e = fixture();
    for (auto _ : state) e.reload_suggestions();
}

// The parts of opening an order, one by one.
void BM_RefreshStockCache(benchmark::State& state) {
    EditorBench& e = fixture();
    for (auto _ : state) e.refresh_stock_cache();
}

void BM_OrderListReload(benchmark::State& state) {
    EditorBench& e = fixture();
    for (auto _ : state) {
        e.orders().reload();
        bench::settle();
    }
}

void BM_StoreStockTable(benchmark::State& state) {
    EditorBench& e = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(e.st->stock_table());
}

void BM_StoreSaveOrder(benchmark::State& state) {
    EditorBench& e = fixture();
    Order o = e.st->load_order(e.order_with_lines(OPEN_WORKS, OPEN_PARTS));
    for (auto _ : state) benchmark::DoNotOptimize(e.st->save_order(o));
}

}  // namespace

BENCHMARK(BM_OpenOrder29Lines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenOrder29Lines_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save29Lines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save29Lines_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CloseOrder15Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_CloseOrder15Lines_Bare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_PartsCellEdit50Lines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddWorkWithRelated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReloadSuggestions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefreshStockCache)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrderListReload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreStockTable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreSaveOrder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypeIntoPartsBar)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // The large database is generated, the window built and shown once, outside the timings.
    return bench::widget_bench_main(argc, argv, [] { fixture(); }, [] { made.reset(); });
}
