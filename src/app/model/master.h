#pragma once

#include "app/base/decimal.h"

#include <QString>

#include <optional>

namespace malvek {

inline const QString PAY_PERCENT = QStringLiteral("percent");
inline const QString PAY_HOUR = QStringLiteral("hour");

// A mechanic and the rule he is paid by. Only "percent" is percent mode; any other
// mode text pays and reads as roubles per norm hour.
struct Master {
    std::optional<long long> id;
    QString name;
    QString pay_mode = PAY_PERCENT;
    Decimal pay_value = Decimal(0);
    bool active = true;

    // Pay for a works sum and norm hours, to the kopeck, ties to even (0.525 gives 0.52).
    Decimal pay(const Decimal& works_sum, const Decimal& hours) const;
    // The rule as shown: "35,5 % от работ", "600 ₽ за н/ч".
    QString pay_text() const;
};

}  // namespace malvek
