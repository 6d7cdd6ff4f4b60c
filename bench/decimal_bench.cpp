// Per-call cost of the money path: reading a typed amount, rounding a product to kopecks,
// formatting it, and summing the totals of a large order.
#include "app/base/money.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace malvek;

namespace {

const QString TYPED = QString::fromUtf8("1 234,56");

void BM_D_typed_text(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(as_decimal(TYPED));
}
BENCHMARK(BM_D_typed_text);

void BM_money_of_product(benchmark::State& state) {
    const Decimal price = as_decimal(TYPED), qty = as_decimal(QStringLiteral("2,75"));
    for (auto _ : state) benchmark::DoNotOptimize(money(price * qty));
}
BENCHMARK(BM_money_of_product);

void BM_fmt_money(benchmark::State& state) {
    const Decimal v = money(as_decimal(TYPED) * as_decimal(QStringLiteral("2,75")));
    for (auto _ : state) benchmark::DoNotOptimize(fmt_money(v));
}
BENCHMARK(BM_fmt_money);

// A line's total is money(price * qty); the order's total is their sum.
void BM_order_200_lines_total(benchmark::State& state) {
    std::vector<std::pair<Decimal, Decimal>> lines;
    for (int i = 0; i < 200; ++i)
        lines.emplace_back(as_decimal(QString::number(100 + i * 37) + QStringLiteral(",") + QString::number(10 + i % 90)),
                           as_decimal(QString::number(1 + i % 7) + QStringLiteral(",") + QString::number(i % 10)));
    for (auto _ : state) {
        Decimal sum;
        for (const auto& [price, qty] : lines) sum += money(price * qty);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_order_200_lines_total)->Unit(benchmark::kMicrosecond);

// The same order with the line totals summed unrounded and rounded once.
void BM_order_200_lines_exact_sum(benchmark::State& state) {
    std::vector<std::pair<Decimal, Decimal>> lines;
    for (int i = 0; i < 200; ++i)
        lines.emplace_back(as_decimal(QString::number(100 + i * 37) + QStringLiteral(",") + QString::number(10 + i % 90)),
                           as_decimal(QString::number(1 + i % 7) + QStringLiteral(",") + QString::number(i % 10)));
    for (auto _ : state) {
        Decimal sum;
        for (const auto& [price, qty] : lines) sum += price * qty;
        benchmark::DoNotOptimize(money(sum));
    }
}
BENCHMARK(BM_order_200_lines_exact_sum)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
