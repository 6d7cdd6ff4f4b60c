// The editor's answers on a large workshop database: opening, saving and closing an order,
// editing a parts cell, adding a work with its related offer, typing into the parts bar.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableWidgetItem>
#include <QKeyEvent>

#include "app/model/catalog_links.h"
#include "app/base/money.h"
#include "app/store/storage.h"
#include "app/ui/editor/lines_table.h"
#include "app/ui/editor/order_editor.h"
#include "app/ui/window/main_window.h"
#include "app/ui/window/order_list.h"
#include "support/bigdb.h"

#include <memory>

using namespace malvek;
using namespace malvek::ui;

namespace {

struct YesAsker : Asker {
    void warning(QWidget*, const QString&, const QString&) override {}
    void information(QWidget*, const QString&, const QString&) override {}
    bool question(QWidget*, const QString&, const QString&) override { return true; }
    int export_done(QWidget*, const QString&) override { return EXPORT_OK; }
};

// The large database with a stock of 5,000 items and 500,000 movements, made once and kept
// in the temporary folder; every run works on a fresh copy of it.
QString stock_db() {
    const QString base = bench::cached_big_db();
    // The stock benchmark's copy of the same shape, when it has been made already.
    const QString shared = QFileInfo(base).dir().filePath(QStringLiteral("stock-v1.db"));
    if (QFile::exists(shared)) return shared;
    const QString path = QDir::temp().filePath(QStringLiteral("malvek_editor_bench_stock.db"));
    if (QFile::exists(path)) return path;
    const QString tmp = bench::working_copy(base, QStringLiteral("malvek_editor_bench_building.db"));
    {
        Storage st(tmp);
        WriteScope scope(st.db);
        Statement item = st.prepare(
            "INSERT INTO items (kind, name, article, brand, unit, purchase_price, sale_price, min_qty) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        const char* names[] = {"Фильтр масляный", "Колодки тормозные", "Свеча зажигания", "Масло моторное",
                               "Стойка стабилизатора", "Ремень ГРМ", "Подшипник ступицы", "Лампа"};
        for (int i = 0; i < 5000; ++i) {
            item.bind_all(QStringLiteral("part"), QString::fromUtf8(names[i % 8]) + QStringLiteral(" ") + QString::number(i),
                          QStringLiteral("ART-%1").arg(i), QStringLiteral("Brand%1").arg(i % 40),
                          i % 8 == 3 ? QStringLiteral("л") : QStringLiteral("шт"), QStringLiteral("100"),
                          QString::number(130 + i % 900), QStringLiteral("2"));
            item.exec();
        }
        Statement mv = st.prepare("INSERT INTO movements (item_id, date, type, qty_milli, price, cost) VALUES (?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < 500000; ++i) {
            const bool in = i % 3 != 0;
            mv.bind_all(1 + (i * 7919) % 5000, QStringLiteral("2024-01-01 10:00"),
                        in ? QStringLiteral("in") : QStringLiteral("out"), in ? 5000LL : -2000LL,
                        QStringLiteral("100"), QStringLiteral("100"));
            mv.exec();
        }
        scope.commit();
    }
    QFile::rename(tmp, path);
    return path;
}

}  // namespace

// A window over a fresh copy of that database, with the editor's parts the measurements drive.
class EditorBench {
public:
    QString path;
    std::unique_ptr<Storage> st;
    std::unique_ptr<MainWindow> w;
    std::vector<Item> items;

    // Kept to the end of the run: the window must not outlive the application object.
    static EditorBench& get() {
        static EditorBench* env = new EditorBench;
        return *env;
    }

    EditorBench() {
        path = bench::working_copy(stock_db(), QStringLiteral("malvek_editor_bench.db"));
        st = std::make_unique<Storage>(path);
        items = st->items();
        w = std::make_unique<MainWindow>(*st);
        w->set_asker(std::make_unique<YesAsker>());
    }

