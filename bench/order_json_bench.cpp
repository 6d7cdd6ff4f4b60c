// Reading and writing the stored form of work orders: the store and the stock ledger read
// every open order's text, so this is paid per order on each reserve or shortage check.
#include <benchmark/benchmark.h>

#include "app/model/models.h"

using namespace malvek;

namespace {

// Eight work lines and eight part lines on one order; the benchmarks below all build their input
// here, so changing a field or the count shifts each of their figures.
Order typical_order() {
    Order o;
    o.number = 1234;
    o.date = QStringLiteral("05.03.2026");
    o.client = QStringLiteral("Иванов Иван Иванович");
    o.phone = QStringLiteral("+7 900 123-45-67");
    o.car = QStringLiteral("Лада Веста 2019");
    o.plate_vin = QStringLiteral("А123ВС77");
    o.reason = QStringLiteral("Стук в передней подвеске, замена масла");
    // The parse result is dereferenced unchecked, so the literal has to stay a valid number.
    o.hour_rate = *Decimal::parse(QStringLiteral("1500"));
    for (int i = 0; i < 8; ++i) {
        WorkLine w;
        w.name = QStringLiteral("Замена амортизатора передней подвески (1 шт.)");
        w.hours = *Decimal::parse(QStringLiteral("1.5"));
        // Takes the rate set before the loop, and must run before push_back, which stores a copy
        // of w.
        w.recalc_price(o.hour_rate);
        o.works.push_back(w);
        PartLine p;
        p.name = QStringLiteral("Амортизатор передний");
        p.article = QStringLiteral("333-420 / KYB");
        p.qty = *Decimal::parse(QStringLiteral("2"));
        p.price = *Decimal::parse(QStringLiteral("4890.00"));
        // Gives the eight parts distinct ids, 100 to 107.
        p.item_id = 100 + i;
        o.parts.push_back(p);
    }
    return o;
}

void BM_OrderToJson(benchmark::State& state) {
    const Order o = typical_order();
    for (auto _ : state) benchmark::DoNotOptimize(o.to_json());
}
BENCHMARK(BM_OrderToJson);

void BM_OrderFromJson(benchmark::State& state) {
    // Serialized once before the loop, so only the parsing is timed.
    const QString text = typical_order().to_json();
    for (auto _ : state) benchmark::DoNotOptimize(Order::from_json(text));
}
BENCHMARK(BM_OrderFromJson);

void BM_JsonLoads(benchmark::State& state) {
    const QString text = typical_order().to_json();
    // Same text as BM_OrderFromJson, but stops at the parsed JSON without building an Order.
    for (auto _ : state) benchmark::DoNotOptimize(json_loads(text));
    // QString holds UTF-16, two bytes per unit: 1000 units count as 2000 bytes an iteration.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_JsonLoads);

void BM_OrderTotals(benchmark::State& state) {
    const Order o = typical_order();
    for (auto _ : state) benchmark::DoNotOptimize(o.total());
}
BENCHMARK(BM_OrderTotals);

}  // namespace

BENCHMARK_MAIN();
