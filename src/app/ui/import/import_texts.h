#pragma once

// A supplier's document is outside input: its names reach the screen as plain text only.

#include <QLabel>
#include <QString>

namespace malvek::ui {

// The label, set to show its text as it stands.
inline QLabel* plain(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace malvek::ui
