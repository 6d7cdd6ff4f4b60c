#pragma once

// A supplier's document is outside input: its names reach the screen as plain text only.

#include <QLabel>
#include <QString>

namespace malvek::ui {

struct Asker;

// The label, set to show its text as it stands.
inline QLabel* plain(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The asker given, or real message boxes.
Asker& asker_or_boxes(Asker* asker);

}  // namespace malvek::ui
