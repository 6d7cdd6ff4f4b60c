#pragma once

// A supplier's document is outside input: its names reach the screen as plain text only.

#include <QLabel>
#include <QString>

#include "app/base/money.h"

namespace malvek::ui {

// The label, set to show its text as it stands.
inline QLabel* plain(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    return label;
}

// An amount with its kopecks always written: «12 300,00».
inline QString kopecks(const Decimal& v) {
    QString s = fmt_money(v);
    if (!s.contains(u',')) s += QStringLiteral(",00");
    return s;
}

}  // namespace malvek::ui
