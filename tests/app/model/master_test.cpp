/*
 * Checks how a master's pay is computed from the works total and hours, and how the pay rule is
 * worded. Both tests run a table of cases through a fresh Master, setting only the mode and the
 * value.
 */
#include <gtest/gtest.h>

#include "app/model/master.h"
#include "app/base/money.h"

using namespace malvek;

namespace {

// Dereferences without a check, so the literal must be a valid number.
Decimal dec(const char* s) { return *Decimal::parse(std::string_view(s)); }

}  // namespace

TEST(MasterPay, RoundsHalfToEvenWithTwoPlaces) {
    struct Case {
        const char* mode;
        const char* value;
        const char* works;
        const char* hours;
        const char* pay;
    };
    // Percent mode ignores hours: 40 % of 1000 is 400.00 despite 99 hours. Hourly mode ignores the
    // works total: 600 × 2.5 is 1500.00. An empty value counts as zero.
    const Case cases[] = {
        {"percent", "5", "10.50", "0", "0.52"},  // 0.525
        {"percent", "5", "10.70", "0", "0.54"},  // 0.535
        {"percent", "40", "1000", "99", "400.00"},
        {"hour", "600", "99999", "2.5", "1500.00"},
        {"hour", "", "100", "2", "0.00"},
        // Any mode but "percent" pays by the hour.
        {"Percent", "100", "50", "1.5", "150.00"},
        {"", "10", "50", "0.125", "1.25"},  // 1.25 exactly
        {"hour", "1", "0", "0.005", "0.00"},  // 0.005 ties to the even 0.00
        {"hour", "1", "0", "0.015", "0.02"},
    };
    for (const auto& c : cases) {
        Master m;
        m.pay_mode = QString::fromUtf8(c.mode);
        m.pay_value = as_decimal(QString::fromUtf8(c.value));
        // Compared as text, so the two decimal places are checked too: "400" would fail against
        // "400.00".
        EXPECT_EQ(m.pay(dec(c.works), dec(c.hours)).to_string(), QString::fromUtf8(c.pay))
            << c.mode << " " << c.value << " " << c.works << " " << c.hours;
    }
}

TEST(MasterPay, RuleTextNormalisesTheValue) {
    struct Case {
        const char* mode;
        const char* value;
        const char* text;
    };
    // Trailing zeros and exponents disappear and the separator is a comma, but nothing is rounded:
    // 12.345 keeps its three places, unlike the pay amount.
    const Case cases[] = {
        {"percent", "40.00", "40 % от работ"},
        {"percent", "12.345", "12,345 % от работ"},
        {"percent", "35.50", "35,5 % от работ"},
        {"percent", "0", "0 % от работ"},
        {"hour", "1E+3", "1000 ₽ за н/ч"},
        {"hour", "600", "600 ₽ за н/ч"},
        {"hour", "", "0 ₽ за н/ч"},
        {"other", "-2.50", "-2,5 ₽ за н/ч"},
    };
    for (const auto& c : cases) {
        Master m;
        m.pay_mode = QString::fromUtf8(c.mode);
        m.pay_value = as_decimal(QString::fromUtf8(c.value));
        EXPECT_EQ(m.pay_text(), QString::fromUtf8(c.text)) << c.mode << " " << c.value;
    }
}
