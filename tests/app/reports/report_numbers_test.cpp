// The reports' small numbers against Decimal itself: every operation either gives exactly what
// Decimal gives (value, exponent and sign of zero) or gives nothing.
#include "app/reports/report_numbers.h"

#include "app/base/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace malvek;
using namespace malvek::report_numbers;

namespace {

// Both forms of a result held side by side: the same text means the same decimal.
void expect_same(const std::optional<Num>& got, const Decimal& want, const std::string& what) {
    if (!got) return;  // nothing is an allowed answer: the caller takes Decimal's way
    EXPECT_EQ(decimal_of(*got).to_string(), want.to_string()) << what;
}

Decimal dec(const char* text) { return *Decimal::parse(std::string_view(text)); }

// Values of the kinds orders hold, signs and zeros of both signs among them, and a few beyond
// what a Num holds.
std::vector<Decimal> samples() {
    std::vector<Decimal> out;
    for (const char* t : {"0", "-0", "0.00", "-0.000", "1", "-1", "1.5", "2", "0.333", "3", "10.10", "10.50",
                          "0.005", "-0.005", "0.015", "0.025", "99999999.99", "1500.00", "-250.5", "12.345",
                          "0.0001", "100", "35.5", "600", "1E+3", "2.5E-7", "123456789012345678", "999999999999999999",
                          "1000000000000000000", "-77.77", "0.125", "0.135"})
        out.push_back(dec(t));
    return out;
}

}  // namespace

TEST(ReportNumbers, ParseTakesOnlyPlainTextAndReadsItAsDecimalDoes) {
    for (const char* t : {"0", "-0", "12.50", "007", "-3.000", "123456789012345678", "0.00000000000000001"}) {
        const auto n = parse_num(t);
        ASSERT_TRUE(n.has_value()) << t;
        EXPECT_EQ(decimal_of(*n).to_string(), dec(t).to_string()) << t;
    }
    for (const char* t : {"", "-", ".5", "5.", "1,5", " 1", "1 ", "+1", "1e3", "1E3", "NaN", "1.2.3", "--1",
                          "1234567890123456789", "0.000000000000000001"})
        EXPECT_FALSE(parse_num(t).has_value()) << t;
}

TEST(ReportNumbers, OperationsAgreeWithDecimal) {
    const std::vector<Decimal> values = samples();
    int checked = 0;
    for (const Decimal& a : values) {
        const auto na = num_of(a);
        if (!na) continue;
        EXPECT_EQ(decimal_of(*na).to_string(), a.to_string());
        for (const bool even : {false, true}) {
            const Decimal want = a.quantize(KOP, even ? Rounding::HalfEven : Rounding::HalfUp);
            expect_same(kop(*na, even), want, "kop " + a.to_std_string());
            expect_same(kop(hundredth(*na), even), (a / Decimal(100)).quantize(KOP, even ? Rounding::HalfEven : Rounding::HalfUp),
                        "kop/100 " + a.to_std_string());
        }
        for (const Decimal& b : values) {
            const auto nb = num_of(b);
            if (!nb) continue;
            const std::string what = a.to_std_string() + " " + b.to_std_string();
            expect_same(add(*na, *nb), a + b, "add " + what);
            expect_same(sub(*na, *nb), a - b, "sub " + what);
            expect_same(mul(*na, *nb), a * b, "mul " + what);
            EXPECT_EQ(compare(*na, *nb), a < b ? -1 : a > b ? 1 : 0) << "compare " << what;
            ++checked;
        }
    }
    EXPECT_GT(checked, 500);

    // Random amounts as orders have them, the way the reports combine them.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const auto pick = [&](int digits, int scale) {
            const long long c = static_cast<long long>(rng() % 1000000007ULL) % static_cast<long long>(std::pow(10, digits));
            return Decimal::from_parts(rng() % 5 == 0, Decimal::Coef(c), -scale);
        };
        const Decimal qty = pick(4, int(rng() % 4)), price = pick(9, int(rng() % 3)), rate = pick(4, int(rng() % 2));
        const auto q = num_of(qty), p = num_of(price), r = num_of(rate);
        ASSERT_TRUE(q && p && r);
        const auto line = mul(*q, *p);
        ASSERT_TRUE(line.has_value());
        const auto total = kop(*line, false);
        expect_same(total, money(qty * price), "line");
        if (const auto base = total ? mul(*total, *r) : std::nullopt) {
            expect_same(kop(hundredth(*base), true),
                        (money(qty * price) * rate / Decimal(100)).quantize(KOP, Rounding::HalfEven), "pay");
        }
    }
}

TEST(ReportNumbers, RangeEndsGiveNothingInsteadOfAWrongAnswer) {
    const Num big = *num_of(dec("999999999999999999"));
    EXPECT_FALSE(add(big, *num_of(dec("1"))).has_value());
    EXPECT_FALSE(mul(big, *num_of(dec("10"))).has_value());
    EXPECT_FALSE(kop(big, false).has_value());  // eighteen digits and two more
    EXPECT_FALSE(num_of(dec("1E+40")).has_value());
    EXPECT_FALSE(num_of(Decimal::nan()).has_value());
    Num held = big;
    held.big = true;
    EXPECT_FALSE(add(held, Num{}).has_value());

    // A sum that outgrows a Num goes on in Decimal and stays exact.
    Sum s;
    for (int i = 0; i < 3; ++i) s.add(big);
    EXPECT_FALSE(s.num().has_value());
    EXPECT_EQ(s.value().to_string(), (dec("999999999999999999") * Decimal(3)).to_string());
    s.add(dec("0.5"));
    EXPECT_EQ(s.value().to_string(), "2999999999999999997.5");
}