    // A new open order of n works and n parts from stock, stored; its id.
    long long order_with_lines(int works, int parts) {
        Order o;
        o.number = st->peek_next_number();
        o.client = QStringLiteral("Иванов Иван");
        o.plate_vin = QStringLiteral("А123ВС 77");
        o.hour_rate = D("1500");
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
            p.qty = D("1");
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

void BM_OpenOrder30Lines(benchmark::State& state) {
    EditorBench& e = EditorBench::get();
    const long long id = e.order_with_lines(15, 15);
    for (auto _ : state) e.ed().open_order(id);
}

void BM_Save30Lines(benchmark::State& state) {
    EditorBench& e = EditorBench::get();
    e.ed().open_order(e.order_with_lines(15, 15));
    for (auto _ : state) {
        e.mark_dirty();
        benchmark::DoNotOptimize(e.ed().save());
    }
}

void BM_CloseOrder(benchmark::State& state) {
    EditorBench& e = EditorBench::get();
    for (auto _ : state) {
        state.PauseTiming();
        e.ed().open_order(e.order_with_lines(10, 5));
        state.ResumeTiming();
        e.close_order();
    }
}

void BM_PartsCellEdit50Lines(benchmark::State& state) {
    EditorBench& e = EditorBench::get();
    e.ed().open_order(e.order_with_lines(0, 50));
    int qty_col = 0;
    for (std::size_t c = 0; c < ui::PART_COLS.size(); ++c)
        if (ui::PART_COLS[c].attr == QLatin1String("qty")) qty_col = static_cast<int>(c);
    int n = 0;
    for (auto _ : state) {
        QTableWidgetItem* cell = e.parts()->item(25, qty_col);
        cell->setText(QString::number(1 + (++n % 3)));
    }
}

void BM_AddWorkWithRelated(benchmark::State& state) {
    EditorBench& e = EditorBench::get();
    e.ed().open_order(e.order_with_lines(5, 5));
    QString name;
    for (const auto& row : e.st->catalog())
        if (!related_for(row.name).empty()) {
            name = row.name;
            break;
        }
    for (auto _ : state) {
        e.add_work(name);
        state.PauseTiming();
        e.order().works.pop_back();
        e.works()->set_lines(e.order().works, e.order().hour_rate);
        state.ResumeTiming();
    }
}

void BM_TypeIntoPartsBar(benchmark::State& state) {
    EditorBench& e = EditorBench::get();
    e.ed().open_order(e.order_with_lines(5, 5));
    e.w->show();
    QLineEdit* edit = e.parts_field();
    edit->setFocus();
    auto key = [edit](int k, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &release);
    };
    for (auto _ : state) {
        key(Qt::Key_A, QStringLiteral("a"));
        key(Qt::Key_Backspace, QString());
    }
    e.w->hide();
}

void BM_ReloadSuggestions(benchmark::State& state) {
    EditorBench& e = EditorBench::get();
    for (auto _ : state) e.reload_suggestions();
}

// The parts of opening an order, one by one.
void BM_RefreshStockCache(benchmark::State& state) {
    EditorBench& e = EditorBench::get();
    for (auto _ : state) e.refresh_stock_cache();
}

void BM_OrderListReload(benchmark::State& state) {
    EditorBench& e = EditorBench::get();
    for (auto _ : state) e.orders().reload();
}

void BM_StoreStockTable(benchmark::State& state) {
    EditorBench& e = EditorBench::get();
    for (auto _ : state) benchmark::DoNotOptimize(e.st->stock_table());
}

void BM_StoreSaveOrder(benchmark::State& state) {
    EditorBench& e = EditorBench::get();
    Order o = e.st->load_order(e.order_with_lines(15, 15));
    for (auto _ : state) benchmark::DoNotOptimize(e.st->save_order(o));
}

}  // namespace

BENCHMARK(BM_OpenOrder30Lines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save30Lines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CloseOrder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_PartsCellEdit50Lines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddWorkWithRelated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReloadSuggestions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefreshStockCache)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrderListReload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreStockTable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreSaveOrder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypeIntoPartsBar)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
