/*
 * Works out a mechanic's pay and words its rule; both methods branch on the same percent test, so
 * the amount and the text cannot disagree about the mode.
 */
#include "app/model/master.h"

#include "app/base/money.h"

namespace malvek {

Decimal Master::pay(const Decimal& works_sum, const Decimal& hours) const {
    const Decimal value = as_decimal(pay_value);
    const Decimal raw = pay_mode == PAY_PERCENT ? works_sum * value / Decimal(100) : hours * value;
    return raw.quantize(KOP, Rounding::HalfEven);
}

QString Master::pay_text() const {
    const QString suffix = pay_mode == PAY_PERCENT ? QStringLiteral(" % от работ") : QStringLiteral(" ₽ за н/ч");
    return fmt_num(pay_value) + suffix;
}

}  // namespace malvek
